// A ConnectRequest as a host hands one to CMD_CONNECT in first_arg, over
// texts the test owns.
#pragma once

#include <string>
#include <vector>

#include "db/common/context.h"

struct TestConnectRequest {
    ConnectRequest record{};
    std::vector<std::string> texts;

    // Fills the record anew and puts it into the context's first_arg.
    void ask(DriverContext* ctx, DriverContext* earlier, const char* connect, const char* user, const char* password,
             const char* caption, uint16_t mode, uint16_t parent_window = 0) {
        texts = {connect, user, password, caption};
        record = ConnectRequest{};
        record.earlier_context = earlier;
        record.connect_string = texts[0].data();
        record.user = texts[1].data();
        record.password = texts[2].data();
        record.caption = texts[3].data();
        record.mode = mode;
        record.parent_window = parent_window;
        ctx->first_arg = u32_from_ptr(&record);
    }
};
