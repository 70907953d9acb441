// The data-type commands: the painters' type combo boxes, the per-type
// answers, the type text and the type list for the host.
#include "db/mssql/mss_types.h"

#include <cstdio>
#include <cstring>

#include "db/common/drv_messages.h"
#include "db/mssql/mss_connection.h"

namespace {

// LoadString limits of the names, the terminator included.
constexpr int kComboNameSize = 39;
constexpr int kReadNameSize = 49;
constexpr int kSqlNameSize = 19;
constexpr int kListNameSize = 19;

// The field of the first row whose key field equals the key, else 0.
template <typename Key, typename Field>
void look_up(DriverContext* ctx, Key key, Field field) {
    // A 0 therefore means either that no row matched or that the matching row holds 0, as
    // max_length does for types without a length.
    ctx->result = 0;
    for (const MssTypeInfo& row : MSS_TYPE_TABLE)
        if (row.*key == static_cast<int16_t>(ctx->word_arg)) {
            ctx->result = static_cast<uint32_t>(static_cast<int32_t>(row.*field));
            return;
        }
}

// The connection's work buffer; NULL without a connection.
char* work_buffer(const DriverContext* ctx) {
    // Without a connection mss_type_text has nowhere to write unless the caller brings a buffer.
    const MssConnection* conn = mss_connection(ctx);
    return conn ? conn->work_buffer : nullptr;
}

// The identity types print as their base types.
int16_t base_type(int16_t type_id) {
    switch (type_id) {
        case 20: return 19;
        case 21: return 18;
        case 22: return 3;
        case 23: return 4;
        case 24: return 5;
        default: return type_id;
    }
}

}  // namespace

void mss_type_list_fill(DriverContext* ctx) { drv_type_combo_fill(ctx, MSS_TYPE_COMBO_LISTS, kComboNameSize); }

void mss_type_list_select(DriverContext* ctx) { drv_type_combo_select(ctx, MSS_TYPE_COMBO_LISTS, kComboNameSize); }

void mss_type_list_read(DriverContext* ctx) { drv_type_combo_read(ctx, MSS_TYPE_COMBO_LISTS, kReadNameSize); }

// Several column types can share one type id: 56 and 38 both give 3. Since 106 stops at the row of
// 18, the identity form 21 is not returned here.
void mss_type_from_dblib(DriverContext* ctx) { look_up(ctx, &MssTypeInfo::dblib_type, &MssTypeInfo::type_id); }

// Host type 15 belongs to the types 8, 9 and 10; the first row wins, so the answer is 8.
void mss_type_from_host(DriverContext* ctx) { look_up(ctx, &MssTypeInfo::host_type, &MssTypeInfo::type_id); }

void mss_type_max_length(DriverContext* ctx) { look_up(ctx, &MssTypeInfo::type_id, &MssTypeInfo::max_length); }

void mss_type_host_code(DriverContext* ctx) { look_up(ctx, &MssTypeInfo::type_id, &MssTypeInfo::host_type); }

void mss_type_default_length(DriverContext* ctx) {
    look_up(ctx, &MssTypeInfo::type_id, &MssTypeInfo::default_length);
}

void mss_type_text(DriverContext* ctx) {
    ctx->result = 0;
    // A caller's buffer comes first. Text placed in the work buffer lasts only until that buffer
    // is written again.
    char* buffer = ctx->second_arg ? ptr_from_u32<char>(ctx->second_arg) : work_buffer(ctx);
    if (!buffer) return;
    // Emptied before the look-up, so an unknown type leaves an empty text along with result 0.
    buffer[0] = '\0';
    const int16_t type_id = base_type(static_cast<int16_t>(ctx->word_arg));
    const MssTypeInfo* row = nullptr;
    for (const MssTypeInfo& r : MSS_TYPE_TABLE)
        if (r.type_id == type_id) {
            row = &r;
            break;
        }
    if (!row) return;
    // At most 18 name characters and two signed 16-bit numbers: 34 bytes.
    drv_load_string(static_cast<UINT>(type_id), buffer, kSqlNameSize);
    // The low word carries the length or precision, the high word the scale: 0x0002000A gives 10
    // and 2, which type 18 prints as (10,2) after its name.
    const int length = static_cast<int16_t>(LOWORD(ctx->first_arg));
    const int scale = static_cast<int16_t>(HIWORD(ctx->first_arg));
    char* end = buffer + std::strlen(buffer);
    // The identity forms need no cases of their own, because base_type has already mapped 20 and
    // 21 to 19 and 18. Types not named here keep the bare name.
    switch (type_id) {
        case 1:
        case 2:
        case 8:
        case 9: std::sprintf(end, "(%i)", length); break;
        case 18:
        case 19: std::sprintf(end, "(%i,%i)", length, scale); break;
        default: break;
    }
    ctx->result = u32_from_ptr(buffer);
}

void mss_type_list_for_host(DriverContext* ctx) {
    ctx->result = 0;
    HostList* list = drv_data_type_list(ctx, MSS_TYPE_TABLE.size(), [](std::size_t i, DataTypeEntry* entry) {
        const MssTypeInfo& row = MSS_TYPE_TABLE[i];
        drv_load_string(static_cast<UINT>(row.type_id), entry->name, kListNameSize);
        entry->type_id = static_cast<uint16_t>(row.type_id);
        entry->host_type = static_cast<uint16_t>(row.host_type);
        entry->has_length = row.default_length != 0;
        // Host type 4 marks exactly the types 18 to 21. Their default length of 10 sets has_length
        // too, so they get both flags, type 1 gets only the length and type 3 neither.
        entry->has_scale = row.host_type == 4;
    });
    ctx->result = u32_from_ptr(list);
}
