// The driver's message registry: slots per connection and task, the
// handlers' routing and filter, and DB-Library started and ended per task.
// What the registry asked of MSDBLIB3 is read from the server's journal.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/mssql/mss_registry.h"
#include "platform/dblib/dblib_control.h"
#include "platform/sim/sim.h"
#include "platform/win16/win16_control.h"

namespace {

constexpr HTASK TASK_A = 1;
constexpr HTASK TASK_B = 2;

// One queued record as the error picking reads it.
struct Queued {
    uint16_t kind;
    int32_t number;
    int32_t severity;
    std::string text;
    bool operator==(const Queued&) const = default;
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Queued& q) {
    return out << "{kind " << q.kind << ", " << q.number << ", sev " << q.severity << ", \"" << q.text << "\"}";
}

std::vector<Queued> queued(int16_t slot) {
    std::vector<Queued> records;
    for (const MssMessage* m = mss_slot_next_message(slot, nullptr); m; m = mss_slot_next_message(slot, m))
        records.push_back({m->kind, m->number, m->severity, m->text ? m->text : "<null>"});
    return records;
}

// Claims a slot for the task and binds it when a handle is given.
int16_t claim_for(HTASK task, DBPROC bound_to = 0) {
    win16::set_current_task(task);
    const int16_t slot = mss_slot_claim();
    if (bound_to) mss_slot_bind(bound_to, slot);
    return slot;
}

class MssRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::reset();
        dblib::reset();
        mss_slot_table_clear();
        sim::install(&server_);
        win16::set_current_task(TASK_A);
        local_blocks_before_ = win16::stats().local_blocks;
    }
    void TearDown() override {
        release_all();
        EXPECT_EQ(win16::stats().local_blocks, local_blocks_before_) << "records or texts left allocated";
        EXPECT_EQ(win16::stats().misuse, 0) << "the registry freed what it did not hold";
        sim::install(nullptr);
        dblib::reset();
        win16::reset();
    }

    static void release_all() {
        for (int16_t slot = 0; slot < MSS_MAX_SLOTS; ++slot) mss_slot_release(slot);
    }

    // The task calls made of DB-Library since the last look, with their task.
    std::vector<std::string> new_task_calls() {
        std::vector<std::string> calls;
        const std::vector<sim::JournalEntry> journal = server_.journal();
        for (size_t i = journal_seen_; i < journal.size(); ++i) {
            const sim::JournalEntry& e = journal[i];
            if (e.kind != sim::JournalEntry::Kind::Call) continue;
            if (e.name == "dbinit" || e.name == "dbmsghandle" || e.name == "dberrhandle" ||
                e.name == "dbapi_task_exit")
                calls.push_back(e.name + " (" + e.detail + ")");
        }
        journal_seen_ = journal.size();
        return calls;
    }
    static std::vector<std::string> started(HTASK task) {
        const std::string t = "task " + std::to_string(task);
        return {"dbinit (" + t + ")", "dbmsghandle (" + t + ", handler)", "dberrhandle (" + t + ", handler)"};
    }
    static std::vector<std::string> ended(HTASK task) {
        return {"dbapi_task_exit (task " + std::to_string(task) + ")"};
    }

    sim::Server server_;
    size_t journal_seen_ = 0;
    int local_blocks_before_ = 0;
};

// ---- Routing by the handlers ----

enum class Handler { Error, Message };

struct Route {
    const char* what;
    Handler handler;
    int32_t number;
    int16_t severity;  // as reported
    DBPROC handle;
    const char* text;
    bool opening;      // task A has a slot whose connection is being opened
    int expected_slot; // -1: dropped
    int32_t queued_severity;
    int16_t answer;
};

// The slots every row starts from, in table order.  Task B's connection
// being opened comes first, so that owner 0 taken from another task shows.
constexpr int16_t B_OPENING = 0, A_BOUND = 1, A_BOUND_HIGH = 2, B_BOUND = 3, A_OPENING = 4;
constexpr DBPROC A_HANDLE = 0x0005, A_HIGH_HANDLE = 0x8001, B_HANDLE = 0x0006;

void arrange_slots(bool opening) {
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
        win16::set_current_task(TASK_A);
        const int16_t answer = r.handler == H::Error
                                   ? _DBWINERRORHANDLER(r.handle, r.severity, static_cast<int16_t>(r.number), 42,
                                                        r.text, "os text")
                                   : _DBWINMESSAGEHANDLER(r.handle, r.number, 3, r.severity, r.text);
        EXPECT_EQ(answer, r.answer);
        const uint16_t kind = r.handler == H::Error ? DBLIB_MESSAGE_KIND_ERROR : DBLIB_MESSAGE_KIND_SERVER;
        for (int16_t slot = 0; slot <= A_OPENING; ++slot) {
            const std::vector<Queued> expected =
                slot == r.expected_slot ? std::vector<Queued>{{kind, r.number, r.queued_severity, r.text}}
                                        : std::vector<Queued>{};
            EXPECT_EQ(queued(slot), expected) << "slot " << slot;
        }
        release_all();
    }
}

}  // namespace
