// The SQL Server dialect of the WHERE and HAVING scanner (CMD_CONVERT_WHERE).
#pragma once

#include <cstddef>

#include "db/common/context.h"

// The operators looked for at an operator position, in this order (the
// first that stands there wins); the first MSS_TWO_WORD_OPERATORS have two
// words.
inline constexpr std::size_t MSS_TWO_WORD_OPERATORS = 17;
extern const char* const MSS_PREDICATE_OPERATORS[28];

// 1 when a keyword that ends a clause (where, group, having, union, for,
// compute, order) stands at the position, or the position is the end of
// the text (or NULL); else 0.
int mss_is_clause_end(DriverContext* ctx, const char* position);
