// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/mssql/mss_driver.h"

void drv_outer_join_text(DriverContext*) {}
void mss_parse_where(DriverContext*) {}
void mss_select_blob(DriverContext*) {}
void mss_update_blob(DriverContext*) {}
void mss_is_catalog_table(DriverContext*) {}
void mss_is_catalog_column(DriverContext*) {}
void mss_read_catalog_lists(DriverContext*, char) {}
// Until the repository's creation is linked: weak, so that its definition wins.
__attribute__((weak)) void mss_create_catalog_tables(DriverContext*) {}
