// Reading request scripts: tokens, the lines a script may hold, and the
// message each malformed line gets.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/commands.h"
#include "tools/qshost/script.h"

namespace {

using qshost_tool::Line;
using qshost_tool::Value;

// Tokenizes one line and keeps only each token's text, so what else a token carries, such as
// whether it was quoted, is out of reach of the comparisons below. A line that fails to tokenize
// is reported, and the function still returns whatever tokens it got.
std::vector<std::string> texts(const char* line) {
    std::vector<qshost_tool::Token> tokens;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
    // only in functions that return void. The line and the tokenizer's message go into the failure
    // text.
    EXPECT_TRUE(qshost_tool::tokenize(line, &tokens, &error)) << line << ": " << error;
    std::vector<std::string> out;
    for (const auto& t : tokens) out.push_back(t.text);
    return out;
}

// Each case compares the whole token list, so a token too many or too few fails as surely as a
// wrong text.
TEST(ScriptTokens, QuotesEscapesAndComments) {
    using V = std::vector<std::string>;
    // Spaces and tabs both separate tokens, and blanks at either end of the line add no empty
    // token.
    EXPECT_EQ(texts("  send\tLOGIN  "), (V{"send", "LOGIN"}));
    // The raw string hands the tokenizer a backslash followed by a letter, while the expected
    // value is an ordinary literal holding the finished character. All five escapes are covered:
    // tab, quote, backslash, newline and carriage return.
    EXPECT_EQ(texts(R"(set text "a b\t\"c\"\\ \n\r")"), (V{"set", "text", "a b\t\"c\"\\ \n\r"}));
    // A # that follows a blank starts a comment, which runs to the end of the line and leaves no
    // token behind.
    EXPECT_EQ(texts("expect result 30  # the limit"), (V{"expect", "result", "30"}));
    // Inside a word a # is an ordinary character, so values containing one need no quotes.
    EXPECT_EQ(texts("set text a#b"), (V{"set", "text", "a#b"}));
    // Quotes also protect a # that stands first or after a blank, and the blanks around it stay in
    // the one token.
    EXPECT_EQ(texts(R"(set text "# not a comment")"), (V{"set", "text", "# not a comment"}));
    // A line holding nothing but a comment tokenizes successfully to an empty list; it is not an
    // error.
    EXPECT_EQ(texts("# only a comment"), V{});
    // A quote may open in the middle of a word: caption="Log in" is one token with the quotes
    // dropped. A bare pair of quotes still makes a token, an empty one, which is how a script
    // writes an empty text.
    EXPECT_EQ(texts(R"(caption="Log in" "")"), (V{"caption=Log in", ""}));
}

// A script of one line after the driver line; answers that line.
Line parse_one(const std::string& line) {
    // The four lines put in front supply what a tested line may depend on. The driver line must
    // come first, "context other" makes a name that context values can refer to, and "send 1" is
    // the command that a line such as expect_sql needs before it.
    qshost_tool::Script script;
    std::string error;
    const std::string text = "driver ora73\ncontext other\ncontext main\nsend 1\n" + line + "\n";
    EXPECT_TRUE(qshost_tool::parse_script(text, "t.qs", &script, &error)) << error;
    // Four lines in front plus the tested one make five. The count is checked because back() would
    // otherwise answer "send 1", or read an empty vector, whenever the tested line was refused or
    // produced no entry.
    if (script.lines.size() != 5) {
        // ADD_FAILURE records the failure and lets the function go on to return a value, which a
        // fatal assertion could not do here.
        ADD_FAILURE() << line << ": " << script.lines.size() << " lines";
        return {};
    }
    // The line is returned by value and the Script ends with this function. The checks still
    // follow pointers such as field and record afterwards, so these must point to something that
    // outlives the Script.
    return script.lines.back();
}

// One row of the table below: a script line as a user would type it, and the function that
// inspects the Line read from it.
struct GoodLine {
    const char* line;
    // std::function lets one table hold both the closures built by the helpers number, text and
    // command and the lambdas written out in place.
    std::function<void(const Line&)> check;
};

// Every row goes through parse_one, so it is read as the fifth line of a valid script. Rows that
// share a pattern use one of three helpers that build a check; the others spell their check out.
TEST(ScriptLines, GoodLinesReadAsWritten) {
    // Builds a check for a numeric value. The bits are the 32-bit pattern that is stored, so
    // negative numbers are expected in two's complement: -84 is 0xFFFFFFAC.
    auto number = [](const char* field, uint32_t bits) {
        // The captures are by copy because the closure is called long after the helper has
        // returned; references to its parameters would be dangling by then.
        return [=](const Line& l) {
            // The next line dereferences field. A fatal assertion here leaves only this lambda, so
            // the loop over the table still runs the remaining rows.
            ASSERT_NE(l.field, nullptr);
            EXPECT_EQ(l.field->name, field);
            EXPECT_EQ(l.value.form, Value::Form::Number);
            EXPECT_EQ(l.value.bits, bits);
        };
    };
    // Builds a check for a value kept as text. It does not look at the field, which lets it serve
    // lines such as "expect column" as well. Forms that carry no text, such as Null and Pool,
    // expect an empty string.
    auto text = [](Value::Form form, const char* value) {
        return [=](const Line& l) {
            EXPECT_EQ(l.value.form, form);
            EXPECT_EQ(l.value.text, value);
        };
    };
    // Builds a check for send and fetch lines. A send has limit 0, and a fetch without "limit N"
    // gets DEFAULT_FETCH_LIMIT.
    auto command = [](Line::Kind kind, uint16_t code, uint32_t limit) {
        return [=](const Line& l) {
            EXPECT_EQ(l.kind, kind);
            EXPECT_EQ(l.command, code);
            EXPECT_EQ(l.limit, limit);
        };
    };
    // Neighbouring rows often differ in one detail that changes the meaning. Decimal -32768 in
    // syntax_position is sign-extended to 0xFFFF8000, but hex 0xFFFF stays 0xFFFF. An unquoted
    // null is the Null form, while "null" in quotes is a four-letter text. Command names match in
    // any case, and a command may also be given as a number.
    const GoodLine cases[] = {
        {"send LOGIN", command(Line::Kind::Send, CMD_LOGIN, 0)},
        {"send cmd_max_name_length", command(Line::Kind::Send, CMD_MAX_NAME_LENGTH, 0)},
        {"send 300", command(Line::Kind::Send, 300, 0)},
        {"fetch Fetch", command(Line::Kind::Fetch, CMD_FETCH, qshost_tool::DEFAULT_FETCH_LIMIT)},
        {"fetch FETCH_NEXT limit 3", command(Line::Kind::Fetch, CMD_FETCH_NEXT, 3)},
        {"set word_arg 65535", number("word_arg", 65535)},
        {"set word_arg 0x1F", number("word_arg", 31)},
        {"set syntax_position -32768", number("syntax_position", 0xFFFF8000u)},
        {"set syntax_position 0xFFFF", number("syntax_position", 0xFFFF)},  // hex is the bit pattern
        {"set return_code -1", number("return_code", 0xFFFFFFFFu)},
        {"set no_delimit 255", number("no_delimit", 255)},
        {"set alloc_owner 0xFFFFFFFF", number("alloc_owner", 0xFFFFFFFFu)},
        {"set first_arg -84", number("first_arg", 0xFFFFFFACu)},
        {"set result 4294967295", number("result", 0xFFFFFFFFu)},
        {"set log_id scott", text(Value::Form::Text, "scott")},
        {"set log_id \"\"", text(Value::Form::Text, "")},
        {"set log_id \"null\"", text(Value::Form::Text, "null")},
        {"set log_id null", text(Value::Form::Null, "")},
        {"set dbparm Async=1,Name='x'", text(Value::Form::Text, "Async=1,Name='x'")},
        {"set dbms_name \"ORACLE 7\"", text(Value::Form::Text, "ORACLE 7")},
        {"set first_arg context other", text(Value::Form::Context, "other")},
        {"set second_arg dbparm \"a=1, b='x y'\"", text(Value::Form::DbParm, "a=1, b='x y'")},
        {"set third_arg text \"hi there\"", text(Value::Form::PoolText, "hi there")},
        {"set second_arg result",
         [](const Line& l) {
             // A value that names another field keeps that field's offset in bits, so the expected
             // number is looked up by name instead of being written out.
             EXPECT_EQ(l.value.form, Value::Form::Field);
             EXPECT_EQ(l.value.bits, qshost_tool::find_context_field("result")->offset);
         }},
        {"set text record TableEntry name=emp columns=first_arg",
         [](const Line& l) {
             // The form is asserted first because record and fields are meant to be read only when
             // the value is a Record; the size check likewise guards the indexing below.
             ASSERT_EQ(l.value.form, Value::Form::Record);
             EXPECT_EQ(l.value.record->name, "TableEntry");
             ASSERT_EQ(l.value.fields.size(), 2u);
             // Within a record too, an unquoted argument field name is a reference to that field
             // and not the text "first_arg".
             EXPECT_EQ(l.value.fields[1].value.form, Value::Form::Field);
         }},
        {"set text record", text(Value::Form::Text, "record")},  // one word alone is still a text
        {"set fourth_arg buffer 16",
         [](const Line& l) {
             // For a buffer the bits hold the requested size; the reader accepts 1 to 16777216.
             EXPECT_EQ(l.value.form, Value::Form::Buffer);
             EXPECT_EQ(l.value.bits, 16u);
         }},
        {"expect message \"\"", text(Value::Form::Text, "")},
        {"expect result_text null", text(Value::Form::Null, "")},
        {"expect return_code -1", number("return_code", 0xFFFFFFFFu)},
        {"expect_sql \"SELECT 1\"", [](const Line& l) { EXPECT_EQ(l.sql, "SELECT 1"); }},
        {"task 2", [](const Line& l) { EXPECT_EQ(l.task, 2); }},
        {"show result list AdminDialogRequest",
         [](const Line& l) {
             // "list" between result and the record type only sets this flag; the record is found
             // the same way as without it.
             EXPECT_TRUE(l.show_list);
             ASSERT_NE(l.record, nullptr);
             EXPECT_EQ(l.record->name, "AdminDialogRequest");
         }},
        {"show row", [](const Line& l) { EXPECT_EQ(l.kind, Line::Kind::ShowRow); }},
        {"expect column ename \"VAN DYKE\"",
         [](const Line& l) {
             // The column name is kept as plain text in name, since columns come from a result and
             // are not fields of the context.
             EXPECT_EQ(l.kind, Line::Kind::ExpectColumn);
             EXPECT_EQ(l.name, "ename");
             EXPECT_EQ(l.value.form, Value::Form::Text);
             EXPECT_EQ(l.value.text, "VAN DYKE");
         }},
        {"expect column comm NULL", [](const Line& l) { EXPECT_EQ(l.value.form, Value::Form::Null); }},
        {"expect column comm \"NULL\"", text(Value::Form::Text, "NULL")},
        {"set first_arg values :1:long=7934 :name:text=\"a b\" :t:time=10:20:30 :n:decimal=null :q:text=\"null\"",
         [](const Line& l) {
             // Five binds follow, each written as NAME:TYPE=VALUE. The name keeps its leading
             // colon, so ":1:long=7934" splits into ":1", "long" and "7934".
             ASSERT_EQ(l.value.form, Value::Form::Values);
             ASSERT_EQ(l.value.binds.size(), 5u);
             const auto& b = l.value.binds;
             EXPECT_EQ(b[0].name, ":1");
             EXPECT_EQ(b[0].type->name, "long");
             EXPECT_EQ(b[0].text, "7934");
             EXPECT_EQ(b[1].name, ":name");
             EXPECT_EQ(b[1].text, "a b");
             EXPECT_EQ(b[2].type->name, "time");
             EXPECT_EQ(b[2].text, "10:20:30") << "the type ends at the first '='";
             // The unquoted null sets the flag, while the quoted one two lines down is kept as
             // text with the flag clear. Quoting is the only difference between them.
             EXPECT_TRUE(b[3].null);
             EXPECT_FALSE(b[4].null);
             EXPECT_EQ(b[4].text, "null");
         }},
        {"set first_arg record ConnectRequest user=scott password=\"ti ger\" mode=0x4 caption=null "
         "earlier_context=context other connect_string=",
         [](const Line& l) {
             // A record value is a run of name=value pairs. Quotes may enclose the value part, as
             // in password="ti ger", but a pair that is quoted as a whole is refused in the
             // malformed table.
             ASSERT_EQ(l.value.form, Value::Form::Record);
             EXPECT_EQ(l.value.record->name, "ConnectRequest");
             // Six fields come from seven words after the record type, because
             // "earlier_context=context other" spreads one value over two words.
             ASSERT_EQ(l.value.fields.size(), 6u);
             const auto& f = l.value.fields;
             EXPECT_EQ(f[0].field->name, "user");
             EXPECT_EQ(f[0].value.text, "scott");
             EXPECT_EQ(f[1].value.text, "ti ger");
             EXPECT_EQ(f[2].value.bits, 4u);
             EXPECT_EQ(f[3].value.form, Value::Form::Null);
             EXPECT_EQ(f[4].value.form, Value::Form::Context);
             EXPECT_EQ(f[4].value.text, "other");
             // Nothing after the = of a text field means an empty text, which differs from the
             // null given to caption. A numeric field such as mode refuses the same spelling.
             EXPECT_EQ(f[5].value.form, Value::Form::Text);
             EXPECT_EQ(f[5].value.text, "");
         }},
        {"set column_array variables 3",
         [](const Line& l) {
             // column_array takes its value only in the "variables N" form; a plain number is
             // refused. The count ends up in bits.
             EXPECT_EQ(l.field->name, "column_array");
             EXPECT_EQ(l.value.form, Value::Form::Variables);
             EXPECT_EQ(l.value.bits, 3u);
         }},
        {"set first_arg args dept:long=10 total:long:out=null name:text:out=\"a b\" when:time=10:20:30",
         [](const Line& l) {
             // Arguments are written NAME:TYPE=VALUE, with :out after the type for one that the
             // call may write to. Unlike the binds above, the names here carry no colon.
             ASSERT_EQ(l.value.form, Value::Form::Args);
             ASSERT_EQ(l.value.args.size(), 4u);
             const auto& a = l.value.args;
             EXPECT_EQ(a[0].name, "dept");
             EXPECT_EQ(a[0].type->name, "long");
             EXPECT_FALSE(a[0].out);
             EXPECT_EQ(a[0].text, "10");
             // "total:long:out=null" shows that out and null are independent flags, and the
             // argument after it has out together with a text.
             EXPECT_TRUE(a[1].out);
             EXPECT_TRUE(a[1].null);
             EXPECT_EQ(a[2].type->name, "text");
             EXPECT_TRUE(a[2].out);
             EXPECT_EQ(a[2].text, "a b");
             EXPECT_EQ(a[3].text, "10:20:30") << "the type ends at the first '='";
         }},
        {"set third_arg arg rc:decimal:out=null",
         [](const Line& l) {
             // "arg" shares the args vector with "args" but holds exactly one entry; a second
             // argument on the line is an error.
             ASSERT_EQ(l.value.form, Value::Form::Arg);
             ASSERT_EQ(l.value.args.size(), 1u);
             EXPECT_EQ(l.value.args[0].name, "rc");
         }},
        {"set first_arg blob 204800 pattern \"LONG RAW \"",
         [](const Line& l) {
             // The bits give the blob's length and the text gives only the pattern. Here nine
             // characters, the trailing blank included, stand for 204800 bytes, so the large
             // content is not stored in the line.
             EXPECT_EQ(l.value.form, Value::Form::Blob);
             EXPECT_EQ(l.value.bits, 204800u);
             EXPECT_EQ(l.value.text, "LONG RAW ");
         }},
        {"set first_arg blob 3 byte 0xFF", text(Value::Form::Blob, "\xff")},
        {"set first_arg blob 0", text(Value::Form::Blob, "")},
        {"set fourth_arg pool", text(Value::Form::Pool, "")},
        {"show variables", [](const Line& l) { EXPECT_EQ(l.kind, Line::Kind::ShowVariables); }},
        {"show args third_arg",
         [](const Line& l) {
             // Here the field names where the argument block is found. Only argument fields are
             // accepted, so "show args log_id" is refused.
             EXPECT_EQ(l.kind, Line::Kind::ShowArgs);
             EXPECT_EQ(l.field->name, "third_arg");
         }},
        {"expect variable 2 NULL",
         [](const Line& l) {
             // Variables are numbered from 1, as the refusal of "expect variable 0" shows, and the
             // index keeps the number as it was written.
             EXPECT_EQ(l.kind, Line::Kind::ExpectVariable);
             EXPECT_EQ(l.index, 2u);
             EXPECT_EQ(l.value.form, Value::Form::Null);
         }},
        {"expect arg total \"42\"",
         [](const Line& l) {
             EXPECT_EQ(l.kind, Line::Kind::ExpectArg);
             EXPECT_EQ(l.name, "total");
             EXPECT_EQ(l.value.text, "42");
         }},
        {"expect result_blob length 204800",
         [](const Line& l) {
             // Both result_blob checks have the same kind, and the form of the value tells them
             // apart: Number for a length, Field for a comparison with another argument's blob.
             EXPECT_EQ(l.kind, Line::Kind::ExpectBlob);
             EXPECT_EQ(l.value.form, Value::Form::Number);
             EXPECT_EQ(l.value.bits, 204800u);
         }},
        {"expect result_blob same first_arg",
         [](const Line& l) {
             EXPECT_EQ(l.kind, Line::Kind::ExpectBlob);
             EXPECT_EQ(l.value.form, Value::Form::Field);
             // As with other field references, the bits are an offset within the context, here
             // that of the field whose blob is compared.
             EXPECT_EQ(l.value.bits, qshost_tool::find_context_field("first_arg")->offset);
         }},
    };
    for (const GoodLine& c : cases) {
        // The checks are shared closures, so a failure's own source position does not tell which
        // row was running. The trace adds the script line to each message.
        SCOPED_TRACE(c.line);
        c.check(parse_one(c.line));
    }
}

// Reads one script that covers the dialog and box lines. The user lines must follow a dialog line
// with no send or fetch between them, which is why they all stand before "send CONNECT".
TEST(ScriptLines, DialogLinesReadAsWritten) {
    using Kind = win16::UserAction::Kind;
    using Property = qshost_tool::DialogLine::Property;
    qshost_tool::Script script;
    std::string error;
    // Fatal on failure, because everything below indexes into the lines that were read.
    ASSERT_TRUE(qshost_tool::parse_script("driver ora73\n"
                                          "dialog 1103\n"
                                          "user type 313 \"ti ger\"\n"
                                          "user replace 311 \"\"\n"
                                          "user select 104 [2]\n"
                                          "user double_click 104 \"[2]\"\n"
                                          "user answer idyes\n"
                                          "user escape\n"
                                          "dialog any\n"
                                          "box No\n"
                                          "send CONNECT\n"
                                          "show dialogs\n"
                                          "expect dialog any result -1\n"
                                          "expect dialog 1103 control 313 text \"a b\"\n"
                                          "expect dialog 1102 control 1008 check 2\n"
                                          "expect box 2 answer CANCEL\n"
                                          "expect box 1 style 0x2010\n"
                                          "expect boxes 0\n",
                                          "t.qs", &script, &error))
        << error;
    // Each script line yields one entry, so entry n is line n + 1 of the text: l[0] is the driver
    // line and l[17] is "expect boxes 0".
    const std::vector<Line>& l = script.lines;
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[1].kind, Line::Kind::Dialog);
    // The template number goes into template_id. On the user lines that follow, the number after
    // the action is a control and is stored in the action.
    EXPECT_EQ(l[1].dialog.template_id, 1103);
    EXPECT_EQ(l[2].dialog.action.kind, Kind::Type);
    EXPECT_EQ(l[2].dialog.action.control, 313);
    EXPECT_EQ(l[2].dialog.action.text, "ti ger");
    EXPECT_EQ(l[3].dialog.action.kind, Kind::Replace);
    // Replacing with an empty text is accepted, which lets a script clear a control.
    EXPECT_EQ(l[3].dialog.action.text, "");
    // An unquoted number in square brackets selects an item by position, and by_index tells that
    // from an item given by its text.
    EXPECT_TRUE(l[4].dialog.action.by_index);
    EXPECT_EQ(l[4].dialog.action.index, 2);
    EXPECT_FALSE(l[5].dialog.action.by_index) << "a quoted [2] is the item's text";
    EXPECT_EQ(l[5].dialog.action.text, "[2]");
    // Button names are accepted in any case and with or without the ID prefix: this script uses
    // idyes, No and CANCEL.
    EXPECT_EQ(l[6].dialog.action.answer, IDYES);
    EXPECT_EQ(l[7].dialog.action.kind, Kind::Escape);
    // "any" is stored as template 0. The two cannot be confused, since "dialog 0" is refused with
    // the range 1 to 65535.
    EXPECT_EQ(l[8].dialog.template_id, 0);
    EXPECT_EQ(l[9].kind, Line::Kind::Box);
    EXPECT_EQ(l[9].dialog.button, IDNO);
    EXPECT_EQ(l[11].kind, Line::Kind::ShowDialogs);
    EXPECT_EQ(l[12].dialog.property, Property::Result);
    // The expected result -1 is kept as a 32-bit pattern, like numeric values elsewhere in a
    // script.
    EXPECT_EQ(l[12].value.bits, 0xFFFFFFFFu);
    EXPECT_EQ(l[13].dialog.control, 313);
    // With "control N" the property describes that control; without it, as in l[12], the property
    // belongs to the dialog itself.
    EXPECT_EQ(l[13].dialog.property, Property::Text);
    EXPECT_EQ(l[13].value.text, "a b");
    EXPECT_EQ(l[14].dialog.property, Property::Check);
    EXPECT_EQ(l[14].value.bits, 2u);
    EXPECT_EQ(l[15].kind, Line::Kind::ExpectBox);
    EXPECT_EQ(l[15].dialog.box, 2);
    // An expected answer is a value to compare, so the button's number goes into value.bits, while
    // a box line keeps its button in dialog.button. The cast keeps the comparison between two
    // unsigned numbers.
    EXPECT_EQ(l[15].value.bits, static_cast<uint32_t>(IDCANCEL));
    EXPECT_EQ(l[16].value.bits, 0x2010u);
    EXPECT_EQ(l[17].kind, Line::Kind::ExpectBoxes);
}

// A whole script and the exact error text expected for it. Both are strings rather than literals
// because many rows are put together at run time, some with long repeated runs.
struct BadScript {
    std::string text;
    std::string message;
};

// The message is compared as a whole, so rewording one in the reader means changing its row here.
TEST(ScriptLines, MalformedLinesNameFileLineAndReason) {
    const std::string d = "driver ora73\n";
    const BadScript cases[] = {
        {"frobnicate x", "t.qs:1: unknown keyword \"frobnicate\""},
        {"# comment\n\n" + d + "send NOPE", "t.qs:4: unknown command \"NOPE\""},
        {d + "send 65536", "t.qs:2: command: 65536 is out of range (0 to 65535)"},
        {d + "send LOGIN extra", "t.qs:2: unexpected \"extra\""},
        {d + "send", "t.qs:2: expected \"send COMMAND\""},
        {d + "set nosuch 1", "t.qs:2: unknown field \"nosuch\""},
        {d + "expect nosuch 1", "t.qs:2: unknown field \"nosuch\""},
        {d + "set word_arg 12x", "t.qs:2: word_arg: bad number \"12x\""},
        {d + "set word_arg \"12\"", "t.qs:2: word_arg: bad number \"\"12\"\""},
        {d + "set word_arg 0x", "t.qs:2: word_arg: bad number \"0x\""},
        {d + "set word_arg -", "t.qs:2: word_arg: bad number \"-\""},
        {d + "set word_arg 65536", "t.qs:2: word_arg: 65536 is out of range (0 to 65535)"},
        {d + "set word_arg -1", "t.qs:2: word_arg: -1 is out of range (0 to 65535)"},
        {d + "set word_arg 99999999999999999999999", "t.qs:2: word_arg: 99999999999999999999999 is out of range (0 to 65535)"},
        {d + "set syntax_position 32768", "t.qs:2: syntax_position: 32768 is out of range (-32768 to 32767)"},
        {d + "set no_delimit 0x100", "t.qs:2: no_delimit: 0x100 is out of range (0 to 255)"},
        {d + "set first_arg 4294967296", "t.qs:2: first_arg: 4294967296 is out of range (-2147483648 to 4294967295)"},
        {d + "set first_arg -2147483649", "t.qs:2: first_arg: -2147483649 is out of range (-2147483648 to 4294967295)"},
        {d + "expect result 0x100000000", "t.qs:2: result: 0x100000000 is out of range (-2147483648 to 4294967295)"},
        {d + "set text \"abc", "t.qs:2: unterminated quote"},
        {d + "set text \"abc\\", "t.qs:2: unterminated quote"},
        {d + "set text \"a\\qb\"", "t.qs:2: unknown escape \\q"},
        {d + "set message hello", "t.qs:2: message is the driver's answer: it cannot be set"},
        {d + "set result_text x", "t.qs:2: result_text is the driver's answer: it cannot be set"},
        {d + "set dbms_name null", "t.qs:2: dbms_name holds its text in place: it cannot be null"},
        {d + "set dbms_name " + std::string(128, 'x'), "t.qs:2: dbms_name: the text is longer than 127 characters"},
        {d + "expect message null", "t.qs:2: message holds its text in place: it cannot be null"},
        {d + "set first_arg frob",
         "t.qs:2: first_arg: bad value \"frob\" (a number, an argument field, or context, dbparm, buffer, text, record, values, list, args, arg, blob, pool, cache, menu, window or keytable)"},
        {d + "set first_arg result_text",
         "t.qs:2: first_arg: bad value \"result_text\" (a number, an argument field, or context, dbparm, buffer, text, record, values, list, args, arg, blob, pool, cache, menu, window or keytable)"},
        {d + "set text record Nope x=1", "t.qs:2: unknown record type \"Nope\" (known: ConnectRequest, AdminDialogRequest, TableEntry, ColumnEntry, IndexEntry, IndexDetailEntry, KeyEntry, ProcedureEntry, ForeignKeyEntry, DataTypeEntry, CatalogStyleEntry, HostColumnEntry, HostDateTime, HostLong, OuterJoinRequest, WherePredicate, ProfileControlInfo, ProfilePage, ProfileControl, OraColumnKey, DblibMessage)"},
        {d + "set first_arg values", "t.qs:2: values: expected NAME:TYPE=VALUE"},
        {d + "set first_arg list result text",
         "t.qs:2: list: expected argument fields (first_arg ... sixth_arg, result), got \"text\""},
        {d + "set first_arg list \"result\"",
         "t.qs:2: list: expected argument fields (first_arg ... sixth_arg, result), got \"\"result\"\""},
        {d + "set first_arg values :1=5", "t.qs:2: values: expected NAME:TYPE=VALUE, got \":1=5\""},
        {d + "set first_arg values :1:long", "t.qs:2: values: expected NAME:TYPE=VALUE, got \":1:long\""},
        {d + "set first_arg values :long=5", "t.qs:2: values: expected NAME:TYPE=VALUE, got \":long=5\""},
        {d + "set first_arg values :1:int=5",
         "t.qs:2: values: unknown type \"int\" (known: text, double, decimal, short, long, date, time, datetime)"},
        {d + "set first_arg values :1:short=40000",
         "t.qs:2: values: :1: short value \"40000\" is not a whole number from -32768 to 32767"},
        {d + "set first_arg values :1:date=\"1982-01-23 10:00:00\"",
         "t.qs:2: values: :1: date value \"1982-01-23 10:00:00\" is not a date YYYY-MM-DD"},
        {d + "set first_arg values " + std::string(51, 'n') + ":text=x",
         "t.qs:2: values: the name \"" + std::string(51, 'n') + "\" is longer than 50 characters"},
        {d + "expect column ename", "t.qs:2: expected \"expect column NAME VALUE\""},
        {d + "expect column ename a b", "t.qs:2: unexpected \"b\""},
        {d + "show row 1", "t.qs:2: unexpected \"1\""},
        {d + "set first_arg context nobody", "t.qs:2: unknown context \"nobody\""},
        {d + "set first_arg context", "t.qs:2: first_arg: expected \"context NAME\""},
        {d + "set first_arg buffer 0", "t.qs:2: buffer: 0 is out of range (1 to 16777216)"},
        {d + "set first_arg dbparm null", "t.qs:2: first_arg: dbparm takes a text, not null"},
        {d + "set first_arg record Nope", "t.qs:2: unknown record type \"Nope\" (known: ConnectRequest, AdminDialogRequest, TableEntry, ColumnEntry, IndexEntry, IndexDetailEntry, KeyEntry, ProcedureEntry, ForeignKeyEntry, DataTypeEntry, CatalogStyleEntry, HostColumnEntry, HostDateTime, HostLong, OuterJoinRequest, WherePredicate, ProfileControlInfo, ProfilePage, ProfileControl, OraColumnKey, DblibMessage)"},
        {d + "set first_arg record", "t.qs:2: record: expected a record type"},
        {d + "set first_arg record ConnectRequest nope=1", "t.qs:2: ConnectRequest has no field \"nope\""},
        {d + "set first_arg record ConnectRequest user", "t.qs:2: ConnectRequest: expected name=value, got \"user\""},
        {d + "set first_arg record ConnectRequest \"user=x\"", "t.qs:2: ConnectRequest: expected name=value, got \"\"user=x\"\""},
        {d + "set first_arg record ConnectRequest mode=70000", "t.qs:2: ConnectRequest.mode: 70000 is out of range (0 to 65535)"},
        {d + "set first_arg record ConnectRequest mode=", "t.qs:2: ConnectRequest.mode: expected a value"},
        {d + "set first_arg record ConnectRequest user=a user=b", "t.qs:2: ConnectRequest: user given twice"},
        {d + "set first_arg record ConnectRequest earlier_context=main", "t.qs:2: ConnectRequest.earlier_context: expected \"context NAME\""},
        {d + "set first_arg record ConnectRequest earlier_context=context nobody", "t.qs:2: unknown context \"nobody\""},
        {"send LOGIN", "t.qs:1: no driver: a driver line must come before this one"},
        {"set log_id scott", "t.qs:1: no driver: a driver line must come before this one"},
        {"context other", "t.qs:1: no driver: a driver line must come before this one"},
        {"driver ora99", "t.qs:1: unknown driver build \"ora99\" (known: ora73, ora72, ora71, mssql, ifx5, ibmdb2, test)"},
        {d + "driver ora73", "t.qs:2: a second driver line (the first is line 1)"},
        {d + "expect_sql \"SELECT 1\"", "t.qs:2: expect_sql before any command"},
        {d + "fetch FETCH limit 0", "t.qs:2: limit: 0 is out of range (1 to 2147483647)"},
        {d + "fetch FETCH upto 3", "t.qs:2: expected \"limit N\" after the command"},
        {d + "show result",
         "t.qs:2: expected \"show result RECORD\", \"show result list RECORD\", \"show row\", \"show variables\", "
         "\"show args FIELD\", \"show calls\", \"show inputs\", \"show syntax\", \"show queue\", \"show menus\", \"show windows\", \"show texts\" or \"show dialogs\""},
        {d + "show first_arg ConnectRequest",
         "t.qs:2: expected \"show result RECORD\", \"show result list RECORD\", \"show row\", \"show variables\", "
         "\"show args FIELD\", \"show calls\", \"show inputs\", \"show syntax\", \"show queue\", \"show menus\", \"show windows\", \"show texts\" or \"show dialogs\""},
        {d + "user click 1", "t.qs:2: a user line belongs to a dialog line before it, after the last send or fetch"},
        {d + "dialog 1103\nsend CONNECT\nuser click 1",
         "t.qs:4: a user line belongs to a dialog line before it, after the last send or fetch"},
        {d + "dialog 0", "t.qs:2: dialog template: 0 is out of range (1 to 65535)"},
        {d + "dialog", "t.qs:2: expected \"dialog TEMPLATE\" or \"dialog any\""},
        {d + "dialog any\nuser press 1", "t.qs:3: unknown user action \"press\" (type, replace, focus, click, enter, escape, "
                                         "close, select, toggle, double_click, answer)"},
        {d + "dialog any\nuser type 313", "t.qs:3: expected \"user type CONTROL TEXT\""},
        {d + "dialog any\nuser click 70000", "t.qs:3: control: 70000 is out of range (0 to 65535)"},
        {d + "dialog any\nuser enter now", "t.qs:3: unexpected \"now\""},
        {d + "dialog any\nuser select 104 [x]", "t.qs:3: item index: bad number \"x\""},
        {d + "dialog any\nuser answer MAYBE", "t.qs:3: unknown button \"MAYBE\" (OK, CANCEL, ABORT, RETRY, IGNORE, YES or NO)"},
        {d + "box", "t.qs:2: expected \"box BUTTON\""},
        {d + "expect dialog 1103 result", "t.qs:2: expected \"expect dialog TEMPLATE PROPERTY VALUE\""},
        {d + "expect dialog 1103 text 312 x", "t.qs:2: unknown dialog property \"text\" (result, ran_out, caption, control)"},
        {d + "expect dialog 1103 control 312 result 1",
         "t.qs:2: unknown control property \"result\" (text, enabled, check, selection)"},
        {d + "expect dialog 1103 control 1 enabled 3", "t.qs:2: enabled: 3 is out of range (0 to 2)"},
        {d + "expect box 0 text x", "t.qs:2: box: 0 is out of range (1 to 32767)"},
        {d + "expect box 1 owner 5", "t.qs:2: unknown box property \"owner\" (text, caption, style, answer)"},
        {d + "expect boxes", "t.qs:2: expected \"expect boxes N\""},
        {d + "show dialogs now", "t.qs:2: unexpected \"now\""},
        {d + "show result Nope", "t.qs:2: unknown record type \"Nope\""},
        {d + "set column_array 3", "t.qs:2: column_array: expected \"variables N\""},
        {d + "set column_list 0", "t.qs:2: column_list is the driver's answer: it cannot be set"},
        {d + "set column_array variables 0", "t.qs:2: variables: 0 is out of range (1 to 65535)"},
        {d + "set column_array variables 2 more", "t.qs:2: unexpected \"more\""},
        {d + "expect column_array 1",
         "t.qs:2: column_array cannot be expected: expect variable N VALUE compares a variable"},
        {d + "set first_arg args", "t.qs:2: args: expected NAME:TYPE=VALUE"},
        {d + "set first_arg args a:long:in=1",
         "t.qs:2: args: expected NAME:TYPE=VALUE or NAME:TYPE:out=VALUE, got \"a:long:in=1\""},
        {d + "set first_arg args :long=1", "t.qs:2: args: expected NAME:TYPE=VALUE or NAME:TYPE:out=VALUE, got \":long=1\""},
        {d + "set first_arg args a=1", "t.qs:2: args: expected NAME:TYPE=VALUE or NAME:TYPE:out=VALUE, got \"a=1\""},
        {d + "set first_arg args a:long=1 a:text=x", "t.qs:2: args: a given twice"},
        {d + "set first_arg args a:int=1",
         "t.qs:2: args: unknown type \"int\" (known: text, double, decimal, short, long, date, time, datetime)"},
        {d + "set first_arg args a:short=x", "t.qs:2: args: a: short value \"x\" is not a whole number from -32768 to 32767"},
        {d + "set first_arg args a:text=" + std::string(256, 'x'), "t.qs:2: args: a: text value is longer than 255 characters"},
        {d + "set third_arg arg a:long=1 b:long=2", "t.qs:2: arg: one argument only, got \"b:long=2\""},
        {d + "set first_arg blob 16777217", "t.qs:2: blob: 16777217 is out of range (0 to 16777216)"},
        {d + "set first_arg blob", "t.qs:2: blob: expected \"blob N [byte B | pattern TEXT]\""},
        {d + "set first_arg blob 10 byte 256", "t.qs:2: byte: 256 is out of range (0 to 255)"},
        {d + "set first_arg blob 10 pattern \"\"", "t.qs:2: blob: the pattern is empty"},
        {d + "set first_arg blob 10 fill 1",
         "t.qs:2: blob: expected \"byte B\" or \"pattern TEXT\" after the length, got \"fill\""},
        {d + "set first_arg blob 10 byte", "t.qs:2: blob: expected \"byte B\" or \"pattern TEXT\" after the length, got \"byte\""},
        {d + "expect variable 0 x", "t.qs:2: variable: 0 is out of range (1 to 65535)"},
        {d + "expect queue 0 owner 0", "t.qs:2: queue: 0 is out of range (1 to 2147483647)"},
        {d + "expect queue 1 owners 0", "t.qs:2: DblibMessage has no field \"owners\" (did you mean owner?)"},
        {d + "expect queue 1 owner", "t.qs:2: expected \"expect queue N FIELD VALUE\" or \"expect queue length N\""},
        {d + "expect queue length", "t.qs:2: expected \"expect queue length N\""},
        {d + "expect queue length -1", "t.qs:2: length: -1 is out of range (0 to 2147483647)"},
        {d + "show queue 1", "t.qs:2: unexpected \"1\""},
        {d + "expect variable 1", "t.qs:2: expected \"expect variable N VALUE\""},
        {d + "expect arg total", "t.qs:2: expected \"expect arg NAME VALUE\""},
        {d + "expect result_blob size 3", "t.qs:2: unknown result_blob check \"size\" (length, same)"},
        {d + "expect result_blob same text",
         "t.qs:2: same: expected an argument field (first_arg ... sixth_arg, result), got \"text\""},
        {d + "expect result_blob length 16777217", "t.qs:2: length: 16777217 is out of range (0 to 16777216)"},
        {d + "show args", "t.qs:2: expected \"show args FIELD\""},
        {d + "show args log_id", "t.qs:2: show args: expected an argument field (first_arg ... sixth_arg, result), got \"log_id\""},
        {d + "show variables 1", "t.qs:2: unexpected \"1\""},
        {"task 0", "t.qs:1: task: 0 is out of range (1 to 65535)"},
        {"server", "t.qs:1: expected \"server FILE\""},
    };
    for (const BadScript& c : cases) {
        // A new Script and error for each row keep one row's contexts, driver or message from
        // influencing the next.
        qshost_tool::Script script;
        std::string error;
        EXPECT_FALSE(qshost_tool::parse_script(c.text, "t.qs", &script, &error)) << c.text;
        // Equality also requires that a single bad line gives a single message with no newline
        // after it.
        EXPECT_EQ(error, c.message) << c.text;
    }
}

// One run shows every bad line, and a slip of the keys gets the name it
// probably meant.
TEST(ScriptLines, EveryMalformedLineIsReportedWithTheNearestName) {
    qshost_tool::Script script;
    std::string error;
    EXPECT_FALSE(qshost_tool::parse_script("driver ora73\nsend LOGN\nset log_id scott\nst log_pass tiger\n"
                                           "expect server_nme x\nsend COMMIT\nexpect calls maybe\n"
                                           "set first_arg record ConnectRequest uesr=1\n",
                                           "t.qs", &script, &error));
    // The messages come in script order, separated by newlines with none after the last. A
    // suggestion covers a missing letter (LOGN, LOGIN) as well as two swapped ones (uesr, user).
    // The calls check has a small fixed set of words and lists them instead of suggesting one.
    EXPECT_EQ(error,
              "t.qs:2: unknown command \"LOGN\" (did you mean LOGIN?)\n"
              "t.qs:4: unknown keyword \"st\" (did you mean set?)\n"
              "t.qs:5: unknown field \"server_nme\" (did you mean server_name?)\n"
              "t.qs:7: unknown calls check \"maybe\" (none, file)\n"
              "t.qs:8: ConnectRequest has no field \"uesr\" (did you mean user?)");
}

// The call and syntax checks read their numbers and texts; they need a
// command before them.
TEST(ScriptLines, CallAndSyntaxChecksAreRead) {
    using Kind = qshost_tool::Line::Kind;
    qshost_tool::Script script;
    std::string error;
    // "send COMMIT" comes first because the checks that follow are about the last command; the
    // call near the end of this test shows what happens without it.
    ASSERT_TRUE(qshost_tool::parse_script("driver ora73\nsend COMMIT\nshow calls\nexpect call 2 \"2 commit\"\n"
                                          "expect calls none\nexpect calls file\nexpect_sql none\nexpect_sql \"none\"\n"
                                          "show syntax\nexpect syntax 1 \"A\\r\\nB\"\nexpect syntax 1 piece 2 1 B\n",
                                          "t.qs", &script, &error))
        << error;
    const std::vector<qshost_tool::Line>& l = script.lines;
    // Eleven script lines give eleven entries, so the indexes below are the script's line numbers
    // less one.
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[2].kind, Kind::ShowCalls);
    EXPECT_EQ(l[3].kind, Kind::ExpectCall);
    EXPECT_EQ(l[3].index, 2u);
    // The number before the text goes to index. The quoted text is kept whole, including the 2 at
    // its start.
    EXPECT_EQ(l[3].sql, "2 commit");
    // The two words allowed after "expect calls" become separate kinds, so no text has to be
    // compared when the script runs.
    EXPECT_EQ(l[4].kind, Kind::ExpectNoCalls);
    EXPECT_EQ(l[5].kind, Kind::ExpectCallsFile);
    EXPECT_TRUE(l[6].no_sql);
    EXPECT_FALSE(l[7].no_sql);  // a quoted none is a statement
    EXPECT_EQ(l[8].kind, Kind::ShowSyntax);
    // The doubled backslashes in the C++ literal leave \r\n in the script, and the tokenizer turns
    // these into a real carriage return and newline.
    EXPECT_EQ(l[9].sql, "A\r\nB");
    // A piece of 0 means the line named none and the text is for the whole syntax.
    EXPECT_EQ(l[9].piece, 0u);
    // In "piece 2 1 B" the first number goes to piece, the second to value.bits and the last word
    // to sql.
    EXPECT_EQ(l[10].piece, 2u);
    EXPECT_EQ(l[10].value.bits, 1u);
    EXPECT_EQ(l[10].sql, "B");
    // The same script and error variables are used again, so the exact comparison also depends on
    // parse_script leaving nothing from the earlier call in the error.
    EXPECT_FALSE(qshost_tool::parse_script("driver ora73\nexpect call 1 x\n", "t.qs", &script, &error));
    EXPECT_EQ(error, "t.qs:2: expect call before any command");
}

// The syntax-list checks and the character widths: each form and the
// refusals of malformed ones.
TEST(ScriptLines, ListChecksAndWidthsAreRead) {
    using Kind = qshost_tool::Line::Kind;
    qshost_tool::Script script;
    std::string error;
    // The list checks come after "send LOGIN" because they too need a command before them. The
    // width line stands ahead of it and needs only the driver.
    ASSERT_TRUE(qshost_tool::parse_script("driver ifx5\nwidth \";\" 4\nsend LOGIN\nexpect list 1 \"A B\"\n"
                                          "expect list 2 line 3 \"  x\"\nexpect list 1 lines 5\n",
                                          "t.qs", &script, &error))
        << error;
    const std::vector<qshost_tool::Line>& l = script.lines;
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[1].kind, Kind::Width);
    // The width line has no members of its own: the character is stored in sql and the pixels in
    // value.bits.
    EXPECT_EQ(l[1].sql, ";");
    EXPECT_EQ(l[1].value.bits, 4u);
    EXPECT_EQ(l[3].kind, Kind::ExpectList);
    EXPECT_EQ(l[3].index, 1u);
    EXPECT_EQ(l[3].piece, 0u);
    EXPECT_EQ(l[3].sql, "A B");
    EXPECT_EQ(l[4].index, 2u);
    EXPECT_EQ(l[4].piece, 3u);
    // The leading blanks of a quoted text survive, so indentation can be part of what is compared.
    EXPECT_EQ(l[4].sql, "  x");
    // begin_hint marks the "lines N" form, whose number is in value.bits, and separates it from
    // the two forms that compare text.
    EXPECT_TRUE(l[5].begin_hint);
    EXPECT_EQ(l[5].value.bits, 5u);

    const std::pair<const char*, const char*> refused[] = {
        {"width ab 4", "t.qs:2: width: expected one character, got \"ab\""},
        {"width x", "t.qs:2: expected \"width CHARACTER PIXELS\""},
        {"expect list 1 x", "t.qs:2: expect list before any command"},
    };
    for (const auto& [line, message] : refused) {
        // All three rows share one error string, so a reader that appended to it instead of
        // replacing it would fail from the second row on.
        EXPECT_FALSE(qshost_tool::parse_script(std::string("driver ifx5\n") + line + "\n", "t.qs", &script, &error))
            << line;
        EXPECT_EQ(error, message) << line;
    }
}

// Whatever bytes a script holds, reading it answers; it never crashes.
TEST(ScriptLines, ArbitraryBytesNeverCrash) {
    // The seed is fixed and the standard defines this generator's output exactly, so every run
    // reads the same scripts and a failing round can be repeated.
    std::mt19937 random(7);
    // Single characters are drawn from this string, not words. The letters of the keywords are
    // mixed with the characters the tokenizer treats specially: quote, backslash, #, newline and
    // tab.
    const std::string alphabet = "driver ora73 set send fetch expect record ConnectRequest context main =\"\\#\n\t0x-9";
    for (int round = 0; round < 3000; ++round) {
        // The valid first line lets the random part reach the reading of other lines; without it
        // many would stop at the missing driver.
        std::string text = "driver ora73\n";
        // The length is 0 to 79 bytes. With 0 the script is the driver line alone.
        const int length = static_cast<int>(random() % 80);
        // About three bytes in four come from the alphabet and the rest can be any of the 256
        // values, zero bytes included, so std::string has to carry the length.
        for (int i = 0; i < length; ++i)
            text += random() % 4 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
        qshost_tool::Script script;
        std::string error;
        // Either answer is accepted, since some random scripts may be valid. The test asks only
        // that the call returns and that a refusal comes with a proper message.
        if (!qshost_tool::parse_script(text, "t.qs", &script, &error)) {
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the file name without scanning the rest.
            EXPECT_EQ(error.rfind("t.qs:", 0), 0u) << error;
        }
    }
}

}  // namespace
