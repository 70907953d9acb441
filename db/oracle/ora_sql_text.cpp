// The SQL painter's outer joins and WHERE/HAVING clauses in the Oracle
// dialect, and the FOR UPDATE test of statement preparation.
//
// The WHERE scanner keeps to its texts' bounds: the clause keyword is
// skipped by its own length and then the blanks after it (so "where" as the
// last word stops at the NUL, and the "(" of "where(" is kept), the operator
// block takes at most WHERE_OPERATOR_SIZE - 1 characters, and the connector
// block only "and" or "or".  An operator word ends at a blank, tab, CR, LF,
// comma or the end.  Operand texts lose trailing blanks, CR, LF and tabs in
// any order.  After a failure the last predicate kept in the list loses its
// connector, whether or not an unfinished one was dropped after it.
#include <cstring>
#include <string>
#include <strings.h>

#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/ora_driver.h"
#include "db/oracle/ora_text.h"

namespace {

constexpr const char* kClauseEnds[] = {"where", "group", "having", "union", "for",
                                       "connect", "minus", "intersect", "order"};
constexpr const char* kTwoWordOperators[] = {"= all", "< all", "> all", "<= all", ">= all", "<> all",
                                             "= any", "< any", "> any", "<= any", ">= any", "<> any",
                                             "not between", "not exists", "not in", "not like", "is not"};
constexpr const char* kOneWordOperators[] = {"=", "<=", ">=", "<>", "<", ">", "between", "exists", "in", "like", "is"};
// Predicates that may begin so only inside parentheses.
constexpr const char* kRefusedOpenings[] = {"exist", "not"};

bool starts(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }
bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* word_end(const char* p) {
    while (*p && !white(*p) && *p != ',') ++p;
    return p;
}

template <std::size_t N>
const char* find_keyword(const char* p, const char* const (&table)[N]) {
    for (const char* keyword : table)
        if (host_sql_find_keyword(p, keyword)) return keyword;
    return nullptr;
}

enum class ScanState { Search, Quote, Double, Comment, Predicate, Right };

struct WhereScan {
    DriverContext* ctx;
    const char* p;
    ScanState state = ScanState::Search;
    int depth = 0;
    HostList* list = nullptr;
    WherePredicate* current = nullptr;
    WherePredicate* previous = nullptr;
    bool current_open = false;  // current is not in the list yet
    const char* operand = nullptr;
    uint16_t mark_candidate = 0;
    bool stop = false;
    bool error = false;

    void run();
    void search();
    void quoted(char quote, ScanState back);
    void comment();
    void predicate();
    void right();
    void finish();

    bool new_record();
    void free_record(WherePredicate* record);
    char* copy_operand(const char* from, const char* to);
    void set_operator(const char* from, const char* to);
};

void WhereScan::run() {
    while (!stop && !error) {
        switch (state) {
            case ScanState::Search: search(); break;
            case ScanState::Quote: quoted('\'', ScanState::Search); break;
            case ScanState::Double: quoted('"', ScanState::Search); break;
            case ScanState::Comment: comment(); break;
            case ScanState::Predicate: predicate(); break;
            case ScanState::Right: right(); break;
        }
    }
    finish();
}

void WhereScan::search() {
    const char* keyword = ctx->fourth_arg == 3 ? "where" : ctx->fourth_arg == 4 ? "having" : nullptr;
    if (!*p) {
        stop = true;
    } else if (white(*p)) {
        ++p;
    } else if (starts(p, "''")) {
        p += 2;
    } else if (starts(p, "/*")) {
        p += 2;
        state = ScanState::Comment;
    } else if (*p == '\'') {
        ++p;
        state = ScanState::Quote;
    } else if (*p == '"') {
        ++p;
        state = ScanState::Double;
    } else if (keyword && host_sql_find_keyword(p, keyword)) {
        p = drv_skip_blanks(p + std::strlen(keyword));
        list = host_list_create(ctx->pool, 0);
        if (!list) {
            error = true;
            return;
        }
        state = ScanState::Predicate;
    } else {
        ++p;
    }
}

void WhereScan::quoted(char quote, ScanState back) {
    if (!*p) {
        stop = true;
    } else if (quote == '\'' && starts(p, "''")) {
        p += 2;
    } else if (*p == quote) {
        ++p;
        state = back;
    } else {
        ++p;
    }
}

void WhereScan::comment() {
    if (!*p) {
        stop = true;
    } else if (starts(p, "*/")) {
        p += 2;
        state = ScanState::Search;
    } else {
        ++p;
    }
}

// Reads a left operand and its operator.
void WhereScan::predicate() {
    if (!*p) {
        state = ScanState::Search;
        return;
    }
    if (starts(p, "/*")) {
        error = true;
        return;
    }
    if (ora_is_clause_end(p)) {
        stop = true;
        return;
    }
    if (!new_record()) return;
    operand = p;
    if ((depth == 0 && find_keyword(p, kRefusedOpenings)) || starts(p, "()")) {
        error = true;
        return;
    }
    while (*p == '(') {
        ++depth;
        p = drv_skip_blanks(p + 1);
    }
    const char* name = p;
    while (*p && !std::strchr("=<>()+", *p)) ++p;
    const bool empty = p == name;
    if (starts(p, "(+)")) {
        current->outer_mark = WHERE_OUTER_LEFT;
        p += 3;
    }
    if (!*p || empty) {
        error = true;
        return;
    }
    p = drv_skip_blanks(p);

    if (current->outer_mark == WHERE_OUTER_LEFT) {
        if (!(current->left = copy_operand(operand, p))) return;
        p = word_end(p);
        std::strcpy(current->operator_text, "=");
    } else if (const char* two = find_keyword(p, kTwoWordOperators)) {
        if (!(current->left = copy_operand(operand, p))) return;
        const char* first_blank = p + (std::strchr(two, ' ') - two);
        const char* end = word_end(first_blank + 1);
        set_operator(p, end);
        p = end;
    } else if (find_keyword(p, kOneWordOperators)) {
        if (!(current->left = copy_operand(operand, p))) return;
        const char* end = word_end(p);
        set_operator(p, end);
        p = end;
    } else {
        error = true;
        return;
    }
    p = drv_skip_blanks(p);
    state = ScanState::Right;
}

// Reads a right operand and the connector after it.
void WhereScan::right() {
    mark_candidate = 0;
    if (starts(p, "/*")) {
        error = true;
        return;
    }
    operand = p;
    int inner = 0;
    char quote = 0;
    while (*p) {
        if (quote) {
            if (*p == quote) {
                if (p[1] == quote) {
                    p += 2;
                    continue;
                }
                quote = 0;
            }
            ++p;
            continue;
        }
        if (*p == ')' && inner == 0) break;
        if (starts(p, "(+)")) {
            mark_candidate = WHERE_OUTER_RIGHT;
            p += 3;
            continue;
        }
        if (*p == '(') ++inner;
        else if (*p == ')') --inner;
        else if (*p == '\'' || *p == '"') quote = *p;
        ++p;
    }
    if (p == operand) {
        error = true;
        return;
    }
    const char* end = p;
    if (depth != 0) {
        p = drv_skip_blanks(p);
        while (*p == ')') {
            --depth;
            p = drv_skip_blanks(p + 1);
        }
        end = p;
    }
    p = drv_skip_blanks(p);
    if (host_sql_find_keyword(p, "and")) {
        std::strcpy(current->connector, "and");
        p += 3;
    } else if (host_sql_find_keyword(p, "or")) {
        std::strcpy(current->connector, "or");
        p += 2;
    }
    if (!(current->right = copy_operand(operand, end))) return;
    if (mark_candidate == WHERE_OUTER_RIGHT) current->outer_mark = WHERE_OUTER_RIGHT;
    if (!drv_list_append(list, current)) {
        error = true;  // finish() gives the open record back
        return;
    }
    current_open = false;
    p = drv_skip_blanks(p);
    if (!*p) stop = true;
    state = ScanState::Predicate;
}

void WhereScan::finish() {
    if (depth != 0) error = true;
    if (error) {
        ctx->return_code = STATUS_MESSAGE;
        WherePredicate* last = current;
        if (current && current_open) {
            free_record(current);
            current = nullptr;
            last = previous;
        }
        // The last predicate kept ends the list: it has no connector.
        if (last) last->connector[0] = '\0';
    }
    ctx->result = u32_from_ptr(list);
}

bool WhereScan::new_record() {
    HostPool* pool = ctx->pool;
    auto* record = static_cast<WherePredicate*>(host_mem_alloc(pool, sizeof(WherePredicate), 0));
    char* connector = static_cast<char*>(host_mem_alloc(pool, WHERE_CONNECTOR_SIZE, 0));
    char* operator_text = static_cast<char*>(host_mem_alloc(pool, WHERE_OPERATOR_SIZE, 0));
    if (!record || !connector || !operator_text) {
        host_mem_free(pool, record);
        host_mem_free(pool, connector);
        host_mem_free(pool, operator_text);
        error = true;
        return false;
    }
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    std::memset(connector, 0, WHERE_CONNECTOR_SIZE);
    std::memset(operator_text, 0, WHERE_OPERATOR_SIZE);
    record->connector = connector;
    record->operator_text = operator_text;
    previous = current;
    current = record;
    current_open = true;
    return true;
}

void WhereScan::free_record(WherePredicate* record) {
    HostPool* pool = ctx->pool;
    host_mem_free(pool, record->left);
    host_mem_free(pool, record->right);
    host_mem_free(pool, record->connector);
    host_mem_free(pool, record->operator_text);
    host_mem_free(pool, record);
}

// A pool copy of the operand without trailing blanks, CR, LF and tabs.
char* WhereScan::copy_operand(const char* from, const char* to) {
    const std::size_t length = static_cast<std::size_t>(to - from);
    char* text = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(length + 1), 0));
    if (!text) {
        error = true;
        return nullptr;
    }
    std::memcpy(text, from, length);
    text[length] = '\0';
    // Blanks and line ends may alternate at the end ("x \r\n"): trim until both are done.
    for (std::size_t before = length + 1; std::strlen(text) != before;) {
        before = std::strlen(text);
        host_str_trim_right(text, ' ');
        drv_trim_line_end(text);
    }
    return text;
}

void WhereScan::set_operator(const char* from, const char* to) {
    std::size_t length = static_cast<std::size_t>(to - from);
    if (length > WHERE_OPERATOR_SIZE - 1) length = WHERE_OPERATOR_SIZE - 1;
    std::memcpy(current->operator_text, from, length);
    current->operator_text[length] = '\0';
}

}  // namespace

void ora_outer_join_text(DriverContext* ctx) {
    if (!ctx->text) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    OuterJoinRequest request;
    std::memcpy(&request, ctx->text, sizeof request);
    if (!request.output) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    auto text = [](const char* p) { return p ? p : ""; };
    const bool left_is_outer = std::strcmp(text(request.left), text(request.outer_column)) == 0;
    const bool mark_left = left_is_outer != (request.join_kind > 300);

    std::string condition = text(request.left);
    if (mark_left) {
        condition += " (+) ";
        condition += text(request.operator_text);
        condition += " ";
        condition += text(request.right);
    } else {
        condition += " ";
        condition += text(request.operator_text);
        condition += " ";
        condition += text(request.right);
        condition += " (+)";
    }
    std::memcpy(request.output, condition.c_str(), condition.size() + 1);
}

void ora_scan_where_clause(DriverContext* ctx) {
    ctx->first_arg = 0;
    ctx->word_arg = 0;
    ctx->result = 0;
    if (!ctx->text || !std::strstr(ctx->text, "(+)")) return;
    WhereScan scan{ctx, ctx->text};
    scan.run();
}

int ora_is_clause_end(const char* text) {
    if (!text || !*text) return 1;
    return find_keyword(text, kClauseEnds) ? 1 : 0;
}

const char* ora_next_token(const char* p) {
    if (!p) return nullptr;
    for (;;) {
        const char c = *p;
        if (!c) return nullptr;
        if (white(c) || c == '(' || c == ')' || c == ',' || c == '=') {
            ++p;
        } else if (c == '/') {
            if (p[1] != '*') {
                ++p;
                continue;
            }
            const char* close = std::strstr(p + 2, "*/");
            if (!close) return nullptr;
            p = close + 2;
        } else if (c == '\'' || c == '"') {
            // A doubled quote stands for one character inside the literal.
            for (++p;; ++p) {
                if (!*p) return nullptr;
                if (*p != c) continue;
                if (p[1] != c) break;
                ++p;
            }
            ++p;
        } else {
            return p;
        }
    }
}

int ora_has_for_update(DriverContext* ctx) {
    host_sql_get_tables(ctx);
    auto* tables = ptr_from_u32<HostList>(ctx->result);
    const uint16_t count = tables ? tables->count : 0;
    ctx->first_arg = ctx->result;
    if (tables) host_sql_free_tables(ctx);
    ctx->result = 0;
    ctx->first_arg = 0;
    if (count > 1) return 0;
    if (host_sql_is_complex(ctx)) return 0;

    bool after_for = false;
    for (const char* p = ctx->text;;) {
        const char* token = ora_next_token(p);
        if (!token || !*token) return 0;
        if (after_for && strncasecmp(token, "UPDATE", 6) == 0) return 1;
        after_for = strncasecmp(token, "FOR", 3) == 0;
        p = std::strpbrk(token, " ,\r\n\t()=");
        if (!p) return 0;
    }
}
