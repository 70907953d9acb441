// The driver's message registry: slots per connection and task, the
// handlers' routing and filter, and DB-Library started and ended per task.
// What the registry asked of MSDBLIB3 is read from the server's journal.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/tests/driver_test_support.h"
#include "db/mssql/mss_registry.h"
#include "platform/dblib/dblib_control.h"

namespace {

constexpr HTASK TASK_A = 1;
constexpr HTASK TASK_B = 2;

// One queued record as the error picking reads it.
struct Queued {
    uint16_t kind;
    int32_t number;
    int32_t severity;
    std::string text;
    // Comparing all four fields lets the tests check a whole queue in one step, with order and
    // length included.
    bool operator==(const Queued&) const = default;
};
// Used by GoogleTest when a comparison fails; no test calls it by name, hence the maybe_unused.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Queued& q) {
    return out << "{kind " << q.kind << ", " << q.number << ", sev " << q.severity << ", \"" << q.text << "\"}";
}

std::vector<Queued> queued(int16_t slot) {
    std::vector<Queued> records;
    // A null record starts the walk and a null result ends it. The walk removes nothing, so a
    // queue can be read again. A null text would show as "<null>" and not pass for an empty one.
    for (const MssMessage* m = mss_slot_next_message(slot, nullptr); m; m = mss_slot_next_message(slot, m))
        records.push_back({m->kind, m->number, m->severity, m->text ? m->text : "<null>"});
    return records;
}

// Claims a slot for the task and binds it when a handle is given.
int16_t claim_for(HTASK task, DBPROC bound_to = 0) {
    // The task stays current after the call. A test that goes on as another task has to set it
    // again, as the routing test does after arranging its slots.
    win16::set_current_task(task);
    const int16_t slot = mss_slot_claim();
    // Handle 0 leaves the slot unbound, which is the state of a connection still being opened.
    if (bound_to) mss_slot_bind(bound_to, slot);
    return slot;
}

// The driver's objects started as the loader starts its library (the load
// hook empties the table), in front of MSDBLIB3 and a strict server.
class MssRegistryTest : public DriverTest {
protected:
    MssRegistryTest() : DriverTest(no_entry) {}

    void SetUp() override {
        DriverTest::SetUp();
        dblib::reset();
        install_server();
        win16::set_current_task(TASK_A);
        // The counters are read last, so what the set-up itself allocates is not taken for a leak.
        local_blocks_before_ = win16::stats().local_blocks;
        misuse_before_ = win16::stats().misuse;
    }
    void TearDown() override {
        // All slots are released before the counters are compared, since records still queued at
        // the end of a test are no leak. The misuse count then also covers these last releases.
        release_all();
        EXPECT_EQ(win16::stats().local_blocks, local_blocks_before_) << "records or texts left allocated";
        EXPECT_EQ(win16::stats().misuse, misuse_before_) << "the registry freed what it did not hold";
        dblib::reset();
        DriverTest::TearDown();
    }

    static void release_all() {
        // Free slots are passed as well; releasing one changes nothing. The routing test also
        // calls this between its rows to get an empty table back.
        for (int16_t slot = 0; slot < MSS_MAX_SLOTS; ++slot) mss_slot_release(slot);
    }

    // The task calls made of DB-Library since the last look, with their task.
    std::vector<std::string> new_task_calls() {
        std::vector<std::string> calls;
        // The server's journal keeps growing, so the index of the first unread entry is remembered
        // between calls. A test may call this and ignore the result to skip what its preparation
        // caused.
        const std::vector<sim::JournalEntry> journal = server_.journal();
        for (size_t i = journal_seen_; i < journal.size(); ++i) {
            const sim::JournalEntry& e = journal[i];
            if (e.kind != sim::JournalEntry::Kind::Call) continue;
            // Only the calls that start or end a task are kept; a login adds others to the
            // journal, which would upset the comparisons.
            if (e.name == "dbinit" || e.name == "dbmsghandle" || e.name == "dberrhandle" ||
                e.name == "dbapi_task_exit")
                calls.push_back(e.name + " (" + e.detail + ")");
        }
        // Moved past the entries that were filtered out too, so they are not looked at again.
        journal_seen_ = journal.size();
        return calls;
    }
    static std::vector<std::string> started(HTASK task) {
        const std::string t = "task " + std::to_string(task);
        // The order counts: the library is initialised before the two handlers are installed for
        // the task.
        return {"dbinit (" + t + ")", "dbmsghandle (" + t + ", handler)", "dberrhandle (" + t + ", handler)"};
    }
    static std::vector<std::string> ended(HTASK task) {
        return {"dbapi_task_exit (task " + std::to_string(task) + ")"};
    }

    size_t journal_seen_ = 0;
    // Visible to the tests because one of them measures how many blocks a release leaves behind.
    int local_blocks_before_ = 0;

private:
    // These tests call the registry and its handlers directly, so the base fixture gets an entry
    // that does nothing.
    static int16_t no_entry(DriverContext*) { return 0; }
    int misuse_before_ = 0;
};

// ---- Routing by the handlers ----

enum class Handler { Error, Message };

// One message as a handler receives it, and where it must end up. The task that receives it is
// task A in all rows.
struct Route {
    const char* what;
    Handler handler;
    int32_t number;
    int16_t severity;  // as reported
    DBPROC handle;
    const char* text;
    bool opening;      // task A has a slot whose connection is being opened
    int expected_slot; // -1: dropped
    // Differs from the reported severity in the two kept rows for 3606, where 16 and 0 both become
    // 10. Rows that expect no record leave it unread.
    int32_t queued_severity;
    // The message handler answers 0 throughout. The error handler answers 1 for the timeout and 2
    // for the other errors, also when the message itself is dropped.
    int16_t answer;
};

// The slots every row starts from, in table order.  Task B's connection
// being opened comes first, so that owner 0 taken from another task shows.
constexpr int16_t B_OPENING = 0, A_BOUND = 1, A_BOUND_HIGH = 2, B_BOUND = 3, A_OPENING = 4;
// 0x8001 has its top bit set, so a handle taken as a signed 16-bit number and widened on one side
// of a comparison would not be found.
constexpr DBPROC A_HANDLE = 0x0005, A_HIGH_HANDLE = 0x8001, B_HANDLE = 0x0006;

void arrange_slots(bool opening) {
    // Claims take the lowest free slot, so this order on an empty table gives the indexes named
    // above. The checks stop a row from being judged against the wrong slots.
    EXPECT_EQ(claim_for(TASK_B, 0), B_OPENING);
    EXPECT_EQ(claim_for(TASK_A, A_HANDLE), A_BOUND);
    EXPECT_EQ(claim_for(TASK_A, A_HIGH_HANDLE), A_BOUND_HIGH);
    EXPECT_EQ(claim_for(TASK_B, B_HANDLE), B_BOUND);
    if (opening) {
        EXPECT_EQ(claim_for(TASK_A, 0), A_OPENING);
    }
}

TEST_F(MssRegistryTest, HandlersRouteFilterAndAnswerEachMessage) {
    using H = Handler;
    // A message goes to the slot of the current task that holds its handle. Some numbers ignore
    // the handle and count as owner 0, which means the task's connection being opened: 4002 on
    // A_HANDLE lands in slot 4 and not in slot 1. With no such slot it is dropped, although task B
    // has one in slot 0. The second 3606 row shows an order of steps: the severity becomes 10
    // before the filter looks at it, otherwise a numbered message at 0 would be dropped as a
    // notice.
    const Route routes[] = {
        {"a server error on its connection", H::Message, 208, 16, A_HANDLE, "Invalid object name 'x'.", false,
         A_BOUND, 16, 0},
        {"a handle at or above 0x8000", H::Message, 208, 16, A_HIGH_HANDLE, "Invalid object name 'x'.", false,
         A_BOUND_HIGH, 16, 0},
        {"3606 queued at severity 10", H::Message, 3606, 16, A_HANDLE, "Arithmetic overflow occurred.", false,
         A_BOUND, 10, 0},
        {"3606 reported at 0 is no notice", H::Message, 3606, 0, A_HANDLE, "Arithmetic overflow occurred.", false,
         A_BOUND, 10, 0},
        {"4002 goes to the connection being opened", H::Message, 4002, 14, A_HANDLE, "Login failed.", true,
         A_OPENING, 14, 0},
        {"4002 without a connection being opened", H::Message, 4002, 14, A_HANDLE, "Login failed.", false, -1, 0, 0},
        {"a numbered notice at severity 0", H::Message, 5701, 0, A_HANDLE, "Changed database context to 'pubs'.",
         false, -1, 0, 0},
        {"the same notice at severity 10", H::Message, 5701, 10, A_HIGH_HANDLE, "Changed database context to 'pubs'.",
         false, A_BOUND_HIGH, 10, 0},
        {"a success text", H::Message, 0, 0, A_HANDLE, "New login created.", false, -1, 0, 0},
        {"an error prefix", H::Message, 0, 0, A_HANDLE, "You cannot drop the table 't'.", false, A_BOUND, 0, 0},
        {"a handle no slot holds (a login notice)", H::Message, 5701, 10, 0x0009, "Changed database context.", true,
         -1, 0, 0},
        {"another task's connection", H::Message, 208, 16, B_HANDLE, "Invalid object name 'x'.", false, -1, 0, 0},
        {"the timeout continues", H::Error, 10024, 6, A_HANDLE, "SQL Server connection timed out.", false, A_BOUND, 6,
         1},
        {"10000 goes to owner 0", H::Error, 10000, 9, A_HANDLE, "Unable to allocate memory.", true, A_OPENING, 9, 2},
        {"10003 goes to owner 0", H::Error, 10003, 9, A_HIGH_HANDLE, "Login incorrect.", true, A_OPENING, 9, 2},
        {"10004 goes to owner 0", H::Error, 10004, 9, 0, "Unable to connect.", true, A_OPENING, 9, 2},
        {"10029 goes to owner 0", H::Error, 10029, 9, A_HANDLE, "Cannot open the interfaces.", true, A_OPENING, 9, 2},
        {"10040 goes to owner 0", H::Error, 10040, 9, A_HANDLE, "Bad host name.", true, A_OPENING, 9, 2},
        {"owner 0 without a connection being opened", H::Error, 10004, 9, 0, "Unable to connect.", false, -1, 0, 2},
        {"another library error on its connection", H::Error, 10007, 5, A_HIGH_HANDLE, "General SQL Server error.",
         true, A_BOUND_HIGH, 5, 2},
        {"a library error without a connection", H::Error, 20100, 7, 0, "Bad argument.", true, A_OPENING, 7, 2},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        arrange_slots(r.opening);
        // Arranging the slots may leave task B current, and routing depends on the task.
        win16::set_current_task(TASK_A);
        // The two handlers take number and severity in opposite order, and the error handler's
        // number has 16 bits; the largest used here, 20100, fits.
        const int16_t answer = r.handler == H::Error
                                   ? _DBWINERRORHANDLER(r.handle, r.severity, static_cast<int16_t>(r.number), 42,
                                                        r.text, "os text")
                                   : _DBWINMESSAGEHANDLER(r.handle, r.number, 3, r.severity, r.text);
        EXPECT_EQ(answer, r.answer);
        const uint16_t kind = r.handler == H::Error ? DBLIB_MESSAGE_KIND_ERROR : DBLIB_MESSAGE_KIND_SERVER;
        // All five slots are checked, not just the expected one, so a message delivered to the
        // wrong slot or to two slots fails. An expected slot of -1 equals no index and thus
        // demands empty queues everywhere.
        for (int16_t slot = 0; slot <= A_OPENING; ++slot) {
            const std::vector<Queued> expected =
                slot == r.expected_slot ? std::vector<Queued>{{kind, r.number, r.queued_severity, r.text}}
                                        : std::vector<Queued>{};
            EXPECT_EQ(queued(slot), expected) << "slot " << slot;
        }
        // The next row claims its slots afresh and needs the same indexes again.
        release_all();
    }
}

// ---- The filter of severity-0 messages ----

TEST_F(MssRegistryTest, SeverityZeroKeepsErrorPrefixesAndNoticesDropsSuccessTexts) {
    struct Case {
        int32_t severity;
        int32_t number;
        const char* text;
        bool kept;
    };
    // The filter acts at severity 0 alone; 10, 16 and -1 pass whatever the text. At severity 0 the
    // number decides which list counts. With number 0 a text is dropped if it begins with a known
    // success text and kept otherwise, so "Changed database context to 'pubs'." stays. With
    // another number it is the reverse: the text is kept only if it begins with a known error
    // prefix, so the same sentence under 5701 goes. Both comparisons respect case, as "database
    // 'master'" against "Database 'master'" shows.
    const Case cases[] = {
        {0, 0, "New login created.", false},
        {0, 0, "New login created. More follows.", false},  // a prefix, not the whole text
        {0, 0, "new login created.", true},                 // case-sensitive
        {0, 0, " New login created.", true},                // anchored at the start
        {0, 0, "Configuration option changed. Run the RECONFIGURE command to install.", false},
        {0, 0, "New common key added.", false},
        {0, 0, "Password correctly set", false},
        {0, 0, "Message unbound from constraint.", false},
        {0, 0, "'Disk' device added.", false},
        {0, 0, "'Tape' device added.", false},
        {0, 0, "'Channel' device added.", false},
        {0, 0, "Dumping transaction log in nvxsecurity with no_log...", false},
        {0, 0, "Changed database context to 'pubs'.", true},  // printed text that reports no success
        {0, 0, "", true},
        {0, 0, nullptr, true},
        {0, 0, "You cannot drop ", true},
        {0, 5701, "Changed database context to 'pubs'.", false},
        {0, 5701, "New login created.", false},
        {0, 15000, "You cannot drop the rule 'r'.", true},
        {0, 15001, "Newname already exists in sysobjects.", true},
        {0, 15002, "Object name cannot be changed because it is a system object.", true},
        {0, 15003, "User exists in current database.", true},
        {0, 15004, "You do not own a table or column of that name.", true},
        {0, 15005, "Column or parameter #2: cannot specify a column width.", true},
        {0, 15006, "Database 'master' is read-only.", true},
        {0, 15007, "database 'master' is read-only.", false},
        {10, 0, "New login created.", true},
        {16, 5701, "Changed database context to 'pubs'.", true},
        {-1, 5701, "Changed database context to 'pubs'.", true},
    };
    const int16_t slot = claim_for(TASK_A, A_HANDLE);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "<null>") + ", number " + std::to_string(c.number) +
                     ", severity " + std::to_string(c.severity));
        // Queued directly, past the handlers, so that the filter is tested alone. Severity comes
        // before number here, unlike in the message handler.
        mss_queue_message(A_HANDLE, c.severity, c.number, c.text, DBLIB_MESSAGE_KIND_SERVER);
        // A null text is kept as an empty one, not as a null pointer in the record.
        const std::vector<Queued> expected =
            c.kept ? std::vector<Queued>{{DBLIB_MESSAGE_KIND_SERVER, c.number, c.severity, c.text ? c.text : ""}}
                   : std::vector<Queued>{};
        EXPECT_EQ(queued(slot), expected);
        while (MssMessage* m = mss_slot_next_message(slot, nullptr)) mss_slot_remove_message(slot, m);
    }
}

// ---- Slots and DB-Library per task ----

TEST_F(MssRegistryTest, ATasksFirstSlotStartsDbLibraryAndItsLastEndsIt) {
    enum class Op { Claim, Release };
    struct Step {
        HTASK task;
        Op op;
        int16_t slot;  // claimed, or released
        std::vector<std::string> library_calls;
    };
    const std::vector<std::string> nothing;
    // DB-Library is started and ended by the number of slots a task holds. Task A releases slot 0
    // in the fourth step while it still holds slot 1, so nothing is called; only the release of
    // slot 1 in the eighth ends it. Releasing slot 1 again must not end the task a second time,
    // and the claim after that has to start it anew.
    const Step steps[] = {
        {TASK_A, Op::Claim, 0, started(TASK_A)},
        {TASK_A, Op::Claim, 1, nothing},
        {TASK_B, Op::Claim, 2, started(TASK_B)},
        {TASK_A, Op::Release, 0, nothing},
        {TASK_A, Op::Claim, 0, nothing},  // the freed slot, the task still started
        {TASK_B, Op::Release, 2, ended(TASK_B)},
        {TASK_A, Op::Release, 0, nothing},
        {TASK_A, Op::Release, 1, ended(TASK_A)},
        {TASK_A, Op::Release, 1, nothing},  // already free
        {TASK_A, Op::Claim, 0, started(TASK_A)},
        {TASK_A, Op::Release, 0, ended(TASK_A)},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        // Both claiming and releasing happen in the task that owns the slot.
        win16::set_current_task(s.task);
        if (s.op == Op::Claim) EXPECT_EQ(mss_slot_claim(), s.slot);
        else mss_slot_release(s.slot);
        // Checked after each step, so a call made too early or too late shows at the step that
        // caused it.
        EXPECT_EQ(new_task_calls(), s.library_calls);
    }
}

TEST_F(MssRegistryTest, TheTwoHundredFiftySixthConnectionIsRefusedAndTouchesNothing) {
    // Handles run from 1, because 0 would leave a slot unbound. The last slot therefore holds the
    // handle MSS_MAX_SLOTS, which is used again below.
    for (int16_t slot = 0; slot < MSS_MAX_SLOTS; ++slot)
        ASSERT_EQ(claim_for(TASK_A, static_cast<DBPROC>(slot + 1)), slot);
    // Skips the start of task A, which the claims above have journaled.
    new_task_calls();

    // Task B holds no slot yet, so a claim would normally start DB-Library for it. The full table
    // must be noticed before that, or the library would be started for a task with no slot whose
    // release could end it.
    EXPECT_EQ(claim_for(TASK_B), -1);
    EXPECT_EQ(claim_for(TASK_A), -1);
    EXPECT_EQ(new_task_calls(), std::vector<std::string>{}) << "no DB-Library call for a refused login";

    win16::set_current_task(TASK_A);
    mss_queue_message(MSS_MAX_SLOTS, 16, 208, "Last one.", DBLIB_MESSAGE_KIND_SERVER);
    EXPECT_EQ(queued(MSS_MAX_SLOTS - 1).size(), 1u) << "the last slot still holds its connection";
    // Handle 0 looks for a connection being opened in task A. All slots are bound, so the message
    // must vanish; it would turn up if a refused claim had reset the handle of some slot. The last
    // slot is left out of the loop because it already holds its own message.
    mss_queue_message(0, 16, 208, "Nobody's.", DBLIB_MESSAGE_KIND_SERVER);
    for (int16_t slot = 0; slot < MSS_MAX_SLOTS - 1; ++slot)
        EXPECT_EQ(queued(slot), std::vector<Queued>{}) << "slot " << slot << " was not made a connection being opened";

    mss_slot_release(7);
    EXPECT_EQ(claim_for(TASK_B), 7) << "the freed slot";
    // The start happens now, which also shows that the refused claim had not marked task B as
    // started.
    EXPECT_EQ(new_task_calls(), started(TASK_B));
}

// ---- Each slot's queue ----

TEST_F(MssRegistryTest, RecordsAreWalkedInArrivalOrderAndRemovedAnywhere) {
    const int16_t slot = claim_for(TASK_A, A_HANDLE);
    const int16_t other = claim_for(TASK_A, A_HIGH_HANDLE);
    // Four records are the least that leave one over after a middle, a first and a last one have
    // been removed.
    for (int32_t number : {201, 202, 203, 204}) mss_queue_message(A_HANDLE, 16, number, "text", DBLIB_MESSAGE_KIND_SERVER);
    mss_queue_message(A_HIGH_HANDLE, 11, 301, "other", DBLIB_MESSAGE_KIND_ERROR);
    auto numbers = [](int16_t s) {
        std::vector<int32_t> list;
        for (const Queued& q : queued(s)) list.push_back(q.number);
        return list;
    };
    ASSERT_EQ(numbers(slot), (std::vector<int32_t>{201, 202, 203, 204}));

    MssMessage* first = mss_slot_next_message(slot, nullptr);
    MssMessage* second = mss_slot_next_message(slot, first);
    // Two steps on from 202 lead over 203 to 204, the end of the queue.
    MssMessage* last = mss_slot_next_message(slot, mss_slot_next_message(slot, second));
    MssMessage* others = mss_slot_next_message(other, nullptr);

    // The middle, the head and the tail are removed in turn, since each relinks the queue
    // differently. The remaining numbers are read from the start after every removal, so a broken
    // link shows at once.
    mss_slot_remove_message(slot, second);
    EXPECT_EQ(numbers(slot), (std::vector<int32_t>{201, 203, 204}));
    mss_slot_remove_message(slot, first);
    EXPECT_EQ(numbers(slot), (std::vector<int32_t>{203, 204}));
    mss_slot_remove_message(slot, last);
    EXPECT_EQ(numbers(slot), (std::vector<int32_t>{203}));

    // A record of another slot must be neither unlinked nor freed. It is read again through its
    // own slot below, and used as a starting point here it must not lead into the other queue.
    mss_slot_remove_message(slot, others);
    EXPECT_EQ(mss_slot_next_message(slot, others), nullptr) << "not one of this slot's records";
    EXPECT_EQ(queued(other), (std::vector<Queued>{{DBLIB_MESSAGE_KIND_ERROR, 301, 11, "other"}}));
    mss_slot_remove_message(other, others);
    EXPECT_EQ(queued(other), std::vector<Queued>{});
}

TEST_F(MssRegistryTest, ReleaseFreesTheSlotsRecordsAndANewConnectionStartsEmpty) {
    const int16_t slot = claim_for(TASK_A, A_HANDLE);
    const int16_t kept = claim_for(TASK_A, A_HIGH_HANDLE);
    for (int32_t number : {201, 202, 203}) mss_queue_message(A_HANDLE, 16, number, "text", DBLIB_MESSAGE_KIND_SERVER);
    mss_queue_message(A_HIGH_HANDLE, 16, 208, "kept", DBLIB_MESSAGE_KIND_SERVER);

    mss_slot_release(slot);
    // A queued message takes two local blocks, the record and its text. Of the eight blocks for
    // four messages, six go with the released slot.
    EXPECT_EQ(win16::stats().local_blocks, local_blocks_before_ + 2) << "only the other slot's record and text";
    EXPECT_EQ(queued(kept).size(), 1u);

    // The same handle value again, as a library that reuses handles gives it.
    EXPECT_EQ(claim_for(TASK_A, A_HANDLE), slot);
    EXPECT_EQ(queued(slot), std::vector<Queued>{});
}

TEST_F(MssRegistryTest, ATextTheLocalHeapCannotHoldIsDroppedAndTheHandlerStillAnswers) {
    const int16_t slot = claim_for(TASK_A, A_HANDLE);
    // 0xFFFE characters and the NUL make 0xFFFF bytes, the most a 16-bit size can say. One
    // character more needs 0x10000, which such a size would cut to 0.
    const std::string largest(0xFFFE, 'x');  // with its NUL the largest request
    const std::string too_long(0xFFFF, 'x');
    // The answer must not depend on whether the message could be stored, because DB-Library acts
    // on it: the timeout still continues and the other error still cancels.
    EXPECT_EQ(_DBWINERRORHANDLER(A_HANDLE, 10, 10007, 0, too_long.c_str(), ""), DBHANDLER_CANCEL);
    EXPECT_EQ(_DBWINERRORHANDLER(A_HANDLE, 10, DBERR_TIMEOUT, 0, too_long.c_str(), ""), DBHANDLER_CONTINUE);
    EXPECT_EQ(_DBWINMESSAGEHANDLER(A_HANDLE, 208, 1, 16, too_long.c_str()), 0);
    EXPECT_EQ(queued(slot), std::vector<Queued>{});
    // The record has to be freed or not made at all when its text finds no room.
    EXPECT_EQ(win16::stats().local_blocks, local_blocks_before_) << "nothing stays allocated for a dropped message";

    // The slot must still take messages after the three losses, and the largest text has to arrive
    // uncut.
    EXPECT_EQ(_DBWINMESSAGEHANDLER(A_HANDLE, 208, 1, 16, largest.c_str()), 0);
    EXPECT_EQ(queued(slot), (std::vector<Queued>{{DBLIB_MESSAGE_KIND_SERVER, 208, 16, largest}}));
}

TEST_F(MssRegistryTest, ASlotIndexThatHoldsNoConnectionChangesNothing) {
    const int16_t slot = claim_for(TASK_A, A_HANDLE);
    mss_queue_message(A_HANDLE, 16, 208, "queued", DBLIB_MESSAGE_KIND_SERVER);
    MssMessage* record = mss_slot_next_message(slot, nullptr);
    new_task_calls();
    // Below the table, a free slot inside it, just past its end, and far beyond it. Index 1 is the
    // one case that a plain range check would let through.
    for (int16_t index : {int16_t{-1}, int16_t{1}, int16_t{MSS_MAX_SLOTS}, int16_t{0x7FFF}}) {
        SCOPED_TRACE("slot " + std::to_string(index));
        mss_slot_bind(0x0042, index);
        mss_slot_release(index);
        EXPECT_EQ(mss_slot_next_message(index, nullptr), nullptr);
        EXPECT_EQ(mss_slot_next_message(index, record), nullptr);
        // The record is a live one of slot 0, so removing it without regard to the index would
        // empty that queue.
        mss_slot_remove_message(index, record);
    }
    EXPECT_EQ(new_task_calls(), std::vector<std::string>{}) << "no task ended";
    EXPECT_EQ(queued(slot), (std::vector<Queued>{{DBLIB_MESSAGE_KIND_SERVER, 208, 16, "queued"}}));
    // The claim leaves slot 1 unbound. If the earlier bind had written 0x0042 into the free slot
    // and the claim had not cleared it, the next message would land there.
    EXPECT_EQ(claim_for(TASK_A), 1) << "slot 1 stayed free";
    mss_queue_message(0x0042, 16, 208, "nobody's", DBLIB_MESSAGE_KIND_SERVER);
    EXPECT_EQ(queued(1), std::vector<Queued>{}) << "no slot was bound to 0x0042";
}

// ---- Through MSDBLIB3 ----

TEST_F(MssRegistryTest, ALoginsMessagesReachOnlyTheSlotOfTheTaskOpeningIt) {
    // Sent during the login, when the slot has no handle yet, so it reaches the handler before
    // anything can be bound.
    const sim::Message notice{.number = 5701, .severity = 10, .text = "Changed database context to 'pubs'.",
                              .phase = sim::Phase::Login};
    server_.add_login({"sa", "secret", "SRV", std::nullopt, "", {notice}});
    server_.add_login({"sa", "wrong", "SRV", sim::Error{.number = 4002, .text = "Login failed.", .severity = 14},
                       "", {notice}});
    // Logs in as the driver does it, with the login record freed whether or not the server
    // accepts. A refused login gives 0.
    auto open = [](const char* password) {
        LOGINREC* login = dblogin();
        dbsetlname(login, "sa", DBSETUSER);
        dbsetlname(login, password, DBSETPWD);
        const DBPROC dbproc = dbopen(login, "SRV");
        dbfreelogin(login);
        return dbproc;
    };
    // Task B has a connection being opened during both logins of task A, and it sits in the first
    // slot. A search by owner 0 that ignored the task would find it first.
    const int16_t other_task_opening = claim_for(TASK_B);
    const int16_t good = claim_for(TASK_A);
    const DBPROC dbproc = open("secret");
    ASSERT_NE(dbproc, 0);
    EXPECT_EQ(queued(good), std::vector<Queued>{}) << "the notice carries the handle not yet bound";
    // Bound after dbopen has returned, since the handle is not known earlier; from here on,
    // messages with this handle belong to the slot.
    mss_slot_bind(dbproc, good);

    // Task A now holds a bound slot and one being opened, so the refused login has two slots it
    // could reach.
    const int16_t refused = claim_for(TASK_A);
    EXPECT_EQ(open("wrong"), 0);
    const std::vector<Queued> failed_login = queued(refused);
    // The server's own message comes first and the library's error second. Both count as owner 0,
    // because dbopen hands out no handle for them.
    ASSERT_EQ(failed_login.size(), 2u);
    EXPECT_EQ(failed_login[0], (Queued{DBLIB_MESSAGE_KIND_SERVER, 4002, 14, "Login failed."}));
    EXPECT_EQ(failed_login[1].kind, DBLIB_MESSAGE_KIND_ERROR);
    EXPECT_EQ(failed_login[1].number, DBERR_LOGIN);
    EXPECT_EQ(queued(good), std::vector<Queued>{});
    EXPECT_EQ(queued(other_task_opening), std::vector<Queued>{}) << "another task's login is not ours";
    // The task still holds its good slot, so this release must not end DB-Library.
    mss_slot_release(refused);

    dbclose(dbproc);
    mss_slot_release(good);
    // Expected in the order of the first claims: task B was started before task A, and task A ends
    // with its last slot while B goes on.
    std::vector<std::string> expected = started(TASK_B);
    for (const std::vector<std::string>& calls : {started(TASK_A), ended(TASK_A)})
        expected.insert(expected.end(), calls.begin(), calls.end());
    EXPECT_EQ(new_task_calls(), expected) << "each task started once, the refused login's release ends nothing";
    // Back to task B, so that its last slot is released, and DB-Library ended, in the task that
    // claimed it.
    win16::set_current_task(TASK_B);
    mss_slot_release(other_task_opening);
    EXPECT_EQ(new_task_calls(), ended(TASK_B));
}

}  // namespace
