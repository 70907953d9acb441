// Stored procedures of the Informix driver: the host's execute forms
// turned into EXECUTE PROCEDURE statements, remote procedure calls with
// their output values, and the procedures of the database as the system
// catalog holds them.  The command handlers are declared in inf_driver.h;
// what the statement files and the tests use of this part is declared here.
#pragma once

#include <cstddef>
#include <string>

#include "db/informix/inf_driver.h"

struct KeyEntry;
struct ProcCallArgument;

// The driver's refusal of a procedure call's name.
inline constexpr UINT INF_STR_BAD_PROCEDURE_NAME = 130;

// A text of the host that starts with "execute" at `position` (inside the
// SQL buffer), rewritten in the SQL buffer as an EXECUTE PROCEDURE statement
// unless it already is one.  False when the rewritten text would not fit
// the buffer: then message 71 is the answer.
bool inf_rewrite_execute(DriverContext* ctx, InfConnection* conn, const char* position);

// Whether the host's name of a procedure is [owner.]identifier by the
// driver's identifier rule, the only form it writes into a call.
bool inf_is_procedure_name(const char* name);

// The id of the procedure named in the entry, owned by DriverContext.owner
// (DriverContext.user_id when that is null), into the entry.
void inf_procedure_id(DriverContext* ctx, KeyEntry* entry);

// One argument of a call as SQL text at the end of `sql`, after a comma
// unless it is the first.  A type the call cannot send writes nothing.
void inf_append_literal(DriverContext* ctx, std::string& sql, const ProcCallArgument& argument, bool first);

// The double in the host's general number format, in the SQL buffer; the
// buffer is empty when the format could not be compiled.
const char* inf_format_general(DriverContext* ctx, double value);

// One value of a call's result row into its host value: `data` and
// `indicator` are where the row put it, `room` the bytes it had there.
void inf_convert_output_value(ProcCallArgument& argument, const char* data, int16_t indicator, int32_t room);

// Bytes inf_append_lines writes for the text, the NUL included.
std::size_t inf_append_lines_size(const char* text);
// The text into out line by line (a line ends at CR, LF or CR LF), each
// line ended by CR LF, the last piece too.
void inf_append_lines(const char* text, char* out);
