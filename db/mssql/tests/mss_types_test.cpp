// The data-type commands through the dispatch entry: the type table's
// look-ups, the type text, the painter combo boxes and the type list.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/catalog_records.h"
#include "db/common/commands.h"
#include "db/common/drv_lists.h"
#include "db/common/host_services.h"
#include "db/common/tests/driver_test_support.h"
#include "db/common/tests/painter_dialog.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_types.h"

namespace {

using Items = std::vector<std::string>;
// Indexed by type id minus 1, so the order must stay that of ids 1 to 24: id 3 is "integer" at
// index 2. Several of these names differ from the SQL names, as "character" does from "char".
const Items kDisplayNames = {"character", "varchar", "integer", "smallint", "tinyint", "float", "text", "binary",
                             "varbinary", "image", "bit", "money", "datetime", "timestamp", "real", "smallmny",
                             "smalldtm", "decimal", "numeric", "identity numeric", "identity decimal",
                             "identity int", "identity smallint", "identity tinyint"};

class MssTypesTest : public DriverTest {
protected:
    MssTypesTest() : DriverTest(QS_MSS_ROUT) {}

    // Fills the three argument fields, sends the command and returns what it left in the result
    // field. Return code 0 is expected even for an unknown type id, which has to be answered with
    // the result 0 and not with an error.
    uint32_t ask(uint16_t command, uint16_t word_arg, uint32_t first_arg = 0, uint32_t second_arg = 0) {
        ctx_->word_arg = word_arg;
        ctx_->first_arg = first_arg;
        ctx_->second_arg = second_arg;
        // A command that does not write its result gives back this marker, which matches no
        // expectation here, instead of the answer of the call before.
        ctx_->result = 0xDEADBEEF;
        send(command);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        return ctx_->result;
    }
};

TEST_F(MssTypesTest, EachTypeIdAnswersItsNamesLengthsAndHostType) {
    struct Row {
        uint16_t type_id;
        const char* sql_name;
        int32_t host_type, max_length, default_length;
    };
    // The last three rows lie outside ids 1 to 24 and must give zeros. A maximum length of 0 marks
    // types without a length of their own, such as int; for decimal and numeric the 38 and 10 are
    // digits of precision.
    const Row rows[] = {
        {1, "char", 1, 255, 10},          {2, "varchar", 2, 255, 10},          {3, "int", 5, 0, 0},
        {4, "smallint", 6, 0, 0},         {5, "tinyint", 11, 0, 0},            {6, "float", 3, 0, 0},
        {7, "text", 14, 0, 0},            {8, "binary", 15, 255, 10},          {9, "varbinary", 15, 255, 10},
        {10, "image", 15, 0, 0},          {11, "bit", 16, 0, 0},               {12, "money", 17, 0, 0},
        {13, "datetime", 9, 0, 0},        {14, "timestamp", 18, 0, 0},         {15, "real", 21, 0, 0},
        {16, "smallmoney", 17, 0, 0},     {17, "smalldatetime", 9, 0, 0},      {18, "decimal", 4, 38, 10},
        {19, "numeric", 4, 38, 10},       {20, "identity numeric", 4, 38, 10}, {21, "identity decimal", 4, 38, 10},
        {22, "identity int", 5, 0, 0},    {23, "identity smallint", 6, 0, 0},  {24, "identity tinyint", 11, 0, 0},
        {0, "", 0, 0, 0},                 {25, "", 0, 0, 0},                   {0xFFFF, "", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("type " + std::to_string(r.type_id));
        // An empty name marks an unknown id, for which only the three numeric answers are checked.
        if (*r.sql_name) {
            EXPECT_EQ(load(r.type_id), r.sql_name);
            // Both names of a type are loaded by number: the SQL name under the type id itself,
            // the display name a fixed offset above it.
            EXPECT_EQ(load(r.type_id + MSS_STR_TYPE_DISPLAY_OFFSET), kDisplayNames[r.type_id - 1]);
        }
        EXPECT_EQ(ask(CMD_TYPE_HOST_TYPE, r.type_id), static_cast<uint32_t>(r.host_type));
        EXPECT_EQ(ask(CMD_TYPE_MAX_LENGTH, r.type_id), static_cast<uint32_t>(r.max_length));
        EXPECT_EQ(ask(CMD_TYPE_DEFAULT_LENGTH, r.type_id), static_cast<uint32_t>(r.default_length));
    }
}

// Several codes can lead to one type, and one host type can belong to several types. Host type 15
// is shared by binary, varbinary and image (8, 9, 10) and must answer 8; host type 5 is shared by
// int and identity int (3, 22) and must answer 3.
TEST_F(MssTypesTest, ColumnAndHostTypeCodesMapToTheFirstRowWithThem) {
    // Codes 56 and 38 both give int, and 62 and 109 both give float. The identity types 20 to 24
    // do not come out of this look-up, and the codes 0, 36 and 0xFFFF give 0.
    const std::pair<uint16_t, uint32_t> native[] = {
        {47, 1},  {39, 2},   {56, 3},   {38, 3},   {52, 4},   {48, 5},  {62, 6},  {109, 6}, {59, 15}, {35, 7},
        {45, 8},  {37, 9},   {34, 10},  {50, 11},  {106, 18}, {108, 19}, {60, 12}, {110, 12}, {122, 16}, {61, 13},
        {111, 13}, {58, 17}, {0, 0},    {36, 0},   {0xFFFF, 0},
    };
    for (const auto& [code, type_id] : native) EXPECT_EQ(ask(CMD_TYPE_FROM_NATIVE, code), type_id) << code;

    const std::pair<uint16_t, uint32_t> host[] = {{1, 1}, {2, 2}, {3, 6}, {4, 18}, {5, 3}, {6, 4}, {9, 13}, {11, 5},
                                                  {14, 7}, {15, 8}, {16, 11}, {17, 12}, {18, 14}, {21, 15}, {0, 0},
                                                  {7, 0}};
    for (const auto& [host_type, type_id] : host) {
        ctx_->word_arg = host_type;
        ctx_->result = 0xDEADBEEF;
        // Called directly and not through the dispatch, so the argument and the marker are set by
        // hand here and the return code is not looked at.
        mss_type_from_host(ctx_);
        EXPECT_EQ(+ctx_->result, type_id) << host_type;
    }
}

TEST_F(MssTypesTest, TypeTextWithLengthAndScaleIntoTheHostsBuffer) {
    struct Case {
        uint16_t type_id;
        int16_t length, scale;
        const char* text;  // NULL: unknown type, result 0
    };
    // Types without a length ignore what is passed: id 3 with 10 and 2 stays "int". Identity types
    // lose the word "identity", so id 20 gives "numeric(10,2)". Negative values are printed as
    // they come; the two -32768 give the longest text here, 22 characters.
    const Case cases[] = {
        {1, 10, 0, "char(10)"},          {2, 255, 0, "varchar(255)"},    {8, 1, 0, "binary(1)"},
        {9, 16, 0, "varbinary(16)"},     {18, 10, 2, "decimal(10,2)"},   {19, 38, 0, "numeric(38,0)"},
        {20, 10, 2, "numeric(10,2)"},    {21, 12, 4, "decimal(12,4)"},   {22, 4, 0, "int"},
        {23, 0, 0, "smallint"},          {24, 0, 0, "tinyint"},          {3, 10, 2, "int"},
        {13, 8, 0, "datetime"},          {17, 0, 0, "smalldatetime"},    {7, 16, 0, "text"},
        {2, -5, 0, "varchar(-5)"},       {19, -32768, -32768, "numeric(-32768,-32768)"},
        {0, 10, 0, nullptr},             {25, 10, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type_id));
        char buffer[64];
        // With the buffer full of 'x', a missing terminator shows in the comparison, and the
        // unknown types must have written the '\0' at its start themselves.
        std::memset(buffer, 'x', sizeof buffer);
        // Length goes into the low word and scale into the high word: 10 and 2 become 0x0002000A.
        // A length of -5 travels as 0xFFFB and has to be read back as a signed number.
        const uint32_t first_arg = static_cast<uint32_t>(MAKELONG(static_cast<uint16_t>(c.length), static_cast<uint16_t>(c.scale)));
        const uint32_t result = ask(CMD_TYPE_FORMAT_TEXT, c.type_id, first_arg, u32_from_ptr(buffer));
        if (!c.text) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(buffer[0], '\0');
            continue;
        }
        EXPECT_EQ(result, u32_from_ptr(buffer));
        EXPECT_STREQ(buffer, c.text);
    }
    // Without a buffer of the host's the text goes into the connection's
    // work buffer, and without a connection there is none.
    EXPECT_EQ(ask(CMD_TYPE_FORMAT_TEXT, 1, 10), 0u);
    // The earlier text proves that the unknown type 25 below empties the buffer instead of leaving
    // the last result in it.
    char work_buffer[MSS_WORK_BUFFER_SIZE] = "earlier text";
    MssConnection conn{};
    conn.work_buffer = work_buffer;
    ctx_->connection = &conn;
    EXPECT_EQ(ask(CMD_TYPE_FORMAT_TEXT, 21, MAKELONG(10, 2)), u32_from_ptr(work_buffer));
    EXPECT_STREQ(work_buffer, "decimal(10,2)");
    EXPECT_EQ(ask(CMD_TYPE_FORMAT_TEXT, 25, 10), 0u);
    EXPECT_STREQ(work_buffer, "");
    // The connection lives on this function's stack, so the context must let go of it before the
    // test returns.
    ctx_->connection = nullptr;
}

TEST_F(MssTypesTest, TheTypeListHasEveryRowInTableOrder) {
    const uint32_t result = ask(CMD_LIST_DATA_TYPES, 0);
    auto* list = ptr_from_u32<HostList>(result);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> rows = data_type_rows(list);
    // Each row is the name, type id, host type and two digits: 10 for the types with a length, 11
    // for those with length and scale, 00 for the others. int, float, money and datetime come
    // twice, as they have two native codes each, which makes 28 rows for 24 types. Order is not by
    // id: real, 15, follows float, 6.
    const std::vector<std::string> expected = {
        "char 1 1 10",        "varchar 2 2 10",         "int 3 5 00",           "int 3 5 00",
        "smallint 4 6 00",    "tinyint 5 11 00",        "float 6 3 00",         "float 6 3 00",
        "real 15 21 00",      "text 7 14 00",           "binary 8 15 10",       "varbinary 9 15 10",
        "image 10 15 00",     "bit 11 16 00",           "decimal 18 4 11",      "numeric 19 4 11",
        "money 12 17 00",     "money 12 17 00",         "smallmoney 16 17 00",  "datetime 13 9 00",
        "datetime 13 9 00",   "smalldatetime 17 9 00",  "timestamp 14 18 00",   "identity decimal 21 4 11",
        "identity numeric 20 4 11", "identity int 22 5 00", "identity smallint 23 6 00", "identity tinyint 24 11 00",
    };
    EXPECT_EQ(rows, expected);
    // The rows were copied into strings before, so the list can go back to the context's pool
    // here.
    drv_list_free(ctx_->pool, list);
}

TEST_F(MssTypesTest, TheTypeListLeavesNothingBehindWhenMemoryRunsOut) {
    run_type_list_until_memory_suffices([this] { ask(CMD_LIST_DATA_TYPES, 0); });
}

// A painter dialog with the type combo box 6601.
using MssTypeComboTest = TypeComboTest<MssTypesTest>;

TEST_F(MssTypeComboTest, EveryPainterComboGetsAllTwentyFourNamesWithoutBeingEmptied) {
    for (uint16_t control : {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6641, 6646, 6651, 6656, 6661, 6666,
                             6671, 6676, 6681, 6111}) {
        // The fixture already has the box 6601; the others are added to the same dialog as the
        // loop reaches them.
        HWND combo = control == 6601 ? combo_ : add_combo(control, CBS_DROPDOWNLIST);
        fill(control);
        EXPECT_EQ(win16::control_items(combo), kDisplayNames) << control;
    }
    // A second fill appends to the first, giving 48 entries, so emptying the box is left to the
    // caller.
    fill();
    Items twice = kDisplayNames;
    twice.insert(twice.end(), kDisplayNames.begin(), kDisplayNames.end());
    EXPECT_EQ(win16::control_items(combo_), twice);
}

TEST_F(MssTypeComboTest, ControlsTheDriverDoesNotKnowAreLeftAlone) {
    HWND other = add_combo(6602, CBS_DROPDOWNLIST);
    add_item(other, "integer");
    // With "integer" selected, a driver that did handle 6602 would read back 3, so the 0 below
    // shows that the control was ignored.
    SendMessage(other, CB_SETCURSEL, 0, 0);
    fill(6602);
    select(3, 6602);
    EXPECT_EQ(read(6602), 0u);
    EXPECT_EQ(win16::control_items(other), (Items{"integer"}));
    // A known control id that this dialog lacks.
    fill(6606);
    select(3, 6606);
    EXPECT_EQ(read(6606), 0u);
    EXPECT_TRUE(win16::control_items(combo_).empty());
}

TEST_F(MssTypeComboTest, SelectThenReadGivesEveryTypeBackInAPlainAndASortedBox) {
    // In the sorted box the index says nothing about the type: "binary" comes first although its
    // id is 8. Reading and selecting must therefore go by the text of the entry.
    HWND sorted = add_combo(6606, CBS_DROPDOWNLIST | CBS_SORT);
    fill();
    fill(6606);
    for (uint16_t type_id = 1; type_id <= 24; ++type_id) {
        SCOPED_TRACE("type " + std::to_string(type_id));
        // Clearing the selection first keeps the choice of the previous round from passing for
        // this one.
        SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        select(type_id);
        EXPECT_EQ(win16::control_selection(combo_), type_id - 1);
        EXPECT_EQ(read(), type_id);
        select(type_id, 6606);
        const int index = win16::control_selection(sorted);
        // Without a selection the index is -1, which must not reach the subscript below.
        ASSERT_GE(index, 0);
        EXPECT_EQ(win16::control_items(sorted)[index], kDisplayNames[type_id - 1]);
        EXPECT_EQ(read(6606), type_id);
    }
    // Types outside the lists select nothing and keep the selection.
    for (uint16_t type_id : {0, 25, 0xFFFF}) {
        // Index 4 is "tinyint", a valid choice that an unknown id must not disturb.
        SendMessage(combo_, CB_SETCURSEL, 4, 0);
        select(type_id);
        EXPECT_EQ(win16::control_selection(combo_), 4) << type_id;
    }
    SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(read(), 0u) << "nothing selected";
}

TEST_F(MssTypeComboTest, ReadWantsTheExactNameAndSkipsAnEntryTooLongForItsBuffer) {
    // Longer than the buffer that reading uses, so this entry must answer 0 and not be cut and
    // compared.
    const std::string long_entry(80, 'i');
    for (const char* text : {"Integer", "integer ", long_entry.c_str(), "integer"}) add_item(combo_, text);
    const std::pair<int, uint32_t> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 3}};
    for (const auto& [index, type_id] : cases) {
        SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        EXPECT_EQ(read(), type_id) << index;
    }
    // The search ignores case and takes the first entry the name begins.
    select(3);
    // Type 3 is looked for as "integer" and stops at "Integer", index 0, though the exact name
    // stands at index 3. Reading that entry back would give 0, as the first case shows.
    EXPECT_EQ(win16::control_selection(combo_), 0);
}

}  // namespace
