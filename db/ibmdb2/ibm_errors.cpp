// The driver's SQLCA turned into the context's status: the SQLCODE (or a
// driver status) as the return code, the client's message text or the
// driver's own from the SQLCODE, SQLSTATE and SQLERRMC tokens, the DB2/MVS
// token messages, and the fatal mark that ends the connect loop.  Tokens
// and client texts are data, never a format.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "db/common/drv_messages.h"
#include "db/ibmdb2/ibm_driver.h"

namespace {

constexpr int kClientTextSize = CAE_MESSAGE_BUFFER_SIZE;
constexpr unsigned char kTokenSeparator = static_cast<unsigned char>(CAE_TOKEN_SEPARATOR);
constexpr std::size_t kFirstMvsTokenLimit = 19;
constexpr std::size_t kMvsTokenLimit = 63;

// The driver-wide scratch buffer of the client's texts.
char client_text[kClientTextSize];

// Appends to message, cut to the field's 254 characters.
void append(DriverContext* ctx, std::string_view text) {
    const std::size_t used = strnlen(ctx->message, MESSAGE_SIZE - 1);
    const std::size_t room = MESSAGE_SIZE - 1 - used;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(ctx->message + used, text.data(), n);
    ctx->message[used + n] = '\0';
}

std::string loaded(UINT id) {
    char text[MESSAGE_SIZE];
    drv_load_string(id, text, sizeof text);
    return text;
}

void append_string(DriverContext* ctx, UINT id) { append(ctx, loaded(id)); }

// One of the driver's formats with its arguments, cut to the message field.
template <typename... Args>
std::string formatted(UINT id, Args... args) {
    const std::string format = loaded(id);
    char text[MESSAGE_SIZE];
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return text;
}

// SQLERRMC as far as SQLERRML says, and not past its 70 bytes.
std::string_view errmc(const IbmSqlca& sqlca) {
    const int length = sqlca.sqlerrml < 0 ? 0 : sqlca.sqlerrml;
    const std::size_t size = static_cast<std::size_t>(length) < sizeof sqlca.sqlerrmc ? length : sizeof sqlca.sqlerrmc;
    return std::string_view(sqlca.sqlerrmc, size);
}

bool state_given(const IbmSqlca& sqlca) {
    const std::string_view state(sqlca.sqlstate, sizeof sqlca.sqlstate);
    return state[0] != '\0' && state != "     ";
}

// The tokens in the driver's own words: "(1) " first, then "  (n) " before
// every further token.
void append_tokens(DriverContext* ctx, const IbmSqlca& sqlca) {
    append_string(ctx, IBM_STR_TOKENS_ARE);
    const std::string_view bytes = errmc(sqlca);
    std::string out;
    int token = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) != kTokenSeparator) {
            out += bytes[i];
            continue;
        }
        const std::size_t next = i + 1;
        const char following = next < sizeof sqlca.sqlerrmc ? sqlca.sqlerrmc[next] : '\0';
        if (following != '\0') out += "  (" + std::to_string(++token) + ") ";
    }
    append(ctx, out);
    append(ctx, "\r\n");
}

std::string_view first_token(const IbmSqlca& sqlca) {
    const std::string_view bytes = errmc(sqlca);
    return bytes.substr(0, bytes.find(static_cast<char>(kTokenSeparator)));
}

// The four tokens of a DB2/MVS message: two up to a separator, then two up
// to a blank.
struct MvsTokens {
    std::string token[4];
};

MvsTokens mvs_tokens(const IbmSqlca& sqlca) {
    std::string_view rest = errmc(sqlca);
    rest = rest.substr(0, rest.find('\0'));
    MvsTokens t;
    for (int i = 0; i < 4; ++i) {
        const char end = i < 2 ? static_cast<char>(kTokenSeparator) : ' ';
        const std::size_t at = rest.find(end);
        const std::string_view token = rest.substr(0, at);
        const std::size_t limit = i == 0 ? kFirstMvsTokenLimit : kMvsTokenLimit;
        t.token[i] = std::string(token.substr(0, limit));
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    }
    return t;
}

}  // namespace

int16_t ibm_get_error_text(DriverContext* ctx) {
    IbmSqlca& sqlca = ibm_sqlca();
    std::memset(client_text, 0, sizeof client_text);
    const int16_t answer = cae_message_text(client_text, CAE_MESSAGE_BUFFER_SIZE, CAE_MESSAGE_LINE_WIDTH, &sqlca);
    ctx->message[0] = '\0';
    if (answer >= 0) {
        append(ctx, std::string_view(client_text, strnlen(client_text, sizeof client_text)));
        return answer;
    }
    const long code = sqlca.sqlcode;
    if (state_given(sqlca)) {
        const std::string state(sqlca.sqlstate, sizeof sqlca.sqlstate);
        append(ctx, formatted(IBM_STR_SQL_ERROR_STATE, code, state.c_str()));
    } else {
        append(ctx, formatted(IBM_STR_SQL_ERROR, code));
    }
    append(ctx, "\r\n");
    if (sqlca.sqlerrml != 0) append_tokens(ctx, sqlca);
    return answer;
}

void ibm_format_mvs_tokens(DriverContext* ctx) {
    const MvsTokens t = mvs_tokens(ibm_sqlca());
    ctx->message[0] = '\0';
    if (t.token[0] == "162") {
        append(ctx, formatted(IBM_STR_MVS_CHECK_PENDING, t.token[0].c_str(), t.token[3].c_str(), t.token[2].c_str()));
        return;
    }
    // The sign says which: a positive code warns, a negative one is an error.
    const UINT format = ibm_sqlca().sqlcode > 0 ? IBM_STR_MVS_WARNING : IBM_STR_MVS_ERROR;
    append(ctx, formatted(format, t.token[0].c_str(), t.token[1].c_str(), t.token[2].c_str(), t.token[3].c_str()));
    append_string(ctx, IBM_STR_SEE_MVS_MANUAL);
}

void ibm_report_sqlca_error(DriverContext* ctx) {
    const IbmSqlca& sqlca = ibm_sqlca();
    const int32_t code = sqlca.sqlcode;
    ctx->return_code = code;
    auto fatal = [ctx] { ctx->fifth_arg = IBM_FATAL; };
    switch (code) {
        case 100: ctx->return_code = STATUS_NO_MORE_ROWS; return;
        case 965:
        case -965:
            ibm_format_mvs_tokens(ctx);
            ctx->return_code = STATUS_NO_MORE_ROWS;
            return;
        case -969: ibm_format_mvs_tokens(ctx); return;
        case -30080:
            ibm_get_error_text(ctx);
            // The reason code is the first token.
            append_string(ctx, IBM_STR_COMMUNICATIONS);
            append(ctx, first_token(sqlca));
            fatal();
            return;
        case -961:
        case -1032:
        case -1204:
            ibm_get_error_text(ctx);
            fatal();
            return;
        case -805:
        case -818:
            ibm_get_error_text(ctx);
            append_string(ctx, IBM_STR_BIND_PACKAGE);
            fatal();
            return;
        case -1013:
            ibm_get_error_text(ctx);
            append_string(ctx, IBM_STR_NOT_CATALOGED);
            return;
        default:
            if (ibm_get_error_text(ctx) < 0) append_string(ctx, IBM_STR_SEE_MANUAL);
            return;
    }
}
