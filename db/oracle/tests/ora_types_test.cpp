// The data-type commands: the type table, the painter combo boxes, the
// per-type answers, the type list and default keywords for the host, and
// the type look-ups of the catalog reader and the DDL generators.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_types.h"
#include "db/common/tests/painter_dialog.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using Items = std::vector<std::string>;
// Runs the Oracle driver's data-type handlers and holds their answers against tables of literals,
// so that a changed row in the driver's own table shows as a failure. call() passes the arguments
// through the context and returns the result field; a returned list belongs to the test, which
// hands it back with give_back(). SetUp notes how many pool blocks are live and TearDown expects
// the same number. The combo box tests add a simulated dialog and address a box by control id and
// dialog window packed into first_arg.
const Items kPainterNames = {"character", "number", "long", "raw", "long raw", "datetime", "varchar2", "float"};

class OraTypesTest : public OraTest {
protected:
    void SetUp() override {
        OraTest::SetUp();
        baseline_ = qshost::pool_stats(ctx_->pool).live_blocks;
    }
    void TearDown() override {
        // Nothing stays allocated beyond what the tests gave back, and no
        // window call went astray.
        EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, baseline_);
        EXPECT_EQ(win16::stats().misuse, 0);
        OraTest::TearDown();
    }

    // The marker put into result shows up a handler that never writes its answer, which could
    // otherwise pass for an expected 0. return_code is not reset here, so a code left by an
    // earlier call fails this one too.
    uint32_t call(void (*handler)(DriverContext*), uint16_t word_arg, uint32_t first_arg = 0) {
        ctx_->word_arg = word_arg;
        ctx_->first_arg = first_arg;
        ctx_->result = 0xDEADBEEF;
        handler(ctx_);
        EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
        return ctx_->result;
    }
    // Gives a list back as the host does: its items, then the list.
    void give_back(HostList* list) {
        // Each item is a pool block of its own beside the list's node, so it is freed here and the
        // step to the next one asks the list, not the freed item. Destroying the list first would
        // lose the way to the items.
        for (void* item = host_list_first(list); item; item = host_list_next(list)) host_mem_free(ctx_->pool, item);
        host_list_destroy(list);
    }

    int baseline_ = 0;
};

TEST_F(OraTypesTest, TypeTableAndNames) {
    struct Row {
        uint16_t display;
        const char* display_name;
        uint16_t type_id;
        const char* name;
        uint16_t host_type, max_length, default_size, oracle_code;
    };
    // The order of the rows matters, since a search by host type takes the first match: VARCHAR
    // stands before VARCHAR2 and RAW before LONG RAW.
    const Row expected[] = {
        {27, "character", 1, "CHAR", 1, 255, 10, 96},  {28, "number", 2, "NUMBER", 4, 38, 5, 2},
        {29, "long", 3, "LONG", 14, 0, 0, 8},          {30, "raw", 4, "RAW", 15, 255, 10, 23},
        {31, "long raw", 5, "LONG RAW", 15, 0, 0, 24}, {32, "datetime", 6, "DATE", 9, 0, 0, 12},
        {35, "varchar", 9, "VARCHAR", 2, 255, 10, 9},  {33, "varchar2", 7, "VARCHAR2", 2, 2000, 10, 1},
        {34, "float", 8, "FLOAT", 3, 0, 0, 2},
    };
    ASSERT_EQ(ORA_TYPE_TABLE.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Row& e = expected[i];
        const OraTypeInfo& row = ORA_TYPE_TABLE[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(row.display_string, e.display);
        EXPECT_EQ(row.type_id, e.type_id);
        EXPECT_EQ(row.host_type, e.host_type);
        EXPECT_EQ(row.max_length, e.max_length);
        EXPECT_EQ(row.default_size, e.default_size);
        EXPECT_EQ(row.oracle_code, e.oracle_code);
        // The type id serves as the string number of the catalog name: 7 loads "VARCHAR2", while
        // 33 loads "varchar2" for the painters.
        EXPECT_EQ(load(e.type_id), e.name);
        EXPECT_EQ(load(e.display), e.display_name);
    }
    // ROWID has both strings but no row in the type table, so the look-ups by id or name answer 0
    // for it.
    EXPECT_EQ(load(10), "ROWID");
    EXPECT_EQ(load(36), "rowid");

    // Every one of these boxes offers type ids 1 to 8 with strings 27 to 34, which leaves out
    // VARCHAR (9, 35) and ROWID (10, 36).
    const uint16_t controls[] = {6601, 6606, 6611, 6616, 6621, 6626, 6631, 6636, 6111};
    ASSERT_EQ(ORA_TYPE_COMBO_LISTS.size(), std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        const OraTypeComboList& c = ORA_TYPE_COMBO_LISTS[i];
        EXPECT_EQ(c.control_id, controls[i]);
        EXPECT_EQ(c.first_type, 1);
        EXPECT_EQ(c.last_type, 8);
        EXPECT_EQ(c.first_display, 27);
        EXPECT_EQ(c.last_display, 34);
    }
}

TEST_F(OraTypesTest, AnswersPerTypeId) {
    struct Case {
        uint16_t type_id;
        uint32_t max_length, host_type, default_size;
    };
    // An id without a row, such as 0, 10 or 0xFFFF, answers 0 and no error. A maximum length of 0
    // therefore does not tell an unknown type from LONG; the host type does, with 14 for LONG.
    const Case cases[] = {
        {0, 0, 0, 0},  {1, 255, 1, 10}, {2, 38, 4, 5},   {3, 0, 14, 0},   {4, 255, 15, 10}, {5, 0, 15, 0},
        {6, 0, 9, 0},  {7, 2000, 2, 10}, {8, 0, 3, 0},   {9, 255, 2, 10}, {10, 0, 0, 0},    {0xFFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type_id);
        EXPECT_EQ(call(ora_type_max_length, c.type_id), c.max_length);
        EXPECT_EQ(call(ora_type_host_class, c.type_id), c.host_type);
        EXPECT_EQ(call(ora_type_default_size, c.type_id), c.default_size);
    }
}

TEST_F(OraTypesTest, TypeOfAHostClass) {
    // The way back from a host type is not one to one: VARCHAR2 (7) has host type 2, which leads
    // to VARCHAR (9), and LONG RAW (5) has 15, which leads to RAW (4).
    const std::pair<uint16_t, uint32_t> cases[] = {
        {1, 1}, {2, 9}, {3, 8}, {4, 2}, {9, 6}, {14, 3}, {15, 4},  // 2 gives VARCHAR, 15 RAW: the first row wins
        {0, 0}, {5, 0}, {16, 0},
    };
    for (const auto& [host_type, type_id] : cases) EXPECT_EQ(call(ora_type_for_host_class, host_type), type_id) << host_type;
}

TEST_F(OraTypesTest, TypeOfACatalogName) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"CHAR", 1},  {"NUMBER", 2}, {"LONG", 3},  {"LONG RAW", 5}, {"DATE", 6}, {"VARCHAR2", 7},
        {"FLOAT", 8}, {"VARCHAR", 9}, {"ROWID", 0}, {"char", 0},     {"Number", 0}, {"LONG ", 0},
        {"CHA", 0},   {"", 0},
    };
    for (const auto& [name, type_id] : cases) EXPECT_EQ(call(ora_type_from_name, 0, u32_from_ptr(name)), type_id) << name;
    EXPECT_EQ(call(ora_type_from_name, 0, 0), 0u);
}

TEST_F(OraTypesTest, TypeText) {
    struct Case {
        uint16_t type_id;
        int16_t length, scale;
        const char* text;  // NULL: no text, result 0
    };
    const Case cases[] = {
        {ORA_TYPE_NUMBER, 10, 2, "NUMBER(10,2)"},
        {ORA_TYPE_NUMBER, 38, 0, "NUMBER(38,0)"},
        {ORA_TYPE_NUMBER, 5, -2, "NUMBER(5,-2)"},
        {ORA_TYPE_VARCHAR2, 40, 7, "VARCHAR2(40)"},
        {ORA_TYPE_VARCHAR2, 2000, 0, "VARCHAR2(2000)"},
        {ORA_TYPE_CHAR, 1, 0, "CHAR(1)"},
        {ORA_TYPE_CHAR, -1, 0, "CHAR(-1)"},  // the length is signed
        {ORA_TYPE_RAW, 255, 0, "RAW(255)"},
        {ORA_TYPE_VARCHAR, 20, 0, "VARCHAR(20)"},
        {ORA_TYPE_DATE, 7, 0, "DATE"},
        {ORA_TYPE_LONG, 100, 0, "LONG"},
        {ORA_TYPE_LONG_RAW, 100, 0, "LONG RAW"},
        {ORA_TYPE_FLOAT, 126, 0, "FLOAT"},
        {10, 18, 0, nullptr},
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[ORA_TYPE_TEXT_SIZE];
        // The filling proves that a type without a text leaves the caller's buffer untouched
        // rather than empty.
        std::memset(buffer, '#', sizeof buffer);
        ctx_->word_arg = c.type_id;
        // The length travels in the low word and the scale in the high word, both read back as
        // signed 16-bit numbers: a scale of -2 arrives as 0xFFFE and prints as "-2".
        ctx_->first_arg = static_cast<uint32_t>(MAKELONG(c.length, c.scale));
        ora_type_text(ctx_, buffer, sizeof buffer);
        if (c.text) {
            EXPECT_EQ(+ctx_->result, u32_from_ptr(buffer)) << c.text;
            EXPECT_STREQ(buffer, c.text);
        } else {
            EXPECT_EQ(+ctx_->result, 0u) << c.type_id;
            EXPECT_EQ(buffer[0], '#') << c.type_id;
        }
    }
    // A smaller buffer gets a cut text; no buffer gets nothing.
    char small[8];
    // NUMBER(10,2) has 12 characters; eight bytes hold seven of them and the terminator. The
    // result still points to the buffer, so it does not tell the caller that the text was cut.
    ctx_->word_arg = ORA_TYPE_NUMBER;
    ctx_->first_arg = static_cast<uint32_t>(MAKELONG(10, 2));
    ora_type_text(ctx_, small, sizeof small);
    EXPECT_STREQ(small, "NUMBER(");
    EXPECT_EQ(+ctx_->result, u32_from_ptr(small));
    ora_type_text(ctx_, nullptr, 0);
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(OraTypesTest, DataTypeList) {
    const uint32_t answer = call(ora_type_list_for_host, 0);
    auto* list = ptr_from_u32<HostList>(answer);
    ASSERT_NE(list, nullptr);
    // Fatal, because the pointer into the expected rows advances with the list and has no bound of
    // its own.
    ASSERT_EQ(host_list_count(list), 9);
    struct Expected {
        const char* name;
        uint16_t type_id, host_type, has_length, has_scale;
    };
    // has_length is 1 exactly for the types whose maximum length in the type table is not 0, and
    // has_scale for NUMBER alone. The records keep the order of that table.
    const Expected expected[] = {
        {"CHAR", 1, 1, 1, 0},  {"NUMBER", 2, 4, 1, 1},  {"LONG", 3, 14, 0, 0},
        {"RAW", 4, 15, 1, 0},  {"LONG RAW", 5, 15, 0, 0}, {"DATE", 6, 9, 0, 0},
        {"VARCHAR", 9, 2, 1, 0}, {"VARCHAR2", 7, 2, 1, 0}, {"FLOAT", 8, 3, 0, 0},
    };
    const Expected* e = expected;
    for (void* item = host_list_first(list); item; item = host_list_next(list), ++e) {
        const auto* entry = static_cast<const DataTypeEntry*>(item);
        SCOPED_TRACE(e->name);
        EXPECT_STREQ(entry->name, e->name);
        // The rest of the name field and the host's bytes stay zero.
        const size_t used = std::strlen(entry->name);
        for (size_t i = used; i < sizeof entry->name; ++i) EXPECT_EQ(entry->name[i], '\0');
        EXPECT_EQ(+entry->type_id, +e->type_id);
        EXPECT_EQ(+entry->host_type, +e->host_type);
        EXPECT_EQ(+entry->has_length, +e->has_length);
        EXPECT_EQ(+entry->has_scale, +e->has_scale);
        for (uint8_t b : entry->host_0x089) EXPECT_EQ(b, 0);
    }
    // Only the list, its nodes and the nine records are the host's now.
    EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, baseline_ + 1 + 9 + 9);
    give_back(list);
}

TEST_F(OraTypesTest, DefaultKeywords) {
    auto* list = ptr_from_u32<HostList>(call(ora_pseudo_columns, 0));
    ASSERT_NE(list, nullptr);
    Items texts;
    for (void* item = host_list_first(list); item; item = host_list_next(list)) texts.push_back(static_cast<char*>(item));
    EXPECT_EQ(texts, (Items{"USER", "SYSDATE"}));
    EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, baseline_ + 1 + 2 + 2);
    give_back(list);
}

// Every allocation that can fail is tried: the command reports it and
// leaves nothing behind, until it runs through.
TEST_F(OraTypesTest, OutOfMemoryLeavesNothingBehind) {
    for (auto handler : {ora_type_list_for_host, ora_pseudo_columns}) {
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 20);
            qshost::fail_allocation(nth);
            // The handler is called without call(), which expects success, and the code and text
            // of the previous round's failure are still in the context.
            ctx_->return_code = 0;
            ctx_->message[0] = '\0';
            handler(ctx_);
            // Disarmed before anything else runs, so a failure the handler did not reach cannot
            // hit a later allocation.
            qshost::fail_allocation(0);
            if (ctx_->return_code == 0) {
                ASSERT_NE(+ctx_->result, 0u);
                give_back(ptr_from_u32<HostList>(ctx_->result));
                break;
            }
            EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE) << nth;
            EXPECT_STREQ(ctx_->message, "Not Enough memory") << nth;
            EXPECT_EQ(+ctx_->result, 0u) << nth;
            EXPECT_EQ(qshost::pool_stats(ctx_->pool).live_blocks, baseline_) << nth;
        }
    }
}

// A host painter dialog with a type combo box, as the painters hand it in
// first_arg = MAKELONG(control id, dialog).
class OraTypeComboTest : public OraTypesTest, protected PainterDialog {
protected:
    void SetUp() override {
        OraTypesTest::SetUp();
        open_dialog();
        combo_ = add_combo(6601, CBS_DROPDOWNLIST);
    }
    uint32_t painter(uint16_t control = 6601) const { return PainterDialog::painter(control); }
    uint32_t fill(uint16_t control = 6601) { return call(ora_type_list_fill, 0, painter(control)); }
    uint32_t select(uint16_t type_id) { return call(ora_type_list_select, type_id, painter()); }
    uint32_t read(uint16_t control = 6601) { return call(ora_type_list_read, 0, painter(control)); }

    HWND combo_ = 0;
};

TEST_F(OraTypeComboTest, FillAddsThePainterNamesWithoutEmptyingTheBox) {
    for (const OraTypeComboList& row : ORA_TYPE_COMBO_LISTS) {
        HWND combo = row.control_id == 6601 ? combo_ : add_combo(row.control_id, CBS_DROPDOWNLIST);
        fill(row.control_id);
        EXPECT_EQ(win16::control_items(combo), kPainterNames) << row.control_id;
    }
    // Filling again appends, giving 16 entries, so a host that wants a fresh list empties the box
    // itself.
    fill();
    Items twice = kPainterNames;
    twice.insert(twice.end(), kPainterNames.begin(), kPainterNames.end());
    EXPECT_EQ(win16::control_items(combo_), twice);
}

TEST_F(OraTypeComboTest, ControlsTheDriverDoesNotKnowAreLeftAlone) {
    HWND other = add_combo(6641, CBS_DROPDOWNLIST);
    // The entry is one the driver could read as type 3; the 0 below shows that the control id
    // decides before the text does.
    add_item(other, "long");
    SendMessage(other, CB_SETCURSEL, 0, 0);
    fill(6641);
    call(ora_type_list_select, 3, painter(6641));
    EXPECT_EQ(read(6641), 0u);
    EXPECT_EQ(win16::control_selection(other), 0);
    EXPECT_EQ(win16::control_items(other), (Items{"long"}));
    // A known control id that this dialog lacks.
    fill(6606);
    // This goes to box 6601, which is still empty: nothing can be selected there, and its staying
    // empty shows that the fill above did not end up in it.
    select(3);
    EXPECT_EQ(read(6606), 0u);
    EXPECT_TRUE(win16::control_items(combo_).empty());
}

TEST_F(OraTypeComboTest, SelectThenReadGivesTheTypeBack) {
    fill();
    struct Case {
        uint16_t type_id;
        int index;  // -1: nothing selected
    };
    // In an unsorted box filled once, type id n stands at index n - 1.
    const Case cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}};
    for (const Case& c : cases) {
        SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        select(c.type_id);
        EXPECT_EQ(win16::control_selection(combo_), c.index) << c.type_id;  // type 3 is "long", not "long raw"
        EXPECT_EQ(read(), c.type_id);
    }
    // Types the combos do not offer select nothing and keep the selection.
    for (uint16_t type_id : {0, 9, 10}) {
        // Index 4 is "long raw". Type 9 is the telling case: its name "varchar" is a prefix of
        // "varchar2" at index 6, so it must be turned away by its id before any search.
        SendMessage(combo_, CB_SETCURSEL, 4, 0);
        select(type_id);
        EXPECT_EQ(win16::control_selection(combo_), 4) << type_id;
    }
    SendMessage(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(read(), 0u);  // nothing selected
}

TEST_F(OraTypeComboTest, SelectMatchesAPrefixAnyCaseButReadWantsTheExactName) {
    HWND sorted = add_combo(6606, CBS_DROPDOWNLIST | CBS_SORT);
    fill(6606);
    EXPECT_EQ(win16::control_items(sorted),
              (Items{"character", "datetime", "float", "long", "long raw", "number", "raw", "varchar2"}));
    // Sorting moves names away from the order of their type ids, as with "datetime", type 6, at
    // index 1; select has to go by the text.
    call(ora_type_list_select, 5, painter(6606));
    EXPECT_EQ(win16::control_selection(sorted), 4);
    EXPECT_EQ(read(6606), 5u);

    // Entries of the host's own: found by prefix without regard to case,
    // but read back only when they equal a painter name exactly.
    for (const char* text : {"Long Raw column", "LONG", "varchar", "long"}) add_item(combo_, text);
    select(3);
    EXPECT_EQ(win16::control_selection(combo_), 0);  // "Long Raw column" begins with "long"
    EXPECT_EQ(read(), 0u);
    SendMessage(combo_, CB_SETCURSEL, 1, 0);  // "LONG"
    EXPECT_EQ(read(), 0u);
    SendMessage(combo_, CB_SETCURSEL, 2, 0);  // "varchar": never offered
    EXPECT_EQ(read(), 0u);
    // Index 3 gives type 3, not 4, so the answer comes from the text and not from the position.
    SendMessage(combo_, CB_SETCURSEL, 3, 0);
    EXPECT_EQ(read(), 3u);
}

TEST_F(OraTypeComboTest, ReadIgnoresAnEntryTooLongForAnyName) {
    // The longest painter name, "character", has nine letters; an entry of 300 gives no type and
    // no error.
    const std::string long_text(300, 'c');
    add_item(combo_, long_text.c_str());
    SendMessage(combo_, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(read(), 0u);
}

}  // namespace
