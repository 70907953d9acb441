// The handlers of the commands whose work is not built yet: each accepts its
// command and does nothing, and is replaced here by its real form.
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_driver.h"

void ibm_ensure_catalog_tables(DriverContext*) {}
void ibm_is_catalog_column(DriverContext*) {}
void ibm_read_table_attributes(DriverContext*, TableEntry*) {}
// The keys are consumed, as the reader will once it reads them.
void ibm_read_column_attributes(DriverContext* ctx, const char*, KeyTable* keys, ColumnEntry*) {
    if (!keys) return;
    host_keytable_rewind(keys);
    for (void* key = host_keytable_next(keys); key; key = host_keytable_next(keys)) host_mem_free(ctx->pool, key);
    host_keytable_destroy(keys);
}
void ibm_read_catalog_list(DriverContext*, uint16_t) {}
void ibm_read_column_attributes_list(DriverContext*) {}
void ibm_primary_key_syntax(DriverContext*, uint32_t, uint32_t) {}
void ibm_foreign_key_syntax(DriverContext*, uint32_t, uint32_t) {}
void ibm_ddl_syntax(DriverContext*, uint16_t) {}
void ibm_attribute_syntax(DriverContext*, uint16_t) {}
void ibm_edit_style_syntax(DriverContext*) {}
void ibm_delete_edit_style(DriverContext*) {}
void ibm_clean_catalog_syntax(DriverContext*) {}
