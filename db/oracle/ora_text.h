// Pure text work of the Oracle driver: identifiers and date literals
// (ora_dates.cpp), and the SQL text scanners (ora_sql_text.cpp).
#pragma once

#include "db/common/context.h"

// CMD_VALIDATE_NAME (19): return_code 0 when the text in first_arg is a
// valid Oracle identifier, else 1.  No length limit; an empty or NULL text
// is invalid.
void ora_check_identifier(DriverContext* ctx);

// CMD_FORMAT_DATETIME (49): the SQL literal of the HostDateTime in
// first_arg, written into the connection's literal area and answered in
// result; or result NULL and return code 999 with the host's text for a
// bad DBParm format.  A value with neither a date nor a time part gives the
// text NULL.  An empty DBParm format counts as absent.  Without a
// connection (message "not connected") or without a value (message empty)
// the command answers result NULL and return code 999.
void ora_date_literal(DriverContext* ctx);

// CMD_FORMAT_OUTER_JOIN (84): the condition of the OuterJoinRequest in text,
// with "(+)" on the proper side, written into its output buffer.  NULL
// operand texts count as empty; without a request or output buffer nothing
// is written.  The output buffer is the host's, of a size the request does
// not give: the condition is written whole.
void ora_outer_join_text(DriverContext* ctx);

// CMD_CONVERT_WHERE (238): cuts the WHERE (fourth_arg 3) or HAVING
// (fourth_arg 4) clause of text, when the text holds "(+)", into a HostList
// of WherePredicate answered in result.  A text off the grammar, or a pool
// that runs out, gives return code 999 with message empty and the complete
// predicates read before it.
void ora_scan_where_clause(DriverContext* ctx);

// 1 when the text at the position is empty (or NULL) or begins with a
// keyword that ends a WHERE or HAVING clause, else 0.
int ora_is_clause_end(const char* text);

// 1 when the statement in text is a single-table SELECT ... FOR UPDATE that
// the driver may rewrite, else 0.  Leaves result and first_arg NULL.
int ora_has_for_update(DriverContext* ctx);

// The start of the next token at or after the position, past blanks,
// separators, comments and quoted literals; NULL at the end of the text,
// in an unclosed comment or literal, or for a NULL position.
const char* ora_next_token(const char* position);
