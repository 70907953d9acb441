// Text and image values: the text pointer and timestamp of the current
// row's column, writes through a pointer (whole, or announced by a
// dbwritetext without data and sent in dbmoretext pieces), and dbreadtext,
// which reads the current result's first column row by row in pieces.
//
// Choices the callers leave open:
// - dbtxptr and dbtxtimestamp answer NULL, silently, for a column without a
//   text pointer (never set, or not a stored long value); the bytes stay
//   valid until the next send.
// - A dbwritetext with data is one complete exchange: its answer is the
//   write's outcome and nothing is left pending.  Without data it sends the
//   announcement: dbsqlok then answers SUCCEED and dbresults one result
//   without columns.  The dbmoretext that completes the size sends the
//   write, whose outcome dbsqlok answers, again with one result.  Pieces
//   past the size, and dbmoretext without an announcement, are usage errors.
// - dbreadtext reads column 1 of the current result.  A result without
//   columns has no rows (-2); reading with no current result is a usage
//   error (-1).  The session's text size caps what a row gives.
#include <algorithm>
#include <cstring>

#include "platform/dblib/dblib_internal.h"

namespace dblib::detail {

namespace {

// A write announced by a dbwritetext without data.
struct Transfer {
    sim::LongWrite write;
    int64_t received = 0;
};

// Where dbreadtext is in the row it reads.
struct Reading {
    const sim::Reply* reply = nullptr;
    size_t result = 0;
    size_t rows_taken = 0;
    size_t offset = 0;
};

std::map<DBPROC, Transfer> transfers;
std::map<DBPROC, Reading> readings;

// The hooks are registered at the first use, after every library file has
// made its tables.
void register_hooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    add_close_hook([](DBPROC dbproc) {
        transfers.erase(dbproc);
        readings.erase(dbproc);
    });
    add_reset_hook([] {
        transfers.clear();
        readings.clear();
    });
}

const sim::Value* current_value(Process& p, int16_t column) {
    const sim::Column* described = column_of(p, column);
    if (!described) return nullptr;
    const sim::Row* row = p.rows_ended ? nullptr : p.exchange.last_row();
    if (!row) {
        usage_error(p.handle, "no current row");
        return nullptr;
    }
    return &(*row)[static_cast<size_t>(column - 1)];
}

// The reply of a text command: what the server answered, as one result.
std::shared_ptr<const sim::Reply> as_command(std::shared_ptr<const sim::Reply> reply) {
    if (!reply->results.empty() || reply->error) return reply;
    auto with_result = std::make_shared<sim::Reply>(*reply);
    with_result->results.emplace_back();
    return with_result;
}

// Sends a text command for dbsqlok to complete.
RETCODE send_command(Process& p, std::shared_ptr<const sim::Reply> reply) {
    start_command(p);
    return send_request(p, as_command(std::move(reply))) == Verdict::Go ? SUCCEED : FAIL;
}

std::shared_ptr<const sim::Reply> write(Process& p, const sim::LongWrite& request) {
    return server()->write_long_value(p.session, kFace, request);
}

// The next row for dbreadtext: false at the end of the rows, or with
// *failed at the result's failure point.
bool open_row(Process& p, Reading& reading, bool* failed) {
    *failed = false;
    if (p.rows_ended) return false;
    const sim::Error* failure = nullptr;
    if (!p.exchange.peek_row(&failure)) {
        p.rows_ended = true;
        if (failure) {
            *failed = true;
            deliver(p.handle, message_of(*failure, sim::Phase::Row));
        }
        return false;
    }
    const size_t index = p.exchange.rows_taken();
    p.exchange.take_row();
    deliver_all(p.handle, p.exchange.messages(sim::Phase::Row, index));
    reading = Reading{&p.exchange.reply(), p.exchange.result_index(), p.exchange.rows_taken(), 0};
    return true;
}

bool still_reading(const Process& p, const Reading& reading) {
    return reading.reply == &p.exchange.reply() && reading.result == p.exchange.result_index() &&
           reading.rows_taken == p.exchange.rows_taken() && !p.rows_ended;
}

DBINT read_piece(Process& p, void* buffer, DBINT size) {
    if (!p.result()) {
        usage_error(p.handle, "no current result");
        return DB_READTEXT_FAIL;
    }
    if (p.result()->columns.empty()) return DB_NO_MORE_ROWS;
    Reading& reading = readings[p.handle];
    if (!still_reading(p, reading)) {
        bool failed = false;
        if (!open_row(p, reading, &failed)) return failed ? DB_READTEXT_FAIL : DB_NO_MORE_ROWS;
    }
    const sim::Value& value = p.exchange.last_row()->front();
    const bool bytes = value.type == sim::Value::Type::Text || value.type == sim::Value::Type::Bytes;
    const std::string shown = bytes || value.is_null() ? std::string() : value.as_text();
    const std::string& text = bytes ? value.text : shown;
    size_t length = text.size();
    if (const int64_t limit = server()->text_size(p.session); limit >= 0)
        length = std::min(length, static_cast<size_t>(limit));
    if (reading.offset >= length) {
        reading = Reading{};  // the next call starts the next row
        return 0;
    }
    const size_t n = std::min(static_cast<size_t>(size), length - reading.offset);
    std::memcpy(buffer, text.data() + reading.offset, n);
    reading.offset += n;
    return static_cast<DBINT>(n);
}

}  // namespace

}  // namespace dblib::detail

using namespace dblib::detail;

// G. Text and image.

DBLIB_API const uint8_t* dbtxptr(DBPROC dbproc, int16_t column) noexcept {
    return journaled("dbtxptr", dbproc, args(dbproc, column), static_cast<const uint8_t*>(nullptr),
                     [&](Call&) -> const uint8_t* {
                         Process* p = process_of(dbproc);
                         const sim::Value* value = p ? current_value(*p, column) : nullptr;
                         if (!value || value->text_pointer.empty()) return nullptr;
                         return reinterpret_cast<const uint8_t*>(value->text_pointer.data());
                     });
}

DBLIB_API const uint8_t* dbtxtimestamp(DBPROC dbproc, int16_t column) noexcept {
    return journaled("dbtxtimestamp", dbproc, args(dbproc, column),
                     static_cast<const uint8_t*>(nullptr), [&](Call&) -> const uint8_t* {
                         Process* p = process_of(dbproc);
                         const sim::Value* value = p ? current_value(*p, column) : nullptr;
                         if (!value || value->text_timestamp.empty()) return nullptr;
                         return reinterpret_cast<const uint8_t*>(value->text_timestamp.data());
                     });
}

DBLIB_API RETCODE dbwritetext(DBPROC dbproc, const char* object, const uint8_t* text_pointer, int16_t pointer_length,
                              const uint8_t* timestamp, DBBOOL log, DBINT size, const void* data) noexcept {
    const std::string detail = args(dbproc, quoted(object) + ", " + std::to_string(pointer_length) + ", " +
                                                std::to_string(log) + ", " + std::to_string(size) +
                                                (data ? ", data" : ", NULL"));
    return journaled("dbwritetext", dbproc, detail, FAIL, [&](Call&) -> RETCODE {
        register_hooks();
        Process* p = process_of(dbproc);
        if (!p) return FAIL;
        if (!object || !text_pointer || pointer_length != 16 || !timestamp || size < 0) {
            usage_error(dbproc, "an object, a 16-byte text pointer, a timestamp and a size");
            return FAIL;
        }
        if (!server()) {
            usage_error(dbproc, "no server is available");
            return FAIL;
        }
        if (!leave_unread_results(*p)) return FAIL;
        sim::LongWrite request{object,
                               std::string(reinterpret_cast<const char*>(text_pointer), 16),
                               std::string(reinterpret_cast<const char*>(timestamp), 8),
                               log != 0,
                               size,
                               {}};
        if (!data) {
            if (size == 0) return send_command(*p, write(*p, request));
            transfers[dbproc] = Transfer{std::move(request), 0};
            return send_command(*p, std::make_shared<const sim::Reply>());
        }
        request.pieces = {std::string(static_cast<const char*>(data), static_cast<size_t>(size))};
        const std::shared_ptr<const sim::Reply> reply = write(*p, request);
        for (const sim::Message& m : reply->messages)
            if (m.phase == sim::Phase::Execute) deliver(dbproc, m);
        if (!reply->error) return SUCCEED;
        deliver(dbproc, message_of(*reply->error, sim::Phase::Execute));
        return FAIL;
    });
}

DBLIB_API RETCODE dbmoretext(DBPROC dbproc, DBINT size, const void* data) noexcept {
    return journaled("dbmoretext", dbproc, args(dbproc, size), FAIL, [&](Call&) -> RETCODE {
        register_hooks();
        Process* p = process_of(dbproc);
        if (!p) return FAIL;
        auto it = transfers.find(dbproc);
        if (it == transfers.end() || size < 0 || (size > 0 && !data) ||
            it->second.received + size > it->second.write.size) {
            usage_error(dbproc, it == transfers.end() ? "no dbwritetext without data before"
                                                      : "a piece past the size of dbwritetext, or without data");
            return FAIL;
        }
        Transfer& transfer = it->second;
        transfer.write.pieces.emplace_back(static_cast<const char*>(data), static_cast<size_t>(size));
        transfer.received += size;
        if (transfer.received < transfer.write.size) return SUCCEED;
        if (!server()) {
            transfers.erase(it);
            usage_error(dbproc, "no server is available");
            return FAIL;
        }
        const std::shared_ptr<const sim::Reply> reply = write(*p, transfer.write);
        transfers.erase(it);
        return send_command(*p, reply);
    });
}

DBLIB_API DBINT dbreadtext(DBPROC dbproc, void* buffer, DBINT size) noexcept {
    return journaled("dbreadtext", dbproc, args(dbproc, size), DB_READTEXT_FAIL,
                     [&](Call&) -> DBINT {
                         register_hooks();
                         Process* p = process_of(dbproc);
                         if (!p) return DB_READTEXT_FAIL;
                         if (!buffer || size <= 0) {
                             usage_error(dbproc, "no buffer");
                             return DB_READTEXT_FAIL;
                         }
                         return read_piece(*p, buffer, size);
                     });
}
