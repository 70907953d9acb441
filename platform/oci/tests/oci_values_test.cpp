// Every server value into every external type the driver defines, and the
// bound values read back: one table of cases each.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/oci/oci.h"
#include "platform/oci/oci_values.h"

namespace {

using sim::Value;

// Checks the conversions between server values and client buffers in both directions, working on
// local arrays with no server or session. The store tests pass a value and a Define pointing at
// those arrays to oci::store, then compare the element, indicator, return length and code it left.
// The load test goes the other way: oci::load turns raw buffer bytes into a value, and oci::show
// renders that as text for comparison.
struct StoreCase {
    const char* what;
    Value value;
    int type;
    int32_t length;
    std::string bytes;  // what the element holds
    int16_t indicator;
    uint16_t return_length;
    int code;  // column return code, or the refused conversion
};

// Appends byte by byte, so zero bytes stay in the string instead of ending it, as they would with
// a plain literal.
std::string b(std::initializer_list<int> bytes) {
    std::string s;
    for (int x : bytes) s += static_cast<char>(x);
    return s;
}

TEST(OciValues, StoreIntoExternalTypes) {
    const sim::DateTime date{1996, 3, 5, 14, 7, 9};
    // A cut value puts its full length in the indicator: "abcdef" in 4 bytes gives indicator 6,
    // return length 4 and code 1406. STRING gives up one byte to the NUL, which the return length
    // leaves out, while VARCHAR counts its two length bytes. DATE holds century and year plus 100
    // and the time parts plus 1, so 1996 is 119, 196 and 14:07:09 is 15, 8, 10.
    const StoreCase cases[] = {
        {"text as VARCHAR2", Value::of_text("abc"), OCI_TYPE_VARCHAR2, 5, "abc", 0, 3, 0},
        {"text cut in VARCHAR2", Value::of_text("abcdef"), OCI_TYPE_VARCHAR2, 4, "abcd", 6, 4, 1406},
        {"text as STRING", Value::of_text("abc"), OCI_TYPE_STRING, 5, std::string("abc\0", 4), 0, 3, 0},
        {"text cut in STRING", Value::of_text("abcd"), OCI_TYPE_STRING, 4, std::string("abc\0", 4), 4, 3, 1406},
        {"text as VARCHAR", Value::of_text("ab"), OCI_TYPE_VARCHAR, 6, b({2, 0, 'a', 'b'}), 0, 4, 0},
        {"bytes as RAW", Value::of_bytes(b({0, 0xff})), OCI_TYPE_RAW, 4, b({0, 0xff}), 0, 2, 0},
        {"bytes as VARRAW", Value::of_bytes(b({7})), OCI_TYPE_VARRAW, 4, b({1, 0, 7}), 0, 3, 0},
        {"integer as 2-byte INTEGER", Value::of_int(300), OCI_TYPE_INTEGER, 2, b({0x2c, 0x01}), 0, 2, 0},
        {"negative as 4-byte INTEGER", Value::of_int(-2), OCI_TYPE_INTEGER, 4, b({0xfe, 0xff, 0xff, 0xff}), 0, 4, 0},
        {"decimal text as INTEGER", Value::of_decimal("42"), OCI_TYPE_INTEGER, 2, b({42, 0}), 0, 2, 0},
        {"decimal as STRING", Value::of_decimal("-12.50"), OCI_TYPE_STRING, 10, std::string("-12.50\0", 7), 0, 6, 0},
        {"integer as STRING", Value::of_int(7), OCI_TYPE_STRING, 4, std::string("7\0", 2), 0, 1, 0},
        {"date as DATE", Value::of_date(date), OCI_TYPE_DATE, 7, b({119, 196, 3, 5, 15, 8, 10}), 0, 7, 0},
        {"date as STRING", Value::of_date(date), OCI_TYPE_STRING, 20, std::string("1996-03-05 14:07:09\0", 20), 0, 19, 0},
        {"NULL", Value::null(), OCI_TYPE_STRING, 4, "", -1, 0, 1405},
        {"text as INTEGER", Value::of_text("x"), OCI_TYPE_INTEGER, 2, "", 0, 0, 1722},
        {"integer as DATE", Value::of_int(1), OCI_TYPE_DATE, 7, "", 0, 0, 932},
        {"integer as RAW", Value::of_int(1), OCI_TYPE_RAW, 4, "", 0, 0, 932},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        char element[32];
        // The filler is nonzero, so an expected zero byte, such as a terminator, must really have
        // been written.
        std::memset(element, 0x55, sizeof element);
        int16_t indicator = 99;
        uint16_t length = 99, code = 99;
        const oci::Define define{element, c.length, c.type, &indicator, &length, &code};
        EXPECT_EQ(oci::store(c.value, define, 0), c.code);
        // Refused conversions (932, 1722) are checked by the returned code alone; their other
        // expected fields are placeholders.
        if (c.code == 0 || c.code == 1405 || c.code == 1406) {
            EXPECT_EQ(std::string(element, c.bytes.size()), c.bytes);
            EXPECT_EQ(indicator, c.indicator);
            EXPECT_EQ(length, c.return_length);
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST(OciValues, ElementsLieAtTheirRow) {
    char elements[3][4] = {};
    int16_t indicators[3] = {};
    uint16_t lengths[3] = {};
    // With 4-byte elements, row 2 starts at byte 8, while the indicator and length are indexed by
    // row. The null return-code pointer shows that this array may be omitted.
    const oci::Define define{&elements[0][0], 4, OCI_TYPE_VARCHAR2, indicators, lengths, nullptr};
    EXPECT_EQ(oci::store(Value::of_text("xy"), define, 2), 0);
    EXPECT_EQ(std::string(elements[2], 2), "xy");
    EXPECT_EQ(lengths[2], 2);
    EXPECT_EQ(lengths[0], 0) << "other rows untouched";
}

TEST(OciValues, LoadBoundValues) {
    struct Case {
        const char* what;
        std::string buffer;
        int32_t size;
        int type;
        int16_t indicator;
        std::string shown;
    };
    // Numbers are little-endian: f9 ff is 0xfff9, or -7 in two's complement. STRING stops at the
    // NUL, dropping "zz".
    const Case cases[] = {
        {"STRING", std::string("abc\0zz", 6), 6, OCI_TYPE_STRING, 0, "'abc'"},
        {"CHARZ with a quote", std::string("O'B\0", 4), 256, OCI_TYPE_CHARZ, 0, "'O''B'"},
        {"INTEGER", b({3, 0, 0, 0}), 4, OCI_TYPE_INTEGER, 0, "3"},
        {"short INTEGER", b({0xf9, 0xff}), 2, OCI_TYPE_INTEGER, 0, "-7"},
        {"FLOAT", std::string("\x00\x00\x00\x00\x00\x00\x0c\x40", 8), 8, OCI_TYPE_FLOAT, 0, "3.5"},
        {"DATE", b({119, 196, 3, 5, 15, 8, 10}), 7, OCI_TYPE_DATE, 0, "DATE '1996-03-05 14:07:09'"},
        {"NULL", "abc", 4, OCI_TYPE_STRING, -1, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string buffer = c.buffer;
        // Pads to the declared size, so a load that reads all of it stays inside the buffer: the
        // CHARZ case grows from 4 bytes to 256.
        buffer.resize(static_cast<size_t>(std::max<int32_t>(c.size, static_cast<int32_t>(buffer.size()))), '\0');
        EXPECT_EQ(oci::show(oci::load(buffer.data(), c.size, c.type, &c.indicator)), c.shown);
    }
}

}  // namespace
