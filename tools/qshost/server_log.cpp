// What reached the simulated server and the host during a command, checked
// line by line: statements, calls, trace lines and the syntax stream.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/common/host_services.h"
#include "platform/sim/sim.h"
#include "tools/qshost/runner.h"

namespace qshost_tool {

// Where two statements differ, found in the texts as printed so that the
// place says nothing of a password.
std::string Runner::masked_difference(const std::string& wanted, const std::string& got) const {
    // Callers come here only after the raw texts were found to differ. If the masked forms are
    // equal, the difference must lie inside a password, and only that much is said.
    const std::string shown_wanted = mask_passwords(wanted, masking_), shown_got = mask_passwords(got, masking_);
    if (shown_wanted == shown_got) return "they differ in a masked password";
    return first_difference(shown_wanted, shown_got);
}

// One line per entry, numbered from 1 so that the lines do not depend on
// what ran before.
std::vector<std::string> Runner::call_lines(const std::vector<sim::JournalEntry>& entries) const {
    std::vector<std::string> lines;
    // The number is the entry's place in this vector, not its place in the journal, so the same
    // entry may be 7 in the whole run and 1 in its command. Masking comes before escaping, on the
    // text as format_entry wrote it.
    for (size_t i = 0; i < entries.size(); ++i) {
        sim::JournalEntry entry = entries[i];
        entry.seq = static_cast<int>(i + 1);
        lines.push_back(escape(mask_passwords(sim::format_entry(entry), masking_), false));
    }
    return lines;
}

// Prints exactly what call_lines builds, which is also what expect_call compares against; a change
// of format there changes both together.
void Runner::show_calls() {
    const std::vector<std::string> lines = call_lines(last_calls_);
    if (lines.empty()) out_ << "  calls: none\n";
    for (const std::string& text : lines) out_ << "  call " << text << "\n";
}

namespace {

// The lines of a statement in the syntax list.
constexpr size_t kListLineWidth = 120;

// Bytes are kept in value.text like a text and become hex digits two at a time: 0x4B gives
// digits[4] and digits[11], "4B". The loop variable must be unsigned, since a negative char
// shifted right would index before the table.
std::string input_text(const sim::Value& value) {
    switch (value.type) {
        case sim::Value::Type::Null: return "NULL";
        case sim::Value::Type::Text: return quoted_text(value.text);
        case sim::Value::Type::Bytes: {
            std::string hex = "0x";
            for (unsigned char byte : value.text) {
                static constexpr char digits[] = "0123456789ABCDEF";
                hex += digits[byte >> 4];
                hex += digits[byte & 0xF];
            }
            return hex;
        }
        default: return value.as_text();
    }
}

}  // namespace

// The values each call of the last command handed the server, numbered as
// show calls numbers the calls.
void Runner::show_inputs() {
    // Calls without inputs are skipped but still counted, so with inputs only on the third call
    // the heading says call 3, the number show_calls gives it.
    bool any = false;
    for (size_t i = 0; i < last_calls_.size(); ++i) {
        if (last_calls_[i].inputs.empty()) continue;
        any = true;
        out_ << "  inputs of call " << i + 1 << ":";
        for (const sim::Input& input : last_calls_[i].inputs)
            out_ << " " << escape(input.name, false) << "=" << input_text(input.value);
        out_ << "\n";
    }
    if (!any) out_ << "  inputs: none\n";
}

// Compared as printed, so that a line of show calls can be copied.
void Runner::expect_call(const Line& line) {
    const std::vector<std::string> lines = call_lines(last_calls_);
    // Both forms of the check arrive here. With none wanted, a single call is enough to fail, and
    // the message quotes the first one and the total.
    if (line.kind == Line::Kind::ExpectNoCalls) {
        if (!lines.empty())
            failed(line.number, "expect calls none: got " + std::to_string(lines.size()) + ", the first \"" + lines[0] + "\"");
        return;
    }
    const std::string what = "expect call " + std::to_string(line.index) + ": ";
    // The index counts from 1, so only the upper end needs a test before lines[index - 1] is read.
    if (line.index > lines.size()) {
        failed(line.number, what + "the last command made " + std::to_string(lines.size()) + " calls");
        return;
    }
    const std::string& got = lines[line.index - 1];
    if (got != line.sql)
        failed(line.number, what + "wanted \"" + line.sql + "\", got \"" + got + "\": " + first_difference(line.sql, got));
}

// NAME.BUILD.calls beside the script, or NAME.calls for every build.
void Runner::expect_calls_file(int line) {
    // The names are joined as strings because a second replace_extension would eat part of a name
    // with a dot in it: "orders.v2.txt" becomes "orders.v2", and then "orders.v2.calls", not
    // "orders.calls".
    std::filesystem::path base = script_name_;
    base.replace_extension();
    std::filesystem::path file = base.string() + "." + build_name_ + ".calls";
    std::error_code ignored;
    // The file for this build wins over the common one. With the error_code form a failing lookup
    // does not throw; it counts as not found and leads to the common name.
    if (!std::filesystem::exists(file, ignored)) file = base.string() + ".calls";
    std::string got;
    // Takes run_calls_, the calls of the run, where show_calls and expect_call take those of the
    // last command; the numbering therefore runs on over all commands.
    for (const std::string& text : call_lines(run_calls_)) got += text + "\n";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // The lines it would hold, to be copied into it.
        failed(line, "expect calls file: no " + file.string() + "; the calls of the run:");
        for (const std::string& text : split_lines(got)) out_ << text << "\n";
        return;
    }
    std::stringstream wanted;
    // An empty file makes this insertion set the stream's fail bit, but str() still answers an
    // empty text, so the comparison below works for it too.
    wanted << in.rdbuf();
    const std::string diff = line_diff(wanted.str(), got);
    if (diff.empty()) return;
    failed(line, "expect calls file: the calls differ from " + file.string() + " (- wanted, + got):");
    out_ << diff;
}

void Runner::show_syntax() {
    const std::vector<qshost::SyntaxStatement>& syntax = qshost::syntax_statements();
    // syntax_mark_ is where the last command's statements begin in a list that also holds earlier
    // ones. A mark at or past the end means that the command added nothing.
    if (syntax_mark_ >= syntax.size()) out_ << "  syntax: none\n";
    for (size_t i = syntax_mark_; i < syntax.size(); ++i) {
        // With a mark of 5, item 5 is printed as syntax 1, the number that expect_syntax takes.
        const size_t n = i - syntax_mark_ + 1;
        out_ << "  syntax " << n << " \"" << escape(mask_passwords(syntax[i].text, masking_), true) << "\"\n";
        out_ << "  syntax " << n << " lines " << syntax[i].lines << "\n";
        for (size_t p = 0; p < syntax[i].pieces.size(); ++p)
            out_ << "  syntax " << n << " piece " << p + 1 << " " << syntax[i].pieces[p].complete << " \""
                 << escape(mask_passwords(syntax[i].pieces[p].text, masking_), true) << "\"\n";
    }
}

void Runner::expect_syntax(const Line& line) {
    const std::vector<qshost::SyntaxStatement>& syntax = qshost::syntax_statements();
    std::string what = "expect syntax " + std::to_string(line.index);
    if (line.piece) what += " piece " + std::to_string(line.piece);
    what += ": ";
    // The mark is capped at the list's size because the subtraction is unsigned: size 7 and mark 5
    // leave 2, while size 2 and mark 5 must give 0 and not wrap to a huge count.
    const size_t count = syntax.size() - std::min(syntax_mark_, syntax.size());
    if (line.index > count) {
        failed(line.number, what + "the last command handed over " + std::to_string(count) + " statements");
        return;
    }
    const qshost::SyntaxStatement& statement = syntax[syntax_mark_ + line.index - 1];
    // A begin hint line checks the count of lines and nothing else; it returns before the text
    // comparison, as it carries no wanted text.
    if (line.begin_hint) {
        if (statement.lines != line.value.bits)
            failed(line.number, what + "wanted a begin hint of " + std::to_string(line.value.bits) + " lines, got " +
                                    std::to_string(statement.lines));
        return;
    }
    std::string got = statement.text;
    // Piece 0 stands for the statement's whole text. For a real piece both its complete value and
    // its text are checked, so one script line can report two failures.
    if (line.piece) {
        if (line.piece > statement.pieces.size()) {
            failed(line.number, what + "the statement has " + std::to_string(statement.pieces.size()) + " pieces");
            return;
        }
        const qshost::SyntaxPiece& piece = statement.pieces[line.piece - 1];
        if (piece.complete != line.value.bits)
            failed(line.number, what + "wanted complete " + std::to_string(line.value.bits) + ", got " +
                                    std::to_string(piece.complete));
        got = piece.text;
    }
    // The raw texts are compared, so a wrong password does fail; masking applies only to what the
    // message prints.
    if (got != line.sql)
        failed(line.number, what + "wanted \"" + escape(mask_passwords(line.sql, masking_), true) + "\", got \"" +
                                escape(mask_passwords(got, masking_), true) + "\": " + masked_difference(line.sql, got));
}

// The statements the driver appended to the syntax list itself, after the
// first `from` items.  A statement of whole 120-character lines prints line
// by line without its blank fill; any other (the compact form) as it is.
// The list stays the host's, freed when the application closes.
void Runner::report_syntax_list(const DriverContext* ctx, size_t from) {
    size_t i = 0;
    // The index advances in the loop header, so it also counts the skipped items. Without a list
    // the loop does not run at all.
    for (HostListNode* node = ctx->syntax_list ? ctx->syntax_list->head : nullptr; node; node = node->next, ++i) {
        if (i < from) continue;
        // The item points to a pointer to the text, not to the text itself. A null text is kept as
        // an empty one, so it still takes a number.
        const char* item = *static_cast<const char* const*>(node->item);
        const std::string text = item ? item : "";
        // Stored unmasked and with its blank fill, since expect_list compares the real text. The
        // number is the size after adding, so it runs on if the vector already holds statements.
        last_list_.push_back(text);
        const std::string n = std::to_string(last_list_.size());
        // A text of 240 characters prints as two lines, one of 250 as a single text. Empty needs
        // its own test: 0 is also a multiple of 120 and would print nothing.
        if (text.empty() || text.size() % kListLineWidth != 0) {
            out_ << "    list " << n << "> \"" << escape(mask_passwords(text, masking_), true) << "\"\n";
            continue;
        }
        for (size_t at = 0; at < text.size(); at += kListLineWidth) {
            std::string line = text.substr(at, kListLineWidth);
            // For a line of blanks find_last_not_of answers npos, and npos + 1 wraps to 0, so the
            // whole line is erased as wanted.
            line.erase(line.find_last_not_of(' ') + 1);
            out_ << "    list " << n << " line " << at / kListLineWidth + 1 << "> \""
                 << escape(mask_passwords(line, masking_), true) << "\"\n";
        }
    }
}

void Runner::expect_list(const Line& line) {
    std::string what = "expect list " + std::to_string(line.index);
    if (line.piece) what += " line " + std::to_string(line.piece);
    what += ": ";
    if (line.index > last_list_.size()) {
        failed(line.number, what + "the last line's commands left " + std::to_string(last_list_.size()) +
                                " statements of their own in the syntax list");
        return;
    }
    const std::string& statement = last_list_[line.index - 1];
    // The same test as in report_syntax_list, and the two must agree, or the line numbers printed
    // there would not fit the ones asked for here. Any other statement has a count of 0, so each
    // line asked of it is refused.
    const bool lines = !statement.empty() && statement.size() % kListLineWidth == 0;
    const size_t count = lines ? statement.size() / kListLineWidth : 0;
    if (line.begin_hint) {
        if (count != line.value.bits)
            failed(line.number, what + "wanted " + std::to_string(line.value.bits) + " lines of " +
                                    std::to_string(kListLineWidth) + ", got " + std::to_string(count));
        return;
    }
    std::string wanted = line.sql;
    std::string got = statement;
    if (line.piece) {
        if (line.piece > count) {
            failed(line.number, what + "the statement has " + std::to_string(count) + " lines");
            return;
        }
        got = statement.substr((line.piece - 1) * kListLineWidth, kListLineWidth);
        // The printed line has lost its trailing blanks, so they are put back before comparing: a
        // wanted text of 6 characters gets 114 blanks. A longer text is not cut and so cannot
        // match.
        if (wanted.size() < kListLineWidth) wanted.append(kListLineWidth - wanted.size(), ' ');
    }
    if (got != wanted)
        failed(line.number, what + "wanted \"" + escape(mask_passwords(wanted, masking_), true) + "\", got \"" +
                                escape(mask_passwords(got, masking_), true) + "\": " + masked_difference(wanted, got));
}

void Runner::expect_sql(const Line& line) {
    last_expect_sql_line_ = line.number;
    // The test looks at all statements of the last command, including those already matched by
    // earlier expect_sql lines, and then marks them all as checked.
    if (line.no_sql) {
        if (!last_sql_.empty())
            failed(line.number, "expect_sql none: got \"" + escape(mask_passwords(last_sql_[0], masking_), true) + "\"" +
                                    (last_sql_.size() > 1 ? " and " + std::to_string(last_sql_.size() - 1) + " more" : ""));
        sql_checked_ = last_sql_.size();
        return;
    }
    // Compared as sent; printed with the passwords masked.
    const std::string want = quoted_text(mask_passwords(line.sql, masking_));
    if (sql_checked_ >= last_sql_.size()) {
        failed(line.number, "expect_sql: wanted " + want + ", got none");
        return;
    }
    // sql_checked_ moves on even when the texts differ, so successive expect_sql lines walk
    // through the statements in order and one mismatch does not shift the following comparisons.
    const std::string& got = last_sql_[sql_checked_++];
    if (got != line.sql)
        failed(line.number, "expect_sql: wanted " + want + ", got \"" + escape(mask_passwords(got, masking_), true) +
                                "\": " + masked_difference(line.sql, got));
}

void Runner::expect_trace(const Line& line) {
    const std::vector<qshost::TraceEntry>& trace = qshost::trace();
    const size_t count = trace.size() - std::min(trace_mark_, trace.size());
    const std::string what = "expect trace " + std::to_string(line.index) + ": ";
    if (line.index > count) {
        failed(line.number, what + "the last command wrote " + std::to_string(count) + " trace lines");
        return;
    }
    const std::string& got = trace[trace_mark_ + line.index - 1].text;
    if (got != line.sql)
        failed(line.number, what + "wanted \"" + escape(mask_passwords(line.sql, masking_), true) + "\", got \"" +
                                escape(mask_passwords(got, masking_), true) + "\": " + masked_difference(line.sql, got));
}

}  // namespace qshost_tool
