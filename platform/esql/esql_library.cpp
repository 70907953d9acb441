// The library's entry points; the work is not written yet.
#include "platform/esql/esql.h"

EsqlSqlca esql_sqlca = {};

void* GetConnect(const EsqlLoginBlock*) { return nullptr; }
void* SetConnect(void*) { return nullptr; }
void esql_release_connection(void*) {}
void esql_release_memory(void*, int32_t) {}
void esql_prepare(const char*, const char*) {}
void esql_declare(const char*, const char*, int32_t) {}
void esql_declare_static(const char*, const char*) {}
void esql_open(const char*, const EsqlDescriptor*) {}
void esql_fetch(const char*, int32_t, const EsqlDescriptor*) {}
void esql_close(const char*) {}
void esql_free(const char*) {}
EsqlDescriptor* esql_describe(const char*) { return nullptr; }
void esql_execute(const char*, const EsqlDescriptor*) {}
void esql_execute_static(const char*, const EsqlDescriptor*) {}
void esql_select_into(const char*, const EsqlDescriptor*, const EsqlDescriptor*) {}
void esql_begin_work() {}
void esql_commit_work() {}
void esql_rollback_work() {}
void esql_close_database() {}
int32_t esql_error_text(int32_t, char*, int32_t) { return 0; }
int32_t esql_database_names(char**, int32_t, int32_t*, char*, int32_t) { return 0; }
int32_t esql_date_to_text(int32_t, const char*, char*) { return 0; }
int32_t esql_datetime_from_text(const char*, EsqlDateTime*) { return 0; }
int32_t esql_datetime_extend(const EsqlDateTime*, EsqlDateTime*) { return 0; }
int32_t esql_datetime_to_text(const EsqlDateTime*, char*) { return 0; }
int32_t esql_interval_to_text(const EsqlDateTime*, char*) { return 0; }
void esql_set_null(int32_t, char*) {}
