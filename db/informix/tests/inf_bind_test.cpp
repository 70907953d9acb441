// Bind values: each host type as the client's input item (C type, length,
// bytes) and as the server received it, NULL and texts too long for an
// item, the life of bound statements and kept value lists, and the SERIAL
// value of a bound insert read back.
#include <cstring>
#include <string>
#include <vector>

#include "db/informix/inf_statements.h"
#include "db/informix/tests/inf_statement_test.h"

namespace {

using inf_test::InfStatementTest;
using inf_test::rows_rule;
using Calls = std::vector<std::string>;
using Inputs = std::vector<std::vector<std::string>>;

constexpr char kInsert[] = "insert into t values (?)";

template <typename T>
std::string bytes_of(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

EsqlDateTime client_date_time(uint16_t qualifier, int year, int month, int day, int hour, int minute, int second,
                              int32_t microsecond) {
    EsqlDateTime value{};
    value.qualifier = qualifier;
    value.sign = 1;
    value.year = static_cast<int16_t>(year);
    value.month = static_cast<int16_t>(month);
    value.day = static_cast<int16_t>(day);
    value.hour = static_cast<int16_t>(hour);
    value.minute = static_cast<int16_t>(minute);
    value.second = static_cast<int16_t>(second);
    value.microsecond = microsecond;
    return value;
}

class InfBindTest : public InfStatementTest {
protected:
    // CMD_PREPARE of the insert, then a list of this one value bound.
    Calls bind_one(uint16_t host_type, const std::string& value, bool null = false) {
        run(CMD_PREPARE, kInsert);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        new_values();
        add_value(host_type, value.data(), static_cast<int32_t>(value.size()), null);
        return run(CMD_BIND_VALUES);
    }
    std::string item_bytes(const EsqlItem& item) const { return std::string(item.data, item.length); }
};

// One row per host type: the item the client gets and what reaches the
// server.  A date goes as the client's day number, read from text by an
// explicit mask, so that no date setting of the client decides which
// field is the month.
TEST_F(InfBindTest, HostValuesAsClientItems) {
    HostDecimal decimal{1, 2, {12345, 0, 0}};
    struct Case {
        const char* what;
        uint16_t host_type;
        std::string value;
        Calls calls;  // of the bind
        uint16_t c_type;
        std::string bytes;  // at the item's data, its length long
        std::string received;
    };
    const Case cases[] = {
        {"double", 3, bytes_of(2.5), {}, ESQL_C_DOUBLE, bytes_of(2.5), "float 2.5"},
        {"decimal", 4, bytes_of(decimal), {}, ESQL_C_VCHAR, "-123.45", "text -123.45"},
        {"32-bit integer 5", 5, bytes_of(int32_t{7}), {}, ESQL_C_LONG, bytes_of(int32_t{7}), "int 7"},
        {"16-bit integer 6", 6, bytes_of(int16_t{-3}), {}, ESQL_C_SHORT, bytes_of(int16_t{-3}), "int -3"},
        {"16-bit integer 19", 19, bytes_of(int16_t{300}), {}, ESQL_C_SHORT, bytes_of(int16_t{300}), "int 300"},
        {"32-bit integer 20", 20, bytes_of(int32_t{70000}), {}, ESQL_C_LONG, bytes_of(int32_t{70000}), "int 70000"},
        {"32-bit integer 22", 22, bytes_of(int32_t{-1}), {}, ESQL_C_LONG, bytes_of(int32_t{-1}), "int -1"},
        {"single float", 21, bytes_of(1.5f), {}, ESQL_C_FLOAT, bytes_of(1.5f), "float 1.5"},
        {"date of 5 March 1997", 7, bytes_of(host_date_time(1997, 3, 5, 0, 0, 0, 0)),
         {"esql_date_from_text(\"03/05/1997\", \"mm/dd/yyyy\")"}, ESQL_C_DATE, bytes_of(int32_t{35493}),
         "date 1997-03-05 00:00:00"},
        {"time", 8, bytes_of(host_date_time(1900, 1, 1, 13, 45, 30, 123456)),
         {"esql_datetime_from_text(\"13:45:30.12345\")"}, ESQL_C_DATETIME,
         bytes_of(client_date_time(ESQL_HOUR_TO_FRACTION5, 0, 0, 0, 13, 45, 30, 123450)), "date 0000-00-00 13:45:30.12345"},
        {"date-time", 9, bytes_of(host_date_time(1997, 3, 5, 13, 45, 30, 500000)),
         {"esql_datetime_from_text(\"1997-03-05 13:45:30.50000\")"}, ESQL_C_DATETIME,
         bytes_of(client_date_time(ESQL_YEAR_TO_FRACTION5, 1997, 3, 5, 13, 45, 30, 500000)),
         "date 1997-03-05 13:45:30.5"},
        {"text", 2, "abc", {}, ESQL_C_VCHAR, "abc", "text abc"},
        {"empty text", 2, "", {}, ESQL_C_VCHAR, "", "text "},
        {"a type the driver does not know is text", 1, "xyz", {}, ESQL_C_VCHAR, "xyz", "text xyz"},
    };
    sim::Rule rule = rows_rule(kInsert, 1);
    server_.add_rule(rule);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bind_one(c.host_type, c.value), c.calls);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        ASSERT_EQ(conn().bind_count, 1);
        const EsqlItem& item = conn().bind_items[0];
        EXPECT_EQ(item.type, c.c_type);
        EXPECT_EQ(item.length, c.bytes.size());
        EXPECT_EQ(item_bytes(item), c.bytes);
        EXPECT_EQ(item.indicator, nullptr);
        const size_t from = mark();
        send(CMD_EXECUTE_BOUND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(inputs_sent(from), Inputs{{c.received}});
        send(CMD_FREE_BINDS);
    }
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

// A NULL of any host type is a text of length 0 that the client marks as
// NULL; an empty text stays an empty text.
TEST_F(InfBindTest, NullIsTheClientsNullText) {
    server_.add_rule(rows_rule(kInsert, 1));
    for (uint16_t host_type : {2, 3, 5, 7, 9}) {
        SCOPED_TRACE(host_type);
        EXPECT_EQ(bind_one(host_type, std::string(12, '\0'), true), Calls{"esql_set_null(114)"});
        ASSERT_EQ(conn().bind_count, 1);
        const EsqlItem& item = conn().bind_items[0];
        EXPECT_EQ(item.type, ESQL_C_VCHAR);
        EXPECT_EQ(item.length, 0);
        EXPECT_EQ(item.data, conn().null_value);
        const size_t from = mark();
        send(CMD_EXECUTE_BOUND);
        EXPECT_EQ(inputs_sent(from), Inputs{{"null"}});
        send(CMD_FREE_BINDS);
    }
}

// What an item cannot carry is refused whole: nothing half bound is sent.
TEST_F(InfBindTest, ValuesAnItemCannotCarryAreRefused) {
    const std::string longest(0xFFFF, 'x');
    struct Case {
        const char* what;
        uint16_t host_type;
        std::string value;
        int32_t return_code;
        uint16_t length;  // of the bound item when accepted
    };
    server_.add_rule(rows_rule(kInsert, 0));
    const Case cases[] = {
        {"the longest text", 2, longest, 0, 0xFFFF},
        {"one character more", 2, longest + "x", 999, 0},
        {"a 13th month", 7, bytes_of(host_date_time(1997, 13, 5, 0, 0, 0, 0)), ESQL_ERR_BAD_VALUE, 0},
        {"a 30th of February", 7, bytes_of(host_date_time(1997, 2, 30, 0, 0, 0, 0)), ESQL_ERR_BAD_VALUE, 0},
        {"a 25th hour", 8, bytes_of(host_date_time(1900, 1, 1, 25, 0, 0, 0)), ESQL_ERR_BAD_VALUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bind_one(c.host_type, c.value);
        EXPECT_EQ(+ctx_->return_code, c.return_code) << ctx_->message;
        if (c.return_code == 999) {
            EXPECT_STREQ(ctx_->message, "A bind value is longer than 65535 bytes.");
        }
        EXPECT_EQ(conn().flags & INF_BOUND, c.return_code == 0 ? INF_BOUND : 0);
        EXPECT_EQ(conn().bind_count, c.return_code == 0 ? 1 : 0);
        if (c.return_code == 0) {
            EXPECT_EQ(conn().bind_items[0].length, c.length);
        }
        ctx_->return_code = 0;
        send(CMD_FREE_BINDS);
    }
    // The statement of a refused list is not bound: the next prepare replaces it.
    EXPECT_EQ(esql::inventory().statements_not_freed, 1);
    esql_free(conn().statement_name);
}

// The host's length bounds a text whose block has no NUL.
TEST_F(InfBindTest, TextIsReadWithinItsLength) {
    server_.add_rule(rows_rule(kInsert, 0));
    run(CMD_PREPARE, kInsert);
    new_values();
    add_text("abcd");
    auto* record = static_cast<BindValue*>(values_->head->item);
    static_cast<char*>(record->value)[record->length] = 'z';  // the block's last byte, where the NUL was
    send(CMD_BIND_VALUES);
    ASSERT_EQ(conn().bind_count, 1);
    EXPECT_EQ(item_bytes(conn().bind_items[0]), "abcd");
    send(CMD_FREE_BINDS);
}

// A bound statement stays prepared for the next values; CMD_FREE_BINDS
// frees it.  Without new values the next execute runs it without input
// values and frees it, and CMD_FREE_BINDS then frees nothing.
TEST_F(InfBindTest, BoundStatementLivesUntilFreeBinds) {
    server_.add_rule(rows_rule(kInsert, 1));
    const std::string statement = conn().statement_name;
    run(CMD_PREPARE, kInsert);
    const std::vector<std::string> texts = {"first", "second"};
    const size_t from = mark();
    for (const std::string& text : texts) {
        new_values();
        add_text(text.c_str());
        EXPECT_EQ(run(CMD_BIND_VALUES), Calls{});
        EXPECT_TRUE(conn().flags & INF_BOUND);
        EXPECT_EQ(run(CMD_EXECUTE_BOUND), Calls{"esql_execute(" + statement + ")"});
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_FALSE(conn().flags & INF_BOUND);
    }
    EXPECT_EQ(inputs_sent(from), (Inputs{{"text first"}, {"text second"}}));
    EXPECT_EQ(run(CMD_FREE_BINDS), Calls{"esql_free(" + statement + ")"});
    EXPECT_EQ(conn().bind_items, nullptr);

    run(CMD_PREPARE, kInsert);
    new_values();
    add_text("third");
    send(CMD_BIND_VALUES);
    send(CMD_EXECUTE_BOUND);
    EXPECT_EQ(run(CMD_EXECUTE_BOUND), (Calls{"esql_execute(" + statement + ")", "esql_free(" + statement + ")"}));
    EXPECT_EQ(run(CMD_FREE_BINDS), Calls{});
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

TEST_F(InfBindTest, EmptyOrMissingListBindsNothing) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "no list" : "an empty list");
        new_values();
        if (missing) ctx_->first_arg = 0;
        EXPECT_EQ(run(CMD_BIND_VALUES), Calls{});
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_FALSE(conn().flags & INF_BOUND);
        EXPECT_EQ(conn().bind_count, 0);
        EXPECT_EQ(conn().bind_items, nullptr);
    }
}

// CMD_PREPARE_AND_BIND keeps the host's list until the execute gives it
// back; the records stay the host's.
TEST_F(InfBindTest, PrepareAndBindKeepsTheListUntilTheExecute) {
    server_.add_rule(rows_rule(kInsert, 1, 42));
    HostList* list = new_values();
    add_text("kept");
    std::vector<void*> records;
    for (HostListNode* node = list->head; node; node = node->next) records.push_back(node->item);
    set(&ctx_->text, kInsert);
    const std::string statement = conn().statement_name;
    EXPECT_EQ(run(CMD_PREPARE_AND_BIND), Calls{"esql_prepare(" + statement + ", \"insert into t values (?)\")"});
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(conn().kept_values, list);
    EXPECT_TRUE(conn().flags & INF_KEPT_VALUES);
    EXPECT_TRUE(conn().flags & INF_BOUND);
    const size_t from = mark();
    send(CMD_EXECUTE_BOUND);
    EXPECT_EQ(inputs_sent(from), Inputs{{"text kept"}});
    EXPECT_EQ(conn().kept_values, nullptr);
    EXPECT_FALSE(conn().flags & INF_KEPT_VALUES);
    // The list went back to the host with the execute.
    values_ = nullptr;
    for (void* record : records) {
        host_mem_free(ctx_->pool, static_cast<BindValue*>(record)->value);
        host_mem_free(ctx_->pool, record);
    }
    send(CMD_FREE_BINDS);
}

// A second CMD_PREPARE_AND_BIND before any execute gives the first list
// back to the host: the driver keeps one list, and loses none.
TEST_F(InfBindTest, PrepareAndBindAgainGivesTheEarlierListBack) {
    server_.add_rule(rows_rule(kInsert, 1));
    set(&ctx_->text, kInsert);
    const int before = live_blocks(ctx_);
    std::vector<void*> records;
    HostList* lists[2] = {};
    for (HostList*& list : lists) {
        list = host_list_create(ctx_->pool, 1);
        add_bind_value(ctx_, list, "", 2, "kept", 4);
        records.push_back(list->head->item);
        ctx_->first_arg = u32_from_ptr(list);
        send(CMD_PREPARE_AND_BIND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(conn().kept_values, list);
    }
    send(CMD_EXECUTE_BOUND);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    send(CMD_FREE_BINDS);
    EXPECT_EQ(conn().kept_values, nullptr);
    for (void* record : records) {
        host_mem_free(ctx_->pool, static_cast<BindValue*>(record)->value);
        host_mem_free(ctx_->pool, record);
    }
    EXPECT_EQ(live_blocks(ctx_), before) << "a kept list was never given back";
}

// A disconnect with values still bound and kept gives them back: it frees
// as much more than a disconnect with nothing bound as was added by the bind.
TEST_F(InfBindTest, DisconnectGivesBackBoundAndKeptValues) {
    const int plain = live_blocks(ctx_);
    send(CMD_DISCONNECT);
    const int freed_by_disconnect = plain - live_blocks(ctx_);
    open("stores");
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;

    server_.add_rule(rows_rule(kInsert, 1));
    set(&ctx_->text, kInsert);
    const int connected = live_blocks(ctx_);
    HostList* list = host_list_create(ctx_->pool, 1);
    add_bind_value(ctx_, list, "", 2, "kept", 4);
    auto* record = static_cast<BindValue*>(list->head->item);
    ctx_->first_arg = u32_from_ptr(list);
    send(CMD_PREPARE_AND_BIND);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_NE(conn().bind_items, nullptr);
    send(CMD_DISCONNECT);
    host_mem_free(ctx_->pool, record->value);
    host_mem_free(ctx_->pool, record);
    EXPECT_EQ(live_blocks(ctx_), connected - freed_by_disconnect);
}

// The SERIAL value of an insert, bound (kept prepared) or not (freed).
TEST_F(InfBindTest, SerialValueIsReadBack) {
    for (bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "bound" : "not bound");
        const char* text = bound ? kInsert : "insert into t values (0)";
        sim::Rule rule = rows_rule(text, 1, bound ? 41 : 4000000000);
        rule.uses = 1;
        server_.add_rule(rule);
        run(CMD_PREPARE, text);
        if (bound) {
            new_values();
            add_text("x");
            send(CMD_BIND_VALUES);
        }
        send(CMD_EXECUTE_BOUND);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
        EXPECT_EQ(+ctx_->serial_text, conn().serial_text);
        EXPECT_STREQ(ctx_->serial_text, bound ? "41" : "4000000000");
        uint32_t serial = 0;
        ctx_->first_arg = u32_from_ptr(&serial);
        send(CMD_GET_IDENTITY_VALUE);
        EXPECT_EQ(serial, bound ? 41u : 4000000000u);
        EXPECT_EQ(+ctx_->result, 1u);
        send(CMD_FREE_BINDS);
    }
    EXPECT_EQ(esql::inventory().statements_not_freed, 0);
}

}  // namespace
