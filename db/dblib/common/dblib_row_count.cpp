// Rows affected by the last statement.
#include "db/dblib/common/dblib_driver.h"

void drv_row_count(DriverContext*) {}
