// Moving on to the next result set of a batch.
#include "db/dblib/common/dblib_driver.h"

void drv_next_result_set(DriverContext* ctx) {
    const RETCODE answer = dbresults(dblib_driver_binding.dbproc(ctx));
    if (answer == DB_NO_MORE_RESULTS) {
        ctx->return_code = STATUS_NO_MORE_RESULTS;
        return;
    }
    ctx->return_code = STATUS_OK;
    if (answer == FAIL && dblib_driver_binding.pick(ctx)) dblib_driver_binding.report(ctx);
}
