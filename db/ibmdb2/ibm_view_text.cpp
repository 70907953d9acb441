// A view's definition from the text rows of SYSVIEWS, joined with line
// breaks and cut to the query: the host's view painter wants the SELECT,
// not the CREATE VIEW around it.
#include <cctype>
#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"

namespace {

constexpr int kViewPackage = 5;
constexpr uint16_t kViewSection = 1;
constexpr int16_t kRowSize = 3500;
constexpr uint32_t kBufferStep = 256;
constexpr char kKeyword[] = "select";
constexpr std::size_t kKeywordLength = sizeof kKeyword - 1;

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// Where the keyword that starts at `at` ends, its letters in any case and
// the line breaks between them skipped (the server cuts its text rows
// anywhere, also inside a word); npos when it does not start there.
std::size_t keyword_end(const std::string& text, std::size_t at) {
    std::size_t i = at;
    for (std::size_t letter = 0; letter < kKeywordLength; ++i) {
        if (i >= text.size()) return std::string::npos;
        if (letter > 0 && is_line_break(text[i])) continue;
        if (std::tolower(static_cast<unsigned char>(text[i])) != kKeyword[letter]) return std::string::npos;
        ++letter;
    }
    return i;
}

// The text from its first "select" on, the keyword written in lower case
// and whole; empty when it has none.
std::string from_keyword(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (is_line_break(text[at])) continue;
        const std::size_t end = keyword_end(text, at);
        if (end != std::string::npos) return kKeyword + text.substr(end);
    }
    return {};
}

// A closing ';' becomes a blank; the blanks and line breaks after it stay.
void blank_final_semicolon(std::string& text) {
    std::size_t i = text.size();
    while (i > 0 && (text[i - 1] == ' ' || is_line_break(text[i - 1]) || text[i - 1] == '\0')) --i;
    if (i > 0 && text[i - 1] == ';') text[i - 1] = ' ';
}

// A pool copy of the text in a block of whole steps.
char* pool_text(DriverContext* ctx, const std::string& text) {
    const uint32_t size = static_cast<uint32_t>((text.size() + 1 + kBufferStep - 1) / kBufferStep * kBufferStep);
    auto* buffer = static_cast<char*>(host_mem_alloc(ctx->pool, size, 0));
    if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}  // namespace

void ibm_get_view_text(DriverContext* ctx) {
    ctx->return_code = 0;
    ctx->result = 0;
    if (!ibm_connection(ctx)) return;
    IbmCatalogNames& names = ibm_catalog_names();
    if (!ibm_catalog_name(ctx, names.table, ctx->text) || !ibm_catalog_name(ctx, names.creator, ctx->owner)) {
        drv_fail_with(ctx, IBM_STR_NAME_TOO_LONG);
        return;
    }
    const bool sqlds = ibm_connection(ctx)->platform == IBM_PLATFORM_SQLDS;
    const std::string statement = ibm_catalog_text(
        ctx, sqlds ? "SELECT SEQNO, VIEWTEXT FROM %s.SYSVIEWS WHERE VIEWNAME = ? AND VIEWCREATOR = ? ORDER BY SEQNO"
                   : "SELECT SEQNO, TEXT FROM %s.SYSVIEWS WHERE NAME = ?  AND CREATOR = ? ORDER BY SEQNO");
    IbmCatalogVariables input;
    input.text(names.table);
    input.text(names.creator);
    int16_t sequence = 0;
    static char row[kRowSize];
    IbmCatalogVariables output;
    output.small(&sequence);
    output.text(row);
    IbmCatalogQuery query{kViewSection, statement.c_str(), &input, &output};
    query.package = kViewPackage;
    std::string text;
    int32_t end_of_reads = 0;
    const int rows = ibm_read_catalog(
        ctx, query,
        [&] {
            text += drv_field_text(row, sizeof row);
            text += "\r\n";
            return true;
        },
        nullptr, &end_of_reads);
    // The reads end on "not found"; any other end cut the text short.
    if (rows > 0 && end_of_reads == CAE_NOT_FOUND && ibm_sqlca().sqlcode == 0) {
        text = from_keyword(text);
        blank_final_semicolon(text);
        ctx->result = u32_from_ptr(pool_text(ctx, text));
    }
    ibm_commit(ctx);
}
