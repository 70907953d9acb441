// The library's state shared by its parts: connections with their name
// registries, the call frame that writes the SQLCA and the journal entry,
// and the value conversions.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/esql/esql.h"
#include "platform/esql/esql_control.h"
#include "platform/sim/sim.h"

namespace esql::detail {

inline constexpr const char* kFace = ESQL_FACE;

// A prepared statement, or the text of a static cursor.  The reply the
// server gave at PREPARE answers the first execution; every later one asks
// the server again.
struct Statement {
    std::string text;
    bool database = false;  // "database ?": opens the database named by the input
    std::shared_ptr<const sim::Reply> reply;
    bool reply_used = false;
};

struct Cursor {
    std::string statement;  // the prepared statement's name; empty for a static cursor
    Statement own;          // a static cursor's statement
    bool scroll = false;
    bool open = false;
    std::shared_ptr<const sim::Reply> reply;  // while open
    size_t position = 0;                      // 0 before the first row, rows + 1 after the last
    int32_t fetched = 0;
};

struct Connection {
    int session = 0;
    bool closed = false;
    std::map<std::string, Statement> statements;
    std::map<std::string, Cursor> cursors;
    bool has_database = false;
    sim::DatabaseTraits traits;
    bool in_transaction = false;
};

sim::Server* server();
Connection* current_connection();
std::vector<Connection*> open_connections();

// One embedded operation: clears the SQLCA, checks for a server and a
// current connection and for a scripted fault, and journals the call with
// the SQLCA's outcome when it ends.
class Operation {
public:
    Operation(const char* name, std::string detail);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    // The connection to work on, or NULL when the operation already failed.
    Connection* connection() const { return connection_; }
    void add_inputs(std::vector<sim::Input> inputs) { inputs_ = std::move(inputs); }
    void note(const std::string& text);

private:
    const char* name_;
    std::string detail_;
    Connection* connection_ = nullptr;
    std::vector<sim::Input> inputs_;
};

// A journal entry for a call that is no embedded operation.
void record_call(const char* name, std::string detail, int64_t answer, std::vector<sim::Input> inputs = {});
void record_service(const char* name, std::string detail, int64_t answer);

// The SQLCA outcomes.
void fail(int32_t sqlcode, const std::string& sqlerrm = {}, int32_t isam = 0);
void fail(const sim::Error& error);
void set_warning(int index);
void set_warnings(const std::string& digits);
void violation(const std::string& text);

// Error texts learnt from the server's errors.
void learn_error_text(const sim::Error& error);

// Values: an item's input value, and a value written into an output item;
// true when the value was cut to the item.  A text a DATETIME or INTERVAL
// item cannot read sets ESQL_ERR_BAD_VALUE.
std::vector<sim::Input> inputs_of(const EsqlDescriptor* input);
sim::Value input_value(const EsqlItem& item);
bool write_value(const EsqlItem& item, const sim::Value& value, const sim::Column& column);
// The item type DESCRIBE reports for a column, and its length.
uint16_t sql_type_of(const sim::Column& column);
uint16_t sql_length_of(const sim::Column& column);
bool known_item_type(uint16_t type);
void forget_locator_buffers();
int live_locator_buffers();
void forget_null_marks();

EsqlDescriptor* new_descriptor(const std::vector<sim::Column>& columns);
bool closes_cursors_at_transaction_end();
bool scroll_truncation_in_warn2();
const sim::DateTime& today();

// Dates and datetimes.
int32_t day_number(int year, int month, int day);
void civil_date(int32_t day_number, int* year, int* month, int* day);
EsqlDateTime datetime_of(const sim::DateTime& date, uint16_t qualifier);
std::string datetime_text(const EsqlDateTime& value);

}  // namespace esql::detail
