// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/informix/inf_driver.h"

void inf_table_attributes(DriverContext*) {}
void inf_procedure_parameters(DriverContext*) {}
void inf_list_procedures(DriverContext*) {}
void inf_procedure_text(DriverContext*) {}
void inf_prepare_procedure(DriverContext*, const char*) {}
void inf_rpc_call(DriverContext*) {}
void inf_create_catalog(DriverContext*) {}
void inf_is_catalog_column(DriverContext*) {}
void inf_read_catalog(DriverContext*, uint16_t) {}
void inf_admin_dialog(DriverContext*, uint16_t) {}
void inf_outer_join_text(DriverContext*) {}
void inf_check_outer_join(DriverContext*) {}
void inf_select_blob(DriverContext*) {}
void inf_update_blob(DriverContext*) {}
void inf_primary_key_text(DriverContext*, uint16_t) {}
void inf_foreign_key_text(DriverContext*, uint16_t) {}
void inf_edit_style(DriverContext*, uint16_t) {}
void inf_attribute_text(DriverContext*, uint16_t) {}
void inf_ddl_text(DriverContext*, uint16_t) {}
void inf_clean_catalog_text(DriverContext*) {}
void inf_default_keywords(DriverContext*) {}
