// The data-type commands through the dispatch entry: the per-type answers,
// the type texts, the painter combo boxes and the type list on each kind of
// server, the system-catalog test, the identifier check and the DATETIME
// literal; and the look-ups the statement and fetch files use.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/tests/painter_dialog.h"
#include "db/informix/inf_types.h"
#include "db/informix/tests/inf_server_test.h"

namespace {

using Items = std::vector<std::string>;

// The kinds of server whose properties decide which types are offered.
enum class Server { OnLine, LocalEngine, StandardEngine };

// Runs each data-type command the way the host does: arguments go into ctx_, send dispatches the
// command, and the answer is read back from ctx_->result or the connection's SQL buffer.
// PainterDialog supplies the dialog and combo boxes that the control commands work on.
class InfTypesTest : public inf_test::InfServerTest, protected PainterDialog {
protected:
    // The base set-up runs first, then se_srv with its database se_db and a login for bob are
    // added to server_. open_on(Server::StandardEngine) depends on both entries, and on the same
    // names and password.
    void SetUp() override {
        InfServerTest::SetUp();
        sim::NamedServer se{"se_srv", {"se_db"}, "", {7, 10}};
        server_.add_server(se);
        server_.add_login({"bob", "pw", "se_srv", std::nullopt});
    }

    // Sets all three arguments on each call, so nothing left from an earlier command leaks into
    // this one. The result is preset to 0xDEADBEEF, so a command that writes no answer cannot pass
    // for one that answered 0. The return code is not preset; a test that needs proof of it being
    // written must set it itself.
    uint32_t ask(uint16_t command, uint16_t word_arg, uint32_t first_arg = 0, uint32_t second_arg = 0) {
        ctx_->word_arg = word_arg;
        ctx_->first_arg = first_arg;
        ctx_->second_arg = second_arg;
        ctx_->result = 0xDEADBEEF;
        send(command);
        return ctx_->result;
    }

    // The database opened as bob on a server of that kind.
    void open_on(Server kind) {
        version_row();
        // The standard engine is reached by logging in first and then overwriting the server,
        // user, password and database in the context before the open command is sent. The other
        // two kinds differ only in the database given to open: "stores" for OnLine, "local_db" for
        // the local engine.
        if (kind == Server::StandardEngine) {
            login();
            set(&ctx_->server_name, "se_srv");
            set(&ctx_->user_id, "bob");
            set(&ctx_->db_pass, "pw");
            set(&ctx_->database, "se_db");
            send(CMD_OPEN_DATABASE);
        } else {
            open(kind == Server::OnLine ? "stores" : "local_db");
        }
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks still run and may fail as a consequence. Look at the first failure.
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // Clears the handle after the disconnect, so that commands sent afterwards run as if without a
    // connection; two tests rely on that. Loops over the server kinds must call it before the next
    // open_on.
    void close() {
        send(CMD_DISCONNECT);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ctx_->dbms_handle = 0;
    }

    // The commands that write text answer with this address as a 32-bit value, so tests compare
    // the result with it as well as comparing the text.
    const char* sql_buffer() { return conn().sql_buffer; }
};

// Indexed by the numeric value of Server, so the order must follow the enumerators.
const char* kServerNames[] = {"OnLine", "local engine", "standard engine"};

// Ids 1 to 17 are the types. The ids around them (0, 18, 19 and 0xFFFF) must answer 0 to all three
// questions and still leave return code 0, so an unknown type is not an error here.
TEST_F(InfTypesTest, EachTypeIdAnswersItsNamesLengthsAndHostType) {
    struct Row {
        uint16_t type_id;
        const char* upper;
        const char* lower;
        uint32_t host_type, max_length, default_length;
    };
    // The lower-case name is a text of its own and not the upper one converted: type 1 is "CHAR"
    // and "character", type 14 is "FLOAT" and "double". A length of 0 goes with the types that
    // take none.
    const Row rows[] = {
        {1, "CHAR", "character", 1, 32511, 10},  {2, "DECIMAL", "decimal", 4, 32, 16},
        {3, "INTEGER", "integer", 5, 0, 0},      {4, "SMALLINT", "smallint", 6, 0, 0},
        {5, "DATE", "date", 7, 0, 0},            {6, "TIME", "time", 8, 0, 0},
        {7, "DATETIME", "datetime", 9, 0, 0},    {8, "INTERVAL", "interval", 1, 0, 0},
        {9, "MONEY", "money", 4, 32, 16},        {10, "NCHAR", "nchar", 1, 32511, 10},
        {11, "NVARCHAR", "nvarchar", 2, 255, 10}, {12, "SERIAL", "serial", 5, 0, 0},
        {13, "REAL", "real", 21, 0, 0},          {14, "FLOAT", "double", 3, 0, 0},
        {15, "VARCHAR", "varchar", 2, 255, 10},  {16, "BYTE", "byte", 15, 0, 0},
        {17, "TEXT", "text", 14, 0, 0},          {0, nullptr, nullptr, 0, 0, 0},
        {18, nullptr, nullptr, 0, 0, 0},         {19, nullptr, nullptr, 0, 0, 0},
        {0xFFFF, nullptr, nullptr, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type_id));
        if (r.upper) {
            EXPECT_EQ(load(r.type_id), r.upper);
            // Both names are string resources; the lower-case one lies at a fixed offset from the
            // type id, so the two blocks must keep the same order.
            EXPECT_EQ(load(r.type_id + INF_STR_TYPE_LOWER_OFFSET), r.lower);
        }
        EXPECT_EQ(ask(CMD_TYPE_HOST_TYPE, r.type_id), r.host_type);
        EXPECT_EQ(ask(CMD_TYPE_MAX_LENGTH, r.type_id), r.max_length);
        EXPECT_EQ(ask(CMD_TYPE_DEFAULT_LENGTH, r.type_id), r.default_length);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

// Three look-ups into the type ids or out of them: from a native column type, from a host type and
// from a name. A column or host type that is not found gives 0, a name that is not found gives -1.
TEST_F(InfTypesTest, ColumnTypesHostTypesAndNamesMapToTheFirstRowWithThem) {
    // NOT NULL column types (256 and up) are not masked and find nothing.
    const std::pair<uint16_t, uint32_t> native[] = {
        {0, 1},   {1, 4},   {2, 3},    {3, 14},  {4, 13},  {5, 2},   {6, 12},  {7, 5},   {8, 9},
        {9, 0},   {10, 7},  {11, 16},  {12, 17}, {13, 15}, {14, 8},  {15, 10}, {16, 11}, {17, 0},
        {256, 0}, {258, 0}, {270, 0},  {0xFFFF, 0},
    };
    for (const auto& [coltype, type_id] : native) EXPECT_EQ(ask(CMD_TYPE_FROM_NATIVE, coltype), type_id) << coltype;

    // Several types share a host type, and the first table row wins. Host type 2 belongs to both
    // 11 and 15 and gives 15, so the table is not in id order. This is no full inverse of
    // CMD_TYPE_HOST_TYPE either: type 6 answers host type 8, yet 8 finds nothing here.
    const std::pair<uint16_t, uint16_t> host[] = {{1, 1},  {2, 15}, {3, 14},  {4, 2},  {5, 3},  {6, 4}, {7, 5},
                                                  {8, 0},  {9, 7},  {14, 17}, {15, 16}, {21, 13}, {0, 0}, {16, 0}};
    for (const auto& [host_type, type_id] : host) EXPECT_EQ(inf_type_from_host(host_type), type_id) << host_type;

    struct Name {
        std::string_view name;
        int host_type;
        uint16_t default_length;
    };
    // The look-up by name returns the host type, not the type id: "INTEGER" and "serial" both give
    // 5. Case is ignored, but the whole name must match, so "CHA" and "CHAR " with its trailing
    // blank fail. The last two rows are views of four characters, "CHAR" and "DATE", cut from
    // longer texts.
    const Name names[] = {
        {"char", 1, 10},      {"Decimal", 4, 16},  {"INTEGER", 5, 0},   {"money", 4, 16},   {"nVarChar", 2, 10},
        {"float", 3, 0},      {"text", 14, 0},     {"serial", 5, 0},
        // Only the table's upper-case names count.
        {"double", -1, 0},    {"TIME", -1, 0},     {"INTERVAL", -1, 0}, {"character", -1, 0},
        {"CHAR ", -1, 0},     {"CHA", -1, 0},      {"", -1, 0},
        // The text is read within its bounds only.
        {std::string_view("CHARACTER", 4), 1, 10}, {std::string_view("DATEX", 4), 7, 0},
    };
    for (const Name& n : names) {
        // The odd preset shows that the default length was written even where it is 0, as for
        // "float". For a name that is not found the test demands nothing of it.
        uint16_t default_length = 0xBEEF;
        EXPECT_EQ(inf_type_from_name(n.name, &default_length), n.host_type) << n.name;
        if (n.host_type >= 0) {
            EXPECT_EQ(default_length, n.default_length) << n.name;
        }
    }
}

// DATETIME columns are TIME when they start at the hour or later: every
// (start, end) pair of the qualifier units.
TEST_F(InfTypesTest, EveryDateTimeQualifierPairGivesItsTypeId) {
    const uint16_t units[] = {ESQL_TU_YEAR,   ESQL_TU_MONTH, ESQL_TU_DAY, ESQL_TU_HOUR,
                              ESQL_TU_MINUTE, ESQL_TU_SECOND, 11, 12, 13, 14, ESQL_TU_FRACTION5};
    for (uint16_t start : units)
        for (uint16_t end : units) {
            // A qualifier cannot end at a larger unit than it starts with, so those pairs are
            // skipped. Units equal at both ends stay in, such as HOUR to HOUR.
            if (end < start) continue;
            const uint16_t qualifier = esql_qualifier(8, start, end);
            // Only the start decides: HOUR to SECOND is a TIME, while DAY to SECOND is a DATETIME
            // although it holds the same time units.
            EXPECT_EQ(inf_datetime_type_id(qualifier), start >= ESQL_TU_HOUR ? INF_TYPE_TIME : INF_TYPE_DATETIME)
                << start << " to " << end;
        }
    EXPECT_EQ(inf_datetime_type_id(ESQL_HOUR_TO_FRACTION5), INF_TYPE_TIME);
    EXPECT_EQ(inf_datetime_type_id(ESQL_YEAR_TO_FRACTION5), INF_TYPE_DATETIME);
}

// Checks which types use the length and scale passed in. CHAR takes the length and ignores scale
// 3, DECIMAL and MONEY take both, and the rest have fixed texts: SERIAL is "SERIAL(1)" even with
// length 10.
TEST_F(InfTypesTest, TypeTextsWithLengthScaleAndQualifierInTheSqlBuffer) {
    struct Case {
        uint16_t type_id;
        int16_t length, scale;
        const char* text;  // NULL: no text, result 0
    };
    const Case cases[] = {
        {1, 10, 0, "CHAR(10)"},
        {1, 32511, 3, "CHAR(32511)"},
        {10, 1, 0, "NCHAR(1)"},
        {11, 255, 0, "NVARCHAR(255)"},
        {15, -1, 0, "VARCHAR(-1)"},
        {2, 12, 2, "DECIMAL(12,2)"},
        {9, 16, 0, "MONEY(16,0)"},
        {2, -32768, 32767, "DECIMAL(-32768,32767)"},
        {6, 10, 2, "DATETIME HOUR TO FRACTION(5)"},
        {7, 10, 2, "DATETIME YEAR TO FRACTION(5)"},
        {8, 10, 2, "INTERVAL DAY(3) to DAY"},
        {12, 10, 0, "SERIAL(1)"},
        {3, 10, 2, "INTEGER"},
        {4, 0, 0, "SMALLINT"},
        {5, 0, 0, "DATE"},
        {13, 4, 0, "REAL"},
        {14, 8, 0, "FLOAT"},
        {16, 10, 0, "BYTE"},
        {17, 10, 0, "TEXT"},
        {0, 10, 0, nullptr},
        {18, 10, 0, nullptr},
        {0xFFFF, 10, 0, nullptr},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type_id));
        // An old text is put into the buffer first, so a match can only come from this command.
        std::strcpy(conn().sql_buffer, "earlier");
        // The length travels in the low word and the scale in the high word: 12 and 2 make
        // 0x0002000C. Casting to uint16_t first stops a negative length from spreading into the
        // scale; -1 goes as 0xFFFF and must come back signed, as "VARCHAR(-1)".
        const uint32_t first_arg = MAKELONG(static_cast<uint16_t>(c.length), static_cast<uint16_t>(c.scale));
        const uint32_t result = ask(CMD_TYPE_FORMAT_TEXT, c.type_id, first_arg);
        // An id without a text is told by result 0 alone; the return code stays 0.
        EXPECT_EQ(+ctx_->return_code, 0);
        if (!c.text) {
            EXPECT_EQ(result, 0u);
            continue;
        }
        EXPECT_EQ(result, u32_from_ptr(sql_buffer()));
        EXPECT_STREQ(sql_buffer(), c.text);
    }
    close();
    // Without a connection there is no buffer and no text.
    EXPECT_EQ(ask(CMD_TYPE_FORMAT_TEXT, 1, 10), 0u);
}

// The lists are in type-id order, so the item at index i has type id i + 1. OnLine offers 17
// names, the standard engine the first 14, and the local engine the first 12. The index checks
// below depend on this order and on the groups being appended at the end.
TEST_F(InfTypesTest, TheComboBoxesOfferWhatTheServerStores) {
    const Items base = {"character", "decimal", "integer", "smallint", "date", "time",
                        "datetime",  "interval", "money",  "nchar",    "nvarchar", "serial"};
    const Items floating = {"real", "double"};
    const Items variable = {"varchar", "byte", "text"};
    struct Case {
        Server server;
        Items names;
    };
    Items all = base;
    all.insert(all.end(), floating.begin(), floating.end());
    Items online = all;
    online.insert(online.end(), variable.begin(), variable.end());
    const Case cases[] = {
        {Server::OnLine, online},
        {Server::LocalEngine, base},
        {Server::StandardEngine, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kServerNames[static_cast<int>(c.server)]);
        open_on(c.server);
        open_dialog();
        HWND painted = 0;
        // These are the control ids the driver fills with type names. Each combo box is created
        // without CBS_SORT, so the order compared is the driver's own.
        for (uint16_t control : {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6111}) {
            HWND combo = add_combo(control, CBS_DROPDOWNLIST);
            ask(CMD_TYPE_FILL_CONTROL, 0, painter(control));
            EXPECT_EQ(win16::control_items(combo), c.names) << control;
            if (control == 6601) painted = combo;
        }
        // Every type offered is selected by its id and read back; the
        // others select nothing and keep the selection.
        HWND combo = add_combo(6602, CBS_DROPDOWNLIST | CBS_SORT);
        for (const std::string& n : online) add_item(combo, n.c_str());
        // Runs from 0 to 18, one past each end of the 17 ids, so both neighbours are tried as well
        // as the ids a smaller server does not offer.
        for (uint16_t type_id = 0; type_id <= 18; ++type_id) {
            SCOPED_TRACE("type " + std::to_string(type_id));
            const bool offered = type_id >= 1 && type_id <= c.names.size();
            // Selects index 3, "smallint", before each try. On the local engine, type 13 is not
            // offered: the selection stays at 3 and the read-back gives 4. An offered type 5 moves
            // it to index 4 and reads back as 5.
            SendMessage(painted, CB_SETCURSEL, 3, 0);
            ask(CMD_TYPE_SELECT_IN_CONTROL, type_id, painter(6601));
            const int index = win16::control_selection(painted);
            EXPECT_EQ(index, offered ? type_id - 1 : 3);
            EXPECT_EQ(ask(CMD_TYPE_READ_FROM_CONTROL, 0, painter(6601)), offered ? type_id : 4u);
        }
        // A control the driver does not list types in is left alone.
        ask(CMD_TYPE_FILL_CONTROL, 0, painter(6602));
        ask(CMD_TYPE_SELECT_IN_CONTROL, 1, painter(6602));
        EXPECT_EQ(win16::control_items(combo).size(), online.size());
        EXPECT_EQ(win16::control_selection(combo), -1);
        // With an item now selected, a result of 0 can only mean that the control is not read, not
        // that the selection was empty.
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        EXPECT_EQ(ask(CMD_TYPE_READ_FROM_CONTROL, 0, painter(6602)), 0u);
        close();
    }
}

// Reading compares the base and floating-point names without regard to
// case, the long and variable ones with it; only the groups shown count.
TEST_F(InfTypesTest, ReadingTheSelectionComparesAsEachGroupDoes) {
    struct Case {
        Server server;
        const char* text;
        uint32_t type_id;
    };
    const Case cases[] = {
        {Server::OnLine, "CHARACTER", 1},   {Server::OnLine, "Serial", 12},    {Server::OnLine, "DOUBLE", 14},
        {Server::OnLine, "varchar", 15},    {Server::OnLine, "VARCHAR", 0},    {Server::OnLine, "Text", 0},
        {Server::OnLine, "character ", 0},  {Server::OnLine, "char", 0},       {Server::OnLine, "", 0},
        {Server::LocalEngine, "real", 0},   {Server::LocalEngine, "byte", 0},  {Server::LocalEngine, "Date", 5},
        {Server::StandardEngine, "Real", 13}, {Server::StandardEngine, "text", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kServerNames[static_cast<int>(c.server)]) + " '" + c.text + "'");
        open_on(c.server);
        open_dialog();
        HWND combo = add_combo(6111, CBS_DROPDOWNLIST);
        add_item(combo, c.text);
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        EXPECT_EQ(ask(CMD_TYPE_READ_FROM_CONTROL, 0, painter(6111)), c.type_id);
        // Index -1 clears the selection of a combo box, so the same item that was just recognised
        // must now give 0.
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        EXPECT_EQ(ask(CMD_TYPE_READ_FROM_CONTROL, 0, painter(6111)), 0u) << "nothing selected";
        close();
    }
}

TEST_F(InfTypesTest, TheTypeListForTheHostKeepsTextButNotByteOrVariableTextOffOnLine) {
    // Each row reads name, type id, host type, then the has_length and has_scale flags as two
    // digits: "DECIMAL 2 4 11" is type 2, host type 4, with both. The order is part of the check.
    // VARCHAR stands before NVARCHAR here, which fits host type 2 finding type 15 first.
    const Items online = {"CHAR 1 1 10",     "DECIMAL 2 4 11",  "INTEGER 3 5 00",  "SMALLINT 4 6 00",
                          "REAL 13 21 00",   "FLOAT 14 3 00",   "DATE 5 7 00",     "DATETIME 7 9 00",
                          "MONEY 9 4 11",    "NCHAR 10 1 10",   "VARCHAR 15 2 10", "NVARCHAR 11 2 10",
                          "SERIAL 12 5 00",  "BYTE 16 15 00",   "TEXT 17 14 00",   "INTERVAL 8 1 00",
                          "TIME 6 8 00"};
    Items other = online;
    // Off OnLine three rows go, and TEXT stays. The prefix "VARCHAR" does not match "NVARCHAR", so
    // both are named. This is not the combo boxes' rule: those offer "nvarchar" on each server
    // kind and leave "real" off on the local engine, where this list has it.
    std::erase_if(other, [](const std::string& row) {
        return row.starts_with("VARCHAR") || row.starts_with("NVARCHAR") || row.starts_with("BYTE");
    });
    for (Server server : {Server::OnLine, Server::LocalEngine, Server::StandardEngine}) {
        SCOPED_TRACE(kServerNames[static_cast<int>(server)]);
        open_on(server);
        // Taken after the open, so the calls counted are only those made by the list command.
        // There must be none: the server kind is already known from the connection.
        const size_t from = mark();
        auto* list = ptr_from_u32<HostList>(ask(CMD_LIST_DATA_TYPES, 0));
        EXPECT_EQ(client_calls(from), Items{}) << "the answers come from the connection record";
        ASSERT_NE(list, nullptr);
        Items rows;
        for (void* item = host_list_first(list); item; item = host_list_next(list)) {
            const auto* e = static_cast<const DataTypeEntry*>(item);
            rows.push_back(std::string(e->name) + " " + std::to_string(e->type_id) + " " +
                           std::to_string(e->host_type) + " " + std::to_string(e->has_length) +
                           std::to_string(e->has_scale));
        }
        EXPECT_EQ(rows, server == Server::OnLine ? online : other);
        // The list belongs to the caller once it is returned, and is given back to the context's
        // pool before the disconnect.
        drv_list_free(ctx_->pool, list);
        close();
    }
}

TEST_F(InfTypesTest, TheTypeListLeavesNothingBehindWhenMemoryRunsOut) {
    login();
    // Set by hand to get the longest list, with the rows that only OnLine has, without opening a
    // database.
    conn().online = 1;
    run_until_memory_suffices(AllocationFailureCase{
        .what = "type list",
        .send = [this] { ask(CMD_LIST_DATA_TYPES, 0); },
        .give_back = [this] {
            if (ctx_->result) drv_list_free(ctx_->pool, ptr_from_u32<HostList>(ctx_->result));
        },
        .outcome = {0, "", ""},
        .ran_through = [](const DriverContext* ctx) { return ctx->result != 0; },
    });
    close();
}

TEST_F(InfTypesTest, SystemTablesAreThoseOfOwnerSystemAndTheCatalogsOwnPairs) {
    const char* catalog[] = {"sysblobs",      "syschecks",     "syscolauth",  "syscoldepend", "syscolumns",
                             "sysconstraints", "sysdefaults",  "sysdepend",   "sysindexes",   "sysopclstr",
                             "sysprocauth",   "sysprocbody",   "sysprocedures", "sysprocplan", "sysreferences",
                             "syssynonyms",   "syssyntable",   "systabauth",  "systables",    "sysusers",
                             "sysviews",      "qscattbl",      "qscatcol",    "qscatvld",     "qscatedt",
                             "qscatfmt"};
    // Passes copies of the two names as 32-bit addresses, with 0 for a null one. The copies live
    // until ask returns, which is long enough because only the answer is used afterwards.
    auto is_system = [this](const char* table, const char* owner) {
        std::string t = table ? table : "", o = owner ? owner : "";
        return ask(CMD_IS_SYSTEM_TABLE, 0, table ? u32_from_ptr(t.c_str()) : 0, owner ? u32_from_ptr(o.c_str()) : 0);
    };
    for (const char* table : catalog) {
        EXPECT_EQ(is_system(table, "informix"), 1u) << table;
        EXPECT_EQ(is_system(table, "bob"), 0u) << table;
    }
    struct Case {
        const char* table;
        const char* owner;
        uint32_t system;
    };
    // Owner "system" makes any table a system table, even one with an empty or null name.
    // Otherwise table and owner must both match, exactly and with regard to case. "sysmenus" of
    // "informix" is refused: the prefix "sys" does not count, only the listed names.
    const Case cases[] = {
        {"anything", "system", 1}, {"", "system", 1},          {nullptr, "system", 1},
        {"systables", "INFORMIX", 0}, {"SYSTABLES", "informix", 0}, {"systables ", "informix", 0},
        {"systable", "informix", 0},  {"sysmenus", "informix", 0},  {"customer", "System", 0},
        {"customer", "system ", 0},   {"systables", nullptr, 0},    {nullptr, nullptr, 0},
        {"systables", "informix2", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_system(c.table, c.owner), c.system)
            << (c.table ? c.table : "(null)") << " / " << (c.owner ? c.owner : "(null)");
        EXPECT_EQ(+ctx_->return_code, 0);
    }
}

TEST_F(InfTypesTest, IdentifiersStartWithALetterAndGoOnWithLettersDigitsAndUnderscores) {
    // Longer than the SQL buffer on purpose. The good name must pass, and the bad one has its only
    // wrong character at the very end, so a check that stopped at the buffer's size would let it
    // through.
    const std::string long_name(INF_SQL_BUFFER_SIZE + 10, 'a');
    const std::string long_bad = long_name + "-";
    struct Case {
        std::string name;
        int32_t return_code;
    };
    // Letters are the ASCII ones: a byte such as 0xE9 is refused both at the start and further on.
    // An underscore or a digit may follow but not lead, and the empty name is refused.
    const Case cases[] = {
        {"a", 0},       {"Z", 0},       {"a_1", 0},      {"customer_2024", 0}, {"A9_", 0},
        {long_name, 0}, {"", 1},        {"_a", 1},       {"1a", 1},            {"9", 1},
        {"a b", 1},     {"a-b", 1},     {"owner.table", 1}, {"a$", 1},         {"\"quoted\"", 1},
        {"a;drop", 1},  {"\xE9t\xE9", 1}, {"a\xE9", 1},  {long_bad, 1},        {"a\tb", 1},
    };
    for (const Case& c : cases) {
        const std::string shown = c.name.size() > 40 ? c.name.substr(0, 20) + "..." : c.name;
        ctx_->first_arg = u32_from_ptr(c.name.c_str());
        send(CMD_VALIDATE_NAME);
        EXPECT_EQ(+ctx_->return_code, c.return_code) << shown;
        // The function and the command must agree: true goes with return code 0, false with 1.
        EXPECT_EQ(inf_is_identifier(c.name.c_str()), c.return_code == 0) << shown;
    }
    // No name is none.
    ctx_->first_arg = 0;
    send(CMD_VALIDATE_NAME);
    EXPECT_EQ(+ctx_->return_code, 1);
    // A refused name sets only the return code; the driver adds no message of its own.
    EXPECT_STREQ(ctx_->message, "");
}

// Years count from 1900 and months from 0, so 97, 2, 5 is 1997-03-05, while the day is written as
// given. Without an hour the value is a date only; HOST_DATE_NO_DATE as the year makes it a time
// only.
HostDateTime date_time(int16_t year, uint8_t month, uint8_t day, uint8_t hour = HOST_DATE_NO_TIME,
                       uint8_t minute = 0, uint8_t second = 0, int32_t microseconds = 0) {
    HostDateTime v{};
    v.year = year;
    v.month = month;
    v.day = day;
    v.hour = hour;
    v.minute = minute;
    v.second = second;
    v.microseconds = microseconds;
    return v;
}

TEST_F(InfTypesTest, DateTimeLiteralsForEveryPartAndTheBoundaryYears) {
    constexpr int16_t no_date = HOST_DATE_NO_DATE;
    struct Case {
        HostDateTime value;
        const char* literal;
    };
    // The parts present choose the qualifier, and with neither only "DATETIME (" is written. The
    // year is a 16-bit unsigned sum: -1901 + 1900 is -1, written as 65535. The fraction is the
    // microseconds taken as unsigned, divided by 10 and cut to five digits: 1000000 gives 100000
    // and then "10000"; -1 gives 429496729 and then "42949".
    const Case cases[] = {
        {date_time(97, 2, 5, 14, 7, 9, 123456), "DATETIME (1997-03-05 14:07:09.12345) YEAR TO FRACTION(5)"},
        {date_time(97, 2, 5), "DATETIME (1997-03-05) YEAR TO DAY"},
        {date_time(no_date, 0, 0, 14, 7, 9, 123456), "DATETIME (14:07:09.12345) HOUR TO FRACTION(5)"},
        {date_time(no_date, 5, 6), "DATETIME ("},
        // The years: 1900, the first and last four-digit ones, and the
        // 16-bit wrap of year + 1900 at both ends.
        {date_time(0, 0, 1), "DATETIME (1900-01-01) YEAR TO DAY"},
        {date_time(-1899, 0, 1), "DATETIME (1-01-01) YEAR TO DAY"},
        {date_time(-900, 0, 1), "DATETIME (1000-01-01) YEAR TO DAY"},
        {date_time(8099, 11, 31), "DATETIME (9999-12-31) YEAR TO DAY"},
        {date_time(-1900, 0, 1), "DATETIME (0-01-01) YEAR TO DAY"},
        {date_time(-1901, 0, 1), "DATETIME (65535-01-01) YEAR TO DAY"},
        {date_time(32767, 0, 1), "DATETIME (34667-01-01) YEAR TO DAY"},
        {date_time(-32768, 0, 1), "DATETIME (34668-01-01) YEAR TO DAY"},
        {date_time(-32766, 0, 1), "DATETIME (34670-01-01) YEAR TO DAY"},
        // Fields out of range are written as they come.
        {date_time(100, 255, 255, 254, 255, 255, 0), "DATETIME (2000-256-255 254:255:255.00000) YEAR TO FRACTION(5)"},
        {date_time(100, 11, 0, 0, 0, 0, 0), "DATETIME (2000-12-00 00:00:00.00000) YEAR TO FRACTION(5)"},
        // Hundred-thousandths: at most five digits stay.
        {date_time(no_date, 0, 0, 23, 59, 59, 9), "DATETIME (23:59:59.00000) HOUR TO FRACTION(5)"},
        {date_time(no_date, 0, 0, 23, 59, 59, 10), "DATETIME (23:59:59.00001) HOUR TO FRACTION(5)"},
        {date_time(no_date, 0, 0, 23, 59, 59, 999999), "DATETIME (23:59:59.99999) HOUR TO FRACTION(5)"},
        {date_time(no_date, 0, 0, 23, 59, 59, 1000000), "DATETIME (23:59:59.10000) HOUR TO FRACTION(5)"},
        {date_time(no_date, 0, 0, 0, 0, 0, -1), "DATETIME (00:00:00.42949) HOUR TO FRACTION(5)"},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        // Filling the buffer with x means the end of the string must come from the command, not
        // from zeros already there.
        std::memset(conn().sql_buffer, 'x', 100);
        // The record is read where the host put it, aligned or not.
        unsigned char record[1 + sizeof(HostDateTime)];
        std::memcpy(record + 1, &c.value, sizeof c.value);
        // An odd code beforehand proves that success writes 0 and does not just leave the field
        // alone.
        ctx_->return_code = 77;
        const uint32_t result = ask(CMD_FORMAT_DATETIME, 0, u32_from_ptr(record + 1));
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(result, u32_from_ptr(sql_buffer()));
        EXPECT_STREQ(sql_buffer(), c.literal);
    }
    // The longest literal fits its own size, and a smaller buffer gets the
    // start of it.
    const HostDateTime widest = date_time(-1901, 255, 255, 254, 255, 255, -1);
    char text[INF_DATETIME_LITERAL_SIZE + 8];
    std::memset(text, 'x', sizeof text);
    inf_datetime_text(widest, text, INF_DATETIME_LITERAL_SIZE);
    EXPECT_STREQ(text, "DATETIME (65535-256-255 254:255:255.42949) YEAR TO FRACTION(5)");
    std::memset(text, 'x', sizeof text);
    // Size 11 leaves room for ten characters and the terminating null, which is exactly "DATETIME
    // (". The byte at index 11 must still be x, so nothing is written past the size given.
    inf_datetime_text(widest, text, 11);
    EXPECT_STREQ(text, "DATETIME (");
    EXPECT_EQ(text[11], 'x');
    close();
}

// The two failures share code 999 and result 0 and differ only in the message. The first has a
// connection but no value, the second a value but no connection, so each cause is tried alone.
TEST_F(InfTypesTest, ALiteralNeedsAValueAndAConnection) {
    login();
    ask(CMD_FORMAT_DATETIME, 0, 0);
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_STREQ(ctx_->message, "There is no date-time value to write as a literal.");
    close();
    const HostDateTime value = date_time(97, 2, 5);
    ask(CMD_FORMAT_DATETIME, 0, u32_from_ptr(&value));
    EXPECT_EQ(+ctx_->return_code, 999);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_STREQ(ctx_->message, "Not logged in: there is no SQL buffer to write the text into.");
}

}  // namespace
