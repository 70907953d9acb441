// Fixture of the allocation-failure sweeps: a connected context in front
// of the catalog example's server, a query and an insert scripted, the
// host's records and bind lists made beforehand (a failing allocation must
// hit the driver, not the set-up), and the shapes of the sweep's cases.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/tests/ora_test_support.h"

inline constexpr char kSelect[] = "SELECT EMPNO, ENAME FROM EMP";
inline constexpr char kInsert[] = "INSERT INTO EMP (EMPNO, ENAME) VALUES (:1, :2)";
inline constexpr char kRolesQuery[] = "SELECT * FROM SYS.SESSION_ROLES WHERE ROLE = 'DBA'";

class OraAllocationSweepTest : public OraServerTest {
protected:
    void SetUp() override {
        OraServerTest::SetUp();
        std::string why;
        ASSERT_TRUE(server_.load_file(QS_EXAMPLES_DIR "/catalog.json", &why)) << why;
        server_.add_rule(sim::query_rule(kSelect, {sim::column("EMPNO", sim::Kind::Integer), sim::column("ENAME", sim::Kind::Text, 10)},
                                         {{sim::Value::of_int(7369), sim::Value::of_text("SMITH")},
                                          {sim::Value::of_int(7499), sim::Value::of_text("ALLEN")}}));
        sim::Rule insert;
        insert.match.text = kInsert;
        insert.reply.rows_affected = 1;
        server_.add_rule(insert);
        server_.add_rule(
            sim::query_rule(kRolesQuery, {sim::column("ROLE", sim::Kind::Text, 30)}, {{sim::Value::of_text("DBA")}}));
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
        add_bind_value(ctx_, list, ":1", 20, &number, 4);
        add_bind_value(ctx_, list, ":2", 1, "MILLER", 6, 255);
        return list;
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

    // The repository example's server, its tables made by the owner's first
    // connection; the fixture's context logged on as the system user, its
    // texts kept (the creation reads log_id).
    void open_repository() {
        std::string why;
        ASSERT_TRUE(server_.load_file(QS_EXAMPLES_DIR "/repository.json", &why)) << why;
        DriverContext* owner = qshost::new_context(QS_ORACLE_ROUT);
        login(owner, "");
        send_to(owner, CMD_OPEN_DATABASE);
        send_to(owner, CMD_CREATE_CATALOG);
        send_to(owner, CMD_DISCONNECT);
        qshost::free_context(owner);
        login(ctx_, "", "system", "manager");
        send(CMD_OPEN_DATABASE);
        ASSERT_EQ(+ctx_->return_code, 0) << ctx_->message;
    }
    // emp in blocks of the host's, as a painter holds it: the texts the reads
    // hang on the table and its columns are then the host's.
    TableEntry* host_table() {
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
        return table;
    }

    std::vector<HostList*> lists_;
    ColumnEntry columns_[3]{};
    TableEntry table_{};
    IndexEntry index_{};
    KeyEntry key_{};
    ForeignKeyEntry foreign_key_{};
};
