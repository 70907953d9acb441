// The host's reading of SQL texts for the drivers: keywords at a position,
// the tables of a statement and whether a statement is complex.
//
// host_sql_find_keyword: the text at the position begins with the keyword,
// ASCII case ignored, and when the keyword ends in an identifier character
// (letter, digit, "_", "$", "#") the text does not go on with one: "order"
// is found in "ORDER BY" but "or" is not found in "order", while "=" is
// found in "=5".  A NULL position or keyword is never found.
//
// The statement readers below skip string literals ('...', '' inside),
// comments (/* ... */ and -- to the end of the line) and keep quoted
// identifiers ("...") as one word.
//
// host_sql_get_tables: the names of the first FROM clause outside
// parentheses, one pool text each (as written, owner and quotes kept, the
// alias dropped; a subquery item is its parenthesised text), in a HostList
// of the context pool in result.  The clause runs to WHERE, GROUP, ORDER,
// HAVING, UNION, FOR, CONNECT, a closing parenthesis of an enclosing level,
// ";" or the end.  No FROM, or a FROM without names: result NULL.
// host_sql_free_tables frees the list in first_arg and its texts.
//
// host_sql_is_complex: 1 when the statement holds, outside literals and
// comments, "(" followed by SELECT (a subquery), UNION, MINUS, INTERSECT,
// DISTINCT, GROUP BY or CONNECT BY; else 0.
#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

bool identifier_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || c >= 0x80;
}

struct Token {
    const char* start;
    const char* end;
    bool word;  // a name or keyword; otherwise one punctuation character
    int depth;  // parentheses open before it
};

// The words and punctuation of a statement, literals and comments left out.
std::vector<Token> tokens_of(const char* text) {
    std::vector<Token> tokens;
    int depth = 0;
    const char* p = text;
    while (*p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
        } else if (c == '/' && p[1] == '*') {
            const char* close = std::strstr(p + 2, "*/");
            p = close ? close + 2 : p + std::strlen(p);
        } else if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (c == '\'') {
            for (++p; *p; ++p) {
                if (*p != '\'') continue;
                if (p[1] != '\'') break;
                ++p;
            }
            if (*p) ++p;
        } else if (c == '"') {
            const char* start = p;
            for (++p; *p && *p != '"'; ++p) {
            }
            if (*p) ++p;
            tokens.push_back({start, p, true, depth});
        } else if (identifier_char(c)) {
            const char* start = p;
            while (identifier_char(static_cast<unsigned char>(*p))) ++p;
            tokens.push_back({start, p, true, depth});
        } else {
            if (c == ')') --depth;
            tokens.push_back({p, p + 1, false, depth});
            if (c == '(') ++depth;
            ++p;
        }
    }
    return tokens;
}

bool is(const Token& t, const char* keyword) {
    if (!t.word || static_cast<std::size_t>(t.end - t.start) != std::strlen(keyword)) return false;
    for (const char* p = t.start; p != t.end; ++p, ++keyword)
        if (ascii_lower(*p) != ascii_lower(*keyword)) return false;
    return true;
}
bool is(const Token& t, char punctuation) { return !t.word && *t.start == punctuation; }

bool ends_from_clause(const Token& t) {
    for (const char* keyword : {"where", "group", "order", "having", "union", "for", "connect"})
        if (is(t, keyword)) return true;
    return false;
}

// The end of the item that starts at token i: past a parenthesised part, or
// past a dotted name.
std::size_t item_name_end(const std::vector<Token>& tokens, std::size_t i) {
    if (is(tokens[i], '(')) {
        const int depth = tokens[i].depth;
        for (std::size_t j = i + 1; j < tokens.size(); ++j)
            if (is(tokens[j], ')') && tokens[j].depth == depth) return j + 1;
        return tokens.size();
    }
    std::size_t j = i + 1;
    while (j + 1 < tokens.size() && is(tokens[j], '.') && tokens[j + 1].word) j += 2;
    return j;
}

}  // namespace

int host_sql_find_keyword(const char* position, const char* keyword) {
    if (!position || !keyword || !*keyword) return 0;
    const char* p = position;
    for (const char* k = keyword; *k; ++k, ++p)
        if (!*p || ascii_lower(*p) != ascii_lower(*k)) return 0;
    const unsigned char last = static_cast<unsigned char>(keyword[std::strlen(keyword) - 1]);
    if (identifier_char(last) && identifier_char(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

void host_sql_get_tables(DriverContext* ctx) {
    if (!ctx) return;
    ctx->result = 0;
    if (!ctx->text) return;
    const std::vector<Token> tokens = tokens_of(ctx->text);
    std::size_t i = 0;
    while (i < tokens.size() && !(is(tokens[i], "from") && tokens[i].depth == 0)) ++i;
    if (i == tokens.size()) return;
    const int depth = tokens[i].depth;

    std::vector<std::string> names;
    for (++i; i < tokens.size();) {
        const Token& t = tokens[i];
        if (t.depth < depth || is(t, ';') || ends_from_clause(t)) break;
        if (is(t, ',')) {
            ++i;
            continue;
        }
        const std::size_t end = item_name_end(tokens, i);
        names.emplace_back(t.start, tokens[end - 1].end);
        // The alias and anything else up to the next comma are not part of the name.
        for (i = end; i < tokens.size() && !is(tokens[i], ',') && tokens[i].depth >= depth && !is(tokens[i], ';') &&
                      !ends_from_clause(tokens[i]);
             ++i) {
        }
    }
    if (names.empty()) return;
    HostList* list = list_create(ctx->pool);
    if (!list) return;
    for (const std::string& name : names)
        host_list_append(list, pool_strdup(ctx->pool, name.c_str(), "host_sql_get_tables", false));
    ctx->result = u32_from_ptr(list);
}

void host_sql_free_tables(DriverContext* ctx) {
    if (!ctx) return;
    auto* list = ptr_from_u32<HostList>(ctx->first_arg);
    if (!list) return;
    if (!list_live(list)) {
        misuse(ctx->pool, "host_sql_free_tables", "list " + hex(list) + " is not a live list");
        return;
    }
    for (HostListNode* n = list->head; n; n = n->next) pool_free(ctx->pool, n->item, "host_sql_free_tables");
    host_list_destroy(list);
}

int host_sql_is_complex(DriverContext* ctx) {
    if (!ctx || !ctx->text) return 0;
    const std::vector<Token> tokens = tokens_of(ctx->text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const bool next_select = i + 1 < tokens.size() && is(tokens[i + 1], "select");
        const bool next_by = i + 1 < tokens.size() && is(tokens[i + 1], "by");
        if ((is(t, '(') && next_select) || is(t, "union") || is(t, "minus") || is(t, "intersect") ||
            is(t, "distinct") || ((is(t, "group") || is(t, "connect")) && next_by))
            return 1;
    }
    return 0;
}
