// The library entry and the dispatch entry of the SQL Server driver: every
// command of the host enters through the shared entry shape with the
// driver's tables (mss_routing.h) and reaches its handler by the switches.
#include "db/common/drv_keys.h"
#include "db/mssql/mss_routing.h"

namespace {

// The driver's own handlers, for the switches.
struct MssHandlers {
#define MSS_BIND_HANDLER(name) static constexpr auto name = ::name;
    MSS_HANDLER_LIST(MSS_BIND_HANDLER)
#undef MSS_BIND_HANDLER
};

}  // namespace

int16_t QS_MSS_ROUT(DriverContext* ctx) noexcept { return drv_entry<mss_entry_table, mss_route<MssHandlers>>(ctx); }

void mss_dispatch_more(DriverContext* ctx) { mss_route_more<MssHandlers>(ctx, ctx->command); }

int16_t drv_lib_main(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR) noexcept {
    return drv_lib_start(instance, data_segment, heap_size, mss_lib_start);
}

int16_t mss_lib_start(HINSTANCE instance) {
    drv_store_instance(instance);
    mss_slot_table_clear();
    return 1;
}

uint32_t MSS_FKLISTHASHSTRING(void* item) noexcept { return drv_key_self(item); }
