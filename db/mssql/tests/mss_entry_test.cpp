// The dispatch entry: its guards, where every command code goes and with
// what arguments, and the answers it gives itself.  The switches run over
// recording handlers, so that a code sent to the wrong handler, or to one
// with the wrong argument, shows even while the handler does nothing.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/tests/driver_test_support.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_registry.h"
#include "db/mssql/mss_routing.h"

namespace {

// Kept at file scope because the recording handlers are static functions with no object to write
// to. A test that uses send() directly adds to whatever is already here, while call_of() starts
// from an empty list.
std::vector<std::string> handler_calls;
// What every recording handler does to the context after noting its call.
std::function<void(DriverContext*)> handler_effect;

char procedure_name[] = "sp_orders";
// Static storage gives the record an address that stays the same for the whole run. The routing
// table relies on that: it expects the address as a number in the call of code 59 and as the
// result of code 106.
uint16_t limits_record[12];

// Picks the notation from the static type of the argument. A string is quoted, so a null string,
// shown as NULL without quotes, can't be confused with the text "NULL". No branch returns an empty
// string, and record() depends on that to place its commas.
template <typename T>
std::string argument_text(const DriverContext* ctx, T value) {
    if constexpr (std::is_same_v<T, const char*>) {
        return value ? "\"" + std::string(value) + "\"" : "NULL";
    } else if constexpr (std::is_pointer_v<T>) {
        // A pointer is named after the context field that holds the same address; it is not
        // dereferenced, so fields may hold made-up values such as 0x3000. The first match wins, so
        // the three fields need different values or the wrong name is shown.
        const uint32_t address = u32_from_ptr(value);
        if (address == ctx->first_arg) return "first_arg";
        if (address == ctx->third_arg) return "third_arg";
        if (address == ctx->fourth_arg) return "fourth_arg";
        // An address found in none of the three fields becomes "?", which no expected call
        // contains, so a stray pointer fails the comparison.
        return address ? "?" : "NULL";
    } else if constexpr (std::is_same_v<T, char>) {
        // Without its own branch a char would go to std::to_string and 'f' would show as 102.
        // Starting from a std::string makes the + append the character instead of moving a
        // pointer.
        return std::string("'") + value + "'";
    } else {
        return std::to_string(value);
    }
}

// The fold over the comma operator runs from left to right, so the arguments appear in call order.
// A separator is added once the string is no longer empty: "select 1" and 7 give
// mss_execute("select 1", 7).
template <typename... A>
void record(const char* name, DriverContext* ctx, A... args) {
    std::string arguments;
    ((arguments += (arguments.empty() ? "" : ", ") + argument_text(ctx, args)), ...);
    handler_calls.push_back(std::string(name) + "(" + arguments + ")");
    // Runs after the call has been noted, so an effect that changes the context can't alter the
    // recorded arguments. The test for emptiness is needed because calling an empty std::function
    // throws.
    if (handler_effect) handler_effect(ctx);
}

// The handler list macro generates one recorder per name, so a handler added to the list gets its
// recorder here without further work. As templates they accept whatever the routing passes; a
// string literal arrives as const char* and 'f' stays a char, which is what argument_text()
// chooses by.
struct RecordingHandlers {
#define MSS_RECORDING_HANDLER(name)                                \
    template <typename... A>                                       \
    static int16_t name(DriverContext* ctx, A... args) {           \
        record(#name, ctx, args...);                               \
        return 0;                                                  \
    }
    MSS_HANDLER_LIST(MSS_RECORDING_HANDLER)
#undef MSS_RECORDING_HANDLER
};

// Joins the driver's own entry table with the recording handlers, so the guards and the status
// handling under test are the real ones and just the handlers are replaced.
int16_t recording_entry(DriverContext* ctx) noexcept {
    return drv_entry<mss_entry_table, mss_route<RecordingHandlers>>(ctx);
}

class MssEntryTest : public DriverTest {
protected:
    MssEntryTest() : DriverTest(recording_entry) {}
    // The globals outlive a test object. One test stores an effect that refers to a local vector,
    // and if that effect were still set when the next test sent a command, it would write to a
    // vector that no longer exists.
    void SetUp() override {
        DriverTest::SetUp();
        handler_calls.clear();
        handler_effect = nullptr;
    }
    // The fields the host fills before a command, with values the handlers'
    // arguments can be told apart by.
    void fill_arguments() {
        qshost::set_text(ctx_, &ctx_->text, "select 1");
        ctx_->word_arg = 7;
        // Fills the twelve words with 0xABAB, so a word that the entry leaves alone can be told
        // from one it sets to 0.
        std::memset(limits_record, 0xAB, sizeof limits_record);
        ctx_->first_arg = u32_from_ptr(limits_record);
        ctx_->second_arg = u32_from_ptr(procedure_name);
        // The two numbers are tags, not addresses of anything. They must differ from each other
        // and from the address of limits_record, or argument_text() would report one field under
        // the name of another.
        ctx_->third_arg = 0x3000;
        ctx_->fourth_arg = 0x4000;
    }
    // The call each command made, "" for none.
    std::string call_of(uint16_t command) {
        // Clearing and refilling before the command makes the calls independent of each other:
        // what an earlier command recorded or changed in the argument fields does not show in this
        // one. A test that needs a different argument must therefore use send() itself.
        handler_calls.clear();
        fill_arguments();
        send(command);
        std::string calls;
        // Several calls are joined with "; ", so a code that ran two handlers can't match an
        // expectation that names one.
        for (const std::string& c : handler_calls) calls += (calls.empty() ? "" : "; ") + c;
        return calls;
    }
};

// What a code does: the handler it reaches with its arguments, or the
// answer the entry gives in result.
struct Routing {
    // Both fields can be set together. Code 276 expects mss_max_identity() and result 1; the
    // recorder writes no result, so that 1 must come from the entry.
    std::string call;
    uint32_t result = 0;
};
// The result of a painter table: its address (its texts are checked below).
constexpr uint32_t kTableAddress = 0xFFFFFFFF;

std::map<uint16_t, Routing> expected_routing() {
    // Keyed by plain numbers, so an expectation does not move along when a command constant gets
    // another value. If a code were listed twice here, the map would keep the first row and drop
    // the second without notice.
    std::map<uint16_t, Routing> r = {
        {1, {"mss_exec_text(\"commit tran\")"}},
        {3, {"mss_use_database()"}},
        {4, {"mss_disconnect()"}},
        {5, {"mss_execute(\"select 1\", 1)"}},
        {6, {"mss_exec_text(\"rollback tran\")"}},
        {7, {"mss_list_tables()"}},
        {8, {"mss_list_tables()"}},
        {9, {"mss_describe_columns()"}},
        {10, {"mss_list_indexes()"}},
        {12, {"mss_type_list_select()"}},
        {13, {"mss_type_list_read()"}},
        {14, {"mss_type_text()"}},
        {15, {"mss_type_from_dblib()"}},
        {16, {"mss_type_list_fill()"}},
        {17, {"mss_type_max_length()"}},
        {19, {"mss_check_identifier()"}},
        {20, {"mss_list_databases()"}},
        {21, {"mss_execute(\"select 1\", 7)"}},
        {22, {"mss_describe_results()"}},
        {23, {"mss_fetch_row()"}},
        {25, {"mss_bind_results()"}},
        {30, {"mss_procedure_parameters()"}},
        {35, {"mss_connect()"}},
        {37, {"mss_type_host_code()"}},
        {38, {"drv_row_count()"}},
        {39, {"mss_type_default_length()"}},
        {42, {"mss_is_catalog_table()"}},
        {45, {"mss_write_attributes()"}},
        {47, {"mss_is_catalog_column()"}},
        {49, {"mss_datetime_literal()"}},
        {53, {"mss_result_column_count()"}},
        {54, {"mss_describe_result_array()"}},
        {55, {"mss_bind_result_array()"}},
        {56, {"mss_fetch_result_array()"}},
        {57, {"drv_run_admin_dialog()"}},
        {58, {"mss_exec_text(\"begin tran\")"}},
        {59, {"mss_object_id(\"select 1\", " + std::to_string(u32_from_ptr(limits_record)) + ")"}},
        {60, {"mss_delete_attributes(0)"}},
        {61, {"mss_index_key_columns()"}},
        {64, {"mss_describe_one_column()"}},
        {67, {"mss_connect_prompt()"}},
        {70, {"drv_list_tables_with_attributes()"}},
        {71, {"mss_cancel()"}},
        {72, {"mss_add_admin_menu()"}},
        {73, {"mss_list_procedures()"}},
        {74, {"mss_procedure_text()"}},
        {75, {"mss_select_result_set(\"select 1\")"}},
        {76, {"mss_syntax_check(\"select 1\")"}},
        {84, {"drv_outer_join_text()"}},
        {88, {"mss_execute(\"select 1\", 1)"}},
        {89, {"mss_read_catalog_lists('f')"}},
        {90, {"mss_read_catalog_lists('v')"}},
        {96, {"drv_next_result_set()"}},
        {97, {"mss_view_text()"}},
        {98, {"drv_query_plan()"}},
        {99, {"mss_new_timestamp()"}},
        {106, {"", u32_from_ptr(limits_record)}},
        {116, {"mss_clone_connection()"}},
        {117, {"mss_fetch_row_or_next_result()"}},
        {120, {"mss_select_blob()"}},
        {121, {"mss_update_blob()"}},
        {139, {"mss_create_table_text()"}},
        {140, {"mss_create_index_text()"}},
        {141, {"mss_rename_table_text()"}},
        {142, {"mss_rename_column_text()"}},
        {143, {"mss_alter_default()"}},
        {145, {"mss_drop_index_text()"}},
        {147, {"mss_add_column_text()"}},
        {148, {"mss_drop_table_text()"}},
        {150, {"mss_delete_attributes(1)"}},
        {153, {"mss_purge_catalog()"}},
        {164, {"mss_cursor_fetch(1)"}},
        {165, {"mss_cursor_fetch(3)"}},
        {166, {"mss_cursor_fetch(4)"}},
        {167, {"mss_cursor_fetch(5)"}},
        {168, {"mss_cursor_fetch(6)"}},
        {170, {"mss_apply_dbparm(first_arg)"}},
        {171, {"mss_get_user_name()"}},
        {182, {"mss_has_primary_key()"}},
        {194, {"mss_datetime_allowed()"}},
        {199, {"mss_primary_key_columns()"}},
        {200, {"mss_foreign_keys()"}},
        {205, {"mss_primary_key_text()"}},
        {206, {"mss_alter_primary_key()"}},
        {208, {"mss_foreign_key_text()"}},
        {209, {"mss_alter_foreign_keys(first_arg, fourth_arg)"}},
        {210, {"mss_referencing_tables()"}},
        {215, {"mss_read_catalog_lists('e')"}},
        {217, {"drv_write_edit_styles()"}},
        {218, {"mss_delete_edit_style()"}},
        {238, {"mss_parse_where()"}},
        {248, {"mss_rpc_call(\"sp_orders\", first_arg, third_arg)", 1}},
        {249, {"", 1}},
        {252, {"mss_type_list_for_host()"}},
        {268, {"mss_get_user_name()"}},
        {276, {"mss_max_identity()", 1}},
        {283, {"mss_default_keywords()"}},
        {294, {"mss_is_ignorable_error()"}},
        // Without a connection: the catalog owner "dbo" (its text is checked
        // below), and no static binding.
        {94, {"", kTableAddress}},
        // The painter tables.
        {28, {"", kTableAddress}},
        {29, {"", kTableAddress}},
        {184, {"", kTableAddress}},
        {185, {"", kTableAddress}},
        // The entry's own limits.
        {122, {"", 30}},
        {123, {"", 30}},
        {124, {"", 28}},
        {125, {"", 38}},
        {126, {"", 16}},
        {169, {"", 3999}},
        {225, {"", 4}},
    };
    // Codes answered with a plain yes: no handler, result 1. The assignment replaces a row that
    // already exists, so a code that gains a handler must be taken out of this list as well as
    // added above, or its handler row is lost.
    for (uint16_t yes : {77, 79, 80, 81, 82, 83, 86, 87, 95, 100, 101, 103, 112, 115, 135, 136, 137, 156, 173, 192,
                         193, 240, 279, 127, 128, 157, 158, 159, 163, 195, 196, 197, 198, 203, 212, 269, 277, 278, 280,
                         281, 282})
        r[yes] = {"", 1};
    // The no-answers need no rows: they leave result 0 like any code
    // without an entry (2, 11, 26, 43, 102 and 144, 149 among them).
    return r;
}

TEST_F(MssEntryTest, EveryCodeReachesItsHandlerWithItsArgumentsOrAnswersItself) {
    const std::map<uint16_t, Routing> routing = expected_routing();
    // Goes 20 codes past the highest command to cover numbers the entry doesn't know. They have no
    // row, so they must run nothing and leave result 0 and status 0.
    for (uint32_t code = 0; code <= CMD_HIGHEST + 20u; ++code) {
        SCOPED_TRACE("command " + std::to_string(code));
        const auto row = routing.find(static_cast<uint16_t>(code));
        const Routing expected = row == routing.end() ? Routing{} : row->second;
        // Values that differ from the expected ones, so that the zeros checked below prove a reset
        // by the entry and not a context that was zero all along.
        ctx_->return_code = 5;
        ctx_->sql_code = -9;
        const std::string call = call_of(static_cast<uint16_t>(code));
        if (code == CMD_NOTIFY_SQL || code == CMD_FREE_BINDS || code == CMD_FREE_CURSOR) {
            // Bookkeeping: nothing runs and the status before it stays.
            EXPECT_EQ(call, "");
            EXPECT_EQ(+ctx_->return_code, 5);
            continue;
        }
        EXPECT_EQ(call, expected.call);
        // The address of a table isn't known in advance, so being non-zero is enough here. The
        // texts behind it are compared in the tests that follow.
        if (expected.result == kTableAddress)
            EXPECT_NE(+ctx_->result, 0u);
        else
            EXPECT_EQ(+ctx_->result, expected.result);
        EXPECT_EQ(+ctx_->return_code, 0);
        // The blob write's handler sets the SQL code; the recording one leaves it.
        EXPECT_EQ(+ctx_->sql_code, code == CMD_WRITE_BLOB ? -9 : 0);
    }
    // The largest value a 16-bit command can hold, far outside the loop, must not reach a handler
    // either.
    EXPECT_EQ(call_of(0xFFFF), "");
}

TEST_F(MssEntryTest, TheTableListingPassesNoTableNameAndTheTableLookUpKeepsIt) {
    std::vector<std::string> texts;
    // Both commands reach mss_list_tables() without arguments, so their recorded calls look the
    // same. The difference lies in ctx->text at the moment the handler runs, and the effect copies
    // it then.
    handler_effect = [&](DriverContext* ctx) { texts.push_back(ctx->text ? ctx->text : "NULL"); };
    call_of(CMD_LIST_TABLES);
    call_of(CMD_GET_TABLE);
    EXPECT_EQ(texts, (std::vector<std::string>{"NULL", "select 1"}));
}

// One command sent in one state, with the status of an earlier command
// still in the context.
struct EntryCase {
    // The fields up to handler_effect describe the situation, those after it what must be found
    // afterwards. An expected sql_code of -7 means that the entry did not write it, since that is
    // the value planted before the command.
    const char* what;
    uint16_t command;
    uint16_t async_state;
    std::function<void(DriverContext*)> handler_effect;
    std::string call;
    int32_t return_code;
    uint32_t result;
    std::string message;
    int32_t sql_code;
    uint16_t async_state_after;
};

TEST_F(MssEntryTest, GuardsStatusAndSqlCodeAsATable) {
    const char* rows_pending = "Only cancel command is allowed when the rows are pending.";
    const char* response_pending = "Only cancel command is allowed when the response from the server is pending.";
    // Recording handlers return 0, so a failure has to travel through return_code in the context.
    // The code is captured by value because the returned function is called long after this lambda
    // has finished.
    auto fails = [](int32_t code) { return [code](DriverContext* ctx) { ctx->return_code = code; }; };
    // Expected SQL codes follow the return code: 0 gives 0, the two end-of-data statuses 1 and 3
    // give 100, and other failures such as 208 or -1 give -1. A command refused by a guard keeps
    // the old SQL code. The kept status 3 of the trace therefore still produces 100. A cancel
    // takes pending rows to idle; with a reply pending it goes to cancelling when it succeeds and
    // to idle when it fails.
    const std::vector<EntryCase> cases = {
        {"fetch while rows are pending", CMD_FETCH, ASYNC_ROWS_PENDING, nullptr, "mss_fetch_row()", 0, 0, "", 0,
         ASYNC_ROWS_PENDING},
        {"host-variable fetch while rows are pending", CMD_FETCH_NEXT, ASYNC_ROWS_PENDING, nullptr,
         "mss_fetch_result_array()", 0, 0, "", 0, ASYNC_ROWS_PENDING},
        {"execute while rows are pending", CMD_EXECUTE, ASYNC_ROWS_PENDING, nullptr, "", 999, 0, rows_pending, -7,
         ASYNC_ROWS_PENDING},
        {"cancel while rows are pending", CMD_CANCEL, ASYNC_ROWS_PENDING, nullptr, "mss_cancel()", 0, 0, "", 0,
         ASYNC_IDLE},
        {"execute while the reply is pending", CMD_EXECUTE, ASYNC_RESPONSE_PENDING, nullptr, "", 999, 0,
         response_pending, -7, ASYNC_RESPONSE_PENDING},
        {"fetch while the reply is pending", CMD_FETCH, ASYNC_RESPONSE_PENDING, nullptr, "", 999, 0, response_pending,
         -7, ASYNC_RESPONSE_PENDING},
        {"cancel that succeeds while the reply is pending", CMD_CANCEL, ASYNC_RESPONSE_PENDING, nullptr, "mss_cancel()",
         0, 0, "", 0, ASYNC_CANCELLING},
        {"cancel that fails while the reply is pending", CMD_CANCEL, ASYNC_RESPONSE_PENDING, fails(-1), "mss_cancel()",
         -1, 0, "", -1, ASYNC_IDLE},
        {"cancel with nothing pending", CMD_CANCEL, ASYNC_IDLE, nullptr, "mss_cancel()", 0, 0, "", 0, ASYNC_IDLE},
        {"anything while cancelling", CMD_CANCEL, ASYNC_CANCELLING, nullptr, "", 0, 0, "", -7, ASYNC_CANCELLING},
        {"a constant answer while cancelling", CMD_MAX_NAME_LENGTH, ASYNC_CANCELLING, nullptr, "", 0, 0, "", -7,
         ASYNC_CANCELLING},
        {"the trace keeps the earlier status", CMD_NOTIFY_SQL, ASYNC_IDLE, nullptr, "", 3, 9, "earlier", 100,
         ASYNC_IDLE},
        {"the trace while cancelling", CMD_NOTIFY_SQL, ASYNC_CANCELLING, nullptr, "", 3, 9, "earlier", -7,
         ASYNC_CANCELLING},
        {"cursor release keeps the earlier status", CMD_FREE_CURSOR, ASYNC_IDLE, nullptr, "", 3, 9, "earlier", 100,
         ASYNC_IDLE},
        {"no more rows", CMD_FETCH, ASYNC_IDLE, fails(STATUS_NO_MORE_ROWS), "mss_fetch_row()", 1, 0, "", 100,
         ASYNC_IDLE},
        {"no more result sets", CMD_NEXT_RESULT_SET, ASYNC_IDLE, fails(STATUS_NO_MORE_RESULTS),
         "drv_next_result_set()", 3, 0, "", 100, ASYNC_IDLE},
        {"a server error", CMD_EXECUTE, ASYNC_IDLE, fails(208), "mss_execute(\"select 1\", 1)", 208, 0, "", -1,
         ASYNC_IDLE},
        {"the blob write sets its own SQL code", CMD_WRITE_BLOB, ASYNC_IDLE,
         [](DriverContext* ctx) { ctx->sql_code = 42; }, "mss_update_blob()", 0, 0, "", 42, ASYNC_IDLE},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        handler_effect = c.handler_effect;
        // Leftovers of an imaginary earlier command. A row that expects 0, 0 and an empty message
        // shows that they were cleared; a row that expects 3, 9 and "earlier" shows that they were
        // kept.
        ctx_->return_code = 3;
        ctx_->result = 9;
        std::strcpy(ctx_->message, "earlier");
        ctx_->sql_code = -7;
        ctx_->async_state = c.async_state;
        EXPECT_EQ(call_of(c.command), c.call);
        EXPECT_EQ(+ctx_->return_code, c.return_code);
        EXPECT_EQ(+ctx_->result, c.result);
        EXPECT_STREQ(ctx_->message, c.message.c_str());
        EXPECT_EQ(+ctx_->sql_code, c.sql_code);
        EXPECT_EQ(+ctx_->async_state, c.async_state_after);
    }
    // Rows can end in a busy state, in which a later command would be refused before it reached
    // its handler.
    ctx_->async_state = ASYNC_IDLE;
}

TEST_F(MssEntryTest, ANullContextIsAnsweredWithNothingDone) {
    EXPECT_EQ(recording_entry(nullptr), 0);
    // The exported entry does not use the recording handlers, so for it the evidence is the answer
    // 0 alone; the empty call list speaks for the entry above.
    EXPECT_EQ(QS_MSS_ROUT(nullptr), 0);
    EXPECT_TRUE(handler_calls.empty());
}

// Walks an array of string pointers until it meets an empty string. The end is recognised by its
// first character, so the table must close with a pointer to "" and not with a null pointer, which
// would be dereferenced.
std::vector<std::string> texts_of(uint32_t table) {
    std::vector<std::string> texts;
    for (const char* const* t = ptr_from_u32<const char* const>(table); **t; ++t) texts.emplace_back(*t);
    return texts;
}

TEST_F(MssEntryTest, PainterTablesEndWithAnEmptyText) {
    const std::vector<std::pair<uint16_t, std::vector<std::string>>> tables = {
        {CMD_GET_AGGREGATE_FUNCTIONS, {"avg( )", "max( )", "min( )", "sum( )", "count(*)", "count( )"}},
        {CMD_GET_SCALAR_FUNCTIONS,
         {"ascii( )",   "char( )",     "charindex( )", "difference", "lower( )",    "ltrim( )",   "replicate( )",
          "right",      "rtrim( )",    "soundex( )",   "space( )",   "str",         "stuff( )",   "substring( )",
          "upper( )",   "dateadd( )",  "datediff( )",  "datename( )", "datepart()", "getdate()",  "patindex( )",
          "textptr( )", "textvalid( )", "abs( )",      "acos( )",    "asin( )",     "atan( )",    "atn2( )",
          "ceiling( )", "cos( )",      "cot( )",       "degrees( )", "exp( )",      "floor( )",   "log( )",
          "log10( )",   "pi()",        "power( )",     "radians( )", "rand( )",     "round( )",   "sign( )",
          "sin( )",     "sqrt( )",     "tan( )",       "convert( )"}},
        {CMD_GET_KEYWORDS, {"compute"}},
        {CMD_GET_KEYWORDS_2, {"holdlock"}},
    };
    for (const auto& [command, texts] : tables) {
        SCOPED_TRACE("command " + std::to_string(command));
        send(command);
        // An ASSERT, because texts_of() would read through address 0 if the test went on.
        ASSERT_NE(+ctx_->result, 0u);
        EXPECT_EQ(texts_of(ctx_->result), texts);
    }
}

TEST_F(MssEntryTest, TheLimitsRecordLeavesWordsSixAndSevenAsTheHostHadThem) {
    fill_arguments();
    send(CMD_GET_LIMITS);
    const uint16_t untouched = 0xABAB;
    // Counted from 0, words 6 and 7 still hold the 0xABAB fill. The zeros in the other places were
    // written by the entry, as the fill would show there too.
    const std::vector<uint16_t> expected = {0, 0, 0, 1, 1, 1, untouched, untouched, 0x7FFF, 0, 4, 4};
    EXPECT_EQ(std::vector<uint16_t>(limits_record, limits_record + 12), expected);
    EXPECT_EQ(+ctx_->result, 1u);

    // Without a record there is nothing to fill.
    ctx_->first_arg = 0;
    // Sent directly, since call_of() would put the record's address back into first_arg.
    send(CMD_GET_LIMITS);
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(MssEntryTest, CatalogOwnerAndStaticBindComeFromTheConnection) {
    send(CMD_GET_CATALOG_OWNER);
    EXPECT_STREQ(ptr_from_u32<const char>(ctx_->result), "dbo");
    send(CMD_STATIC_BIND);
    EXPECT_EQ(+ctx_->result, 0u);

    char work_buffer[MSS_WORK_BUFFER_SIZE];
    // The owner is exactly 32 characters long, and the buffer holds no zero byte beforehand. If
    // the copy left out the terminator, the comparison below would run on into the x characters
    // and fail.
    std::memset(work_buffer, 'x', sizeof work_buffer);
    MssConnection conn{};
    std::strcpy(conn.catalog_owner, "qs_owner_with_a_name_of_32_chars");
    conn.work_buffer = work_buffer;
    conn.flags = MSS_STATIC_BIND;
    ctx_->connection = &conn;
    send(CMD_GET_CATALOG_OWNER);
    EXPECT_EQ(+ctx_->result, u32_from_ptr(work_buffer)) << "the host reads the owner from the work buffer";
    EXPECT_STREQ(work_buffer, "qs_owner_with_a_name_of_32_chars");
    send(CMD_STATIC_BIND);
    EXPECT_EQ(+ctx_->result, 1u);
    // Sets the other bits and clears this one, so an answer based on flags being non-zero would be
    // caught.
    conn.flags = static_cast<uint8_t>(~MSS_STATIC_BIND);
    send(CMD_STATIC_BIND);
    EXPECT_EQ(+ctx_->result, 0u);
    // The connection lives on this test's stack, so the context must let go of it before the
    // function returns.
    ctx_->connection = nullptr;
}

TEST_F(MssEntryTest, LoadEmptiesTheSlotTable) {
    ASSERT_EQ(mss_slot_claim(), 0);
    ASSERT_EQ(mss_slot_claim(), 1);
    // Slot 1 is released and slot 0 stays claimed. If the load did not empty the table, the next
    // claim would give 1 instead of 0.
    mss_slot_release(1);
    EXPECT_EQ(mss_lib_start(drv_instance()), 1);
    EXPECT_EQ(mss_slot_claim(), 0) << "the slot claimed before the load is free again";
    mss_slot_release(0);
}

TEST_F(MssEntryTest, LoadKeepsTheInstanceAndTheExitReleasesNothing) {
    const HINSTANCE instance = drv_instance();
    EXPECT_NE(instance, 0);
    // A handle different from the current one is needed to show that the load stores what it is
    // given. The original is put back afterwards because the instance is shared with the other
    // tests of the process.
    EXPECT_EQ(mss_lib_start(static_cast<HINSTANCE>(instance + 1)), 1);
    EXPECT_EQ(drv_instance(), instance + 1);
    EXPECT_EQ(mss_lib_start(instance), 1);
    EXPECT_EQ(drv_lib_main(instance, 0, 0, const_cast<char*>("")), 0) << "a heap of 0 fails the load";
    EXPECT_EQ(WEP(0), 1);
}

}  // namespace
