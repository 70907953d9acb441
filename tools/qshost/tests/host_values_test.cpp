// Host values: a result column or a host variable printed from its buffer
// by host type, and the bind values and procedure arguments a script
// writes, down to the bytes the driver reads.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "platform/host/host_control.h"
#include "tools/qshost/host_values.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the object as it lies in memory, so T must be trivially copyable and its type sets the
// width: int16_t{-7} gives two bytes, 0.1f four and 2.5 eight. The cases spell out their types for
// that reason.
template <typename T>
Bytes bytes_of(const T& value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Takes the values as the record stores them, not as they print: the year counts from 1900 and the
// month from 0, so 81, 10, 17 is 1981-11-17. The markers HOST_DATE_NO_DATE and HOST_DATE_NO_TIME
// go in as year and hour.
HostDateTime datetime(int year, int month, int day, int hour, int minute, int second, int32_t microseconds = 0) {
    // Starts from zeros because whole records are later compared byte by byte; a member left unset
    // would make equal dates differ.
    HostDateTime v{};
    v.microseconds = microseconds;
    v.year = static_cast<int16_t>(year);
    v.month = static_cast<uint8_t>(month);
    v.day = static_cast<uint8_t>(day);
    v.hour = static_cast<uint8_t>(hour);
    v.minute = static_cast<uint8_t>(minute);
    v.second = static_cast<uint8_t>(second);
    return v;
}

// A u32 length and then the bytes, as host types 14 and 15 land.
Bytes counted(uint32_t length, const std::string& bytes) {
    // The length is written as given and not taken from the bytes, so a case can announce more
    // than it stores: counted(1000, "ab") claims 1000 bytes and holds 2.
    Bytes out = bytes_of(length);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// A status of 0 is a whole value, -1 a NULL, and a positive one marks a cut value and is printed
// with it, as 7 in "(cut, 7)".
struct PrintCase {
    const char* what;
    uint16_t host_type;
    Bytes buffer;
    int32_t status;
    const char* shown;
};

TEST(ColumnText, EachHostTypePrintsFromItsBuffer) {
    const std::string text_bytes = "KING";
    std::string forty;
    // The bytes 0 to 39, of which the expected output shows the first 32, 00 to 1F, and then dots.
    for (int i = 0; i < 40; ++i) forty += static_cast<char>(i);
    // In a decimal the first number is the sign, the second the count of decimals: {1, 2, {500025,
    // 0, 0}} is -5000.25. Several buffers hold traps: a text without a NUL must end at the
    // buffer's size, bytes after a NUL must not show, and a NULL must hide the old content.
    // Microseconds print only beside a time.
    const PrintCase cases[] = {
        {"text", 1, Bytes{'K', 'I', 'N', 'G', 0, 'x'}, 0, "\"KING\""},
        {"text with escapes", 1, Bytes{'a', '"', '\n', '\\', 0}, 0, "\"a\\\"\\n\\\\\""},
        {"text that fills the buffer", 1, Bytes{'a', 'b', 'c'}, 0, "\"abc\""},
        {"empty text", 1, Bytes(8, 0), 0, "\"\""},
        {"double", 3, bytes_of(0.1 + 0.2), 0, "0.3"},
        {"large double", 3, bytes_of(1e20), 0, "1e+20"},
        {"decimal", 4, bytes_of(HostDecimal{1, 2, {500025, 0, 0}}), 0, "-5000.25"},
        {"whole decimal", 4, bytes_of(HostDecimal{0, 0, {7369, 0, 0}}), 0, "7369"},
        {"date and time", 9, bytes_of(datetime(81, 10, 17, 9, 30, 5)), 0, "1981-11-17 09:30:05"},
        {"date of 1900", 9, bytes_of(datetime(0, 0, 1, 0, 0, 0)), 0, "1900-01-01 00:00:00"},
        {"date only", 9, bytes_of(datetime(199, 11, 31, HOST_DATE_NO_TIME, 0, 0)), 0, "2099-12-31"},
        {"time only", 9, bytes_of(datetime(HOST_DATE_NO_DATE, 0, 0, 23, 59, 58)), 0, "23:59:58"},
        {"timestamp with microseconds", 9, bytes_of(datetime(96, 1, 29, 13, 45, 7, 123)), 0,
         "1996-02-29 13:45:07.000123"},
        {"the last microsecond of a day", 9, bytes_of(datetime(98, 11, 31, 23, 59, 59, 999999)), 0,
         "1998-12-31 23:59:59.999999"},
        {"microseconds of a date without time", 9, bytes_of(datetime(97, 2, 5, HOST_DATE_NO_TIME, 0, 0, 5)), 0,
         "1997-03-05"},
        {"long text", 14, counted(4, text_bytes), 0, "4:0x4B494E47"},
        {"raw", 15, counted(3, std::string("\x01\x00\xff", 3)), 0, "3:0x0100FF"},
        {"raw beyond 32 bytes", 15, counted(40, forty), 0,
         "40:0x000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F..."},
        {"raw longer than its buffer", 15, counted(1000, "ab"), 0, "1000:0x6162..."},
        {"short", 6, bytes_of(int16_t{-7}), 0, "-7"},
        {"short 19", 19, bytes_of(int16_t{32767}), 0, "32767"},
        {"long", 20, bytes_of(int32_t{-2147483647 - 1}), 0, "-2147483648"},
        {"long 22", 22, bytes_of(int32_t{7934}), 0, "7934"},
        {"float", 21, bytes_of(0.1f), 0, "0.1"},
        {"long 5", 5, bytes_of(int32_t{-70000}), 0, "-70000"},
        {"tiny", 11, Bytes{200, 'x'}, 0, "200"},
        {"bit as its digit", 16, Bytes{'1', 0}, 0, "1"},
        {"money", 17, bytes_of(HostDecimal{1, 4, {15000, 0, 0}}), 0, "-1.5000"},
        {"timestamp text", 18, Bytes{'0', 'x', '0', '7', 'D', '1', 0}, 0, "0x07D1"},
        {"NULL text", 1, Bytes{'o', 'l', 'd', 0}, -1, "NULL"},
        {"NULL decimal", 4, Bytes(16, 0), -1, "NULL"},
        {"cut text", 1, Bytes{'t', 'o', 'o', 'l', 'o', 0}, 7, "\"toolo\" (cut, 7)"},
        {"cut long text", 14, counted(2, "ab"), 5000, "2:0x6162 (cut, 5000)"},
        {"varying text", 2, Bytes{'b', 'a', 't', 0}, 0, "\"bat\""},
        {"date", 7, bytes_of(datetime(97, 2, 5, HOST_DATE_NO_TIME, 0, 0)), 0, "1997-03-05"},
        {"time", 8, bytes_of(datetime(HOST_DATE_NO_DATE, 0, 0, 10, 20, 30)), 0, "10:20:30"},
        {"unknown host type", 12, Bytes(8, 0), 0, "<host type 12>"},
    };
    // The trace names the case in a failure, and EXPECT lets the remaining cases run.
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Two steps are tested together: column_text reads the buffer, and column_shown adds the
        // quotes and the cut mark.
        const qshost_tool::ColumnText column =
            qshost_tool::column_text(c.host_type, c.buffer.data(), c.buffer.size(), c.status);
        EXPECT_EQ(qshost_tool::column_shown(column), c.shown);
    }
}

TEST(ColumnText, ComparedFormHasNoQuotesOrMarks) {
    const Bytes text{'a', ' ', 'b', 0};
    // The same buffer is read twice with different statuses. The value comes without quotes and
    // the status 9 lands in cut, so a comparison sees the bare text; whether it is quoted depends
    // on the host type and survives a NULL.
    qshost_tool::ColumnText column = qshost_tool::column_text(1, text.data(), text.size(), 9);
    EXPECT_EQ(column.value, "a b");
    EXPECT_TRUE(column.quoted);
    EXPECT_EQ(column.cut, 9);
    column = qshost_tool::column_text(1, text.data(), text.size(), -1);
    EXPECT_TRUE(column.null);
    EXPECT_TRUE(column.quoted) << "a NULL of a text column is still a text column";
}

// The host types a variable or an argument has besides a column's, and
// long text as text; the rest print as a column does.
TEST(HostValueText, VariablesAndArgumentsPrintByTheirHostType) {
    std::string sixty(60, 'x');
    // Long text differs from the column form: host type 14 prints here as quoted text, there as
    // hex. It is still limited to 32 bytes, so sixty letters show as 32 and dots while the length
    // in front stays 60. NULL comes from a flag of its own and wins over whatever the buffer
    // holds. An hour of 0 is a real midnight and prints, unlike HOST_DATE_NO_TIME.
    const struct {
        const char* what;
        uint16_t host_type;
        Bytes buffer;
        bool null;
        const char* shown;
    } cases[] = {
        {"argument text", 2, Bytes{'K', 'I', 'N', 'G', 0, 0}, false, "\"KING\""},
        {"long 5", 5, bytes_of(int32_t{-7934}), false, "-7934"},
        {"date 7", 7, bytes_of(datetime(82, 0, 23, 0, 0, 0)), false, "1982-01-23 00:00:00"},
        {"time 8", 8, bytes_of(datetime(HOST_DATE_NO_DATE, 0, 0, 10, 20, 30)), false, "10:20:30"},
        {"long text", 14, counted(5, "he\"lo"), false, "5:\"he\\\"lo\""},
        {"long text beyond 32 bytes", 14, counted(60, sixty), false,
         "60:\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..."},
        {"long text longer than its storage", 14, counted(100000, "ab"), false, "100000:\"ab\"..."},
        {"raw", 15, counted(2, std::string("\x00\xff", 2)), false, "2:0x00FF"},
        {"decimal", 4, bytes_of(HostDecimal{0, 2, {130000, 0, 0}}), false, "1300.00"},
        {"NULL", 20, bytes_of(int32_t{5}), true, "NULL"},
        {"NULL long text", 14, counted(5, "hello"), true, "NULL"},
    };
    // host_value_text answers the same kind of result as column_text, so column_shown prints both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qshost_tool::column_shown(qshost_tool::host_value_text(c.host_type, c.buffer.data(), c.buffer.size(), c.null)),
                  c.shown);
    }
}

// An empty byte list can stand for a refusal because no accepted value has one: even an empty text
// yields its closing NUL, one byte.
struct BindCase {
    const char* type;
    const char* text;
    Bytes bytes;  // empty: refused
};

TEST(BindValueText, EachTypeReadsItsFormAndRefusesOthers) {
    const Bytes refused;
    // The forms are strict: a leading blank, trailing letters, hex, or a time behind a plain date
    // is refused. Numbers are tried at the edge of their range, such as 32768 for a short and
    // 1e400 for a double. A decimal keeps its written scale, so "1300.00" is 130000 with two
    // decimals. Dates must exist: 2000 has a February 29, 1900 has none.
    const BindCase cases[] = {
        {"text", "O'Brien", Bytes{'O', '\'', 'B', 'r', 'i', 'e', 'n', 0}},
        {"text", "", Bytes{0}},
        {"double", "3.5", bytes_of(3.5)},
        {"double", "-1e3", bytes_of(-1000.0)},
        {"double", "1e400", refused},
        {"double", "3.5x", refused},
        {"double", " 3", refused},
        {"decimal", "1300.00", bytes_of(HostDecimal{0, 2, {130000, 0, 0}})},
        {"decimal", "-0.5", bytes_of(HostDecimal{1, 1, {5, 0, 0}})},
        {"decimal", "950", bytes_of(HostDecimal{0, 0, {950, 0, 0}})},
        {"decimal", "1.2.3", refused},
        {"decimal", "-", refused},
        {"decimal", "12345678901234567890123456789", refused},  // 29 digits
        {"short", "-32768", bytes_of(int16_t{-32768})},
        {"short", "32768", refused},
        {"short", "0x10", refused},
        {"long", "-2147483648", bytes_of(int32_t{-2147483647 - 1})},
        {"long", "2147483648", refused},
        {"long", "", refused},
        {"date", "1982-01-23", bytes_of(datetime(82, 0, 23, HOST_DATE_NO_TIME, 0, 0))},
        {"date", "2000-02-29", bytes_of(datetime(100, 1, 29, HOST_DATE_NO_TIME, 0, 0))},
        {"date", "1900-02-29", refused},
        {"date", "1982-13-01", refused},
        {"date", "1982-04-31", refused},
        {"date", "82-01-23", refused},
        {"date", "1982-01-23 10:00:00", refused},
        {"time", "23:59:59", bytes_of(datetime(HOST_DATE_NO_DATE, 0, 0, 23, 59, 59))},
        {"time", "24:00:00", refused},
        {"time", "9:30:00", refused},
        {"datetime", "1996-03-05 14:07:09", bytes_of(datetime(96, 2, 5, 14, 7, 9))},
        {"datetime", "1996-03-05T14:07:09", refused},
        {"datetime", "1996-03-05", refused},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        // Looked up by the name a script uses. The ASSERT ends the test on an unknown type, since
        // the pointer is dereferenced next.
        const qshost_tool::BindType* type = qshost_tool::find_bind_type(c.type);
        ASSERT_NE(type, nullptr);
        std::string error;
        // The check comes first and decides; bind_value_bytes is called only for a text that
        // passed it. For a refused one the error must name the type.
        const bool ok = qshost_tool::check_bind_value(*type, c.text, &error);
        EXPECT_EQ(ok, !c.bytes.empty()) << error;
        if (ok) EXPECT_EQ(qshost_tool::bind_value_bytes(*type, c.text), c.bytes);
        else EXPECT_NE(error.find(c.type), std::string::npos) << error;
    }
}

TEST(BindList, RecordsHoldWhatTheDriverReads) {
    // Begins from a reset host, as the test ends by reading the host's pool and misuse counts.
    qshost::reset();
    HostPool* pool = host_pool_create(0);
    auto asked = [](const char* name, const char* type, const char* text, bool null = false) {
        return qshost_tool::BindRequest{name, qshost_tool::find_bind_type(type), null, text};
    };
    // The list covers a number, a text, a NULL of each sort and a 50-letter name that must come
    // back whole. The count 5 is repeated in the checks below, in the loop and in the block total,
    // so a new request changes all of them.
    const qshost_tool::BindRequest requests[] = {
        asked(":1", "long", "7934"),
        asked(":name", "text", "MILLER"),
        asked(":3", "decimal", "", true),
        asked(":4", "text", "", true),
        asked(std::string(50, 'n').c_str(), "date", "1982-01-23"),
    };
    HostList* list = qshost_tool::make_bind_list(pool, requests);
    ASSERT_NE(list, nullptr);
    // Asserted rather than expected, because the loop below follows the nodes without testing for
    // the end.
    ASSERT_EQ(host_list_count(list), 5);
    struct Expected {
        uint16_t host_type;
        int16_t indicator;
        int32_t length, declared_length;
    };
    // One row per request, in order. The length of a text leaves out the NUL, 6 for "MILLER", and
    // its declared length is 255. A NULL decimal still has the 16 bytes of its record, a NULL text
    // has length 0.
    const Expected expected[] = {{20, 0, 4, 0}, {1, 0, 6, 255}, {4, -1, 16, 0}, {1, -1, 0, 255}, {7, 0, 12, 0}};
    HostListNode* node = list->head;
    for (size_t i = 0; i < 5; ++i, node = node->next) {
        SCOPED_TRACE(i);
        const auto* v = static_cast<const BindValue*>(node->item);
        EXPECT_EQ(v->host_type, expected[i].host_type);
        EXPECT_EQ(v->indicator, expected[i].indicator);
        EXPECT_EQ(v->null_mark, expected[i].indicator) << "the high half of the host's 32-bit indicator";
        EXPECT_EQ(v->length, expected[i].length);
        EXPECT_EQ(v->declared_length, expected[i].declared_length);
        // strnlen stops at the size of the array, so a name that filled it without a NUL would not
        // be read past its end.
        EXPECT_EQ(std::string(v->name, strnlen(v->name, sizeof v->name)), requests[i].name);
        EXPECT_EQ(v->copied, 0);
        EXPECT_EQ(v->external_type, 0);
        ASSERT_NE(v->value, nullptr) << "a NULL has a value block too";
    }
    const auto* name = static_cast<const BindValue*>(list->head->next->item);
    EXPECT_STREQ(static_cast<const char*>(name->value), "MILLER");
    // Every record and value block is a block of its own: the driver may free one.
    EXPECT_EQ(qshost::pool_stats(pool).live_blocks, 1 + 5 + 5 + 5);  // list, nodes, records, values
    // The pool is destroyed before the misuse count is read, so that a fault in freeing the blocks
    // would be counted too.
    host_pool_destroy(pool);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

TEST(ArgRecord, RecordsHoldWhatTheProcedureCallReads) {
    qshost::reset();
    HostPool* pool = host_pool_create(0);
    // All arguments share the name "a"; the cases vary the type, the direction and NULL. The order
    // of the flags is out and then null, so a NULL that is input only is written false, true.
    auto asked = [](const char* type, const char* text, bool out = false, bool null = false) {
        return qshost_tool::ArgumentRequest{"a", qshost_tool::find_bind_type(type), out, null, text};
    };
    // A text argument has host type 2 and a block of 256 bytes whatever its length, where a bind
    // value has type 1 and the text's own length. A decimal also travels as text, with
    // decimal_as_text set to 1. A NULL keeps the length of its type and differs by the indicator
    // -1. The block total after the loop counts these 8 cases, two blocks each.
    const struct {
        qshost_tool::ArgumentRequest asked;
        uint16_t host_type;
        int32_t indicator, length;
        uint16_t decimal_as_text;
        Bytes value;  // the first bytes of the block; the rest is zero
    } cases[] = {
        {asked("long", "7934"), 20, 0, 4, 0, bytes_of(int32_t{7934})},
        {asked("short", "-2", true), 6, 0, 2, 0, bytes_of(int16_t{-2})},
        {asked("double", "2.5"), 3, 0, 8, 0, bytes_of(2.5)},
        {asked("text", "KING", true), 2, 0, 256, 0, Bytes{'K', 'I', 'N', 'G'}},
        {asked("decimal", "-12.50"), 2, 0, 256, 1, Bytes{'-', '1', '2', '.', '5', '0'}},
        {asked("datetime", "1996-03-05 14:07:09"), 9, 0, 12, 0, bytes_of(datetime(96, 2, 5, 14, 7, 9))},
        {asked("text", "", true, true), 2, -1, 256, 0, Bytes{}},
        {asked("long", "", false, true), 20, -1, 4, 0, Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.asked.type->name) + " " + c.asked.text);
        const ProcCallArgument* a = qshost_tool::make_arg_record(pool, c.asked);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->host_type, c.host_type);
        EXPECT_EQ(a->indicator, c.indicator);
        EXPECT_EQ(a->length, c.length);
        EXPECT_EQ(a->is_output, c.asked.out ? 1 : 0);
        EXPECT_EQ(a->decimal_as_text, c.decimal_as_text);
        EXPECT_EQ(a->external_type, 0) << "the driver chooses it";
        EXPECT_EQ(a->is_array, 0);
        ASSERT_NE(a->value, nullptr) << "a NULL has a value block too";
        // Reads as many bytes as the record announces, so the block must really be that long.
        Bytes block(static_cast<const unsigned char*>(a->value), static_cast<const unsigned char*>(a->value) + a->length);
        Bytes wanted = c.value;
        // The wanted bytes are filled with zeros to the block's size: "KING" becomes 4 letters and
        // 252 zeros. The comparison so proves that the rest of the block is zero, and for a NULL
        // the whole of it.
        wanted.resize(block.size(), 0);
        EXPECT_EQ(block, wanted);
    }
    // A record and a value block each; the driver may write into the block up to its length.
    EXPECT_EQ(qshost::pool_stats(pool).live_blocks, 2 * 8);
    host_pool_destroy(pool);
    EXPECT_EQ(qshost::misuse_count(), 0);
}

}  // namespace
