// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/mssql/mss_driver.h"

void drv_outer_join_text(DriverContext*) {}
void mss_parse_where(DriverContext*) {}
void mss_is_catalog_table(DriverContext*) {}
void mss_is_catalog_column(DriverContext*) {}
void mss_read_catalog_lists(DriverContext*, char) {}
void mss_write_attributes(DriverContext*) {}
void mss_delete_attributes(DriverContext*, int16_t) {}
void drv_write_edit_styles(DriverContext*) {}
void mss_delete_edit_style(DriverContext*) {}
void mss_create_table_text(DriverContext*) {}
void mss_create_index_text(DriverContext*) {}
void mss_rename_table_text(DriverContext*) {}
void mss_rename_column_text(DriverContext*) {}
void mss_drop_index_text(DriverContext*) {}
void mss_add_column_text(DriverContext*) {}
void mss_drop_table_text(DriverContext*) {}
void mss_purge_catalog(DriverContext*) {}
void mss_alter_default(DriverContext*) {}
void mss_primary_key_text(DriverContext*) {}
void mss_alter_primary_key(DriverContext*) {}
void mss_foreign_key_text(DriverContext*) {}
void mss_alter_foreign_keys(DriverContext*, HostList*, HostList*) {}
void mss_connect_prompt(DriverContext*) {}
void mss_add_admin_menu(DriverContext*) {}
int16_t drv_run_admin_dialog(DriverContext*) { return 0; }
