// Reading request scripts.  Everything a line can get wrong is found here,
// before the first line runs, so a malformed script changes nothing.
#include "tools/qshost/script.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "db/common/commands.h"
#include "tools/qshost/text.h"

namespace qshost_tool {

namespace {

// Space and tab are the separators. A carriage return is not one, so parse_script strips it from
// the end of a line first; otherwise it would stick to the last token.
bool blank(char c) { return c == ' ' || c == '\t'; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Resolves the quotes and escapes of one raw token.
bool decode(std::string_view raw, std::string* text, std::string* error) {
    // Quotes may open and close anywhere in a token, so name="a b"c decodes to name=a bc. An
    // escape counts only between quotes: outside them a backslash is plain text, and C:\dir needs
    // no doubling. On a bad escape *text keeps what was read before it.
    text->clear();
    bool in_quote = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            in_quote = !in_quote;
        } else if (in_quote && c == '\\') {
            // The ++i takes the escaped character here, so an escaped quote never reaches the test
            // that toggles in_quote. A backslash at the very end gives '\0', which lands in the
            // default case and is reported without a character.
            const char e = i + 1 < raw.size() ? raw[++i] : '\0';
            switch (e) {
                case '"': *text += '"'; break;
                case '\\': *text += '\\'; break;
                case 'n': *text += '\n'; break;
                case 'r': *text += '\r'; break;
                case 't': *text += '\t'; break;
                default: *error = std::string("unknown escape \\") + (e ? std::string(1, e) : ""); return false;
            }
        } else {
            *text += c;
        }
    }
    return true;
}

// Both ends are inclusive. They are 64 bits wide because one range can run from INT32_MIN to
// UINT32_MAX, which no 32-bit type holds.
struct Range {
    int64_t low;
    int64_t high;
};

// The width is in bytes. A signed field of 2 bytes has 16 bits and gives -32768 to 32767, any
// other numeric field of that size 0 to 65535. The shifts start from an int64_t because a field of
// 4 bytes shifts by 32, too far for a plain int.
Range range_of(const FieldDesc& field) {
    const int bits = static_cast<int>(field.width) * 8;
    switch (field.kind) {
        case FieldKind::Signed: return {-(int64_t{1} << (bits - 1)), (int64_t{1} << (bits - 1)) - 1};
        case FieldKind::Word: return {INT32_MIN, UINT32_MAX};  // a number the driver answers may be negative
        default: return {0, (int64_t{1} << bits) - 1};
    }
}

// A decimal number (a leading '-' allowed) or 0x hex, within [low, high];
// the answer is its two's complement bit pattern.
bool parse_integer(const Token& token, std::string_view what, Range range, uint32_t* bits, std::string* error) {
    // The raw text is read, not the decoded one, so that quotes are still visible. *bits is
    // written only on success; a decimal -1 comes out as 0xFFFFFFFF.
    const std::string& s = token.raw;
    int64_t value = 0;
    // A quoted token is never a number, so "5" in quotes is refused where a number is due. That is
    // what lets callers use quotes to force a text.
    bool digits_ok = !token.quoted && !s.empty();
    bool too_big = false;
    // More than two characters are needed for hex, so a bare 0x falls to the decimal branch, where
    // the x is refused as a bad number.
    if (digits_ok && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (size_t i = 2; i < s.size() && digits_ok; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (!std::isxdigit(c)) digits_ok = false;
            else if (!too_big) {
                value = value * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
                // Once the value passes UINT32_MAX the sum stops growing but the scan goes on. The
                // int64_t thus cannot overflow on a long text, and a bad digit further on is still
                // reported as a bad number instead of one out of range.
                too_big = value > UINT32_MAX;
            }
        }
        if (digits_ok && !too_big && value > range.high) {
            // Hex gives the bit pattern: 0xFFFF is -1 for a signed word.
            const int64_t span = range.high - range.low;
            // For a signed field of 2 bytes the range is -32768 to 32767 and the span 65535. So
            // 0xFFFF passes although it is above 32767, while 0x10000 is 65536 and is refused.
            too_big = value > span;
        }
    } else if (digits_ok) {
        const bool negative = s[0] == '-';
        const size_t start = negative ? 1 : 0;
        // A lone '-' has nothing after its sign and is a bad number. A leading '+' is not a digit
        // and fails in the loop below.
        digits_ok = start < s.size();
        for (size_t i = start; i < s.size() && digits_ok; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) digits_ok = false;
            else if (!too_big) {
                value = value * 10 + (s[i] - '0');
                too_big = value > UINT32_MAX;
            }
        }
        // The digits are summed without the sign, so it is applied before the range test: -32768
        // must be compared as a negative value to fit a signed field of 2 bytes.
        if (negative) value = -value;
        too_big = too_big || value < range.low || value > range.high;
    }
    // Bad digits are tested before the range, since a value cut short by a bad character means
    // nothing and its range message would mislead.
    if (!digits_ok) {
        *error = std::string(what) + ": bad number " + quoted(token.raw);
        return false;
    }
    if (too_big) {
        *error = std::string(what) + ": " + token.raw + " is out of range (" + std::to_string(range.low) + " to " +
                 std::to_string(range.high) + ")";
        return false;
    }
    *bits = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    return true;
}

// The names offered as suggestions for a mistyped command. Each loses its first four characters,
// so every non-empty name in the command table must have at least four, or substr throws.
std::vector<std::string> command_names() {
    std::vector<std::string> names;
    // The counter is wider than a command code, so the loop still ends if the highest code is the
    // largest 16-bit value; a uint16_t would wrap to 0 there. Codes without a name are skipped.
    for (uint32_t code = 1; code <= CMD_HIGHEST; ++code)
        if (const std::string_view name = command_name(static_cast<uint16_t>(code)); !name.empty())
            names.emplace_back(name.substr(4));
    return names;
}

std::vector<std::string> context_field_names() {
    std::vector<std::string> names;
    for (const FieldDesc& field : context_fields()) names.emplace_back(field.name);
    return names;
}

std::vector<std::string> record_type_names() {
    std::vector<std::string> names;
    for (const RecordType& type : record_types()) names.emplace_back(type.name);
    return names;
}

std::vector<std::string> record_field_names(const RecordType& type) {
    std::vector<std::string> names;
    for (const FieldDesc& field : type.fields) names.emplace_back(field.name);
    return names;
}

// Reads the lines of a script one after the other, keeping what a later
// line depends on: the driver, the contexts made so far, the last command.
class Parser {
public:
    // The parser keeps a reference to the name, not a copy, so the string must outlive it.
    // parse_script meets this by passing its own parameter to a local parser.
    explicit Parser(const std::string& name) : name_(name) {}

    // Reads one line; *empty tells a blank or comment line.
    bool line(int number, std::string_view text, Line* out, bool* empty, std::string* error);

private:
    // Stores the reason and answers false, so a reader can write "return fail(...)". The reason
    // has no position in it; line() puts the script name and line number in front. When several
    // failures happen on one line, the last one stored is what gets reported.
    bool fail(std::string reason) {
        error_ = std::move(reason);
        return false;
    }
    // The count includes the keyword: need(3, ...) asks for the keyword and two operands. Readers
    // must call it before they index tokens_, which has no bounds check of its own.
    bool need(size_t count, const char* usage) {
        if (tokens_.size() < count) return fail(std::string("expected ") + usage);
        return true;
    }
    // The counterpart of need(): used is how many tokens the reader has consumed, and the first
    // one beyond them is named in the error. Readers that take all the remaining tokens of a line
    // have no use for it.
    bool end(size_t used) {
        if (tokens_.size() > used) return fail("unexpected " + quoted(tokens_[used].raw));
        return true;
    }
    // Lines that touch a context or the driver start with this check. driver_line_ is set when a
    // driver line is read without error, so after a bad driver line these lines are reported too.
    bool need_driver() {
        if (!driver_line_) return fail("no driver: a driver line must come before this one");
        return true;
    }
    bool number(const Token& token, std::string_view what, Range range, uint32_t* bits) {
        return parse_integer(token, what, range, bits, &error_);
    }
    bool command(const Token& token, uint16_t* code);
    bool known_context(const Token& token);
    bool text_value(const FieldDesc& field, const Token& token, std::string_view what, Value* value);
    bool field_value(const FieldDesc& field, size_t* at, std::string_view what, Value* value);
    bool word_value(const FieldDesc& field, size_t* at, Value* value);
    bool record_value(size_t* at, Value* value);
    bool values_value(size_t* at, Value* value);
    bool list_value(size_t* at, Value* value, bool key_table);
    bool args_value(size_t* at, Value* value, bool single);
    bool blob_value(size_t* at, Value* value);
    bool handle_value(size_t* at, Value* value);
    bool argument_field(const Token& token, std::string_view what, const FieldDesc** field);
    bool expect_value(const FieldDesc& field, Value* value, size_t at);
    bool expect_record(Line* out);
    bool template_id(const Token& token, uint16_t* id);
    bool control_id(const Token& token, int* id);
    bool button(const Token& token, int* answer);
    bool user_action(win16::UserAction* action);
    bool expect_dialog(Line* out);
    bool expect_box(Line* out);
    bool expect_calls(Line* out);
    bool expect_list(Line* out);

    // Ties the first word of a line to the member that reads the rest. A new keyword needs a row
    // here, and the suggestions for a mistyped keyword then include it without further work.
    struct KeywordRow {
        std::string_view keyword;
        bool (Parser::*parse)(Line* out);
    };
    static const std::vector<KeywordRow>& keyword_table();
    static std::vector<std::string> keyword_names();
    bool driver_line(Line* out);
    bool server_line(Line* out);
    bool ini_line(Line* out);
    bool width_line(Line* out);
    bool task_line(Line* out);
    bool context_line(Line* out);
    bool set_line(Line* out);
    bool send_line(Line* out);
    bool expect_line(Line* out);
    bool expect_sql_line(Line* out);
    bool show_line(Line* out);
    bool dialog_line(Line* out);
    bool user_line(Line* out);
    bool box_line(Line* out);

    // A reference to the caller's string, used as the prefix of each error.
    const std::string& name_;
    int number_ = 0;  // of the line being read
    // The tokens of the current line, replaced for each line. record_value also overwrites entries
    // in place to reuse the value readers, so a token may no longer match the script text once a
    // reader has passed it. The vector is not resized while a line is read, so references to its
    // elements stay good.
    std::vector<Token> tokens_;
    std::string error_;
    // The number of the accepted driver line, 0 while there is none; it serves both as a flag and
    // in the message about a second driver line.
    int driver_line_ = 0;
    // Set by the first send or fetch line. Checks of SQL, calls, syntax, lists and traces are
    // refused before it, as there is nothing yet they could compare with.
    bool any_command_ = false;
    bool in_dialog_ = false;  // a dialog line since the last send or fetch
    // The context main exists without a context line, so a script may refer to it at once. Names
    // are added and never removed, and a reference to a context further down the script is an
    // error.
    std::set<std::string> contexts_{"main"};
};

// The word any becomes template 0. In quotes it is not the keyword and goes to number(), which
// refuses a quoted token.
bool Parser::template_id(const Token& token, uint16_t* id) {
    if (!token.quoted && token.raw == "any") {
        *id = 0;
        return true;
    }
    uint32_t bits = 0;
    if (!number(token, "dialog template", {1, UINT16_MAX}, &bits)) return false;
    *id = static_cast<uint16_t>(bits);
    return true;
}

bool Parser::control_id(const Token& token, int* id) {
    uint32_t bits = 0;
    if (!number(token, "control", {0, UINT16_MAX}, &bits)) return false;
    *id = static_cast<int>(bits);
    return true;
}

// Case does not matter and a leading ID is dropped, so ok, OK and IDOK all answer IDOK. IGNORE
// begins with IG, not ID, and keeps its full name; IDIGNORE becomes IGNORE.
bool Parser::button(const Token& token, int* answer) {
    std::string name;
    for (char c : token.raw) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("ID", 0) == 0) name = name.substr(2);  // IDOK is OK
    static const std::pair<const char*, int> buttons[] = {{"OK", IDOK},       {"CANCEL", IDCANCEL}, {"ABORT", IDABORT},
                                                          {"RETRY", IDRETRY}, {"IGNORE", IDIGNORE}, {"YES", IDYES},
                                                          {"NO", IDNO}};
    for (const auto& [button_name, id] : buttons)
        if (!token.quoted && name == button_name) {
            *answer = id;
            return true;
        }
    return fail("unknown button " + quoted(token.raw) + " (OK, CANCEL, ABORT, RETRY, IGNORE, YES or NO)");
}

// user VERB ...: one action of the dialog line before it.
bool Parser::user_action(win16::UserAction* action) {
    namespace user = win16::user;
    // Each verb below asks for its own operand count before it reads them and checks for leftovers
    // with end(). This first check makes sure there is a verb to look at.
    if (!need(2, "\"user ACTION ...\"")) return false;
    const std::string& verb = tokens_[1].raw;
    int control = 0;
    if (verb == "type" || verb == "replace") {
        // The usage text is a temporary string, which lives until the whole condition has been
        // evaluated. That is long enough, since need() copies it into the error before it returns.
        if (!need(4, ("\"user " + verb + " CONTROL TEXT\"").c_str()) || !control_id(tokens_[2], &control)) return false;
        *action = verb == "type" ? user::type(control, tokens_[3].text) : user::replace(control, tokens_[3].text);
        return end(4);
    }
    if (verb == "focus" || verb == "click") {
        if (!need(3, ("\"user " + verb + " CONTROL\"").c_str()) || !control_id(tokens_[2], &control)) return false;
        *action = verb == "focus" ? user::focus(control) : user::click(control);
        return end(3);
    }
    if (verb == "enter" || verb == "escape" || verb == "close") {
        *action = verb == "enter" ? user::enter() : verb == "escape" ? user::escape() : user::close();
        return end(2);
    }
    if (verb == "select" || verb == "toggle" || verb == "double_click") {
        if (!need(4, ("\"user " + verb + " CONTROL ITEM\"").c_str()) || !control_id(tokens_[2], &control)) return false;
        const Token& item = tokens_[3];
        // An item in square brackets is picked by its index, anything else by its text. [2] is
        // index 2, while "[2]" in quotes is the item with that text. Empty brackets have a size of
        // 2, fail the size test and count as text.
        if (!item.quoted && item.raw.size() > 2 && item.raw.front() == '[' && item.raw.back() == ']') {
            // A copy with the brackets cut off lets number() do the range check and name the bare
            // index in its error.
            Token index = item;
            index.raw = item.raw.substr(1, item.raw.size() - 2);
            uint32_t bits = 0;
            if (!number(index, "item index", {0, INT16_MAX}, &bits)) return false;
            const int i = static_cast<int>(bits);
            *action = verb == "select"   ? user::select_index(control, i)
                      : verb == "toggle" ? user::toggle_index(control, i)
                                         : user::double_click_index(control, i);
        } else {
            *action = verb == "select"   ? user::select(control, item.text)
                      : verb == "toggle" ? user::toggle(control, item.text)
                                         : user::double_click(control, item.text);
        }
        return end(4);
    }
    if (verb == "answer") {
        int answer = 0;
        if (!need(3, "\"user answer BUTTON\"") || !button(tokens_[2], &answer)) return false;
        *action = user::answer(answer);
        return end(3);
    }
    return fail("unknown user action " + quoted(verb) +
                " (type, replace, focus, click, enter, escape, close, select, toggle, double_click, answer)");
}

// expect dialog TEMPLATE result|ran_out|caption VALUE, or
// expect dialog TEMPLATE control ID text|enabled|check|selection VALUE.
bool Parser::expect_dialog(Line* out) {
    using Property = DialogLine::Property;
    out->kind = Line::Kind::ExpectDialog;
    if (!need(5, "\"expect dialog TEMPLATE PROPERTY VALUE\"") || !template_id(tokens_[2], &out->dialog.template_id))
        return false;
    // at is the position of the property name: 3 for a dialog, 5 after "control ID". The value
    // follows it, so the two forms use 5 and 7 tokens, as the need() calls ask.
    size_t at = 3;
    if (tokens_[3].raw == "control") {
        if (!need(7, "\"expect dialog TEMPLATE control ID PROPERTY VALUE\"") || !control_id(tokens_[4], &out->dialog.control))
            return false;
        at = 5;
    }
    const std::string& name = tokens_[at].raw;
    // Splits the property table in two, so that asking a control for its caption, or a dialog for
    // its check, is an unknown property and not a silent mismatch.
    const bool of_control = at == 5;
    const struct {
        const char* name;
        Property property;
        bool control;
        bool text;
    } properties[] = {
        {"result", Property::Result, false, false}, {"ran_out", Property::RanOut, false, false},
        {"caption", Property::Caption, false, true}, {"text", Property::Text, true, true},
        {"enabled", Property::Enabled, true, false}, {"check", Property::Check, true, false},
        {"selection", Property::Selection, true, true},
    };
    for (const auto& p : properties) {
        if (name != p.name || p.control != of_control) continue;
        out->dialog.property = p.property;
        const Token& wanted = tokens_[at + 1];
        if (p.text) {
            out->value.form = Value::Form::Text;
            out->value.text = wanted.text;
        } else {
            out->value.form = Value::Form::Number;
            // Numbers other than a dialog's result are small states from 0 to 2. A result may be
            // written as negative, so -1 is accepted there.
            const Range range = p.property == Property::Result ? Range{-65535, 65535} : Range{0, 2};
            if (!number(wanted, name, range, &out->value.bits)) return false;
        }
        return end(at + 2);
    }
    return fail(std::string("unknown ") + (of_control ? "control" : "dialog") + " property " + quoted(name) +
                (of_control ? " (text, enabled, check, selection)" : " (result, ran_out, caption, control)"));
}

// expect box N text|caption|style|answer VALUE.
bool Parser::expect_box(Line* out) {
    using Property = DialogLine::Property;
    out->kind = Line::Kind::ExpectBox;
    uint32_t bits = 0;
    if (!need(5, "\"expect box N PROPERTY VALUE\"") || !number(tokens_[2], "box", {1, INT16_MAX}, &bits)) return false;
    // Boxes are counted from 1 in the script and the number is stored as written; whoever indexes
    // a list with it has to subtract 1.
    out->dialog.box = static_cast<int>(bits);
    const std::string& name = tokens_[3].raw;
    const Token& wanted = tokens_[4];
    if (name == "text" || name == "caption") {
        out->dialog.property = name == "text" ? Property::Text : Property::Caption;
        out->value.form = Value::Form::Text;
        out->value.text = wanted.text;
    } else if (name == "style") {
        out->dialog.property = Property::Style;
        out->value.form = Value::Form::Number;
        if (!number(wanted, "style", {0, UINT16_MAX}, &out->value.bits)) return false;
    } else if (name == "answer") {
        out->dialog.property = Property::Answer;
        out->value.form = Value::Form::Number;
        int answer = 0;
        if (!button(wanted, &answer)) return false;
        // A button name is stored as its Windows id, so YES becomes IDYES and the answer can be
        // compared as a number like the style.
        out->value.bits = static_cast<uint32_t>(answer);
    } else {
        return fail("unknown box property " + quoted(name) + " (text, caption, style, answer)");
    }
    return end(5);
}

// expect call N TEXT, expect calls none, expect calls file,
// expect syntax N TEXT, expect syntax N piece M COMPLETE TEXT,
// expect syntax N lines K.
bool Parser::expect_calls(Line* out) {
    // expect_line has already made sure of two tokens, so tokens_[1] can be read before any need()
    // call here.
    const std::string& what = tokens_[1].raw;
    if (!any_command_) return fail("expect " + what + " before any command");
    if (what == "calls") {
        if (!need(3, "\"expect calls none\" or \"expect calls file\"")) return false;
        if (tokens_[2].raw == "none") out->kind = Line::Kind::ExpectNoCalls;
        else if (tokens_[2].raw == "file") out->kind = Line::Kind::ExpectCallsFile;
        else return fail("unknown calls check " + quoted(tokens_[2].raw) + " (none, file)");
        return end(3);
    }
    const bool syntax = what == "syntax";
    out->kind = syntax ? Line::Kind::ExpectSyntax : Line::Kind::ExpectCall;
    if (!need(4, syntax ? "\"expect syntax N TEXT\", \"expect syntax N piece M COMPLETE TEXT\" or "
                          "\"expect syntax N lines K\""
                        : "\"expect call N TEXT\""))
        return false;
    if (!number(tokens_[2], what, {1, INT32_MAX}, &out->index)) return false;
    // piece and lines are keywords only without quotes. A statement whose text is just the word
    // lines has to be written in quotes, and then it reaches the plain text form at the end.
    if (syntax && !tokens_[3].quoted && tokens_[3].raw == "piece") {
        if (!need(7, "\"expect syntax N piece M COMPLETE TEXT\"") ||
            !number(tokens_[4], "piece", {1, INT32_MAX}, &out->piece) ||
            !number(tokens_[5], "complete", {0, 1}, &out->value.bits))
            return false;
        out->sql = tokens_[6].text;
        return end(7);
    }
    if (syntax && !tokens_[3].quoted && tokens_[3].raw == "lines") {
        if (!need(5, "\"expect syntax N lines K\"") || !number(tokens_[4], "lines", {0, UINT16_MAX}, &out->value.bits))
            return false;
        // For this form begin_hint is the mark that value.bits holds a number of lines to compare
        // and sql is unused. Without it the line would look like a check against an empty text.
        out->begin_hint = true;
        return end(5);
    }
    out->sql = tokens_[3].text;
    return end(4);
}

// expect list N TEXT, expect list N line M TEXT, expect list N lines K.
bool Parser::expect_list(Line* out) {
    if (!any_command_) return fail("expect list before any command");
    out->kind = Line::Kind::ExpectList;
    if (!need(4, "\"expect list N TEXT\", \"expect list N line M TEXT\" or \"expect list N lines K\"") ||
        !number(tokens_[2], "list", {1, INT32_MAX}, &out->index))
        return false;
    // As in expect_calls, a quoted "line" or "lines" is the text to compare. piece carries the
    // line number M here, and begin_hint again marks the form that compares a count.
    if (!tokens_[3].quoted && tokens_[3].raw == "line") {
        if (!need(6, "\"expect list N line M TEXT\"") || !number(tokens_[4], "line", {1, INT32_MAX}, &out->piece))
            return false;
        out->sql = tokens_[5].text;
        return end(6);
    }
    if (!tokens_[3].quoted && tokens_[3].raw == "lines") {
        out->begin_hint = true;
        return need(5, "\"expect list N lines K\"") && number(tokens_[4], "lines", {0, INT32_MAX}, &out->value.bits) &&
               end(5);
    }
    out->sql = tokens_[3].text;
    return end(4);
}

bool Parser::command(const Token& token, uint16_t* code) {
    const std::string& raw = token.raw;
    // A first digit selects the numeric form, so a script can send a code that has no name,
    // including 0. Names are looked up in capitals, which makes send and fetch indifferent to
    // case.
    if (!raw.empty() && std::isdigit(static_cast<unsigned char>(raw[0]))) {
        uint32_t bits = 0;
        if (!number(token, "command", {0, UINT16_MAX}, &bits)) return false;
        *code = static_cast<uint16_t>(bits);
        return true;
    }
    std::string upper;
    for (char c : raw) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    *code = token.quoted ? 0 : command_code(upper);
    // Code 0 doubles as "no such command" on the path for names, and a quoted name is forced to
    // it. The numeric path has returned before this test, so a written 0 is not caught by it.
    if (*code == 0) return fail("unknown command " + quoted(raw) + did_you_mean(upper, command_names()));
    return true;
}

bool Parser::known_context(const Token& token) {
    // The decoded text is looked up, as context_line stores the decoded text too. A name with
    // blanks therefore works when it is quoted in both places.
    if (!contexts_.count(token.text)) return fail("unknown context " + quoted(token.text));
    return true;
}

bool Parser::text_value(const FieldDesc& field, const Token& token, std::string_view what, Value* value) {
    // The raw token is compared, so null without quotes is a null pointer and "null" in quotes is
    // the four letters. A Chars field has no pointer that could be null, hence the error.
    if (token.raw == "null") {
        if (field.kind == FieldKind::Chars) return fail(std::string(what) + " holds its text in place: it cannot be null");
        value->form = Value::Form::Null;
        return true;
    }
    // The field must also hold the closing NUL, so a text as long as the width is already too
    // long: a width of 9 takes at most 8 characters.
    if (field.kind == FieldKind::Chars && token.text.size() >= field.width)
        return fail(std::string(what) + ": the text is longer than " + std::to_string(field.width - 1) + " characters");
    value->form = Value::Form::Text;
    value->text = token.text;
    return true;
}

// The value of a field at tokens_[*at]; moves *at past what it used.
bool Parser::field_value(const FieldDesc& field, size_t* at, std::string_view what, Value* value) {
    // Callers may pass a position past the last token; it is refused here, so the cases below can
    // rely on the first token. A case that needs a second token checks for it itself.
    if (*at >= tokens_.size()) return fail("expected a value for " + std::string(what));
    const Token& token = tokens_[*at];
    switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::Chars:
            ++*at;
            return text_value(field, token, what, value);
        case FieldKind::Unsigned:
            // A field of this kind can also hold a window or menu handle. In quotes the word is no
            // keyword and goes on to number(), which refuses it.
            if (!token.quoted && (token.raw == "menu" || token.raw == "window")) return handle_value(at, value);
            [[fallthrough]];
        case FieldKind::Signed:
            ++*at;
            value->form = Value::Form::Number;
            return number(token, what, range_of(field), &value->bits);
        case FieldKind::Context:
            if (token.raw != "context" || *at + 1 >= tokens_.size())
                return fail(std::string(what) + ": expected \"context NAME\"");
            value->form = Value::Form::Context;
            value->text = tokens_[*at + 1].text;
            *at += 2;
            // *at has moved past both tokens, so the name is the one just before it. A context has
            // to be declared above this line.
            return known_context(tokens_[*at - 1]);
        case FieldKind::Word:
            return word_value(field, at, value);
        case FieldKind::Numbers: {
            ++*at;
            // "1,2,3": at most width / 2 numbers of 16 bits.
            size_t count = 0;
            // The test is <= so that a trailing comma yields one more, empty item and is refused;
            // an empty text fails the same way. For "1,22,3" the items start at 0, 2 and 5, start
            // ends at 7 and count at 3.
            for (size_t start = 0; start <= token.text.size(); ++count) {
                const size_t comma = std::min(token.text.find(',', start), token.text.size());
                const std::string item = token.text.substr(start, comma - start);
                // An item has at most five digits, which keeps stoul from overflowing and
                // throwing. The digit test also rules out signs and blanks, which stoul would
                // accept.
                if (item.empty() || item.size() > 5 || item.find_first_not_of("0123456789") != std::string::npos ||
                    std::stoul(item) > 65535)
                    return fail(std::string(what) + ": expected numbers from 0 to 65535 separated by commas");
                start = comma + 1;
            }
            // Each number takes two bytes, so a field of 8 bytes takes at most 4. The text is kept
            // as written and has to be split again when it is stored.
            if (count > field.width / 2)
                return fail(std::string(what) + ": at most " + std::to_string(field.width / 2) + " numbers");
            value->form = Value::Form::Text;
            value->text = token.text;
            return true;
        }
        case FieldKind::Variables: {
            uint32_t count = 0;
            // The word and its count are two tokens, and both must be there before *at moves past
            // them.
            if (token.quoted || token.raw != "variables" || *at + 1 >= tokens_.size())
                return fail(std::string(what) + ": expected \"variables N\"");
            *at += 2;
            value->form = Value::Form::Variables;
            if (!number(tokens_[*at - 1], "variables", {1, MAX_VARIABLES}, &count)) return false;
            value->bits = count;
            return true;
        }
        case FieldKind::TextAt:
        case FieldKind::Texts:
        case FieldKind::TextsAt:
            break;
    }
    // Kinds that break out of the switch can be compared by an expect line but not set. The switch
    // has no default, so a compiler can warn when a new kind is not handled.
    return fail(std::string(what) + " cannot be set");
}

bool Parser::word_value(const FieldDesc& field, size_t* at, Value* value) {
    const Token& form = tokens_[*at];
    const std::string& raw = form.raw;
    // Fetches the token after the keyword and moves *at past both. It answers nullptr with the
    // error already stored, so a caller just returns false. The pointer refers into tokens_.
    auto operand = [&](const char* usage) -> const Token* {
        if (*at + 1 >= tokens_.size()) {
            fail(std::string(field.name) + ": expected " + usage);
            return nullptr;
        }
        *at += 2;
        return &tokens_[*at - 1];
    };
    // Keywords are tested first, then the names of argument fields, and numbers last. A field that
    // shared its name with a keyword could not be reached here, and quotes turn the keyword
    // meaning off.
    if (!form.quoted && (raw == "context" || raw == "dbparm" || raw == "text" || raw == "buffer")) {
        const Token* operand_token = operand(raw == "context"  ? "\"context NAME\""
                                             : raw == "buffer" ? "\"buffer SIZE\""
                                                               : "a text after it");
        if (!operand_token) return false;
        if (raw == "context") {
            value->form = Value::Form::Context;
            value->text = operand_token->text;
            return known_context(*operand_token);
        }
        if (raw == "buffer") {
            value->form = Value::Form::Buffer;
            return number(*operand_token, "buffer", {1, MAX_BUFFER_SIZE}, &value->bits);
        }
        // A null pointer in a word field is written as 0, so the bare word null after text or
        // dbparm is refused instead of being taken as the letters. "null" in quotes is allowed.
        if (operand_token->raw == "null") return fail(std::string(field.name) + ": " + raw + " takes a text, not null");
        value->form = raw == "text" ? Value::Form::PoolText : Value::Form::DbParm;
        value->text = operand_token->text;
        return true;
    }
    if (!form.quoted && raw == "record") {
        ++*at;
        // This can nest: a word field inside a record may itself be a record. The inner one takes
        // the rest of the line, so it has to be the last field of the outer one.
        return record_value(at, value);
    }
    if (!form.quoted && raw == "values") {
        ++*at;
        return values_value(at, value);
    }
    if (!form.quoted && (raw == "list" || raw == "keytable")) {
        ++*at;
        return list_value(at, value, raw == "keytable");
    }
    if (!form.quoted && (raw == "args" || raw == "arg")) {
        ++*at;
        return args_value(at, value, raw == "arg");
    }
    if (!form.quoted && raw == "blob") {
        ++*at;
        return blob_value(at, value);
    }
    if (!form.quoted && (raw == "menu" || raw == "window")) return handle_value(at, value);
    if (!form.quoted && raw == "cache") {
        const Token* size = operand("\"cache SIZE\"");
        value->form = Value::Form::Cache;
        // operand() may have failed, so size is tested before it is used; its error is the one
        // reported.
        return size && number(*size, "cache", {1, UINT16_MAX}, &value->bits);
    }
    if (!form.quoted && raw == "pool") {
        ++*at;
        value->form = Value::Form::Pool;
        return true;
    }
    // Naming another argument field stands for that field. What is kept is its offset in the
    // context, not its content, since nothing has run yet while the script is read. Fields of
    // other kinds are refused as a bad value.
    if (const FieldDesc* source = form.quoted ? nullptr : find_context_field(raw);
        source && source->kind == FieldKind::Word) {
        ++*at;
        value->form = Value::Form::Field;
        value->bits = source->offset;
        return true;
    }
    // The first character decides whether this is meant as a number. A mistyped keyword thus gets
    // the list of valid forms and not a complaint about its digits.
    const bool numeric = !form.quoted && !raw.empty() && (std::isdigit(static_cast<unsigned char>(raw[0])) || raw[0] == '-');
    if (!numeric)
        return fail(std::string(field.name) + ": bad value " + quoted(raw) +
                    " (a number, an argument field, or context, dbparm, buffer, text, record, values, list, args, arg, "
                    "blob, pool, cache, menu, window or keytable)");
    ++*at;
    value->form = Value::Form::Number;
    return number(form, field.name, range_of(field), &value->bits);
}

// menu, or window ID:CLASS[:TEXT] ...: a host menu, or a page window with
// the given controls (every remaining token of the line); a list or combo
// box takes its items from TEXT split at each '|'.
bool Parser::handle_value(size_t* at, Value* value) {
    const bool menu = tokens_[*at].raw == "menu";
    ++*at;
    value->form = menu ? Value::Form::Menu : Value::Form::Window;
    // A menu takes no operands, so the tokens after it are left for the caller. A window with
    // nothing after it is valid and has no controls.
    if (menu) return true;
    static const std::vector<std::string> classes = {"EDIT", "STATIC", "BUTTON", "COMBOBOX", "LISTBOX"};
    for (; *at < tokens_.size(); ++*at) {
        // The decoded text is split, so a control whose text has blanks can be quoted. 12:edit:a:b
        // has its colons at 2, 7 and 9 and gives id 12, class EDIT and text a:b: just the first
        // two colons separate.
        const std::string& text = tokens_[*at].text;
        const size_t colon = text.find(':');
        const size_t second = colon == std::string::npos ? colon : text.find(':', colon + 1);
        WindowControl control;
        Token id;
        id.raw = text.substr(0, colon);
        uint32_t bits = 0;
        // The colon is tested first, so number() does not run on a token without one. Its own
        // message is replaced by the more helpful one with the expected shape.
        if (colon == std::string::npos || !number(id, "control", {1, UINT16_MAX}, &bits))
            return fail("window: expected ID:CLASS[:TEXT], got " + quoted(tokens_[*at].raw));
        control.id = static_cast<int>(bits);
        for (char c : text.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1))
            control.class_name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::find(classes.begin(), classes.end(), control.class_name) == classes.end())
            return fail("window: unknown control class " + quoted(control.class_name) +
                        " (EDIT, STATIC, BUTTON, COMBOBOX, LISTBOX)");
        if (second != std::string::npos) control.text = text.substr(second + 1);
        value->controls.push_back(std::move(control));
    }
    return true;
}

// record TYPE name=value ...: every remaining token of the line.
bool Parser::record_value(size_t* at, Value* value) {
    if (*at >= tokens_.size()) return fail("record: expected a record type");
    const std::string& type_name = tokens_[*at].raw;
    const RecordType* type = find_record_type(type_name);
    if (!type) {
        std::string known;
        // The list of known types is shown when no name is close enough to suggest; otherwise the
        // error names the nearest one.
        for (const RecordType& r : record_types()) known += (known.empty() ? "" : ", ") + std::string(r.name);
        const std::string near = nearest_name(type_name, record_type_names());
        return fail("unknown record type " + quoted(type_name) +
                    (near.empty() ? " (known: " + known + ")" : " (did you mean " + near + "?)"));
    }
    value->form = Value::Form::Record;
    value->record = type;
    ++*at;
    while (*at < tokens_.size()) {
        // Re-read the raw token: the name ends at the first '=' outside quotes.
        const std::string raw = tokens_[*at].raw;
        // A quote ahead of the '=' means that the '=' may lie inside a quoted text, so the token
        // is not a name=value pair. Without a quote find gives npos, which is never below eq.
        const size_t eq = raw.find('=');
        if (eq == std::string::npos || eq == 0 || raw.find('"') < eq)
            return fail(std::string(type->name) + ": expected name=value, got " + quoted(raw));
        const std::string field_name = raw.substr(0, eq);
        const FieldDesc* field = find_record_field(*type, field_name);
        if (!field)
            return fail(std::string(type->name) + " has no field " + quoted(field_name) +
                        did_you_mean(field_name, record_field_names(*type)));
        // A repeated field is an error, as one of its two values would otherwise be lost without
        // notice. The fields are few, so a plain search will do.
        for (const RecordValue& given : value->fields)
            if (given.field == field) return fail(std::string(type->name) + ": " + field_name + " given twice");
        Token token;
        token.raw = raw.substr(eq + 1);
        // The part after the '=' gets its own quoted flag and decoded text, just as tokenize would
        // give it. field="null" is therefore a text and field=null a null pointer.
        token.quoted = token.raw.find('"') != std::string::npos;
        if (!decode(token.raw, &token.text, &error_)) return false;
        // The value sits in the name=value token; a context name follows it.
        tokens_[*at] = token;
        // The token was replaced above so that field_value can read it like the value of a set
        // line. For field=context main it sees context at *at and main after it, and moves *at
        // past both.
        RecordValue field_value_entry{field, {}};
        const std::string what = std::string(type->name) + "." + field_name;
        // An empty value is an empty text for the two text kinds. Elsewhere it would lead to a
        // message about a bad empty number, so it is caught here.
        if (token.raw.empty() && field->kind != FieldKind::Text && field->kind != FieldKind::Chars)
            return fail(what + ": expected a value");
        if (!field_value(*field, at, what, &field_value_entry.value)) return false;
        value->fields.push_back(std::move(field_value_entry));
    }
    return true;
}

// list FIELD ...: every remaining token of the line, each an argument field.
// keytable FIELD ...: the same for a key table.
bool Parser::list_value(size_t* at, Value* value, bool key_table) {
    value->form = key_table ? Value::Form::KeyTable : Value::Form::List;
    const std::string what = key_table ? "keytable" : "list";
    for (; *at < tokens_.size(); ++*at) {
        const Token& token = tokens_[*at];
        // Just names of argument fields are accepted, and their offsets are kept in the order
        // written. An empty list is allowed. Numbers and texts have to be put into an argument
        // field first and then named here.
        const FieldDesc* source = token.quoted ? nullptr : find_context_field(token.raw);
        if (!source || source->kind != FieldKind::Word)
            return fail(what + ": expected argument fields (first_arg ... sixth_arg, result), got " + quoted(token.raw));
        value->items.push_back(source->offset);
    }
    return true;
}

// values NAME:TYPE=VALUE ...: every remaining token of the line.
bool Parser::values_value(size_t* at, Value* value) {
    if (*at >= tokens_.size()) return fail("values: expected NAME:TYPE=VALUE");
    value->form = Value::Form::Values;
    for (; *at < tokens_.size(); ++*at) {
        const std::string& raw = tokens_[*at].raw;
        const size_t eq = raw.find('=');
        // The last colon before the '=' separates name and type, so a name may itself hold colons:
        // a:b:T=5 splits into the name a:b and the type T. Colons after the '=' belong to the
        // value.
        const size_t colon = eq == std::string::npos ? std::string::npos : raw.rfind(':', eq);
        if (eq == std::string::npos || raw.find('"') < eq || colon == std::string::npos || colon == 0)
            return fail("values: expected NAME:TYPE=VALUE, got " + quoted(raw));
        BindRequest asked;
        asked.name = raw.substr(0, colon);
        // A name of exactly BIND_NAME_SIZE characters still fits, unlike in a Chars field, where
        // one place is kept for the NUL.
        if (asked.name.size() > BIND_NAME_SIZE)
            return fail("values: the name " + quoted(asked.name) + " is longer than " +
                        std::to_string(BIND_NAME_SIZE) + " characters");
        const std::string type_name = raw.substr(colon + 1, eq - colon - 1);
        asked.type = find_bind_type(type_name);
        if (!asked.type) {
            std::string known;
            for (const BindType& t : bind_types()) known += (known.empty() ? "" : ", ") + std::string(t.name);
            return fail("values: unknown type " + quoted(type_name) + " (known: " + known + ")");
        }
        const std::string value_raw = raw.substr(eq + 1);
        // The raw value is compared before decoding, so null without quotes is the null value and
        // "null" in quotes is a text. A null is not checked against its type.
        if (value_raw == "null") {
            asked.null = true;
        } else {
            if (!decode(value_raw, &asked.text, &error_)) return false;
            std::string why;
            // The value is checked while the script is read, so a text that does not fit its type
            // stops the run before its first line.
            if (!check_bind_value(*asked.type, asked.text, &why)) return fail("values: " + asked.name + ": " + why);
        }
        value->binds.push_back(std::move(asked));
    }
    return true;
}

// args NAME:TYPE[:out]=VALUE ...: every remaining token of the line; arg:
// exactly one.
bool Parser::args_value(size_t* at, Value* value, bool single) {
    const char* form = single ? "arg" : "args";
    if (*at >= tokens_.size()) return fail(std::string(form) + ": expected NAME:TYPE=VALUE");
    value->form = single ? Value::Form::Arg : Value::Form::Args;
    for (; *at < tokens_.size(); ++*at) {
        const std::string& raw = tokens_[*at].raw;
        // The test comes before the token is read, so the second argument of an arg form is
        // refused whatever it looks like. The args form has no such limit.
        if (single && !value->args.empty()) return fail("arg: one argument only, got " + quoted(raw));
        const size_t eq = raw.find('=');
        if (eq == std::string::npos || raw.find('"') < eq)
            return fail(std::string(form) + ": expected NAME:TYPE=VALUE, got " + quoted(raw));
        std::vector<std::string> parts;
        // Splits the part before the '=' at its colons. p:T:out=a:b gives p, T and out: the colon
        // in the value lies beyond eq and ends the loop. Unlike in a values line, a name cannot
        // hold a colon here.
        for (size_t start = 0;;) {
            const size_t colon = raw.find(':', start);
            if (colon == std::string::npos || colon > eq) {
                parts.push_back(raw.substr(start, eq - start));
                break;
            }
            parts.push_back(raw.substr(start, colon - start));
            start = colon + 1;
        }
        ArgumentRequest asked;
        // Two parts are name and type; a third must be exactly the word out, so a misspelled
        // direction is an error and not ignored.
        if (parts.size() < 2 || parts.size() > 3 || parts[0].empty() || (parts.size() == 3 && parts[2] != "out"))
            return fail(std::string(form) + ": expected NAME:TYPE=VALUE or NAME:TYPE:out=VALUE, got " + quoted(raw));
        asked.name = parts[0];
        asked.out = parts.size() == 3;
        // Names must differ within one set, as a line such as "expect arg NAME VALUE" picks an
        // argument by its name.
        for (const ArgumentRequest& given : value->args)
            if (given.name == asked.name) return fail(std::string(form) + ": " + asked.name + " given twice");
        asked.type = find_bind_type(parts[1]);
        if (!asked.type) {
            std::string known;
            for (const BindType& t : bind_types()) known += (known.empty() ? "" : ", ") + std::string(t.name);
            return fail(std::string(form) + ": unknown type " + quoted(parts[1]) + " (known: " + known + ")");
        }
        const std::string value_raw = raw.substr(eq + 1);
        if (value_raw == "null") {
            asked.null = true;
        } else {
            if (!decode(value_raw, &asked.text, &error_)) return false;
            std::string why;
            if (!check_arg_value(*asked.type, asked.text, &why)) return fail(std::string(form) + ": " + asked.name + ": " + why);
        }
        value->args.push_back(std::move(asked));
    }
    return true;
}

// blob N [byte B | pattern TEXT].
bool Parser::blob_value(size_t* at, Value* value) {
    if (*at >= tokens_.size()) return fail("blob: expected \"blob N [byte B | pattern TEXT]\"");
    value->form = Value::Form::Blob;
    if (!number(tokens_[*at], "blob", {0, MAX_BUFFER_SIZE}, &value->bits)) return false;
    ++*at;
    // With no filler the text stays empty, which tells this form from the two others. Inside a
    // record a bare blob N has to be the last field, since whatever follows it is read as byte or
    // pattern.
    if (*at >= tokens_.size()) return true;
    const Token& kind = tokens_[*at];
    if (*at + 1 >= tokens_.size() || kind.quoted || (kind.raw != "byte" && kind.raw != "pattern"))
        return fail("blob: expected \"byte B\" or \"pattern TEXT\" after the length, got " + quoted(kind.raw));
    const Token& operand = tokens_[*at + 1];
    *at += 2;
    if (kind.raw == "byte") {
        uint32_t byte = 0;
        if (!number(operand, "byte", {0, 255}, &byte)) return false;
        // The byte becomes a text of length one, so byte 0 gives one NUL character and not an
        // empty text. Code that uses it must go by the length and not stop at a NUL.
        value->text = std::string(1, static_cast<char>(byte));
        return true;
    }
    // An empty pattern cannot fill anything, and it would look the same as a blob without a
    // filler.
    if (operand.text.empty()) return fail("blob: the pattern is empty");
    value->text = operand.text;
    return true;
}

// One of first_arg ... sixth_arg, result.
bool Parser::argument_field(const Token& token, std::string_view what, const FieldDesc** field) {
    *field = token.quoted ? nullptr : find_context_field(token.raw);
    // The kind is tested as well as the name, because context fields of other kinds would be found
    // too. *field may be set even when this fails, so callers have to test the answer.
    if (!*field || (*field)->kind != FieldKind::Word)
        return fail(std::string(what) + ": expected an argument field (first_arg ... sixth_arg, result), got " +
                    quoted(token.raw));
    return true;
}

bool Parser::expect_value(const FieldDesc& field, Value* value, size_t at) {
    if (tokens_.size() <= at) return fail("expected a value for " + std::string(field.name));
    const Token& token = tokens_[at];
    switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::TextAt:
        case FieldKind::Chars:
            // The same reader as for set lines, so null, quoting and the longest text of a Chars
            // field mean the same in a set and an expect line.
            if (!text_value(field, token, field.name, value)) return false;
            break;
        case FieldKind::Texts:
        case FieldKind::TextsAt:  // the texts joined by '|'
            value->form = Value::Form::Text;
            // The joined texts are kept as one string. The word null has no special meaning here
            // and is compared as text.
            value->text = token.text;
            break;
        case FieldKind::Variables:
            return fail(std::string(field.name) + " cannot be expected: expect variable N VALUE compares a variable");
        default:
            value->form = Value::Form::Number;
            if (!number(token, field.name, range_of(field), &value->bits)) return false;
            break;
    }
    return end(at + 1);
}

// expect result [list N] RECORD FIELD VALUE, expect variable N FIELD VALUE,
// expect queue N FIELD VALUE: a field of a record qshost prints.
bool Parser::expect_record(Line* out) {
    out->kind = Line::Kind::ExpectRecord;
    // at moves to the position of the field name through the three forms: 3 for variable and
    // queue, 3 for "result RECORD" and 5 for "result list N RECORD". The value comes right after
    // it.
    size_t at = 2;
    if (tokens_[1].raw == "variable" || tokens_[1].raw == "queue") {
        const bool variable = tokens_[1].raw == "variable";
        if (!number(tokens_[2], tokens_[1].raw, {1, variable ? MAX_VARIABLES : INT32_MAX}, &out->index)) return false;
        // A variable and a queue entry have a fixed record type. Both names have to stay in the
        // record table, as the answer is used below without a test.
        out->record = find_record_type(variable ? "HostColumnEntry" : "DblibMessage");
        out->name = tokens_[1].raw;
        at = 3;
    } else {
        if (at < tokens_.size() && tokens_[at].raw == "list") {
            if (!need(4, "\"expect result list N RECORD FIELD VALUE\"") ||
                !number(tokens_[3], "list item", {1, INT32_MAX}, &out->index))
                return false;
            at = 4;
        }
        // The caller has seen at least five tokens, which is enough without a list. With one, at
        // is 4 and seven are needed, so the count is checked again.
        if (!need(at + 3, "\"expect result [list N] RECORD FIELD VALUE\"")) return false;
        out->record = find_record_type(tokens_[at].raw);
        if (!out->record)
            return fail("unknown record type " + quoted(tokens_[at].raw) + did_you_mean(tokens_[at].raw, record_type_names()));
        ++at;
    }
    const std::string& field_name = tokens_[at].raw;
    out->field = find_record_field(*out->record, field_name);
    if (!out->field)
        return fail(std::string(out->record->name) + " has no field " + quoted(field_name) +
                    did_you_mean(field_name, record_field_names(*out->record)));
    if (out->field->kind == FieldKind::Numbers || out->field->kind == FieldKind::Context)
        return fail(std::string(out->record->name) + "." + field_name + " cannot be expected: show prints it");
    return expect_value(*out->field, &out->value, at + 1);
}

bool Parser::line(int number_of_line, std::string_view text, Line* out, bool* empty, std::string* error) {
    out->number = number_of_line;
    number_ = number_of_line;
    *empty = false;
    // The lambda gathers the failures of the tokenizer, the lookup and the readers in one place,
    // so the position is added to the message once. *out may be half filled after a failure, and
    // parse_script then drops it.
    const bool ok = [&] {
        if (!tokenize(text, &tokens_, &error_)) return false;
        *empty = tokens_.empty();
        // A blank or comment line succeeds without touching *out, so the caller must look at
        // *empty before it uses the line.
        if (tokens_.empty()) return true;
        for (const KeywordRow& row : keyword_table())
            if (tokens_[0].raw == row.keyword) return (this->*row.parse)(out);
        return fail("unknown keyword " + quoted(tokens_[0].raw) + did_you_mean(tokens_[0].raw, keyword_names()));
    }();
    if (!ok) *error = name_ + ":" + std::to_string(number_of_line) + ": " + error_;
    return ok;
}

// The kinds of line by their first word; each reader fills in the Line that
// Runner::run_line carries out by its kind.
const std::vector<Parser::KeywordRow>& Parser::keyword_table() {
    static const std::vector<KeywordRow> table = {
        {"driver", &Parser::driver_line},
        {"server", &Parser::server_line},
        {"ini", &Parser::ini_line},
        {"width", &Parser::width_line},
        {"task", &Parser::task_line},
        {"context", &Parser::context_line},
        {"set", &Parser::set_line},
        {"send", &Parser::send_line},
        {"fetch", &Parser::send_line},
        {"expect", &Parser::expect_line},
        {"expect_sql", &Parser::expect_sql_line},
        {"show", &Parser::show_line},
        {"dialog", &Parser::dialog_line},
        {"user", &Parser::user_line},
        {"box", &Parser::box_line},
    };
    // The table is built on the first call and shared by all parsers. send and fetch have the same
    // reader, which tells them apart by looking at the first token again.
    return table;
}

std::vector<std::string> Parser::keyword_names() {
    std::vector<std::string> names;
    for (const KeywordRow& row : keyword_table()) names.emplace_back(row.keyword);
    return names;
}

bool Parser::driver_line(Line* out) {
    out->kind = Line::Kind::Driver;
    if (driver_line_) return fail("a second driver line (the first is line " + std::to_string(driver_line_) + ")");
    if (!need(2, "\"driver NAME\"") || !end(2)) return false;
    out->build = find_driver_build(tokens_[1].raw);
    if (!out->build) {
        std::string known;
        for (const DriverBuild& b : driver_builds()) known += (known.empty() ? "" : ", ") + std::string(b.name);
        return fail("unknown driver build " + quoted(tokens_[1].raw) + " (known: " + known + ")");
    }
    // Recorded after the name has been found, so a misspelled driver line does not make a
    // corrected one further down count as the second.
    driver_line_ = number_;
    return true;
}

bool Parser::server_line(Line* out) {
    out->kind = Line::Kind::Server;
    if (!need(2, "\"server FILE\"") || !end(2)) return false;
    out->name = tokens_[1].text;
    return true;
}

bool Parser::ini_line(Line* out) {
    out->kind = Line::Kind::Ini;
    if (!need(4, "\"ini SECTION KEY VALUE\"") || !end(4)) return false;
    // The line reuses general members: name holds the section, sql the key and value the text. A
    // bare null gives the Null form, which differs from an empty text.
    out->name = tokens_[1].text;
    out->sql = tokens_[2].text;
    out->value.form = tokens_[3].raw == "null" ? Value::Form::Null : Value::Form::Text;
    out->value.text = tokens_[3].text;
    return true;
}

// width CHARACTER PIXELS: the width of one character in every window.
bool Parser::width_line(Line* out) {
    out->kind = Line::Kind::Width;
    if (!need(3, "\"width CHARACTER PIXELS\"")) return false;
    // The decoded length counts, so a blank is written " " in quotes. The character '#' needs
    // quotes as well, or it would start a comment.
    if (tokens_[1].text.size() != 1) return fail("width: expected one character, got " + quoted(tokens_[1].raw));
    out->sql = tokens_[1].text;
    return number(tokens_[2], "width", {0, INT16_MAX}, &out->value.bits) && end(3);
}

bool Parser::task_line(Line* out) {
    out->kind = Line::Kind::Task;
    uint32_t task = 0;
    if (!need(2, "\"task NUMBER\"") || !number(tokens_[1], "task", {1, UINT16_MAX}, &task)) return false;
    out->task = static_cast<uint16_t>(task);
    return end(2);
}

bool Parser::context_line(Line* out) {
    out->kind = Line::Kind::Context;
    if (!need_driver() || !need(2, "\"context NAME\"") || !end(2)) return false;
    out->name = tokens_[1].text;
    // Added at once, so the next line may already use it. Naming a context a second time is not an
    // error and leaves the set as it was.
    contexts_.insert(out->name);
    return true;
}

bool Parser::set_line(Line* out) {
    out->kind = Line::Kind::Set;
    if (!need_driver() || !need(3, "\"set FIELD VALUE\"")) return false;
    out->field = find_context_field(tokens_[1].raw);
    if (!out->field)
        return fail("unknown field " + quoted(tokens_[1].raw) + did_you_mean(tokens_[1].raw, context_field_names()));
    // Refused while reading, because a value written to a field that the driver answers would look
    // like an answer to a later expect line.
    if (out->field->read_only) return fail(std::string(out->field->name) + " is the driver's answer: it cannot be set");
    size_t at = 2;
    // A record in place of a text, for a command that reads one there.
    if (out->field->kind == FieldKind::Text && tokens_.size() > 3 && !tokens_[2].quoted &&
        tokens_[2].raw == "record") {
        at = 3;
        // There is no end() here because record_value runs to the end of the line. A set line with
        // just the word record after the field has three tokens and stores that word as text.
        return record_value(&at, &out->value);
    }
    if (!field_value(*out->field, &at, out->field->name, &out->value)) return false;
    return end(at);
}

bool Parser::send_line(Line* out) {
    const std::string& keyword = tokens_[0].raw;
    out->kind = keyword == "send" ? Line::Kind::Send : Line::Kind::Fetch;
    if (!need_driver() || !need(2, keyword == "send" ? "\"send COMMAND\"" : "\"fetch COMMAND [limit N]\"") ||
        !command(tokens_[1], &out->command))
        return false;
    // Set before the rest of the line is checked, so a send with a surplus token gives its own
    // error and does not also cause complaints from the expect lines after it.
    any_command_ = true;
    // A command closes the dialog scripts prepared for it. A user line after it needs a new dialog
    // line, or it would be attached to one that has already been used.
    in_dialog_ = false;
    if (out->kind == Line::Kind::Send) return end(2);
    out->limit = DEFAULT_FETCH_LIMIT;
    // With two tokens the default limit stands. With three, the size test below reports the
    // missing number, and tokens_[3] is not read.
    if (tokens_.size() == 2) return true;
    if (tokens_[2].raw != "limit" || tokens_.size() < 4) return fail("expected \"limit N\" after the command");
    if (!number(tokens_[3], "limit", {1, INT32_MAX}, &out->limit)) return false;
    return end(4);
}

bool Parser::expect_line(Line* out) {
    out->kind = Line::Kind::Expect;
    if (!need_driver() || !need(2, "\"expect FIELD VALUE\"")) return false;
    // The order of these tests matters: the special words come before the lookup of a context
    // field at the end. Two of them, variable and result, also depend on the number of tokens.
    if (tokens_[1].raw == "dialog") return expect_dialog(out);
    if (tokens_[1].raw == "box") return expect_box(out);
    if (tokens_[1].raw == "boxes") {
        out->kind = Line::Kind::ExpectBoxes;
        out->value.form = Value::Form::Number;
        if (!need(3, "\"expect boxes N\"") || !number(tokens_[2], "boxes", {0, INT16_MAX}, &out->value.bits))
            return false;
        return end(3);
    }
    if (tokens_[1].raw == "column") {
        out->kind = Line::Kind::ExpectColumn;
        if (!need(4, "\"expect column NAME VALUE\"")) return false;
        out->name = tokens_[2].text;
        const Token& wanted = tokens_[3];
        // The raw token decides, so NULL without quotes expects a null column and "NULL" in quotes
        // expects those four letters.
        const bool null = wanted.raw == "NULL" || wanted.raw == "null";
        out->value.form = null ? Value::Form::Null : Value::Form::Text;
        out->value.text = null ? "" : wanted.text;
        return end(4);
    }
    if (tokens_[1].raw == "queue" && tokens_.size() >= 3 && tokens_[2].raw == "length") {
        out->kind = Line::Kind::ExpectQueueLength;
        out->value.form = Value::Form::Number;
        if (!need(4, "\"expect queue length N\"") || !number(tokens_[3], "length", {0, INT32_MAX}, &out->value.bits))
            return false;
        return end(4);
    }
    if (tokens_[1].raw == "queue" && !need(5, "\"expect queue N FIELD VALUE\" or \"expect queue length N\""))
        return false;
    // Five tokens or more mean a field of a record: "expect variable 1 X" compares the variable
    // itself and "expect variable 1 FIELD X" a field of its entry. "expect result X" is shorter
    // and falls through to the context field named result.
    if ((tokens_[1].raw == "variable" || tokens_[1].raw == "result" || tokens_[1].raw == "queue") && tokens_.size() >= 5)
        return expect_record(out);
    if (tokens_[1].raw == "trace") {
        out->kind = Line::Kind::ExpectTrace;
        if (!any_command_) return fail("expect trace before any command");
        if (!need(4, "\"expect trace N TEXT\"") || !number(tokens_[2], "trace", {1, INT32_MAX}, &out->index))
            return false;
        out->sql = tokens_[3].text;
        return end(4);
    }
    if (tokens_[1].raw == "variable" || tokens_[1].raw == "arg") {
        const bool variable = tokens_[1].raw == "variable";
        out->kind = variable ? Line::Kind::ExpectVariable : Line::Kind::ExpectArg;
        if (!need(4, variable ? "\"expect variable N VALUE\"" : "\"expect arg NAME VALUE\"")) return false;
        if (variable && !number(tokens_[2], "variable", {1, MAX_VARIABLES}, &out->index)) return false;
        if (!variable) out->name = tokens_[2].text;
        const Token& wanted = tokens_[3];
        const bool null = wanted.raw == "NULL" || wanted.raw == "null";
        out->value.form = null ? Value::Form::Null : Value::Form::Text;
        out->value.text = null ? "" : wanted.text;
        return end(4);
    }
    if (tokens_[1].raw == "call" || tokens_[1].raw == "calls" || tokens_[1].raw == "syntax")
        return expect_calls(out);
    if (tokens_[1].raw == "list") return expect_list(out);
    if (tokens_[1].raw == "result_blob") {
        out->kind = Line::Kind::ExpectBlob;
        if (!need(4, "\"expect result_blob length N\" or \"expect result_blob same FIELD\"")) return false;
        // length compares with a number, same with the blob that another argument field refers to.
        // For the latter the offset is kept for reading and the name for messages.
        if (tokens_[2].raw == "length") {
            out->value.form = Value::Form::Number;
            if (!number(tokens_[3], "length", {0, MAX_BUFFER_SIZE}, &out->value.bits)) return false;
        } else if (tokens_[2].raw == "same") {
            const FieldDesc* source = nullptr;
            if (!argument_field(tokens_[3], "same", &source)) return false;
            out->value.form = Value::Form::Field;
            out->value.bits = source->offset;
            out->name = tokens_[3].raw;
        } else {
            return fail("unknown result_blob check " + quoted(tokens_[2].raw) + " (length, same)");
        }
        return end(4);
    }
    // What is left is a plain context field. Read-only fields are allowed here, unlike in a set
    // line, since checking the driver's answers is the point of an expect line.
    out->field = find_context_field(tokens_[1].raw);
    if (!out->field)
        return fail("unknown field " + quoted(tokens_[1].raw) + did_you_mean(tokens_[1].raw, context_field_names()));
    return expect_value(*out->field, &out->value, 2);
}

bool Parser::expect_sql_line(Line* out) {
    out->kind = Line::Kind::ExpectSql;
    if (!need_driver() || !need(2, "\"expect_sql TEXT\" or \"expect_sql none\"")) return false;
    if (!any_command_) return fail("expect_sql before any command");
    // Without quotes none means that no statement is left to be matched; "none" in quotes is
    // compared as a statement. sql is filled in both cases, so no_sql has to be tested first.
    out->no_sql = !tokens_[1].quoted && tokens_[1].raw == "none";
    out->sql = tokens_[1].text;
    return end(2);
}

bool Parser::show_line(Line* out) {
    out->kind = Line::Kind::Show;
    if (!need_driver()) return false;
    if (tokens_.size() >= 2 && tokens_[1].raw == "row") {
        out->kind = Line::Kind::ShowRow;
        return end(2);
    }
    if (tokens_.size() >= 2 && tokens_[1].raw == "dialogs") {
        out->kind = Line::Kind::ShowDialogs;
        return end(2);
    }
    if (tokens_.size() >= 2 && tokens_[1].raw == "variables") {
        out->kind = Line::Kind::ShowVariables;
        return end(2);
    }
    if (tokens_.size() >= 2 && (tokens_[1].raw == "menus" || tokens_[1].raw == "windows" || tokens_[1].raw == "texts")) {
        out->kind = tokens_[1].raw == "menus"     ? Line::Kind::ShowMenus
                    : tokens_[1].raw == "windows" ? Line::Kind::ShowWindows
                                                  : Line::Kind::ShowTexts;
        return end(2);
    }
    if (tokens_.size() >= 2 && (tokens_[1].raw == "calls" || tokens_[1].raw == "inputs" ||
                                tokens_[1].raw == "syntax" || tokens_[1].raw == "queue")) {
        out->kind = tokens_[1].raw == "calls"    ? Line::Kind::ShowCalls
                    : tokens_[1].raw == "inputs" ? Line::Kind::ShowInputs
                    : tokens_[1].raw == "syntax" ? Line::Kind::ShowSyntax
                                                 : Line::Kind::ShowQueue;
        return end(2);
    }
    if (tokens_.size() >= 2 && tokens_[1].raw == "args") {
        out->kind = Line::Kind::ShowArgs;
        if (!need(3, "\"show args FIELD\"") || !argument_field(tokens_[2], "show args", &out->field)) return false;
        return end(3);
    }
    out->show_list = tokens_.size() > 2 && tokens_[2].raw == "list";
    out->show_key_table = tokens_.size() > 2 && tokens_[2].raw == "keytable";
    // The record type stands one place further on after list or keytable. The size test below also
    // covers tokens_[1], as type_at is at least 2.
    const size_t type_at = out->show_list || out->show_key_table ? 3 : 2;
    if (tokens_.size() <= type_at || tokens_[1].raw != "result")
        return fail("expected \"show result RECORD\", \"show result list RECORD\", \"show row\", "
                    "\"show variables\", \"show args FIELD\", \"show calls\", \"show inputs\", \"show syntax\", \"show queue\", \"show menus\", \"show windows\", \"show texts\" or "
                    "\"show dialogs\"");
    out->record = find_record_type(tokens_[type_at].raw);
    if (!out->record)
        return fail("unknown record type " + quoted(tokens_[type_at].raw) +
                    did_you_mean(tokens_[type_at].raw, record_type_names()));
    return end(type_at + 1);
}

bool Parser::dialog_line(Line* out) {
    out->kind = Line::Kind::Dialog;
    if (!need_driver() || !need(2, "\"dialog TEMPLATE\" or \"dialog any\"") ||
        !template_id(tokens_[1], &out->dialog.template_id))
        return false;
    // Opens the way for user lines until the next send or fetch. Several dialog lines may follow
    // each other, each with its own actions.
    in_dialog_ = true;
    return end(2);
}

bool Parser::user_line(Line* out) {
    out->kind = Line::Kind::User;
    if (!need_driver()) return false;
    // The rule depends on the order of lines and is checked here, so at run time a user line has a
    // dialog line to attach its action to.
    if (!in_dialog_) return fail("a user line belongs to a dialog line before it, after the last send or fetch");
    return user_action(&out->dialog.action);
}

bool Parser::box_line(Line* out) {
    out->kind = Line::Kind::Box;
    // A box line leaves in_dialog_ alone, so it may stand between a dialog line and its user
    // lines.
    if (!need_driver() || !need(2, "\"box BUTTON\"") || !button(tokens_[1], &out->dialog.button)) return false;
    return end(2);
}

}  // namespace

bool tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        // A '#' starts a comment where a token would begin; within a token it is an ordinary
        // character, so a#b is one token.
        if (i >= line.size() || line[i] == '#') break;
        const size_t start = i;
        bool in_quote = false;
        // Blanks end a token outside quotes only, so name="a b" stays in one piece. The character
        // after a backslash is skipped within quotes, otherwise an escaped quote would seem to
        // close the text.
        for (; i < line.size() && (in_quote || !blank(line[i])); ++i) {
            if (line[i] == '"') in_quote = !in_quote;
            else if (in_quote && line[i] == '\\' && i + 1 < line.size()) ++i;
        }
        // A quote cannot run on to the next line, since each line is read alone. A backslash as
        // the last character also ends up here, with the quote still open.
        if (in_quote) {
            *error = "unterminated quote";
            return false;
        }
        Token token;
        token.raw = std::string(line.substr(start, i - start));
        // True when there is a quote anywhere in the token, not just at its start. raw keeps the
        // quotes, so readers can tell a keyword from the same word given as text.
        token.quoted = token.raw.find('"') != std::string::npos;
        if (!decode(token.raw, &token.text, error)) return false;
        tokens->push_back(std::move(token));
    }
    return true;
}

bool parse_script(std::string_view text, const std::string& name, Script* script, std::string* error) {
    script->name = name;
    script->lines.clear();
    error->clear();
    Parser parser(name);
    int number = 0;
    size_t pos = 0;
    // The test is <= so that an empty text still counts as one line and pos can move past the end
    // to stop the loop. A text that ends in a newline yields one more empty line, which is
    // dropped.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view body = text.substr(pos, eol - pos);
        // Scripts with Windows line ends read the same as others; one carriage return is removed,
        // and just at the end of the line.
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        ++number;
        Line line;
        bool empty = false;
        std::string line_error;
        // Every bad line is reported, so that one run shows them all.
        if (!parser.line(number, body, &line, &empty, &line_error))
            *error += (error->empty() ? "" : "\n") + line_error;
        else if (!empty)
            script->lines.push_back(std::move(line));
        // This runs after a bad line too, and the same parser goes on, so later lines are judged
        // with the state the good ones left. script->lines may hold lines even when the answer is
        // false, so the caller must test it.
        pos = eol + 1;
    }
    return error->empty();
}

// The reverse of Parser::button for the seven buttons it knows, so a printed label can be put into
// a box line as it is. Other ids are printed as numbers.
std::string button_label(int button) {
    switch (button) {
        case IDOK: return "OK";
        case IDCANCEL: return "CANCEL";
        case IDABORT: return "ABORT";
        case IDRETRY: return "RETRY";
        case IDIGNORE: return "IGNORE";
        case IDYES: return "YES";
        case IDNO: return "NO";
        default: return std::to_string(button);
    }
}

std::string command_label(uint16_t code) {
    // Drops the same four characters as command_names, so the label matches the names offered as
    // suggestions. A code without a name is printed as its number, a form that a send line accepts
    // as well.
    const std::string_view name = command_name(code);
    return name.empty() ? std::to_string(code) : std::string(name.substr(4));
}

}  // namespace qshost_tool
