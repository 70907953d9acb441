// Stand-in of the database client pcdrdll, over the simulated server.  Its
// entries are plain calls, one per ordinal of the client (the ordinal is the
// call's id in the journal).  The client keeps one database connection for
// the whole process: the runtime requests carry no connection handle, and
// every request runs over the database in use, in one unit of work.  The
// caller owns the SQLCA and the SQLDA and passes them by pointer.
//
// A statement is one request: cae_rt_start (program id, SQLCA), the
// settings (statement text, runtime descriptors 1 and 2 and their
// variables, the caller's SQLDA as descriptor 3), one cae_rt_call of a call
// type on a section of the program's package, and cae_rt_stop.  The
// packages QSIBM1 to QSIBM5 of creator QSR500 are bound on every simulated
// server by default with the consistency tokens of cae_package_tokens.
//
// Conventions the driver may rely on:
// - Only cae_rt_call and the database, directory and message services touch
//   an SQLCA.  Start, the settings and stop leave it as it is, so SQLCODE
//   and SQLERRD[2] stay readable after the stop and in later commands.
// - A call (and every database or directory service) first sets SQLCAID
//   "SQLCA   " and SQLCABC 136, clears SQLCODE, SQLERRML, SQLERRMC, SQLERRD
//   and SQLWARN (blanks) and writes SQLSTATE "00000", then its outcome:
//   "02000" at SQLCODE 100, the scripted SQLSTATE after an error.
// - SQLERRMC holds SQLERRML bytes, tokens separated by 0xFF, and is
//   NUL-padded after them.
// - SQLERRP is the product signature of the database in use, NUL-padded,
//   after every call and service while one is in use; eight blanks
//   otherwise.
// - SQLERRD[2] is the rows affected after EXECUTE (24) and EXECUTE
//   IMMEDIATE (23), 0 after every other call and service.
// - SQLWARN[0] is 'W' whenever another warning character is set; SQLWARN[1]
//   'W' means FETCH cut a value.  A rule's warning characters are set at
//   the OPEN, EXECUTE or EXECUTE IMMEDIATE it answers.
// - The services answer the SQLCODE they wrote (the same when given no
//   SQLCA to write it into); the UPM calls answer 0, or
//   a scripted fault's number (they take no SQLCA).
// - An error scripted without an SQLSTATE leaves five blanks there.
// - The journal records every entry under its ordinal and role ("23
//   start_using_database"); a call under "4" and its call type ("4
//   prepare"), with package, section, text, descriptors and outcome.  A
//   scripted fault names the same.
//
// Decisions where the client's users leave the behaviour open:
// - A start inside a started request, or a setting, call or stop outside
//   one, is journaled as a violation.  A start inside a request drops the
//   old one and begins the new one; a setting or stop outside a request is
//   ignored; a call outside one writes nothing (it has no SQLCA).
// - The call checks, in this order: a database in use (else -1024), the
//   package bound on that database's server (else -805), the program id's
//   consistency token equal to the bound one (else -818), the section
//   within the package (else CAE_ERR_SECTION), the descriptors it names
//   allocated in this request (else CAE_ERR_DESCRIPTOR), then runs.  -805
//   has the token "<creator>.<package>" of the program id (a creator other
//   than QSR500 names no bound package) and SQLSTATE 51002; -818 the tokens
//   package, the program's token and the bound one, and SQLSTATE 51003;
//   -1024 SQLSTATE 08003.
// - A section takes the call types of its kind: the transaction section
//   COMMIT and ROLLBACK, a statement section PREPARE, DESCRIBE and EXECUTE,
//   the EXECUTE IMMEDIATE section only that, a cursor section PREPARE,
//   DESCRIBE, OPEN, FETCH and CLOSE (QSIBM4's normal slots 7 to 11 also
//   EXECUTE); any other answers CAE_ERR_WRONG_KIND.
// - PREPARE into a section whose cursor is open answers CAE_ERR_CURSOR_OPEN;
//   OPEN of a non-query CAE_ERR_NOT_QUERY; EXECUTE of a query
//   CAE_ERR_QUERY; DESCRIBE, OPEN or EXECUTE of a section without a
//   prepared statement CAE_ERR_NOT_PREPARED (this shows a shared record's
//   execute, describe and fetch going to the normal slot); FETCH of a cursor
//   that is not open CAE_ERR_CURSOR_NOT_OPEN.
// - CLOSE of a cursor that is not open answers CAE_ERR_CURSOR_NOT_OPEN, or
//   0 under the fidelity switch lenient_close; the driver's close of a
//   section it only described shows it.
// - Scripted SQLCODEs are answered as scripted (a positive one is a
//   warning); the server's error for a text no rule answers is negated.
// - After 100 the cursor stays open until CLOSE; every further FETCH
//   answers 100 again.
// - A positioned UPDATE or DELETE (" WHERE CURRENT OF CurCursorN" in
//   QSIBM4 section 1) works on the current row of QSIBM4 section N + 1,
//   which the journal shows; CAE_ERR_CURSOR_NOT_OPEN when that cursor is
//   not open or no section declares it (its name the token),
//   CAE_ERR_NOT_ON_ROW before its first row or after its last.
// - COMMIT closes the cursors of sections not marked "hold" in the package
//   definition; by default QSIBM4 sections 2 to 11 hold.  ROLLBACK closes
//   every cursor and undoes the statements' scripted effects.  Prepared
//   statements survive both.
// - 461 is the nullable form of 460.
// - 460 output: a shorter value gets a NUL after it, a value of exactly
//   SQLLEN bytes none, a longer one is cut to SQLLEN - 1 bytes and a NUL
//   with SQLWARN[1].  Bytes are copied as they are (blanks and binary words
//   kept; a script gives binary column numbers in the byte order the driver
//   reads).  452 (CHAR) is blank-padded; 448 and 456 are a u16 length and
//   the characters; cut values of all three set SQLWARN[1].
// - Input variables (descriptor 1) reach the server as values: 460, 452
//   and the date forms as texts up to their NUL or their length, 448 and
//   456 as texts of their length word, 496 and 500 as integers, 480 as a
//   double, 484 as the decimal its packed bytes hold; NULL when the
//   indicator is negative.  Packed bytes that hold no decimal (a nibble
//   above 9, a digit for the sign, a scale above the precision) fail the
//   OPEN with CAE_ERR_CONVERSION and the marker (":1") as token.
// - Under lenient matching a text no rule answers is answered as if
//   scripted empty: a SELECT with no columns and no rows, anything else
//   with 0 rows.
// - An indicator is written whenever a variable has one, whatever the
//   parity of SQLTYPE: -1 NULL, 0 a whole value, the value's length when it
//   was cut.  A NULL fetched into a variable without indicator answers
//   CAE_ERR_NULL_NO_INDICATOR, or leaves the variable untouched under the
//   fidelity switch lenient_null.
// - DECIMAL is packed: p / 2 + 1 bytes, a leading zero nibble when p is
//   even, the sign nibble 0xC positive and 0xD negative; a value is
//   rescaled to the variable's scale by truncation; a value whose integer
//   digits do not fit answers CAE_ERR_CONVERSION.  DATE, TIME and TIMESTAMP
//   are their texts "YYYY-MM-DD", "HH.MM.SS", "YYYY-MM-DD-HH.MM.SS.NNNNNN".
//   A conversion that cannot be made answers CAE_ERR_CONVERSION.
// - DESCRIBE fills SQLD and, per column, SQLTYPE (odd when nullable),
//   SQLLEN and SQLNAME; it leaves SQLDATA and SQLIND alone.  A rule's
//   statement type is the positive SQLCODE its DESCRIBE answers.  SQLD above
//   SQLN answers CAE_ERR_SQLDA_TOO_SMALL with SQLD set.  SQLDAID and SQLDABC
//   are not checked; nothing of the SQLDA is kept beyond the request.
// - The message service answers the script's text for the SQLCODE with
//   "%1" to "%9" replaced by SQLERRMC's tokens, broken into lines of at
//   most the line width (at the last blank that fits, the blanks at a
//   break dropped, a longer word cut; width 0: one line), the lines ended
//   by CR LF but the last, cut to size - 1 and NUL-terminated.  It answers
//   the length written, or CAE_NO_MESSAGE_TEXT when the script has no text
//   for the code.
// - The database manager answers 0 to its first start and -1026 afterwards;
//   start-using before it answers CAE_ERR_MANAGER_NOT_STARTED.
// - Start-using resolves the alias in the directory (case ignored), an
//   unknown alias answering -1013 with the alias as token; a second
//   start-using while a database is in use answers CAE_ERR_IN_USE.  A
//   database that names a user wants that of the last UPM logon and its
//   password, else answers its scripted refusal (CAE_ERR_LOGIN_REFUSED by
//   default).  Its scripted sign-on answers come in turn; after -1015
//   every start-using answers -1015 until a restart-database succeeds.
//   SQLERRMC then holds the database's tokens, by default its platform's
//   (the database name, an empty token, the authorization id, an empty
//   token, and a fifth naming the product where the platform has one).
// - Stop-using with no database in use answers -1024; it rolls back,
//   closes every cursor and forgets the prepared statements.
// - Directory scans: the handle is u16 from 1, the count u16; the entry
//   pointer stays valid until the next call on the scan.  Next-entry after
//   the last entry answers CAE_ERR_SCAN_END, an unknown handle
//   CAE_ERR_SCAN_HANDLE.  Catalog of an alias already in the directory
//   answers CAE_ERR_DUPLICATE_ALIAS; uncatalog of an unknown alias -1013.
//   Changes are seen at once by later scans and start-using.
#pragma once

#include <cstddef>
#include <cstdint>

#define CAE_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)

// The SQL communication area (136 bytes).
struct CaeSqlca {
    char sqlcaid[8];     // "SQLCA   "
    int32_t sqlcabc;     // 136
    int32_t sqlcode;     // 0 success, 100 no row, < 0 error, > 0 warning
    int16_t sqlerrml;    // bytes of sqlerrmc in use
    char sqlerrmc[70];   // tokens separated by CAE_TOKEN_SEPARATOR, NUL-padded
    char sqlerrp[8];     // product signature
    int32_t sqlerrd[6];  // [2] rows of the last statement
    char sqlwarn[11];    // [0] any warning, [1] 'W' value cut by FETCH
    char sqlstate[5];
};

// The SQLNAME of a variable.
struct CaeSqlName {
    int16_t length;
    char data[30];
};

// One variable of an SQLDA (44 bytes under -m32).
struct CaeSqlvar {
    int16_t sqltype;  // a CAE_SQL_* code, odd when nullable
    int16_t sqllen;   // bytes; DECIMAL: precision in the low byte, scale in the high byte
    char* sqldata;
    int16_t* sqlind;  // may be null
    CaeSqlName sqlname;
};

inline constexpr int CAE_SQLDA_MAX_VARS = 255;

// The SQL descriptor area with room for the most variables.  The client
// reads only the header and the first SQLN variables, so a caller may pass
// a shorter area of cae_sqlda_size(SQLN) bytes.
struct CaeSqlda {
    char sqldaid[8];
    int32_t sqldabc;
    int16_t sqln;  // variables the area has room for
    int16_t sqld;  // variables in use
    CaeSqlvar sqlvar[CAE_SQLDA_MAX_VARS];
};

// A program id: names the package a request runs on (40 characters).
struct CaeProgramId {
    char header[8];   // "oAABAECC"
    char creator[8];  // "QSR500  "
    char package[8];  // "QSIBM1  " to "QSIBM5  "
    char token[8];    // consistency token; -818 when it differs from the bound package's
    char trailer[8];  // "0" and 7 blanks
};

// One entry of the system database directory (77 bytes), all characters
// blank-padded and not terminated.
struct CaeDirectoryEntry {
    char alias[8];
    char database[8];
    char node[8];
    char comment[30];
    char type;     // '1' remote, '0' local
    char adapter;  // '0' primary, '1' alternate
    char reserved[21];  // zero
};

#pragma pack(pop)

static_assert(sizeof(CaeSqlca) == 136);
static_assert(offsetof(CaeSqlca, sqlcode) == 12);
static_assert(offsetof(CaeSqlca, sqlerrml) == 16);
static_assert(offsetof(CaeSqlca, sqlerrmc) == 18);
static_assert(offsetof(CaeSqlca, sqlerrp) == 88);
static_assert(offsetof(CaeSqlca, sqlerrd) == 96);
static_assert(offsetof(CaeSqlca, sqlwarn) == 120);
static_assert(offsetof(CaeSqlca, sqlstate) == 131);
static_assert(sizeof(CaeSqlName) == 32);
static_assert(sizeof(CaeProgramId) == 40);
static_assert(sizeof(CaeDirectoryEntry) == 77);
static_assert(offsetof(CaeDirectoryEntry, type) == 54);
static_assert(offsetof(CaeDirectoryEntry, adapter) == 55);
#if defined(__i386__)
static_assert(sizeof(CaeSqlvar) == 44);
static_assert(offsetof(CaeSqlvar, sqlname) == 12);
static_assert(sizeof(CaeSqlda) == 11236);
#endif
static_assert(offsetof(CaeSqlda, sqlvar) == 16);

constexpr size_t cae_sqlda_size(int variables) {
    return offsetof(CaeSqlda, sqlvar) + sizeof(CaeSqlvar) * static_cast<size_t>(variables);
}

inline constexpr char CAE_TOKEN_SEPARATOR = '\xFF';
inline constexpr size_t CAE_PROGRAM_ID_SIZE = sizeof(CaeProgramId);
inline constexpr size_t CAE_DIRECTORY_ENTRY_SIZE = sizeof(CaeDirectoryEntry);

// The packages and the consistency tokens they are bound with by default:
// the one table the driver's program ids and the default binding share, so
// that a test of -818 changes only the binding.
struct CaePackageToken {
    const char* package;  // 8 characters, blank-padded
    const char* token;    // 8 characters
};
inline constexpr const char* CAE_PROGRAM_HEADER = "oAABAECC";
inline constexpr const char* CAE_PACKAGE_CREATOR = "QSR500  ";
inline constexpr const char* CAE_PROGRAM_TRAILER = "0       ";
inline constexpr int CAE_PACKAGE_COUNT = 5;
inline constexpr CaePackageToken cae_package_tokens[CAE_PACKAGE_COUNT] = {
    {"QSIBM1  ", "QSq1Tk0A"}, {"QSIBM2  ", "QSq2Tk0B"}, {"QSIBM3  ", "QSq3Tk0C"},
    {"QSIBM4  ", "QSq4Tk0D"}, {"QSIBM5  ", "QSq5Tk0E"},
};

// Call types of cae_rt_call.
inline constexpr uint16_t CAE_CALL_CLOSE = 20;
inline constexpr uint16_t CAE_CALL_COMMIT = 21;
inline constexpr uint16_t CAE_CALL_DESCRIBE = 22;
inline constexpr uint16_t CAE_CALL_EXECUTE_IMMEDIATE = 23;
inline constexpr uint16_t CAE_CALL_EXECUTE = 24;
inline constexpr uint16_t CAE_CALL_FETCH = 25;
inline constexpr uint16_t CAE_CALL_OPEN = 26;
inline constexpr uint16_t CAE_CALL_PREPARE = 27;
inline constexpr uint16_t CAE_CALL_ROLLBACK = 28;

// Descriptor ids.
inline constexpr uint16_t CAE_DESCRIPTOR_NONE = 0;
inline constexpr uint16_t CAE_DESCRIPTOR_INPUT = 1;
inline constexpr uint16_t CAE_DESCRIPTOR_OUTPUT = 2;
inline constexpr uint16_t CAE_DESCRIPTOR_CALLER = 3;  // the caller's SQLDA

// SQL type codes; the nullable form is the code + 1.
inline constexpr int16_t CAE_SQL_DATE = 384;
inline constexpr int16_t CAE_SQL_TIME = 388;
inline constexpr int16_t CAE_SQL_TIMESTAMP = 392;
inline constexpr int16_t CAE_SQL_VARCHAR = 448;
inline constexpr int16_t CAE_SQL_CHAR = 452;
inline constexpr int16_t CAE_SQL_LONG_VARCHAR = 456;
inline constexpr int16_t CAE_SQL_NTS = 460;  // NUL-terminated text; no server type
inline constexpr int16_t CAE_SQL_FLOAT = 480;
inline constexpr int16_t CAE_SQL_DECIMAL = 484;
inline constexpr int16_t CAE_SQL_INTEGER = 496;
inline constexpr int16_t CAE_SQL_SMALLINT = 500;

inline constexpr int16_t CAE_DATE_LENGTH = 10;
inline constexpr int16_t CAE_TIME_LENGTH = 8;
inline constexpr int16_t CAE_TIMESTAMP_LENGTH = 26;

constexpr bool cae_nullable(int16_t sqltype) { return (sqltype & 1) != 0; }
constexpr int16_t cae_base_type(int16_t sqltype) { return static_cast<int16_t>(sqltype & ~1); }
// SQLLEN of a DECIMAL and its parts.
constexpr int16_t cae_decimal_length(int precision, int scale) {
    return static_cast<int16_t>((scale << 8) | precision);
}
constexpr int cae_decimal_precision(int16_t sqllen) { return sqllen & 0xFF; }
constexpr int cae_decimal_scale(int16_t sqllen) { return (sqllen >> 8) & 0xFF; }
// Bytes of a packed DECIMAL of a precision.
constexpr int cae_packed_size(int precision) { return precision / 2 + 1; }
inline constexpr uint8_t CAE_PACKED_POSITIVE = 0x0C;
inline constexpr uint8_t CAE_PACKED_NEGATIVE = 0x0D;

// Indicators.
inline constexpr int16_t CAE_INDICATOR_NULL = -1;

// Arguments of the services.
inline constexpr char CAE_USE_SHARED = 'S';
inline constexpr char CAE_DIRECTORY_DRIVE = '0';
inline constexpr char CAE_ENTRY_REMOTE = '1';
inline constexpr char CAE_ENTRY_LOCAL = '0';
inline constexpr char CAE_ADAPTER_PRIMARY = '0';
inline constexpr char CAE_ADAPTER_ALTERNATE = '1';
inline constexpr uint16_t CAE_CODE_PAGE_437 = 437;
inline constexpr int16_t CAE_MESSAGE_BUFFER_SIZE = 2000;
inline constexpr int16_t CAE_MESSAGE_LINE_WIDTH = 50;

// SQLCODE values the client answers.
inline constexpr int32_t CAE_OK = 0;
inline constexpr int32_t CAE_NOT_FOUND = 100;
inline constexpr int32_t CAE_ERR_PACKAGE_NOT_FOUND = -805;
inline constexpr int32_t CAE_ERR_TOKEN_MISMATCH = -818;
inline constexpr int32_t CAE_ERR_NOT_CATALOGED = -1013;
inline constexpr int32_t CAE_ERR_NEEDS_RESTART = -1015;
inline constexpr int32_t CAE_ERR_NO_DATABASE = -1024;
inline constexpr int32_t CAE_MANAGER_ACTIVE = -1026;
// The stand-in's own numbers for misuse the callers never test.
inline constexpr int32_t CAE_ERR_PROTOCOL = -29101;           // a request out of order
inline constexpr int32_t CAE_ERR_SECTION = -29102;            // no such section in the package
inline constexpr int32_t CAE_ERR_DESCRIPTOR = -29103;         // a descriptor not allocated, or a bad variable
inline constexpr int32_t CAE_ERR_CURSOR_OPEN = -29104;
inline constexpr int32_t CAE_ERR_CURSOR_NOT_OPEN = -29105;
inline constexpr int32_t CAE_ERR_NOT_QUERY = -29106;
inline constexpr int32_t CAE_ERR_QUERY = -29107;
inline constexpr int32_t CAE_ERR_NOT_PREPARED = -29108;
inline constexpr int32_t CAE_ERR_NULL_NO_INDICATOR = -29109;
inline constexpr int32_t CAE_ERR_CONVERSION = -29110;
inline constexpr int32_t CAE_ERR_SQLDA_TOO_SMALL = -29111;
inline constexpr int32_t CAE_ERR_NOT_ON_ROW = -29112;         // positioned statement, cursor on no row
inline constexpr int32_t CAE_ERR_MANAGER_NOT_STARTED = -29113;
inline constexpr int32_t CAE_ERR_IN_USE = -29114;             // start-using while a database is in use
inline constexpr int32_t CAE_ERR_SCAN_HANDLE = -29115;
inline constexpr int32_t CAE_ERR_SCAN_END = -29116;
inline constexpr int32_t CAE_ERR_DUPLICATE_ALIAS = -29117;
inline constexpr int32_t CAE_ERR_NO_SERVER = -29118;          // no simulated server installed
inline constexpr int32_t CAE_ERR_WRONG_KIND = -29119;         // a call type the section's kind does not take
inline constexpr int32_t CAE_ERR_LOGIN_REFUSED = -29120;      // user or password not those the database wants
inline constexpr int16_t CAE_NO_MESSAGE_TEXT = -1;

// Ordinals of the entries, the ids the journal records them under.
inline constexpr int CAE_ORD_MESSAGE_TEXT = 1;
inline constexpr int CAE_ORD_RT_ALLOC_DESCRIPTOR = 3;
inline constexpr int CAE_ORD_RT_CALL = 4;
inline constexpr int CAE_ORD_RT_SET_TEXT = 6;
inline constexpr int CAE_ORD_RT_SET_VARIABLE = 7;
inline constexpr int CAE_ORD_RT_STOP = 8;
inline constexpr int CAE_ORD_RT_START = 9;
inline constexpr int CAE_ORD_RT_USE_DESCRIPTOR = 10;
inline constexpr int CAE_ORD_CATALOG_DATABASE = 21;
inline constexpr int CAE_ORD_UNCATALOG_DATABASE = 22;
inline constexpr int CAE_ORD_START_USING_DATABASE = 23;
inline constexpr int CAE_ORD_STOP_USING_DATABASE = 24;
inline constexpr int CAE_ORD_OPEN_DIRECTORY_SCAN = 25;
inline constexpr int CAE_ORD_NEXT_DIRECTORY_ENTRY = 26;
inline constexpr int CAE_ORD_CLOSE_DIRECTORY_SCAN = 27;
inline constexpr int CAE_ORD_RESTART_DATABASE = 29;
inline constexpr int CAE_ORD_START_DATABASE_MANAGER = 31;
inline constexpr int CAE_ORD_UPM_LOGON = 47;
inline constexpr int CAE_ORD_UPM_LOGOFF = 48;

// Runtime requests.  `reserved` arguments are the NULLs the callers pass.
CAE_API void cae_rt_start(const char* program_id, void* reserved, CaeSqlca* sqlca);  // 40 bytes, a CaeProgramId
CAE_API void cae_rt_set_text(uint16_t length, const char* text, void* reserved);
CAE_API void cae_rt_alloc_descriptor(uint16_t descriptor_id, uint16_t variable_count, uint16_t statement_number,
                                     void* reserved);
CAE_API void cae_rt_set_variable(uint16_t descriptor_id, uint16_t index, int16_t sql_type, int16_t length,
                                 void* address, int16_t* indicator, void* reserved);
CAE_API void cae_rt_use_descriptor(uint16_t descriptor_id, CaeSqlda* sqlda, void* reserved);
CAE_API void cae_rt_call(uint16_t call_type, uint16_t section, uint16_t input_descriptor, uint16_t output_descriptor,
                         void* reserved);
CAE_API void cae_rt_stop(void* reserved);

// Message text of an SQLCA: the length written, or CAE_NO_MESSAGE_TEXT.
CAE_API int16_t cae_message_text(char* buffer, int16_t size, int16_t line_width, const CaeSqlca* sqlca);

// Database services: each answers the SQLCODE it wrote into the SQLCA.
CAE_API int32_t cae_start_database_manager(CaeSqlca* sqlca);
CAE_API int32_t cae_start_using_database(const char* database, char use, CaeSqlca* sqlca);
CAE_API int32_t cae_restart_database(const char* database, CaeSqlca* sqlca);
CAE_API int32_t cae_stop_using_database(CaeSqlca* sqlca);
// UPM logon and logoff take no SQLCA; the two numbers of the logon and the
// one of the logoff are recorded, not interpreted.
CAE_API int16_t cae_upm_logon(const char* user, const char* password, const char* reserved, uint16_t first_flag,
                              uint16_t second_flag);
CAE_API int16_t cae_upm_logoff(const char* user, const char* reserved, uint16_t flag);

// Directory services.
CAE_API int32_t cae_open_directory_scan(char drive, uint16_t* handle, uint16_t* count, CaeSqlca* sqlca);
CAE_API int32_t cae_next_directory_entry(uint16_t handle, CaeDirectoryEntry** entry, CaeSqlca* sqlca);
CAE_API int32_t cae_close_directory_scan(uint16_t handle, CaeSqlca* sqlca);
CAE_API int32_t cae_catalog_database(const char* database, const char* alias, char type, const char* node,
                                     char adapter, const char* comment, uint16_t code_page, CaeSqlca* sqlca);
CAE_API int32_t cae_uncatalog_database(const char* alias, CaeSqlca* sqlca);
