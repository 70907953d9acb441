// Rows affected by the last statement, and the reading of results.
#include "db/dblib/common/dblib_driver.h"

// Puts the connection's row count into the context first, then cancels and reports if the driver
// picks up an error; the second routine steps through a command's results.
void drv_row_count(DriverContext* ctx) {
    const DblibDriverBinding& driver = dblib_driver_binding;
    const DBPROC dbproc = driver.dbproc(ctx);
    if (!dbproc) {
        driver.report(ctx);
        return;
    }
    ctx->result = static_cast<uint32_t>(dbcount(dbproc));
    if (!driver.pick(ctx)) return;
    driver.cancel(ctx);
    driver.report(ctx);
}

// True means the end was reached; the first FAIL stops it.
bool drv_dblib_read_all_results(DBPROC dbproc) {
    for (;;) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == DB_NO_MORE_RESULTS) return true;
        if (answer == FAIL) return false;
    }
}
