// Allocation failures swept over the command families: each command runs
// with the first, second, ... host allocation failing (the host's own
// lists, nodes, DBParm entries and syntax streams among them) until it
// gets through; every failed run answers the out-of-memory outcome and
// leaves nothing behind.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/tests/ora_test_support.h"

namespace {

using sim::column;
using sim::Kind;
using sim::Value;

const char kSelect[] = "SELECT EMPNO, ENAME FROM EMP";
const char kInsert[] = "INSERT INTO EMP (EMPNO, ENAME) VALUES (:1, :2)";
const char kRolesQuery[] = "SELECT * FROM SYS.SESSION_ROLES WHERE ROLE = 'DBA'";

class OraAllocationSweepTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        std::string why;
        ASSERT_TRUE(server_.load_file(QS_EXAMPLES_DIR "/catalog.json", &why)) << why;
        server_.add_rule(sim::query_rule(kSelect, {column("EMPNO", Kind::Integer), column("ENAME", Kind::Text, 10)},
                                         {{Value::of_int(7369), Value::of_text("SMITH")},
                                          {Value::of_int(7499), Value::of_text("ALLEN")}}));
        sim::Rule insert;
        insert.match.text = kInsert;
        insert.reply.rows_affected = 1;
        server_.add_rule(insert);
        server_.add_rule(sim::query_rule(kRolesQuery, {column("ROLE", Kind::Text, 30)}, {{Value::of_text("DBA")}}));
        // Each step sends the command's statements again, and the catalog
        // file scripts what some families never ask: the rules may stay unused.
        server_.set_lenient(true);
    }
    void TearDown() override {
        for (HostList* list : lists_) host_list_destroy(list);
        OraServerTest::TearDown();
    }

    // Connected, with the host's texts given back: a sweep then counts only
    // what its command makes.
    void connect_quietly() {
        connect();
        qshost::release_host_objects(ctx_);
    }
    void set(char** field, const char* value) { qshost::set_text(ctx_, field, value); }

    HostList* list_of(std::vector<void*> items) {
        HostList* list = host_list_create(ctx_->pool, 0);
        for (void* item : items) host_list_append(list, item);
        lists_.push_back(list);
        return list;
    }
    // emp(empno NUMBER(4), ename VARCHAR2(10), deptno NUMBER(2)), nullable.
    TableEntry* emp() {
        struct Shape {
            const char* name;
            uint16_t type_id, host_type;
            int32_t length;
        };
        const Shape shapes[3] = {{"empno", 2, 4, 4}, {"ename", 7, 2, 10}, {"deptno", 2, 4, 2}};
        std::vector<void*> items;
        for (uint16_t i = 0; i < 3; ++i) {
            ColumnEntry& c = columns_[i];
            std::memset(&c, 0, sizeof c);
            c.name = const_cast<char*>(shapes[i].name);
            c.type_id = shapes[i].type_id;
            c.host_type = shapes[i].host_type;
            c.length = shapes[i].length;
            c.nullable = c.old_nullable = 20;
            c.column_number = static_cast<uint16_t>(i + 1);
            items.push_back(&c);
        }
        std::memset(&table_, 0, sizeof table_);
        std::strcpy(table_.name, "emp");
        table_.owner = const_cast<char*>("scott");
        table_.columns = list_of(items);
        table_.column_count = 3;
        return &table_;
    }

    // A bind list as the host makes it: records and value blocks of the pool.
    HostList* values() {
        HostList* list = host_list_create(ctx_->pool, 1);
        const int32_t number = 7934;
        add_value(list, ":1", 20, &number, 4);
        add_value(list, ":2", 1, "MILLER", 6);
        return list;
    }
    void add_value(HostList* list, const char* name, uint16_t host_type, const void* value, int32_t length) {
        auto* v = static_cast<BindValue*>(host_mem_alloc(ctx_->pool, sizeof(BindValue), 1));
        std::memset(v, 0, sizeof *v);
        std::strncpy(v->name, name, sizeof v->name);
        v->host_type = host_type;
        v->length = length;
        v->declared_length = host_type == 1 ? 255 : 0;
        v->value = host_mem_alloc(ctx_->pool, static_cast<uint32_t>(length + 1), 1);
        std::memset(v->value, 0, static_cast<size_t>(length + 1));
        std::memcpy(v->value, value, static_cast<size_t>(length));
        host_list_append(list, v);
    }
    // A command whose result, and what it reaches, the host keeps.
    AllocationFailureCase kept(std::string what, std::function<void()> send_command) {
        AllocationFailureCase c{std::move(what), std::move(send_command)};
        c.host_keeps_result = true;
        return c;
    }
    // A key command on the table's record, with a table name in text.
    AllocationFailureCase on_table(std::string what, uint16_t command, TableEntry* table, const char* name) {
        return kept(std::move(what), [this, command, table, name] {
            ctx_->first_arg = u32_from_ptr(table);
            set(&ctx_->text, name);
            send(command);
        });
    }
    // A command given a bind list of the host's.  The lists are made
    // beforehand (a failing allocation must hit the driver, not the host);
    // the driver may keep one and give it back with host_release_slot,
    // which leaves its records to the host: the host's own blocks are not
    // counted.
    AllocationFailureCase binding(std::string what, std::function<void(HostList*)> send_with,
                                  std::function<void()> give_back) {
        auto lists = std::make_shared<std::vector<HostList*>>();
        for (int i = 0; i < 64; ++i) lists->push_back(values());
        AllocationFailureCase c{std::move(what), [lists, send_with] {
                                    ASSERT_FALSE(lists->empty());
                                    send_with(lists->back());
                                    lists->pop_back();
                                },
                                std::move(give_back)};
        c.host_keeps_result = true;
        return c;
    }
    // A command that hands statements to the syntax stream; the host takes them.
    // The argument records are the host's own and not counted.  Without a
    // stream a DDL generator writes nothing and answers 0 (the default
    // outcome here); the attribute generators report it.  A run gets
    // through when a statement was handed over.
    AllocationFailureCase generator(std::string what, uint16_t command, std::function<void()> arguments,
                                    OutOfMemoryOutcome outcome = {0, ""}) {
        auto handed = std::make_shared<std::size_t>(0);
        AllocationFailureCase c{std::move(what), [this, command, arguments, handed] {
                                    arguments();
                                    *handed = qshost::syntax_statements().size();
                                    send(command);
                                    if (ctx_->return_code == 0) ctx_->message[0] = '\0';
                                },
                                [this] { qshost::release_host_objects(ctx_); }, std::move(outcome)};
        c.ran_through = [handed](const DriverContext*) { return qshost::syntax_statements().size() > *handed; };
        c.host_keeps_result = true;
        return c;
    }

    std::vector<HostList*> lists_;
    ColumnEntry columns_[3]{};
    TableEntry table_{};
    IndexEntry index_{};
    KeyEntry key_{};
    ForeignKeyEntry foreign_key_{};
};

TEST_F(OraAllocationSweepTest, TheLoginGivesBackWhatItTookWhenMemoryRunsOut) {
    run_until_memory_suffices({"login",
                               [this] {
                                   login(ctx_, "");
                                   if (ctx_->return_code == 0) send(CMD_OPEN_DATABASE);
                               },
                               [this] {
                                   if (ctx_->connection) send(CMD_DISCONNECT);
                                   qshost::release_host_objects(ctx_);
                               }});
}

TEST_F(OraAllocationSweepTest, CatalogFamilies) {
    connect_quietly();
    TableEntry* table = emp();
    run_until_memory_suffices({
        {"current user", [this] { send(CMD_GET_CURRENT_USER); },
         [this] { qshost::release_host_objects(ctx_); }},  // it writes the host's user_id and database
        kept("indexes",
             [this] {
                 set(&ctx_->text, "emp");
                 set(&ctx_->owner, "scott");
                 send(CMD_LIST_INDEXES);
             }),
        kept("index keys",
             [this, table] {
                 std::memset(&index_, 0, sizeof index_);
                 std::strcpy(index_.name, "emp_ename_ix");
                 index_.ascending = 1;
                 ctx_->first_arg = u32_from_ptr(&index_);
                 ctx_->text = reinterpret_cast<char*>(table);
                 send(CMD_LIST_INDEX_KEYS);
                 ctx_->text = nullptr;
             }),
        on_table("primary key columns", CMD_LIST_PRIMARY_KEY_COLUMNS, table, "emp"),
        on_table("foreign keys", CMD_LIST_FOREIGN_KEYS, table, "emp"),
        on_table("referencing keys", CMD_LIST_REFERENCING_KEYS, table, "dept"),
        kept("view text",
             [this] {
                 set(&ctx_->text, "emp_view");
                 set(&ctx_->owner, "scott");
                 send(CMD_GET_VIEW_TEXT);
             }),
    });
    qshost::release_host_objects(ctx_);
    set(&ctx_->owner, nullptr);
}

TEST_F(OraAllocationSweepTest, FetchAndBindFamilies) {
    connect_quietly();
    // The statement ends; the host takes back its text and the column list.
    const auto cancel = [this] {
        send(CMD_CANCEL);
        qshost::release_host_objects(ctx_);
    };
    run_until_memory_suffices({
        {"prepare and describe",
         [this] {
             set(&ctx_->text, kSelect);
             send(CMD_PREPARE_SELECT);
             if (ctx_->return_code == 0) send(CMD_DESCRIBE_RESULT);
         },
         cancel},
        binding("bind values",
                [this](HostList* list) {
                    set(&ctx_->text, kInsert);
                    send(CMD_PREPARE);
                    ctx_->first_arg = u32_from_ptr(list);
                    if (ctx_->return_code == 0) send(CMD_BIND_VALUES);
                    if (ctx_->return_code == 0) send(CMD_EXECUTE);
                },
                cancel),
        binding("prepare and bind",
                [this](HostList* list) {
                    set(&ctx_->text, kInsert);
                    ctx_->first_arg = u32_from_ptr(list);
                    send(CMD_PREPARE_AND_BIND);
                    if (ctx_->return_code == 0) send(CMD_EXECUTE_BOUND);
                },
                cancel),
        {"bind, execute and fetch",
         [this] {
             set(&ctx_->text, kSelect);
             send(CMD_PREPARE_SELECT);
             if (ctx_->return_code == 0) send(CMD_DESCRIBE_RESULT);
             if (ctx_->return_code == 0) send(CMD_BIND_RESULT);
             if (ctx_->return_code == 0) send(CMD_EXECUTE_SELECT);
             if (ctx_->return_code == 0) send(CMD_FETCH);
         },
         cancel, OutOfMemoryOutcome{STATUS_MESSAGE, "Not Enough memory", "Not Enough memory for Fetch output Buffer."}},
    });
}

TEST_F(OraAllocationSweepTest, EveryDdlGenerator) {
    connect_quietly();
    TableEntry* table = emp();
    const auto on_table = [this, table] { ctx_->first_arg = u32_from_ptr(list_of({table})); };
    run_until_memory_suffices({
        generator("create table", CMD_SYNTAX_CREATE_TABLE, on_table),
        generator("add column", CMD_SYNTAX_ADD_COLUMN, on_table),
        generator("primary key", CMD_SYNTAX_PRIMARY_KEY,
                  [this, table] {
                      std::memset(&key_, 0, sizeof key_);
                      std::strcpy(key_.name, "pk_emp");
                      key_.column_count = 1;
                      key_.columns[0] = 1;
                      key_.table = table;
                      ctx_->first_arg = u32_from_ptr(&key_);
                  }),
        generator("foreign key", CMD_SYNTAX_FOREIGN_KEY,
                  [this, table] {
                      std::memset(&foreign_key_, 0, sizeof foreign_key_);
                      std::strcpy(foreign_key_.name, "fk_deptno");
                      foreign_key_.column_count = 1;
                      foreign_key_.columns[0] = 3;
                      foreign_key_.table = table;
                      std::strcpy(foreign_key_.owner, "scott");
                      std::strcpy(foreign_key_.referenced_table, "dept");
                      std::strcpy(foreign_key_.referenced_owner, "scott");
                      foreign_key_.delete_restrict = 1;
                      ctx_->first_arg = u32_from_ptr(list_of({&foreign_key_}));
                  }),
        generator("create index", CMD_SYNTAX_CREATE_INDEX,
                  [this, table] {
                      std::memset(&index_, 0, sizeof index_);
                      std::strcpy(index_.name, "emp_ename_ix");
                      index_.column_count = 1;
                      index_.columns[0] = 2;
                      index_.ascending = 1;
                      table->indexes = list_of({&index_});
                      ctx_->first_arg = u32_from_ptr(list_of({table}));
                  }),
    });
}

// The repository: its creation, the display formats, attribute reads and
// the attribute statements, as the system user who owns it.
TEST_F(OraAllocationSweepTest, RepositoryFamilies) {
    std::string why;
    ASSERT_TRUE(server_.load_file(QS_EXAMPLES_DIR "/repository.json", &why)) << why;
    // The owner's first connection makes the tables, as in the example.
    DriverContext* owner = qshost::new_context(QS_ORACLE_ROUT);
    login(owner, "");
    send_to(owner, CMD_OPEN_DATABASE);
    send_to(owner, CMD_CREATE_CATALOG);
    send_to(owner, CMD_DISCONNECT);
    qshost::free_context(owner);
    login(ctx_, "", "system", "manager");  // the creation reads log_id: the texts stay
    send(CMD_OPEN_DATABASE);
    ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    // In blocks of the host's, as a painter holds them: the texts the reads
    // hang on the table and its columns are then the host's.
    auto* table = static_cast<TableEntry*>(host_mem_alloc(ctx_->pool, sizeof(TableEntry), 0));
    std::memcpy(static_cast<void*>(table), emp(), sizeof(TableEntry));
    table->owner = host_mem_strdup(ctx_->pool, "scott", 0);  // the writers fold it in place
    table->columns = host_list_create(ctx_->pool, 0);
    for (const ColumnEntry& c : columns_) {
        auto* copy = static_cast<ColumnEntry*>(host_mem_alloc(ctx_->pool, sizeof c, 0));
        std::memcpy(static_cast<void*>(copy), &c, sizeof c);
        copy->name = host_mem_strdup(ctx_->pool, c.name, 0);
        host_list_append(table->columns, copy);
    }
    run_until_memory_suffices({
        {"repository creation", [this] { send(CMD_CREATE_CATALOG); }},
        kept("display formats", [this] { send(CMD_LIST_DISPLAY_FORMATS); }),
        kept("table attributes",
             [this] {
                 set(&ctx_->text, "emp");
                 set(&ctx_->owner, "scott");
                 send(CMD_GET_TABLE_ATTRIBUTES);
             }),
    });
    const auto on_table = [this, table] { ctx_->first_arg = u32_from_ptr(list_of({table})); };
    run_until_memory_suffices({
        generator("save attributes", CMD_SYNTAX_SAVE_ATTRIBUTES, on_table, OutOfMemoryOutcome{}),
        generator("delete attributes", CMD_SYNTAX_DELETE_ATTRIBUTES, on_table, OutOfMemoryOutcome{}),
    });
    qshost::release_host_objects(ctx_);
    set(&ctx_->owner, nullptr);
}

}  // namespace
