// The task table: DB-Library initialised, and the registry's handlers
// installed, once per task at its first connection; ended at its last.
// What the registry asked of NVXDBAPI is read from the server's journal.
#include <string>
#include <vector>

#include "db/dblib/msg/tests/dblib_registry_test_support.h"

namespace {

using RegistryTaskTest = RegistryTest;

// The order is that of DBLIB_DBINIT: dbinit runs before the two handlers are installed. The lists
// are compared whole, so an extra, absent or reordered call fails a step.
const std::vector<std::string> INITIALISED = {"dbinit", "dbmsghandle", "dberrhandle"};
const std::vector<std::string> ENDED = {"dbapi_task_exit"};
const std::vector<std::string> NOTHING = {};

TEST_F(RegistryTaskTest, EachTaskIsInitialisedAtItsFirstConnectionAndEndedAtItsLast) {
    enum class Call { DbInit, DecrConnects };
    struct Step {
        HTASK task;
        Call call;
        std::vector<std::string> library_calls;
    };
    // The steps share one table, so their order matters. Task 1 counts 1, 2, 1, 0, and only the
    // drop to 0 ends it. At the seventh step the lookup gives a free slot, and DBLIB_DECRCONNECTS
    // returns before it would take 1 from a count of 0.
    const Step steps[] = {
        {1, Call::DbInit, INITIALISED},
        {1, Call::DbInit, NOTHING},
        {2, Call::DbInit, INITIALISED},
        {1, Call::DecrConnects, NOTHING},
        {2, Call::DecrConnects, ENDED},
        {1, Call::DecrConnects, ENDED},
        {1, Call::DecrConnects, NOTHING},  // its slot is free again
        {3, Call::DecrConnects, NOTHING},  // never announced a connection
        {1, Call::DbInit, INITIALISED},    // a new first connection
        {1, Call::DecrConnects, ENDED},
    };
    int n = 0;
    std::vector<std::string> installs;  // each for the task that initialised
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n) + ", task " + std::to_string(s.task));
        win16::set_current_task(s.task);
        if (s.call == Call::DbInit) EXPECT_EQ(DBLIB_DBINIT(), 1);
        else DBLIB_DECRCONNECTS();
        // Each look consumes the calls it returns, so it has to happen at every step, even where
        // nothing is expected.
        EXPECT_EQ(new_calls(), s.library_calls);
        if (s.library_calls == INITIALISED) installs.push_back("task " + std::to_string(s.task) + ", handler");
    }
    // Both handlers are installed once for each initialisation, here for tasks 1, 2 and 1 again.
    EXPECT_EQ(call_details("dbmsghandle"), installs);
    EXPECT_EQ(call_details("dberrhandle"), installs);
}

// The loop's 24 is DBLIB_TASK_SLOTS; after it no slot is free.
TEST_F(RegistryTaskTest, TwentyFourTasksHoldEverySlotAndATwentyFifthIsRefused) {
    for (HTASK task = 1; task <= 24; ++task) {
        win16::set_current_task(task);
        EXPECT_EQ(DBLIB_DBINIT(), 1) << "task " << task;
        EXPECT_EQ(new_calls(), INITIALISED) << "task " << task;
    }
    win16::set_current_task(25);
    EXPECT_EQ(DBLIB_DBINIT(), -1);
    DBLIB_DECRCONNECTS();
    EXPECT_EQ(new_calls(), NOTHING) << "the refused task changes nothing";

    // The lookup tries the task's own slot before a free one, so a full table does not matter
    // here. The count goes from 1 to 2, and it takes two decrements to end the task.
    win16::set_current_task(7);
    EXPECT_EQ(DBLIB_DBINIT(), 1) << "a task that owns a slot still counts a connection";
    DBLIB_DECRCONNECTS();
    EXPECT_EQ(new_calls(), NOTHING);
    DBLIB_DECRCONNECTS();
    EXPECT_EQ(new_calls(), ENDED);

    win16::set_current_task(25);
    EXPECT_EQ(DBLIB_DBINIT(), 1) << "the slot task 7 gave back";
    EXPECT_EQ(new_calls(), INITIALISED);
    win16::set_current_task(7);
    EXPECT_EQ(DBLIB_DBINIT(), -1);
}

// The fixture's reset leaves first_use false, as a load does, so DBLIB_TASKINIT returns at once.
// Had it emptied the table, the decrement would find no connection and dbapi_task_exit would not
// follow.
TEST_F(RegistryTaskTest, TaskInitAfterTheLoadLeavesTheTableAsItIs) {
    EXPECT_EQ(DBLIB_DBINIT(), 1);
    DBLIB_TASKINIT();
    DBLIB_DECRCONNECTS();
    EXPECT_EQ(new_calls(), (std::vector<std::string>{"dbinit", "dbmsghandle", "dberrhandle", "dbapi_task_exit"}));
}

}  // namespace
