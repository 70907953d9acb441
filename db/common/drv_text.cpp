// Small text routines that every driver links.
#include "db/common/drv_text.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "db/common/context.h"
#include "db/common/host_services.h"
#include "platform/win16/windows.h"

const char* drv_skip_blanks(const char* position) {
    if (!position) return nullptr;
    while (*position == ' ' || *position == '\t' || *position == '\r' || *position == '\n') ++position;
    return position;
}

char* drv_skip_blanks(char* position) {
    return const_cast<char*>(drv_skip_blanks(static_cast<const char*>(position)));
}

void drv_trim_line_end(char* text) {
    if (!text) return;
    std::size_t length = std::strlen(text);
    // Stopping at length 1 also keeps an empty text from counting below zero. "ab\r\n" becomes
    // "ab", and "\n\n" becomes "\n".
    while (length > 1 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '\t'))
        --length;
    text[length] = '\0';
}

std::string_view drv_trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

int drv_digits_value(const char* text, std::size_t at, std::size_t count) {
    // Walks up to the field byte by byte, so that a text shorter than `at` is not read past its
    // NUL. The NUL is no digit and ends the second loop too. For "2024-05" with at 5 and count 2
    // the value is 5. The caller keeps count small enough for an int; nine digits always fit.
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\0') return 0;  // the text ends before the field
    int value = 0;
    for (std::size_t i = at; i < at + count && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool drv_starts_with_ignoring_case(std::string_view text, std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[i]) != lower(word[i])) return false;
    return true;
}

bool drv_equal_ignoring_case(const char* a, const char* b) { return a && b && lstrcmpi(a, b) == 0; }

std::string_view drv_bare_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

const char* drv_bare_name(const char* name) {
    const std::string_view whole = drv_or_empty(name);
    // The bare name is the tail of the whole, so the difference in length is where it starts:
    // "scott.emp" gives 9 - 3 = 6. The result points into the caller's text and lives no longer
    // than it.
    return whole.data() + (whole.size() - drv_bare_name(whole).size());
}

char* drv_pool_copy(DriverContext* ctx, std::string_view text) {
    // The view need not end in a NUL, so the copy gets its own; an empty text still asks for one
    // byte.
    char* copy = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(text.size() + 1), 0));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

char* drv_pool_copy(DriverContext* ctx, const char* text) {
    return text ? drv_pool_copy(ctx, std::string_view(text)) : nullptr;
}

void drv_replace_request_owner(DriverContext* ctx, const char* owner) {
    char* old = ctx->owner;
    ctx->owner = drv_pool_copy(ctx, drv_or_empty(owner));
    // Freed only after the copy is made, since `owner` may point into the old text. When the copy
    // fails the field is NULL, and the old text goes all the same.
    if (old) host_mem_free(ctx->pool, old);
}

std::string drv_field_text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

void drv_copy_bounded(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

void drv_copy_bounded(char* field, std::size_t size, const char* text) {
    // The scan stops at size - 1, so a long source is not read to its end. The test for size 0
    // keeps size - 1 from wrapping round to a huge limit.
    drv_copy_bounded(field, size, std::string_view(drv_or_empty(text), size ? strnlen(drv_or_empty(text), size - 1) : 0));
}

void drv_append_literal(std::string& sql, std::string_view text, char quote) {
    for (char c : text) {
        // With the single quote, O'Neil becomes O''Neil. Other characters, the other kind of quote
        // included, pass unchanged.
        if (c == quote) sql += quote;
        sql += c;
    }
}

void drv_append_literal(std::string& sql, const char* text, char quote) {
    drv_append_literal(sql, std::string_view(drv_or_empty(text)), quote);
}

void drv_append_delimited_name(std::string& sql, std::string_view name) {
    sql += '"';
    drv_append_literal(sql, name, '"');
    sql += '"';
}

const char* drv_row_condition(const char* text) {
    if (!text) return nullptr;
    auto word_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '#';
    };
    bool after_word = false;
    for (const char* p = text; *p;) {
        if (*p == '\'' || *p == '"' || *p == '[') {
            // A literal or quoted name; a doubled closing quote stands for one inside it.
            const char quote = *p == '[' ? ']' : *p;
            // Steps by whole characters: in a double-byte code page the second byte of a character
            // can have the value of a bracket, and must not open or close a name.
            p = AnsiNext(p);
            while (*p) {
                if (*p != quote) {
                    p = AnsiNext(p);
                } else if (p[1] == quote) {
                    // Both quotes are passed at once, so in 'it''s where' the literal goes on and
                    // its "where" is not found. A literal left open runs to the NUL, and the
                    // answer is NULL.
                    p += 2;
                } else {
                    ++p;
                    break;
                }
            }
            // A closing quote is no part of a word, so the WHERE in a='x'WHERE b=1 still counts.
            after_word = false;
            continue;
        }
        // after_word keeps the end of a longer word such as "nowhere" from matching. The
        // comparison stops at the NUL, so p[5] is read only after five matching letters and is at
        // worst the NUL itself, which does not count as a follower.
        if (!after_word && strncasecmp(p, "where", 5) == 0) {
            const char next = p[5];
            if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '(') return p;
        }
        after_word = word_char(*p);
        p = AnsiNext(p);
    }
    return nullptr;
}
