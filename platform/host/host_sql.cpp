// Quoting and the trace.
#include "platform/host/host_internal.h"

using namespace qshost::detail;

void host_quote_literal(DriverContext* ctx) {
    if (!ctx) return;
    const char* text = ptr_from_u32<const char>(ctx->first_arg);
    std::string quoted;
    for (const char* p = text ? text : ""; *p; ++p) {
        quoted += *p;
        if (*p == '\'') quoted += '\'';
    }
    // Built apart first: the text may be the previous answer.
    state().quoted.swap(quoted);
    ctx->result = u32_from_ptr(state().quoted.c_str());
}

void host_notify_sql(DriverContext* ctx) {
    if (!ctx) return;
    const char* text = ptr_from_u32<const char>(ctx->first_arg);
    state().trace.push_back(qshost::TraceEntry{text ? text : "", ctx->command});
}

namespace qshost {

const std::vector<TraceEntry>& trace() { return detail::state().trace; }

}  // namespace qshost
