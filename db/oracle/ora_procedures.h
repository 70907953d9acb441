// Stored procedures: their description by the client library, and the
// output records that an "execute" statement leaves for the host-variable
// path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/common/context.h"

inline constexpr uint32_t ORA_MAX_PROC_ARGS = 256;
inline constexpr int ORA_PROC_ARG_NAME_SIZE = 30;

// Oracle argument types of a procedure description.
inline constexpr uint16_t ORA_ARG_NUMBER = 2;
inline constexpr uint16_t ORA_ARG_FLOAT = 4;
inline constexpr uint16_t ORA_ARG_DATE = 12;
inline constexpr uint16_t ORA_ARG_CHAR = 96;
inline constexpr uint16_t ORA_ARG_CURSOR = 102;
inline constexpr uint16_t ORA_ARG_RECORD = 250;
inline constexpr uint16_t ORA_ARG_BOOLEAN = 252;

// Argument modes.
inline constexpr uint8_t ORA_MODE_IN = 0;
inline constexpr uint8_t ORA_MODE_OUT = 1;
inline constexpr uint8_t ORA_MODE_IN_OUT = 2;

// One odessp call: parallel arrays, each handed to the call as its own
// output argument; count is the capacity before the call and the number of
// entries described after it.
struct OraProcArgs {
    uint16_t overloads[ORA_MAX_PROC_ARGS];
    uint16_t positions[ORA_MAX_PROC_ARGS];  // 1-based; 0 is a function's result
    uint16_t levels[ORA_MAX_PROC_ARGS];     // > 0: component of the record before it
    char names[ORA_MAX_PROC_ARGS][ORA_PROC_ARG_NAME_SIZE];  // not terminated
    uint16_t name_lengths[ORA_MAX_PROC_ARGS];
    uint16_t types[ORA_MAX_PROC_ARGS];
    uint8_t has_default[ORA_MAX_PROC_ARGS];
    uint8_t modes[ORA_MAX_PROC_ARGS];
    uint32_t sizes[ORA_MAX_PROC_ARGS];
    int16_t precisions[ORA_MAX_PROC_ARGS];
    int16_t scales[ORA_MAX_PROC_ARGS];
    uint8_t radixes[ORA_MAX_PROC_ARGS];
    uint32_t spares[ORA_MAX_PROC_ARGS];
    uint32_t count;
};

// One output argument of an "execute" statement, bound by name; the value
// buffer follows the fields (size bytes and one more).  For a cursor
// variable the value buffer is the 64-byte cursor data area of the result set.
struct OraOutParam {
    int16_t indicator;            // -1 before the call; 0 for a cursor variable
    uint16_t placeholder_offset;  // of the placeholder text within the block text
    uint16_t placeholder_length;
    uint16_t external_type;       // 102: a cursor variable, one result set
    int16_t scale;
    uint16_t returned_length;
    uint16_t return_code;         // column return code
    uint16_t size;                // of the value buffer
    char value[1];

    static constexpr size_t bytes_for(uint16_t value_size) { return offsetof(OraOutParam, value) + value_size + 1u; }
};

struct HostList;
struct ProcCallArgument;

// ---- the procedure painter: lists, source and argument description ----

// CMD_LIST_PROCEDURES (73): result = HostList of KeyEntry (name and
// procedure_owner) of every valid procedure and function the user can see,
// or NULL after an error.
void ora_list_procedures(DriverContext* ctx);
// CMD_GET_PROCEDURE_TEXT (74): first_arg the KeyEntry; result = the source
// text, one line after another, each ended by CR LF, TAB, CR and LF inside
// a line turned into blanks; " " when there is no source.  A read that
// fails in the middle keeps the lines read and return code 0.
void ora_procedure_source(DriverContext* ctx);
// CMD_DESCRIBE_PROCEDURE (30): first_arg the KeyEntry; column_list = one
// ColumnEntry per argument.  proc_describe_mode 0 accepts IN arguments
// only and leaves cursor variables out; any other mode accepts every mode,
// lists cursor variables (host type 15), marks OUT and IN OUT arguments
// (is_output) and reports a function's result in the KeyEntry; mode 0
// leaves the result out whatever its mode.  An entry of position 0 and
// type 0 (a procedure without arguments) is no result.
void ora_describe_proc_args(DriverContext* ctx);

// The odessp description of a procedure, from the context pool, or NULL
// with the error reported (the logon area's, or "Not Enough memory").
OraProcArgs* ora_describe_proc(DriverContext* ctx, const char* name, uint16_t length);
void ora_free_proc_args(DriverContext* ctx, OraProcArgs* block);
// Host type class of an argument: 15 cursor variable, 3 floating number,
// 5 integer, 4 decimal, 9 date, 2 anything else.
uint16_t ora_proc_arg_host_type(uint16_t type, int16_t precision, int16_t scale);
// An argument's name from the description, cut to its length (at most 30).
void ora_proc_arg_name(const OraProcArgs* block, uint32_t i, char (&out)[ORA_PROC_ARG_NAME_SIZE + 1]);

// ---- "execute" statements and CMD_CALL_PROCEDURE ----

// True for a statement (after its leading blanks) that the prepare hands
// to ora_execute_procedure: "execute" in any case followed by white space.
bool ora_is_execute_statement(const char* statement);
// The prepare of an "execute" statement: a PL/SQL block calling the
// procedure with its OUT and IN OUT arguments bound by name to OraOutParam
// records in out_params (out_params_open set).  A block with a cursor
// variable is executed here (procedure_executed set); without one the
// host's execute runs it.  OUT FLOAT arguments are bound as text like
// NUMBER; VARCHAR and VARRAW ones without their length prefix (as VARCHAR2
// and RAW).
void ora_execute_procedure(DriverContext* ctx, const char* statement);
// Cancels and closes the cursor variables of out_params (once: not again
// after the values were delivered).
void ora_close_out_param_cursors(DriverContext* ctx);
// The same, then frees the records and the list; out_params,
// out_params_open and out_params_delivered cleared.  Used by the next
// prepare, cancel and disconnect: only then, since the statement's cursor
// stays bound to the records until it is prepared again.
void ora_close_out_params(DriverContext* ctx);
// Cancels, closes and frees dynamic_cursor when the connection owns it
// (dynamic_cursor_open); dynamic_cursor and dynamic_cursor_open cleared.
void ora_close_dynamic_cursor(DriverContext* ctx);

// CMD_CALL_PROCEDURE (248): second_arg the name, first_arg the HostList of
// ProcCallArgument (or NULL), third_arg the function-result record (or
// NULL).  Output values land in the records.
void ora_rpc_call(DriverContext* ctx);
// The conversions of one argument record before and after the call.
void ora_rpc_param_prepare(DriverContext* ctx, ProcCallArgument* arg);
void ora_rpc_param_finish(DriverContext* ctx, ProcCallArgument* arg);

// ---- CMD_PROCEDURE_RESULT_SET (75) ----

// An "execute" statement of command 75 taken apart: the procedure name
// (pointing into the statement, its leading blank included) and the
// argument values as BindValue records bound by position (":0", ":1", ...).
struct OraExecuteCall {
    const char* name;
    uint16_t name_length;
    HostList* arguments;  // NULL until the first argument
};

// Command 75: the package way (QSDBMS.GET_LINES) when use_qsdbms is on, and
// always in the 7.1 build; else the cursor way.
void ora_proc_result_set(DriverContext* ctx);
// NULL with "Execute PROC: (...)" and return code 999 for a text too short.
// Quoted values lose the doubling of their quotes; NULL gives an empty text
// with indicator -1; TO_DATE('d-MON-yyyy', ...) or TO_DATE('dd-MON-yyyy',
// ...) becomes "d-MON-yy" or "dd-MON-yy", any other TO_DATE value stays as
// it is.
// The call is freed with ora_free_execute_call (ora_statement.h).
OraExecuteCall* ora_parse_execute_text(DriverContext* ctx, const char* text);
#if ORA_CLIENT_VERSION >= 72
void ora_result_set_by_cursor(DriverContext* ctx);
#endif
// Every value is passed as a character literal (quotes doubled), NULL as
// the text 'NULL'; an unquoted value runs to the first comma outside
// parentheses, and a TO_DATE value is rewritten as in the cursor way.
void ora_result_set_by_package(DriverContext* ctx);
