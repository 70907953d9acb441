/*
 * Builds the arguments of catalog statements and runs those statements. Names go into the SQL text
 * as quoted literals, with LIKE wildcards escaped first where the argument is a pattern. The
 * finished text is executed on the main connection, and its rows go to the caller's reader.
 */
#include "db/mssql/mss_catalog_text.h"

#include "db/common/drv_text.h"

void mss_append_argument(std::string& sql, std::string_view name) { drv_append_literal(sql, name, '"'); }

std::string mss_like_escaped(std::string_view name) {
    std::string escaped;
    for (const char c : name) {
        // Brackets make a wildcard literal: my_tab becomes my[_]tab, which no longer matches
        // myXtab.
        if (c == '_' || c == '%' || c == '[') {
            escaped += '[';
            escaped += c;
            escaped += ']';
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void mss_append_pattern_argument(std::string& sql, std::string_view name) {
    mss_append_argument(sql, mss_like_escaped(name));
}

#include "db/mssql/mss_connection.h"

bool mss_catalog_query(DriverContext* ctx, const std::string& sql, const MssCatalogReader& reader) {
    const DBPROC dbproc = mss_dbproc(ctx);
    const bool executed = dbcmd(dbproc, sql.c_str()) == SUCCEED && dbsqlexec(dbproc) == SUCCEED;
    if (!executed && reader.refused) reader.refused();
    const bool read = executed && drv_dblib_read_results(dbproc, reader);
    if (!read) {
        // The error is recorded before the cancel and before the messages are discarded below.
        if (reader.report_failure) mss_set_error_from_server(ctx);
        // What a failure left unread would refuse the next statement.
        dbcancel(dbproc);
    }
    mss_discard_messages(ctx);
    return read;
}
