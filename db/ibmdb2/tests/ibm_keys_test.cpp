// The index and key commands against the simulated server: the exact
// catalog statement of each platform, the records filled from the rows of
// each dialect, keys at the 20-column limit and beyond it, and the commands
// that DB2/400 answers without a query.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/drv_lists.h"
#include "db/common/tests/catalog_result_support.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/tests/ibm_server_test.h"

namespace {

using ibm_test::IbmServerTest;
using ibm_test::kPlatformAliases;

// One result column of a catalog row: its name and what the server holds.
struct Col {
    // The name the simulated server reports for the column. rows() copies it into the result set's
    // description together with the kind, so a Col describes a column and the values come
    // separately as sim::Row.
    const char* name;
    sim::Kind kind;
};
const Col kText(const char* name) { return {name, sim::Kind::Text}; }
const Col kShort(const char* name) { return {name, sim::Kind::Integer}; }
const Col kChar(const char* name) { return {name, sim::Kind::FixedText}; }

// Short names keep the row tables below readable: t wraps a text cell and n an integer cell, and
// the cells of a row have to follow the order of its Col list.
sim::Value t(const std::string& text) { return sim::Value::of_text(text); }
sim::Value n(int64_t number) { return sim::Value::of_int(number); }

// The SQL/DS column-numbers value: the count word and one word a column.
sim::Value words(std::vector<int16_t> numbers) {
    // A std::string carries its own length, so the zero bytes inside the words survive. words({3,
    // -1, 5}) yields four 16-bit words: the count 3, then 3, -1 and 5, eight bytes in all.
    std::string bytes;
    // The word is appended as it lies in memory, so the bytes have the byte order of the machine
    // running the test.
    auto put = [&bytes](int16_t w) { bytes.append(reinterpret_cast<const char*>(&w), sizeof w); };
    put(static_cast<int16_t>(numbers.size()));
    for (int16_t w : numbers) put(w);
    return sim::Value::of_text(bytes);
}

// Copies exactly count numbers out of a record, so a key's columns and its column count are
// checked in one comparison. The count must not exceed the slots of the record, because nothing
// here limits the read; a count of 0 gives an empty vector.
std::vector<uint16_t> columns_of(const uint16_t* columns, uint16_t count) {
    std::vector<uint16_t> out(count);
    std::memcpy(out.data(), columns, count * sizeof(uint16_t));
    return out;
}
using Numbers = std::vector<uint16_t>;

// The statements of this file, with the system owner of the platform.
const char kIndexesDb2[] =
    "SELECT NAME, UNIQUERULE, COLNAMES, COLCOUNT FROM SYSIBM.SYSINDEXES WHERE TBCREATOR = ?  AND TBNAME = ? ";
// The join with SYSKEYS returns a row per key column. ORDER BY NAME, COLSEQ keeps the rows of one
// index together and in key order, which grouping by a change of name depends on. The odd spacing
// is part of the expected text, since sent() is compared with these constants character by
// character.
const char kIndexesMvs[] =
    "SELECT NAME, UNIQUERULE, COLCOUNT, CLUSTERING, COLNAME, COLNO, ORDERING, COLSEQ FROM SYSIBM.SYSINDEXES, "
    "SYSIBM.SYSKEYS WHERE TBCREATOR = ?  AND TBNAME = ? AND NAME = IXNAME AND CREATOR = IXCREATOR   ORDER BY NAME, "
    "COLSEQ ";
// No join and no ordering here: one row holds the whole index, with its column numbers packed in
// COLNUMBERS in the form that words() builds.
const char kIndexesSqlds[] =
    "SELECT INAME, INDEXTYPE, COLNUMBERS, CLUSTER, COLNAMES FROM SYSTEM.SYSINDEXES WHERE CREATOR = ?  AND TNAME = ? ";
// ORDER BY UNIQUERULE puts 'P' before 'U', so a primary key comes ahead of the other unique keys
// and is the one found first.
const char kUniqueDb2[] =
    "SELECT NAME, UNIQUERULE, COLNAMES, COLCOUNT FROM SYSIBM.SYSINDEXES WHERE TBCREATOR = ?  AND TBNAME = ? AND "
    "(UNIQUERULE = 'U' OR  UNIQUERULE = 'P') ORDER BY UNIQUERULE";
// With a row per column the rule alone would not keep two 'U' indexes apart, so NAME and COLSEQ
// follow it in the ordering.
const char kUniqueMvs[] =
    "SELECT NAME, UNIQUERULE, COLCOUNT, COLNAME, COLSEQ FROM SYSIBM.SYSINDEXES, SYSIBM.SYSKEYS WHERE TBCREATOR = ?  "
    "AND TBNAME = ? AND (UNIQUERULE = 'U' OR  UNIQUERULE = 'P')  AND  NAME = IXNAME AND CREATOR = IXCREATOR   ORDER "
    "BY UNIQUERULE, NAME, COLSEQ ";
// Only 'U' is asked for and there is no ordering, because this dialect's index rows do not mark a
// primary key.
const char kUniqueSqlds[] =
    "SELECT INAME, INDEXTYPE, COLNUMBERS, COLNAMES FROM SYSTEM.SYSINDEXES WHERE CREATOR = ?  AND TNAME = ? AND  "
    "INDEXTYPE = 'U' ";
// The column name is the first marker here, ahead of creator and table, which is why the bound
// values read NAME/QS/PEOPLE instead of QS/PEOPLE.
const char kExistsDb2[] = "SELECT NAME FROM SYSIBM.SYSCOLUMNS WHERE  NAME = ?  AND TBCREATOR = ?  AND TBNAME = ? ";
const char kExistsSqlds[] = "SELECT CNAME FROM SYSTEM.SYSCOLUMNS WHERE  CNAME = ?  AND  CREATOR = ?  AND TNAME = ? ";
// Of the three foreign-key statements this one alone selects UPDATERULE, and it delivers the key
// columns as a text of names that still has to be turned into numbers.
const char kForeignDb2[] =
    "SELECT  RELNAME,  REFTBCREATOR, REFTBNAME, COLCOUNT, FKCOLNAMES, DELETERULE, UPDATERULE FROM "
    "SYSIBM.SYSRELS  WHERE CREATOR = ? AND TBNAME  = ? ";
// SYSFOREIGNKEYS supplies COLNO directly, so no look-up by name follows. Sorting by RELNAME and
// then COLSEQ keeps the columns of one key adjacent and in order.
const char kForeignMvs[] =
    "SELECT  REL.RELNAME,  REFTBCREATOR, REFTBNAME, COLCOUNT, DELETERULE, COLNO, COLSEQ FROM SYSIBM.SYSRELS REL, "
    "SYSIBM.SYSFOREIGNKEYS FK WHERE  REL.CREATOR = ? AND  REL.TBNAME  = ? AND REL.RELNAME = FK.RELNAME AND "
    "REL.CREATOR = FK.CREATOR  AND REL.TBNAME  = FK.TBNAME  ORDER BY REL.RELNAME, FK.COLSEQ";
// Selects its seven values in the same order as the DB2/MVS statement under other names, which
// lets both share kForeignByColumn. Only keys whose STATUS is 'A' are returned.
const char kForeignSqlds[] =
    "SELECT  KEY.KEYNAME,  KEY.REFTCREATOR, KEY.REFTNAME, KEY.KEYCOLS, KEY.DELETERULE, COL.TABLEORD, COL.KEYORD "
    "FROM SYSTEM.SYSKEYS KEY, SYSTEM.SYSKEYCOLS COL WHERE  KEY.TCREATOR = ? AND  KEY.TNAME  = ? AND KEY.KEYTYPE = "
    "'F'  AND  KEY.STATUS = 'A' AND KEY.KEYNAME = COL.KEYNAME AND KEY.TCREATOR = COL.TCREATOR  AND KEY.TNAME  = "
    "COL.TNAME  ORDER BY KEY.KEYNAME, COL.KEYORD";
// DISTINCT returns a table once even when several of its foreign keys reference the same table.
const char kReferencingDb2[] =
    "SELECT DISTINCT REL.CREATOR, REL.TBNAME, TAB.COLCOUNT, TAB.TYPE FROM SYSIBM.SYSRELS REL,  SYSIBM.SYSTABLES TAB "
    "WHERE REL.REFTBCREATOR = ?  AND REL.REFTBNAME = ?  AND REL.CREATOR = TAB.CREATOR AND REL.TBNAME  = TAB.NAME ";
const char kReferencingSqlds[] =
    "SELECT K.TCREATOR, K.TNAME, CAT.NCOLS, CAT.TABLETYPE FROM SYSTEM.SYSKEYS K,  SYSTEM.SYSCATALOG CAT WHERE "
    "K.KEYTYPE = 'F'  AND K.REFTCREATOR = ?  AND K.REFTNAME = ?  AND K.STATUS = 'A'  AND K.CREATOR = CAT.CREATOR "
    "AND K.TNAME = CAT.TNAME ";
const char kPrimaryDb2[] =
    "SELECT NAME, COLNAMES, COLCOUNT FROM SYSIBM.SYSINDEXES WHERE UNIQUERULE = 'P' AND TBCREATOR = ?  AND  TBNAME = "
    "? ";
// The filter on 'P' leaves a single key per table, so ordering by COLSEQ alone is enough to get
// its columns in key order.
const char kPrimaryMvs[] =
    "SELECT NAME, COLCOUNT, COLNO, COLSEQ FROM SYSIBM.SYSINDEXES, SYSIBM.SYSKEYS WHERE UNIQUERULE = 'P' AND "
    "TBCREATOR = ?  AND TBNAME = ? AND NAME = IXNAME AND CREATOR = IXCREATOR   ORDER BY COLSEQ ";
// TABLEORD is the column's number in the table and KEYORD its place in the key; the rows are
// sorted by the latter, so the numbers arrive in key order.
const char kPrimarySqlds[] =
    "SELECT  KEY.KEYNAME,  KEY.KEYCOLS, COL.TABLEORD, COL.KEYORD FROM SYSTEM.SYSKEYS KEY, SYSTEM.SYSKEYCOLS COL "
    "WHERE KEY.KEYTYPE = 'P'  AND KEY.STATUS = 'A' AND KEY.TCREATOR = ? AND  KEY.TNAME  = ? AND KEY.KEYNAME = "
    "COL.KEYNAME AND KEY.TCREATOR = COL.TCREATOR  AND KEY.TNAME  = COL.TNAME  ORDER BY COL.KEYORD";
// The look-up behind the DB2/2 family's name texts. COLNO counts from 0 in these tests while the
// host's numbers count from 1, so an answer of 4 must appear as column 5.
const char kColumnNumber[] =
    "SELECT COLNO FROM SYSIBM.SYSCOLUMNS WHERE  NAME = ?  AND TBCREATOR = ?  AND TBNAME = ? ";

// The fixture scripts the server with rules, sends a command through ctx_, and reads the answer
// back from ctx_ and the server's journal. Results and table entries come from the host pool, so
// it records both and releases them in TearDown; a test only has to send its commands through the
// helpers that keep the result.
class IbmKeysTest : public IbmServerTest {
protected:
    // The order matters: results and table entries are released through ctx_->pool, so that
    // happens before the disconnect and before the base class tears down.
    void TearDown() override {
        give_back();
        set(&ctx_->owner, nullptr);
        // Tests that disconnect themselves as their last step on a connection clear connected_, so
        // no second disconnect is sent for it here.
        if (connected_) send(CMD_DISCONNECT);
        IbmServerTest::TearDown();
    }

    // Names are upper-cased for the catalog unless the connection delimits.
    void connect(uint16_t platform, const char* dbparm = "DelimitIdentifier='No'") {
        // DB2/MVS needs one more scripted answer, and it has to be in place before the database is
        // opened below.
        if (platform == IBM_PLATFORM_DB2_MVS) decimal_comma_rule("N");
        login(dbparm);
        // The alias table starts at 0 and the platform constants used here at 1, hence the
        // subtraction.
        fields(kPlatformAliases[platform - 1]);
        send(CMD_OPEN_DATABASE);
        // A failed ASSERT leaves only this helper, not the calling test. connected_ then keeps its
        // old value and from_ is not moved.
        ASSERT_EQ(+ctx_->return_code, 0);
        connected_ = true;
        // Marks the journal behind the statements of the connect itself, so sent() and bound()
        // report only what the commands under test caused.
        from_ = mark();
    }

    // A catalog query's rows, answered `uses` times (-1 always).
    void rows(const char* text, std::vector<Col> columns, std::vector<sim::Row> values, int uses = 1) {
        // Several rules may carry the same text. With uses at 1 each rule serves one query and is
        // then spent, so repeated queries receive their answers in the order the rules were added;
        // column_numbers() builds on that.
        sim::Rule rule;
        rule.match.text = text;
        sim::ResultSet result;
        for (const Col& c : columns) result.columns.push_back({c.name, c.kind, 0});
        result.rows = std::move(values);
        rule.reply.results.push_back(result);
        rule.uses = uses;
        server_.add_rule(rule);
    }
    // A query that fails at its OPEN.
    void refused(const char* text) {
        // The error belongs to the reply itself and not to a result set, so no row is delivered; a
        // failure between rows is built by hand in FetchErrorLeavesThePendingKeyOut.
        sim::Rule rule;
        rule.match.text = text;
        rule.reply.error = sim::Error{-551, "BOB does not have the privilege.", 0, 0, sim::Origin::Server, "42501"};
        rule.uses = 1;
        server_.add_rule(rule);
    }
    // The SYSCOLUMNS look-up of one column's number, in the order asked.
    void column_number(int64_t colno) { rows(kColumnNumber, {kShort("COLNO")}, {{n(colno)}}); }
    // One look-up each; -1: the column is not found.
    void column_numbers(const std::vector<int64_t>& colnos) {
        // A missing column still needs its own rule with no rows. Without it the next look-up's
        // answer would be taken for this one, and all later numbers would shift by a place.
        for (int64_t colno : colnos) {
            if (colno < 0) rows(kColumnNumber, {kShort("COLNO")}, {});
            else column_number(colno);
        }
    }

    std::vector<std::string> sent() const {
        // Reads the journal from from_ on and keeps only the statement entries, in order of
        // sending, so comparing the vector also proves that no further statement was sent.
        std::vector<std::string> texts;
        const std::vector<sim::JournalEntry> journal = server_.journal();
        for (size_t i = from_; i < journal.size(); ++i)
            if (journal[i].kind == sim::JournalEntry::Kind::Statement) texts.push_back(journal[i].detail);
        return texts;
    }
    // The markers' values of every query since the connect, "A/B" each.
    std::vector<std::string> bound() const {
        std::vector<std::string> all;
        const std::vector<sim::JournalEntry> journal = server_.journal();
        for (size_t i = from_; i < journal.size(); ++i) {
            // Entries that carry no marker values, such as those of other calls, are passed over;
            // the result therefore has a line per entry with inputs and not per journal entry.
            if (journal[i].inputs.empty()) continue;
            std::string line;
            // Comparing addresses recognises the first input, which gets no slash before it. QS
            // and PEOPLE become "QS/PEOPLE", and an empty creator still shows as "/PEOPLE".
            for (const sim::Input& in : journal[i].inputs)
                line += (&in == &journal[i].inputs.front() ? "" : "/") + in.value.text;
            all.push_back(line);
        }
        return all;
    }

    // Builds the table argument of CMD_LIST_INDEXES. The entry stays owned by the fixture through
    // tables_, so a test must not free it, and index entries may go on pointing at it until
    // TearDown.
    TableEntry* table_entry(const char* name, const char* owner) {
        auto* table = static_cast<TableEntry*>(host_mem_alloc(ctx_->pool, sizeof(TableEntry), 0));
        // Zeroing makes the entry an ordinary table, with is_synonym at 0 and empty base names;
        // the alias test sets these fields afterwards.
        std::memset(table, 0, sizeof *table);
        std::strcpy(table->name, name);
        // Nine bytes hold an owner of eight characters and its terminator. The strcpy below does
        // not check, so longer owners must not be passed.
        table->owner = static_cast<char*>(host_mem_alloc(ctx_->pool, 9, 0));
        std::strcpy(table->owner, owner);
        tables_.push_back(table);
        return table;
    }
    // This command takes its table from an entry in first_arg, unlike the commands of by_name(),
    // which read the text and owner fields.
    void list_indexes(TableEntry* table) {
        ctx_->first_arg = u32_from_ptr(table);
        send(CMD_LIST_INDEXES);
        keep();
    }
    // For the commands that take the table name in the text field and its creator in the owner
    // field. A null or empty owner is a case of its own: the unique-key command then binds an
    // empty creator, the foreign-key and primary-key commands the login's user.
    void by_name(uint16_t command, const char* table, const char* owner) {
        set(&ctx_->text, table);
        set(&ctx_->owner, owner);
        send_kept(command);
    }
    // The command sent, its result kept to be given back.
    void send_kept(uint16_t command) {
        send(command);
        keep();
    }
    // Entry must be the record type that the last command lists, as the cast is unchecked. A
    // result of 0 gives an empty vector, so callers compare sizes and need no separate null test.
    template <class Entry>
    std::vector<Entry*> items() const {
        std::vector<Entry*> out;
        auto* list = ptr_from_u32<HostList>(ctx_->result);
        for (HostListNode* node = list ? list->head : nullptr; node; node = node->next)
            out.push_back(static_cast<Entry*>(node->item));
        return out;
    }
    // The index list in the result, field by field.
    struct WantedIndex {
        // The expected values of one index. ascending speaks of the key's first column only, and
        // primary is a character: 'Y' or 'N' where the dialect tells it, '\0' on SQL/DS.
        const char* name;
        Numbers columns;
        uint16_t ascending, unique, clustered;
        char primary;
        uint8_t constraint;
    };
    void expect_indexes(const TableEntry* table, const std::vector<WantedIndex>& want) const {
        const std::vector<IndexEntry*> indexes = items<IndexEntry>();
        // ASSERT and not EXPECT, because the loop indexes both vectors by the same position and
        // would read past a shorter result.
        ASSERT_EQ(indexes.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].name);
            const IndexEntry& e = *indexes[i];
            EXPECT_STREQ(e.name, want[i].name);
            EXPECT_EQ(columns_of(e.columns, e.column_count), want[i].columns);
            // The unary plus hands the macro a value instead of a reference into the record, and
            // turns a one-byte field into an int that prints as a number.
            EXPECT_EQ(+e.ascending, want[i].ascending);
            EXPECT_EQ(+e.is_unique, want[i].unique);
            EXPECT_EQ(+e.is_clustered, want[i].clustered);
            EXPECT_EQ(e.is_primary_key, want[i].primary);
            EXPECT_EQ(+e.is_constraint, want[i].constraint);
            // The entry has to carry the very pointer that was passed in first_arg, not a copy of
            // the table entry.
            EXPECT_EQ(+e.table, table);
        }
    }
    // The packed names of a unique-key block.
    std::vector<std::string> names() const {
        // The block holds terminated names one after another and ends with an empty one: LASTNAME,
        // 0, FIRSTNAME, 0, 0 gives two names. A result of 0 gives an empty vector.
        std::vector<std::string> out;
        for (const char* p = ptr_from_u32<const char>(ctx_->result); p && *p; p += std::strlen(p) + 1) out.push_back(p);
        return out;
    }

    // Tells TearDown whether a disconnect is still due.
    bool connected_ = false;
    // The journal position just behind the last connect, where sent() and bound() begin.
    size_t from_ = 0;

private:
public:
    // Gives back what the commands handed over so far.
    void give_back_results() {
        // The command is stored with its result because the way to release a result depends on the
        // command that made it: a list, one record or a packed block.
        for (const auto& [command, result] : kept_)
            give_back_catalog_result(ctx_->pool, command, ptr_from_u32<void>(result));
        // Clearing makes a second call harmless. The allocation test calls this between its runs,
        // and TearDown calls it again.
        kept_.clear();
    }

private:
    void keep() {
        // A result of 0 is nothing to release and is not recorded. The value is copied here
        // because the next command overwrites ctx_->result.
        if (ctx_->result) kept_.push_back({+ctx_->command, +ctx_->result});
    }
    void give_back() {
        // Results go first, while the table entries that the index entries point at still exist.
        give_back_results();
        for (TableEntry* table : tables_) {
            host_mem_free(ctx_->pool, table->owner);
            host_mem_free(ctx_->pool, table);
        }
    }
    std::vector<std::pair<uint16_t, uint32_t>> kept_;  // command, result
    std::vector<TableEntry*> tables_;
};

// Each command's statement on each dialect, with the creator and table
// upper-cased into its markers; DB2/400 runs only the column and
// referencing-table queries.
TEST_F(IbmKeysTest, EachPlatformSendsItsCatalogStatement) {
    // One command on one platform, with the statement expected for it. The same constant scripts
    // the server and is compared with what was sent.
    struct Case {
        uint16_t platform;
        uint16_t command;
        const char* statement;  // nullptr: nothing is sent
    };
    const Case cases[] = {
        {IBM_PLATFORM_DB2_2, CMD_LIST_INDEXES, kIndexesDb2},
        {IBM_PLATFORM_DB2_6000, CMD_LIST_INDEXES, kIndexesDb2},
        {IBM_PLATFORM_DB2_MVS, CMD_LIST_INDEXES, kIndexesMvs},
        {IBM_PLATFORM_SQLDS, CMD_LIST_INDEXES, kIndexesSqlds},
        {IBM_PLATFORM_DB2_400, CMD_LIST_INDEXES, nullptr},
        {IBM_PLATFORM_OS2_DBM, CMD_GET_UNIQUE_KEY, kUniqueDb2},
        {IBM_PLATFORM_DB2_MVS, CMD_GET_UNIQUE_KEY, kUniqueMvs},
        {IBM_PLATFORM_SQLDS, CMD_GET_UNIQUE_KEY, kUniqueSqlds},
        {IBM_PLATFORM_DB2_400, CMD_GET_UNIQUE_KEY, nullptr},
        {IBM_PLATFORM_DB2_2, CMD_COLUMN_EXISTS, kExistsDb2},
        {IBM_PLATFORM_DB2_MVS, CMD_COLUMN_EXISTS, kExistsDb2},
        {IBM_PLATFORM_DB2_400, CMD_COLUMN_EXISTS, kExistsDb2},
        {IBM_PLATFORM_SQLDS, CMD_COLUMN_EXISTS, kExistsSqlds},
        {IBM_PLATFORM_DB2_2, CMD_LIST_FOREIGN_KEYS, kForeignDb2},
        {IBM_PLATFORM_DB2_MVS, CMD_LIST_FOREIGN_KEYS, kForeignMvs},
        {IBM_PLATFORM_SQLDS, CMD_LIST_FOREIGN_KEYS, kForeignSqlds},
        {IBM_PLATFORM_DB2_400, CMD_LIST_FOREIGN_KEYS, nullptr},
        {IBM_PLATFORM_DB2_2, CMD_LIST_REFERENCING_KEYS, kReferencingDb2},
        {IBM_PLATFORM_DB2_MVS, CMD_LIST_REFERENCING_KEYS, kReferencingDb2},
        {IBM_PLATFORM_DB2_400, CMD_LIST_REFERENCING_KEYS, kReferencingDb2},
        {IBM_PLATFORM_SQLDS, CMD_LIST_REFERENCING_KEYS, kReferencingSqlds},
        {IBM_PLATFORM_DB2_2, CMD_LIST_PRIMARY_KEY_COLUMNS, kPrimaryDb2},
        {IBM_PLATFORM_DB2_MVS, CMD_LIST_PRIMARY_KEY_COLUMNS, kPrimaryMvs},
        {IBM_PLATFORM_SQLDS, CMD_LIST_PRIMARY_KEY_COLUMNS, kPrimarySqlds},
        {IBM_PLATFORM_DB2_400, CMD_LIST_PRIMARY_KEY_COLUMNS, nullptr},
    };
    // Every case runs on a connection of its own, because the platform is chosen at connect; from_
    // then moves on, so a case does not see the statements of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kPlatformAliases[c.platform - 1]) + " command " + std::to_string(c.command));
        connect(c.platform);
        // The result has no rows, so a single placeholder column is enough for any of the
        // statements.
        if (c.statement) rows(c.statement, {kText("X")}, {});
        char* column = nullptr;
        char record[300] = {};
        // This command takes its arguments in another shape: first_arg points at a record with the
        // table name at its start and the owner at offset 258, and the text field holds the
        // address of a pointer to the column name.
        if (c.command == CMD_COLUMN_EXISTS) {
            std::strcpy(record, "people");
            std::strcpy(record + 258, "qs");
            ctx_->first_arg = u32_from_ptr(record);
            column = static_cast<char*>(host_mem_alloc(ctx_->pool, 8, 0));
            std::strcpy(column, "name");
            set(&ctx_->text, nullptr);
            // A plain assignment, not set(), because the field now holds the address of a local
            // pointer and not a host string. It is cleared again right after the command, before
            // that local goes out of scope.
            ctx_->text = reinterpret_cast<char*>(&column);
            send(CMD_COLUMN_EXISTS);
            ctx_->text = nullptr;
            host_mem_free(ctx_->pool, column);
        } else if (c.command == CMD_LIST_INDEXES) {
            list_indexes(table_entry("people", "qs"));
        } else {
            by_name(c.command, "people", "qs");
        }
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(+ctx_->result, 0u) << "no rows, no result";
        // The whole vector is compared, so for DB2/400 the empty one proves that the command
        // answered without asking the server.
        EXPECT_EQ(sent(), c.statement ? std::vector<std::string>{c.statement} : std::vector<std::string>{});
        const std::vector<std::string> markers =
            c.command == CMD_COLUMN_EXISTS ? std::vector<std::string>{"NAME/QS/PEOPLE"}
                                           : std::vector<std::string>{"QS/PEOPLE"};
        EXPECT_EQ(bound(), c.statement ? markers : std::vector<std::string>{});
        send(CMD_DISCONNECT);
        // The connection is closed already; unless the next connect sets the flag again, TearDown
        // must not send another disconnect.
        connected_ = false;
    }
    // Without the DelimitIdentifier='No' parameter the host's names go into the markers as
    // written.
    connect(IBM_PLATFORM_DB2_2, nullptr);
    rows(kPrimaryDb2, {kText("X")}, {});
    by_name(CMD_LIST_PRIMARY_KEY_COLUMNS, "people", "qs");
    EXPECT_EQ(bound(), (std::vector<std::string>{"qs/people"})) << "a delimiting connection keeps the case";
}

// A DB2/2 index's column-names text resolves through SYSCOLUMNS (COLNO + 1);
// a primary key is marked, a descending first column clears the ascending
// flag.
TEST_F(IbmKeysTest, Db2IndexesResolveTheirColumnNames) {
    connect(IBM_PLATFORM_DB2_2);
    rows(kIndexesDb2, {kText("NAME"), kText("UNIQUERULE"), kText("COLNAMES"), kShort("COLCOUNT")},
         {{t("PEOPLE_PK"), t("P"), t("+LASTNAME-FIRSTNAME"), n(2)},
          {t("PEOPLE_CITY  "), t("D"), t("-CITY"), n(1)},
          {t("PEOPLE_MAIL"), t("U"), t("+MAIL"), n(1)}});
    // The four answers are used in the order the names are looked up: LASTNAME 1 becomes column 2,
    // FIRSTNAME 0 becomes 1, CITY 4 becomes 5 and MAIL 6 becomes 7.
    for (int colno : {1, 0, 4, 6}) column_number(colno);
    TableEntry* table = table_entry("people", "qs");
    list_indexes(table);
    EXPECT_EQ(+ctx_->return_code, 0);
    // Expected to be 1 here and on DB2/MVS, and 0 on SQL/DS, where the entries carry no
    // primary-key mark.
    EXPECT_EQ(+ctx_->fourth_arg, 1u);
    // The owner field returns the entry's owner as the host wrote it, although the marker below
    // was bound in upper case.
    EXPECT_STREQ(ctx_->owner, "qs");
    // Only the first column's sign decides the ascending flag: PEOPLE_PK starts with + and stays 1
    // despite -FIRSTNAME, PEOPLE_CITY starts with - and gets 0. Rule 'P' counts as unique and as a
    // constraint, 'U' only as unique. The blanks behind PEOPLE_CITY in the row are cut.
    expect_indexes(table, {{"PEOPLE_PK", {2, 1}, 1, 1, 0, 'Y', 1},
                           {"PEOPLE_CITY", {5}, 0, 0, 0, 'N', 0},
                           {"PEOPLE_MAIL", {7}, 1, 1, 0, 'N', 0}});
    // The index query comes first, then a look-up per key column in the order of the indexes and
    // of their names.
    EXPECT_EQ(bound(), (std::vector<std::string>{"QS/PEOPLE", "LASTNAME/QS/PEOPLE", "FIRSTNAME/QS/PEOPLE",
                                                 "CITY/QS/PEOPLE", "MAIL/QS/PEOPLE"}));
}

// Key column names come from the catalog, not from the host: they are
// looked up as the catalog spells them, in the cache and in SYSCOLUMNS,
// even on a connection that upper-cases the host's names.
TEST_F(IbmKeysTest, KeyColumnNamesKeepTheCatalogsCase) {
    connect(IBM_PLATFORM_DB2_2);
    // The cache lists a table's column names by position. creator and table must match the
    // upper-cased names the command binds, or the cache is not used for the key.
    auto* cache = static_cast<IbmColumnCache*>(ibm_new_record(ctx_, sizeof(IbmColumnCache)));
    std::strcpy(cache->creator, "QS");
    std::strcpy(cache->table, "PEOPLE");
    char first[] = "firstName";
    cache->names[0] = first;
    cache->count = 1;
    conn().column_name_cache = cache;
    rows(kIndexesDb2, {kText("NAME"), kText("UNIQUERULE"), kText("COLNAMES"), kShort("COLCOUNT")},
         {{t("PEOPLE_IX"), t("D"), t("+firstName-lastName"), n(2)}});
    // Only lastName needs an answer: firstName is found at position 0 of the cache and becomes
    // column 1, while the 3 given here becomes column 4.
    column_number(3);
    TableEntry* table = table_entry("people", "qs");
    list_indexes(table);
    expect_indexes(table, {{"PEOPLE_IX", {1, 4}, 1, 0, 0, 'N', 0}});
    // Two things show here: lastName is bound in its mixed case although this connection
    // upper-cases qs and people, and firstName caused no query at all.
    EXPECT_EQ(bound(), (std::vector<std::string>{"QS/PEOPLE", "lastName/QS/PEOPLE"}));
    // The cache is detached before it is freed, as its name points at a local array and TearDown
    // still sends a disconnect on this connection.
    conn().column_name_cache = nullptr;
    host_mem_free(ctx_->pool, cache);
}

// The indexes of an alias are those of its base table.
TEST_F(IbmKeysTest, AliasIndexesAreTheBaseTables) {
    connect(IBM_PLATFORM_DB2_MVS);
    rows(kIndexesMvs, {kText("NAME")}, {});
    TableEntry* alias = table_entry("PEOPLE_ALIAS", "ANN");
    // With this flag set the command has to take the table from the alias_base fields, so the
    // markers show QS and PEOPLE instead of ANN and PEOPLE_ALIAS.
    alias->is_synonym = 1;
    std::strcpy(alias->alias_base_name, "PEOPLE");
    std::strcpy(alias->alias_base_owner, "QS");
    list_indexes(alias);
    EXPECT_EQ(bound(), (std::vector<std::string>{"QS/PEOPLE"}));
    EXPECT_STREQ(ctx_->owner, "ANN") << "the owner field is the entry's own";
}

// DB2/MVS gives a row per key column: rows group by index name, a primary
// key and a unique constraint are both constraints.
TEST_F(IbmKeysTest, MvsIndexRowsGroupByName) {
    connect(IBM_PLATFORM_DB2_MVS);
    const std::vector<Col> columns = {kText("NAME"),    kText("UNIQUERULE"), kShort("COLCOUNT"), kText("CLUSTERING"),
                                      kText("COLNAME"), kShort("COLNO"),     kText("ORDERING"),  kShort("COLSEQ")};
    // The two PEOPLE_PK rows must become one index. Its second column is descending ('D'), which
    // must not clear the ascending flag; PEOPLE_TOWN, whose first column is descending, must lose
    // it.
    rows(kIndexesMvs, columns,
         {{t("PEOPLE_MAIL"), t("C"), n(1), t("N"), t("MAIL"), n(7), t("A"), n(1)},
          {t("PEOPLE_PK"), t("P"), n(2), t("Y"), t("LASTNAME"), n(2), t("A"), n(1)},
          {t("PEOPLE_PK"), t("P"), n(2), t("Y"), t("FIRSTNAME"), n(1), t("D"), n(2)},
          {t("PEOPLE_TOWN"), t("D"), n(1), t("N"), t("CITY"), n(5), t("D"), n(1)}});
    TableEntry* table = table_entry("PEOPLE", "QS");
    list_indexes(table);
    // Rule 'C' makes PEOPLE_MAIL unique and a constraint without being a primary key. The numbers
    // are the COLNO values as they stand, 7 for 7, with none added as in the DB2/2 look-up.
    // CLUSTERING 'Y' sets the clustered flag.
    expect_indexes(table, {{"PEOPLE_MAIL", {7}, 1, 1, 0, 'N', 1},
                           {"PEOPLE_PK", {2, 1}, 1, 1, 1, 'Y', 1},
                           {"PEOPLE_TOWN", {5}, 0, 0, 0, 'N', 0}});
    EXPECT_EQ(+ctx_->fourth_arg, 1u);
}

// SQL/DS keeps the key columns as words: the count, then the numbers,
// negative when descending; the host gets their absolute values.
TEST_F(IbmKeysTest, SqldsIndexColumnsComeFromTheirWords) {
    connect(IBM_PLATFORM_SQLDS);
    // The first value holds the words 3, 3, -1, 5 and must give columns 3, 1 and 5, ascending as
    // its first number is positive. The second holds 1, -2 and must give column 2 with the flag
    // cleared. CLUSTER 'C' marks a clustered index, 'N' does not.
    rows(kIndexesSqlds,
         {kText("INAME"), kText("INDEXTYPE"), kText("COLNUMBERS"), kText("CLUSTER"), kText("COLNAMES")},
         {{t("PEOPLE_IX"), t("U"), words({3, -1, 5}), t("C"), t("+LASTNAME,-FIRSTNAME,+CITY")},
          {t("PEOPLE_DESC"), t("D"), words({-2}), t("N"), t("-FIRSTNAME")}});
    TableEntry* table = table_entry("PEOPLE", "QS");
    list_indexes(table);
    // SQL/DS does not tell a primary key.
    expect_indexes(table, {{"PEOPLE_IX", {3, 1, 5}, 1, 1, 1, '\0', 0}, {"PEOPLE_DESC", {2}, 0, 0, 0, '\0', 0}});
    EXPECT_EQ(+ctx_->fourth_arg, 0u);
}

// No key number from the server writes past the 20 slots: a key of 20
// columns is kept whole, one of more is left out on every dialect, and the
// other keys of the table stay.
TEST_F(IbmKeysTest, KeysBeyondTwentyColumnsAreRefused) {
    // COLCOUNT and the number of rows are separate parameters, so a key can claim a count that its
    // rows do not bear out.
    auto mvs_rows = [](const char* name, int count, int rows_of_it) {
        std::vector<sim::Row> out;
        for (int i = 1; i <= rows_of_it; ++i)
            out.push_back({t(name), t("D"), n(count), t("N"), t("C" + std::to_string(i)), n(i), t("A"), n(i)});
        return out;
    };
    connect(IBM_PLATFORM_DB2_MVS);
    std::vector<sim::Row> all = mvs_rows("A_TWENTY", 20, 20);
    // B_TWENTY_ONE really has 21 columns, C_SAYS_FORTY claims 40 in three rows, and D_MORE_ROWS
    // claims 2 but sends 25 rows. E_ONE comes last to show that the rows of a refused key are
    // skipped up to the next name and the following index is still read.
    for (const auto& set : {mvs_rows("B_TWENTY_ONE", 21, 21), mvs_rows("C_SAYS_FORTY", 40, 3),
                            mvs_rows("D_MORE_ROWS", 2, 25), mvs_rows("E_ONE", 1, 1)})
        all.insert(all.end(), set.begin(), set.end());
    rows(kIndexesMvs,
         {kText("NAME"), kText("UNIQUERULE"), kShort("COLCOUNT"), kText("CLUSTERING"), kText("COLNAME"),
          kShort("COLNO"), kText("ORDERING"), kShort("COLSEQ")},
         all);
    list_indexes(table_entry("PEOPLE", "QS"));
    std::vector<IndexEntry*> indexes = items<IndexEntry>();
    // Only A_TWENTY and E_ONE may remain; the three keys between them are dropped without ending
    // the list.
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_STREQ(indexes[0]->name, "A_TWENTY");
    Numbers twenty;
    // The rows of A_TWENTY number their columns 1 to 20, so every slot of the record has to hold
    // its own number.
    for (uint16_t i = 1; i <= 20; ++i) twenty.push_back(i);
    EXPECT_EQ(columns_of(indexes[0]->columns, indexes[0]->column_count), twenty);
    EXPECT_EQ(+indexes[0]->ascending, 1) << "the field after the last slot";
    EXPECT_STREQ(indexes[1]->name, "E_ONE");

    // A DB2/2 key of 21 names is refused before any name is looked up; on
    // SQL/DS a count beyond the 16 words of the value is no index.
    rows(kForeignDb2,
         {kText("RELNAME"), kText("REFTBCREATOR"), kText("REFTBNAME"), kShort("COLCOUNT"), kText("FKCOLNAMES"),
          kChar("DELETERULE"), kChar("UPDATERULE")},
         {{t("TOO_LONG"), t("QS"), t("CITIES"), n(21), t("+A+B+C+D+E+F+G+H+I+J+K+L+M+N+O+P+Q+R+S+T+U"), t("R"),
           t("R")}});
    // Rules belong to the server and not to the connection, so the one just added is still there
    // after the reconnect. The index entries of the first part stay recorded until TearDown.
    send(CMD_DISCONNECT);
    connect(IBM_PLATFORM_DB2_2);
    by_name(CMD_LIST_FOREIGN_KEYS, "PEOPLE", "QS");
    EXPECT_EQ(+ctx_->result, 0u);
    // One statement only: with 21 names in the text, not even the first of them was asked for in
    // SYSCOLUMNS.
    EXPECT_EQ(sent(), (std::vector<std::string>{kForeignDb2}));

    send(CMD_DISCONNECT);
    connect(IBM_PLATFORM_SQLDS);
    // Seventeen numbers make a count word of 17 and a value of 18 words, 36 bytes in all.
    std::vector<int16_t> seventeen(17, 1);
    rows(kIndexesSqlds,
         {kText("INAME"), kText("INDEXTYPE"), kText("COLNUMBERS"), kText("CLUSTER"), kText("COLNAMES")},
         {{t("TOO_MANY"), t("D"), words(seventeen), t("N"), t("+A")},
          {t("FITS"), t("D"), words({4}), t("N"), t("+D")}});
    list_indexes(table_entry("PEOPLE", "QS"));
    indexes = items<IndexEntry>();
    // TOO_MANY is left out and FITS behind it survives, so a bad count costs one index and not the
    // list.
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_STREQ(indexes[0]->name, "FITS");

    // A primary key whose rows say more columns than the record holds.
    send(CMD_DISCONNECT);
    connect(IBM_PLATFORM_DB2_MVS);
    std::vector<sim::Row> key;
    // All 21 rows agree with their COLCOUNT of 21, so the refusal can only come from the 20 slots
    // of the record.
    for (int i = 1; i <= 21; ++i) key.push_back({t("PK"), n(21), n(i), n(i)});
    rows(kPrimaryMvs, {kText("NAME"), kShort("COLCOUNT"), kShort("COLNO"), kShort("COLSEQ")}, key);
    by_name(CMD_LIST_PRIMARY_KEY_COLUMNS, "PEOPLE", "QS");
    EXPECT_EQ(+ctx_->result, 0u);
    // A key that does not fit is answered like a table without a key: no result, and no error
    // code.
    EXPECT_EQ(+ctx_->return_code, 0);
}

// CMD_GET_UNIQUE_KEY packs the first unique key's column names: the
// primary key sorts first; each dialect keeps the names its own way.
TEST_F(IbmKeysTest, UniqueKeyNamesArePackedPerDialect) {
    struct Case {
        uint16_t platform;
        const char* statement;
        std::vector<Col> columns;
        std::vector<sim::Row> rows;
    };
    // All three dialects must yield the same two names. DB2/2 splits the text at its signs;
    // DB2/MVS collects a row per name, cuts the padding of "LASTNAME  " and stops where
    // PEOPLE_MAIL begins; SQL/DS also has to drop the comma and the blank between names.
    const Case cases[] = {
        {IBM_PLATFORM_DB2_2, kUniqueDb2, {kText("NAME"), kText("UNIQUERULE"), kText("COLNAMES"), kShort("COLCOUNT")},
         {{t("PEOPLE_PK"), t("P"), t("+LASTNAME-FIRSTNAME"), n(2)}, {t("PEOPLE_MAIL"), t("U"), t("+MAIL"), n(1)}}},
        {IBM_PLATFORM_DB2_MVS, kUniqueMvs,
         {kText("NAME"), kText("UNIQUERULE"), kShort("COLCOUNT"), kText("COLNAME"), kShort("COLSEQ")},
         {{t("PEOPLE_PK"), t("P"), n(2), t("LASTNAME  "), n(1)},
          {t("PEOPLE_PK"), t("P"), n(2), t("FIRSTNAME"), n(2)},
          {t("PEOPLE_MAIL"), t("U"), n(1), t("MAIL"), n(1)}}},
        {IBM_PLATFORM_SQLDS, kUniqueSqlds,
         {kText("INAME"), kText("INDEXTYPE"), kText("COLNUMBERS"), kText("COLNAMES")},
         {{t("PEOPLE_IX"), t("U"), words({1, -2}), t("+LASTNAME, -FIRSTNAME")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kPlatformAliases[c.platform - 1]);
        connect(c.platform);
        rows(c.statement, c.columns, c.rows);
        by_name(CMD_GET_UNIQUE_KEY, "people", "qs");
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(names(), (std::vector<std::string>{"LASTNAME", "FIRSTNAME"}));
        send(CMD_DISCONNECT);
        connected_ = false;
    }
    // Without an owner the creator is empty, and nothing is found.
    connect(IBM_PLATFORM_DB2_2);
    // Unlike the foreign-key and primary-key commands, this one does not fall back on the login's
    // user when the owner is missing.
    rows(kUniqueDb2, {kText("NAME")}, {});
    by_name(CMD_GET_UNIQUE_KEY, "people", nullptr);
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(bound(), (std::vector<std::string>{"/PEOPLE"}));
}

// More key-column names than the block holds refuse the key rather than
// write past the block.
TEST_F(IbmKeysTest, UniqueKeyNamesBeyondTheBlockAreRefused) {
    connect(IBM_PLATFORM_DB2_MVS);
    std::vector<sim::Row> key;
    // Each name has 18 characters, 14 of prefix and 4 digits from 1000 to 1119, so with
    // terminators the 120 names need 2280 bytes.
    for (int i = 0; i < 120; ++i)
        key.push_back({t("PK"), t("P"), n(120), t("COLUMN_NUMBER_" + std::to_string(1000 + i)), n(i + 1)});
    rows(kUniqueMvs, {kText("NAME"), kText("UNIQUERULE"), kShort("COLCOUNT"), kText("COLNAME"), kShort("COLSEQ")}, key);
    by_name(CMD_GET_UNIQUE_KEY, "PEOPLE", "QS");
    // The whole key is refused: the names that would still have fitted are not handed over as if
    // they were the full key.
    EXPECT_EQ(+ctx_->result, 0u);
    EXPECT_EQ(+ctx_->return_code, 0);
}

// Follows the select list of kForeignDb2, with the two rules as fixed-length text.
const std::vector<Col> kForeignDb2Columns = {kText("RELNAME"),    kText("REFTBCREATOR"), kText("REFTBNAME"),
                                             kShort("COLCOUNT"),  kText("FKCOLNAMES"),   kChar("DELETERULE"),
                                             kChar("UPDATERULE")};
// Used for DB2/MVS and for SQL/DS. The SQL/DS statement names its columns differently but selects
// the matching values in the same order.
const std::vector<Col> kForeignByColumn = {kText("RELNAME"),    kText("REFTBCREATOR"), kText("REFTBNAME"),
                                           kShort("COLCOUNT"),  kChar("DELETERULE"),   kShort("COLNO"),
                                           kShort("COLSEQ")};

// Foreign keys without an owner belong to the login's user; the DB2/2
// family resolves their names and leaves out a key whose names do not all
// resolve, DB2/MVS and SQL/DS group a row per column by key name.
TEST_F(IbmKeysTest, ForeignKeysAreFilledFieldByField) {
    // The expected fields of one foreign key. The delete rule is spread over three flags, of which
    // the matching one is 1: 'R' restrict, 'C' cascade, 'N' set null.
    struct Want {
        const char* name;
        Numbers columns;
        const char* referenced_owner;
        const char* referenced_table;
        uint8_t restrict_, cascade, set_null, update_restrict;
    };
    struct Case {
        uint16_t platform;
        const char* statement;
        // A reference is enough because it is bound to one of the two column lists above, which
        // outlive the test.
        const std::vector<Col>& columns;
        std::vector<sim::Row> rows;
        std::vector<int64_t> column_numbers;  // the DB2/2 family's look-ups; -1: no row
        std::vector<Want> want;
    };
    // On DB2/6000 CITY and ZIP get 4 and 5 and become columns 5 and 6, GONE gets no row and its
    // key is dropped, and BOSS gets 0 and becomes column 1. The -1 uses up its own rule, which is
    // why BOSS still receives the right answer. The other two platforms send column numbers and
    // need no look-ups, and having no update rule they leave update_restrict at 0.
    const Case cases[] = {
        {IBM_PLATFORM_DB2_6000, kForeignDb2, kForeignDb2Columns,
         {{t("FK_CITY"), t("QS"), t("CITIES"), n(2), t("+CITY+ZIP"), t("R"), t("R")},
          {t("FK_GONE"), t("QS"), t("GONE"), n(1), t("+GONE"), t("C"), t("N")},
          {t("FK_BOSS"), t("BOB  "), t("PEOPLE"), n(1), t("+BOSS"), t("N"), t("N")}},
         {4, 5, -1, 0},
         {{"FK_CITY", {5, 6}, "QS", "CITIES", 1, 0, 0, 1}, {"FK_BOSS", {1}, "BOB", "PEOPLE", 0, 0, 1, 0}}},
        {IBM_PLATFORM_DB2_MVS, kForeignMvs, kForeignByColumn,
         {{t("FK_A"), t("QS"), t("CITIES"), n(2), t("C"), n(5), n(1)},
          {t("FK_A"), t("QS"), t("CITIES"), n(2), t("C"), n(6), n(2)},
          {t("FK_B"), t("QS"), t("CITIES"), n(1), t("N"), n(9), n(1)}},
         {},
         {{"FK_A", {5, 6}, "QS", "CITIES", 0, 1, 0, 0}, {"FK_B", {9}, "QS", "CITIES", 0, 0, 1, 0}}},
        {IBM_PLATFORM_SQLDS, kForeignSqlds, kForeignByColumn,
         {{t("FK_C"), t("QS"), t("CITIES"), n(1), t("R"), n(3), n(1)}},
         {},
         {{"FK_C", {3}, "QS", "CITIES", 1, 0, 0, 0}}},
    };
    // Only its address counts: the command has to copy first_arg into each key's table field, and
    // one byte is enough to check that.
    char table_record = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(kPlatformAliases[c.platform - 1]);
        connect(c.platform);
        rows(c.statement, c.columns, c.rows);
        column_numbers(c.column_numbers);
        ctx_->first_arg = u32_from_ptr(&table_record);
        by_name(CMD_LIST_FOREIGN_KEYS, "people", "");
        EXPECT_EQ(+ctx_->return_code, 0);
        // The first query with markers is the foreign-key query itself, and any column look-ups
        // come after it. BOB is the user of the login.
        EXPECT_EQ(bound().front(), "BOB/PEOPLE");
        const std::vector<ForeignKeyEntry*> keys = items<ForeignKeyEntry>();
        ASSERT_EQ(keys.size(), c.want.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            const ForeignKeyEntry& k = *keys[i];
            const Want& w = c.want[i];
            SCOPED_TRACE(w.name);
            EXPECT_STREQ(k.name, w.name);
            EXPECT_EQ(columns_of(k.columns, k.column_count), w.columns);
            EXPECT_EQ(+k.table, &table_record);
            EXPECT_STREQ(k.owner, "BOB");
            EXPECT_STREQ(k.referenced_owner, w.referenced_owner);
            EXPECT_STREQ(k.referenced_table, w.referenced_table);
            EXPECT_EQ(+k.delete_restrict, w.restrict_);
            EXPECT_EQ(+k.delete_cascade, w.cascade);
            EXPECT_EQ(+k.delete_set_null, w.set_null);
            EXPECT_EQ(+k.update_restrict, w.update_restrict);
        }
        send(CMD_DISCONNECT);
        // The next connect sets the flag again; after the last case TearDown finds it cleared.
        connected_ = false;
    }
}

// The tables whose foreign keys reference the table, as table entries.
TEST_F(IbmKeysTest, ReferencingTablesAreTableEntries) {
    connect(IBM_PLATFORM_DB2_2);
    // The names come padded with blanks that must be cut. TYPE 'V' marks SYSRELS as a view and its
    // creator SYSIBM makes it a system table, while ORDERS has neither mark.
    rows(kReferencingDb2, {kText("CREATOR"), kText("TBNAME"), kShort("COLCOUNT"), kText("TYPE")},
         {{t("QS      "), t("ORDERS  "), n(5), t("T")}, {t("SYSIBM"), t("SYSRELS"), n(9), t("V")}});
    by_name(CMD_LIST_REFERENCING_KEYS, "people", "qs");
    const std::vector<TableEntry*> tables = items<TableEntry>();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_STREQ(tables[0]->name, "ORDERS");
    EXPECT_STREQ(tables[0]->owner, "QS");
    EXPECT_EQ(+tables[0]->column_count, 5);
    EXPECT_EQ(+tables[0]->is_view, 0);
    EXPECT_EQ(+tables[0]->is_system, 0);
    EXPECT_STREQ(tables[1]->name, "SYSRELS");
    EXPECT_STREQ(tables[1]->owner, "SYSIBM");
    EXPECT_EQ(+tables[1]->is_view, 1);
    EXPECT_EQ(+tables[1]->is_system, 1);
}

// The primary key as one KeyEntry: its owner text is the request's owner,
// its creator the user id without one.
TEST_F(IbmKeysTest, PrimaryKeyIsOneKeyEntry) {
    // One key, its scripted rows and look-ups, and the column numbers expected; two of the cases
    // end without a key.
    struct Case {
        uint16_t platform;
        const char* statement;
        std::vector<Col> columns;
        std::vector<sim::Row> rows;
        std::vector<int64_t> column_numbers;
        Numbers want;  // empty: no key
    };
    // The first case resolves 1 and 0 to columns 2 and 1. The second loses the key because GONE is
    // not found. SQL/DS takes TABLEORD 2 and 1 in KEYORD order. On DB2/MVS the rows claim three
    // columns but only two arrive, so an incomplete key is not reported.
    const Case cases[] = {
        {IBM_PLATFORM_DB2_2, kPrimaryDb2, {kText("NAME"), kText("COLNAMES"), kShort("COLCOUNT")},
         {{t("PEOPLE_PK "), t("+LASTNAME+FIRSTNAME"), n(2)}}, {1, 0}, {2, 1}},
        {IBM_PLATFORM_DB2_2, kPrimaryDb2, {kText("NAME"), kText("COLNAMES"), kShort("COLCOUNT")},
         {{t("PEOPLE_PK"), t("+LASTNAME+GONE"), n(2)}}, {1, -1}, {}},
        {IBM_PLATFORM_SQLDS, kPrimarySqlds, {kText("KEYNAME"), kShort("KEYCOLS"), kShort("TABLEORD"), kShort("KEYORD")},
         {{t("PEOPLE_PK"), n(2), n(2), n(1)}, {t("PEOPLE_PK"), n(2), n(1), n(2)}}, {}, {2, 1}},
        {IBM_PLATFORM_DB2_MVS, kPrimaryMvs, {kText("NAME"), kShort("COLCOUNT"), kShort("COLNO"), kShort("COLSEQ")},
         {{t("PEOPLE_PK"), n(3), n(2), n(1)}, {t("PEOPLE_PK"), n(3), n(1), n(2)}}, {}, {}},
    };
    char table_record = 0;
    for (const Case& c : cases) {
        // The number of expected columns goes into the trace because DB2/2 appears twice, once
        // with 2 and once with 0.
        SCOPED_TRACE(kPlatformAliases[c.platform - 1] + std::string(" ") + std::to_string(c.want.size()));
        connect(c.platform);
        rows(c.statement, c.columns, c.rows);
        column_numbers(c.column_numbers);
        ctx_->first_arg = u32_from_ptr(&table_record);
        by_name(CMD_LIST_PRIMARY_KEY_COLUMNS, "people", nullptr);
        EXPECT_EQ(+ctx_->return_code, 0);
        EXPECT_EQ(bound().front(), "BOB/PEOPLE");
        const auto* key = ptr_from_u32<KeyEntry>(ctx_->result);
        // With no key the result must be a null pointer, not an entry with zero columns.
        if (c.want.empty()) {
            EXPECT_EQ(key, nullptr);
        } else if (key) {
            // key_owner is the owner of the request and stays empty, although the query was bound
            // with BOB as creator.
            EXPECT_STREQ(key->name, "PEOPLE_PK");
            EXPECT_EQ(columns_of(key->columns, key->column_count), c.want);
            EXPECT_EQ(+key->table, &table_record);
            EXPECT_STREQ(key->key_owner, "") << "the request named no owner";
        } else {
            // A missing key fails the case here instead of being dereferenced, and the loop still
            // reaches the disconnect below.
            ADD_FAILURE() << "no key";
        }
        send(CMD_DISCONNECT);
        connected_ = false;
    }
}

// CMD_COLUMN_EXISTS answers 1 for a row, 0 with return code 0 for none.
TEST_F(IbmKeysTest, ColumnExistsAnswersWhetherARowCame) {
    connect(IBM_PLATFORM_SQLDS);
    char record[300] = {};
    std::strcpy(record, "people");
    std::strcpy(record + 258, "qs");
    ctx_->first_arg = u32_from_ptr(record);
    char name[] = "city";
    char* column = name;
    // The first pass scripts one row and the second none on the same connection, so the 1 of the
    // first answer must not remain in the result.
    for (bool exists : {true, false}) {
        rows(kExistsSqlds, {kText("CNAME")}, exists ? std::vector<sim::Row>{{t("CITY")}} : std::vector<sim::Row>{});
        // The command expects a pointer to the name pointer, so the address of column is passed.
        // The field is emptied afterwards as it refers to a local variable.
        ctx_->text = reinterpret_cast<char*>(&column);
        send(CMD_COLUMN_EXISTS);
        ctx_->text = nullptr;
        EXPECT_EQ(+ctx_->result, exists ? 1u : 0u);
        EXPECT_EQ(+ctx_->return_code, 0);
    }
    // The second request asks the server again; its answer is not taken from the first.
    EXPECT_EQ(bound(), (std::vector<std::string>{"CITY/QS/PEOPLE", "CITY/QS/PEOPLE"}));
}

// A query the server refuses reports its SQLCODE and answers no list; the
// unit of work still ends.
TEST_F(IbmKeysTest, RefusedQueryReportsItsError) {
    connect(IBM_PLATFORM_DB2_2);
    refused(kIndexesDb2);
    // Taken after the connect, so the client calls examined below are those of this command alone.
    const size_t before = mark();
    list_indexes(table_entry("PEOPLE", "QS"));
    EXPECT_EQ(+ctx_->return_code, -551);
    EXPECT_EQ(+ctx_->result, 0u);
    std::vector<std::string> names;
    // Shortens a call to its leading digit and its name. The digit and the first blank fill
    // positions 0 and 1, so the search from 2 finds the blank behind the name; without one, substr
    // keeps the whole text.
    for (const std::string& call : client_calls(before)) names.push_back(call.substr(0, call.find(' ', 2)));
    EXPECT_EQ(names.back(), "8 stop");
    // The commit is expected although the query failed, because a unit of work left open would
    // outlast the command.
    EXPECT_NE(std::find_if(names.begin(), names.end(), [](const std::string& c) { return c == "4 commit"; }),
              names.end());
}

// A FETCH error in the rows of a key column each reports its SQLCODE and
// leaves out the key it cut short; the keys before it stay.
TEST_F(IbmKeysTest, FetchErrorLeavesThePendingKeyOut) {
    connect(IBM_PLATFORM_DB2_MVS);
    // The rule is built by hand because rows() has no way to place an error between rows.
    sim::Rule rule;
    rule.match.text = kForeignMvs;
    sim::ResultSet result;
    for (const Col& c : kForeignByColumn) result.columns.push_back({c.name, c.kind, 0});
    result.rows = {{t("FK_A"), t("QS"), t("T1"), n(1), t("R"), n(1), n(1)},
                   {t("FK_B"), t("QS"), t("T2"), n(2), t("R"), n(2), n(1)},
                   {t("FK_B"), t("QS"), t("T2"), n(2), t("R"), n(3), n(2)}};
    // Two rows are delivered and then the error. FK_A is complete by then with its single column,
    // while FK_B has one of its two, and its second row never arrives.
    result.fetch_error_after = 2;
    result.fetch_error = sim::Error{-904, "Resource unavailable.", 0, 0, sim::Origin::Server, "57011"};
    rule.reply.results.push_back(result);
    rule.uses = 1;
    server_.add_rule(rule);
    by_name(CMD_LIST_FOREIGN_KEYS, "PEOPLE", "QS");
    EXPECT_EQ(+ctx_->return_code, -904);
    const std::vector<ForeignKeyEntry*> keys = items<ForeignKeyEntry>();
    // The list is handed over together with the error code, so a caller may receive both and has
    // to look at the return code as well.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_STREQ(keys[0]->name, "FK_A");
}

// Under every host allocation failure each command answers what it could
// build, with return code 0, and leaves nothing behind.
TEST_F(IbmKeysTest, EveryAllocationFailureLeavesNothingBehind) {
    connect(IBM_PLATFORM_DB2_MVS);
    // The rules are unlimited (-1) because every command is repeated while allocations fail, and
    // each repetition may send its query again.
    rows(kIndexesMvs,
         {kText("NAME"), kText("UNIQUERULE"), kShort("COLCOUNT"), kText("CLUSTERING"), kText("COLNAME"),
          kShort("COLNO"), kText("ORDERING"), kShort("COLSEQ")},
         {{t("A"), t("D"), n(1), t("N"), t("X"), n(1), t("A"), n(1)},
          {t("B"), t("P"), n(2), t("N"), t("X"), n(1), t("A"), n(1)},
          {t("B"), t("P"), n(2), t("N"), t("Y"), n(2), t("A"), n(2)}},
         -1);
    rows(kUniqueMvs, {kText("NAME"), kText("UNIQUERULE"), kShort("COLCOUNT"), kText("COLNAME"), kShort("COLSEQ")},
         {{t("B"), t("P"), n(2), t("X"), n(1)}, {t("B"), t("P"), n(2), t("Y"), n(2)}}, -1);
    rows(kForeignMvs, kForeignByColumn,
         {{t("F1"), t("QS"), t("T1"), n(1), t("R"), n(1), n(1)}, {t("F2"), t("QS"), t("T2"), n(1), t("C"), n(2), n(1)}},
         -1);
    rows(kReferencingDb2, {kText("CREATOR"), kText("TBNAME"), kShort("COLCOUNT"), kText("TYPE")},
         {{t("QS"), t("T1"), n(2), t("T")}, {t("QS"), t("T2"), n(3), t("V")}}, -1);
    rows(kPrimaryMvs, {kText("NAME"), kShort("COLCOUNT"), kShort("COLNO"), kShort("COLSEQ")},
         {{t("B"), n(2), n(1), n(1)}, {t("B"), n(2), n(2), n(2)}}, -1);
    // One entry and one pair of names serve all five commands: the index list reads the entry from
    // first_arg, the others the text and owner fields.
    TableEntry* table = table_entry("PEOPLE", "QS");
    set(&ctx_->text, "PEOPLE");
    set(&ctx_->owner, "QS");
    struct Command {
        uint16_t code;
        // How many entries a complete list has. It tells a full answer from one shortened by a
        // failed allocation.
        uint16_t entries;  // of a full list; 0 for one record
    };
    std::vector<AllocationFailureCase> cases;
    for (const Command& command : {Command{CMD_LIST_INDEXES, 2}, Command{CMD_GET_UNIQUE_KEY, 0},
                                   Command{CMD_LIST_FOREIGN_KEYS, 2}, Command{CMD_LIST_REFERENCING_KEYS, 2},
                                   Command{CMD_LIST_PRIMARY_KEY_COLUMNS, 0}}) {
        AllocationFailureCase c;
        c.what = "command " + std::to_string(command.code);
        // command and table are captured by value, because the lambdas run after the loop has
        // ended.
        c.send = [this, command, table] {
            ctx_->first_arg = u32_from_ptr(table);
            send_kept(command.code);
        };
        // Every run has to start from the same state, so the results are released and the owner is
        // restored before the next one.
        c.give_back = [this] {
            give_back_results();
            // The index list puts the table's owner in the owner field.
            set(&ctx_->owner, "QS");
        };
        // A failed allocation is not reported as an error: the return code stays 0 and the result
        // alone shows what is missing.
        c.outcome = {0, ""};
        // Decides when a command has had enough memory. A single record or block only has to
        // exist; a list must hold all its entries, since one of two would also give a non-zero
        // result.
        c.ran_through = [command](const DriverContext* ctx) {
            if (!ctx->result) return false;
            return command.entries == 0 || host_list_count(ptr_from_u32<HostList>(ctx->result)) == command.entries;
        };
        cases.push_back(c);
    }
    run_until_memory_suffices(cases);
}

// With the table's column names in the connection's cache, the DB2/2
// family takes the numbers from it (position + 1) and asks SYSCOLUMNS only
// for a name the cache lacks; a cache of another table is not used.
TEST_F(IbmKeysTest, Db2KeysTakeColumnNumbersFromTheCache) {
    connect(IBM_PLATFORM_DB2_2);
    // The names are local arrays that the cache merely points at, so the cache must be taken off
    // the connection before this test returns.
    auto* cache = static_cast<IbmColumnCache*>(ibm_new_record(ctx_, sizeof(IbmColumnCache)));
    std::strcpy(cache->creator, "QS");
    std::strcpy(cache->table, "PEOPLE");
    char first[] = "FIRSTNAME", last[] = "LASTNAME";
    cache->names[0] = first;
    cache->names[1] = last;
    cache->count = 2;
    conn().column_name_cache = cache;
    const std::vector<Col> columns = {kText("NAME"), kText("COLNAMES"), kShort("COLCOUNT")};
    rows(kPrimaryDb2, columns, {{t("PEOPLE_PK"), t("+LASTNAME+FIRSTNAME+CITY"), n(3)}});
    // Needed for CITY alone, the one name missing from the cache; the answer 6 becomes column 7.
    column_number(6);
    by_name(CMD_LIST_PRIMARY_KEY_COLUMNS, "people", "qs");
    const auto* key = ptr_from_u32<KeyEntry>(ctx_->result);
    ASSERT_NE(key, nullptr);
    // LASTNAME stands at position 1 of the cache and becomes 2, FIRSTNAME at position 0 becomes 1,
    // and CITY comes from the server as 7.
    EXPECT_EQ(columns_of(key->columns, key->column_count), (Numbers{2, 1, 7}));
    EXPECT_EQ(bound(), (std::vector<std::string>{"QS/PEOPLE", "CITY/QS/PEOPLE"}));

    // The cache now describes another table, so its LASTNAME must be ignored. The wanted 4 comes
    // from the scripted 3; the cache would have given 2.
    std::strcpy(cache->table, "ORDERS");
    rows(kPrimaryDb2, columns, {{t("PEOPLE_PK"), t("+LASTNAME"), n(1)}});
    column_number(3);
    by_name(CMD_LIST_PRIMARY_KEY_COLUMNS, "people", "qs");
    key = ptr_from_u32<KeyEntry>(ctx_->result);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(columns_of(key->columns, key->column_count), (Numbers{4}));
    // Detached before it is freed, so that the disconnect in TearDown does not meet a released
    // record.
    conn().column_name_cache = nullptr;
    host_mem_free(ctx_->pool, cache);
}

}  // namespace
