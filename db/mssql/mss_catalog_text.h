// The arguments of the catalog procedures: names between double quotes,
// and the names that a procedure reads as a LIKE pattern.
#pragma once

#include <string>
#include <string_view>

// Appends a name as the body of a double-quoted procedure argument: every
// double quote doubled.
void mss_append_argument(std::string& sql, std::string_view name);

// Appends a name that the procedure matches with LIKE as the body of a
// double-quoted argument: "_", "%" and "[" stand for themselves, so that
// the name finds only itself.
void mss_append_pattern_argument(std::string& sql, std::string_view name);

// The name with "_", "%" and "[" bracketed ("[_]", "[%]", "[[]").
std::string mss_like_escaped(std::string_view name);

#include <functional>

#include "db/common/context.h"
#include "db/dblib/common/dblib_driver.h"

// Sends a catalog statement and reads every result: `bind` binds the
// columns of each result with rows, `row` takes each row read and
// `result_end` follows the rows of a result; `refused` runs when the
// statement could not be executed, before the server's message is taken (a
// text of its own then stands unless the server queued one).  A failed call
// takes the connection's most severe message into the context (unless
// `report_failure` is false) and cancels what is left unread; the queued
// messages are discarded in every case.  Answers whether no call failed.
struct MssCatalogReader : DblibRowReader {
    std::function<void()> refused;
    bool report_failure = true;
};
bool mss_catalog_query(DriverContext* ctx, const std::string& sql, const MssCatalogReader& reader);

// The keyword shown for a column default, and the form the server stores it in.
struct MssDefaultKeyword {
    const char* keyword;
    const char* stored;
};
inline constexpr MssDefaultKeyword MSS_DEFAULT_KEYWORDS[] = {
    {"USER", "(user_name(null))"},     {"SYSTEM_USER", "(suser_name(null))"}, {"SUSER_ID()", "(suser_id(null))"},
    {"USER_ID()", "(user_id(null))"},  {"HOST_ID()", "(host_id())"},          {"HOST_NAME()", "(host_name())"},
    {"DB_ID()", "(db_id(null))"},      {"DB_NAME()", "(db_name(null))"},      {"CURRENT_TIMESTAMP", "(getdate())"},
    {"NULL", "(null)"},                {"", ""},
};
