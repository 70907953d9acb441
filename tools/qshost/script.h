// Request scripts: reading a script into lines that are checked as a whole
// before any of them runs.  The format is described in the README ("Request scripts").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win16/win16_control.h"
#include "tools/qshost/host_values.h"
#include "tools/qshost/tables.h"

namespace qshost_tool {

// One blank-separated word of a line.  `raw` is as written; `text` has the
// quotes taken away and the escapes resolved.
struct Token {
    std::string raw;
    std::string text;
    bool quoted = false;  // some part of it was in quotes
};

// Splits a line into tokens; a '#' that starts a token ends the line.
bool tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error);

struct RecordValue;

// A control of a window value: "ID:CLASS[:TEXT]".
struct WindowControl {
    int id = 0;
    std::string class_name;  // upper case
    std::string text;        // a list or combo box: its items, separated by '|'
};

// The value of a set, an expect or a record field.
struct Value {
    enum class Form {
        Number,    // bits: the number as the field's width holds it
        Null,
        Text,      // text
        Context,   // text: the context's name
        DbParm,    // text: the DBParm text to parse
        Buffer,    // bits: its size
        PoolText,  // text
        Record,    // record, fields
        Values,    // binds: a host list of BindValue records
        Field,     // bits: the offset of the argument field whose value it takes when the line runs
        List,      // items: the offsets of the argument fields whose values the list holds when the line runs
        KeyTable,  // items: the same for a key table, keyed by the text each record points to at its start
        Variables, // bits: how many host variables
        Args,      // args: a host list of ProcCallArgument records
        Arg,       // args: one ProcCallArgument record, args[0]
        Blob,      // bits: the length; text: the bytes repeated to fill it (empty: zeros)
        Pool,      // the context's pool
        Cache,     // bits: the size of a new statement cache
        Menu,      // a new host menu
        Window,    // controls: a new page window with these controls
    };
    Form form = Form::Number;
    uint32_t bits = 0;
    std::string text;
    const RecordType* record = nullptr;
    std::vector<RecordValue> fields;
    std::vector<BindRequest> binds;
    std::vector<uint32_t> items;
    std::vector<ArgumentRequest> args;
    std::vector<WindowControl> controls;
};

struct RecordValue {
    const FieldDesc* field;
    Value value;
};

// What a dialog, user, box, show dialogs or expect dialog/box(es) line says.
struct DialogLine {
    // ExpectDialog: result, ran_out, caption, or for a control text,
    // enabled, check, selection; ExpectBox: text, caption, style, answer.
    enum class Property { None, Result, RanOut, Caption, Text, Enabled, Check, Selection, Style, Answer };
    uint16_t template_id = 0;     // Dialog, ExpectDialog; 0 for any
    win16::UserAction action;     // User
    int button = 0;               // Box
    Property property = Property::None;
    int control = 0;              // ExpectDialog of a control
    int box = 0;                  // ExpectBox: 1 for the first box of the command
};

struct Line {
    enum class Kind {
        Driver, Server, Context, Task, Set, Send, Fetch, Expect, ExpectColumn, ExpectSql, Show, ShowRow,
        Dialog, User, Box, ShowDialogs, ExpectDialog, ExpectBox, ExpectBoxes,
        ShowVariables, ExpectVariable, ShowArgs, ExpectArg, ExpectBlob,
        ShowCalls, ShowInputs, ExpectCall, ExpectNoCalls, ExpectCallsFile, ShowSyntax, ExpectSyntax,
        Ini, ExpectTrace, ExpectRecord, ShowMenus, ShowWindows, ShowTexts, ShowQueue, ExpectQueueLength,
        Width, ExpectList
    };
    Kind kind = Kind::Driver;
    int number = 0;
    const DriverBuild* build = nullptr;  // Driver
    std::string name;                    // Server: the file as written; Ini: the section; ExpectRecord: "variable", "queue" or empty; Context: the name; ExpectColumn: the column;
                                         // ExpectArg: the argument
    uint32_t index = 0;                  // ExpectVariable, ExpectCall, ExpectSyntax, ExpectTrace: from 1;
                                         // ExpectRecord: the list item, variable or queued record from 1, 0 for the
                                         // record at result
    uint32_t piece = 0;                  // ExpectSyntax: the piece from 1, 0 for the statement's text;
                                         // ExpectList: the line from 1, 0 for the statement's text
    bool begin_hint = false;             // ExpectSyntax: value.bits is the stream's begin hint;
                                         // ExpectList: value.bits is the statement's count of lines
                                         // Width: value.bits the pixels of the character sql[0]
    uint16_t task = 0;
    uint16_t command = 0;                // Send, Fetch
    uint32_t limit = 0;                  // Fetch
    const FieldDesc* field = nullptr;    // Set, Expect; ShowArgs: the argument field
    Value value;                         // Set, Expect; ExpectColumn, ExpectVariable, ExpectArg: Null or Text;
                                         // ExpectBlob: Number (length) or Field (same)
    std::string sql;                     // ExpectSql (none: no_sql); ExpectCall, ExpectSyntax, ExpectTrace: the wanted
                                         // text; Ini: the key
    bool no_sql = false;                 // ExpectSql: expect_sql none
    bool show_list = false;              // Show
    bool show_key_table = false;         // Show: the result is a key table
    const RecordType* record = nullptr;  // Show, ExpectRecord
    DialogLine dialog;                   // the dialog lines; the wanted value of an expect is in value
};

struct Script {
    std::string name;  // the file as given, for messages
    std::vector<Line> lines;
};

inline constexpr uint32_t DEFAULT_FETCH_LIMIT = 10000;
inline constexpr uint32_t MAX_BUFFER_SIZE = 16u << 20;  // also the longest blob
inline constexpr uint32_t MAX_VARIABLES = 65535;

// Reads a whole script.  When a line is malformed answers false with one
// "NAME:LINE: reason" line in error for each malformed line.
bool parse_script(std::string_view text, const std::string& name, Script* script, std::string* error);

// "LOGIN", or the number for a code no driver acts on.
std::string command_label(uint16_t code);

// "IDOK" ... "IDNO" for a message-box answer, or its number.
std::string button_label(int button);

}  // namespace qshost_tool
