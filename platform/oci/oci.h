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
inline constexpr uint16_t ORA_ERR_NOT_LOGGED_ON = 1012;
inline constexpr uint16_t ORA_ERR_CANCELLED = 1013;
inline constexpr uint16_t ORA_ERR_WOULD_BLOCK = 3123;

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
inline constexpr int OCI_TYPE_CURSOR = 102;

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

// Non-blocking mode (7.3 and 7.2): a call that would wait answers -3123 and
// is repeated until the server has answered.
OCI_API int16_t onbset(OciArea* lda);
OCI_API int16_t onbclr(OciArea* lda);
OCI_API int16_t obreak(OciArea* lda);
