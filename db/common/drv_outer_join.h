// What the drivers' CMD_FORMAT_OUTER_JOIN share: the host's request read
// from DriverContext.text, which operand the join keeps whole, and the
// condition written into the request's output buffer.  The condition's
// form is each dialect's own.
#pragma once

#include <string>

#include "db/common/context.h"
#include "db/common/sql_records.h"

// The request at DriverContext.text, copied out of the host's record (it
// may sit unaligned); false when there is none or it has no output buffer.
bool drv_outer_join_request(const DriverContext* ctx, OuterJoinRequest* request);

// Whether the left operand is the side the join keeps whole: the request's
// comparison text equals it exactly, NULL counting as the empty text.
bool drv_outer_join_left_is_outer(const OuterJoinRequest& request);

// Writes the condition, and its NUL, into the request's output buffer,
// whose size is the host's.
void drv_outer_join_answer(const OuterJoinRequest& request, const std::string& condition);
