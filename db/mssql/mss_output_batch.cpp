// The output-parameter batch: the token scanner, the rewrite of an EXECUTE
// statement into the four texts of the batch, their allocation, the send,
// and the parameter type look-up that types the batch's variables.
#include "db/mssql/mss_output_batch.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "db/common/drv_text.h"

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool ends_token(char c) { return c == '\0' || white(c) || c == '=' || c == ','; }

// Past the closing quote of the string or quoted name that starts at p, a
// doubled quote standing for one; NULL when the text ends first.
const char* past_closing_quote(const char* p) {
    const char quote = *p;
    for (const char* q = p + 1; *q; ++q) {
        if (*q != quote) continue;
        if (q[1] != quote) return q + 1;
        ++q;
    }
    return nullptr;
}

int next_token(const char** position) {
    const char* start = drv_skip_blanks(*position);
    *position = start;
    if (*start == '\0') return 0;
    if (*start == '=' || *start == ',') return 1;
    const char* end = start;
    if ((*start == '\'' || *start == '"') && start[1] != *start) {
        end = past_closing_quote(start);
        if (!end) return -1;
    }
    while (!ends_token(*end)) ++end;
    return static_cast<int>(end - start);
}

bool is(std::string_view token, std::string_view word) {
    return token.size() == word.size() && drv_starts_with_ignoring_case(token, word);
}

// The batch is sent as one line, so a comment opened in a token would also
// swallow every text after it.  Strings and quoted or bracketed names are
// passed over as the server reads them, a doubled closer standing for one.
bool opens_comment(std::string_view token) {
    char close = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (close) {
            if (c != close) continue;
            if (i + 1 < token.size() && token[i + 1] == close) ++i;
            else close = 0;
        } else if (c == '\'' || c == '"') {
            close = c;
        } else if (c == '[') {
            close = ']';
        } else if (i + 1 < token.size() && ((c == '-' && token[i + 1] == '-') || (c == '/' && token[i + 1] == '*'))) {
            return true;
        }
    }
    return false;
}

// A variable pasted into DECLARE and SELECT: "@" and name characters only.
bool plain_variable(std::string_view token) {
    if (token.size() < 2 || token[0] != '@') return false;
    for (const char c : token.substr(1)) {
        const auto u = static_cast<unsigned char>(c);
        const bool name_char = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                               u == '_' || u == '#' || u == '$' || u == '@' || u >= 128;
        if (!name_char) return false;
    }
    return true;
}

// Whether the rest of the text holds, from the position on, nothing the
// batch cannot carry: no open quote and no comment.
bool carries_rest(DriverContext* ctx, const char* position) {
    for (int length; (length = mss_scan_token(ctx, &position, nullptr)) != 0; position += length)
        if (length < 0 || opens_comment({position, static_cast<std::size_t>(length)})) return false;
    return true;
}

enum BatchPart { DECLARE_PART, ASSIGN_PART, EXEC_PART, SELECT_PART, PART_COUNT };

char** part_text(MssConnection* conn, int part) {
    char** const texts[PART_COUNT] = {&conn->batch_declare, &conn->batch_assign, &conn->batch_exec,
                                      &conn->batch_select};
    return texts[part];
}

// Grows every text of the batch to twice the capacity, the new part blank
// too; false when that is past the capacity's range or memory ran out.
bool double_capacity(DriverContext* ctx, MssConnection* conn) {
    const int doubled = 2 * conn->batch_capacity;
    if (doubled > std::numeric_limits<int16_t>::max()) return false;
    for (int part = 0; part < PART_COUNT; ++part) {
        char** text = part_text(conn, part);
        auto* grown = static_cast<char*>(host_mem_realloc(ctx->pool, *text, static_cast<uint32_t>(doubled), 0));
        if (!grown) return false;
        std::memset(grown + conn->batch_capacity - 1, ' ', static_cast<std::size_t>(doubled - conn->batch_capacity));
        grown[doubled - 1] = '\0';
        *text = grown;
    }
    conn->batch_capacity = static_cast<int16_t>(doubled);
    return true;
}

// The rewrite of one statement into the four texts, which already hold
// their starts; each keeps its NUL in its last position while it grows.
class OutputRewrite {
public:
    OutputRewrite(DriverContext* ctx, MssConnection* conn, bool has_output)
        : ctx_(ctx), conn_(conn), has_output_(has_output) {}

    bool run(const char* text);

private:
    bool take(std::string_view token, const char* rest);
    bool take_parameter(std::string_view token);
    bool take_value(std::string_view token);
    bool output_parameter();
    bool finish();

    bool append(int part, std::string_view text);
    bool copy(std::string_view token) { return append(EXEC_PART, token) && append(EXEC_PART, " "); }
    bool add_variable(std::string_view name, std::string_view type);
    std::string parameter_type();
    void finish_list(int part);

    DriverContext* ctx_;
    MssConnection* conn_;
    bool has_output_;
    int used_[PART_COUNT] = {static_cast<int>(std::strlen("DECLARE ")), static_cast<int>(std::strlen("SELECT ")),
                             0, static_cast<int>(std::strlen("SELECT "))};
    int index_ = 0;         // of the token, 0 for "exec"
    bool status_ = false;   // exec @status = procedure ...
    bool named_ = false;    // the procedure name was read
    bool done_ = false;     // the rest of the statement went as it is
    int state_ = 1;         // of the parameter grammar
    int number_ = 0;        // of the parameter, the return status counting as 1
    std::string procedure_;
    std::string parameter_;
    std::string_view variable_;
    std::string_view literal_;
    bool literal_held_ = false;
};

bool OutputRewrite::run(const char* text) {
    // A string begun inside a token ends in a later one: only the whole
    // text shows what the server reads as a comment.
    if (opens_comment(text)) return false;
    const char* position = text;
    for (int length; !done_ && (length = mss_scan_token(ctx_, &position, nullptr)) != 0; ++index_) {
        if (length < 0) return false;
        const std::string_view token(position, static_cast<std::size_t>(length));
        position += length;
        if (opens_comment(token) || !take(token, position - length)) return false;
    }
    return finish();
}

bool OutputRewrite::take(std::string_view token, const char* rest) {
    if (index_ == 0) return copy(token);
    if (index_ == 1 && token[0] == '@') {
        status_ = true;
        number_ = 1;
        return plain_variable(token) && add_variable(token, "int") && copy(token);
    }
    if (index_ == 2 && status_) return is(token, "=") && copy(token);
    if (!named_) {
        if (is(token, "=") || is(token, ",")) return false;
        named_ = true;
        procedure_ = token;
        return copy(token);
    }
    if (!has_output_) {
        done_ = true;
        return carries_rest(ctx_, rest) && copy(rest);
    }
    return take_parameter(token);
}

bool OutputRewrite::take_parameter(std::string_view token) {
    const bool equals = is(token, "=");
    const bool comma = is(token, ",");
    switch (state_) {
        case 1:
            ++number_;
            if (equals || comma) return false;
            if (token[0] != '@') {  // a value by position
                parameter_.clear();
                return take_value(token);
            }
            parameter_ = token;
            state_ = 2;
            return copy(token);
        case 2:
            if (!equals && !comma) return false;
            state_ = equals ? 3 : 1;
            return copy(token);
        case 3: return !equals && !comma && take_value(token);
        case 4:
            if (is(token, "output") || is(token, "out")) {
                state_ = 5;
                return output_parameter();
            }
            if (!comma || !literal_held_) return false;
            literal_held_ = false;
            state_ = 1;
            return copy(literal_) && copy(token);
        default:
            state_ = 1;
            return comma && copy(token);
    }
}

bool OutputRewrite::take_value(std::string_view token) {
    state_ = 4;
    literal_held_ = token[0] != '@';
    if (literal_held_) {
        literal_ = token;
        return true;
    }
    variable_ = token;
    return plain_variable(token);
}

bool OutputRewrite::output_parameter() {
    // A value by position has no name to find its type by.
    if (parameter_.empty()) return false;
    char made[16];
    std::string_view name = variable_;
    if (literal_held_) {
        std::snprintf(made, sizeof made, "@P%03u", static_cast<unsigned>(number_));
        name = made;
        literal_held_ = false;
        conn_->flags |= MSS_BATCH_ASSIGN;
        if (!append(ASSIGN_PART, name) || !append(ASSIGN_PART, " = ") || !append(ASSIGN_PART, literal_) ||
            !append(ASSIGN_PART, ", "))
            return false;
    }
    return add_variable(name, parameter_type()) && copy(name) && copy("output");
}

bool OutputRewrite::finish() {
    if (!(conn_->flags & MSS_BATCH_OUTPUT) || !named_ || state_ == 3) return false;
    if (literal_held_ && !copy(literal_)) return false;
    (*part_text(conn_, EXEC_PART))[used_[EXEC_PART]] = '\0';
    finish_list(DECLARE_PART);
    finish_list(SELECT_PART);
    if (conn_->flags & MSS_BATCH_ASSIGN) finish_list(ASSIGN_PART);
    return true;
}

bool OutputRewrite::append(int part, std::string_view text) {
    // The last position keeps the NUL.
    while (used_[part] + static_cast<int>(text.size()) > conn_->batch_capacity - 1)
        if (!double_capacity(ctx_, conn_)) return false;
    std::memcpy(*part_text(conn_, part) + used_[part], text.data(), text.size());
    used_[part] += static_cast<int>(text.size());
    return true;
}

bool OutputRewrite::add_variable(std::string_view name, std::string_view type) {
    conn_->flags |= MSS_BATCH_OUTPUT;
    return append(DECLARE_PART, name) && append(DECLARE_PART, " ") && append(DECLARE_PART, type) &&
           append(DECLARE_PART, ", ") && append(SELECT_PART, name) && append(SELECT_PART, ", ");
}

// The type of the current parameter, "int" when none is found.  An owner
// in the procedure's name stands in DriverContext.owner for the look-up.
std::string OutputRewrite::parameter_type() {
    const std::size_t last_dot = procedure_.rfind('.');
    std::string owner;
    std::string procedure = procedure_;
    if (last_dot != std::string::npos) {
        const std::size_t owner_dot = procedure_.rfind('.', last_dot == 0 ? 0 : last_dot - 1);
        const std::size_t from = owner_dot == std::string::npos || owner_dot >= last_dot ? 0 : owner_dot + 1;
        owner = procedure_.substr(from, last_dot - from);
        procedure = procedure_.substr(last_dot + 1);
    }
    char* const kept_owner = ctx_->owner;
    ctx_->owner = owner.empty() ? nullptr : owner.data();
    mss_parameter_type(ctx_, procedure.c_str(), parameter_.c_str());
    ctx_->owner = kept_owner;
    const char* type = ptr_from_u32<const char>(ctx_->result);
    ctx_->result = 0;
    return type && *type ? type : "int";
}

// Its last comma-and-blank becomes a blank and the end of the text.
void OutputRewrite::finish_list(int part) {
    char* text = *part_text(conn_, part);
    text[used_[part] - 2] = ' ';
    text[used_[part] - 1] = '\0';
}

// Whether the statement may need a batch: a return status, or a token
// after the first two that starts with "out".
bool may_need_batch(DriverContext* ctx, const char* text, bool* has_output) {
    const char* position = text;
    int length = mss_scan_token(ctx, &position, nullptr);
    if (length < 1) return false;
    position += length;
    length = mss_scan_token(ctx, &position, nullptr);
    if (length < 1) return false;
    const bool status = *position == '@';
    position += length;
    length = mss_scan_token(ctx, &position, "out");
    if (length < 0) return false;
    *has_output = length > 0;
    return status || *has_output;
}

// The batch's results up to its first with columns: the procedure's rows,
// or at last the row of the output values, both left for the fetch.
bool read_batch_results(DBPROC dbproc, bool assigns) {
    if (assigns) {
        const RETCODE answer = dbresults(dbproc);
        if (answer == FAIL) return false;
        if (answer == SUCCEED && dbapi_command_can_return_rows(dbproc) && !mss_drop_rows(dbproc)) return false;
    }
    return mss_read_to_first_columns(dbproc);
}

// Sends the type query and reads its rows, the last one counting; false
// when it failed or gave no row.
bool read_type_row(DBPROC dbproc, int16_t* type, int16_t* length) {
    if (dbsqlexec(dbproc) != SUCCEED) return false;
    bool row_read = false;
    for (RETCODE answer; (answer = dbresults(dbproc)) != DB_NO_MORE_RESULTS;) {
        if (answer == FAIL) return false;
        dbbind(dbproc, 1, SMALLBIND, 0, type);
        dbbind(dbproc, 2, SMALLBIND, 0, length);
        for (RETCODE row; (row = dbnextrow(dbproc)) != DB_NO_MORE_ROWS;) {
            if (row == FAIL) return false;
            row_read = true;
        }
    }
    return row_read;
}

}  // namespace

int mss_scan_token(DriverContext*, const char** position, const char* search) {
    if (!search) return next_token(position);
    const std::string_view wanted = search;
    for (;;) {
        const int length = next_token(position);
        if (length <= 0 || drv_starts_with_ignoring_case({*position, static_cast<std::size_t>(length)}, wanted))
            return length;
        *position += length;
    }
}

int16_t mss_output_batch_setup(DriverContext* ctx, MssConnection* conn, int16_t kind) {
    if (kind == MSS_BATCH_FREE) {
        for (int part = 0; part < PART_COUNT; ++part) {
            char** text = part_text(conn, part);
            if (*text) host_mem_free(ctx->pool, *text);
            *text = nullptr;
        }
        conn->flags &= static_cast<uint8_t>(~(MSS_BATCH_OUTPUT | MSS_BATCH_ASSIGN));
        return -1;
    }
    if (kind != MSS_BATCH_ALLOCATE) return 0;
    const int16_t capacity = conn->batch_capacity;
    mss_output_batch_setup(ctx, conn, MSS_BATCH_FREE);
    conn->batch_capacity = capacity;
    if (capacity < 16) return 0;
    const char* const starts[PART_COUNT] = {"DECLARE ", "SELECT ", "", "SELECT "};
    for (int part = 0; part < PART_COUNT; ++part) {
        auto* text = static_cast<char*>(host_mem_alloc(ctx->pool, static_cast<uint32_t>(capacity), 0));
        if (!text) {
            mss_output_batch_setup(ctx, conn, MSS_BATCH_FREE);
            return 0;
        }
        std::memset(text, ' ', static_cast<std::size_t>(capacity - 1));
        text[capacity - 1] = '\0';
        std::memcpy(text, starts[part], std::strlen(starts[part]));
        *part_text(conn, part) = text;
    }
    return capacity;
}

void mss_rewrite_output_exec(DriverContext* ctx, const char* text) {
    MssConnection* conn = mss_connection(ctx);
    if (!conn) return;
    // A batch left from a statement that ran unchanged goes first.
    mss_output_batch_setup(ctx, conn, MSS_BATCH_FREE);
    bool has_output = false;
    if (!text || !may_need_batch(ctx, text, &has_output)) return;
    const std::size_t capacity = std::strlen(text) + 256;
    if (capacity > static_cast<std::size_t>(std::numeric_limits<int16_t>::max())) return;
    conn->batch_capacity = static_cast<int16_t>(capacity);
    if (mss_output_batch_setup(ctx, conn, MSS_BATCH_ALLOCATE) <= 0) return;
    if (!OutputRewrite(ctx, conn, has_output).run(text)) mss_output_batch_setup(ctx, conn, MSS_BATCH_FREE);
}

bool mss_exec_output_batch(DriverContext* ctx, const char*) {
    MssConnection* conn = mss_connection(ctx);
    const DBPROC dbproc = mss_dbproc(ctx);
    dbcmd(dbproc, conn->batch_declare);
    if (conn->flags & MSS_BATCH_ASSIGN) dbcmd(dbproc, conn->batch_assign);
    dbcmd(dbproc, conn->batch_exec);
    dbcmd(dbproc, conn->batch_select);
    bool ran = false;
    if (dbsqlexec(dbproc) == SUCCEED) {
        if (mss_pick_message(ctx)) mss_cancel(ctx);
        else ran = read_batch_results(dbproc, conn->flags & MSS_BATCH_ASSIGN);
    }
    if (!ran) mss_set_error_from_server(ctx);
    // Also after a failure: a batch kept would be sent for a later text.
    mss_output_batch_setup(ctx, conn, MSS_BATCH_FREE);
    return ran;
}

void mss_parameter_type(DriverContext* ctx, const char* procedure, const char* parameter) {
    ctx->result = 0;
    // A failed look-up only leaves the type open: its message is not the
    // statement's, which still runs and answers for itself.
    const int32_t return_code = ctx->return_code;
    char message[MESSAGE_SIZE];
    std::memcpy(message, ctx->message, MESSAGE_SIZE);
    mss_object_id(ctx, procedure, static_cast<uint32_t>(-1));
    ctx->return_code = return_code;
    std::memcpy(ctx->message, message, MESSAGE_SIZE);
    const uint32_t id = ctx->result;
    ctx->result = 0;
    if (id == 0) return;
    const DBPROC dbproc = mss_dbproc(ctx);
    std::string name;
    drv_append_literal(name, parameter);
    dbcmd(dbproc, "select type, length from syscolumns where id = ");
    dbfcmd(dbproc, "%lu and name = '%s'", static_cast<unsigned long>(id), name.c_str());
    int16_t type = 0;
    int16_t length = 0;
    if (!read_type_row(dbproc, &type, &length)) {
        mss_discard_messages(ctx);
        return;
    }
    ctx->first_arg = static_cast<uint16_t>(length);
    ctx->word_arg = static_cast<uint16_t>(type);
    mss_type_from_dblib(ctx);
    if (ctx->result == 0) return;
    ctx->word_arg = static_cast<uint16_t>(ctx->result);
    ctx->second_arg = 0;
    mss_type_text(ctx);
}
