// The client's state shared by its parts: the process's one database
// connection, the package sections, the request being built, the SQLCA
// outcomes, the journal and the value conversions.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cae/cae.h"
#include "platform/cae/cae_control.h"
#include "platform/sim/sim.h"

namespace cae::detail {

inline constexpr const char* kFace = CAE_FACE;

// What a package section holds, as its definition on the server says.
enum class SectionKind { Transaction, Prepared, Immediate, Cursor };

struct SectionDefinition {
    SectionKind kind = SectionKind::Cursor;
    bool hold = false;         // its cursor stays open at COMMIT
    bool executes = false;     // a cursor section that also takes EXECUTE
    const char* cursor = "";   // the name positioned statements give its cursor
};

// The definition of a package's section; NULL when it has none.
const SectionDefinition* section_definition(const std::string& package, int section);

// A section's run-time state on the database in use.
struct Section {
    std::string text;  // the prepared statement; empty when none
    std::shared_ptr<const sim::Reply> reply;  // the server's answer at PREPARE, for the first execution
    bool reply_used = false;
    bool open = false;
    bool after_end = false;  // FETCH answered 100
    sim::Exchange cursor;    // while open
};

// A runtime descriptor (1 input, 2 output) of the request being built.
struct Variable {
    int16_t type = 0;
    int16_t length = 0;
    void* address = nullptr;
    int16_t* indicator = nullptr;
    bool set = false;
};
struct Descriptor {
    uint16_t statement_number = 0;
    std::vector<Variable> variables;
};

struct Request {
    bool started = false;
    CaeSqlca* sqlca = nullptr;
    std::string creator;  // blanks trimmed
    std::string package;  // blanks trimmed
    std::string token;
    std::string text;
    bool text_set = false;
    std::map<uint16_t, Descriptor> descriptors;
    CaeSqlda* sqlda = nullptr;
};

// The database connection of the process.
struct Connection {
    int session = 0;
    std::string alias;
    std::string database;  // its name in the directory entry
    std::string product;                 // SQLERRP while in use
    bool uncommitted = false;            // a statement ran since the last COMMIT or ROLLBACK
    std::map<std::string, std::map<int, Section>> sections;  // by package
};

// Texts: lower-cased, compared without regard to case, shown in quotes.
std::string lower(std::string text);
bool same_ignoring_case(const std::string& a, const std::string& b);
std::string quoted(const std::string& text);

sim::Server* server();
// The server's description of a database, looked up anew each time as a
// test may change it; NULL when it has none.
const sim::ClientDatabase* client_database(const std::string& name);
// The database in use, NULL when none.
Connection* connection();
Request& request();

// The SQLCA: reset as every call and service begins, then its outcome.
void begin_sqlca(CaeSqlca* sqlca);
void fail(CaeSqlca* sqlca, int32_t sqlcode, const std::vector<std::string>& tokens = {}, const char* sqlstate = nullptr);
void fail(CaeSqlca* sqlca, const sim::Error& error);
void set_tokens(CaeSqlca* sqlca, const std::vector<std::string>& tokens);
void set_warning(CaeSqlca* sqlca, int index);

void violation(const std::string& text);
// A journal entry for one call, under its ordinal and role.
void record(const char* name, std::string detail, int64_t answer, std::vector<sim::Input> inputs = {});
// The scripted fault of a call, if any.
std::optional<sim::Error> fault(const char* name);

// Message texts learnt from the server's errors.
void learn_text(const sim::Error& error);
std::optional<std::string> message_text_for(int32_t sqlcode);

// Whether a section's cursor stays open at COMMIT.
bool held(const std::string& package, int section);
void note_statement(const std::string& package, int section, uint16_t call_type, const std::string& text);

// Closes every cursor of the connection (all, or those not held).
void close_cursors(Connection& c, bool keep_held);

// Values.  read_input: a descriptor 1 variable's value, nullopt when its
// bytes hold none of its type.  write_output:
// writes a value into a variable; answers 0, or the SQLCODE of a failed
// conversion, with *cut set when the value was cut.
std::optional<sim::Value> read_input(const Variable& variable);
int32_t write_output(const Variable& variable, const sim::Value& value, const sim::Column& column, bool* cut);
// Characters into a fixed field, blank-padded; true when cut.
bool put_fixed(char* out, size_t size, const std::string& text);
// What DESCRIBE reports for a column.
int16_t sql_type_of(const sim::Column& column);
int16_t sql_length_of(const sim::Column& column);
// The shown form of a value of a type, for the journal.
std::string shown_value(const sim::Value& value);

const Fidelity& current_fidelity();

}  // namespace cae::detail
