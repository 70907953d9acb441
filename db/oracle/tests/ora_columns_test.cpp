// Columns, indexes, keys, synonyms and view texts from the data dictionary:
// the exact SQL that reaches the server and the records filled from it.
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/oracle/ora_catalog.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

// A C null becomes SQL NULL, so a row table can write nullptr for a missing default or
// precision-like text. An empty string is not null: it stays a text value of length zero.
Value text(const char* t) { return t ? Value::of_text(t) : Value::null(); }
Value number(int n) { return Value::of_int(n); }
// Shared NULL cell for the row tables below; attribute_row() also pads with it.
const Value null = Value::null();

// Builds expected statements that can be written with lower-case names, as in the foreign key
// tests. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Fixture for the dictionary handlers. A test scripts the server with answer() or refuse(), puts
// arguments into ctx_, calls run(), compares the statement journal and the returned records, then
// frees the result and checks that live() is back at baseline_. Handler results belong to the
// test, and TearDown does not free them.
class OraColumnListTest : public OraServerTest {
protected:
    // The journal is cleared after the connection is made, so statements() lists just what the
    // tested handler sends. The baseline is also taken here, so blocks held by the connection
    // itself do not count as leaks. Texts set later with request() come on top of it, which is why
    // tests clear them before comparing.
    void open(const char* dbparm = "") {
        connect(dbparm);
        server_.clear_journal();
        baseline_ = live();
    }
    // The allocation failure is reset first, because a test may end with one still armed and the
    // disconnect must not run into it. The request texts go next, and the base TearDown comes last
    // because the disconnect still needs ctx_.
    void TearDown() override {
        qshost::fail_allocation(0);
        for (char** field : {&ctx_->owner, &ctx_->text}) qshost::set_text(ctx_, field, nullptr);
        send_to(ctx_, CMD_DISCONNECT);
        OraServerTest::TearDown();
    }
    int live() const { return qshost::pool_stats(ctx_->pool).live_blocks; }
    // With the default for uses, one rule goes on answering the same statement, as the allocation
    // loop below needs. A positive count limits the rule, so that a later rule for the same
    // statement can take over.
    void answer(const std::string& sql, std::vector<sim::Column> columns, std::vector<sim::Row> rows, int uses = -1) {
        sim::Rule rule = sim::query_rule(sql, std::move(columns), std::move(rows));
        rule.uses = uses;
        server_.add_rule(rule);
    }
    // Scripts an Oracle error for one statement. The conditional expression is an lvalue, so a
    // single assignment fills either the parse error or the later error, depending on at_parse.
    void refuse(const std::string& sql, int number, const std::string& message, bool at_parse = false) {
        sim::Rule rule;
        rule.match.text = sql;
        (at_parse ? rule.reply.parse_error : rule.reply.error) = sim::Error{number, message};
        server_.add_rule(rule);
    }
    // Clears the outcome fields so that a value left by an earlier handler cannot pass for this
    // one's. The result is overwritten without being freed, so a test that runs twice must free
    // the first result before the second run. sql_code and the argument fields are left as they
    // are.
    void run(void (*handler)(DriverContext*)) {
        ctx_->return_code = 0;
        ctx_->result = 0;
        ctx_->message[0] = '\0';
        handler(ctx_);
    }
    // Sets the two texts most handlers here take their names from. Calling it with two nulls drops
    // both again, which tests do before the leak check.
    void request(const char* owner, const char* name) {
        qshost::set_text(ctx_, &ctx_->owner, owner);
        qshost::set_text(ctx_, &ctx_->text, name);
    }
    // The host's records of a table (not in the pool).
    TableEntry* table(const char* owner, const char* name, std::vector<const char*> columns = {}) {
        // The entries are held through unique_ptr, so the raw pointers handed out stay valid when
        // the vector grows.
        tables_.push_back(std::make_unique<TableEntry>());
        TableEntry* t = tables_.back().get();
        *t = TableEntry{};
        std::strcpy(t->name, name);
        // The entry borrows the caller's string, mostly a literal, so this owner must be neither
        // written to nor freed. free_tables() is therefore for handler results, not for entries
        // made here.
        t->owner = const_cast<char*>(owner);
        if (!columns.empty()) {
            // Unlike the entries, the list comes from the context's pool and counts as a live
            // block until free_host_lists() destroys it.
            HostList* list = host_list_create(ctx_->pool, 0);
            uint16_t number = 0;
            for (const char* c : columns) {
                host_columns_.push_back(std::make_unique<ColumnEntry>());
                ColumnEntry* e = host_columns_.back().get();
                *e = ColumnEntry{};
                e->name = const_cast<char*>(c);
                // Numbers start at 1 in the order given: for {"empno", "ename", "deptno"} they are
                // 1, 2 and 3. The key tests expect these numbers, and 0 means that no column was
                // found.
                e->column_number = ++number;
                host_list_append(list, e);
            }
            t->columns = list;
            host_lists_.push_back(list);
        }
        // The baseline is taken again so that the new list is part of it. Anything else live at
        // this moment is included too, so a previous result must be freed before table() is
        // called, or its leak would go unnoticed.
        baseline_ = live();
        return t;
    }
    // Collects the item pointers of a host list in order. A null list gives an empty vector, so
    // callers can pass ctx_->result without testing it first.
    template <typename T>
    std::vector<T*> items(HostList* list) const {
        std::vector<T*> out;
        for (HostListNode* n = list ? list->head : nullptr; n; n = n->next) out.push_back(static_cast<T*>(n->item));
        return out;
    }
    // Frees the items and then the list. Since items() has copied the pointers out, no list node
    // is read while the items are being released. Blocks that an item itself points to must be
    // freed beforehand.
    void free_list(HostList* list) {
        if (!list) return;
        for (void* item : items<void>(list)) host_mem_free(ctx_->pool, item);
        host_list_destroy(list);
    }
    // Each returned column owns a separate block for its name and, if it has one, for its default.
    // These go first, because the entry that holds the pointers is freed by free_list(). A label
    // is not covered: tests that receive labels free them before calling this.
    void free_columns(HostList* list) {
        for (ColumnEntry* e : items<ColumnEntry>(list)) {
            char* name = e->name;
            char* value = e->default_value;
            host_mem_free(ctx_->pool, name);
            if (value) host_mem_free(ctx_->pool, value);
        }
        free_list(list);
    }
    // Here only the owner is a block of its own; the table name is stored inside the entry and
    // goes with it.
    void free_tables(HostList* list) {
        for (TableEntry* e : items<TableEntry>(list)) {
            char* owner = e->owner;
            host_mem_free(ctx_->pool, owner);
        }
        free_list(list);
    }
    // Destroys just the lists made by table(); their column entries belong to host_columns_. It
    // has to come after the comparison with baseline_, which counts these lists as live. TearDown
    // does not call it, so a test that passes columns to table() must. Clearing the vector keeps a
    // second call from destroying a list twice.
    void free_host_lists() {
        for (HostList* l : host_lists_) host_list_destroy(l);
        host_lists_.clear();
    }

    // Live pool blocks expected once a test has given back all it received; set by open() and
    // again by table().
    int baseline_ = 0;
    std::vector<std::unique_ptr<TableEntry>> tables_;
    std::vector<std::unique_ptr<ColumnEntry>> host_columns_;
    std::vector<HostList*> host_lists_;
};

// ---- columns ----

const std::vector<sim::Column> kColumnColumns = {
    column("COLUMN_NAME", Kind::Text, 30), column("DATA_TYPE", Kind::Text, 9),   column("DATA_LENGTH", Kind::Number),
    column("DATA_PRECISION", Kind::Number), column("DATA_SCALE", Kind::Number),  column("NULLABLE", Kind::Text, 1),
    column("COLUMN_ID", Kind::Number),      column("DATA_DEFAULT", Kind::LongText),
};

// Expected column query, with the table first and the owner second. The uneven spacing is part of
// the text, since tests compare whole statements. Names must arrive in upper case with quotes
// already doubled; nothing is converted here.
std::string columns_query(const std::string& table, const std::string& owner) {
    return "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH,  DATA_PRECISION,  DATA_SCALE, NULLABLE, COLUMN_ID, DATA_DEFAULT "
           "FROM SYS.ALL_TAB_COLUMNS WHERE TABLE_NAME = '" +
           table + "' AND OWNER = '" + owner + "' ORDER BY COLUMN_ID";
}

TEST_F(OraColumnListTest, ListsColumnsWithTypesLengthsNullabilityAndDefaults) {
    open();
    TableEntry* emp = table("scott", "emp");
    // One line per column: the first seven members are what the dictionary returns, the rest what
    // the entry must hold. EMPNO and SAL take their size from the precision, 10, not from
    // DATA_LENGTH, 22. AMOUNT has no precision and so gets another type and no length flag.
    // NULLABLE 'N' gives 21 and 'Y' gives 20.
    const struct Row {
        const char* name;
        const char* type;
        Value length, precision, scale;
        const char* nullable;
        const char* default_value;
        // expected
        const char* folded;
        uint16_t type_id, host_type;
        int32_t size;
        uint16_t has_length, scale_out, nullable_out;
    } rows[] = {
        {"EMPNO", "NUMBER", number(22), number(10), number(0), "N", nullptr, "empno", 2, 4, 10, 1, 0, 21},
        {"SAL", "NUMBER", number(22), number(10), number(2), "Y", "0", "sal", 2, 4, 10, 1, 2, 20},
        {"AMOUNT", "NUMBER", number(22), null, null, "Y", nullptr, "amount", 8, 3, 22, 0, 0, 20},
        {"NOTES", "LONG", number(0), null, null, "Y", nullptr, "notes", 3, 14, 32760, 0, 0, 20},
        {"ENAME", "VARCHAR2", number(40), null, null, "Y", "'nobody'", "ename", 7, 2, 40, 1, 0, 20},
        {"HIRED", "DATE", number(7), null, null, "Y", "SYSDATE", "hired", 6, 9, 0, 0, 0, 20},
        {"ROW_REF", "ROWID", number(10), null, null, "N", nullptr, "row_ref", 0, 0, 0, 0, 0, 21},
    };
    std::vector<sim::Row> data;
    // COLUMN_ID counts from 1 in row order, which is why the check below expects column number i +
    // 1.
    int id = 0;
    for (const Row& r : rows)
        data.push_back({text(r.name), text(r.type), r.length, r.precision, r.scale, text(r.nullable), number(++id),
                        text(r.default_value)});
    answer(columns_query("EMP", "SCOTT"), kColumnColumns, data);
    ctx_->first_arg = u32_from_ptr(emp);
    // An arbitrary marker: the handler may use this field while it works, but must put the old
    // value back before it returns.
    ctx_->word_arg = 77;
    run(ora_list_columns);
    // The unary plus hands the macro a plain value, where the field itself would be bound to a
    // reference.
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{columns_query("EMP", "SCOTT")}));
    EXPECT_EQ(+ctx_->first_arg, u32_from_ptr(emp));  // the host's arguments are given back
    EXPECT_EQ(+ctx_->word_arg, 77);
    EXPECT_EQ(+ctx_->text, nullptr);
    const std::vector<ColumnEntry*> got = items<ColumnEntry>(ptr_from_u32<HostList>(ctx_->result));
    ASSERT_EQ(got.size(), std::size(rows));
    EXPECT_EQ(+emp->column_count, std::size(rows));
    for (size_t i = 0; i < got.size(); ++i) {
        const Row& r = rows[i];
        const ColumnEntry* e = got[i];
        SCOPED_TRACE(r.name);
        const char* name = e->name;
        EXPECT_STREQ(name, r.folded);
        EXPECT_EQ(e->type_id, r.type_id);
        EXPECT_EQ(e->host_type, r.host_type);
        // The length is compared only when the entry claims to have one, or for host type 14, the
        // LONG column, which carries 32760 without the flag. For AMOUNT, HIRED and ROW_REF the
        // size in the table is therefore not checked.
        if (r.has_length || r.host_type == 14) {
            EXPECT_EQ(+e->length, +r.size);
        }
        EXPECT_EQ(e->has_length, r.has_length);
        EXPECT_EQ(e->scale, r.scale_out);
        EXPECT_EQ(e->nullable, r.nullable_out);
        EXPECT_EQ(e->column_number, i + 1);
        EXPECT_EQ(e->table, emp);
        EXPECT_EQ(+e->is_catalog_column, 0);
        const char* value = e->default_value;
        // EXPECT_STREQ treats two null pointers as equal, so this also requires that a NULL
        // default stays null and does not become an empty string.
        EXPECT_STREQ(value, r.default_value);
    }
    free_columns(ptr_from_u32<HostList>(ctx_->result));
    EXPECT_EQ(live(), baseline_);
}

// For an entry marked as a synonym the handler skips the dictionary and describes "SELECT * FROM
// STAFF" instead. The column types come from that description, and no rows are needed. The owner
// "public" does not appear in the statement.
TEST_F(OraColumnListTest, ASynonymIsDescribedThroughItsObject) {
    open();
    TableEntry* staff = table("public", "staff");
    staff->is_synonym = 1;
    // ID is declared with size 0, precision 6 and scale 0, so the expected length of 6 can only
    // come from the precision. NAME gets its length from its size, 20.
    answer("SELECT * FROM STAFF", {column("ID", Kind::Number, 0, 6, 0), column("NAME", Kind::Text, 20)}, {});
    // The host may have a column list of its own in the context. The handler must leave the same
    // pointer there afterwards, and the baseline is taken again so that this list counts as
    // expected.
    HostList* host_columns = host_list_create(ctx_->pool, 0);
    ctx_->column_list = host_columns;
    baseline_ = live();
    ctx_->first_arg = u32_from_ptr(staff);
    run(ora_list_columns);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{"SELECT * FROM STAFF"}));
    EXPECT_EQ(+ctx_->column_list, host_columns);
    const std::vector<ColumnEntry*> got = items<ColumnEntry>(ptr_from_u32<HostList>(ctx_->result));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(+staff->column_count, 2);
    const char* first = got[0]->name;
    EXPECT_STREQ(first, "id");
    EXPECT_EQ(+got[0]->length, 6);  // table mode: a number's precision
    EXPECT_EQ(+got[1]->length, 20);
    for (ColumnEntry* e : got) EXPECT_EQ(e->table, staff);
    free_columns(ptr_from_u32<HostList>(ctx_->result));
    EXPECT_EQ(live(), baseline_);
    // The context must let go of the list before it is destroyed, or it would keep a dangling
    // pointer into the disconnect.
    ctx_->column_list = nullptr;
    host_list_destroy(host_columns);
}

// When the dictionary query fails, the handler describes the table instead. If that works, the
// first error must leave no trace: the code is 0 and the message empty. If it fails too, the
// result is 0 and the error is reported.
TEST_F(OraColumnListTest, UnreadableColumnsFallBackToTheDescription) {
    open();
    TableEntry* remote = table("scott", "remote");
    refuse(columns_query("REMOTE", "SCOTT"), 942, "ORA-00942: table or view does not exist");
    answer("SELECT * FROM REMOTE", {column("A", Kind::Text, 5)}, {});
    ctx_->first_arg = u32_from_ptr(remote);
    run(ora_list_columns);
    EXPECT_EQ(+ctx_->return_code, 0);  // the description wins over the dictionary error
    EXPECT_STREQ(ctx_->message, "");
    EXPECT_EQ(items<ColumnEntry>(ptr_from_u32<HostList>(ctx_->result)).size(), 1u);
    free_columns(ptr_from_u32<HostList>(ctx_->result));

    // Neither works: the dictionary's error reaches the host.
    server_.clear_journal();
    // The first result has been freed by now, so the baseline taken inside table() is not inflated
    // by it.
    TableEntry* gone = table("scott", "gone");
    refuse(columns_query("GONE", "SCOTT"), 942, "ORA-00942: table or view does not exist");
    refuse("SELECT * FROM GONE", 942, "ORA-00942: table or view does not exist", true);
    ctx_->first_arg = u32_from_ptr(gone);
    run(ora_list_columns);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{columns_query("GONE", "SCOTT"), "SELECT * FROM GONE"}));
    EXPECT_EQ(live(), baseline_);
}

// Repeats the listing with the first, second, third and so on allocation failing, until a run
// returns both columns. Every run on the way must leave the pool at its baseline, whatever it
// managed to build before the failure.
TEST_F(OraColumnListTest, ColumnListingRunsOutOfMemoryWithoutLeaking) {
    open();
    TableEntry* emp = table("scott", "emp");
    answer(columns_query("EMP", "SCOTT"), kColumnColumns,
           {{text("A"), text("CHAR"), number(1), null, null, text("Y"), number(1), text("'x'")},
            {text("B"), text("DATE"), number(7), null, null, text("N"), number(2), null}});
    // A failed allocation can also send the handler to its describe fallback. With no columns
    // there, such a run ends with code 0 and nothing listed, which the loop can tell apart from
    // the complete answer of two.
    answer("SELECT * FROM EMP", {}, {});
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Bounds the loop: if the listing never became complete, the test would otherwise run
        // forever.
        ASSERT_LT(n, 100);
        qshost::fail_allocation(n);
        ctx_->first_arg = u32_from_ptr(emp);
        run(ora_list_columns);
        // The count is taken before the result is freed, since the list cannot be walked
        // afterwards.
        const size_t count = items<ColumnEntry>(ptr_from_u32<HostList>(ctx_->result)).size();
        free_columns(ptr_from_u32<HostList>(ctx_->result));
        EXPECT_EQ(live(), baseline_);
        if (ctx_->return_code == 0 && count == 2) break;
        if (ctx_->return_code == 0) {
            EXPECT_EQ(count, 0u);  // the describe fallback found nothing
            continue;
        }
        EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
        EXPECT_STREQ(ctx_->message, "Not Enough memory");
    }
}

// ---- indexes ----

std::string index_query(const std::string& owner, const std::string& table) {
    return "SELECT INDEX_NAME, UNIQUENESS FROM  SYS.ALL_INDEXES WHERE TABLE_OWNER = '" + owner + "' AND TABLE_NAME = '" +
           table + "'";
}
const std::vector<sim::Column> kIndexColumns = {column("INDEX_NAME", Kind::Text, 30), column("UNIQUENESS", Kind::Text, 9)};

TEST_F(OraColumnListTest, ListsIndexesOfTheRequestsOwner) {
    open();
    qshost::set_text(ctx_, &ctx_->user_id, "scott");
    // A given owner is used in upper case, while a null and an empty owner both mean the connected
    // user: "hr" gives 'HR', the other two give 'SCOTT'.
    for (const char* owner : {"hr", static_cast<const char*>(nullptr), ""}) {
        server_.clear_journal();
        request(owner, "emp");
        const std::string sql = index_query(owner && *owner ? "HR" : "SCOTT", "EMP");
        // The second and third round send the same statement, so each rule is limited to one use
        // and each round consumes its own.
        answer(sql, kIndexColumns, {{text("PK_EMP"), text("UNIQUE")}, {text("EMP_NAME"), text("NONUNIQUE")}}, 1);
        run(ora_get_indexes);
        EXPECT_EQ(server_.statements(), (std::vector<std::string>{sql}));
        const std::vector<IndexEntry*> got = items<IndexEntry>(ptr_from_u32<HostList>(ctx_->result));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_STREQ(got[0]->name, "pk_emp");
        EXPECT_EQ(+got[0]->is_unique, 1);
        EXPECT_STREQ(got[1]->name, "emp_name");
        EXPECT_EQ(+got[1]->is_unique, 0);
        for (const IndexEntry* e : got) EXPECT_EQ(+e->ascending, 1);
        free_list(ptr_from_u32<HostList>(ctx_->result));
    }
    // The quote in the name must be doubled in the SQL literal. With no rows the handler returns 0
    // rather than an empty list, and reports no error.
    request("hr", "it's");
    answer(index_query("HR", "IT''S"), kIndexColumns, {});
    run(ora_get_indexes);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
    // This text was set after the baseline, and TearDown does not clear it.
    qshost::set_text(ctx_, &ctx_->user_id, nullptr);
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

// The same owner goes into both INDEX_OWNER and TABLE_OWNER: the index is looked up under the
// table's owner.
std::string index_columns_query(const std::string& index, const std::string& owner, const std::string& table) {
    return "SELECT COLUMN_NAME FROM SYS.ALL_IND_COLUMNS WHERE INDEX_NAME = '" + index + "' AND INDEX_OWNER = '" + owner +
           "' AND TABLE_OWNER = '" + owner + "' AND TABLE_NAME = '" + table + "'";
}

// The handler reads the index list, takes the first index marked UNIQUE and asks for its columns.
// EMP_NAME is passed over as non-unique, PK_EMP is taken, and EMP_UK is never queried although it
// is unique as well.
TEST_F(OraColumnListTest, UniqueKeyIsTheFirstUniqueIndexFollowingSynonyms) {
    open();
    const std::vector<sim::Column> names = {column("COLUMN_NAME", Kind::Text, 30)};
    request("scott", "emp");
    answer(index_query("SCOTT", "EMP"), kIndexColumns,
           {{text("EMP_NAME"), text("NONUNIQUE")}, {text("PK_EMP"), text("UNIQUE")}, {text("EMP_UK"), text("UNIQUE")}});
    answer(index_columns_query("PK_EMP", "SCOTT", "EMP"), names, {{text("EmpNo")}, {text("DEPTNO")}});
    run(ora_get_unique_key);
    ASSERT_NE(+ctx_->result, 0u);
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{index_query("SCOTT", "EMP"), index_columns_query("PK_EMP", "SCOTT", "EMP")}));
    const auto* key = ptr_from_u32<IndexDetailEntry>(ctx_->result);
    // The names lie one after another, each ended by a zero byte, with one more zero at the end: 6
    // bytes for "EmpNo", 7 for "DEPTNO" and 1 make 14. The explicit length is needed because a
    // plain C string would stop at the first zero.
    EXPECT_EQ(std::string(key->names, 14), std::string("EmpNo\0DEPTNO\0\0", 14));  // as stored, not folded
    host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));

    // No index on the name: the private synonym is followed, then the public one.
    const std::string private_synonym =
        "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER <> 'PUBLIC' AND SYNONYM_NAME = 'STAFF' AND "
        "(DB_LINK IS NULL OR DB_LINK = '')";
    const std::string public_synonym =
        "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = 'STAFF' AND "
        "(DB_LINK IS NULL OR DB_LINK = '')";
    server_.clear_journal();
    request("scott", "staff");
    // An empty index list sets off the synonym search. The private lookup finds nothing, the
    // public one gives HR.EMPLOYEES, and the index query is then repeated with that owner and
    // table.
    answer(index_query("SCOTT", "STAFF"), kIndexColumns, {});
    answer(private_synonym, {column("TABLE_OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, 30)}, {});
    answer(public_synonym, {column("TABLE_OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, 30)},
           {{text("HR"), text("EMPLOYEES")}});
    answer(index_query("HR", "EMPLOYEES"), kIndexColumns, {{text("EMP_PK"), text("UNIQUE")}});
    answer(index_columns_query("EMP_PK", "HR", "EMPLOYEES"), names, {{text("ID")}});
    run(ora_get_unique_key);
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{index_query("SCOTT", "STAFF"), private_synonym, public_synonym,
                                        index_query("HR", "EMPLOYEES"), index_columns_query("EMP_PK", "HR", "EMPLOYEES")}));
    ASSERT_NE(+ctx_->result, 0u);
    EXPECT_EQ(std::string(ptr_from_u32<IndexDetailEntry>(ctx_->result)->names, 4), std::string("ID\0\0", 4));
    host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

// Feeds more column names than the result block can hold and expects the surplus to be dropped,
// with the list still properly ended.
TEST_F(OraColumnListTest, UniqueKeyNamesStayInsideTheirBlock) {
    open();
    request("scott", "wide");
    answer(index_query("SCOTT", "WIDE"), kIndexColumns, {{text("WIDE_UK"), text("UNIQUE")}});
    std::vector<sim::Row> rows;
    // Thirty names of 100 equal characters, each with a different character, so that a lost or
    // shifted name shows up. The characters after 'Z' are simply the next codes and have no
    // meaning of their own.
    for (char c = 'A'; c < 'A' + 30; ++c) rows.push_back({text(std::string(100, c).c_str())});
    answer(index_columns_query("WIDE_UK", "SCOTT", "WIDE"), {column("COLUMN_NAME", Kind::Text, 100)}, rows);
    run(ora_get_unique_key);
    ASSERT_NE(+ctx_->result, 0u);
    const auto* key = ptr_from_u32<IndexDetailEntry>(ctx_->result);
    int count = 0;
    size_t at = 0;
    // The walk relies on the closing empty name. Each step is 101 bytes, the name and its zero.
    while (key->names[at]) {
        EXPECT_EQ(std::string(key->names + at), std::string(100, static_cast<char>('A' + count)));
        at += 101;
        ++count;
    }
    // A 26th name would need 26 * 101 + 1 = 2627 bytes, more than the block has, so the copy must
    // stop at 25.
    EXPECT_EQ(count, 25);  // 25 names of 101 bytes and the end mark fill 2526 of 2601 bytes
    host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));
    EXPECT_EQ(qshost::misuse_count(), 0);
}

// Key slots are indexed by COLUMN_POSITION and hold the column's number in the host's list. DEPTNO
// at position 1 puts 3 into slot 0, and EMPNO at position 2 puts 1 into slot 1.
TEST_F(OraColumnListTest, IndexKeysAreColumnNumbersAtTheirPositions) {
    open();
    qshost::set_text(ctx_, &ctx_->owner, "scott");
    TableEntry* emp = table("scott", "emp", {"empno", "ename", "deptno"});
    IndexEntry index{};
    std::strcpy(index.name, "emp_x");
    const std::string sql =
        "SELECT COLUMN_NAME, COLUMN_POSITION  FROM SYS.ALL_IND_COLUMNS WHERE INDEX_NAME = 'EMP_X' AND TABLE_NAME = 'EMP' "
        "AND TABLE_OWNER = 'SCOTT'";
    answer(sql, {column("COLUMN_NAME", Kind::Text, 30), column("COLUMN_POSITION", Kind::Number)},
           {{text("DEPTNO"), number(1)}, {text("EMPNO"), number(2)}, {text("GHOST"), number(3)}, {text("ENAME"), number(21)}});
    ctx_->first_arg = u32_from_ptr(&index);
    // For this handler the text field carries a pointer to the table entry, not a string. It must
    // be set back to null right after the call, because TearDown treats the field as a text.
    ctx_->text = reinterpret_cast<char*>(emp);
    run(ora_list_index_keys);
    ctx_->text = nullptr;
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{sql}));
    EXPECT_EQ(+index.column_count, 4);
    EXPECT_EQ(+index.columns[0], 3);
    EXPECT_EQ(+index.columns[1], 1);
    EXPECT_EQ(+index.columns[2], 0);  // not in the host's list
    for (size_t p = 3; p < KEY_COLUMN_SLOTS; ++p) EXPECT_EQ(+index.columns[p], 0);
    EXPECT_EQ(+index.ascending, 0);
    free_host_lists();
}

// ---- keys ----

std::string primary_key_query(const std::string& table, const std::string& owner) {
    return "SELECT SYS.ALL_CONS_COLUMNS.COLUMN_NAME, SYS.ALL_CONSTRAINTS.CONSTRAINT_NAME FROM   "
           "SYS.ALL_CONSTRAINTS,SYS.ALL_CONS_COLUMNS WHERE  SYS.ALL_CONSTRAINTS.CONSTRAINT_TYPE ='P' AND    "
           "SYS.ALL_CONSTRAINTS.TABLE_NAME = '" +
           table + "' AND    SYS.ALL_CONSTRAINTS.OWNER = '" + owner +
           "' AND    SYS.ALL_CONSTRAINTS.CONSTRAINT_NAME = SYS.ALL_CONS_COLUMNS.CONSTRAINT_NAME AND    "
           "SYS.ALL_CONSTRAINTS.TABLE_NAME = SYS.ALL_CONS_COLUMNS.TABLE_NAME AND    SYS.ALL_CONSTRAINTS.OWNER = "
           "SYS.ALL_CONS_COLUMNS.OWNER ORDER BY SYS.ALL_CONSTRAINTS.CONSTRAINT_NAME,SYS.ALL_CONS_COLUMNS.POSITION";
}
// Looks for a synonym of exactly this owner, unlike the private and public lookups of the unique
// key test. Synonyms with a database link are left out.
std::string own_synonym_query(const std::string& owner, const std::string& name) {
    return "SELECT TABLE_OWNER,TABLE_NAME FROM SYS.ALL_SYNONYMS WHERE OWNER = '" + owner + "' AND SYNONYM_NAME = '" +
           name + "' AND (DB_LINK IS NULL OR DB_LINK = '')";
}

// Key columns are stored as numbers from the host's list. GONE is not in that list and is skipped
// without a gap, so DEPTNO, GONE, EMPNO give 3, 1 and a count of 2. This differs from the index
// keys, where an unknown column keeps its slot as 0.
TEST_F(OraColumnListTest, PrimaryKeyFindsColumnsInTheHostsListAndFollowsTheOwnSynonym) {
    open();
    TableEntry* emp = table("scott", "emp", {"empno", "ename", "deptno"});
    request("Scott", "emp");
    ctx_->first_arg = u32_from_ptr(emp);
    // The host's column list is passed as the second argument. Both arguments are set once and
    // serve all three runs, so the handler must leave them intact.
    ctx_->second_arg = u32_from_ptr(emp->columns);
    const std::vector<sim::Column> key_columns = {column("COLUMN_NAME", Kind::Text, 30),
                                                  column("CONSTRAINT_NAME", Kind::Text, 30)};
    answer(primary_key_query("EMP", "SCOTT"), key_columns,
           {{text("DEPTNO"), text("PK_Emp")}, {text("GONE"), text("PK_Emp")}, {text("EMPNO"), text("PK_Emp")}});
    run(ora_list_primary_key);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{primary_key_query("EMP", "SCOTT")}));
    ASSERT_NE(+ctx_->result, 0u);
    const auto* key = ptr_from_u32<KeyEntry>(ctx_->result);
    EXPECT_STREQ(key->name, "PK_Emp");
    // The owner was given as "Scott": the query uses it in upper case and the record in lower
    // case, whereas the constraint name keeps its stored spelling.
    EXPECT_STREQ(key->key_owner, "scott");
    EXPECT_EQ(+key->table, emp);
    EXPECT_EQ(+key->column_count, 2);
    EXPECT_EQ(+key->columns[0], 3);
    EXPECT_EQ(+key->columns[1], 1);
    host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));

    server_.clear_journal();
    // STAFF has no key of its own, but is scott's synonym for HR.EMP, so the key is read from
    // there. ENAME is then looked up in the same host list and gives 2.
    request("scott", "staff");
    answer(primary_key_query("STAFF", "SCOTT"), key_columns, {});
    answer(own_synonym_query("SCOTT", "STAFF"), {column("TABLE_OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, 30)},
           {{text("HR"), text("EMP")}});
    answer(primary_key_query("EMP", "HR"), key_columns, {{text("ENAME"), text("HR_PK")}});
    run(ora_list_primary_key);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{primary_key_query("STAFF", "SCOTT"),
                                                              own_synonym_query("SCOTT", "STAFF"),
                                                              primary_key_query("EMP", "HR")}));
    ASSERT_NE(+ctx_->result, 0u);
    EXPECT_EQ(+ptr_from_u32<KeyEntry>(ctx_->result)->columns[0], 2);
    host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));

    // Without a key and without an own synonym the search ends after two statements: there is no
    // public lookup, and the empty result is not an error.
    server_.clear_journal();
    request("scott", "none");
    answer(primary_key_query("NONE", "SCOTT"), key_columns, {});
    answer(own_synonym_query("SCOTT", "NONE"), {column("TABLE_OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, 30)},
           {});
    run(ora_list_primary_key);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(server_.statements().size(), 2u);
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
    free_host_lists();
}

// One record is made per constraint, and rows with the same constraint name add columns to it.
// This needs the ORDER BY on the name. The three FK_JOB rows become one key with columns 3 and 1,
// since MISSING is not in the host's list.
TEST_F(OraColumnListTest, ForeignKeysGroupRowsByConstraint) {
    open();
    TableEntry* emp = table("scott", "emp", {"empno", "deptno", "job_id"});
    request("scott", "emp");
    ctx_->first_arg = u32_from_ptr(emp);
    ctx_->second_arg = u32_from_ptr(emp->columns);
    // The trailing blank is part of the expected statement.
    const std::string sql = upper(
        "SELECT F.CONSTRAINT_NAME,F.OWNER,F.R_OWNER,P.TABLE_NAME,SYS.ALL_CONS_COLUMNS.COLUMN_NAME,F.DELETE_RULE FROM "
        "SYS.ALL_CONSTRAINTS F, SYS.ALL_CONS_COLUMNS,SYS.ALL_CONSTRAINTS P WHERE F.OWNER = 'scott' AND F.TABLE_NAME = "
        "'emp' AND  F.CONSTRAINT_TYPE ='R' AND SYS.ALL_CONS_COLUMNS.CONSTRAINT_NAME = F.CONSTRAINT_NAME AND "
        "SYS.ALL_CONS_COLUMNS.TABLE_NAME = 'emp' AND SYS.ALL_CONS_COLUMNS.OWNER = 'scott' AND P.OWNER = F.R_OWNER AND "
        "P.CONSTRAINT_NAME = F.R_CONSTRAINT_NAME ORDER BY F.CONSTRAINT_NAME, SYS.ALL_CONS_COLUMNS.POSITION ");
    answer(sql,
           {column("CONSTRAINT_NAME", Kind::Text, 30), column("OWNER", Kind::Text, 30), column("R_OWNER", Kind::Text, 30),
            column("TABLE_NAME", Kind::Text, 30), column("COLUMN_NAME", Kind::Text, 30), column("DELETE_RULE", Kind::Text, 9)},
           {{text("FK_Dept"), text("SCOTT"), text("SCOTT"), text("DEPT"), text("DEPTNO"), text("CASCADE")},
            {text("FK_JOB"), text("SCOTT"), text("HR"), text("JOBS"), text("JOB_ID"), text("NO ACTION")},
            {text("FK_JOB"), text("SCOTT"), text("HR"), text("JOBS"), text("MISSING"), text("NO ACTION")},
            {text("FK_JOB"), text("SCOTT"), text("HR"), text("JOBS"), text("EMPNO"), text("NO ACTION")}});
    run(ora_list_foreign_keys);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{sql}));
    const std::vector<ForeignKeyEntry*> keys = items<ForeignKeyEntry>(ptr_from_u32<HostList>(ctx_->result));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(keys[0]->name, "FK_Dept");
    EXPECT_STREQ(keys[0]->owner, "scott");
    EXPECT_STREQ(keys[0]->referenced_owner, "scott");
    EXPECT_STREQ(keys[0]->referenced_table, "dept");
    // The two delete flags exclude each other here: CASCADE sets the first, NO ACTION the second.
    EXPECT_EQ(keys[0]->delete_cascade, 1);
    EXPECT_EQ(keys[0]->delete_restrict, 0);
    EXPECT_EQ(+keys[0]->column_count, 1);
    EXPECT_EQ(+keys[0]->columns[0], 2);
    EXPECT_STREQ(keys[1]->referenced_owner, "hr");
    EXPECT_STREQ(keys[1]->referenced_table, "jobs");
    EXPECT_EQ(+keys[1]->delete_cascade, 0);
    EXPECT_EQ(+keys[1]->delete_restrict, 1);
    EXPECT_EQ(+keys[1]->column_count, 2);
    EXPECT_EQ(+keys[1]->columns[0], 3);
    EXPECT_EQ(+keys[1]->columns[1], 1);
    for (const ForeignKeyEntry* k : keys) EXPECT_EQ(+k->table, emp);
    free_list(ptr_from_u32<HostList>(ctx_->result));
    free_host_lists();
}

// The tables whose foreign keys point at the requested one are returned as table entries with name
// and owner in lower case. The owner is a block of its own, hence free_tables().
TEST_F(OraColumnListTest, ReferencingTablesComeAsTableEntries) {
    open();
    request("scott", "dept");
    const std::string sql = upper(
        "SELECT F.OWNER, F.TABLE_NAME, S.TABLE_TYPE FROM SYS.ALL_CONSTRAINTS P, SYS.ALL_CONSTRAINTS F, SYS.ALL_CATALOG S "
        "WHERE P.OWNER ='scott' AND P.TABLE_NAME  = 'dept' AND P.CONSTRAINT_TYPE = 'P' AND F.R_CONSTRAINT_NAME = "
        "P.CONSTRAINT_NAME AND F.CONSTRAINT_TYPE = 'R' AND S.OWNER = F.R_OWNER AND S.TABLE_NAME = F.TABLE_NAME ");
    answer(sql, {column("OWNER", Kind::Text, 30), column("TABLE_NAME", Kind::Text, 30), column("TABLE_TYPE", Kind::Text, 11)},
           {{text("SCOTT"), text("EMP"), text("TABLE")}});
    run(ora_list_referencing_tables);
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{sql}));
    const std::vector<TableEntry*> got = items<TableEntry>(ptr_from_u32<HostList>(ctx_->result));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0]->name, "emp");
    const char* owner = got[0]->owner;
    EXPECT_STREQ(owner, "scott");
    free_tables(ptr_from_u32<HostList>(ctx_->result));
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

// ---- column attributes from the repository ----

const char kColumnAttributes[] = "SELECT QSC_CNAM,QSC_TNAM,QSC_OWNR,.* FROM SYSTEM\\.QSCATCOL WHERE .*";

// Scripts the repository query for column attributes. The rule is created with an empty statement,
// and its match is then replaced by a pattern, so tests need not spell out the long select list.
// The 17 result columns must fit the rows from attribute_row().
void answer_attributes(sim::Server& server, const char* pattern, std::vector<sim::Row> rows) {
    std::vector<sim::Column> columns;
    for (int i = 1; i <= 17; ++i)
        columns.push_back(column("C" + std::to_string(i), i == 5 || i == 7 || i == 8 || (i >= 10 && i <= 12) ? Kind::Number : Kind::Text, 40));
    sim::Rule rule = sim::query_rule("", columns, std::move(rows));
    rule.match = {sim::Match::How::Pattern, pattern};
    server.add_rule(rule);
}
// Fills the first four cells and pads with NULL up to the 17 columns that answer_attributes()
// declares, so a test states only the names and the label.
sim::Row attribute_row(const char* column_name, const char* table_name, const char* owner, const char* label) {
    sim::Row r{text(column_name), text(table_name), text(owner), text(label)};
    while (r.size() < 17) r.push_back(null);
    return r;
}

// Table attributes are queried first, column attributes second. The names come from the table
// entry, not from the request: owner "scott" is used although the context says "other", and
// "sales.emp" is cut to EMP.
TEST_F(OraColumnListTest, TableAndColumnAttributesFillTheHostsRecords) {
    open();
    request("other", nullptr);
    TableEntry* emp = table("scott", "sales.emp", {"empno", "ename"});
    std::vector<sim::Column> table_columns;
    for (int i = 1; i <= 22; ++i) table_columns.push_back(column("T" + std::to_string(i), Kind::Text, 20));
    sim::Rule table_attributes = sim::query_rule("", table_columns, {});
    table_attributes.match = {sim::Match::How::Pattern, "SELECT QSD_FHGT,.* QST_OWNR = 'SCOTT' AND QST_TNAM = 'EMP'"};
    server_.add_rule(table_attributes);
    // The rows arrive in the opposite order to the host's list, so the labels land correctly only
    // if they are matched by column name.
    answer_attributes(server_, kColumnAttributes,
                      {attribute_row("ENAME", "EMP", "SCOTT", "Name"), attribute_row("EMPNO", "EMP", "SCOTT", "Number")});
    ctx_->first_arg = u32_from_ptr(emp);
    run(ora_table_column_attributes);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    ASSERT_EQ(server_.statements().size(), 2u);
    EXPECT_NE(server_.statements()[1].find("QSC_TNAM = 'EMP' AND QSC_OWNR  = 'SCOTT'"), std::string::npos);
    EXPECT_STREQ(ctx_->owner, "other");  // the host's owner is given back
    const std::vector<ColumnEntry*> columns = items<ColumnEntry>(emp->columns);
    const char* first = columns[0]->label;
    const char* second = columns[1]->label;
    EXPECT_STREQ(first, "Number");
    EXPECT_STREQ(second, "Name");
    // The labels are pool blocks attached to the host's own entries. The test frees them one by
    // one, because those entries are not pool blocks and must not go through free_columns().
    for (ColumnEntry* c : columns) {
        char* label = c->label;
        host_mem_free(ctx_->pool, label);
    }
    EXPECT_EQ(live(), baseline_);
    free_host_lists();
}

// The table query succeeds with no rows and the column query then fails, so whatever was set up
// for reading the columns must be released before the error is returned.
TEST_F(OraColumnListTest, AFailedColumnAttributeReadLeavesNothingAllocated) {
    open();
    TableEntry* emp = table("scott", "emp", {"empno"});
    std::vector<sim::Column> table_columns;
    for (int i = 1; i <= 22; ++i) table_columns.push_back(column("T" + std::to_string(i), Kind::Text, 20));
    sim::Rule table_attributes = sim::query_rule("", table_columns, {});
    table_attributes.match = {sim::Match::How::Pattern, "SELECT QSD_FHGT,.*"};
    server_.add_rule(table_attributes);
    sim::Rule broken;
    broken.match = {sim::Match::How::Pattern, kColumnAttributes};
    broken.reply.error = sim::Error{942, "ORA-00942: table or view does not exist"};
    server_.add_rule(broken);
    ctx_->first_arg = u32_from_ptr(emp);
    run(ora_table_column_attributes);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_EQ(live(), baseline_);

    // The same for one column (command 64).
    ColumnEntry host_column{};
    // The entry needs a pointer to writable characters, so the name is an array and not a literal.
    char name[] = "empno";
    host_column.name = name;
    request("scott", "emp");
    ctx_->first_arg = u32_from_ptr(&host_column);
    run(ora_column_attributes);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_EQ(+ctx_->result, 0u);
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
    free_host_lists();
}

// The handler answers with a new entry: name, length and column number are copied from the host's
// record and the label comes from the repository row. The host's record must stay unchanged, so
// its label is still null at the end.
TEST_F(OraColumnListTest, OneColumnsAttributesComeInANewEntry) {
    open();
    ColumnEntry host_column{};
    char name[] = "ename";
    host_column.name = name;
    host_column.length = 40;
    host_column.column_number = 2;
    request("scott", "emp");
    answer_attributes(server_, "SELECT QSC_CNAM,.* QSC_TNAM = 'EMP' AND QSC_OWNR = 'SCOTT' AND QSC_CNAM = 'ENAME'",
                      {attribute_row("ENAME", "EMP", "SCOTT", "Name")});
    ctx_->first_arg = u32_from_ptr(&host_column);
    run(ora_column_attributes);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    const std::vector<ColumnEntry*> got = items<ColumnEntry>(ptr_from_u32<HostList>(ctx_->result));
    ASSERT_EQ(got.size(), 1u);
    ColumnEntry* e = got[0];
    EXPECT_NE(e, &host_column);
    const char* copied_name = e->name;
    EXPECT_NE(copied_name, name);
    EXPECT_STREQ(copied_name, "ename");
    EXPECT_EQ(+e->length, 40);
    EXPECT_EQ(e->column_number, 2);
    EXPECT_STREQ(e->table_name, "EMP");  // the repository row's table
    char* label = e->label;
    EXPECT_STREQ(label, "Name");
    EXPECT_EQ(+host_column.label, nullptr);
    // free_columns() does not release labels, so this one goes first, while the entry still
    // exists.
    host_mem_free(ctx_->pool, label);
    free_columns(ptr_from_u32<HostList>(ctx_->result));
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

// ---- view text ----

std::string length_query(const char* table, const std::string& view, const std::string& owner) {
    const std::string gap = std::string(table) == "ALL_VIEWS" ? " WHERE  VIEW_NAME = '" : "  WHERE VIEW_NAME = '";
    return "SELECT TEXT_LENGTH FROM SYS." + std::string(table) + gap + view + "' AND OWNER = '" + owner + "'";
}
std::string text_query(const char* table, const std::string& view, const std::string& owner) {
    return "SELECT TEXT FROM SYS." + std::string(table) + " WHERE  VIEW_NAME = '" + view + "' AND OWNER = '" + owner + "'";
}
const std::vector<sim::Column> kLengthColumns = {column("TEXT_LENGTH", Kind::Number)};
const std::vector<sim::Column> kTextColumns = {column("TEXT", Kind::LongText)};

// Adds helpers for a handler whose result is one block of text rather than a list.
class OraViewTextTest : public OraColumnListTest {
protected:
    // A missing answer is shown as "(null)", so a comparison fails with a readable message instead
    // of reading through a null pointer. The block stays allocated.
    std::string answer_text() const { return ctx_->result ? ptr_from_u32<const char>(ctx_->result) : "(null)"; }
    // Frees the text but leaves the old value in ctx_->result, so it may be called once per run.
    void give_back() {
        if (ctx_->result) host_mem_free(ctx_->pool, ptr_from_u32<void>(ctx_->result));
    }
};

// The handler asks for the length first and then for the text. Each LF becomes CR LF and a final
// CR LF is added, so the 17 characters of the source come back as 20. The quote in the owner is
// doubled in both statements.
TEST_F(OraViewTextTest, ReadsTheOwnersViewInLinesEndedByCrLf) {
    open();
    request("o'neil", "emp_v");
    const std::string source = "select *\nfrom emp";
    answer(length_query("ALL_VIEWS", "EMP_V", "O''NEIL"), kLengthColumns, {{number(static_cast<int>(source.size()))}});
    answer(text_query("ALL_VIEWS", "EMP_V", "O''NEIL"), kTextColumns, {{text(source.c_str())}});
    run(ora_view_text);
    EXPECT_EQ(+ctx_->return_code, 0) << ctx_->message;
    EXPECT_EQ(+ctx_->sql_code, 0);
    EXPECT_EQ(answer_text(), "select *\r\nfrom emp\r\n");
    EXPECT_EQ(server_.statements(), (std::vector<std::string>{length_query("ALL_VIEWS", "EMP_V", "O''NEIL"),
                                                              text_query("ALL_VIEWS", "EMP_V", "O''NEIL")}));
    give_back();
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraViewTextTest, WithoutAnOwnerTheUsersViewIsMeant) {
    open();
    qshost::set_text(ctx_, &ctx_->user_id, "scott");
    request(nullptr, "v");
    answer(length_query("ALL_VIEWS", "V", "SCOTT"), kLengthColumns, {{number(8)}});
    answer(text_query("ALL_VIEWS", "V", "SCOTT"), kTextColumns, {{text("select 1")}});
    run(ora_view_text);
    EXPECT_EQ(answer_text(), "select 1\r\n");
    give_back();
    // TearDown clears the owner and the text but not the user, so the test does it.
    qshost::set_text(ctx_, &ctx_->user_id, nullptr);
}

// The source has 6000 bytes and the answer 9002, so a block sized from TEXT_LENGTH alone would be
// far too small. The misuse count must stay at 0, besides the text being right.
TEST_F(OraViewTextTest, ALongTextWithManyLineEndsGetsRoomForThem) {
    open();
    request("scott", "v");
    std::string source;
    for (int i = 0; i < 3000; ++i) source += "x\n";  // 3000 lines: 3001 CR LF pairs, 3002 added bytes
    answer(length_query("ALL_VIEWS", "V", "SCOTT"), kLengthColumns, {{number(static_cast<int>(source.size()))}});
    answer(text_query("ALL_VIEWS", "V", "SCOTT"), kTextColumns, {{text(source.c_str())}});
    run(ora_view_text);
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += "x\r\n";
    EXPECT_EQ(answer_text(), expected + "\r\n");
    EXPECT_EQ(qshost::misuse_count(), 0);
    give_back();
}

// The view is not in ALL_VIEWS and the user is no DBA, so the handler stops after one statement.
// The refusal comes as the answer text itself, with sql_code 4, and is a pool block that must be
// freed like a real view text.
TEST_F(OraViewTextTest, WithoutTheDbaRoleAnUnseenViewIsRefused) {
    open();
    request("sys", "secret");
    answer(length_query("ALL_VIEWS", "SECRET", "SYS"), kLengthColumns, {});
    run(ora_view_text);
    EXPECT_EQ(+ctx_->return_code, STATUS_MESSAGE);
    EXPECT_EQ(+ctx_->sql_code, 4);
    EXPECT_EQ(answer_text(), "You do not have the authority to see the text for this view.\r\n");
    EXPECT_EQ(count_calls("ocan"), 1);
    EXPECT_EQ(server_.statements().size(), 1u);
    give_back();
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

TEST_F(OraViewTextTest, ADbaReadsTheViewFromDbaViews) {
    open();
    // The flag is set by hand on the open connection, which spares scripting the role. It stays
    // set for the second half of the test.
    ora_connection(ctx_)->is_dba = 1;
    request("sys", "secret");
    // No row in ALL_VIEWS makes the handler repeat the length query on DBA_VIEWS. The text is then
    // read from the view that gave the length, so ALL_VIEWS is not asked for it.
    answer(length_query("ALL_VIEWS", "SECRET", "SYS"), kLengthColumns, {});
    answer(length_query("DBA_VIEWS", "SECRET", "SYS"), kLengthColumns, {{number(6)}});
    answer(text_query("DBA_VIEWS", "SECRET", "SYS"), kTextColumns, {{text("select")}});
    run(ora_view_text);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(answer_text(), "select\r\n");
    EXPECT_EQ(server_.statements(),
              (std::vector<std::string>{length_query("ALL_VIEWS", "SECRET", "SYS"), length_query("DBA_VIEWS", "SECRET", "SYS"),
                                        text_query("DBA_VIEWS", "SECRET", "SYS")}));
    give_back();

    // Found nowhere: no answer and no error.
    server_.clear_journal();
    // For a DBA a view missing from both places gives result 0 with both codes 0, unlike the
    // refusal text that other users get.
    request("sys", "nothing");
    answer(length_query("ALL_VIEWS", "NOTHING", "SYS"), kLengthColumns, {});
    answer(length_query("DBA_VIEWS", "NOTHING", "SYS"), kLengthColumns, {});
    run(ora_view_text);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
    EXPECT_EQ(+ctx_->sql_code, 0);
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

// An error can strike at either statement. In both cases the server's number becomes the return
// code, sql_code is -1 and there is no answer text.
TEST_F(OraViewTextTest, DictionaryErrorsReachTheHost) {
    open();
    request("scott", "v");
    refuse(length_query("ALL_VIEWS", "V", "SCOTT"), 942, "ORA-00942: table or view does not exist");
    run(ora_view_text);
    EXPECT_EQ(+ctx_->return_code, 942);
    EXPECT_STREQ(ctx_->message, "ORA-00942: table or view does not exist");
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_EQ(+ctx_->result, 0u);

    server_.clear_journal();
    request("scott", "w");
    // The length is known and the error comes when the text query is parsed. By then the handler
    // may already hold memory for the text, and the leak check at the end requires it to be given
    // back.
    answer(length_query("ALL_VIEWS", "W", "SCOTT"), kLengthColumns, {{number(5)}});
    refuse(text_query("ALL_VIEWS", "W", "SCOTT"), 1031, "ORA-01031: insufficient privileges", true);
    run(ora_view_text);
    EXPECT_EQ(+ctx_->return_code, 1031);
    EXPECT_EQ(+ctx_->sql_code, -1);
    EXPECT_EQ(+ctx_->result, 0u);
    request(nullptr, nullptr);
    EXPECT_EQ(live(), baseline_);
}

}  // namespace
