/*
 * Cuts a WHERE or HAVING clause into WherePredicate records for a scanner that supplies the text
 * positions. The free functions find the clause and step over parentheses and quoted text, handing
 * back the advanced position. DrvWherePredicates gathers the records: start comes first, then for
 * each predicate begin, the setters, read_connector and append. The setters write through
 * current_, so they need a begin that succeeded. A failed scan ends with read_so_far to keep the
 * finished predicates, or with release to drop everything.
 */
#include "db/common/drv_where.h"

#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Past the comment that opens at the position ("/*"); an unclosed one runs
// to the NUL.
const char* past_comment(const char* p) {
    const char* close = std::strstr(p + 2, "*/");
    return close ? close + 2 : p + std::strlen(p);
}

}  // namespace

const char* drv_where_clause_start(const char* text, uint32_t fourth_arg) {
    const char* keyword = fourth_arg == 3 ? "where" : fourth_arg == 4 ? "having" : nullptr;
    if (!text || !keyword) return nullptr;
    // In "select 'where' from t where a = 1" the quoted word is passed in one step, and the answer
    // points at "a = 1".
    for (const char* p = text; *p;) {
        if (white(*p)) {
            ++p;
        } else if (drv_where_starts(p, "''")) {
            p += 2;
        } else if (drv_where_starts(p, "/*")) {
            p = past_comment(p);
        } else if (*p == '\'' || *p == '"') {
            p = drv_where_past_quoted(p);
        } else if (host_sql_find_keyword(p, keyword)) {
            return drv_skip_blanks(p + std::strlen(keyword));
        } else {
            ++p;
        }
    }
    return nullptr;
}

const char* drv_where_open_parentheses(const char* p, int& depth) {
    while (*p == '(') {
        ++depth;
        p = drv_skip_blanks(p + 1);
    }
    return p;
}

const char* drv_where_close_parentheses(const char* p, int& depth) {
    // Blanks may precede the first ")" here, whereas drv_where_open_parentheses expects to stand
    // on the "(" already.
    p = drv_skip_blanks(p);
    while (*p == ')') {
        --depth;
        p = drv_skip_blanks(p + 1);
    }
    return p;
}

const char* drv_where_past_quoted(const char* p) {
    const char quote = *p++;
    while (*p) {
        // In 'it''s' the pair in the middle advances by two, and the last quote, followed by
        // something else or the NUL, ends the text.
        if (*p == quote && p[1] != quote) return p + 1;
        p += *p == quote ? 2 : 1;
    }
    return p;
}

bool DrvWherePredicates::start() {
    list_ = host_list_create(ctx_->pool, 0);
    return list_ != nullptr;
}

bool DrvWherePredicates::begin() {
    HostPool* pool = ctx_->pool;
    auto* record = static_cast<WherePredicate*>(host_mem_alloc(pool, sizeof(WherePredicate), 0));
    char* connector = static_cast<char*>(host_mem_alloc(pool, WHERE_CONNECTOR_SIZE, 0));
    char* operator_text = static_cast<char*>(host_mem_alloc(pool, WHERE_OPERATOR_SIZE, operator_owner_));
    if (!record || !connector || !operator_text) {
        host_mem_free(pool, record);
        host_mem_free(pool, connector);
        host_mem_free(pool, operator_text);
        return false;
    }
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    std::memset(connector, 0, WHERE_CONNECTOR_SIZE);
    std::memset(operator_text, 0, WHERE_OPERATOR_SIZE);
    record->connector = connector;
    record->operator_text = operator_text;
    // The members change only once all three blocks exist, so a failed begin leaves the earlier
    // record current. That record must have been appended before the next begin, or neither the
    // list nor release would reach it.
    previous_ = current_;
    current_ = record;
    current_open_ = true;
    return true;
}

bool DrvWherePredicates::set_left(const char* from, const char* to) {
    return (current_->left = copy_operand(from, to)) != nullptr;
}

bool DrvWherePredicates::set_right(const char* from, const char* to) {
    return (current_->right = copy_operand(from, to)) != nullptr;
}

void DrvWherePredicates::set_operator(const char* from, const char* to) {
    std::size_t length = static_cast<std::size_t>(to - from);
    if (length > WHERE_OPERATOR_SIZE - 1) length = WHERE_OPERATOR_SIZE - 1;
    std::memcpy(current_->operator_text, from, length);
    current_->operator_text[length] = '\0';
}

const char* DrvWherePredicates::read_connector(const char* p) {
    p = drv_skip_blanks(p);
    if (host_sql_find_keyword(p, "and")) {
        std::strcpy(current_->connector, "and");
        return p + 3;
    }
    if (host_sql_find_keyword(p, "or")) {
        std::strcpy(current_->connector, "or");
        return p + 2;
    }
    // Without a keyword the connector stays the empty text that begin zeroed.
    return p;
}

bool DrvWherePredicates::append() {
    if (!drv_list_append(list_, current_)) return false;
    // current_ still points at the record, now owned through the list, so read_so_far can clear
    // its connector.
    current_open_ = false;
    return true;
}

HostList* DrvWherePredicates::read_so_far() {
    WherePredicate* last = current_;
    if (current_ && current_open_) {
        drv_where_predicate_free(ctx_->pool, current_);
        current_ = nullptr;
        current_open_ = false;
        last = previous_;
    }
    // If the predicate after "a = 1 and" failed, the "and" would join nothing, so it is emptied.
    if (last) last->connector[0] = '\0';
    return list_;
}

void DrvWherePredicates::release() {
    // An appended record is freed through the list; the flag keeps it from being freed twice.
    if (current_ && current_open_) drv_where_predicate_free(ctx_->pool, current_);
    drv_where_list_free(ctx_->pool, list_);
    list_ = nullptr;
    current_ = previous_ = nullptr;
    current_open_ = false;
}

// Blanks and line ends may alternate at the end ("x \r\n"): both are
// trimmed until neither is left.
char* DrvWherePredicates::copy_operand(const char* from, const char* to) {
    const std::size_t length = static_cast<std::size_t>(to - from);
    char* text = static_cast<char*>(host_mem_alloc(ctx_->pool, static_cast<uint32_t>(length + 1), 0));
    if (!text) return nullptr;
    std::memcpy(text, from, length);
    text[length] = '\0';
    // Starting at length + 1, which strlen cannot reach, forces a first pass; a pass that shortens
    // nothing ends the loop.
    for (std::size_t before = length + 1; std::strlen(text) != before;) {
        before = std::strlen(text);
        host_str_trim_right(text, ' ');
        drv_trim_line_end(text);
    }
    return text;
}

void drv_where_predicate_free(HostPool* pool, WherePredicate* predicate) {
    host_mem_free(pool, predicate->left);
    host_mem_free(pool, predicate->right);
    host_mem_free(pool, predicate->connector);
    host_mem_free(pool, predicate->operator_text);
    host_mem_free(pool, predicate);
}

void drv_where_list_free(HostPool* pool, HostList* list) {
    if (!list) return;
    // The walk still reads the nodes after their items are freed, so the list itself goes last.
    for (HostListNode* node = list->head; node; node = node->next)
        drv_where_predicate_free(pool, static_cast<WherePredicate*>(node->item));
    host_list_destroy(list);
}
