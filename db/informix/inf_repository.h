// The extended-attribute repository of the Informix driver: its tables
// under the owner 'informix', created on demand, read into the host's
// records and written as statements for the host to run.
#pragma once

#include <string>
#include <string_view>

#include "db/informix/inf_driver.h"

// The owner every repository statement names, quoted as the server wants it.
inline constexpr char INF_REPOSITORY_OWNER[] = "'informix'";

// The text between quotes of an SQL literal, every single quote doubled.
std::string inf_literal(std::string_view text);
