// The command buffer and its exchange: pieces and option items appended by
// dbcmd, dbfcmd, dbsetopt and dbclropt; dbsqlexec, or dbsqlsend with
// dbapi_reply_ready and dbsqlok, send it as one batch; dbcancel drops it.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/dblib/dblib_internal.h"
#include "platform/win16/windows.h"

namespace dblib::detail {

namespace {

bool known_option(int16_t option) {
    return option == DBTEXTLIMIT || option == DBTEXTSIZE || option == DBNOEXEC || option == DBSHOWPLAN;
}

const char* option_name(int16_t option) {
    switch (option) {
        case DBTEXTLIMIT: return "DBTEXTLIMIT";
        case DBTEXTSIZE: return "DBTEXTSIZE";
        case DBNOEXEC: return "DBNOEXEC";
        case DBSHOWPLAN: return "DBSHOWPLAN";
        default: return "?";
    }
}

// The session option an item sets or clears, by the server's name.
const char* server_option(int16_t option) {
    switch (option) {
        case DBTEXTLIMIT: return "textlimit";
        case DBTEXTSIZE: return "textsize";
        case DBNOEXEC: return "noexec";
        default: return "showplan";
    }
}

// Pieces become batch items one for one and in the same order, which batch_reply relies on when it
// counts the options standing before the text. A value travels only with a set of the two options
// that take one: dbsetopt with DBTEXTSIZE and "4096" gives SetOption "textsize" "4096", while
// dbclropt of it gives ClearOption "textsize" with an empty value, even when the caller passed a
// text.
sim::Batch batch_of(const std::vector<Piece>& buffer) {
    sim::Batch batch;
    for (const Piece& piece : buffer) {
        if (!piece.option) {
            batch.items.push_back({sim::BatchItem::Kind::Text, piece.text});
            continue;
        }
        const bool takes_value = piece.number == DBTEXTLIMIT || piece.number == DBTEXTSIZE;
        batch.items.push_back({piece.set ? sim::BatchItem::Kind::SetOption : sim::BatchItem::Kind::ClearOption,
                               server_option(piece.number), piece.set && takes_value ? piece.text : ""});
    }
    return batch;
}

// The batch as the journal shows it: the text pieces as one quoted text,
// the option items where they stand.
std::string shown_batch(const std::vector<Piece>& buffer) {
    std::string shown;
    bool in_text = false;
    for (const Piece& piece : buffer) {
        if (piece.option) {
            // An option ends the quoted run, so text on either side of it shows as two quoted
            // parts. Pieces a, b, a set of DBNOEXEC, then c give "ab" [set DBNOEXEC] "c".
            if (in_text) shown += "\"";
            in_text = false;
            if (!shown.empty()) shown += " ";
            shown += std::string("[") + (piece.set ? "set " : "clear ") + option_name(piece.number) +
                     (piece.text.empty() ? "" : " " + quoted(piece.text.c_str())) + "]";
        } else {
            if (!in_text) shown += shown.empty() ? "\"" : " \"";
            in_text = true;
            shown += piece.text;
        }
    }
    return in_text ? shown + "\"" : shown;
}

}  // namespace

// Gives the batch's text a result of its own when the server's reply has no more results than the
// batch has option items, so that a later dbresults has one to answer for the statement. The added
// result carries just the affected row count and goes in after the `leading` option results. The
// reply is shared and const, so the change is made on a copy. The reply must already hold at least
// `leading` results, or the insert position lies past its end.
std::shared_ptr<const sim::Reply> with_statement_result(std::shared_ptr<const sim::Reply> reply, size_t leading,
                                                        size_t options) {
    // A failed reply is passed on unchanged, since its error decides the outcome. More results
    // than options means the text already produced one.
    if (reply->error || reply->parse_error || reply->results.size() > options) return reply;
    auto with_result = std::make_shared<sim::Reply>(*reply);
    sim::ResultSet statement;
    statement.rows_affected = reply->rows_affected;
    with_result->results.insert(with_result->results.begin() + static_cast<std::ptrdiff_t>(leading), statement);
    return with_result;
}

std::shared_ptr<const sim::Reply> batch_reply(Process& p, const sim::Batch& batch) {
    sim::Server* s = server();
    // Without a server the answer is an empty reply and not a null pointer, because the exchange
    // and complete read the reply without checking it.
    if (!s) return std::make_shared<sim::Reply>();
    std::shared_ptr<const sim::Reply> reply = s->respond_batch(p.session, kFace, batch);
    // A batch of options alone has no statement that could need a result.
    if (batch.text().empty()) return reply;
    size_t leading = 0, options = 0;
    bool text_seen = false;
    for (const sim::BatchItem& item : batch.items) {
        // Options count as leading until the first text piece is met. For set, text, clear this
        // ends with options 2 and leading 1, so a statement result is placed between the two
        // option results.
        text_seen = text_seen || item.kind == sim::BatchItem::Kind::Text;
        if (item.kind == sim::BatchItem::Kind::Text) continue;
        ++options;
        if (!text_seen) ++leading;
    }
    return with_statement_result(std::move(reply), leading, options);
}

void append(Process& p, Piece piece) {
    // The old buffer is cleared here and not at the send. Until something is appended, another
    // dbsqlexec or dbsqlsend therefore sends the same pieces again.
    if (p.buffer_sent) {
        p.buffer.clear();
        p.buffer_sent = false;
    }
    p.buffer.push_back(std::move(piece));
}

// Answers whether a new send may go ahead. It has to run before start_command, which overwrites
// the stage tested here. With the strict control on, the send is refused and the earlier command
// stays as it was; otherwise that command is cancelled and the new one proceeds.
bool leave_unread_results(Process& p) {
    if (p.stage != Stage::Executed && p.stage != Stage::InResult && p.stage != Stage::Sent) return true;
    if (settings().fail_on_pending_results) {
        raise_error(p.handle, DBSEV_USAGE, DBERR_PENDING, "Attempt to initiate a new command while results are pending.");
        return false;
    }
    record(sim::JournalEntry::Kind::Call, p.handle, "results dropped", "unread results abandoned at a new send");
    p.exchange.cancel();
    p.stage = Stage::Idle;
    return true;
}

// Clears what the previous command left behind: bindings, return values, the row timestamp and the
// delivery counters. The buffer is marked as sent but keeps its pieces, because send_batch still
// reads them after this call.
void start_command(Process& p) {
    p.buffer_sent = true;
    p.stage = Stage::Sent;
    p.rows_ended = false;
    p.bindings.clear();
    p.returns.clear();
    p.return_status.reset();
    p.returns_ready = false;
    p.procedure_call = false;
    p.new_timestamp.clear();
    // Both counters refer to the messages of one reply. A leftover execute_delivered of 2 would
    // make complete skip the first two messages of the next reply.
    p.execute_delivered = 0;
    p.polls_delivered = 0;
}

// Expects start_command to have set the stage to Sent. Only a Cancel verdict returns the process
// to Idle; after any other failing verdict the command stays Sent, so a later dbsqlok can wait for
// it.
Verdict send_request(Process& p, std::shared_ptr<const sim::Reply> reply) {
    p.exchange = sim::Exchange(std::move(reply));
    p.exchange.send();
    const Verdict verdict = deliver_all(p.handle, p.exchange.messages(sim::Phase::Send));
    if (verdict == Verdict::Cancel) {
        p.exchange.cancel();
        p.stage = Stage::Idle;
    }
    return verdict;
}

namespace {

// The poll messages up to the poll numbered `through` that were not
// delivered yet, in the order of their polls.
Verdict deliver_polls(Process& p, int through) {
    std::vector<sim::Message> due;
    // Takes the polls after polls_delivered up to and including `through`: with 1 delivered and
    // `through` 3, the messages of polls 2 and 3 are due.
    for (const sim::Message& m : p.exchange.reply().messages)
        if (m.phase == sim::Phase::Poll && m.poll > p.polls_delivered && m.poll <= through) due.push_back(m);
    // The sort is stable, so messages of the same poll keep their order in the reply.
    std::stable_sort(due.begin(), due.end(), [](const sim::Message& a, const sim::Message& b) { return a.poll < b.poll; });
    Verdict verdict = Verdict::Go;
    for (const sim::Message& m : due) {
        // Noted before the delivery, so a message whose handler stops the wait is not delivered
        // again by the next poll or dbsqlok.
        p.polls_delivered = m.poll;
        verdict = deliver(p.handle, m);
        if (verdict != Verdict::Go) break;
    }
    return verdict;
}

// A failed wait: the command is cancelled, or stays pending for a later
// dbsqlok.
RETCODE failed_wait(Process& p, Verdict verdict) {
    if (verdict == Verdict::Cancel) {
        p.exchange.cancel();
        p.stage = Stage::Idle;
    }
    return FAIL;
}

}  // namespace

// Readiness is stored before the messages go out, so the caller has it whatever the verdict.
// Messages of earlier polls that a stopped delivery left over are picked up too, since the range
// runs up to the number of polls made.
Verdict poll_reply(Process& p, bool* ready) {
    *ready = p.exchange.poll(GetTickCount());
    return deliver_polls(p, p.exchange.polls_made());
}

// Order matters: start_command resets the state of the last command before the server is asked and
// the Send messages reach the handlers.
Verdict send_batch(Process& p, Call& call) {
    call.detail.text += " batch " + shown_batch(p.buffer);
    start_command(p);
    return send_request(p, batch_reply(p, batch_of(p.buffer)));
}

// The second half of a command, shared by dbsqlexec and dbsqlok: wait for the reply, deliver its
// messages, then fail on its error or open its results. Success moves the stage on to Executed, so
// a second dbsqlok for the same send is a usage error.
RETCODE complete(Process& p, Call& call) {
    if (p.stage != Stage::Sent) {
        usage_error(p.handle, "no command was sent");
        return FAIL;
    }
    if (p.exchange.pending() && !p.exchange.poll(GetTickCount())) {
        // Waiting: whatever the polls would have brought comes now.
        call.detail.text += " before ready";
        // INT32_MAX as the limit makes every poll message not yet delivered due. If no handler
        // stops the wait, the reply is then processed at once, without sleeping.
        const Verdict verdict = deliver_polls(p, INT32_MAX);
        if (verdict != Verdict::Go) return failed_wait(p, verdict);
    }
    const sim::Reply& reply = p.exchange.reply();
    const std::vector<sim::Message> messages = p.exchange.messages(sim::Phase::Execute);
    // The counter moves on before each delivery, so a retry resumes behind the message that
    // stopped it. If the second of three messages ends the call with the command still pending,
    // the next dbsqlok starts at the third.
    while (p.execute_delivered < messages.size()) {
        const Verdict verdict = deliver(p.handle, messages[p.execute_delivered++]);
        if (verdict != Verdict::Go) return failed_wait(p, verdict);
    }
    // A parse error takes precedence over an execution error when the reply has both.
    const std::optional<sim::Error>& error = reply.parse_error ? reply.parse_error : reply.error;
    if (error) {
        // The verdict is not looked at: a server error fails the call and ends the command
        // whatever the handler answers.
        deliver(p.handle, message_of(*error, sim::Phase::Execute));
        p.exchange.cancel();
        p.stage = Stage::Idle;
        return FAIL;
    }
    p.exchange.start_results();
    p.stage = Stage::Executed;
    p.new_timestamp = reply.new_timestamp;
    return SUCCEED;
}

namespace {

// dbfcmd's conversions; false for one it does not know.
bool format_command(std::string& out, const char* format, va_list args) {
    // On false, `out` may already hold the text before the bad conversion, so callers must go by
    // the answer and not by the text.
    for (const char* c = format; *c; ++c) {
        if (*c != '%') {
            out += *c;
            continue;
        }
        // A lone % at the end moves onto the closing NUL, which falls to the default case and
        // fails before the loop could step past the end. The same holds for a trailing %l.
        ++c;
        const bool wide = *c == 'l';
        if (wide) ++c;
        // Room for the longest 64-bit value, 20 characters with its sign, and the NUL.
        char number[24];
        switch (*c) {
            case '%':
                if (wide) return false;
                out += '%';
                break;
            case 's': {
                if (wide) return false;
                const char* text = va_arg(args, const char*);
                if (!text) return false;
                out += text;
                break;
            }
            // The short form is read as int, as variadic arguments are promoted, and then narrowed
            // to 16 bits: 40000 prints as -25536.
            case 'd':
            case 'i':
                if (wide) std::snprintf(number, sizeof number, "%ld", static_cast<long>(va_arg(args, long)));
                else std::snprintf(number, sizeof number, "%d", static_cast<int16_t>(va_arg(args, int)));
                out += number;
                break;
            // Narrowed without a sign: 65537 prints as 1, and -1 as 65535.
            case 'u':
                if (wide) std::snprintf(number, sizeof number, "%lu", va_arg(args, unsigned long));
                else std::snprintf(number, sizeof number, "%u", static_cast<uint16_t>(va_arg(args, unsigned)));
                out += number;
                break;
            default:
                return false;
        }
    }
    return true;
}

RETCODE set_option(const char* name, DBPROC dbproc, int16_t option, const char* param, bool set) {
    const std::string detail = args(dbproc, std::to_string(option) + ", " + quoted(param));
    return on_process(name, dbproc, detail, FAIL, [&](Process& p, Call&) -> RETCODE {
        if (!known_option(option)) {
            usage_error(dbproc, "unknown option " + std::to_string(option));
            return FAIL;
        }
        // A NULL parameter is stored as an empty text, since a string cannot be built from NULL.
        // Whether the value is used is decided in batch_of.
        append(p, Piece{true, option, set, param ? param : ""});
        return SUCCEED;
    });
}

}  // namespace

}  // namespace dblib::detail

using namespace dblib::detail;

// C. Command buffer, execution, cancel.

DBLIB_API RETCODE dbcmd(DBPROC dbproc, const char* text) noexcept {
    return on_process("dbcmd", dbproc, args(dbproc, quoted(text)), FAIL, [&](Process& p, Call&) -> RETCODE {
        if (!text) {
            usage_error(dbproc, "no text");
            return FAIL;
        }
        append(p, Piece{false, 0, true, text});
        return SUCCEED;
    });
}

DBLIB_API RETCODE dbfcmd(DBPROC dbproc, const char* format, ...) noexcept {
    // The text is formatted before on_process because the variable arguments can be read only in
    // this function, not in the lambda, and because the journal detail includes the formatted
    // text.
    std::string text;
    bool formatted = false;
    if (format) {
        va_list list;
        va_start(list, format);
        formatted = format_command(text, format, list);
        va_end(list);
    }
    const std::string detail = args(dbproc, quoted(format)) + (formatted ? " -> " + quoted(text.c_str()) : "");
    return on_process("dbfcmd", dbproc, detail, FAIL, [&](Process& p, Call&) -> RETCODE {
        if (!formatted) {
            usage_error(dbproc, format ? "a conversion it cannot format, or a NULL text" : "no format");
            return FAIL;
        }
        append(p, Piece{false, 0, true, text});
        return SUCCEED;
    });
}

DBLIB_API RETCODE dbsetopt(DBPROC dbproc, int16_t option, const char* param) noexcept {
    return set_option("dbsetopt", dbproc, option, param, true);
}

DBLIB_API RETCODE dbclropt(DBPROC dbproc, int16_t option, const char* param) noexcept {
    return set_option("dbclropt", dbproc, option, param, false);
}

// Returns after the Send messages, without looking at the reply's outcome. A batch the server
// fails can thus succeed here and fail in dbsqlok.
DBLIB_API RETCODE dbsqlsend(DBPROC dbproc) noexcept {
    return on_process("dbsqlsend", dbproc, args(dbproc), FAIL, [&](Process& p, Call& call) -> RETCODE {
        if (!leave_unread_results(p)) return FAIL;
        return send_batch(p, call) == Verdict::Go ? SUCCEED : FAIL;
    });
}

DBLIB_API RETCODE dbsqlexec(DBPROC dbproc) noexcept {
    return on_process("dbsqlexec", dbproc, args(dbproc), FAIL, [&](Process& p, Call& call) -> RETCODE {
        if (!leave_unread_results(p)) return FAIL;
        const Verdict verdict = send_batch(p, call);
        // After a verdict other than Cancel the command is still Sent, so the caller may follow
        // this failed dbsqlexec with dbsqlok.
        if (verdict != Verdict::Go) return failed_wait(p, verdict);
        return complete(p, call);
    });
}

DBLIB_API DBBOOL dbapi_reply_ready(DBPROC dbproc) noexcept {
    return on_process("dbapi_reply_ready", dbproc, args(dbproc), DBBOOL{0}, [&](Process& p, Call&) -> DBBOOL {
        // With nothing awaited the answer is yes, and no poll is made or counted.
        if (p.stage != Stage::Sent || !p.exchange.pending()) return 1;
        // A poll's messages do not change whether the reply is ready.
        bool ready = false;
        poll_reply(p, &ready);
        return ready ? 1 : 0;
    });
}

DBLIB_API RETCODE dbsqlok(DBPROC dbproc) noexcept {
    return on_process("dbsqlok", dbproc, args(dbproc), FAIL, [&](Process& p, Call& call) -> RETCODE {
        return complete(p, call);
    });
}

DBLIB_API RETCODE dbcancel(DBPROC dbproc) noexcept {
    return on_process("dbcancel", dbproc, args(dbproc), FAIL, [&](Process& p, Call&) -> RETCODE {
        const bool open = p.stage != Stage::Idle && p.stage != Stage::Done;
        if (open) {
            record(sim::JournalEntry::Kind::Cancel, dbproc, "", p.exchange.pending() ? "pending reply" : "results");
            // A failing cancel leaves the command as it was.
            if (deliver_all(dbproc, p.exchange.messages(sim::Phase::Cancel)) != Verdict::Go) return FAIL;
            // An error scripted for the cancel itself also leaves the stage and the buffer
            // untouched, so the results remain readable.
            if (const std::optional<sim::Error>& error = p.exchange.reply().cancel_error) {
                deliver(dbproc, message_of(*error, sim::Phase::Cancel));
                return FAIL;
            }
        }
        // Reached with no open command as well. Text appended but not yet sent is then marked for
        // clearing at the next append, and a remote procedure call still being built is dropped.
        p.exchange.cancel();
        p.stage = Stage::Idle;
        p.buffer_sent = true;
        p.rpc.reset();
        return SUCCEED;
    });
}
