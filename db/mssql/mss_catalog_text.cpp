#include "db/mssql/mss_catalog_text.h"

#include "db/common/drv_text.h"

void mss_append_argument(std::string& sql, std::string_view name) { drv_append_literal(sql, name, '"'); }

std::string mss_like_escaped(std::string_view name) {
    std::string escaped;
    for (const char c : name) {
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
