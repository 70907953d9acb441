// The connection record's birth and its DBParm options: the record with its
// owners and defaults at CMD_LOGIN, the options read again at
// CMD_APPLY_DBPARM, and the clone of another context's record at
// CMD_SHARE_CONNECTION.
#include <cstring>
#include <string_view>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"
#include "db/ibmdb2/ibm_catalog.h"
#include "db/ibmdb2/ibm_driver.h"

namespace {

// Builds, fills, copies and frees the per-connection record that hangs on ctx->connection, with
// its texts in the context's pool. Login parses the DBParm into a host list, makes a record with
// defaults and lets ibm_parse_dbparm run the entries through apply_entry. The record must be
// attached to the context before options are applied or it is freed, because both steps find it
// there. A clone takes over plain settings but no pool pointers, so two records never own the same
// block.
constexpr char kDefaultCatalogOwner[] = "QSCATOWN";

// The block has the full IBM_OWNER_SIZE whatever the text's length, so that set_owner can later
// overwrite it in place. Returns null when the pool gives no memory.
char* new_owner_text(DriverContext* ctx, const char* text) {
    auto* owner = static_cast<char*>(host_mem_alloc(ctx->pool, IBM_OWNER_SIZE, 0));
    if (owner) {
        std::memset(owner, 0, IBM_OWNER_SIZE);
        drv_copy_bounded(owner, IBM_OWNER_SIZE, text);
    }
    return owner;
}

// An owner goes bare into every catalog and repository statement, so only a
// name that fits its 8 characters and needs no delimiting is taken; cutting
// a longer one would name another owner.
bool owner_name(std::string_view text) {
    if (text.empty() || text.size() > IBM_OWNER_SIZE - 1) return false;
    if (text[0] >= '0' && text[0] <= '9') return false;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '@' && c != '#' && c != '$') return false;
    }
    return true;
}

// A refused name leaves the former owner in force and reports the refusal. A record without an
// owner buffer, such as a fresh clone, ignores the option silently. The value must not be null.
void set_owner(DriverContext* ctx, char* owner, const char* value, IbmString refusal) {
    if (!owner) return;
    if (!owner_name(value)) {
        drv_fail_with(ctx, refusal);
        return;
    }
    drv_copy_bounded(owner, IBM_OWNER_SIZE, value);
}

// The old block goes back first, since overwriting the pointer would lose it; value must therefore
// not point into that block.
void set_pool_text(DriverContext* ctx, char** field, const char* value) {
    if (*field) host_mem_free(ctx->pool, *field);
    *field = drv_pool_copy(ctx, value);
}

// Works one way: no option here turns delimiting on again, so a later "DelimitIdentifier=yes"
// leaves it off.
void delimit_off(DriverContext* ctx, IbmConnection* conn) {
    conn->flags &= static_cast<uint8_t>(~IBM_DELIMIT);
    ctx->no_delimit = 1;
}

void apply_entry(DriverContext* ctx, IbmConnection* conn, const DbParmEntry* e) {
    auto is = [e](const char* keyword) { return drv_equal_ignoring_case(e->keyword, keyword); };
    auto value_is = [e](const char* value) { return drv_equal_ignoring_case(e->value, value); };
    if (is("dbadm")) {
        conn->dba_state = IBM_DBA_TEST;
        return;
    }
    // The host gives a number without its text: "LoginAttempts=0" and a bare
    // keyword are the same entry.
    if (is("loginattempts")) {
        conn->login_attempts = static_cast<int16_t>(e->number);
        return;
    }
    // Unlike the other flag options this one switches both ways, and it stands before the null
    // check so that a bare keyword is judged by the host's rule.
    if (is("StaticBind")) {
        if (host_dbparm_value_is_true(e)) conn->flags |= IBM_STATIC_BIND;
        else conn->flags &= static_cast<uint8_t>(~IBM_STATIC_BIND);
        return;
    }
    // Everything below compares or copies the value's text, so a bare keyword ends here.
    if (!e->value) return;
    if (is("qscatalogowner")) set_owner(ctx, conn->catalog_owner, e->value, IBM_STR_CATALOG_OWNER_REFUSED);
    else if (is("mixedcase")) {
        if (value_is("false")) delimit_off(ctx, conn);
    } else if (is("delimitidentifier")) {
        if (value_is("no")) delimit_off(ctx, conn);
    } else if (is("upmlogon")) {
        if (value_is("no")) conn->flags &= static_cast<uint8_t>(~IBM_UPM_LOGON);
    } else if (is("systemowner")) set_owner(ctx, conn->system_owner, e->value, IBM_STR_SYSTEM_OWNER_REFUSED);
    else if (is("groupid")) set_pool_text(ctx, &conn->group_id, e->value);
    else if (is("tablecriteria")) set_pool_text(ctx, &conn->table_criteria, e->value);
    else if (is("NumericFormat")) {
        // An unacceptable format is dropped without a message and the previous one stays.
        if (ibm_numeric_format_acceptable(e->value)) drv_copy_bounded(conn->numeric_format, IBM_NUMERIC_FORMAT_SIZE, e->value);
    } else if (is("FormatArgsAsExp")) {
        if (value_is("no")) conn->format_args_as_exp = 0;
    }
}

// The record's pool texts, given back; the record itself stays.
void free_record_texts(DriverContext* ctx, IbmConnection* conn) {
    // The pointers are not cleared, so the record must be freed right after.
    for (void* block : {conn->kept_descriptor, static_cast<void*>(conn->catalog_owner),
                        static_cast<void*>(conn->system_owner), static_cast<void*>(conn->group_id),
                        static_cast<void*>(conn->table_criteria)})
        if (block) host_mem_free(ctx->pool, block);
}

// Zeroing matters: the release and replace paths take a null pointer to mean no block is owned.
IbmConnection* new_record(DriverContext* ctx) {
    auto* conn = static_cast<IbmConnection*>(host_mem_alloc(ctx->pool, sizeof(IbmConnection), 0));
    if (conn) std::memset(conn, 0, sizeof *conn);
    return conn;
}

}  // namespace

// Accepts a text that fits the field with its terminator and holds exactly two "%s". "%s,%s"
// counts 2 and passes; "%s" counts 1 and fails; "%d" and "%%" fail at once. A lone '%' at the end
// is refused before the search could step past the terminator.
bool ibm_numeric_format_acceptable(const char* text) {
    if (!text || text[0] == '\0' || std::strlen(text) >= IBM_NUMERIC_FORMAT_SIZE) return false;
    int texts = 0;
    for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%')) {
        if (p[1] != 's') return false;
        ++texts;
    }
    return texts == 2;
}

void ibm_init_connection_record(DriverContext* ctx) {
    // Kept because the list's release below passes its argument through first_arg.
    const uint32_t first_arg = ctx->first_arg;
    host_dbparm_parse(ctx);
    HostList* list = ptr_from_u32<HostList>(ctx->result);
    IbmConnection* conn = new_record(ctx);
    ctx->connection = conn;
    if (conn) {
        conn->catalog_owner = new_owner_text(ctx, kDefaultCatalogOwner);
        conn->system_owner = new_owner_text(ctx, "");
        conn->flags = IBM_DELIMIT | IBM_UPM_LOGON;
        // Without both owner buffers the login gets no record at all; the option list is still
        // released below.
        if (!conn->catalog_owner || !conn->system_owner) {
            ibm_free_connection_record(ctx);
            conn = nullptr;
        }
    }
    if (conn) ibm_parse_dbparm(ctx, list);
    if (list) {
        ctx->first_arg = u32_from_ptr(list);
        host_dbparm_free(ctx);
    }
    // The list is given back: its address is no answer.
    ctx->result = 0;
    ctx->first_arg = first_arg;
}

// Only these two settings return to their defaults on a repeated run; flags, owners and texts keep
// earlier values unless an entry changes them. Entries apply in list order, so of two
// LoginAttempts the last wins.
void ibm_parse_dbparm(DriverContext* ctx, HostList* list) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    conn->login_attempts = IBM_DEFAULT_LOGIN_ATTEMPTS;
    conn->format_args_as_exp = 1;
    for (HostListNode* n = list ? list->head : nullptr; n; n = n->next)
        if (n->item) apply_entry(ctx, conn, static_cast<const DbParmEntry*>(n->item));
}

void ibm_clone_connection_record(DriverContext* ctx) {
    const DriverContext* other = ptr_from_u32<const DriverContext>(ctx->first_arg);
    const IbmConnection* shared_record = other ? ibm_connection(other) : nullptr;
    // Taken before this context's record is given back: the host may name
    // this very context as the one to share.
    const IbmConnection shared = shared_record ? *shared_record : IbmConnection{};
    // From here on only plain fields of the copy may be read: if the context shares with itself,
    // the copy's pointers now name freed blocks.
    ibm_free_connection_record(ctx);
    IbmConnection* conn = new_record(ctx);
    ctx->connection = conn;
    if (!conn) return;
    conn->flags = IBM_SHARED;
    conn->platform = shared.platform;
    // Only these two flags carry over; IBM_UPM_LOGON stays off in a clone.
    conn->flags |= shared.flags & (IBM_DELIMIT | IBM_STATIC_BIND);
    std::memcpy(conn->numeric_format, shared.numeric_format, IBM_NUMERIC_FORMAT_SIZE);
}

void ibm_free_connection_record(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    ibm_free_column_cache(ctx);
    // The texts go before the record, which holds the only pointers to them used here. Clearing
    // ctx->connection last makes a second call harmless.
    free_record_texts(ctx, conn);
    host_mem_free(ctx->pool, conn);
    ctx->connection = nullptr;
}
