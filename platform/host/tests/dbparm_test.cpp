// DBParm parse, look-up, truth and rewrite.
#include <optional>
#include <string>
#include <vector>

#include "platform/host/tests/host_test_support.h"

namespace {

// Checks the DBParm services through the context record they work on: the text goes in
// ctx_->dbparm, arguments in first_arg and second_arg, and the answer comes back in ctx_->result
// as a 32-bit pointer. The fixture wraps these steps, so a test parses a text, compares or looks
// up entries and then releases the list. Expected is a plain copy of one entry, so a mismatch can
// be printed. Rewriting is checked on the text itself and by parsing it again.
struct Expected {
    std::string keyword;
    // Empty means the entry's value pointer is NULL, which is not the same as an empty text:
    // "Async=1" gives NULL and the number 1, "a=" gives "" and 0.
    std::optional<std::string> value;
    int32_t number;
    bool operator==(const Expected&) const = default;
};

// gtest prints with this when a comparison fails. The brackets make blanks at the ends of a value
// visible and tell an empty value from NULL.
std::ostream& operator<<(std::ostream& os, const Expected& e) {
    return os << e.keyword << "=" << (e.value ? "[" + *e.value + "]" : "NULL") << "/" << e.number;
}

class DbParmTest : public HostTest {
protected:
    // Replaces the context's DBParm text on each call. The answer is null when the text holds no
    // entry; any other list must go to release().
    HostList* parse(const char* text) {
        qshost::set_text(ctx_, &ctx_->dbparm, text);
        host_dbparm_parse(ctx_);
        return ptr_from_u32<HostList>(ctx_->result);
    }
    // Copies the texts, so the result stays usable after the list is released. The walk moves the
    // list's cursor.
    std::vector<Expected> entries(HostList* list) {
        std::vector<Expected> out;
        for (void* p = host_list_first(list); p; p = host_list_next(list)) {
            auto* e = static_cast<DbParmEntry*>(p);
            out.push_back({e->keyword, e->value ? std::optional<std::string>(e->value) : std::nullopt, e->number});
        }
        return out;
    }
    void release(HostList* list) {
        ctx_->first_arg = u32_from_ptr(list);
        host_dbparm_free(ctx_);
    }
    // The entry must be read before release(), which frees every block the parse made.
    const DbParmEntry* lookup(HostList* list, const char* keyword) {
        ctx_->first_arg = u32_from_ptr(list);
        ctx_->second_arg = u32_from_ptr(keyword);
        host_dbparm_lookup(ctx_);
        return ptr_from_u32<DbParmEntry>(ctx_->result);
    }
};

TEST_F(DbParmTest, ParseCases) {
    const std::optional<std::string> none;
    struct Case {
        const char* text;
        std::vector<Expected> expected;
    };
    // An unquoted whole number is kept only as a number, so m=-7 has a NULL value. A quoted one
    // keeps both: n='12' gives "12" and 12. Text that is not wholly a number, such as 4x, gives 0.
    // Commas inside quotes do not split, and an unclosed quote runs to the end of the text.
    const Case cases[] = {
        {"Async=1", {{"Async", none, 1}}},
        {"  PBCatalogOwner = 'SYSTEM' , StaticBind=0", {{"PBCatalogOwner", "SYSTEM", 0}, {"StaticBind", none, 0}}},
        {"Date='''DD-MON-YYYY'''", {{"Date", "''DD-MON-YYYY''", 0}}},
        {"DateTime='''YYYY-MM-DD HH24:MI:SS''',X=y", {{"DateTime", "''YYYY-MM-DD HH24:MI:SS''", 0}, {"X", "y", 0}}},
        {"a='x,y',b=2", {{"a", "x,y", 0}, {"b", none, 2}}},
        {"release='4.2'", {{"release", "4.2", 0}}},
        {"n='12',m=-7,p=+3,q=4x", {{"n", "12", 12}, {"m", none, -7}, {"p", none, 3}, {"q", "4x", 0}}},
        {"Log,Async", {{"Log", none, 0}, {"Async", none, 0}}},
        {"a=,b=''", {{"a", "", 0}, {"b", "", 0}}},
        {"a = some text ,, b=-", {{"a", "some text", 0}, {"b", "-", 0}}},
        {"a='open, b=1", {{"a", "open, b=1", 0}}},
        {"a='x' rest,b=1", {{"a", "x", 0}, {"b", none, 1}}},
        {"sqlcache=4294967297", {{"sqlcache", none, 1}}},  // wraps as 32 bits
    };
    for (const Case& c : cases) {
        HostList* list = parse(c.text);
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(entries(list), c.expected) << c.text;
        release(list);
    }
    // A text without entries answers null and not an empty list, so there is nothing to release
    // here.
    for (const char* empty : {"", "   ", " , ,"}) EXPECT_EQ(parse(empty), nullptr) << "[" << empty << "]";
    qshost::set_text(ctx_, &ctx_->dbparm, nullptr);
    host_dbparm_parse(ctx_);
    // Unary plus makes a temporary, so the macro's reference parameter binds to a copy and not to
    // the record's field.
    EXPECT_EQ(+ctx_->result, 0u);
}

TEST_F(DbParmTest, FreeReleasesEverythingItMade) {
    const int before = live();
    qshost::set_text(ctx_, &ctx_->dbparm, "a=1,b='two',c");
    const int with_text = live();
    EXPECT_EQ(with_text, before + 1);
    // parse() sets the same text again, so the count can only return to with_text if the replaced
    // text is freed as well as the list.
    release(parse("a=1,b='two',c"));
    EXPECT_EQ(live(), with_text);
}

TEST_F(DbParmTest, LookupIgnoresCaseAndAnswersTheFirst) {
    // Both Async=1 and async=0 match "ASYNC"; the number 1 shows that the earlier one is answered.
    HostList* list = parse("Async=1,DelimitIdentifier='No',async=0");
    const DbParmEntry* e = lookup(list, "ASYNC");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, 1);
    e = lookup(list, "delimitidentifier");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->value, "No");
    // A keyword must match in full, and a null list is simply searched without a find: it does not
    // count as misuse.
    EXPECT_EQ(lookup(list, "Delimit"), nullptr);
    EXPECT_EQ(lookup(nullptr, "Async"), nullptr);
    release(list);
}

TEST_F(DbParmTest, TruthOfValues) {
    HostList* list = parse("a=yes,b='TRUE',c=Y,d='1',e=5,f=no,g=0,h,i='yes ',j=on");
    // One digit per entry, in list order. The entry e=5 is true as a nonzero number, while h has
    // no value and 'yes ' fails because of its trailing blank.
    const char* truths = "1111100000";
    int i = 0;
    for (void* p = host_list_first(list); p; p = host_list_next(list), ++i) {
        auto* e = static_cast<DbParmEntry*>(p);
        EXPECT_EQ(host_dbparm_value_is_true(e), truths[i] - '0') << e->keyword;
    }
    // Without this count a list that lost its last entries would still pass.
    EXPECT_EQ(i, 10);
    EXPECT_EQ(host_dbparm_value_is_true(nullptr), 0);
    release(list);
}

TEST_F(DbParmTest, SetValueReplacesOrAppends) {
    struct Case {
        const char* before;
        const char* keyword;
        const char* value;
        const char* after;
    };
    // Only the matched keyword and its value are replaced, in the caller's spelling: groupid='OLD'
    // becomes GroupID='DEV' and the blanks around it stay. The comma in '4,2' belongs to the
    // value, so the whole of it goes.
    const Case cases[] = {
        {nullptr, "GroupID", "'DEV'", "GroupID='DEV'"},
        {"", "GroupID", "'DEV'", "GroupID='DEV'"},
        {"Async=1", "GroupID", "'DEV'", "Async=1,GroupID='DEV'"},
        {"Async=1, groupid='OLD' ,Log=1", "GroupID", "'DEV'", "Async=1, GroupID='DEV' ,Log=1"},
        {"release='4,2',x=1", "Release", "'4.2'", "Release='4.2',x=1"},
        {"Log", "Log", "", "Log="},
    };
    for (const Case& c : cases) {
        qshost::set_text(ctx_, &ctx_->dbparm, c.before);
        // Taken after the text is set, so an old text is already counted: replacing it leaves the
        // count equal, while starting from null adds one block.
        const int before = live();
        char* old = ctx_->dbparm;
        host_dbparm_set_value(ctx_, c.keyword, c.value);
        EXPECT_STREQ(ctx_->dbparm, c.after) << (c.before ? c.before : "(null)");
        EXPECT_NE(+ctx_->dbparm, old);
        EXPECT_EQ(live(), old ? before : before + 1) << "the old text is freed";
    }
    HostList* list = parse("Async=1, GroupID='OLD'");
    host_dbparm_set_value(ctx_, "GROUPID", "'NEW'");
    // The list is released after its source text was replaced, so its entries must not depend on
    // that text.
    release(list);
    list = parse(ctx_->dbparm);
    EXPECT_STREQ(lookup(list, "groupid")->value, "NEW");
    release(list);
}

}  // namespace
