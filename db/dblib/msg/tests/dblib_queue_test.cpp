// The queue: what the handlers queue and answer, the walk by owner key,
// removing and replacing records, and arguments a caller gets wrong.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/dblib/msg/tests/dblib_registry_test_support.h"

namespace {

using RegistryQueueTest = RegistryTest;

// What DB-Library calls, with one message: the handler's answer.
struct Report {
    bool error;  // the error handler; else the message handler
    DBPROC dbproc;
    int32_t number;
    int16_t severity;
};

int16_t deliver(const Report& r, const char* text) {
    if (r.error) return _DBWINERRORHANDLER(r.dbproc, r.severity, static_cast<int16_t>(r.number), 5, text, "os text");
    return _DBWINMESSAGEHANDLER(r.dbproc, r.number, 3, r.severity, text);
}

TEST_F(RegistryQueueTest, EachHandlerQueuesUnderTheOwnerItsRoutingGivesAndAnswersDbLibrary) {
    struct Case {
        Report report;
        int32_t owner;
        int32_t severity;
        int16_t answer;
    };
    const Case cases[] = {
        {{false, 5, 208, 16}, 5, 16, 0},
        {{false, 5, 3606, 16}, 5, 10, 0},  // arithmetic overflow: always severity 10
        {{false, 5, 3606, 0}, 5, 10, 0},
        {{false, 5, 4002, 14}, 0, 14, 0},  // these three go to owner 0 from a live connection too
        {{false, 6, 23103, 16}, 0, 16, 0},
        {{false, 7, 23110, 16}, 0, 16, 0},
        {{false, 5, -204, 16}, 5, 16, 0},  // a gateway's negative SQLCODE
        {{false, 0x8001, 1205, 13}, -32767, 13, 0},  // handles at and above 0x8000 are sign-extended
        {{false, 0xFFFF, 5701, 0}, -1, 0, 0},
        {{false, 0, 5703, 10}, 0, 10, 0},
        {{true, 5, 10000, 9}, 0, 9, 2},
        {{true, 5, 10003, 9}, 0, 9, 2},
        {{true, 5, 10004, 9}, 0, 9, 2},
        {{true, 5, 10029, 9}, 0, 9, 2},
        {{true, 5, 10040, 9}, 0, 9, 2},
        {{true, 5, 10024, 6}, 5, 6, 3},  // the timeout: DB-Library decides what 3 means
        {{true, 0x8000, 10024, 6}, -32768, 6, 3},
        {{true, 5, 10005, 9}, 5, 9, 2},
        {{true, 0, 20009, 9}, 0, 9, 2},
        {{true, 0x8002, 20100, -1}, -32766, -1, 2},  // the severity is sign-extended too
    };
    for (const Case& c : cases) {
        const Report& r = c.report;
        SCOPED_TRACE(std::string(r.error ? "error " : "message ") + std::to_string(r.number) + " of " +
                     std::to_string(r.dbproc));
        dblib_registry_reset();
        auto text = std::make_unique<std::string>("text of " + std::to_string(r.number));
        EXPECT_EQ(deliver(r, text->c_str()), c.answer);
        const std::string given = *text;
        text.reset();  // the registry keeps a copy of its own

        const std::vector<const DblibMessage*> q = queued();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(+q[0]->owner, c.owner);
        EXPECT_EQ(+q[0]->kind, r.error ? DBLIB_MESSAGE_KIND_ERROR : DBLIB_MESSAGE_KIND_SERVER);
        EXPECT_EQ(+q[0]->number, r.number);
        EXPECT_EQ(+q[0]->severity, c.severity);
        EXPECT_EQ(text_of(q[0]), given);
        EXPECT_EQ(+q[0]->fetched, 0);
        EXPECT_EQ(+q[0]->next, nullptr);
    }
}

// Two messages of connection A and one of B, queued A1, B1, A2.
TEST_F(RegistryQueueTest, TheWalkOfAnOwnerSkipsOtherOwnersAndMarksWhatItHandsOut) {
    _DBWINMESSAGEHANDLER(3, 208, 1, 16, "A1");
    _DBWINERRORHANDLER(4, 9, 10005, 0, "B1", nullptr);
    _DBWINMESSAGEHANDLER(3, 207, 1, 16, "A2");
    const std::vector<const DblibMessage*> q = queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(text_of(q[0]) + text_of(q[1]) + text_of(q[2]), "A1B1A2") << "in arrival order";

    DblibMessage* a1 = DBLIB_GETERROR(3);
    ASSERT_EQ(a1, q[0]);
    DblibMessage* a2 = DBLIB_GETNEXTERROR(3, a1);
    ASSERT_EQ(a2, q[2]);
    EXPECT_EQ(DBLIB_GETNEXTERROR(3, a2), nullptr);
    EXPECT_EQ(+q[0]->fetched, 1);
    EXPECT_EQ(+q[1]->fetched, 0);
    EXPECT_EQ(+q[2]->fetched, 1);

    EXPECT_EQ(DBLIB_GETERROR(3), a1) << "a fetched record is handed out again";
    EXPECT_EQ(DBLIB_GETNEXTERROR(4, a1), q[1]) << "the walk goes on from the record given, whatever its owner";
    EXPECT_EQ(DBLIB_GETERROR(9), nullptr);
}

TEST_F(RegistryQueueTest, RemovingUnlinksAndFreesARecordOnceWhereverItStands) {
    for (const char* text : {"first", "second", "third", "fourth"}) _DBWINMESSAGEHANDLER(1, 208, 0, 16, text);
    std::vector<const DblibMessage*> q = queued();
    const int blocks = win16::stats().local_blocks;

    DBLIB_REMOVEERROR(const_cast<DblibMessage*>(q[0]));
    EXPECT_EQ(dblib_queue_head(), q[1]) << "the next record is the head";
    EXPECT_EQ(win16::stats().local_blocks, blocks - 2) << "the record and its text are freed";
    DBLIB_REMOVEERROR(const_cast<DblibMessage*>(q[0]));  // no longer queued: nothing happens
    EXPECT_EQ(win16::stats().local_blocks, blocks - 2);

    DBLIB_REMOVEERROR(const_cast<DblibMessage*>(q[2]));
    DBLIB_REMOVEERROR(const_cast<DblibMessage*>(q[3]));
    EXPECT_EQ(queued(), std::vector<const DblibMessage*>{q[1]});
    EXPECT_EQ(+q[1]->next, nullptr);
    DBLIB_REMOVEERROR(const_cast<DblibMessage*>(q[1]));
    EXPECT_EQ(dblib_queue_head(), nullptr);
    EXPECT_EQ(win16::stats().local_blocks, blocks - 8);
}

// A driver walks a connection's records, asking for the successor before it
// removes the record, as the drivers do after a failing call.
TEST_F(RegistryQueueTest, ADriverCanRemoveWhatItReadsWhileWalking) {
    for (DBPROC owner : {1, 2, 1, 1}) _DBWINMESSAGEHANDLER(owner, 208, 0, 16, "m");
    std::vector<int32_t> seen;
    for (DblibMessage* m = DBLIB_GETERROR(1); m;) {
        DblibMessage* next = DBLIB_GETNEXTERROR(1, m);
        seen.push_back(+m->owner);
        DBLIB_REMOVEERROR(m);
        m = next;
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 1}));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(+queued()[0]->owner, 2);
}

TEST_F(RegistryQueueTest, ReplacingCopiesTheNewTextAndKeepsTheRecordInItsPlace) {
    _DBWINMESSAGEHANDLER(1, 208, 0, 16, "before");
    _DBWINMESSAGEHANDLER(1, 23110, 0, 16, "DG23110: Gateway text");
    _DBWINMESSAGEHANDLER(1, 209, 0, 16, "after");
    const std::vector<const DblibMessage*> q = queued();
    auto* record = const_cast<DblibMessage*>(q[0]);
    const int blocks = win16::stats().local_blocks;

    auto longer = std::make_unique<char[]>(64);
    std::strcpy(longer.get(), "a text longer than the one it replaces");
    DBLIB_REPLACEERRORMSG(record, longer.get());
    longer.reset();  // the caller may free its buffer at once
    EXPECT_EQ(text_of(record), "a text longer than the one it replaces");
    EXPECT_EQ(queued(), q) << "the record stays where it was";
    EXPECT_EQ(win16::stats().local_blocks, blocks) << "the old text was freed";

    // The gateway's continuation text drops its prefix: the new text lies
    // inside the old one.
    auto* continuation = const_cast<DblibMessage*>(q[1]);
    DBLIB_REPLACEERRORMSG(continuation, continuation->text + 9);
    EXPECT_EQ(text_of(continuation), "Gateway text");

    // A text the local heap cannot hold is an allocation that fails: the
    // record stays queued with no text, and its removal still frees it.
    const std::string huge(70000, 'x');
    DBLIB_REPLACEERRORMSG(record, huge.c_str());
    EXPECT_EQ(+record->text, nullptr);
    EXPECT_EQ(queued(), q);
    EXPECT_EQ(win16::stats().local_blocks, blocks - 1) << "the old text was freed";
    DBLIB_REMOVEERROR(record);
    EXPECT_EQ(win16::stats().local_blocks, blocks - 2);
}

TEST_F(RegistryQueueTest, ArgumentsACallerGetsWrongChangeNothing) {
    _DBWINMESSAGEHANDLER(1, 208, 0, 16, "kept");
    _DBWINMESSAGEHANDLER(1, 209, 0, 16, "removed");
    const std::vector<const DblibMessage*> q = queued();
    auto* kept = const_cast<DblibMessage*>(q[0]);
    auto* removed = const_cast<DblibMessage*>(q[1]);
    DBLIB_REMOVEERROR(removed);
    DblibMessage never_queued{};
    never_queued.text = const_cast<char*>("not ours");
    const int blocks = win16::stats().local_blocks;

    for (DblibMessage* stranger : {static_cast<DblibMessage*>(nullptr), removed, &never_queued}) {
        DBLIB_REMOVEERROR(stranger);
        DBLIB_REPLACEERRORMSG(stranger, "new");
        EXPECT_EQ(DBLIB_GETNEXTERROR(1, stranger), nullptr);
    }
    DBLIB_REPLACEERRORMSG(kept, nullptr);
    EXPECT_EQ(text_of(kept), "kept") << "a NULL text replaces nothing";
    EXPECT_EQ(queued(), std::vector<const DblibMessage*>{kept});
    EXPECT_STREQ(never_queued.text, "not ours");
    EXPECT_EQ(win16::stats().local_blocks, blocks);

    // DB-Library gives no text: the record gets an empty one.
    _DBWINMESSAGEHANDLER(1, 210, 0, 16, nullptr);
    _DBWINERRORHANDLER(1, 9, 10005, 0, nullptr, nullptr);
    ASSERT_EQ(queued().size(), 3u);
    EXPECT_EQ(text_of(queued()[1]), "");
    EXPECT_EQ(text_of(queued()[2]), "");
}

// Owner 0 is every failed login's: each task reads only its own, while the
// keys of live connections are read from any task.
TEST_F(RegistryQueueTest, KeyZeroFindsOnlyTheCallingTasksRecords) {
    win16::set_current_task(1);
    _DBWINERRORHANDLER(0, 9, 10003, 0, "login of task 1", nullptr);
    win16::set_current_task(2);
    _DBWINERRORHANDLER(0, 9, 10004, 0, "login of task 2", nullptr);
    _DBWINMESSAGEHANDLER(7, 4002, 0, 14, "4002 of task 2");
    win16::set_current_task(1);
    _DBWINMESSAGEHANDLER(7, 208, 0, 16, "connection 7");
    _DBWINERRORHANDLER(0, 9, 10040, 0, "again task 1", nullptr);

    for (HTASK task : {1, 2}) {
        win16::set_current_task(task);
        std::vector<std::string> texts;
        for (DblibMessage* m = DBLIB_GETERROR(0); m; m = DBLIB_GETNEXTERROR(0, m)) texts.push_back(text_of(m));
        const std::vector<std::string> expected =
            task == 1 ? std::vector<std::string>{"login of task 1", "again task 1"}
                      : std::vector<std::string>{"login of task 2", "4002 of task 2"};
        EXPECT_EQ(texts, expected) << "task " << task;
    }
    win16::set_current_task(2);
    ASSERT_NE(DBLIB_GETERROR(7), nullptr);
    EXPECT_EQ(text_of(DBLIB_GETERROR(7)), "connection 7");
    EXPECT_EQ(dblib_queued_task(DBLIB_GETERROR(7)), 1);
}

}  // namespace
