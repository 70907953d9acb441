/*
 * Answers the host's commands on data types, literals and names. The handlers take their arguments
 * from the DriverContext, where pointers travel as 32-bit values, and pass plain values to helpers
 * that know nothing of the context, so the rules can be followed without a connection. Type
 * questions are searches of IBM_TYPE_TABLE. Answers go back as a number, as the address of one of
 * two static buffers, or as a change to the host's own text.
 */
#include "db/ibmdb2/ibm_types.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/ibmdb2/ibm_driver.h"
#include "platform/win16/windows.h"

namespace {

// Plain ASCII ranges, independent of the locale; the unsigned parameter keeps bytes of 0x80 and
// above out of these classes, so callers test for them separately.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_national(unsigned char c) { return c == '$' || c == '#' || c == '@'; }

bool is_any_of(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (word == w) return true;
    return false;
}

// An unset or empty set owner matches nothing, not even an empty owner.
bool equals_set_owner(std::string_view owner, const char* set) { return set && *set && owner == set; }

// The formatted decimal may not be longer than the driver's 64-byte area.
constexpr std::size_t kFormattedDecimalSize = 64;

// LoadString limits of the names, the terminator included.
constexpr int kComboNameSize = 39;
constexpr int kReadNameSize = 49;
constexpr int kUpperNameSize = 19;

// The driver's text and literal buffers, one for every context: the host
// copies an answer before its next command.  The widest text is an 18
// character name and two 16-bit numbers; the widest literal has every field
// at its largest.
char g_type_text[40];
char g_literal[48];

// The field of the first row whose key field equals the key, else 0.
void look_up(DriverContext* ctx, uint16_t IbmTypeInfo::*key, uint16_t IbmTypeInfo::*field) {
    // The two member pointers choose the columns, so one loop serves five commands. With sql_type
    // as key and type_id as field, a word_arg of 484 stops at the DECIMAL row and gives 3.
    ctx->result = 0;
    for (const IbmTypeInfo& row : IBM_TYPE_TABLE)
        if (row.*key == ctx->word_arg) {
            ctx->result = row.*field;
            return;
        }
}

}  // namespace

const IbmTypeInfo* ibm_type_row(uint16_t type_id) {
    for (const IbmTypeInfo& row : IBM_TYPE_TABLE)
        if (row.type_id == type_id) return &row;
    return nullptr;
}

// Type 10 with length 20 gives "(20)"; type 3 with 7 and 2 gives "(7, 2)". The longest result,
// "(-32768, -32768)", has 16 characters and fits the buffer.
std::string ibm_type_size_text(uint16_t type_id, int16_t length, int16_t scale) {
    char text[32] = "";
    if (type_id == 1 || type_id == 10) std::snprintf(text, sizeof text, "(%i)", length);
    else if (type_id == 3) std::snprintf(text, sizeof text, "(%i, %i)", length, scale);
    return text;
}

// A list of exclusions: a platform number not named here allows the characters.
bool ibm_platform_allows_national_characters(uint16_t platform) {
    return platform != 1 && platform != 4 && platform != 5;
}

bool ibm_is_identifier(const char* name, bool national) {
    if (!name) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    // The empty text ends here, since its NUL belongs to none of the classes; the loop below can
    // therefore step past the first byte without leaving the text.
    if (!(*p >= 0x80 || is_letter(*p) || (national && is_national(*p)))) return false;
    for (++p; *p; ++p)
        if (!(*p >= 0x80 || is_letter(*p) || is_digit(*p) || *p == '_' || (national && is_national(*p)))) return false;
    return true;
}

std::string ibm_delimited_name(std::string_view name) {
    std::string delimited;
    for (;;) {
        // Every point separates, so a point inside a name also starts a new part. At the last part
        // find gives npos, and substr then takes all that remains.
        const std::size_t point = name.find('.');
        drv_append_delimited_name(delimited, name.substr(0, point));
        if (point == std::string_view::npos) return delimited;
        delimited += '.';
        name.remove_prefix(point + 1);
    }
}

bool ibm_is_system_table_name(std::string_view owner, std::string_view table, uint16_t platform,
                              const char* catalog_owner, const char* system_owner) {
    // Under these owners every table counts, whatever its name. On platform 6 only SYSTEM does;
    // SYSIBM there goes on to the tests below. The comparisons heed case.
    if (platform == 6 ? owner == "SYSTEM" : is_any_of(owner, {"SYSIBM", "SYSSTAT", "SYSCAT"})) return true;
    if ((owner == "QSCATOWN" || equals_set_owner(owner, catalog_owner)) &&
        is_any_of(table, {"QSCATTBL", "QSCATCOL", "QSCATFMT", "QSCATVLD", "QSCATEDT"}))
        return true;
    return equals_set_owner(owner, system_owner) &&
           is_any_of(table, {"SYSCOLUMNS", "SYSINDEXES", "SYSTABLES", "SYSRELS", "SYSVIEWS", "SYSVIEWDEP", "SYSPLAN",
                             "SYSPLANDEP", "SYSSECTION", "SYSSTMT", "SYSDBAUTH", "SYSPLANAUTH", "SYSTABAUTH",
                             "SYSINDEXAUTH"});
}

std::string ibm_datetime_literal_text(const HostDateTime& value) {
    // The record's fields by value: it is packed and the host's.
    // The host's year is signed from 1900; its sum is a 16-bit year, so a
    // year before 1900 prints as itself.
    const unsigned year = static_cast<uint16_t>(value.year + 1900);
    // The host counts months from 0, hence the month + 1 below: year 99, month 11, day 31 becomes
    // 1999-12-31.
    const unsigned month = value.month, day = value.day, hour = value.hour, minute = value.minute,
                   second = value.second;
    // Going through uint32_t first keeps the value to 32 bits even where unsigned long is wider.
    const auto microseconds = static_cast<unsigned long>(static_cast<uint32_t>(value.microseconds));
    const bool has_date = value.year != HOST_DATE_NO_DATE;
    char text[64];
    std::string literal = "'";
    if (has_date) {
        std::snprintf(text, sizeof text, "%u-%.2u-%.2u", year, month + 1u, day);
        literal += text;
    }
    // The hour alone decides whether there is a time. After a date, 9, 5, 7 and 250 microseconds
    // add "-09.05.07.000250"; without one the text is "09.05.07" and the microseconds are dropped.
    if (hour != HOST_DATE_NO_TIME) {
        std::snprintf(text, sizeof text, "%s%.2u.%.2u.%.2u", has_date ? "-" : "", hour, minute, second);
        literal += text;
        if (has_date) {
            // "%06.6lu": the precision alone already pads to six digits.
            std::snprintf(text, sizeof text, ".%.6lu", microseconds);
            literal += text;
        }
    }
    return literal + "'";
}

void ibm_append_decimal_point(char* literal) {
    if (!literal) return;
    std::size_t digits = 0;
    while (is_digit(static_cast<unsigned char>(literal[digits]))) ++digits;
    // Only leading digits were counted, so a literal with a sign counts none and stays as it is,
    // as does "12345678901.5", where a point follows. "1234567890" becomes "1234567890.0".
    const char after = literal[digits];
    if (digits <= 9 || (after != ' ' && after != '\t' && after != '\0')) return;
    // The tail moves first, its NUL included, because the two new characters land where it stood;
    // the ranges overlap, which memmove allows.
    std::memmove(literal + digits + 2, literal + digits, std::strlen(literal + digits) + 1);
    literal[digits] = '.';
    literal[digits + 1] = '0';
}

void ibm_apply_numeric_format(char* text, std::size_t size, const char* format_text) {
    if (!text || !ibm_numeric_format_acceptable(format_text)) return;
    const std::string_view format(format_text);
    const std::string_view decimal(text);
    const std::size_t point = decimal.find('.');
    if (point == std::string_view::npos) return;
    const std::string_view parts[] = {decimal.substr(0, point), decimal.substr(point + 1)};
    // Built apart from text, because both parts are views into it. "12.50" with the format "%s,%s"
    // becomes "12,50".
    std::string formatted;
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            // The index has no check of its own: the loop relies on the format test above for at
            // most two specifiers, each a '%' and one letter, which the extra step skips.
            formatted += parts[next++];
            ++i;
        } else {
            formatted += format[i];
        }
    }
    // A result as long as size would leave no room for the terminator; the text then keeps its
    // plain decimal point.
    if (formatted.size() >= size || formatted.size() >= kFormattedDecimalSize) return;
    std::memcpy(text, formatted.c_str(), formatted.size() + 1);
}

void ibm_fill_type_list_box(DriverContext* ctx) { drv_type_combo_fill(ctx, IBM_TYPE_CONTROLS, kComboNameSize); }

void ibm_select_type_in_list_box(DriverContext* ctx) {
    drv_type_combo_select(ctx, IBM_TYPE_CONTROLS, kComboNameSize);
}

void ibm_type_from_list_box(DriverContext* ctx) {
    drv_type_combo_read(ctx, IBM_TYPE_CONTROLS, kReadNameSize);
}

void ibm_type_description(DriverContext* ctx) {
    ctx->result = 0;
    const uint16_t type_id = ctx->word_arg;
    if (!ibm_type_row(type_id)) return;
    drv_load_string(type_id, g_type_text, kUpperNameSize);
    const std::string size = ibm_type_size_text(type_id, static_cast<int16_t>(LOWORD(ctx->first_arg)),
                                                static_cast<int16_t>(HIWORD(ctx->first_arg)));
    // The sum is a separate string made before the copy, so the buffer can be both source and
    // target. At most 18 and 16 characters meet here, within its 40 bytes.
    drv_copy_bounded(g_type_text, sizeof g_type_text, std::string(g_type_text) + size);
    ctx->result = u32_from_ptr(g_type_text);
}

// The match is exact: 452 gives type 1, but the nullable form 453 has no row and gives 0.
void ibm_type_from_sql_type(DriverContext* ctx) { look_up(ctx, &IbmTypeInfo::sql_type, &IbmTypeInfo::type_id); }

void ibm_type_max_length(DriverContext* ctx) { look_up(ctx, &IbmTypeInfo::type_id, &IbmTypeInfo::max_length); }

void ibm_type_host_type(DriverContext* ctx) { look_up(ctx, &IbmTypeInfo::type_id, &IbmTypeInfo::host_type); }

// An answer of 0 can mean a type without a length or an unknown id; the caller cannot tell them
// apart.
void ibm_type_default_length(DriverContext* ctx) {
    look_up(ctx, &IbmTypeInfo::type_id, &IbmTypeInfo::default_length);
}

void ibm_type_from_host_type(DriverContext* ctx) { look_up(ctx, &IbmTypeInfo::host_type, &IbmTypeInfo::type_id); }

void ibm_type_from_catalog_name(DriverContext* ctx) {
    ctx->result = 0;
    const char* name = ptr_from_u32<const char>(ctx->second_arg);
    if (!name) return;
    // All eight bytes are compared, so the name must be blank padded to that width and needs no
    // NUL; "DOUBLE" with two blanks gives type 4.
    for (const IbmTypeInfo& row : IBM_TYPE_TABLE)
        if (std::memcmp(row.catalog_name, name, sizeof row.catalog_name) == 0) {
            ctx->result = row.type_id;
            return;
        }
}

void ibm_build_type_list(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = drv_data_type_list(ctx, IBM_TYPE_TABLE.size(), [](std::size_t i, DataTypeEntry* entry) {
        const IbmTypeInfo& row = IBM_TYPE_TABLE[i];
        drv_load_string(row.type_id, entry->name, kUpperNameSize);
        entry->type_id = row.type_id;
        entry->host_type = row.host_type;
        // True for CHAR, DECIMAL and VARCHAR, the rows with a default length.
        entry->has_length = row.default_length != 0;
        entry->has_scale = row.host_type == 4;
    });
    ctx->result = u32_from_ptr(list);
}

void ibm_format_datetime_literal(DriverContext* ctx) {
    ctx->result = 0;
    ctx->return_code = 0;
    const auto* value = ptr_from_u32<const HostDateTime>(ctx->first_arg);
    if (!value) return;
    HostDateTime copy;
    // A byte copy makes no demand on the alignment of the host's record.
    std::memcpy(&copy, value, sizeof copy);
    drv_copy_bounded(g_literal, sizeof g_literal, ibm_datetime_literal_text(copy));
    ctx->result = u32_from_ptr(g_literal);
}

void ibm_fix_integer_literal(DriverContext* ctx) { ibm_append_decimal_point(ptr_from_u32<char>(ctx->first_arg)); }

void ibm_is_system_table(DriverContext* ctx) {
    ctx->result = 0;
    const IbmConnection* conn = ibm_connection(ctx);
    const char* table = ptr_from_u32<const char>(ctx->first_arg);
    const char* owner = ptr_from_u32<const char>(ctx->second_arg);
    // Must come before the call below, whose string_view parameters cannot be built from NULL.
    if (!table || !owner) return;
    ctx->result = conn ? ibm_is_system_table_name(owner, table, conn->platform, conn->catalog_owner, conn->system_owner)
                       : ibm_is_system_table_name(owner, table, 0, nullptr, nullptr);
}

void ibm_check_identifier(DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    const bool national = ibm_platform_allows_national_characters(conn ? conn->platform : 0);
    ctx->return_code = ibm_is_identifier(ptr_from_u32<const char>(ctx->first_arg), national) ? 0 : 1;
}

void ibm_quote_identifier(DriverContext* ctx) {
    char* out = ptr_from_u32<char>(ctx->first_arg);
    if (!out) return;
    const IbmConnection* conn = ibm_connection(ctx);
    const std::string_view name = drv_or_empty(ctx->text);
    // The text is a copy of its own, complete before anything is written, so the output buffer may
    // be the one that holds the name.
    const std::string text = !conn || (conn->flags & IBM_DELIMIT) ? ibm_delimited_name(name) : std::string(name);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void ibm_format_decimal_literal(DriverContext* ctx, char* text, uint16_t size) {
    const IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    // A format that fills its field has no terminator and could not be read as a C string; the
    // decimal text then stays unchanged.
    if (strnlen(conn->numeric_format, sizeof conn->numeric_format) == sizeof conn->numeric_format) return;
    ibm_apply_numeric_format(text, size, conn->numeric_format);
}
