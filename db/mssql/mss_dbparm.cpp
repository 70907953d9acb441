// The DBParm options of a connection: those the login record takes, read
// once at login, and those kept in the connection record, read at login and
// again on CMD_APPLY_DBPARM.  Appname, Host and Async name both kinds: at
// login they fill the login record (and Async the context's async_request)
// and the record; CMD_APPLY_DBPARM changes only the record, since the login
// record is gone by then.
#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/mssql/mss_connection.h"
#include "db/mssql/mss_driver.h"

namespace {

struct NamedValue {
    const char* name;
    int16_t value;
};

constexpr NamedValue kScrollNames[] = {
    {"Forward", DBCURSOR_FORWARD}, {"Keyset", DBCURSOR_KEYSET}, {"Dynamic", DBCURSOR_DYNAMIC},
    {"Insensitive", DBCURSOR_INSENSITIVE}};
// The profile page stores "OptValue" where the options list says "OptVal":
// both name the same concurrency.  Whole names only, so neither reads as "Opt".
constexpr NamedValue kLockNames[] = {{"ReadOnly", DBCURSOR_READONLY}, {"Lock", DBCURSOR_LOCK}, {"Opt", DBCURSOR_OPT},
                                     {"OptVal", DBCURSOR_OPTVAL},     {"OptValue", DBCURSOR_OPTVAL}};

template <size_t N>
bool named_value(const NamedValue (&names)[N], const char* text, int16_t* value) {
    for (const NamedValue& n : names) {
        if (drv_equal_ignoring_case(text, n.name)) {
            *value = n.value;
            return true;
        }
    }
    return false;
}

// A flag of the StaticBind kind: the text "No" clears it, any other text
// sets it; without a text the number decides.
bool switched_on(const DbParmEntry* e) {
    if (e->value) return !drv_equal_ignoring_case(e->value, "No");
    return e->number != 0;
}

void set_flag(MssConnection* conn, uint8_t flag, bool on) {
    conn->flags = static_cast<uint8_t>(on ? conn->flags | flag : conn->flags & ~flag);
}

void replace_text(DriverContext* ctx, char** field, const std::string& text) {
    if (*field) host_mem_free(ctx->pool, *field);
    *field = host_mem_strdup(ctx->pool, text.c_str(), ctx->alloc_owner);
}

// The text limit goes into SQL text (SET TEXTSIZE): it is taken as a
// number, from the numeric value or from a text of digits only.
std::string text_limit_digits(const DbParmEntry* e) {
    if (!e->value) return e->number > 0 ? std::to_string(e->number) : std::string();
    const std::string text = e->value;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::string();
    return text;
}

void set_text_limit(DriverContext* ctx, MssConnection* conn, const DbParmEntry* e) {
    if (!ctx->dbms_handle) return;
    const std::string digits = text_limit_digits(e);
    if (digits.empty()) return;
    dbsetopt(mss_dbproc(ctx), DBTEXTLIMIT, digits.c_str());
    replace_text(ctx, &conn->text_limit, digits);
}

bool is(const DbParmEntry* e, const char* key) { return drv_equal_ignoring_case(e->keyword, key); }

// One entry against the keys of the record, in their order; the first that
// applies wins.
void apply_entry(DriverContext* ctx, MssConnection* conn, const DbParmEntry* e) {
    if (is(e, "Appname") && e->value) replace_text(ctx, &conn->appname, mss_dbparm_undoubled(e->value));
    else if (is(e, "Host") && e->value) replace_text(ctx, &conn->host, mss_dbparm_undoubled(e->value));
    else if (is(e, "Log")) conn->log = static_cast<uint16_t>(e->number);
    else if (is(e, "Async")) conn->async = static_cast<uint16_t>(e->number);
    else if (is(e, "CursorScroll")) {
        if (e->number != 0) conn->cursor_scroll = static_cast<int16_t>(e->number);
        else if (e->value) named_value(kScrollNames, e->value, &conn->cursor_scroll);
    } else if (is(e, "DbGetTime")) conn->db_get_time = static_cast<uint16_t>(e->number);
    else if (is(e, "CursorLock")) {
        if (e->value) named_value(kLockNames, e->value, &conn->cursor_lock);
    } else if (is(e, "DBTEXTLIMIT")) set_text_limit(ctx, conn, e);
    else if (is(e, "StaticBind")) set_flag(conn, MSS_STATIC_BIND, switched_on(e));
    else if (is(e, "DateTimeAllowed")) set_flag(conn, MSS_DATETIME_ALLOWED, switched_on(e));
    else if (is(e, "SystemProcs")) conn->no_system_procs = e->value ? drv_equal_ignoring_case(e->value, "No") : e->number == 0;
}

bool secure_login(const DbParmEntry* e) {
    if (!e) return false;
    if (e->value) return drv_equal_ignoring_case(e->value, "Yes") || drv_equal_ignoring_case(e->value, "True");
    return e->number == 1;
}

}  // namespace

const DbParmEntry* mss_dbparm_find(DriverContext* ctx, HostList* options, const char* keyword) {
    if (!options) return nullptr;
    const uint32_t first_arg = ctx->first_arg, second_arg = ctx->second_arg, result = ctx->result;
    ctx->first_arg = u32_from_ptr(options);
    ctx->second_arg = u32_from_ptr(keyword);
    host_dbparm_lookup(ctx);
    const DbParmEntry* entry = ptr_from_u32<const DbParmEntry>(ctx->result);
    ctx->first_arg = first_arg;
    ctx->second_arg = second_arg;
    ctx->result = result;
    return entry;
}

// The host's parser keeps a quote of a quoted value doubled; the server
// takes the value itself.
std::string mss_dbparm_undoubled(const char* value) {
    std::string text;
    for (const char* p = value; *p; ++p) {
        text += *p;
        if (p[0] == '\'' && p[1] == '\'') ++p;
    }
    return text;
}

bool mss_dbparm_login_record(DriverContext* ctx, HostList* options, LOGINREC* login) {
    if (!options) return false;
    constexpr struct {
        const char* keyword;
        int16_t field;
    } kLoginFields[] = {{"appname", DBSETAPP}, {"host", DBSETHOST}, {"language", DBSETLANG}, {"user", DBSETUSER}};
    for (const auto& f : kLoginFields) {
        const DbParmEntry* e = mss_dbparm_find(ctx, options, f.keyword);
        if (e && e->value) dbsetlname(login, mss_dbparm_undoubled(e->value).c_str(), f.field);
    }
    const bool secure = secure_login(mss_dbparm_find(ctx, options, "secure"));
    if (const DbParmEntry* e = mss_dbparm_find(ctx, options, "Async")) ctx->async_request = e->number != 0 ? 1 : 0;
    if (const DbParmEntry* e = mss_dbparm_find(ctx, options, "PacketSize"); e && e->number != 0)
        dbapi_set_packet_size(login, e->number);
    return secure;
}

void mss_dbparm_catalog_owner(DriverContext* ctx, HostList* options, MssConnection* conn) {
    std::strcpy(conn->catalog_owner, "dbo");
    const DbParmEntry* e = mss_dbparm_find(ctx, options, "QSCatalogOwner");
    if (!e || !e->value) return;
    // The owner stands unquoted before every repository table's name.
    if (std::strlen(e->value) <= static_cast<size_t>(MSS_CATALOG_OWNER_MAX) && mss_is_plain_identifier(ctx, e->value)) {
        std::strcpy(conn->catalog_owner, e->value);
        return;
    }
    char format[MESSAGE_SIZE];
    drv_load_string(MSS_STR_CATALOG_OWNER_REFUSED, format, sizeof format);
    const std::string shown(e->value, strnlen(e->value, 64));
    wsprintf(ctx->message, format, shown.c_str());
}

void mss_apply_dbparm(DriverContext* ctx, HostList* options) {
    MssConnection* conn = mss_connection(ctx);
    if (!conn) return;
    for (HostListNode* n = options ? options->head : nullptr; n; n = n->next)
        if (n->item) apply_entry(ctx, conn, static_cast<const DbParmEntry*>(n->item));
    if (conn->plan_text) host_mem_free(ctx->pool, conn->plan_text);
    conn->plan_text = nullptr;
    conn->plan_length = 0;
}
