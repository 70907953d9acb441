// The driver's data types: the type table, the painter combo boxes that
// list them, and the handlers of the data-type commands.
#include "db/mssql/mss_driver.h"

void mss_type_list_select(DriverContext*) {}
void mss_type_list_read(DriverContext*) {}
void mss_type_text(DriverContext*) {}
void mss_type_from_dblib(DriverContext*) {}
void mss_type_list_fill(DriverContext*) {}
void mss_type_max_length(DriverContext*) {}
void mss_type_host_code(DriverContext*) {}
void mss_type_default_length(DriverContext*) {}
void mss_type_list_for_host(DriverContext*) {}
