// Small text routines that every driver links.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct DriverContext;

// The first position at or after `position` that is not a blank, tab, CR
// or LF; the terminating NUL stops it.  NULL stays NULL.
char* drv_skip_blanks(char* position);
const char* drv_skip_blanks(const char* position);

// Removes trailing CR, LF and tab characters in place.  Blanks stay, and the
// first character is never removed, so a text of one CR is left as it is.
// NULL is ignored.
void drv_trim_line_end(char* text);

// The text without its trailing blanks.
std::string_view drv_trim_trailing_blanks(std::string_view text);

// The number that the decimal digits of text[at, at + count) give, read
// from the left; the first other character ends it (0 when there is none).
int drv_digits_value(const char* text, std::size_t at, std::size_t count);

// NULL read as the empty text.
inline const char* drv_or_empty(const char* text) { return text ? text : ""; }

// Whether text begins with word, the case of ASCII letters aside.
bool drv_starts_with_ignoring_case(std::string_view text, std::string_view word);

// Equal but for the case of letters, as the host compares names.  NULL
// equals nothing, not even NULL.
bool drv_equal_ignoring_case(const char* a, const char* b);

// The part of a possibly owner-qualified name after its last ".".  NULL
// gives the empty text.
std::string_view drv_bare_name(std::string_view name);
const char* drv_bare_name(const char* name);

// A NUL-terminated copy in the context's pool (owner 0); NULL when the pool
// is out of memory.  The const char* form keeps NULL as NULL.
char* drv_pool_copy(DriverContext* ctx, std::string_view text);
char* drv_pool_copy(DriverContext* ctx, const char* text);

// DriverContext.owner replaced by a pool copy of the owner text (empty for
// NULL), the old text given back: the host frees the field as its own.
void drv_replace_request_owner(DriverContext* ctx, const char* owner);

// Copies a text into a fixed field of `size` bytes, cut to size - 1
// characters and the NUL.  NULL copies as the empty text.
void drv_copy_bounded(char* field, std::size_t size, std::string_view text);
void drv_copy_bounded(char* field, std::size_t size, const char* text);

// The text of a fixed field of `size` bytes: up to its NUL, or the whole
// field when it has none.
std::string drv_field_text(const char* field, std::size_t size);

// Appends text as the body of an SQL string literal: every quote of the
// delimiting kind (single by default) doubled.  Every name or text a driver
// writes between quotes goes here; NULL appends nothing.
void drv_append_literal(std::string& sql, std::string_view text, char quote = '\'');
void drv_append_literal(std::string& sql, const char* text, char quote = '\'');

// Appends a name as one delimited identifier: in double quotes, every double
// quote inside doubled, so that no name can end the identifier early.
void drv_append_delimited_name(std::string& sql, std::string_view name);

// The row condition of a statement the driver completes for one row (the
// blob write): the text from its WHERE keyword on, or NULL when it has
// none.  WHERE counts as a word of its own followed by a blank, TAB, CR,
// LF or "(", outside quoted literals and quoted names ("..." or [...]).
const char* drv_row_condition(const char* text);
