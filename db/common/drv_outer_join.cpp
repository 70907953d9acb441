/*
 * Copies the host's request into a local record, compares its operand texts and writes the
 * finished condition back through the copied output pointer, which still addresses the host's
 * buffer.
 */
#include "db/common/drv_outer_join.h"

#include <cstring>

#include "db/common/drv_text.h"

bool drv_outer_join_request(const DriverContext* ctx, OuterJoinRequest* request) {
    if (!ctx->text) return false;
    std::memcpy(request, ctx->text, sizeof *request);
    return request->output != nullptr;
}

bool drv_outer_join_left_is_outer(const OuterJoinRequest& request) {
    return std::strcmp(drv_or_empty(request.left), drv_or_empty(request.outer_column)) == 0;
}

void drv_outer_join_answer(const OuterJoinRequest& request, const std::string& condition) {
    std::memcpy(request.output, condition.c_str(), condition.size() + 1);
}
