// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/informix/inf_driver.h"

void inf_table_attributes(DriverContext*) {}
void inf_create_catalog(DriverContext*) {}
void inf_is_catalog_column(DriverContext*) {}
void inf_read_catalog(DriverContext*, uint16_t) {}
void inf_primary_key_text(DriverContext*, uint16_t) {}
void inf_foreign_key_text(DriverContext*, uint16_t) {}
void inf_edit_style(DriverContext*, uint16_t) {}
void inf_attribute_text(DriverContext*, uint16_t) {}
void inf_ddl_text(DriverContext*, uint16_t) {}
void inf_clean_catalog_text(DriverContext*) {}
void inf_default_keywords(DriverContext*) {}
