// The client's communication area turned into the context's status: "not
// found" becomes STATUS_NO_MORE_ROWS, any other code is the return code
// with the driver's text around the client's, and the ISAM error when
// there is one.  The client's texts are data, never a format.
#include <cstdio>
#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/informix/inf_driver.h"

namespace {

constexpr int kClientTextSize = 256;

// The client's text for an error number; an empty text when it has none.
std::string client_text(int32_t number) {
    char text[kClientTextSize] = {};
    esql_error_text(number, text, sizeof text);
    text[kClientTextSize - 1] = '\0';
    return text;
}

// The client's text with its first "%s" replaced by the argument, cut to
// what its buffer holds.
std::string with_argument(std::string text, const char* argument) {
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    if (text.size() > kClientTextSize - 1) text.resize(kClientTextSize - 1);
    return text;
}

// One of the driver's formats ("... %ld ... %s ...") with a number and a text.
std::string formatted(UINT format_id, int32_t number, const std::string& text) {
    char format[MESSAGE_SIZE];
    drv_load_string(format_id, format, sizeof format);
    const int length = std::snprintf(nullptr, 0, format, static_cast<long>(number), text.c_str());
    if (length <= 0) return std::string();
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, static_cast<long>(number), text.c_str());
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

void inf_set_error_from_sqlca(DriverContext* ctx) {
    const int32_t code = esql_sqlca.sqlcode;
    ctx->return_code = code;
    if (code == 100) {
        ctx->return_code = STATUS_NO_MORE_ROWS;
        return;
    }
    std::string text = client_text(code);
    if (esql_sqlca.sqlerrm[0] != '\0') {
        const std::string argument(esql_sqlca.sqlerrm, strnlen(esql_sqlca.sqlerrm, sizeof esql_sqlca.sqlerrm));
        text = with_argument(text, argument.c_str());
        esql_sqlca.sqlerrm[0] = '\0';
    }
    std::string message = formatted(INF_STR_SQL_ERROR, code, text);
    const int32_t isam = esql_sqlca.sqlerrd[1];
    if (isam != 0) message += formatted(INF_STR_ISAM_ERROR, isam, client_text(isam));
    if (message.size() > MESSAGE_SIZE - 1) message.resize(MESSAGE_SIZE - 1);
    for (char& c : message)
        if (c == '\n') c = ' ';
    std::memcpy(ctx->message, message.c_str(), message.size() + 1);
}
