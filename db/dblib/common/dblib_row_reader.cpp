// The result loop of the DB-Library drivers' queries.
#include "db/dblib/common/dblib_driver.h"

namespace {

// The rows of the current result; false when dbnextrow failed.
bool read_rows(DBPROC dbproc, const DblibRowReader& reader) {
    while (true) {
        const int16_t status = dbnextrow(dbproc);
        if (status == DB_NO_MORE_ROWS) return true;
        if (status == FAIL) return false;
        if (reader.row) reader.row();
    }
}

}  // namespace

bool drv_dblib_read_results(DBPROC dbproc, const DblibRowReader& reader) {
    while (true) {
        const RETCODE status = dbresults(dbproc);
        if (status == DB_NO_MORE_RESULTS) return true;
        if (status == FAIL) return false;
        if (!dbapi_command_can_return_rows(dbproc) || !dbapi_rows_returned(dbproc)) continue;
        if (reader.bind && !reader.bind(dbproc)) return false;
        if (!read_rows(dbproc, reader)) return false;
        if (reader.result_end) reader.result_end();
    }
}

bool drv_dblib_query(DriverContext* ctx, const char* sql, const DblibRowReader& reader) {
    const DblibDriverBinding& driver = dblib_driver_binding;
    const DBPROC dbproc = driver.dbproc(ctx);
    const bool read = dbproc && dbcmd(dbproc, sql) == SUCCEED && dbsqlexec(dbproc) == SUCCEED &&
                      drv_dblib_read_results(dbproc, reader);
    if (read) return true;
    driver.report(ctx);
    // What a failure left unread would refuse the next statement.
    if (dbproc) dbcancel(dbproc);
    return false;
}
