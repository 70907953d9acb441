// Fuzz target: CMD_CONVERT_WHERE on arbitrary text, as a WHERE and as a
// HAVING clause.  Every answer must be well formed and every block of the
// scan freed or handed over in the list.
#include <cstdint>

#include "db/common/drv_where.h"
#include "db/common/host_services.h"
#include "db/common/sql_records.h"
#include "db/oracle/fuzz/fuzz_support.h"
#include "db/oracle/ora_text.h"

namespace {

// Scans the text and checks the predicate list that comes back in ctx->result, which may be null.
// The list belongs to the caller, so it is walked and its blocks counted before
// drv_where_list_free releases it; the final count must then equal the one taken before the scan.
// The entry point runs this twice on the same text, with a different fourth_arg each time.
void scan(char* text, uint32_t fourth_arg) {
    DriverContext* ctx = fuzz::context();
    const int before = fuzz::live_blocks();
    ctx->text = text;
    ctx->fourth_arg = fourth_arg;
    ctx->return_code = 0;
    ctx->result = 0;
    ora_scan_where_clause(ctx);
    ctx->text = nullptr;
    fuzz::check(ctx->return_code == 0 || ctx->return_code == 999, "return code 0 or 999");
    fuzz::check(ctx->message[0] == '\0', "message stays empty");
    if (auto* list = ptr_from_u32<HostList>(ctx->result)) {
        int count = 0;
        for (HostListNode* n = list->head; n; n = n->next, ++count) {
            const auto* w = static_cast<const WherePredicate*>(n->item);
            // A predicate without a connector carries an empty string, never a null pointer, so
            // the comparisons below can read it directly.
            fuzz::check(w->left && w->right && w->connector && w->operator_text, "every text present");
            fuzz::check(std::strlen(w->operator_text) < WHERE_OPERATOR_SIZE, "operator in its block");
            const char* c = w->connector;
            fuzz::check(!std::strcmp(c, "") || !std::strcmp(c, "and") || !std::strcmp(c, "or"), "connector");
            fuzz::check(w->outer_mark <= 2, "outer mark 0, 1 or 2");
            if (!n->next && ctx->return_code == 999) fuzz::check(*c == '\0', "the last kept has no connector");
        }
        fuzz::check(count == list->count, "list count");
        // One block for the list and six for each predicate: two predicates must leave 13 blocks
        // above the starting count.
        fuzz::check(fuzz::live_blocks() == before + 1 + 6 * count, "only the answer's blocks are left");
        drv_where_list_free(ctx->pool, list);
    }
    fuzz::check(fuzz::live_blocks() == before, "nothing leaks");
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
