// Answers that the dispatch entry gives itself: capability and limit
// constants, those that follow the server's properties, the painter's
// function and keyword tables, the limits record and the catalog owner.
// Without a connection record the answers that read it give 0.
#include <cstring>

#include "db/common/commands.h"
#include "db/common/drv_answers.h"
#include "db/informix/inf_driver.h"

namespace {

constexpr ConstantAnswer constant_answers[] = {
    // Capability flags answered yes.
    {77, 1}, {78, 1}, {81, 1}, {85, 1}, {95, 1}, {103, 1}, {105, 1}, {109, 1}, {112, 1}, {115, 1},
    {118, 1}, {127, 1}, {128, 1}, {129, 1}, {130, 1}, {131, 1}, {133, 1}, {137, 1}, {158, 1}, {159, 1},
    {163, 1}, {173, 1}, {174, 1}, {175, 1}, {187, 1}, {194, 1}, {203, 1}, {272, 1},
    // Capability flags answered no.
    {79, 0}, {80, 0}, {82, 0}, {83, 0}, {86, 0}, {87, 0}, {100, 0}, {101, 0}, {104, 0}, {108, 0},
    {135, 0}, {156, 0},
    // Limits.
    {119, 30},
    {CMD_MAX_NAME_LENGTH, 18},
    {CMD_MAX_OWNER_LENGTH, 8},
    {CMD_DATA_TYPE_COUNT, 15},
    {CMD_MAX_DECIMAL_PRECISION, 16},
};
constexpr AnswerSlots answer_slots = drv_answer_slots(constant_answers);

// Answered 1 by servers of major version 5 or more.
constexpr uint16_t version_five_codes[] = {136, 195, 196, 197, 198, 212};

// Function templates and keywords of the painter, each ended by an empty text.
const char* const aggregate_functions[] = {"avg( )", "max( )", "min( )", "sum( )", "count(*)", "count( )", ""};
const char* const scalar_functions[] = {
    "date()", "day()",    "extend()",     "mdy()",   "month()", "weekday()",        "year()", "length()",
    "hex()",  "round()",  "trunc()",      "user",    "dbservername", "current", "current datetime", "today", "",
};
const char* const into_keywords[] = {"into", ""};
const char* const as_keywords[] = {"as", ""};
const char* const outer_keywords[] = {"outer", ""};

bool table_answer(DriverContext* ctx, uint16_t command) {
    const char* const* table = nullptr;
    switch (command) {
        case CMD_GET_AGGREGATE_FUNCTIONS: table = aggregate_functions; break;
        case CMD_GET_SCALAR_FUNCTIONS: table = scalar_functions; break;
        case CMD_GET_KEYWORDS: table = into_keywords; break;
        case CMD_GET_KEYWORDS_2: table = as_keywords; break;
        case CMD_GET_KEYWORDS_3: table = outer_keywords; break;
        default: return false;
    }
    ctx->result = u32_from_ptr(table);
    return true;
}

bool version_five(const InfConnection* conn) { return conn && conn->version_major >= 5; }

// Twelve u16 words; word 7 is the host's and stays as it is.
void get_limits(DriverContext* ctx) {
    auto* words = ptr_from_u32<unsigned char>(ctx->first_arg);
    if (!words || !version_five(inf_connection(ctx))) return;
    auto put = [words](int index, uint16_t value) { std::memcpy(words + 2 * index, &value, 2); };
    for (int i = 0; i <= 6; ++i) put(i, i == 3 ? 1 : 0);
    put(8, 0x7FFF);
    for (int i = 9; i <= 11; ++i) put(i, 0);
    ctx->result = 1;
}

bool connection_answer(DriverContext* ctx, uint16_t command) {
    const InfConnection* conn = inf_connection(ctx);
    for (const uint16_t code : version_five_codes) {
        if (code == command) {
            ctx->result = version_five(conn) ? 1 : 0;
            return true;
        }
    }
    switch (command) {
        case CMD_MAX_INDEX_COLUMNS: ctx->result = conn ? (conn->online ? 16 : 8) : 0; return true;
        case CMD_FLAG_132: ctx->result = conn && conn->online && inf_logs(conn) ? 1 : 0; return true;
        case CMD_GET_LIMITS: get_limits(ctx); return true;
        default: return false;
    }
}

}  // namespace

bool inf_capability_answer(DriverContext* ctx, uint16_t command) {
    return drv_constant_answer(ctx, answer_slots, command) || table_answer(ctx, command) ||
           connection_answer(ctx, command);
}

void inf_catalog_owner(DriverContext* ctx) {
    InfConnection* conn = inf_connection(ctx);
    if (!conn || !conn->sql_buffer) return;
    std::strcpy(conn->sql_buffer, "informix");
    ctx->result = u32_from_ptr(conn->sql_buffer);
}
