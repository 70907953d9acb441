// Answers that the dispatch entry gives itself: capability and limit
// constants, the painter's function and keyword tables, and the limits
// record.
#include <cstring>

#include "db/common/commands.h"
#include "db/common/drv_answers.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"

namespace {

constexpr ConstantAnswer constant_answers[] = {
    // Capability flags answered yes.
    {77, 1}, {79, 1}, {80, 1}, {81, 1}, {82, 1}, {83, 1}, {86, 1}, {87, 1}, {95, 1}, {100, 1}, {101, 1},
    {103, 1}, {112, 1}, {115, 1}, {135, 1}, {136, 1}, {137, 1}, {156, 1}, {173, 1}, {192, 1}, {193, 1},
    {240, 1}, {279, 1},
    // Capability flags answered no.
    {78, 0}, {85, 0}, {105, 0}, {108, 0}, {109, 0}, {118, 0}, {131, 0}, {132, 0}, {133, 0}, {174, 0},
    {221, 0}, {250, 0},
    // Limits.
    {CMD_MAX_NAME_LENGTH, 30},
    {CMD_MAX_OWNER_LENGTH, 30},
    {CMD_DATA_TYPE_COUNT, 28},
    {CMD_MAX_DECIMAL_PRECISION, 38},
    {CMD_MAX_INDEX_COLUMNS, 16},
    {CMD_MAX_STRING_LITERAL, 3999},
};

// The capability codes of the second-level switch.
constexpr ConstantAnswer capability_answers[] = {
    {127, 1}, {128, 1}, {157, 1}, {158, 1}, {159, 1}, {163, 1}, {195, 1}, {196, 1}, {197, 1},
    {198, 1}, {203, 1}, {212, 1}, {269, 1}, {277, 1}, {278, 1}, {280, 1}, {281, 1}, {282, 1},
    {104, 0}, {129, 0}, {130, 0}, {161, 0}, {162, 0}, {204, 0}, {213, 0},
    {CMD_FLAG_225, 4},
};

// The slots are worked out at compile time from the pairs above, so a new code needs only its pair
// there. The two tables stay apart because each has its own entry function, and a code added to
// one is not found through the other.
constexpr AnswerSlots answer_slots = drv_answer_slots(constant_answers);
constexpr AnswerSlots capability_slots = drv_answer_slots(capability_answers);

// Function templates of the painter, each table ended by an empty text.
const char* const aggregate_functions[] = {"avg( )", "max( )", "min( )", "sum( )", "count(*)", "count( )", ""};

// The empty text has to stay last: mss_table_answer hands out only the address of the first entry
// and no count, so it is the one mark of the end.
const char* const scalar_functions[] = {
    "ascii( )",   "char( )",     "charindex( )", "difference",   "lower( )",    "ltrim( )",      "replicate( )",
    "right",      "rtrim( )",    "soundex( )",   "space( )",     "str",         "stuff( )",      "substring( )",
    "upper( )",   "dateadd( )",  "datediff( )",  "datename( )",  "datepart()",  "getdate()",     "patindex( )",
    "textptr( )", "textvalid( )", "abs( )",      "acos( )",      "asin( )",     "atan( )",       "atn2( )",
    "ceiling( )", "cos( )",      "cot( )",       "degrees( )",   "exp( )",      "floor( )",      "log( )",
    "log10( )",   "pi()",        "power( )",     "radians( )",   "rand( )",     "round( )",      "sign( )",
    "sin( )",     "sqrt( )",     "tan( )",       "convert( )",   "",
};

const char default_catalog_owner[] = "dbo";

const char* const compute_keywords[] = {"compute", ""};
const char* const holdlock_keywords[] = {"holdlock", ""};

// The connection's catalog owner copied into its work buffer, where the
// host reads it; "dbo" without a connection.
const char* catalog_owner(const MssConnection* conn) {
    // A connection whose work buffer is missing also gets the constant, since there is nowhere to
    // copy its owner to.
    if (!conn || !conn->work_buffer) return default_catalog_owner;
    // The length is bounded, so an owner that fills the field without a terminator is still read
    // correctly. The buffer then needs room for MSS_CATALOG_OWNER_MAX characters and the
    // terminator added below.
    const std::size_t length = strnlen(conn->catalog_owner, MSS_CATALOG_OWNER_MAX);
    std::memcpy(conn->work_buffer, conn->catalog_owner, length);
    conn->work_buffer[length] = '\0';
    // The text lasts only until the work buffer is used again; a blob write, for one, formats its
    // text size and column name there.
    return conn->work_buffer;
}

}  // namespace

bool mss_constant_answer(DriverContext* ctx, uint16_t command) {
    return drv_constant_answer(ctx, answer_slots, command);
}

bool mss_capability_answer(DriverContext* ctx, uint16_t command) {
    return drv_constant_answer(ctx, capability_slots, command);
}

bool mss_table_answer(DriverContext* ctx, uint16_t command) {
    const char* const* table = nullptr;
    switch (command) {
        case CMD_GET_AGGREGATE_FUNCTIONS: table = aggregate_functions; break;
        case CMD_GET_SCALAR_FUNCTIONS: table = scalar_functions; break;
        case CMD_GET_KEYWORDS: table = compute_keywords; break;
        case CMD_GET_KEYWORDS_2: table = holdlock_keywords; break;
        // An unknown command leaves the result untouched and returns false, so the caller can tell
        // it from an answered one.
        default: return false;
    }
    // The tables are static, so the address stays valid after the return and the host has nothing
    // to free.
    ctx->result = u32_from_ptr(table);
    return true;
}

bool mss_connection_answer(DriverContext* ctx, uint16_t command) {
    const MssConnection* conn = mss_connection(ctx);
    switch (command) {
        case CMD_GET_CATALOG_OWNER: ctx->result = u32_from_ptr(catalog_owner(conn)); return true;
        // Without a connection the answer is 0, and the command still counts as answered.
        case CMD_STATIC_BIND: ctx->result = conn && (conn->flags & MSS_STATIC_BIND) ? 1 : 0; return true;
        default: return false;
    }
}

void mss_get_limits(DriverContext* ctx) {
    auto* words = ptr_from_u32<unsigned char>(ctx->first_arg);
    // Without a record the result stays as it was; it becomes 1 only after the words are filled
    // in.
    if (!words) return;
    // Twelve u16 words; words 6 and 7 are the host's and stay as they are.
    auto put = [words](int index, uint16_t value) { std::memcpy(words + 2 * index, &value, 2); };
    for (int i = 0; i <= 2; ++i) put(i, 0);
    for (int i = 3; i <= 5; ++i) put(i, 1);
    // 0x7FFF is 32767, the largest value that a signed 16-bit reader still sees as positive.
    put(8, 0x7FFF);
    put(9, 0);
    put(10, 4);
    put(11, 4);
    ctx->result = 1;
}
