// Answers that the dispatch entry gives itself: capability and limit
// constants, the painter's function and keyword tables, and a few small
// services that need no connection.
#include <cstring>

#include "db/common/commands.h"
#include "db/common/drv_answers.h"
#include "db/common/host_services.h"
#include "db/oracle/ora_connection.h"
#include "db/oracle/ora_driver.h"

namespace {

constexpr ConstantAnswer constant_answers[] = {
    // Capability flags answered yes.
    {77, 1}, {78, 1}, {85, 1}, {95, 1}, {104, 1}, {105, 1}, {109, 1}, {112, 1}, {127, 1}, {130, 1},
    {131, 1}, {133, 1}, {136, 1}, {137, 1}, {173, 1}, {175, 1}, {177, 1}, {192, 1}, {193, 1}, {195, 1},
    {196, 1}, {197, 1}, {198, 1}, {203, 1}, {204, 1}, {212, 1}, {274, 1}, {280, 1}, {281, 1}, {282, 1},
    {292, 1},
    // Capability flags answered no.
    {79, 0}, {80, 0}, {81, 0}, {82, 0}, {83, 0}, {86, 0}, {87, 0}, {100, 0}, {103, 0}, {118, 0},
    {128, 0}, {129, 0}, {132, 0}, {156, 0}, {174, 0}, {293, 0},
    // Limits.
    {CMD_FLAG_108, -84},
    {CMD_FLAG_119, 30},
    {CMD_MAX_NAME_LENGTH, 30},
    {CMD_MAX_OWNER_LENGTH, 30},
    {CMD_DATA_TYPE_COUNT, 9},
    {CMD_MAX_DECIMAL_PRECISION, 127},
    {CMD_MAX_INDEX_COLUMNS, 16},
    {CMD_MAX_STRING_LITERAL, 4000},
};

constexpr AnswerSlots answer_slots = drv_answer_slots(constant_answers);

// Function templates of the painter, each table ended by an empty text.
const char* const aggregate_functions[] = {
    "avg( )", "max( )", "min( )", "sum( )", "count(*)", "count( )", "variance( )", "stddev( )", "",
};

const char* const scalar_functions[] = {
    "chr( )",         "initcap( )",        "lower( )",          "lpad( )",           "ltrim( )",
    "replace( )",     "rpad( )",           "rtrim( )",          "soundex( )",        "substr( )",
    "translate( )",   "upper( )",          "ascii( )",          "instr( )",          "length( )",
    "nlssort( )",     "instrb( )",         "lengthb( )",        "nls_lower( )",      "nls_upper( )",
    "substrb( )",     "abs( )",            "ceil( )",           "floor( )",          "mod( )",
    "power( )",       "round( )",          "sign( )",           "sqrt( )",           "trunc( )",
    "cos( )",         "cosh( )",           "exp( )",            "ln( )",             "log( )",
    "sin( )",         "sinh( )",           "tan( )",            "tanh( )",           "chartorowid( )",
    "convert( )",     "hextoraw( )",       "rawtohex()",        "rowidtochar( )",    "to_char( )",
    "to_date( )",     "to_number( )",      "to_binary_integer( )", "to_label( )",    "to_multi_byte( )",
    "to_single_byte( )", "to_varchar2( )", "add_months( )",     "last_day( )",       "months_between( )",
    "new_time( )",    "next_day( )",       "sysdate",           "decode()",          "dump( )",
    "greatest( )",    "least( )",          "nvl( )",            "userenv( )",        "vsize( )",
    "greatest_lb( )", "least_lb( )",       "",
};

const char* const extra_keywords[] = {"connect", "minus", "intersect", ""};

// The delete-rule choices follow one another, ended by an empty text; their
// order matches the delete_restrict and delete_cascade flags of a foreign key.
const char delete_rule_choices[] =
    "Disallow if Dependent Rows Exist (RESTRICT)\0"
    "Delete any Dependent Rows (CASCADE)\0";

const DeleteRulesRecord delete_rules = {2, "On Delete of Primary Table Row", delete_rule_choices, 0};

}  // namespace

bool ora_constant_answer(DriverContext* ctx, uint16_t command) {
    return drv_constant_answer(ctx, answer_slots, command);
}

bool ora_table_answer(DriverContext* ctx, uint16_t command) {
    const char* const* table = nullptr;
    switch (command) {
        case CMD_GET_AGGREGATE_FUNCTIONS: table = aggregate_functions; break;
        case CMD_GET_SCALAR_FUNCTIONS: table = scalar_functions; break;
        case CMD_GET_KEYWORDS: table = extra_keywords; break;
        default: return false;
    }
    ctx->result = u32_from_ptr(table);
    return true;
}

void ora_explain(DriverContext* ctx) {
    drv_load_message(ctx, ORA_STR_EXPLAIN, 255);
    ctx->return_code = STATUS_MESSAGE;
}

// The user may read a view's text unless the view belongs to SYS, or the
// user owns it, or holds the DBA role.
void ora_can_read_view_text(DriverContext* ctx) {
    const OraConnection* conn = ora_connection(ctx);
    if (drv_equal_ignoring_case(ctx->owner, ctx->user_id) || (conn && conn->is_dba) ||
        !drv_equal_ignoring_case(ctx->owner, "sys")) {
        ctx->result = 1;
        return;
    }
    drv_load_message(ctx, ORA_STR_NO_VIEW_TEXT_AUTHORITY, 100);
}

void ora_format_bind_name(DriverContext* ctx) {
    char* buffer = ptr_from_u32<char>(ctx->first_arg);
    if (!buffer) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    wsprintf(buffer, ":%i", static_cast<int16_t>(ctx->word_arg));
    ctx->result = ctx->first_arg;
}

void ora_get_delete_rules(DriverContext* ctx) {
    void* record = ptr_from_u32<void>(ctx->first_arg);
    if (!record) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    std::memcpy(record, &delete_rules, sizeof delete_rules);
}

void ora_get_limits(DriverContext* ctx) {
    auto* words = ptr_from_u32<unsigned char>(ctx->first_arg);
    if (!words) return drv_fail_with(ctx, ORA_STR_ARGUMENT_MISSING);
    // Twelve u16 words; word 7 is the host's and stays as it is.
    auto put = [words](int index, uint16_t value) { std::memcpy(words + 2 * index, &value, 2); };
    for (int i = 0; i <= 6; ++i) put(i, 1);
    put(8, 0x7FFF);
    put(9, 0x7F00);
    put(10, 2);
    put(11, 2);
    ctx->result = 1;
}

void ora_get_public_name(DriverContext* ctx) {
    ctx->result = u32_from_ptr(host_mem_strdup(ctx->pool, "PUBLIC", 0));
}
