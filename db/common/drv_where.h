// What the drivers' WHERE and HAVING scanners of CMD_CONVERT_WHERE share:
// the walk over the text before the clause (quoted texts and comments), the
// parentheses around a predicate, the connector, the predicate records with
// their texts, and the release of the answer.  The operators, the outer-join
// forms and the keywords that end a clause are each dialect's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"

// The position after the clause keyword, "where" for fourth_arg 3 and
// "having" for 4, and the blanks after it, looked for outside quoted texts
// and comments; NULL when there is none (or text is NULL).  The keyword is
// skipped by its own length: a "where" that ends the text stops at the NUL,
// and the "(" of "where(" stays for the first predicate.
const char* drv_where_clause_start(const char* text, uint32_t fourth_arg);

// The first keyword of the table that stands at the position
// (host_sql_find_keyword), or NULL.
template <std::size_t N>
const char* drv_where_keyword(const char* position, const char* const (&table)[N]) {
    for (const char* keyword : table)
        if (host_sql_find_keyword(position, keyword)) return keyword;
    return nullptr;
}

inline bool drv_where_starts(const char* position, const char* prefix) {
    for (; *prefix; ++prefix, ++position)
        if (*position != *prefix) return false;
    return true;
}

// Past every "(" at the position and the blanks after each, one more in
// depth for each.
const char* drv_where_open_parentheses(const char* position, int& depth);
// Past the blanks at the position, then every ")" and the blanks after
// each, one less in depth for each (depth may go below 0).
const char* drv_where_close_parentheses(const char* position, int& depth);

// Past the quoted text that opens at the position (a single or double
// quote); a doubled quote stays inside it.  An unclosed text runs to the NUL.
const char* drv_where_past_quoted(const char* position);

// The predicates a scan has read, the record in progress and the one
// before it.  Every record, its texts and the list come from the context
// pool with owner 0, the operator block with the owner given.
class DrvWherePredicates {
public:
    DrvWherePredicates(DriverContext* ctx, uint32_t operator_owner) : ctx_(ctx), operator_owner_(operator_owner) {}

    // The answer's list; false when the pool is out of memory.
    bool start();
    // A new zeroed record with its connector and operator blocks; the one in
    // progress becomes the previous.  False when the pool is out of memory.
    bool begin();
    WherePredicate* record() { return current_; }
    // The operand from `from` to `to`, without trailing blanks, CR, LF and
    // tabs (in any order).  False when the pool is out of memory.
    bool set_left(const char* from, const char* to);
    bool set_right(const char* from, const char* to);
    // The operator as written, cut to the block.
    void set_operator(const char* from, const char* to);
    // Past the blanks at the position and an "and" or "or" there, which
    // becomes the record's connector.
    const char* read_connector(const char* position);
    // The record in progress goes into the list; false when the host had
    // no memory for its node (the record stays in progress).
    bool append();

    HostList* list() const { return list_; }
    // The answer after a failure: the list without the record in progress
    // unless it is in the list already, and the last record kept without a
    // connector.
    HostList* read_so_far();
    // Frees the records, the one in progress and the list.
    void release();

private:
    char* copy_operand(const char* from, const char* to);

    DriverContext* ctx_;
    uint32_t operator_owner_;
    HostList* list_ = nullptr;
    WherePredicate* current_ = nullptr;
    WherePredicate* previous_ = nullptr;
    bool current_open_ = false;  // current_ is not in the list yet
};

// Frees a predicate with its four texts.
void drv_where_predicate_free(HostPool* pool, WherePredicate* predicate);
// Frees a list of predicates that CMD_CONVERT_WHERE answered, as the host
// does once it took them over.  NULL is ignored.
void drv_where_list_free(HostPool* pool, HostList* list);
