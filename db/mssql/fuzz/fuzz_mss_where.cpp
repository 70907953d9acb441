// Fuzz target: CMD_CONVERT_WHERE of the SQL Server driver on arbitrary
// text, as a WHERE and as a HAVING clause.  Every answer must be well
// formed, a refusal with 999 needs an outer join in the text, and every
// block of the scan must be freed or handed over in the list.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/common/drv_where.h"
#include "db/common/fuzz/fuzz_host.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/mssql/mss_driver.h"
#include "platform/host/host_control.h"
#include "platform/sim/fuzz/fuzz_checks.h"

namespace {

using fuzz::context;
using fuzz::live_blocks;

bool is_connector(const char* c) { return !std::strcmp(c, "") || !std::strcmp(c, "and") || !std::strcmp(c, "or"); }

void check_list(const HostList* list, bool refused) {
    int count = 0;
    for (const HostListNode* n = list->head; n; n = n->next, ++count) {
        const auto* w = static_cast<const WherePredicate*>(n->item);
        fuzz::check(w->left && w->right && w->connector && w->operator_text, "every text present");
        fuzz::check(std::strlen(w->operator_text) < WHERE_OPERATOR_SIZE, "operator in its block");
        fuzz::check(is_connector(w->connector), "connector");
        fuzz::check(w->outer_mark <= 2, "outer 0, 1 or 2");
        if (w->outer_mark) fuzz::check(!std::strcmp(w->operator_text, "="), "an outer join's operator is =");
        if (!n->next && refused) fuzz::check(*w->connector == '\0', "the last kept has no connector");
    }
    fuzz::check(count == list->count, "list count");
}

void scan(char* text, uint32_t fourth_arg) {
    DriverContext* ctx = context();
    const int before = live_blocks();
    ctx->text = text;
    ctx->fourth_arg = fourth_arg;
    ctx->return_code = 0;
    ctx->result = 0;
    mss_parse_where(ctx);
    ctx->text = nullptr;
    const bool refused = ctx->return_code == 999;
    fuzz::check(ctx->return_code == 0 || refused, "return code 0 or 999");
    fuzz::check(ctx->message[0] == '\0', "message stays empty");
    if (refused) fuzz::check(std::strstr(text, "*=") || std::strstr(text, "=*"), "999 only with an outer join");
    if (auto* list = ptr_from_u32<HostList>(ctx->result)) {
        check_list(list, refused);
        fuzz::check(live_blocks() == before + 1 + 6 * list->count, "only the answer's blocks are left");
        drv_where_list_free(ctx->pool, list);
    }
    fuzz::check(live_blocks() == before, "nothing leaks");
    fuzz::check(qshost::misuse_count() == 0, "no misuse of the host");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz::text_of(data, size);
    scan(text, 3);
    scan(text, 4);
    std::free(text);
    return 0;
}
