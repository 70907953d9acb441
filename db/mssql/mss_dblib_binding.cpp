// The SQL Server driver's side of the routines it shares with the other
// DB-Library drivers.
#include "db/mssql/mss_connection.h"

namespace {

bool pick(DriverContext* ctx) { return mss_pick_message(ctx) != nullptr; }

DblibPlanFields plan_fields(DriverContext* ctx) {
    MssConnection* conn = mss_connection(ctx);
    if (!conn) return {nullptr, nullptr};
    return {&conn->plan_text, &conn->plan_length};
}

}  // namespace

const DblibDriverBinding dblib_driver_binding = {mss_dbproc, pick, mss_cancel, mss_set_error_from_server, plan_fields};
