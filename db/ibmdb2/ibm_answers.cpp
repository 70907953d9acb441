// Answers that the dispatch entry gives itself: capability and limit
// constants, those that follow the connection's platform and settings, the
// painter's function and keyword lists and the delete rules.  Without a
// connection record the platform answers are those of DB2/2.
#include <cstring>

#include "db/common/commands.h"
#include "db/common/drv_answers.h"
#include "db/ibmdb2/ibm_driver.h"

namespace {

// Each pair is a command and its fixed answer. A command belongs here only if its answer is the
// same for every platform and setting: ibm_capability_answer asks this table first, so a pair
// added here would hide a case for the same command in the functions below.
constexpr ConstantAnswer constant_answers[] = {
    // Capability flags answered yes.
    {77, 1}, {78, 1}, {85, 1}, {87, 1}, {95, 1}, {103, 1}, {105, 1}, {109, 1}, {112, 1}, {115, 1},
    {118, 1}, {132, 1}, {133, 1}, {174, 1}, {175, 1}, {187, 1}, {192, 1}, {194, 1}, {196, 1}, {197, 1},
    {198, 1}, {203, 1}, {221, 1},
    // Capability flags answered no.
    {79, 0}, {80, 0}, {82, 0}, {83, 0}, {86, 0}, {100, 0}, {104, 0}, {108, 0}, {127, 0}, {128, 0},
    {129, 0}, {130, 0}, {131, 0}, {135, 0}, {136, 0}, {137, 0}, {146, 0}, {156, 0}, {158, 0}, {159, 0},
    {163, 0}, {173, 0}, {181, 0}, {212, 0}, {213, 0}, {214, 0},
    // Limits.
    {CMD_FLAG_119, 30},
    {CMD_MAX_NAME_LENGTH, 18},
    {CMD_MAX_OWNER_LENGTH, 8},
    {CMD_FLAG_211, 8},
    {CMD_DATA_TYPE_COUNT, 11},
    {CMD_MAX_DECIMAL_PRECISION, 31},
    {CMD_MAX_INDEX_COLUMNS, 16},
};
// Built at compile time from the pairs above, so the lookup needs no set-up before the first
// request.
constexpr AnswerSlots answer_slots = drv_answer_slots(constant_answers);

// Function templates and keywords of the painter, each ended by an empty text.
const char* const aggregate_functions[] = {"avg()", "max()", "min()", "sum()", "count(*) ", "count(DISTINCT ) ", ""};
// The shortest of the three scalar lists: the DB2 list adds decimal(), float(), integer() and
// vargraphic() to it, and the host list adds digits(), hex() and value() to those.
const char* const scalar_functions_os2[] = {
    "char()",  "date()",   "day()",  "days()",  "hour()",     "length()",    "microsecond()", "minute()",
    "month()", "second()", "substr()", "time()", "timestamp()", "translate()", "year()",        "",
};
const char* const scalar_functions_db2[] = {
    "char()",   "date()",   "day()",    "days()",   "decimal()",   "float()",     "hour()",       "integer()",
    "length()", "microsecond()", "minute()", "month()", "second()", "substr()", "time()", "timestamp()",
    "translate()", "vargraphic()", "year()", "",
};
const char* const scalar_functions_host[] = {
    "char()",    "date()",   "day()",         "days()",   "decimal()", "digits()", "float()",  "hex()",
    "hour()",    "integer()", "length()",     "microsecond()", "minute()", "month()", "second()", "substr()",
    "time()",    "timestamp()", "translate()", "value()", "vargraphic()", "year()", "",
};
const char* const into_keywords[] = {"into", ""};
// Only the end marker: the host gets a valid pointer to an empty list, not a null one.
const char* const no_keywords[] = {""};
const char* const outer_keywords[] = {"outer", ""};

// The three choices follow one another, ended by an empty text.
constexpr char delete_rule_choices[] =
    "Disallow if Dependent Rows Exist (RESTRICT)\0"
    "Delete any Dependent Rows (CASCADE)\0"
    "Set Dependent Columns to NULL (SET NULL)\0";
// The leading 3 is the number of texts in delete_rule_choices and must change with them.
const DeleteRulesRecord delete_rules = {3, "On Delete of Primary Table Row", delete_rule_choices, 0};

uint16_t platform_of(const IbmConnection* conn) { return conn ? conn->platform : IBM_PLATFORM_DB2_2; }

const char* const* scalar_functions(uint16_t platform) {
    switch (platform) {
        case IBM_PLATFORM_OS2_DBM: return scalar_functions_os2;
        case IBM_PLATFORM_DB2_2:
        case IBM_PLATFORM_DB2_6000: return scalar_functions_db2;
        // Takes DB2_MVS, SQLDS and any platform value not named above.
        default: return scalar_functions_host;
    }
}

// Returns false with the result untouched for a command it does not know, so that the next
// function in the chain can try it.
bool list_answer(DriverContext* ctx, uint16_t command) {
    const char* const* list = nullptr;
    switch (command) {
        case CMD_GET_AGGREGATE_FUNCTIONS: list = aggregate_functions; break;
        case CMD_GET_SCALAR_FUNCTIONS: list = scalar_functions(platform_of(ibm_connection(ctx))); break;
        case CMD_GET_KEYWORDS: list = into_keywords; break;
        case CMD_GET_KEYWORDS_2: list = no_keywords; break;
        case CMD_GET_KEYWORDS_3: list = outer_keywords; break;
        default: return false;
    }
    // The result carries the list's address as a 32-bit value. The arrays are static, so it stays
    // good after the request and nobody has to free it.
    ctx->result = u32_from_ptr(list);
    return true;
}

bool connection_answer(DriverContext* ctx, uint16_t command) {
    const IbmConnection* conn = ibm_connection(ctx);
    const uint16_t platform = platform_of(conn);
    switch (command) {
        case CMD_FLAG_81: ctx->result = platform == IBM_PLATFORM_DB2_MVS || platform == IBM_PLATFORM_SQLDS; return true;
        case CMD_FLAG_195: ctx->result = platform != IBM_PLATFORM_DB2_MVS; return true;
        // The logical operators turn the flag bit into 0 or 1, so the host never sees the mask's
        // own value. With no record the answer is 1.
        case CMD_MIXED_CASE: ctx->result = !conn || (conn->flags & IBM_DELIMIT); return true;
        case CMD_FLAG_250: ctx->result = conn && conn->numeric_format[0] != '\0'; return true;
        case CMD_STATIC_BIND: ctx->result = conn && (conn->flags & IBM_STATIC_BIND); return true;
        // Only the exact value 1 counts as on; any other setting answers 0.
        case CMD_FORMAT_ARGS_AS_EXP: ctx->result = conn && conn->format_args_as_exp == 1; return true;
        case CMD_GET_CATALOG_OWNER:
            // Without a record the command still counts as answered, and the result keeps what it
            // held before.
            if (conn) ctx->result = u32_from_ptr(conn->catalog_owner);
            return true;
        default: return false;
    }
}

bool delete_rules_answer(DriverContext* ctx, uint16_t command) {
    if (command != CMD_GET_DELETE_RULES) return false;
    // The host passes the address of its own record in first_arg, with room for a whole
    // DeleteRulesRecord. A null address copies nothing, yet the command is still reported as
    // answered.
    if (void* record = ptr_from_u32<void>(ctx->first_arg)) std::memcpy(record, &delete_rules, sizeof delete_rules);
    return true;
}

}  // namespace

// The first function that knows the command ends the chain; false means that none did and the
// result is not an answer. For example, CMD_FLAG_195 is in neither the table nor the lists, so
// connection_answer settles it, with 1 when there is no record because DB2_2 is assumed.
bool ibm_capability_answer(DriverContext* ctx, uint16_t command) {
    return drv_constant_answer(ctx, answer_slots, command) || list_answer(ctx, command) ||
           connection_answer(ctx, command) || delete_rules_answer(ctx, command);
}
