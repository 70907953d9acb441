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

#include "db/common/drv_outer_join.h"
#include "db/common/drv_text.h"
#include "db/common/drv_where.h"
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

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* word_end(const char* p) {
    while (*p && !white(*p) && *p != ',') ++p;
    return p;
}

// The predicates of the clause: a left operand with its operator, then a
// right operand with its connector.
struct WhereScan {
    DriverContext* ctx;
    const char* p;
    DrvWherePredicates records{ctx, 0};
    bool reading_right = false;
    int depth = 0;
    bool stop = false;
    bool error = false;

    void run();
    void predicate();
    void right();
    void finish();
};

void WhereScan::run() {
    if (!records.start()) error = true;
    while (!stop && !error) {
        if (reading_right)
            right();
        else
            predicate();
    }
    finish();
}

// Reads a left operand and its operator.
void WhereScan::predicate() {
    if (!*p) {
        stop = true;
        return;
    }
    if (drv_where_starts(p, "/*")) {
        error = true;
        return;
    }
    if (ora_is_clause_end(p)) {
        stop = true;
        return;
    }
    if (!records.begin()) {
        error = true;
        return;
    }
    WherePredicate* current = records.record();
    const char* operand = p;
    if ((depth == 0 && drv_where_keyword(p, kRefusedOpenings)) || drv_where_starts(p, "()")) {
        error = true;
        return;
    }
    p = drv_where_open_parentheses(p, depth);
    const char* name = p;
    while (*p && !std::strchr("=<>()+", *p)) ++p;
    const bool empty = p == name;
    if (drv_where_starts(p, "(+)")) {
        current->outer_mark = WHERE_OUTER_LEFT;
        p += 3;
    }
    if (!*p || empty) {
        error = true;
        return;
    }
    p = drv_skip_blanks(p);

    const char* end = nullptr;
    if (current->outer_mark == WHERE_OUTER_LEFT) {
        end = word_end(p);
    } else if (const char* two = drv_where_keyword(p, kTwoWordOperators)) {
        const char* first_blank = p + (std::strchr(two, ' ') - two);
        end = word_end(first_blank + 1);
    } else if (drv_where_keyword(p, kOneWordOperators)) {
        end = word_end(p);
    } else {
        error = true;
        return;
    }
    if (!records.set_left(operand, p)) {
        error = true;
        return;
    }
    static constexpr char kEquals[] = "=";
    if (current->outer_mark == WHERE_OUTER_LEFT)
        records.set_operator(kEquals, kEquals + 1);
    else
        records.set_operator(p, end);
    p = drv_skip_blanks(end);
    reading_right = true;
}

// Reads a right operand and the connector after it.
void WhereScan::right() {
    if (drv_where_starts(p, "/*")) {
        error = true;
        return;
    }
    const char* operand = p;
    bool marked = false;
    int inner = 0;
    while (*p) {
        if (*p == ')' && inner == 0) break;
        if (drv_where_starts(p, "(+)")) {
            marked = true;
            p += 3;
            continue;
        }
        if (*p == '\'' || *p == '"') {
            p = drv_where_past_quoted(p);
            continue;
        }
        if (*p == '(') ++inner;
        else if (*p == ')') --inner;
        ++p;
    }
    if (p == operand) {
        error = true;
        return;
    }
    const char* end = p;
    if (depth != 0) end = p = drv_where_close_parentheses(p, depth);
    p = records.read_connector(p);
    if (!records.set_right(operand, end)) {
        error = true;
        return;
    }
    if (marked) records.record()->outer_mark = WHERE_OUTER_RIGHT;
    if (!records.append()) {
        error = true;  // finish() gives the open record back
        return;
    }
    p = drv_skip_blanks(p);
    if (!*p) stop = true;
    reading_right = false;
}

void WhereScan::finish() {
    if (depth != 0) error = true;
    if (error) {
        ctx->return_code = STATUS_MESSAGE;
        ctx->result = u32_from_ptr(records.read_so_far());
        return;
    }
    ctx->result = u32_from_ptr(records.list());
}

}  // namespace

void ora_outer_join_text(DriverContext* ctx) {
    OuterJoinRequest request;
    if (!drv_outer_join_request(ctx, &request)) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    auto text = [](const char* p) { return p ? p : ""; };
    const bool mark_left = drv_outer_join_left_is_outer(request) != (request.join_kind > 300);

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
    drv_outer_join_answer(request, condition);
}

void ora_scan_where_clause(DriverContext* ctx) {
    ctx->first_arg = 0;
    ctx->word_arg = 0;
    ctx->result = 0;
    if (!ctx->text || !std::strstr(ctx->text, "(+)")) return;
    const char* clause = drv_where_clause_start(ctx->text, ctx->fourth_arg);
    if (!clause) return;
    WhereScan scan{ctx, clause};
    scan.run();
}

int ora_is_clause_end(const char* text) {
    if (!text || !*text) return 1;
    return drv_where_keyword(text, kClauseEnds) ? 1 : 0;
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
