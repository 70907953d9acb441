// Login records and connections: dblogin, dbsetlname, dbopen over the
// simulated server's logon, dbclose, dbuse and the connection's version.
#include <cstring>
#include <map>
#include <memory>

#include "platform/dblib/dblib_internal.h"
#include "platform/win16/windows.h"

// Keeps login records in a table that owns them, gives out their addresses as handles, and turns a
// record into an open connection. A caller takes a record from dblogin, fills it with dbsetlname,
// passes it to dbopen and frees it with dbfreelogin; a pointer is looked up in the table before
// the record behind it is read. dbopen hands over to open_connection, which takes a process handle
// before it logs on, so that server messages have a connection to name. The process then keeps
// only the session and server name, so the record may be freed while the connection lives.
struct LOGINREC {
    std::map<int16_t, std::string> fields;  // the last value given per field
    DBINT packet_size = 0;                  // 0: the library's default
};

namespace dblib::detail {

namespace {

// The map owns the records, so erasing an entry frees it. Keys are compared as addresses and never
// followed, which lets a stale or foreign pointer be looked up without reading it.
std::map<const LOGINREC*, std::unique_ptr<LOGINREC>> logins;

// The fields that take no value.
bool flag_field(int16_t field) { return field == DBSETSECURE || field == DBSETVERSION60; }

// The build decides what is accepted: without DBLIB_MSDBLIB3 the language and the two flag fields
// are unknown and dbsetlname refuses them.
bool known_field(int16_t field) {
    switch (field) {
        case DBSETHOST:
        case DBSETUSER:
        case DBSETPWD:
        case DBSETAPP:
            return true;
#ifdef DBLIB_MSDBLIB3
        case DBSETLANG:
        case DBSETSECURE:
        case DBSETVERSION60:
            return true;
#endif
        default:
            return false;
    }
}

// Null and unknown pointers get different texts but the same answer. The error names connection 0,
// because a login record belongs to none.
LOGINREC* login_of(LOGINREC* login) {
    if (login && logins.count(login)) return login;
    usage_error(0, login ? "unknown login record" : "no login record");
    return nullptr;
}

// A field never given reads as an empty string, so a missing user or password reaches the logon as
// empty text and the server decides.
std::string field_value(const LOGINREC& login, int16_t field) {
    auto it = login.fields.find(field);
    return it == login.fields.end() ? std::string() : it->second;
}

// The login as the journal shows it: every field given, the password only
// as given or not.
std::string shown_login(const LOGINREC& login) {
    // The array fixes the order in the journal. The password is left out of it on purpose of the
    // rule above, so its value is never formatted.
    static const std::pair<int16_t, const char*> names[] = {{DBSETHOST, "host"}, {DBSETUSER, "user"},
                                                           {DBSETAPP, "app"},   {DBSETLANG, "language"}};
    std::string shown;
    // The blank goes before a part only when something is already there: a record with just a
    // password and packet size 4096 shows as {password given packet 4096}.
    auto add = [&](const std::string& part) { shown += (shown.empty() ? "" : " ") + part; };
    for (const auto& [field, name] : names)
        if (login.fields.count(field)) add(std::string(name) + " " + quoted(field_value(login, field).c_str()));
    if (login.fields.count(DBSETPWD)) add("password given");
    if (login.fields.count(DBSETSECURE)) add("integrated");
    if (login.fields.count(DBSETVERSION60)) add("version 6.0");
    if (login.packet_size) add("packet " + std::to_string(login.packet_size));
    return "{" + shown + "}";
}

// The server's answer to a login that no rule accepts.
const sim::Error kLoginRefused{4002, "Login failed.", 14, 1};

DBPROC open_connection(Call& call, const LOGINREC& login, const std::string& name) {
    sim::Server* s = server();
    if (!s) {
        raise_error(0, DBSEV_LOGIN, DBERR_CONNECT, "Unable to connect: no server is available");
        return 0;
    }
    // Taken before the logon, so each failure after this point has to give the handle back.
    const DBPROC handle = new_process(GetCurrentTask());
    if (!handle) {
        raise_error(0, DBSEV_USAGE, DBERR_CONNECT, "Unable to connect: no DBPROCESS is free");
        return 0;
    }
    sim::Error refusal;
    std::vector<sim::Message> notices;
    const int session = s->logon(kFace, field_value(login, DBSETUSER), field_value(login, DBSETPWD), name,
                                 kLoginRefused, &refusal, &notices);
    // The server's messages name the connection being opened, also when the
    // login fails; the library's own error then belongs to no connection.
    const Verdict verdict = deliver_all(handle, notices);
    // Session 0 means refused. The refusal is delivered while the handle still exists, then the
    // handle is freed, and only then does the library raise its own error on connection 0.
    if (session == 0) {
        deliver(handle, message_of(refusal, sim::Phase::Login));
        free_process(handle);
        raise_error(0, DBSEV_LOGIN, DBERR_LOGIN, "Login incorrect.");
        return 0;
    }
    Process& p = *find_process(handle);
    // The session is stored before the verdict is looked at, so that close_process below works on
    // a process that already has its session.
    p.session = session;
    p.server = name;
    // A login the server accepted can still be stopped by the verdict on its notices. A session
    // exists by now, so this path uses close_process where the refused login used free_process.
    if (verdict != Verdict::Go) {
        close_process(handle);
        return 0;
    }
    // dbopen starts its journal call with connection 0, as none exists yet; the new handle is
    // filled in only on success.
    call.dbproc = handle;
    return handle;
}

}  // namespace

// Frees the records too, so pointers that callers still hold become unknown to login_of.
void forget_logins() { logins.clear(); }

}  // namespace dblib::detail

using namespace dblib::detail;

namespace dblib {
int live_logins() noexcept { return static_cast<int>(logins.size()); }
}  // namespace dblib

// B. Login and connection.

DBLIB_API LOGINREC* dblogin(void) noexcept {
    return journaled("dblogin", 0, "", static_cast<LOGINREC*>(nullptr), [](Call&) {
        auto login = std::make_unique<LOGINREC>();
        // The address is read before the move, which leaves the local pointer empty.
        LOGINREC* handle = login.get();
        logins[handle] = std::move(login);
        return handle;
    });
}

DBLIB_API RETCODE dbsetlname(LOGINREC* login, const char* value, int16_t field) noexcept {
    // The journal text is built before the checks run, so the password is masked here; a null
    // password is still shown as null.
    const std::string shown = field == DBSETPWD && value ? "password" : quoted(value);
    return journaled("dbsetlname", 0, shown + ", " + std::to_string(field), FAIL, [&](Call&) -> RETCODE {
        LOGINREC* l = login_of(login);
        if (!l) return FAIL;
        if (!known_field(field)) {
            usage_error(0, "unknown login field " + std::to_string(field));
            return FAIL;
        }
        // Null is a valid value only for the flag fields, where being present in the map is the
        // whole setting.
        if (!value && !flag_field(field)) {
            usage_error(0, "no value for login field " + std::to_string(field));
            return FAIL;
        }
        // A later call for the same field replaces the earlier value. A flag given as null is
        // stored as an empty string, and shown_login tests only that the key exists.
        l->fields[field] = value ? value : "";
        return SUCCEED;
    });
}

#ifdef DBLIB_MSDBLIB3
DBLIB_API RETCODE dbapi_set_packet_size(LOGINREC* login, DBINT size) noexcept {
    return journaled("dbapi_set_packet_size", 0, std::to_string(size), FAIL, [&](Call&) -> RETCODE {
        LOGINREC* l = login_of(login);
        if (!l) return FAIL;
        // Size 0 goes back to the library's default.
        l->packet_size = size;
        return SUCCEED;
    });
}
#endif

DBLIB_API void dbfreelogin(LOGINREC* login) noexcept {
    journaled_void("dbfreelogin", 0, "", [&](Call&) {
        // A second free of the same pointer no longer finds it in the table and ends as a usage
        // error, not a double delete.
        if (login_of(login)) logins.erase(login);
    });
}

DBLIB_API DBPROC dbopen(LOGINREC* login, const char* server_name) noexcept {
    // The journal detail needs the record's contents before the body runs, so membership is tested
    // here without raising anything. login_of repeats the test inside and reports the error.
    const LOGINREC* l = logins.count(login) ? login : nullptr;
    const std::string detail = (l ? shown_login(*l) : std::string("?")) + ", " + quoted(server_name);
    return journaled("dbopen", 0, detail, DBPROC{0}, [&](Call& call) -> DBPROC {
        if (!login_of(login)) return 0;
        return open_connection(call, *login, server_name ? server_name : "");
    });
}

DBLIB_API void dbclose(DBPROC dbproc) noexcept {
    journaled_void("dbclose", dbproc, args(dbproc), [&](Call&) {
        if (process_of(dbproc)) close_process(dbproc);
    });
}

#ifdef DBLIB_MSDBLIB3
DBLIB_API RETCODE dbuse(DBPROC dbproc, const char* database) noexcept {
    return on_process("dbuse", dbproc, args(dbproc, quoted(database)), FAIL, [&](Process& p, Call&) -> RETCODE {
        if (!database) {
            usage_error(dbproc, "no database name");
            return FAIL;
        }
        sim::Server* s = server();
        std::vector<sim::Message> messages;
        // An empty result means no error; with no server the request is skipped and the result is
        // empty as well.
        const std::optional<sim::Error> error = s ? s->use_database(p.session, database, &messages) : std::nullopt;
        // Messages go out before the error, and also when the request failed.
        const Verdict verdict = deliver_all(dbproc, messages);
        if (error) {
            deliver(dbproc, message_of(*error, sim::Phase::Use));
            return FAIL;
        }
        // A change the server accepted still answers FAIL when the verdict is not Go; nothing here
        // switches the database back.
        return verdict == Verdict::Go ? SUCCEED : FAIL;
    });
}

DBLIB_API RETCODE dbapi_connection_info(DBPROC dbproc, DbapiConnectionInfo* info) noexcept {
    return on_process("dbapi_connection_info", dbproc, args(dbproc), FAIL, [&](Process& p, Call&) -> RETCODE {
        // The caller fills in size before the call, and only an exact match is accepted, so the
        // clearing below stays within the caller's record.
        if (!info || info->size != sizeof(DbapiConnectionInfo)) {
            usage_error(dbproc, info ? "record size is not " + std::to_string(sizeof(DbapiConnectionInfo))
                                     : "no record");
            return FAIL;
        }
        // Saved first because the memset wipes the field.
        const uint32_t size = info->size;
        std::memset(info, 0, sizeof *info);
        info->size = size;
        const sim::ServerVersion version = server() ? server()->version(p.session) : sim::ServerVersion{};
        info->major_version = static_cast<uint16_t>(version.major_version);
        info->minor_version = static_cast<uint16_t>(version.minor_version);
        // Copies at most one byte less than the array. The last byte is still zero from the
        // memset, so a long name is cut but stays terminated.
        std::strncpy(info->server_name, p.server.c_str(), sizeof info->server_name - 1);
        return SUCCEED;
    });
}
#endif
