// The access plan of a statement.
#include "db/dblib/common/dblib_driver.h"

void drv_query_plan(DriverContext*) {}
