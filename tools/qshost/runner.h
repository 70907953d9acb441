// Running a checked script against a driver and a simulated server, and
// printing what happened.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "db/common/context.h"
#include "platform/host/host_control.h"
#include "tools/qshost/host_values.h"
#include "tools/qshost/script.h"
#include "tools/qshost/text.h"

struct ColumnEntry;
struct StatementCache;
struct KeyTable;
struct ProcCallArgument;

namespace sim {
class Server;
struct JournalEntry;
}

namespace qshost_tool {

// Exit statuses of qshost.
inline constexpr int EXIT_PASSED = 0;
inline constexpr int EXIT_FAILED = 1;  // an expectation failed, or the server, the host or Windows saw misuse
inline constexpr int EXIT_ERROR = 2;   // a malformed script, server file or driver

inline constexpr size_t MAX_LIST_ITEMS = 1u << 20;  // a list longer than this is taken as a loop

class Runner {
public:
    // modules_dir: the folder that holds the driver builds.
    Runner(std::ostream& out, std::ostream& err, std::string modules_dir);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs the lines in order.  Answers EXIT_ERROR, with the reason on err,
    // when a server file or the driver cannot be loaded; the lines after it
    // do not run.
    int execute(const Script& script);
    // The end of a run: the last expect_sql check, the contexts freed, the
    // driver unloaded, the summary and the misuse checks.  Answers the exit
    // status of the whole run.
    int finish();

    // A context of the script by name, NULL when it has none of that name.
    DriverContext* context(const std::string& name) const;
    int commands() const { return commands_; }

    // The host's side of a result column: the buffer and status it gave
    // the column's entry.
    struct HostColumn {
        ColumnEntry* entry;
        std::vector<unsigned char> buffer;
        int32_t status = 0;
    };
    using HostColumns = std::vector<std::unique_ptr<HostColumn>>;
    // The column buffers of a context in column_list order, NULL when it has none.
    const HostColumns* host_columns(const DriverContext* ctx) const;

    // The host variables of a `set column_array variables N` line: the
    // entries, an indicator each, and the storage qshost gave them (blocks
    // that were replaced stay until the end, as a define may still point
    // to them).
    struct HostVariables {
        std::vector<HostColumnEntry> entries;
        std::vector<int32_t> indicators;
        std::vector<std::vector<unsigned char>> blocks;
        std::vector<int> block;  // per entry, its block in blocks, -1 for none
    };
    // The context's current variables, NULL when it has none.
    const HostVariables* variables(const DriverContext* ctx) const;
    int failures() const { return failures_; }

private:
    struct NamedContext {
        std::string name;
        DriverContext* ctx;
    };
    // An argument record the script made, and the name it gave it.
    struct MadeArg {
        std::string name;
        ProcCallArgument* record;
        uint32_t size;  // of its value block
    };
    struct MadeArgs {
        uint32_t address;  // what the field got: the list, or the record
        std::vector<MadeArg> args;
    };

    bool run_line(const Line& line);
    bool load_driver(const Line& line);
    bool load_server(const Line& line);
    void switch_context(const std::string& name);
    bool set_field(const Line& line);
    bool resolve(const Value& value, DriverContext* ctx, uint32_t* word);
    void* build_record(const Value& value, DriverContext* ctx);
    void send(uint16_t command);
    std::vector<std::string> dbparm_lines(DriverContext* ctx) const;
    void attach_columns(DriverContext* ctx);
    void attach_variables(DriverContext* ctx);
    std::string row_line(const DriverContext* ctx) const;
    std::string variables_line(const DriverContext* ctx) const;
    bool variable_value(const HostVariables& v, size_t i, ColumnText* value, int32_t* indicator) const;
    void expect_variable(const Line& line);
    void expect_shown(const Line& line, const std::string& what, const ColumnText& got);
    bool make_args(const Value& value, DriverContext* ctx, uint32_t* word);
    bool arg_value(const MadeArg& arg, ColumnText* value, int16_t* indicator, uint16_t* length) const;
    void show_args(const Line& line);
    void expect_arg(const Line& line);
    void expect_blob(const Line& line);
    void expect_column(const Line& line);
    void begin_command();
    void check_sql_left_over();
    std::string masked_difference(const std::string& wanted, const std::string& got) const;
    std::vector<std::string> call_lines(const std::vector<sim::JournalEntry>& entries) const;
    void show_calls();
    void show_inputs();
    void expect_call(const Line& line);
    void expect_calls_file(int line);
    void show_syntax();
    void expect_syntax(const Line& line);
    void report_syntax_list(const DriverContext* ctx, size_t from);
    void expect_list(const Line& line);
    void expect(const Line& line);
    void expect_field(const Line& line, const void* base, const std::string& label);
    void expect_trace(const Line& line);
    void expect_record(const Line& line);
    uint32_t list_item(uint32_t address, uint32_t n) const;
    bool make_window(const Value& value, uint32_t* word);
    void show_menus();
    void show_windows();
    void show_texts();
    std::string texts_line(const std::vector<std::string>& texts) const;
    std::string texts_at(uint32_t address) const;
    void expect_sql(const Line& line);
    void show(const Line& line);
    void report_dialogs(size_t records_before, size_t boxes_before);
    void end_command(int line);
    void show_dialogs();
    const win16::DialogRecord* find_dialog(uint16_t template_id) const;
    void expect_dialog(const Line& line);
    void expect_box(const Line& line);
    std::string record_line(const RecordType& type, const void* record) const;
    std::string record_fields(const RecordType& type, const void* record) const;
    void show_queue();
    void expect_queue_length(const Line& line);
    std::string context_label(uint32_t address) const;
    void collect_server_misuse();
    void release();
    bool error(int line, const std::string& reason);
    void failed(int line, const std::string& what);

    std::ostream& out_;
    std::ostream& err_;
    std::string modules_dir_;
    std::string script_name_;
    std::string script_folder_;

    qshost::Driver driver_{};
    mutable PointerNames pointers_;
    Masking masking_ = Masking::IdentifiedBy;  // the loaded build's, the most masking before
    std::vector<NamedContext> contexts_;
    NamedContext current_{"main", nullptr};
    std::vector<std::pair<DriverContext*, HostList*>> dbparm_lists_;
    // Per context, the buffers of the result columns in column_list order.
    std::map<const DriverContext*, HostColumns> host_columns_;
    // Per context, every set of variables it was given, the current one last.
    std::map<const DriverContext*, std::vector<std::unique_ptr<HostVariables>>> variables_;
    // Per context, the argument records the script made, in the order made.
    std::map<const DriverContext*, std::vector<MadeArgs>> made_args_;
    std::unique_ptr<sim::Server> server_;
    // The violations and unused rules of every server of the run.
    std::vector<std::string> server_violations_;
    std::vector<std::string> unused_rules_;

    int commands_ = 0;
    int failures_ = 0;
    // The statements of the last send or fetch line, and how many of them
    // expect_sql lines have consumed.
    std::vector<std::string> last_sql_;
    size_t sql_checked_ = 0;
    int last_expect_sql_line_ = 0;
    // The journal entries of the last send or fetch line and of the whole
    // run, and where the syntax statements of the last line begin.
    std::vector<sim::JournalEntry> last_calls_;
    std::vector<sim::JournalEntry> run_calls_;
    size_t syntax_mark_ = 0;
    // The statements the last line's commands appended to the syntax list
    // themselves, not through the syntax stream.
    std::vector<std::string> last_list_;
    size_t trace_mark_ = 0;
    // What set lines made for the driver: statement caches, key tables, host menus,
    // page windows and the controls each was given.
    std::vector<StatementCache*> caches_;
    std::vector<KeyTable*> key_tables_;
    std::vector<HMENU> menus_;
    std::vector<HWND> windows_;
    std::vector<std::vector<WindowControl>> window_controls_;
    int calls_file_line_ = 0;  // an expect calls file line, checked at the end
    std::string build_name_;
    // Dialog scripts and box answers for the next send or fetch line, and
    // where the records of the last one begin.
    std::vector<std::pair<uint16_t, std::vector<win16::UserAction>>> pending_dialogs_;
    std::vector<int> pending_boxes_;
    int pending_line_ = 0;
    size_t dialog_mark_ = 0;
    size_t box_mark_ = 0;
    bool released_ = false;
    std::string leaks_;          // the blocks left at the end of the run, empty when none
    std::vector<uint32_t> held_;  // every result a command answered: the host holds what it was handed
};

// Reads a NUL-terminated text at address without faulting on a bad
// address; false when it cannot be read.
bool read_text(uint32_t address, std::string* text);
// Copies size bytes at address; false when they cannot be read.
bool read_memory(uint32_t address, void* out, size_t size);

}  // namespace qshost_tool
