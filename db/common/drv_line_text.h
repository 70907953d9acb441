// The line buffer of the drivers that hand the host finished statements
// instead of writing the syntax stream: each statement is a block of
// 120-character lines (continuations indented by 7 blanks), measured in
// pixels in the painter window and appended to DriverContext.syntax_list;
// the widest line goes back in result.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/common/context.h"
#include "platform/win16/windows.h"

namespace drv {

inline constexpr uint16_t kLineWidth = 120;
inline constexpr uint16_t kLineIndent = 7;

// The pixel width of count characters in a DC: each driver measures with
// the call it was written for.
using TextWidth = int16_t (*)(HDC dc, const char* text, int count);
int16_t extent_point_width(HDC dc, const char* text, int count);  // GetTextExtentPoint's cx
int16_t extent_width(HDC dc, const char* text, int count);        // GetTextExtent's low word

// The painter window and widest width that one generator leaves to the next
// key generator of the same painter.
struct LineSeed {
    bool held = false;  // a generator ran
    uint16_t window = 0;
    int16_t widest = 0;
    // word_arg = the window (the host's stays until a generator ran) and
    // fourth_arg = the widest width (0 until then: a key command's
    // fourth_arg is the old key, no width).
    void apply(DriverContext* ctx) const;
};

// One command's buffer: begun with the window of word_arg, the widest width
// of fourth_arg's low word and room for `lines` lines, growing when a
// statement needs more; at the end the DC is released, result is the widest
// width (sign-extended) and the seed keeps window and widest.  Without
// memory nothing is written and nothing is emitted.
class LineText {
public:
    LineText(DriverContext* ctx, uint16_t lines, TextWidth measure, LineSeed& seed);
    ~LineText();
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    void append(std::string_view text);
    // Ends the line: blanks up to its 120th character, every line since the
    // last break measured.  The end of a statement leaves a NUL after the
    // line (text appended later starts the next line unindented, and a
    // second end with nothing appended changes nothing); otherwise the next
    // line starts with the indent.
    void break_line(bool end_of_statement);
    // The compact form (syntax_compact set) keeps the statement on one line:
    // no break inside it, and its end is a NUL at the cursor after the text
    // since the last break has been measured.  Without syntax_compact it is
    // break_line.
    void break_line_unless_compact(bool end_of_statement);
    bool compact() const { return ctx_->syntax_compact != 0; }
    // Appends a pool copy of the text up to its first NUL to the syntax list.
    void emit();
    // Back to the buffer start for the next statement of the same command.
    void restart();

private:
    bool reserve(uint32_t end);
    void measure(uint32_t from, uint32_t count);
    void terminate();

    DriverContext* ctx_;
    TextWidth measure_;
    LineSeed& seed_;
    HDC dc_ = 0;
    int16_t semicolon_ = 0;
    char* buffer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t cursor_ = 0;
    uint32_t line_start_ = 0;
    uint32_t line_limit_ = kLineWidth;
    bool failed_ = false;
    bool ended_ = false;
};

}  // namespace drv
