// Password masking.  The scan does not skip quoted texts and comments while
// it looks for IDENTIFIED: a mask too many inside a literal is harmless, a
// quote mistaken for an opening one would hide a password from the scan.
#include "db/common/drv_secrets.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace drv {

namespace {

constexpr size_t npos = std::string_view::npos;

bool word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#';
}

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the word (in capitals) stands at `at` as a whole word, in any case.
bool keyword_at(std::string_view text, size_t at, std::string_view word) {
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (upper(text[at + i]) != word[i]) return false;
    const size_t end = at + word.size();
    return (at == 0 || !word_char(text[at - 1])) && (end == text.size() || !word_char(text[end]));
}

// Past a comment that starts at `at`: a -- comment up to its line break, a
// /* */ comment past its close, either up to the end when it stays open;
// `at` when none starts there.
size_t comment_end(std::string_view text, size_t at) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("--")) return std::min(text.find('\n', at), text.size());
    if (rest.starts_with("/*")) {
        const size_t close = text.find("*/", at + 2);
        return close == npos ? text.size() : close + 2;
    }
    return at;
}

// Past the blanks, line breaks and comments at `at`.
size_t skip_gap(std::string_view text, size_t at) {
    for (;;) {
        while (at < text.size() && white(text[at])) ++at;
        const size_t end = comment_end(text, at);
        if (end == at) return at;
        at = end;
    }
}

// Past the quoted text that opens at `at` (a doubled quote stays inside), or
// the end when it stays open.
size_t quoted_end(std::string_view text, size_t at) {
    const char quote = text[at];
    for (size_t p = at + 1; p < text.size(); ++p) {
        if (text[p] != quote) continue;
        if (p + 1 == text.size() || text[p + 1] != quote) return p + 1;
        ++p;
    }
    return text.size();
}

// Past the password that starts at `at`: everything up to a blank, line
// break, comma or semicolon outside quotes and comments, so that a comment
// or a second quoted text stuck to it goes with it; `at` when none starts
// there.
size_t password_end(std::string_view text, size_t at) {
    size_t p = at;
    while (p < text.size() && !white(text[p]) && text[p] != ',' && text[p] != ';') {
        if (text[p] == '"' || text[p] == '\'') {
            p = quoted_end(text, p);
        } else {
            const size_t end = comment_end(text, p);
            p = end == p ? p + 1 : end;
        }
    }
    return p;
}

// The start of the password after the IDENTIFIED at `at`, or npos when no
// BY follows it.  BY VALUES gives the password's hash, as secret as the
// password itself.
size_t password_after_identified(std::string_view text, size_t at) {
    const size_t by = skip_gap(text, at + std::string_view("IDENTIFIED").size());
    if (!keyword_at(text, by, "BY")) return npos;
    const size_t password = skip_gap(text, by + 2);
    if (!keyword_at(text, password, "VALUES")) return password;
    const size_t hash = skip_gap(text, password + std::string_view("VALUES").size());
    return hash < text.size() && text[hash] == '\'' ? hash : password;
}

// Hides the passwords of the IDENTIFIED at `at`.
void hide_passwords_after(std::string_view text, size_t at, std::vector<bool>& hidden) {
    size_t start = password_after_identified(text, at);
    if (start == npos) return;
    for (size_t end = password_end(text, start); end > start; end = password_end(text, start)) {
        std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(start), hidden.begin() + static_cast<std::ptrdiff_t>(end),
                  true);
        const size_t comma = skip_gap(text, end);
        if (comma == text.size() || text[comma] != ',') return;
        start = skip_gap(text, comma + 1);
        // GRANT ... TO a IDENTIFIED BY p, b IDENTIFIED BY q: b is a grantee.
        if (keyword_at(text, skip_gap(text, password_end(text, start)), "IDENTIFIED")) return;
    }
}

// The text with each run of hidden characters shown as one mask.
std::string with_masks(std::string_view text, const std::vector<bool>& hidden) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!hidden[i]) out += text[i];
        else if (i == 0 || !hidden[i - 1]) out.append(kPasswordMask);
    }
    return out;
}

// Every IDENTIFIED counts, even one inside a password already hidden: it
// may be the real one, when the scan took a commented-out IDENTIFIED for
// the keyword.  Overlapping passwords merge into one mask.
std::string mask_identified_by(std::string_view statement) {
    std::vector<bool> hidden(statement.size(), false);
    for (size_t at = 0; at < statement.size(); ++at)
        if (keyword_at(statement, at, "IDENTIFIED")) hide_passwords_after(statement, at, hidden);
    return with_masks(statement, hidden);
}

// The SQL Server login procedures and the places of their passwords,
// counted from 1.
struct ProcedurePasswords {
    std::string_view procedure;  // in capitals
    int first;
    int last;
};
constexpr ProcedurePasswords kLoginProcedures[] = {{"SP_ADDLOGIN", 2, 2}, {"SP_PASSWORD", 1, 2}};
constexpr std::string_view kPasswordParameters[] = {"PASSWD", "OLD", "NEW"};

// Whether the argument at `at` names a password parameter (@passwd = ...),
// and where its value starts; an argument by place starts at `at`.
bool named_password(std::string_view text, size_t at, size_t* value) {
    *value = at;
    if (text[at] != '@') return false;
    size_t name_end = at + 1;
    while (name_end < text.size() && word_char(text[name_end])) ++name_end;
    const size_t equals = skip_gap(text, name_end);
    if (equals < text.size() && text[equals] == '=') *value = skip_gap(text, equals + 1);
    for (std::string_view name : kPasswordParameters)
        if (name_end - at - 1 == name.size() && keyword_at(text, at + 1, name)) return true;
    return false;
}

// Hides the password arguments of the procedure named at `at`.
void hide_procedure_passwords(std::string_view text, size_t at, const ProcedurePasswords& procedure,
                              std::vector<bool>& hidden) {
    size_t argument = skip_gap(text, at + procedure.procedure.size());
    for (int place = 1; argument < text.size(); ++place) {
        size_t value = argument;
        const bool named = text[argument] == '@';
        const bool secret = named ? named_password(text, argument, &value)
                                  : place >= procedure.first && place <= procedure.last;
        const size_t end = password_end(text, value);
        if (end == value) return;
        if (secret && !(end - value == 4 && keyword_at(text, value, "NULL")))
            std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(value), hidden.begin() + static_cast<std::ptrdiff_t>(end),
                      true);
        const size_t comma = skip_gap(text, end);
        if (comma == text.size() || text[comma] != ',') return;
        argument = skip_gap(text, comma + 1);
    }
}

std::string mask_login_procedures(std::string_view statement) {
    std::vector<bool> hidden(statement.size(), false);
    for (size_t at = 0; at < statement.size(); ++at)
        for (const ProcedurePasswords& procedure : kLoginProcedures)
            if (keyword_at(statement, at, procedure.procedure)) hide_procedure_passwords(statement, at, procedure, hidden);
    return with_masks(statement, hidden);
}

}  // namespace

std::string mask_passwords(std::string_view statement, Masking masking) {
    switch (masking) {
        case Masking::IdentifiedBy: return mask_identified_by(statement);
        case Masking::SqlServerProcedures: return mask_login_procedures(statement);
    }
    return mask_identified_by(statement);  // no dialect's value: masked all the same
}

void clear_secret(char* text, std::size_t size) {
    volatile char* p = text;
    for (std::size_t i = 0; i < size; ++i) p[i] = '\0';
}

}  // namespace drv
