/*
 * Lays out statements in one growing buffer, cut into lines of kLineWidth characters, and keeps
 * the widest measured line. Text is appended at the cursor, a break pads the line and moves to the
 * next, emit stores a copy in the context's syntax list, and restart begins again at the front.
 * Positions are offsets because growing may move the buffer. Once memory runs out, failed_ stays
 * set and the writing methods do nothing. The seed is held by reference and must outlive the
 * writer.
 */
#include "db/common/drv_line_text.h"

#include <algorithm>
#include <cstring>

#include "db/common/drv_lists.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace drv {

int16_t extent_point_width(HDC dc, const char* text, int count) {
    // Zeroed first, so a measurement that fails gives width 0.
    SIZE size{0, 0};
    GetTextExtentPoint(dc, text, count, &size);
    return size.cx;
}

int16_t extent_width(HDC dc, const char* text, int count) {
    // The low word holds the width, the high word the height.
    return static_cast<int16_t>(GetTextExtent(dc, text, count) & 0xFFFF);
}

void LineSeed::apply(DriverContext* ctx) const {
    // Until a writer has filled the seed there is no window to hand on, so word_arg is left alone.
    // The widest value is set either way.
    if (held) ctx->word_arg = window;
    ctx->fourth_arg = static_cast<uint32_t>(static_cast<int32_t>(widest));
}

LineText::LineText(DriverContext* ctx, uint16_t lines, TextWidth measure, LineSeed& seed)
    : ctx_(ctx), measure_(measure), seed_(seed) {
    seed_.held = true;
    seed_.window = ctx->word_arg;
    seed_.widest = static_cast<int16_t>(ctx->fourth_arg & 0xFFFF);
    // One byte more than the lines, for the NUL after the last one.
    failed_ = !reserve(static_cast<uint32_t>(std::max<uint16_t>(lines, 1)) * kLineWidth + 1);
    dc_ = GetDC(seed_.window);
    // Measured once and added to every line's width, so a line still fits with a semicolon after
    // it.
    semicolon_ = measure_(dc_, ";", 1);
    terminate();
}

// Reports the widest line as the result and gives back the window's DC and the work buffer.
// Emitted statements are copies of their own and stay.
LineText::~LineText() {
    ReleaseDC(seed_.window, dc_);
    ctx_->result = static_cast<uint32_t>(static_cast<int32_t>(seed_.widest));
    if (buffer_) host_mem_free(ctx_->pool, buffer_);
}

// Room for the bytes before `end`, in whole lines; false (and nothing more
// written) when memory ran out.
bool LineText::reserve(uint32_t end) {
    if (failed_) return false;
    if (end <= capacity_) return true;
    // Takes the larger of what is needed and twice the present lines, so a long statement does not
    // reallocate at every line: a buffer of 4 lines that needs a fifth grows to 8.
    const uint32_t lines = std::max(end / kLineWidth + 1, capacity_ / kLineWidth * 2);
    const uint32_t size = lines * kLineWidth + 1;
    void* grown = host_mem_realloc(ctx_->pool, buffer_, size, 0);
    if (!grown) {
        // The old buffer pointer is kept, so the destructor can still free it.
        failed_ = true;
        return false;
    }
    buffer_ = static_cast<char*>(grown);
    capacity_ = size;
    return true;
}

void LineText::terminate() {
    if (!failed_) buffer_[cursor_] = '\0';
}

void LineText::measure(uint32_t from, uint32_t count) {
    const int16_t width = static_cast<int16_t>(measure_(dc_, buffer_ + from, static_cast<int>(count)) + semicolon_);
    seed_.widest = std::max(seed_.widest, width);
}

void LineText::append(std::string_view text) {
    if (text.empty()) return;
    ended_ = false;
    // The extra byte is for the NUL that terminate() writes at the cursor.
    if (!reserve(cursor_ + static_cast<uint32_t>(text.size()) + 1)) return;
    std::memcpy(buffer_ + cursor_, text.data(), text.size());
    cursor_ += static_cast<uint32_t>(text.size());
    terminate();
}

void LineText::break_line(bool end_of_statement) {
    // A statement that has ended stays as it is until text follows.
    if (failed_ || ended_) return;
    // A text that ran past its line continues on whole lines of its own.
    while (cursor_ - line_start_ > kLineWidth) {
        // With lines of 100, a text of 250 is measured at 0 and 100, leaving the start at 200 and
        // the limit at 300. The cursor then lies within the line, so the padding length below
        // cannot go negative.
        measure(line_start_, kLineWidth);
        line_start_ += kLineWidth;
        line_limit_ += kLineWidth;
    }
    if (!reserve(line_limit_ + kLineIndent + 1)) return;
    host_pad_text(buffer_ + cursor_, static_cast<uint16_t>(line_limit_ - cursor_));
    // Measured before the cursor moves to the limit, so the padding does not count towards the
    // width.
    measure(line_start_, cursor_ - line_start_);
    cursor_ = line_start_ = line_limit_;
    line_limit_ += kLineWidth;
    if (!end_of_statement) {
        host_pad_text(buffer_ + cursor_, kLineIndent);
        cursor_ += kLineIndent;
    }
    ended_ = end_of_statement;
    terminate();
}

void LineText::break_line_unless_compact(bool end_of_statement) {
    if (!compact()) {
        break_line(end_of_statement);
        return;
    }
    if (!end_of_statement || failed_) return;
    // Compact text is neither padded nor broken, so the whole run since the line start is measured
    // as one line when the statement ends.
    measure(line_start_, cursor_ - line_start_);
    terminate();
}

void LineText::emit() {
    if (failed_) return;
    auto* item = static_cast<char**>(host_mem_alloc(ctx_->pool, sizeof(char*), 0));
    char* copy = item ? drv_pool_copy(ctx_, buffer_) : nullptr;
    // The list is created only once the copy exists, so running out of memory earlier leaves no
    // empty list behind. If the append fails, both the item and its copy are freed here.
    if (copy && !ctx_->syntax_list) ctx_->syntax_list = host_list_create(ctx_->pool, 0);
    if (item) *item = copy;
    if (!copy || !ctx_->syntax_list || !drv_list_append(ctx_->syntax_list, item)) {
        host_mem_free(ctx_->pool, copy);
        host_mem_free(ctx_->pool, item);
    }
}

// Keeps the buffer and the widest width, so the width covers all statements of this writer.
void LineText::restart() {
    ended_ = false;
    cursor_ = line_start_ = 0;
    line_limit_ = kLineWidth;
    terminate();
}

}  // namespace drv
