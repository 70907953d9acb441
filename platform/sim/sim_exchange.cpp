// The reply cursor that every face walks a reply with.
//
// Choices the interface leaves open:
// - A reply with ready_at is ready at the first poll at or after that time,
//   whatever its polls say; polls count only without it.
// - The failure point of a result stops peek_row for good: a face reports
//   the error once and the rows after it are never delivered.
#include "platform/sim/sim.h"

namespace sim {

Exchange::Exchange() : reply_(std::make_shared<const Reply>()) {}

Exchange::Exchange(std::shared_ptr<const Reply> reply)
    : reply_(reply ? std::move(reply) : std::make_shared<const Reply>()) {}

void Exchange::send() {
    pending_ = true;
    polls_left_ = reply_->polls;
    polls_made_ = 0;
    started_ = false;
}

bool Exchange::poll(int64_t now) {
    if (!pending_) return true;
    ++polls_made_;
    if (reply_->ready_at >= 0 && now >= 0) {
        if (now < reply_->ready_at) return false;
    } else if (polls_left_ != 0) {
        if (polls_left_ > 0) --polls_left_;
        return false;
    }
    pending_ = false;
    return true;
}

bool Exchange::never_ready() const { return reply_->ready_at < 0 && reply_->polls < 0; }

void Exchange::cancel() {
    pending_ = false;
    started_ = false;
}

void Exchange::start_results() {
    pending_ = false;
    started_ = true;
    result_ = 0;
    row_ = 0;
}

bool Exchange::next_result() {
    if (!started_ || result_ >= reply_->results.size()) return false;
    ++result_;
    row_ = 0;
    return result_ < reply_->results.size();
}

const Row* Exchange::peek_row(const Error** failure) const {
    if (failure) *failure = nullptr;
    const ResultSet* rs = result();
    if (!rs) return nullptr;
    if (rs->fetch_error_after >= 0 && row_ >= static_cast<size_t>(rs->fetch_error_after)) {
        if (failure) *failure = &rs->fetch_error;
        return nullptr;
    }
    return row_ < rs->rows.size() ? &rs->rows[row_] : nullptr;
}

int64_t Exchange::rows_affected() const {
    const ResultSet* rs = result();
    if (!rs) return reply_->rows_affected;
    return rs->rows_affected >= 0 ? rs->rows_affected : static_cast<int64_t>(row_);
}

std::vector<Message> Exchange::messages(Phase phase, size_t at) const {
    std::vector<Message> found;
    for (const Message& m : reply_->messages) {
        if (m.phase != phase) continue;
        const bool of_result = phase == Phase::Result || phase == Phase::Row;
        if (of_result && static_cast<size_t>(m.result) != result_) continue;
        if (phase == Phase::Row && static_cast<size_t>(m.row) != at) continue;
        if (phase == Phase::Poll && static_cast<size_t>(m.poll) != at) continue;
        found.push_back(m);
    }
    return found;
}

}  // namespace sim
