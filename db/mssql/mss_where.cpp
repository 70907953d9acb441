// CMD_CONVERT_WHERE in the SQL Server dialect: the WHERE or HAVING clause
// of a SELECT read back into the painter's predicates, with the outer joins
// written *= (outer 1) and =* (outer 2).
//
// Operands, operator words and values end at the space alone (a TAB, CR or
// LF does not end them).  A clause the scan cannot take apart answers NULL
// with return code 0 when it holds no outer join, so that the host keeps
// the text as it is; with an outer join it answers 999 and the predicates
// read so far.  Parentheses inside a quoted value are part of its text.
#include "db/mssql/mss_where.h"

#include <cstring>
#include <iterator>

#include "db/common/drv_text.h"
#include "db/common/drv_where.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/mssql/mss_driver.h"

const char* const MSS_PREDICATE_OPERATORS[28] = {
    "= all", "< all", "> all", "<= all", ">= all", "<> all", "= any", "< any", "> any", "<= any",
    ">= any", "<> any", "not between", "not exists", "not in", "not like", "is not", "=", "<=", ">=",
    "<>", "<", ">", "between", "exists", "in", "like", "is"};

namespace {

// WherePredicate.outer_mark in this dialect.
constexpr uint16_t kNoOuterJoin = 0;
constexpr uint16_t kStarEquals = 1;  // *=: every row of the left operand's table
constexpr uint16_t kEqualsStar = 2;  // =*

constexpr const char* kClauseEnds[] = {"where", "group", "having", "union", "for", "compute", "order"};
// Predicates that may begin so only inside parentheses.
constexpr const char* kRefusedOpenings[] = {"exist", "not"};

const char* word_end(const char* p) {
    while (*p && *p != ' ' && *p != ',') ++p;
    return p;
}

bool ends_operand(const char* p) {
    return !*p || *p == ' ' || std::strchr("=<>()", *p) || drv_where_starts(p, "*=");
}

struct Operator {
    const char* end;  // of the operator text
    uint16_t outer;
};

// The operator at the position, or end NULL when there is none.
Operator operator_at(const char* p) {
    if (drv_where_starts(p, "*=")) return {word_end(p), kStarEquals};
    if (drv_where_starts(p, "=*")) return {word_end(p), kEqualsStar};
    for (std::size_t i = 0; i < std::size(MSS_PREDICATE_OPERATORS); ++i) {
        const char* entry = MSS_PREDICATE_OPERATORS[i];
        if (!host_sql_find_keyword(p, entry)) continue;
        if (i >= MSS_TWO_WORD_OPERATORS) return {p + std::strlen(entry), kNoOuterJoin};
        return {word_end(word_end(p) + 1), kNoOuterJoin};
    }
    return {nullptr, kNoOuterJoin};
}

// The end of the value that starts at the position: a space or ")" outside
// parentheses opened in it and outside quoted text, or the end of the text.
const char* value_end(const char* p) {
    int inner = 0;
    while (*p) {
        if ((*p == ' ' || *p == ')') && inner == 0) break;
        if (*p == '\'' || *p == '"') {
            p = drv_where_past_quoted(p);
            continue;
        }
        if (*p == '(') ++inner;
        else if (*p == ')') --inner;
        ++p;
    }
    return p;
}

struct MssWhereScan {
    DriverContext* ctx;
    const char* p;
    DrvWherePredicates records{ctx, ctx->alloc_owner};
    bool reading_value = false;
    int depth = 0;
    bool failed = false;
    bool ended = false;
    bool outer_seen = false;

    void run();
    void predicate();
    void value();
    void finish();
    void fail() { failed = true; }
};

void MssWhereScan::run() {
    if (!records.start()) fail();
    while (!failed && !ended) {
        if (reading_value)
            value();
        else
            predicate();
    }
    finish();
}

// Reads a left operand and its operator.
void MssWhereScan::predicate() {
    if (!*p || mss_is_clause_end(ctx, p)) {
        ended = true;
        return;
    }
    if (drv_where_starts(p, "/*") || !records.begin()) return fail();
    const char* operand = p;
    if ((depth == 0 && drv_where_keyword(p, kRefusedOpenings)) || drv_where_starts(p, "()")) return fail();
    p = drv_where_open_parentheses(p, depth);
    const char* name = p;
    while (!ends_operand(p)) ++p;
    if (!*p || *p == '(' || *p == ')' || p == name) return fail();
    p = drv_skip_blanks(p);

    const Operator found = operator_at(p);
    if (!found.end || !records.set_left(operand, p)) return fail();
    static constexpr char kEquals[] = "=";
    WherePredicate* record = records.record();
    record->outer_mark = found.outer;
    if (found.outer != kNoOuterJoin) {
        records.set_operator(kEquals, kEquals + 1);
        outer_seen = true;
    } else {
        records.set_operator(p, found.end);
    }
    p = drv_skip_blanks(found.end);
    reading_value = true;
}

// Reads a value and the connector after it.
void MssWhereScan::value() {
    if (drv_where_starts(p, "/*")) return fail();
    const char* start = p;
    p = value_end(p);
    if (p == start) return fail();
    const char* end = p;
    if (depth > 0) end = p = drv_where_close_parentheses(p, depth);
    p = records.read_connector(p);
    if (!records.set_right(start, end) || !records.append()) return fail();
    p = drv_skip_blanks(p);
    if (!*p) ended = true;
    reading_value = false;
}

void MssWhereScan::finish() {
    if (!failed && depth != 0) fail();
    if (!failed) {
        ctx->result = u32_from_ptr(records.list());
    } else if (outer_seen) {
        ctx->return_code = STATUS_MESSAGE;
        ctx->result = u32_from_ptr(records.read_so_far());
    } else {
        records.release();
    }
}

}  // namespace

void mss_parse_where(DriverContext* ctx) {
    ctx->first_arg = 0;
    ctx->word_arg = 0;
    ctx->result = 0;
    if (!ctx->text || std::strlen(ctx->text) < 2) return;
    const char* clause = drv_where_clause_start(ctx->text, ctx->fourth_arg);
    if (!clause) return;
    MssWhereScan scan{ctx, clause};
    scan.run();
}

int mss_is_clause_end(DriverContext*, const char* position) {
    if (!position || !*position) return 1;
    return drv_where_keyword(position, kClauseEnds) ? 1 : 0;
}
