// Stand-in of the Oracle 7 client library (the OCI calls the driver makes),
// over the simulated server.  One source is built as the three client
// libraries of the 7.3, 7.2 and 7.1 builds; each exports only the calls its
// client has, so a driver build that calls a missing one fails to link.
//
// Answer convention: 0 on success, the negated error number on failure;
// the error number is also left in the area's return code (offset 12).
#pragma once

#include <cstddef>
#include <cstdint>

#define OCI_API extern "C" __attribute__((visibility("default")))

#pragma pack(push, 1)

// A logon data area or a cursor data area: 64 bytes that the driver
// allocates and zeroes.  The driver reads the return code and the
// rows-processed count; the rest belongs to the library.
struct OciArea {
    uint8_t library_0[4];    // 0
    int32_t rows_processed;  // 4
    uint8_t library_8[4];    // 8
    uint16_t return_code;    // 12
    uint8_t library_14[18];  // 14
    uint32_t tag;            // 32 the library's mark of an area it knows
    uint32_t id;             // 36
    uint8_t library_40[24];  // 40
};

#pragma pack(pop)

static_assert(sizeof(OciArea) == 64);
static_assert(offsetof(OciArea, rows_processed) == 4);
static_assert(offsetof(OciArea, return_code) == 12);

inline constexpr int OCI_HDA_SIZE = 256;

// Oracle error numbers the driver tests.
inline constexpr uint16_t ORA_ERR_DUPLICATE = 1;
inline constexpr uint16_t ORA_ERR_NO_DATA = 1403;
inline constexpr uint16_t ORA_ERR_NULL_FETCHED = 1405;
inline constexpr uint16_t ORA_ERR_TRUNCATED = 1406;
inline constexpr uint16_t ORA_ERR_NO_SUCH_ITEM = 1007;
inline constexpr uint16_t ORA_ERR_NOT_ALL_BOUND = 1008;
inline constexpr uint16_t ORA_ERR_NOT_LOGGED_ON = 1012;
inline constexpr uint16_t ORA_ERR_CANCELLED = 1013;
inline constexpr uint16_t ORA_ERR_WOULD_BLOCK = 3123;
inline constexpr uint16_t ORA_ERR_NEED_INSERT_PIECE = 3129;  // piecewise: the next piece to send is wanted
inline constexpr uint16_t ORA_ERR_NEED_FETCH_PIECE = 3130;   // piecewise: a buffer for the next piece is wanted

// External data types.
inline constexpr int OCI_TYPE_VARCHAR2 = 1;
inline constexpr int OCI_TYPE_NUMBER = 2;
inline constexpr int OCI_TYPE_INTEGER = 3;
inline constexpr int OCI_TYPE_FLOAT = 4;
inline constexpr int OCI_TYPE_STRING = 5;
inline constexpr int OCI_TYPE_LONG = 8;
inline constexpr int OCI_TYPE_VARCHAR = 9;  // u16 length, then the bytes
inline constexpr int OCI_TYPE_DATE = 12;
inline constexpr int OCI_TYPE_VARRAW = 15;  // u16 length, then the bytes
inline constexpr int OCI_TYPE_RAW = 23;
inline constexpr int OCI_TYPE_LONG_RAW = 24;
inline constexpr int OCI_TYPE_CHARZ = 97;
inline constexpr int OCI_TYPE_CHAR = 96;  // fixed length, blank-padded
inline constexpr int OCI_TYPE_CURSOR = 102;
inline constexpr int OCI_TYPE_LONG_VARCHAR = 94;  // u32 length, then the bytes
inline constexpr int OCI_TYPE_LONG_VARRAW = 95;   // u32 length, then the bytes

// Session.
OCI_API int16_t orlon(OciArea* lda, uint8_t* hda, const char* logon, int32_t logon_length, const char* password,
                      int32_t password_length, int16_t audit);
OCI_API int16_t opinit(int32_t mode);
OCI_API int16_t olog(OciArea* lda, uint8_t* hda, const char* logon, int32_t logon_length, const char* password,
                     int32_t password_length, const char* connect, int32_t connect_length, uint32_t mode);
OCI_API int16_t ologof(OciArea* lda);
OCI_API int16_t ocom(OciArea* lda);
OCI_API int16_t orol(OciArea* lda);
OCI_API int16_t oerhms(OciArea* lda, int16_t code, char* buffer, int32_t size);

// Cursors and statements.
OCI_API int16_t oopen(OciArea* cda, OciArea* lda, const char* database, int32_t database_length, int32_t area_size,
                      const char* user, int32_t user_length);
OCI_API int16_t oclose(OciArea* cda);
OCI_API int16_t ocan(OciArea* cda);
OCI_API int16_t oparse(OciArea* cda, const char* text, int32_t text_length, int32_t deferred, uint32_t language);
OCI_API int16_t odescr(OciArea* cda, int32_t position, int32_t* size, int16_t* type, char* name, int32_t* name_length,
                       int32_t* display_size, int16_t* precision, int16_t* scale, int16_t* nullable);
OCI_API int16_t odefin(OciArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t type, int32_t scale,
                       int16_t* indicators, const char* format, int32_t format_length, int32_t format_type,
                       uint16_t* return_lengths, uint16_t* return_codes);
OCI_API int16_t oexec(OciArea* cda);
OCI_API int16_t ofen(OciArea* cda, int32_t rows);
OCI_API int16_t oexfet(OciArea* cda, int32_t rows, int32_t cancel, int32_t exact);
// One row into element 0 of the defines.  Answers 2 when there is no row
// (return code 1403), 0 for a row, also one whose value was cut (the
// column return code says 1406).
OCI_API int16_t ofetch(OciArea* cda);
OCI_API int16_t obndrv(OciArea* cda, const char* name, int32_t name_length, void* buffer, int32_t size, int32_t type,
                       int32_t scale, int16_t* indicator, const char* format, int32_t format_length,
                       int32_t format_type);

// A single value (no current-count variable), or an array of up to
// max_elements elements `size` bytes apart with per-element indicators,
// lengths and return codes.  Input values and the element count are read
// at execution; output values, indicators, lengths, codes and the count
// written then.  The name need not be NUL-terminated.
OCI_API int16_t obndra(OciArea* cda, const char* name, int32_t name_length, void* buffer, int32_t size, int32_t type,
                       int32_t scale, int16_t* indicators, uint16_t* lengths, uint16_t* codes, uint32_t max_elements,
                       uint32_t* current_count, const char* format, int32_t format_length, int32_t format_type);

// The description of a stored procedure: one entry per argument, function
// result (position 0) and record component (level > 0).  count holds the
// capacity of the arrays on entry and the entries described on return.
OCI_API int16_t odessp(OciArea* lda, const char* name, int32_t name_length, const uint8_t* reserved1,
                       int32_t reserved1_length, const uint8_t* reserved2, int32_t reserved2_length,
                       uint16_t* overloads, uint16_t* positions, uint16_t* levels, char (*names)[30],
                       uint16_t* name_lengths, uint16_t* types, uint8_t* has_default, uint8_t* modes,
                       uint32_t* sizes, int16_t* precisions, int16_t* scales, uint8_t* radixes, uint32_t* spares,
                       uint32_t* count);

// Non-blocking mode (7.3 and 7.2): a call that would wait answers -3123 and
// is repeated until the server has answered.
OCI_API int16_t onbset(OciArea* lda);
OCI_API int16_t onbclr(OciArea* lda);
OCI_API int16_t obreak(OciArea* lda);

// Long values.  oflng: after a fetch, the bytes of the current row's value
// at position from offset on, at most buffer_length of them; 0 bytes at or
// past its end.  obndrn: the placeholder ":<number>"; types 94 and 95 with
// size -1 take the length from the value's u32 prefix.
OCI_API int16_t oflng(OciArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t type,
                      uint32_t* returned_length, int32_t offset);
OCI_API int16_t obndrn(OciArea* cda, int32_t number, void* buffer, int32_t size, int32_t type, int32_t scale,
                       int16_t* indicator, const char* format, int32_t format_length, int32_t format_type);

// Piecewise long values (7.3).  After odefinps an ofetch answers -3130
// while the value's pieces are wanted; after obindps an oexec answers -3129
// while pieces are wanted.  ogetpi names the piece wanted and gives back
// the context value of the define or bind; osetpi gives the piece's buffer
// and its length: offered in, placed out (fetch), or the bytes to send
// (insert, the last piece marked OCI_PIECE_LAST).
inline constexpr uint8_t OCI_PIECE_FIRST = 1;
inline constexpr uint8_t OCI_PIECE_NEXT = 2;
inline constexpr uint8_t OCI_PIECE_LAST = 3;
#if ORA_CLIENT_VERSION >= 73
OCI_API int16_t odefinps(OciArea* cda, uint8_t operation, int32_t position, void* context, int32_t buffer_length,
                         int32_t type, int32_t scale, int16_t* indicator, const char* format, int32_t format_length,
                         int32_t format_type, uint32_t* returned_length, uint16_t* return_code);
OCI_API int16_t obindps(OciArea* cda, uint8_t operation, const char* name, int32_t name_length, void* context,
                        int32_t value_length, int32_t type, int32_t scale, int16_t* indicator, const char* format,
                        int32_t format_length, int32_t format_type);
OCI_API int16_t ogetpi(OciArea* cda, uint8_t* piece, void** context, uint32_t* iteration, uint32_t* index);
OCI_API int16_t osetpi(OciArea* cda, uint8_t piece, void* buffer, uint32_t* length);
#endif
