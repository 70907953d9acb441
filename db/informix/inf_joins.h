// The painter's join texts: the outer-join condition and the check for
// outer-join syntax that the driver cannot carry over.
#pragma once

#include "db/informix/inf_driver.h"

// Loaded into the SQL buffer for the host to ask the user whether to go on.
inline constexpr UINT INF_STR_OUTER_JOIN_QUESTION = 81;
