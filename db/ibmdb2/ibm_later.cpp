// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_driver.h"

void ibm_primary_key_syntax(DriverContext*, uint32_t, uint32_t) {}
void ibm_foreign_key_syntax(DriverContext*, uint32_t, uint32_t) {}
void ibm_ddl_syntax(DriverContext*, uint16_t) {}
void ibm_edit_style_syntax(DriverContext*) {}
void ibm_delete_edit_style(DriverContext*) {}
void ibm_clean_catalog_syntax(DriverContext*) {}
