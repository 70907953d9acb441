// The client's entries.  First form: every call answers as if no simulated
// server were installed.
#include <cstring>

#include "platform/cae/cae.h"

namespace {

int32_t no_server(CaeSqlca* sqlca) {
    if (!sqlca) return CAE_ERR_NO_SERVER;
    std::memset(sqlca, 0, sizeof *sqlca);
    std::memcpy(sqlca->sqlcaid, "SQLCA   ", sizeof sqlca->sqlcaid);
    sqlca->sqlcabc = sizeof *sqlca;
    sqlca->sqlcode = CAE_ERR_NO_SERVER;
    return CAE_ERR_NO_SERVER;
}

}  // namespace

void cae_rt_start(const char*, void*, CaeSqlca*) {}
void cae_rt_set_text(uint16_t, const char*, void*) {}
void cae_rt_alloc_descriptor(uint16_t, uint16_t, uint16_t, void*) {}
void cae_rt_set_variable(uint16_t, uint16_t, int16_t, int16_t, void*, int16_t*, void*) {}
void cae_rt_use_descriptor(uint16_t, CaeSqlda*, void*) {}
void cae_rt_call(uint16_t, uint16_t, uint16_t, uint16_t, void*) {}
void cae_rt_stop(void*) {}
int16_t cae_message_text(char*, int16_t, int16_t, const CaeSqlca*) { return CAE_NO_MESSAGE_TEXT; }
int32_t cae_start_database_manager(CaeSqlca* sqlca) { return no_server(sqlca); }
int32_t cae_start_using_database(const char*, char, CaeSqlca* sqlca) { return no_server(sqlca); }
int32_t cae_restart_database(const char*, CaeSqlca* sqlca) { return no_server(sqlca); }
int32_t cae_stop_using_database(CaeSqlca* sqlca) { return no_server(sqlca); }
int16_t cae_upm_logon(const char*, const char*, const char*, uint16_t, uint16_t) { return 0; }
int16_t cae_upm_logoff(const char*, const char*, uint16_t) { return 0; }
int32_t cae_open_directory_scan(char, uint16_t*, uint16_t*, CaeSqlca* sqlca) { return no_server(sqlca); }
int32_t cae_next_directory_entry(uint16_t, CaeDirectoryEntry**, CaeSqlca* sqlca) { return no_server(sqlca); }
int32_t cae_close_directory_scan(uint16_t, CaeSqlca* sqlca) { return no_server(sqlca); }
int32_t cae_catalog_database(const char*, const char*, char, const char*, char, const char*, uint16_t,
                             CaeSqlca* sqlca) {
    return no_server(sqlca);
}
int32_t cae_uncatalog_database(const char*, CaeSqlca* sqlca) { return no_server(sqlca); }
