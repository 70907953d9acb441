// Names written into statements: each part plain when it is a plain
// identifier, else in brackets with "]" doubled.
#include "db/mssql/mss_names.h"

#include <algorithm>
#include <cstring>

#include "db/mssql/mss_connection.h"

namespace {

// The length of the delimited part that starts the text with open and
// ends at its close (a doubled close inside it), or 0 when it is not closed.
size_t delimited_length(std::string_view text, char close) {
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != close) continue;
        if (i + 1 < text.size() && text[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return 0;
}

}  // namespace

std::string mss_delimited_name(DriverContext* ctx, std::string_view part) {
    const std::string text(part);
    if (part.empty() || mss_is_plain_identifier(ctx, text.c_str())) return text;
    return mss_bracketed_name(part);
}

std::string mss_bracketed_name(std::string_view part) {
    std::string quoted = "[";
    for (const char c : part) {
        quoted += c;
        if (c == ']') quoted += ']';
    }
    return quoted + "]";
}

std::string mss_delimited_table_name(DriverContext* ctx, std::string_view name) {
    std::string sql;
    while (true) {
        size_t length = 0;
        if (!name.empty() && (name[0] == '[' || name[0] == '"')) {
            length = delimited_length(name, name[0] == '[' ? ']' : '"');
            if (length != 0 && length < name.size() && name[length] != '.') length = 0;
        }
        if (length != 0) {
            sql += name.substr(0, length);
        } else {
            length = std::min(name.find('.'), name.size());
            sql += mss_delimited_name(ctx, name.substr(0, length));
        }
        if (length >= name.size()) return sql;
        sql += '.';
        name.remove_prefix(length + 1);
    }
}


std::string mss_catalog_owner(const DriverContext* ctx) {
    const MssConnection* conn = mss_connection(ctx);
    if (!conn) return "dbo";
    return std::string(conn->catalog_owner, strnlen(conn->catalog_owner, sizeof conn->catalog_owner));
}

std::string mss_repository_table_name(const DriverContext* ctx, std::string_view table) {
    return mss_catalog_owner(ctx) + "." + std::string(table);
}
