// Allocation failures swept over the command families: each command runs
// with the first, second, ... host allocation failing (the host's own
// lists, nodes, DBParm entries and syntax streams among them) until it
// gets through; every failed run answers the out-of-memory outcome and
// leaves nothing behind.
#include <cstring>
#include <string>

#include "db/oracle/tests/ora_allocation_sweep_support.h"

namespace {

// The connection itself is under test here, so the sweep starts without connect_quietly() and each
// run has to begin disconnected. The give-back step restores that state after a failed run as well
// as after a successful one.
TEST_F(OraAllocationSweepTest, TheLoginGivesBackWhatItTookWhenMemoryRunsOut) {
    run_until_memory_suffices({"login",
                               [this] {
                                   login(ctx_, "");
                                   // The open is sent only after a successful login. After a
                                   // failed one the login's own return code and message stay in
                                   // the context for the sweep to judge.
                                   if (ctx_->return_code == 0) send(CMD_OPEN_DATABASE);
                               },
                               [this] {
                                   // A login that fails can still leave a connection record on the
                                   // context, so the test is on the pointer, not on the return
                                   // code. The disconnect releases that record before the next run
                                   // logs in.
                                   if (ctx_->connection) send(CMD_DISCONNECT);
                                   qshost::release_host_objects(ctx_);
                               }});
}

TEST_F(OraAllocationSweepTest, CatalogFamilies) {
    connect_quietly();
    // The table and its column list are built once, before the sweep, and shared by the cases that
    // need a table. The list stays in lists_ until TearDown.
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
                 // The index record belongs to the fixture and is filled afresh on each run, so
                 // nothing a failed run left in it reaches the next one.
                 std::memset(&index_, 0, sizeof index_);
                 std::strcpy(index_.name, "emp_ename_ix");
                 index_.ascending = 1;
                 ctx_->first_arg = u32_from_ptr(&index_);
                 // For this command the text field carries the address of the table record, not a
                 // string, so it is assigned directly instead of through set(), which takes a
                 // string.
                 ctx_->text = reinterpret_cast<char*>(table);
                 send(CMD_LIST_INDEX_KEYS);
                 // The address must not stay behind: the next case sets this field as a text, and
                 // a table record is not one.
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
    // The cases made with kept() leave their results with the host, so they are given back once
    // the whole sweep is done.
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
             // Each later step depends on the one before. Stopping at the first failure also keeps
             // that step's code and message as the outcome of the run.
             if (ctx_->return_code == 0) send(CMD_DESCRIBE_RESULT);
         },
         cancel},
        binding("bind values",
                [this](HostList* list) {
                    set(&ctx_->text, kInsert);
                    send(CMD_PREPARE);
                    // Each run gets a list of its own from the 64 that binding() made beforehand,
                    // because the driver may keep the one it was given. A sweep needing a 65th run
                    // would stop at the assertion in binding().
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
    // This local name hides the fixture's on_table(), which builds a whole case; here it is only
    // the argument step. Each run makes a new one-table list, and all of them are held until
    // TearDown.
    const auto on_table = [this, table] { ctx_->first_arg = u32_from_ptr(list_of({table})); };
    run_until_memory_suffices({
        generator("create table", CMD_SYNTAX_CREATE_TABLE, on_table),
        generator("add column", CMD_SYNTAX_ADD_COLUMN, on_table),
        generator("primary key", CMD_SYNTAX_PRIMARY_KEY,
                  [this, table] {
                      std::memset(&key_, 0, sizeof key_);
                      std::strcpy(key_.name, "pk_emp");
                      key_.column_count = 1;
                      // Key columns are given by number, counted from 1 as emp() numbers them: 1
                      // is empno.
                      key_.columns[0] = 1;
                      key_.table = table;
                      // The primary key generator takes the key record itself, while the foreign
                      // key generator below takes a list of records.
                      ctx_->first_arg = u32_from_ptr(&key_);
                  }),
        generator("foreign key", CMD_SYNTAX_FOREIGN_KEY,
                  [this, table] {
                      std::memset(&foreign_key_, 0, sizeof foreign_key_);
                      std::strcpy(foreign_key_.name, "fk_deptno");
                      foreign_key_.column_count = 1;
                      // Column 3 of emp() is deptno, the column that refers to dept.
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
                      // The generator reaches the index through its table, so the shared table
                      // record is changed here. This case comes last, so the earlier generators
                      // see the table with no indexes, as emp() zeroed it.
                      table->indexes = list_of({&index_});
                      ctx_->first_arg = u32_from_ptr(list_of({table}));
                  }),
    });
}

// The repository: its creation, the display formats, attribute reads and
// the attribute statements, as the system user who owns it.
TEST_F(OraAllocationSweepTest, RepositoryFamilies) {
    open_repository();
    // The table from emp() would not do, since its owner and column names point at string literals
    // and the attribute writers change the owner in place.
    TableEntry* table = host_table();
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
    // The explicit OutOfMemoryOutcome{} replaces generator()'s default of return code 0 with no
    // message, because these two generators report the failure.
    run_until_memory_suffices({
        generator("save attributes", CMD_SYNTAX_SAVE_ATTRIBUTES, on_table, OutOfMemoryOutcome{}),
        generator("delete attributes", CMD_SYNTAX_DELETE_ATTRIBUTES, on_table, OutOfMemoryOutcome{}),
    });
    qshost::release_host_objects(ctx_);
    set(&ctx_->owner, nullptr);
}

}  // namespace
