// The runtime requests: start, the settings, the call of a section of a
// package and stop, and the package definitions the server holds.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cae/cae_internal.h"

namespace cae::detail {

namespace {

using Definitions = std::map<std::pair<std::string, int>, SectionDefinition>;

// Both ends are inclusive, so 3 to 7 fills five sections, and first equal to last defines one.
// Defining a section again replaces its earlier entry.
void define(Definitions& all, const char* package, int first, int last, SectionDefinition definition) {
    for (int section = first; section <= last; ++section) all[{package, section}] = definition;
}

// The sections as the packages declare them; QSIBM4's cursor slots hold
// their cursors over a COMMIT, its positioned ones are named CurCursor1 to
// CurCursor5.
Definitions make_definitions() {
    // These names have static storage, so a definition can keep the bare pointer after this
    // function returns. They are also what positioned_section() compares with the name in a WHERE
    // CURRENT OF clause, ignoring case.
    static const char* const cursor_names[] = {"CurCursor1", "CurCursor2", "CurCursor3", "CurCursor4", "CurCursor5"};
    Definitions all;
    const SectionDefinition cursor{SectionKind::Cursor, false, false, ""};
    define(all, "QSIBM1", 0, 0, {SectionKind::Transaction, false, false, ""});
    define(all, "QSIBM1", 1, 1, {SectionKind::Prepared, false, false, ""});
    define(all, "QSIBM1", 2, 2, cursor);
    define(all, "QSIBM2", 1, 18, cursor);
    define(all, "QSIBM3", 1, 1, cursor);
    define(all, "QSIBM3", 2, 2, {SectionKind::Immediate, false, false, ""});
    define(all, "QSIBM3", 3, 7, cursor);
    define(all, "QSIBM4", 1, 1, {SectionKind::Prepared, false, false, ""});
    // Slot 0 becomes section 2 with CurCursor1 and slot 4 becomes section 6 with CurCursor5.
    // positioned_section() searches exactly sections 2 to 6, so moving this range means changing
    // that loop as well.
    for (int slot = 0; slot < 5; ++slot)
        define(all, "QSIBM4", 2 + slot, 2 + slot, {SectionKind::Cursor, true, false, cursor_names[slot]});
    // Both flags are set here, so execute() accepts these sections although their kind is Cursor.
    // They have no cursor name, which means a positioned statement cannot name them.
    define(all, "QSIBM4", 7, 11, {SectionKind::Cursor, true, true, ""});
    define(all, "QSIBM5", 1, 3, cursor);
    return all;
}

}  // namespace

// Returns nullptr for a pair no package declares, which run() turns into CAE_ERR_SECTION. A found
// pointer stays valid for the rest of the program, because the table is built once on first use
// and not changed afterwards; Call keeps it in definition_ for that reason.
const SectionDefinition* section_definition(const std::string& package, int section) {
    static const Definitions all = make_definitions();
    auto it = all.find({package, section});
    return it == all.end() ? nullptr : &it->second;
}

}  // namespace cae::detail

using namespace cae::detail;

namespace {

// Strips blanks and NULs from the end only, the padding of fixed-length fields: "QSIBM4  " becomes
// "QSIBM4". Leading and inner blanks stay, and a text of nothing but padding becomes empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// The name is the call's journal entry and also the key run() passes to fault(), so changing a
// string here changes which faults apply. An unknown type still gets a name, because its refusal
// is journaled too.
const char* call_name(uint16_t call_type) {
    switch (call_type) {
        case CAE_CALL_CLOSE: return "4 close";
        case CAE_CALL_COMMIT: return "4 commit";
        case CAE_CALL_DESCRIBE: return "4 describe";
        case CAE_CALL_EXECUTE_IMMEDIATE: return "4 execute_immediate";
        case CAE_CALL_EXECUTE: return "4 execute";
        case CAE_CALL_FETCH: return "4 fetch";
        case CAE_CALL_OPEN: return "4 open";
        case CAE_CALL_PREPARE: return "4 prepare";
        case CAE_CALL_ROLLBACK: return "4 rollback";
        default: return "4 call";
    }
}

// Markers of a statement text, those in quoted literals left out.
size_t marker_count(const std::string& text) {
    // Tracks the quote character that opened the current literal, so the other kind of quote
    // inside it has no effect. A doubled quote closes and at once reopens the literal, which keeps
    // the state right. "a = ? and b = 'it''s ?'" counts 1.
    size_t count = 0;
    char quote = 0;
    for (char ch : text) {
        if (quote) quote = ch == quote ? 0 : quote;
        else if (ch == '\'' || ch == '"') quote = ch;
        else if (ch == '?') ++count;
    }
    return count;
}

// A result without columns or rows still makes a query. answer() relies on this when it adds one
// bare result for an unmatched SELECT.
bool is_query(const sim::Reply& reply) { return !reply.results.empty(); }

// The server's answer to a text.  Under lenient matching an unmatched text
// is answered as if scripted empty: a SELECT with an empty result without
// columns, anything else with 0 rows.
std::shared_ptr<const sim::Reply> answer(const Connection& c, const std::string& text) {
    sim::Server* s = server();
    std::shared_ptr<const sim::Reply> reply = s->respond_shared(c.session, kFace, text);
    // Only the server's own unmatched error is replaced under lenient matching. An error with any
    // other number is passed on, so scripted refusals still reach the program.
    if (!s->lenient() || !reply->error || reply->error->number != s->unmatched_error_number) return reply;
    auto empty = std::make_shared<sim::Reply>();
    // rfind() with position 0 tests only the start of the text, so this is a prefix check. The one
    // added result is what makes open() accept the text as a query and ran() refuse it.
    if (lower(sim::fold_white_space(text)).rfind("select", 0) == 0) empty->results.emplace_back();
    return empty;
}

// The reply of one execution: PREPARE's for the first, a fresh answer for
// every later one.
std::shared_ptr<const sim::Reply> execution_reply(const Connection& c, Section& section) {
    // PREPARE has already asked the server once, so using its reply here keeps the first execution
    // from asking a second time. With PREPARE, OPEN, CLOSE, OPEN the server is asked twice: at
    // PREPARE and at the second OPEN.
    if (!section.reply_used && section.reply) {
        section.reply_used = true;
        return section.reply;
    }
    section.reply_used = true;
    return answer(c, section.text);
}

// A refusal a reply carries for its execution.
const sim::Error* refusal_of(const sim::Reply& reply) {
    // A parse error goes before an execution error when a reply carries both. PREPARE reports only
    // the parse error itself, so reply.error first shows up when the statement is opened or
    // executed.
    if (reply.parse_error) return &*reply.parse_error;
    if (reply.error) return &*reply.error;
    return nullptr;
}

// Gives type, then length, then " ind" when an indicator address is present, so type 452 with
// length 10 shows as "452/10" or "452/10 ind".
std::string shown_variable(const Variable& v) {
    return std::to_string(v.type) + "/" + std::to_string(v.length) + (v.indicator ? " ind" : "");
}

std::string shown_descriptor(uint16_t id, const Descriptor& d) {
    std::string text = "d" + std::to_string(id) + "(stmt " + std::to_string(d.statement_number) + ":";
    for (const Variable& v : d.variables) text += " " + shown_variable(v);
    return text + ")";
}

// The work of one call, its SQLCA and journal entry.  A request started
// without an SQLCA runs on one of the call's own, which the journal shows.
class Call {
public:
    // The initializers run in the order the members are declared at the end of the class. own_ has
    // to stay ahead of sqlca_ there, and request_ ahead of both uses, since sqlca_ is chosen from
    // the request or points at own_.
    Call(uint16_t type, uint16_t section, uint16_t input, uint16_t output)
        : type_(type), number_(section), input_(input), output_(output), request_(request()),
          sqlca_(request_.sqlca ? request_.sqlca : &own_) {
        detail_ = request_.package + " s" + std::to_string(section);
    }
    // Writes the journal entry on destruction, so each early return in run() and the handlers is
    // journaled with the SQLCODE it set. Handlers therefore only add to detail_ and inputs_ and do
    // not record anything themselves.
    ~Call() {
        if (sqlca_) {
            detail_ += " -> " + std::string(sqlca_->sqlstate, sizeof sqlca_->sqlstate);
            if (sqlca_->sqlerrd[2] != 0) detail_ += ", rows " + std::to_string(sqlca_->sqlerrd[2]);
            if (sqlca_->sqlwarn[1] == 'W') detail_ += ", cut";
        }
        record(call_name(type_), std::move(detail_), sqlca_ ? sqlca_->sqlcode : 0, std::move(inputs_));
    }
    // A copy would journal the same call twice, and its sqlca_ could point at the own_ of the
    // object it was copied from.
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The checks go from the outside in: server, fault, connection, package, section, descriptors.
    // The first that fails decides the SQLCODE, so their order is visible to the program. The
    // handlers rely on connection_, definition_ and section_ being set and on the named
    // descriptors existing.
    void run() {
        // Comes before any check, since fail() and the warnings write into this SQLCA and the
        // destructor reads it even when the call is refused at once.
        begin_sqlca(sqlca_);
        if (!server()) return fail(sqlca_, CAE_ERR_NO_SERVER);
        // Looked up before the connection, so a fault can hit a call that has no database yet. The
        // call then ends without touching a section or the transaction state.
        if (std::optional<sim::Error> error = fault(call_name(type_))) {
            note("fault");
            return fail(sqlca_, *error);
        }
        connection_ = connection();
        if (!connection_) return fail(sqlca_, CAE_ERR_NO_DATABASE, {}, "08003");
        if (!package_bound()) return;
        definition_ = section_definition(request_.package, number_);
        if (!definition_) return fail(sqlca_, CAE_ERR_SECTION, {request_.package, std::to_string(number_)});
        if (!descriptors_allocated()) return;
        // The section belongs to the connection, not to the request. That is how a statement
        // prepared in one request can be opened, fetched and closed in later ones.
        section_ = &connection_->sections[request_.package][number_];
        dispatch();
    }

private:
    void note(const std::string& text) { detail_ += ", " + text; }

    // A package counts as bound when the creator matches, the name is in the token table and the
    // database does not list it as unbound. Its token is compared after that, so a missing package
    // is reported as missing and not as a token mismatch.
    bool package_bound() {
        const sim::ClientDatabase* database = client_database(connection_->database);
        const CaePackageToken* known = nullptr;
        // With another creator the table is not searched and known stays null, which ends in the
        // same package-not-found error as an unknown name. Table entries are trimmed because the
        // request's names were trimmed at start.
        if (request_.creator == trimmed(CAE_PACKAGE_CREATOR))
            for (const CaePackageToken& p : cae_package_tokens)
                if (trimmed(p.package) == request_.package) known = &p;
        const bool unbound = !known || (database && std::find(database->unbound.begin(), database->unbound.end(),
                                                              request_.package) != database->unbound.end());
        if (unbound) {
            fail(sqlca_, CAE_ERR_PACKAGE_NOT_FOUND, {request_.creator + "." + request_.package}, "51002");
            return false;
        }
        // The table's token is the default, and a token the database sets for this package
        // replaces it. known is not null here because the unbound branch has returned.
        std::string bound = known->token;
        if (database)
            if (auto it = database->package_tokens.find(request_.package); it != database->package_tokens.end())
                bound = it->second;
        if (bound != request_.token) {
            fail(sqlca_, CAE_ERR_TOKEN_MISMATCH, {request_.package, request_.token, bound}, "51003");
            return false;
        }
        return true;
    }

    // NONE is accepted because many calls use no descriptor. The caller's descriptor counts as
    // known only once cae_rt_use_descriptor() has stored an SQLDA that is not null; other numbers
    // must have been allocated in this request.
    bool descriptor_known(uint16_t id) const {
        if (id == CAE_DESCRIPTOR_NONE) return true;
        if (id == CAE_DESCRIPTOR_CALLER) return request_.sqlda != nullptr;
        return request_.descriptors.count(id) != 0;
    }

    bool descriptors_allocated() {
        // Input and output are both checked before any handler runs. output_variables() depends on
        // it: its at() finds descriptor 2 and its SQLDA pointer is not null.
        for (uint16_t id : {input_, output_})
            if (!descriptor_known(id)) {
                violation("call names descriptor " + std::to_string(id) + ", which the request did not define");
                fail(sqlca_, CAE_ERR_DESCRIPTOR);
                return false;
            }
        return true;
    }

    bool kind_takes(std::initializer_list<SectionKind> kinds) {
        if (std::find(kinds.begin(), kinds.end(), definition_->kind) != kinds.end()) return true;
        fail(sqlca_, CAE_ERR_WRONG_KIND);
        return false;
    }

    // An empty text is the mark of an unprepared section. prepare() clears the text first and
    // stores it again only on success.
    bool prepared() {
        if (!section_->text.empty()) return true;
        violation(request_.package + " section " + std::to_string(number_) + " has no prepared statement");
        fail(sqlca_, CAE_ERR_NOT_PREPARED);
        return false;
    }

    void dispatch() {
        switch (type_) {
            case CAE_CALL_PREPARE: return prepare();
            case CAE_CALL_DESCRIBE: return describe();
            case CAE_CALL_OPEN: return open();
            case CAE_CALL_FETCH: return fetch();
            case CAE_CALL_CLOSE: return close();
            case CAE_CALL_EXECUTE: return execute();
            case CAE_CALL_EXECUTE_IMMEDIATE: return execute_immediate();
            case CAE_CALL_COMMIT: return end_work(true);
            case CAE_CALL_ROLLBACK: return end_work(false);
            default:
                violation("call type " + std::to_string(type_) + " is unknown");
                return fail(sqlca_, CAE_ERR_PROTOCOL);
        }
    }

    bool statement_text() {
        note("text " + quoted(request_.text));
        // Tests the flag and not the text, so an empty statement that was set passes while a
        // missing one is a protocol error.
        if (request_.text_set) return true;
        violation("call " + std::to_string(type_) + " without a statement text");
        fail(sqlca_, CAE_ERR_PROTOCOL);
        return false;
    }

    void prepare() {
        if (!kind_takes({SectionKind::Prepared, SectionKind::Cursor}) || !statement_text()) return;
        // An open cursor still reads from the reply of the old statement, so it must be closed
        // before its section takes a new one. The old statement stays usable after this refusal.
        if (section_->open) {
            violation("PREPARE into " + request_.package + " section " + std::to_string(number_) +
                      ", whose cursor is open");
            return fail(sqlca_, CAE_ERR_CURSOR_OPEN);
        }
        // Cleared before the server is asked, so a parse error leaves the section unprepared and a
        // later OPEN or EXECUTE cannot run the previous statement by mistake.
        section_->text.clear();
        note_statement(request_.package, number_, type_, request_.text);
        section_->reply = answer(*connection_, request_.text);
        // Marks the new reply as unspent, which lets execution_reply() hand it to the first OPEN
        // or EXECUTE. DESCRIBE reads the reply without spending it.
        section_->reply_used = false;
        if (section_->reply->parse_error) return fail(sqlca_, *section_->reply->parse_error);
        section_->text = request_.text;
    }

    void describe() {
        if (!kind_takes({SectionKind::Prepared, SectionKind::Cursor}) || !prepared()) return;
        CaeSqlda* sqlda = request_.sqlda;
        if (output_ != CAE_DESCRIPTOR_CALLER || !sqlda) {
            violation("DESCRIBE into descriptor " + std::to_string(output_) + ", not the caller's SQLDA");
            return fail(sqlca_, CAE_ERR_DESCRIPTOR);
        }
        const sim::Reply& reply = *section_->reply;
        static const std::vector<sim::Column> none;
        // A statement that is no query describes as zero columns, so SQLD 0 tells the program to
        // execute it rather than open a cursor.
        const std::vector<sim::Column>& columns = is_query(reply) ? reply.results.front().columns : none;
        // Set before the size check so the caller learns how many entries it needs. With 5 columns
        // and SQLN 3, SQLD becomes 5, the call fails and no SQLVAR is written; the program can
        // allocate 5 and describe again.
        sqlda->sqld = static_cast<int16_t>(columns.size());
        note("sqld " + std::to_string(columns.size()));
        if (static_cast<int>(columns.size()) > sqlda->sqln) return fail(sqlca_, CAE_ERR_SQLDA_TOO_SMALL);
        for (size_t i = 0; i < columns.size(); ++i) {
            CaeSqlvar& var = sqlda->sqlvar[i];
            var.sqltype = sql_type_of(columns[i]);
            var.sqllen = sql_length_of(columns[i]);
            // A name longer than the field is cut, and a shorter one is padded with blanks. The
            // length holds the bytes copied, so the padding is not part of the name.
            const size_t n = std::min(columns[i].name.size(), sizeof var.sqlname.data);
            std::memset(var.sqlname.data, ' ', sizeof var.sqlname.data);
            std::memcpy(var.sqlname.data, columns[i].name.data(), n);
            var.sqlname.length = static_cast<int16_t>(n);
        }
        // Done last, so the SQLDA is already complete when the positive statement type is reported
        // as the SQLCODE.
        if (reply.statement_type && *reply.statement_type > 0) fail(sqlca_, *reply.statement_type);
    }

    // The values of descriptor 1 into inputs_; false (SQLCODE set) when a
    // variable holds no value of its type.
    bool read_inputs() {
        auto it = request_.descriptors.find(CAE_DESCRIPTOR_INPUT);
        // A call that does not name descriptor 1 has no inputs, which is no error here. open()
        // then compares the count with the markers.
        if (input_ != CAE_DESCRIPTOR_INPUT || it == request_.descriptors.end()) return true;
        note(shown_descriptor(CAE_DESCRIPTOR_INPUT, it->second));
        for (size_t i = 0; i < it->second.variables.size(); ++i) {
            // Markers are numbered from 1 while the variables are indexed from 0, so variable 0 is
            // journaled as ":1". Values read before a failing one stay in inputs_ and are
            // journaled with the error.
            const std::string marker = ":" + std::to_string(i + 1);
            std::optional<sim::Value> value = read_input(it->second.variables[i]);
            if (!value) {
                fail(sqlca_, CAE_ERR_CONVERSION, {marker});
                return false;
            }
            inputs_.push_back({marker, *value});
        }
        return true;
    }

    void open() {
        if (!kind_takes({SectionKind::Cursor}) || !prepared()) return;
        if (section_->open) return fail(sqlca_, CAE_ERR_CURSOR_OPEN);
        if (!read_inputs()) return;
        // A differing count is recorded as a violation, but the OPEN goes on and its SQLCODE is
        // decided by the reply.
        if (inputs_.size() != marker_count(section_->text))
            violation("OPEN of " + quoted(section_->text) + " with " + std::to_string(inputs_.size()) +
                      " input variables for " + std::to_string(marker_count(section_->text)) + " markers");
        std::shared_ptr<const sim::Reply> reply = execution_reply(*connection_, *section_);
        if (const sim::Error* refusal = refusal_of(*reply)) return fail(sqlca_, *refusal);
        if (!is_query(*reply)) return fail(sqlca_, CAE_ERR_NOT_QUERY);
        // The first result can carry an error of its own even when the reply as a whole has none.
        // Checking it before the cursor is set up leaves the section closed on failure.
        if (reply->results.front().error) return fail(sqlca_, *reply->results.front().error);
        // The exchange is brought to its first result before the section is marked open, as
        // fetch() reads rows from it straight away. after_end is reset because the section may
        // have reached the end in an earlier use.
        section_->cursor = sim::Exchange(reply);
        section_->cursor.send();
        section_->cursor.poll();
        section_->cursor.start_results();
        section_->open = true;
        section_->after_end = false;
        set_warnings(*reply);
    }

    // The variables a FETCH writes: descriptor 2's, or the caller's SQLDA's.
    bool output_variables(std::vector<Variable>* variables) {
        if (output_ == CAE_DESCRIPTOR_OUTPUT) {
            const Descriptor& d = request_.descriptors.at(CAE_DESCRIPTOR_OUTPUT);
            note(shown_descriptor(CAE_DESCRIPTOR_OUTPUT, d));
            *variables = d.variables;
            return true;
        }
        if (output_ == CAE_DESCRIPTOR_CALLER) {
            const CaeSqlda& sqlda = *request_.sqlda;
            note("sqlda(sqld " + std::to_string(sqlda.sqld) + ", sqln " + std::to_string(sqlda.sqln) + ")");
            // The loop below reads SQLD entries of an array the caller sized by SQLN, so a larger
            // SQLD would run past its end. SQLD 0 passes and gives no variables.
            if (sqlda.sqld > sqlda.sqln || sqlda.sqld < 0) {
                violation("FETCH into an SQLDA whose SQLD is above its SQLN");
                fail(sqlca_, CAE_ERR_SQLDA_TOO_SMALL);
                return false;
            }
            for (int i = 0; i < sqlda.sqld; ++i) {
                const CaeSqlvar& var = sqlda.sqlvar[i];
                variables->push_back({var.sqltype, var.sqllen, var.sqldata, var.sqlind, true});
            }
            return true;
        }
        violation("FETCH without an output descriptor");
        fail(sqlca_, CAE_ERR_DESCRIPTOR);
        return false;
    }

    void fetch() {
        if (!kind_takes({SectionKind::Cursor})) return;
        if (!section_->open) return fail(sqlca_, CAE_ERR_CURSOR_NOT_OPEN);
        std::vector<Variable> variables;
        if (!output_variables(&variables)) return;
        const sim::Error* failure = nullptr;
        // The row is looked at before it is taken, so an error or the end of the data can be told
        // apart first. failure is tested before row for that reason.
        const sim::Row* row = section_->cursor.peek_row(&failure);
        if (failure) return fail(sqlca_, *failure);
        if (!row) {
            // The cursor stays open at the end, so the program still has to close it. The flag
            // stops a positioned statement from working on the last row that was fetched.
            section_->after_end = true;
            return fail(sqlca_, CAE_NOT_FOUND);
        }
        // From here the row counts as fetched. If a column fails to convert, the next FETCH
        // continues with the following row and the variables written so far keep their new values.
        section_->cursor.take_row();
        const std::vector<sim::Column>& columns = section_->cursor.result()->columns;
        // Columns beyond the variables are dropped with a note in the journal, and variables
        // beyond the columns are left as they were. Neither changes the SQLCODE.
        if (variables.size() < columns.size())
            note(std::to_string(columns.size()) + " columns into " + std::to_string(variables.size()) + " variables");
        for (size_t i = 0; i < variables.size() && i < columns.size(); ++i)
            if (!write_column(variables[i], (*row)[i], columns[i])) return;
        note("row " + std::to_string(section_->cursor.rows_taken()));
    }

    bool write_column(const Variable& variable, const sim::Value& value, const sim::Column& column) {
        // A NULL can only be told through an indicator. Without one the fetch fails, or under
        // lenient_null goes on with the variable unchanged.
        if (value.is_null() && !variable.indicator) {
            if (current_fidelity().lenient_null) return true;
            violation("NULL of column " + quoted(column.name) + " fetched into a variable without indicator");
            fail(sqlca_, CAE_ERR_NULL_NO_INDICATOR, {column.name});
            return false;
        }
        bool cut = false;
        if (const int32_t error = write_output(variable, value, column, &cut); error != 0) {
            fail(sqlca_, error, {column.name});
            return false;
        }
        // A cut value is a warning and not an error, so the remaining columns are still written.
        // The destructor reads the same warning to add "cut" to the journal.
        if (cut) set_warning(sqlca_, 1);
        return true;
    }

    void close() {
        if (!kind_takes({SectionKind::Cursor})) return;
        if (section_->open) {
            // The statement text stays, so the cursor can be opened again without another PREPARE.
            // Its reply was spent by the first OPEN, so the next one asks the server again.
            section_->open = false;
            return;
        }
        if (!current_fidelity().lenient_close) fail(sqlca_, CAE_ERR_CURSOR_NOT_OPEN);
    }

    // The section a "WHERE CURRENT OF name" ending the text names: 0 when
    // the text names no cursor, -1 when no section declares *name.
    int positioned_section(std::string* name) const {
        // The search runs on a lowered copy, while the name is cut from the original text at the
        // same offset, so lower() has to keep the length. rfind() takes the last match, as the
        // clause ends the statement.
        const std::string text = lower(section_->text);
        const std::string key = "where current of ";
        const size_t at = text.rfind(key);
        if (at == std::string::npos) return 0;
        *name = trimmed(section_->text.substr(at + key.size()));
        const auto in_name = [](unsigned char ch) { return std::isalnum(ch) || ch == '_'; };
        // Anything other than letters, digits and underscores after the clause means it does not
        // end the text, as in "where current of C1 and x". Such a text runs as an ordinary
        // statement.
        if (name->empty() || !std::all_of(name->begin(), name->end(), in_name)) return 0;
        for (int section = 2; section <= 6; ++section)
            if (lower(section_definition("QSIBM4", section)->cursor) == lower(*name)) return section;
        return -1;
    }

    // The row a positioned statement works on; false (SQLCODE set) when
    // its cursor is on none.
    bool positioned_row() {
        std::string name;
        const int target = positioned_section(&name);
        if (target == 0) return true;
        if (target < 0) {
            fail(sqlca_, CAE_ERR_CURSOR_NOT_OPEN, {name});
            return false;
        }
        // The cursor is looked up in QSIBM4 whatever package the executing section is in, because
        // only that package declares cursor names.
        Section& cursor = connection_->sections["QSIBM4"][target];
        if (!cursor.open) {
            fail(sqlca_, CAE_ERR_CURSOR_NOT_OPEN);
            return false;
        }
        const sim::Row* row = cursor.cursor.last_row();
        // An open cursor is on no row before its first FETCH, when there is no last row, or after
        // a FETCH has met the end.
        if (!row || cursor.after_end) {
            fail(sqlca_, CAE_ERR_NOT_ON_ROW);
            return false;
        }
        note("on row " + std::to_string(cursor.cursor.rows_taken()) + " of section " + std::to_string(target));
        // The current row goes to the journal as "row:1", "row:2" and so on, which shows the
        // values the positioned statement worked on and keeps them apart from markers such as
        // ":1".
        for (size_t i = 0; i < row->size(); ++i) inputs_.push_back({"row:" + std::to_string(i + 1), (*row)[i]});
        return true;
    }

    void execute() {
        if (definition_->kind != SectionKind::Prepared && !definition_->executes) {
            fail(sqlca_, CAE_ERR_WRONG_KIND);
            return;
        }
        if (!prepared()) return;
        note("text " + quoted(section_->text));
        // The cursor is checked before the reply is taken, so a statement refused for its position
        // leaves PREPARE's reply for the next EXECUTE.
        if (!positioned_row()) return;
        std::shared_ptr<const sim::Reply> reply = execution_reply(*connection_, *section_);
        ran(*reply);
    }

    void execute_immediate() {
        if (!kind_takes({SectionKind::Immediate}) || !statement_text()) return;
        note_statement(request_.package, number_, type_, request_.text);
        // The text goes to the server directly and nothing is kept in the section, so each call
        // must bring its own text.
        ran(*answer(*connection_, request_.text));
    }

    // The outcome of a statement without a cursor.
    void ran(const sim::Reply& reply) {
        // A refusal or a query returns before the row count and the uncommitted flag are set, so
        // only a statement that ran marks the connection as having open work. One that changed 0
        // rows marks it too.
        if (const sim::Error* refusal = refusal_of(reply)) return fail(sqlca_, *refusal);
        if (is_query(reply)) return fail(sqlca_, CAE_ERR_QUERY);
        sqlca_->sqlerrd[2] = static_cast<int32_t>(reply.rows_affected);
        set_warnings(reply);
        connection_->uncommitted = true;
    }

    // The warning characters a rule scripts by number ("13": SQLWARN[1] and [3]).
    void set_warnings(const sim::Reply& reply) {
        // Each character stands for one position, and characters outside 1 to 9 are skipped.
        for (char digit : reply.warnings)
            if (digit >= '1' && digit <= '9') set_warning(sqlca_, digit - '0');
    }

    void end_work(bool commit) {
        if (!kind_takes({SectionKind::Transaction})) return;
        sim::Server* s = server();
        const std::optional<sim::Error> error =
            commit ? s->commit(connection_->session, kFace) : s->rollback(connection_->session, kFace);
        // When the server refuses, the cursors stay open and the work still counts as uncommitted,
        // so the program can try again or roll back.
        if (error) return fail(sqlca_, *error);
        // The second argument is true only for a COMMIT while commit_closes_held is off. A
        // ROLLBACK passes false in every case.
        close_cursors(*connection_, commit && !current_fidelity().commit_closes_held);
        connection_->uncommitted = false;
    }

    uint16_t type_, number_, input_, output_;
    Request& request_;
    CaeSqlca own_{};
    CaeSqlca* sqlca_;
    std::string detail_;
    std::vector<sim::Input> inputs_;
    Connection* connection_ = nullptr;
    const SectionDefinition* definition_ = nullptr;
    Section* section_ = nullptr;
};

// The entry points still journal their call when this returns false, so a misplaced request is
// visible both as a violation and as an entry.
bool in_request(const char* what) {
    if (request().started) return true;
    violation(std::string(what) + " outside a started request");
    return false;
}

}  // namespace

void cae_rt_start(const char* program_id, void*, CaeSqlca* sqlca) {
    server();
    Request& r = request();
    if (r.started) violation("start inside a started request");
    // Everything from an earlier request is dropped, including its text and descriptors. The
    // nesting check must come first because it reads the started flag this line resets.
    r = Request{};
    r.started = true;
    // Only the pointer is kept and each call of the request writes through it, so the SQLCA must
    // live until the stop.
    r.sqlca = sqlca;
    if (program_id) {
        // The fields are fixed-length and need not end in a NUL, so each is copied by its offset
        // and size. Reading bytes also avoids any demand on the alignment of program_id.
        r.creator = trimmed(std::string(program_id + offsetof(CaeProgramId, creator), sizeof CaeProgramId::creator));
        r.package = trimmed(std::string(program_id + offsetof(CaeProgramId, package), sizeof CaeProgramId::package));
        // The token is not trimmed, because package_bound() compares it in full and trailing
        // blanks or NULs are part of it.
        r.token = std::string(program_id + offsetof(CaeProgramId, token), sizeof CaeProgramId::token);
    }
    record("9 start", r.package + " " + quoted(r.token), 0);
}

void cae_rt_set_text(uint16_t length, const char* text, void*) {
    server();
    // The length decides how much is copied, so the text needs no NUL. A null pointer gives an
    // empty text, which still counts as set.
    const std::string given = text ? std::string(text, length) : std::string();
    if (in_request("set statement text")) {
        request().text = given;
        request().text_set = true;
    }
    record("6 set_text", quoted(given), 0);
}

void cae_rt_alloc_descriptor(uint16_t descriptor_id, uint16_t variable_count, uint16_t statement_number, void*) {
    server();
    // Allocating an id again replaces its descriptor, and variables set earlier are lost.
    // Variables must therefore be set after the allocation and before the call that uses them.
    if (in_request("allocate descriptor")) {
        if (descriptor_id != CAE_DESCRIPTOR_INPUT && descriptor_id != CAE_DESCRIPTOR_OUTPUT)
            violation("allocate descriptor " + std::to_string(descriptor_id));
        else request().descriptors[descriptor_id] = Descriptor{statement_number, std::vector<Variable>(variable_count)};
    }
    record("3 alloc_descriptor",
           "d" + std::to_string(descriptor_id) + ", " + std::to_string(variable_count) + " variables, stmt " +
               std::to_string(statement_number),
           0);
}

void cae_rt_set_variable(uint16_t descriptor_id, uint16_t index, int16_t sql_type, int16_t length, void* address,
                         int16_t* indicator, void*) {
    server();
    const Variable variable{sql_type, length, address, indicator, true};
    std::string detail = "d" + std::to_string(descriptor_id) + "[" + std::to_string(index) + "] " +
                         shown_variable(variable);
    if (in_request("set variable")) {
        // The index counts from 0, so a descriptor allocated with 3 variables takes 0, 1 and 2. A
        // wrong id or index is recorded as a violation and stores nothing.
        auto it = request().descriptors.find(descriptor_id);
        if (it == request().descriptors.end()) violation("set variable of descriptor " + std::to_string(descriptor_id) +
                                                         ", not allocated");
        else if (index >= it->second.variables.size())
            violation("set variable " + std::to_string(index) + " of a descriptor of " +
                      std::to_string(it->second.variables.size()));
        else it->second.variables[index] = variable;
        // The value is read here for the journal only. OPEN reads the same address again, so the
        // program may change the variable in between, and its storage must stay valid until then.
        if (descriptor_id == CAE_DESCRIPTOR_INPUT && address) {
            const std::optional<sim::Value> value = read_input(variable);
            detail += " " + (value ? shown_value(*value) : "unreadable");
        }
    }
    record("7 set_variable", std::move(detail), 0);
}

void cae_rt_use_descriptor(uint16_t descriptor_id, CaeSqlda* sqlda, void*) {
    server();
    if (in_request("use caller descriptor")) {
        if (descriptor_id != CAE_DESCRIPTOR_CALLER) violation("use caller descriptor as " + std::to_string(descriptor_id));
        else request().sqlda = sqlda;
    }
    record("10 use_descriptor",
           "d" + std::to_string(descriptor_id) +
               (sqlda ? ", sqld " + std::to_string(sqlda->sqld) + ", sqln " + std::to_string(sqlda->sqln) : ", null"),
           0);
}

void cae_rt_call(uint16_t call_type, uint16_t section, uint16_t input_descriptor, uint16_t output_descriptor, void*) {
    server();
    if (!in_request("call")) {
        record(call_name(call_type), "s" + std::to_string(section) + ", outside a request", 0);
        return;
    }
    // The temporary Call lives until the end of this statement, so its journal entry is written
    // after run() has returned and before the caller continues.
    Call(call_type, section, input_descriptor, output_descriptor).run();
}

void cae_rt_stop(void*) {
    server();
    // Ends the request and drops its text, descriptors and SQLCA pointer. Prepared statements and
    // open cursors are kept by the connection and outlive it.
    if (in_request("stop")) request() = Request{};
    record("8 stop", "", 0);
}
