// What a command hands back besides rows: remote procedure calls with their
// positional parameters, return status and output values, and the new
// timestamp of an update.
#include <cstring>

#include "platform/dblib/dblib_internal.h"
#include "platform/dblib/dblib_values.h"

namespace dblib::detail {

namespace {

// The native size of a fixed type; 0 for a type of variable length.
size_t fixed_size(int16_t type) {
    // Zero also comes back for a type not listed here, so callers can use the result both as a
    // byte count and as a yes/no test for a fixed type.
    switch (type) {
        case DBTYPE_INT1: case DBTYPE_BIT: return 1;
        case DBTYPE_INT2: return 2;
        case DBTYPE_INT4: case DBTYPE_DATETIME4: case DBTYPE_REAL: case DBTYPE_MONEY4: return 4;
        case DBTYPE_MONEY: case DBTYPE_DATETIME: case DBTYPE_FLT8: return 8;
        default: return 0;
    }
}

// A zero from fixed_size cannot tell a variable type from an unknown one, so the variable types
// are named one by one. A type added here but not to fixed_size is treated as variable and must
// come with its own length.
bool known_type(int16_t type) {
    return fixed_size(type) || type == DBTYPE_CHAR || type == DBTYPE_VARCHAR || type == DBTYPE_TEXT ||
           type == DBTYPE_BINARY || type == DBTYPE_VARBINARY || type == DBTYPE_IMAGE;
}

// Why the parameter cannot be sent, or empty.
std::string refusal(int16_t status, int16_t type, DBINT max_length, DBINT data_length, const void* value) {
    // The checks run from general to particular: the type has to be known before a zero from
    // fixed_size can be read as "variable".
    if (status != DBRPC_INPUT && status != DBRPC_OUTPUT) return "status " + std::to_string(status);
    if (!known_type(type)) return "type " + std::to_string(type);
    if (fixed_size(type)) {
        if (max_length != -1) return "a fixed type with maxlen " + std::to_string(max_length);
        // For a fixed type, -1 means the value has its native size and 0 means NULL; a real byte
        // count such as 4 for DBTYPE_INT4 is refused.
        if (data_length != -1 && data_length != 0) return "a fixed type with datalen " + std::to_string(data_length);
    } else if (data_length < 0) {
        return "a variable type with datalen " + std::to_string(data_length);
    }
    // A null pointer passes only with length 0, the NULL parameter. DBTYPE_INT4 with length -1 and
    // no pointer ends here, since four bytes would be read from it.
    if (!value && data_length != 0) return "no value";
    return {};
}

std::string shown_parameter(const RpcParameter& parameter) {
    const std::string shown = std::to_string(parameter.type) + (parameter.status == DBRPC_OUTPUT ? " out " : " in ");
    // A NULL parameter holds no bytes, so it has to return before value_of_native decodes them.
    if (parameter.null) return shown + "NULL";
    const sim::Value value = value_of_native(parameter.type, parameter.bytes);
    switch (value.type) {
        case sim::Value::Type::Text: return shown + quoted(value.text.c_str());
        case sim::Value::Type::Bytes: return shown + "0x" + hex_text(value.text);
        case sim::Value::Type::Date: return shown + datetime_text(value.date);
        default: return shown + value.as_text();
    }
}

const ReturnValue* returned(const Process& p, int16_t index) {
    // Indexes start at 1: with two values, 1 and 2 are valid and 0 and 3 give nullptr. Testing for
    // less than 1 first keeps a negative index from turning into a huge size_t in the cast.
    if (!p.returns_ready || index < 1 || static_cast<size_t>(index) > p.returns.size()) return nullptr;
    return &p.returns[static_cast<size_t>(index - 1)];
}

}  // namespace

}  // namespace dblib::detail

using namespace dblib::detail;

// F. Row timestamps.

DBLIB_API int16_t dbtsnewlen(DBPROC dbproc) noexcept {
    return on_process("dbtsnewlen", dbproc, args(dbproc), int16_t{-1}, [](Process& p, Call&) -> int16_t {
        return p.new_timestamp.empty() ? int16_t{-1} : static_cast<int16_t>(p.new_timestamp.size());
    });
}

DBLIB_API const uint8_t* dbtsnewval(DBPROC dbproc) noexcept {
    return on_process("dbtsnewval", dbproc, args(dbproc), static_cast<const uint8_t*>(nullptr),
                      [](Process& p, Call&) -> const uint8_t* {
                          if (p.new_timestamp.empty()) return nullptr;
                          // The pointer leads into the string kept in the Process, so the caller
                          // does not own it and it holds only while that string is unchanged.
                          return reinterpret_cast<const uint8_t*>(p.new_timestamp.data());
                      });
}

// H. Remote procedure calls.

DBLIB_API RETCODE dbrpcinit(DBPROC dbproc, const char* name, int16_t options) noexcept {
    const std::string detail = args(dbproc, quoted(name) + ", " + std::to_string(options));
    return on_process("dbrpcinit", dbproc, detail, FAIL, [&](Process& p, Call&) -> RETCODE {
        // A refused call leaves a procedure prepared earlier, with its parameters, as it was.
        if (!name || !*name || options != 0) {
            usage_error(dbproc, name && *name ? "options " + std::to_string(options) : "no procedure name");
            return FAIL;
        }
        // Assigning a fresh Rpc drops a prepared but unsent call together with its parameters.
        p.rpc = Rpc{name, options, {}};
        return SUCCEED;
    });
}

DBLIB_API RETCODE dbrpcparam(DBPROC dbproc, const char* name, int16_t status, int16_t type, DBINT max_length,
                             DBINT data_length, const void* value) noexcept {
    // The name goes into this journal text and nowhere else; a parameter's place is decided by the
    // order of the dbrpcparam calls.
    const std::string detail = args(dbproc, quoted(name) + ", " + std::to_string(status) + ", " +
                                                std::to_string(type) + ", " + std::to_string(max_length) + ", " +
                                                std::to_string(data_length));
    return on_process("dbrpcparam", dbproc, detail, FAIL, [&](Process& p, Call& call) -> RETCODE {
        if (!p.rpc) {
            usage_error(dbproc, "no dbrpcinit");
            return FAIL;
        }
        const std::string why = refusal(status, type, max_length, data_length, value);
        if (!why.empty()) {
            usage_error(dbproc, why);
            return FAIL;
        }
        // Length 0 marks the parameter NULL for every type, so a zero-length DBTYPE_VARCHAR goes
        // out as NULL and not as an empty string.
        RpcParameter parameter{status, type, max_length, data_length, data_length == 0, {}};
        // DBTYPE_INT4 with length -1 gives 4, DBTYPE_VARCHAR with length 5 gives 5. The cast never
        // sees a negative length, because refusal has turned those away for variable types.
        const size_t size = fixed_size(type) ? fixed_size(type) : static_cast<size_t>(data_length);
        // The bytes are copied now, so the caller may reuse its buffer before dbrpcsend.
        if (!parameter.null) parameter.bytes.assign(static_cast<const char*>(value), size);
        call.detail.text += " = " + shown_parameter(parameter);
        p.rpc->parameters.push_back(std::move(parameter));
        return SUCCEED;
    });
}

DBLIB_API RETCODE dbrpcsend(DBPROC dbproc) noexcept {
    return on_process("dbrpcsend", dbproc, args(dbproc), FAIL, [&](Process& p, Call& call) -> RETCODE {
        if (!p.rpc) {
            usage_error(dbproc, "no dbrpcinit");
            return FAIL;
        }
        // This comes before the call is taken out of p.rpc, so a failure here keeps the prepared
        // call and its parameters.
        if (!leave_unread_results(p)) return FAIL;
        const Rpc rpc = std::move(*p.rpc);
        // Moving from the optional's value leaves the optional engaged, so it is reset explicitly.
        // From here on the call is used up even if sending fails, and another send needs a new
        // dbrpcinit.
        p.rpc.reset();
        call.detail.text += " rpc " + quoted(rpc.name.c_str());
        start_command(p);
        p.procedure_call = true;
        p.output_types.clear();  // the types of this call's outputs only
        // The list is packed: inputs leave no gap. For INT4 in, VARCHAR out, INT4 out it holds
        // VARCHAR, INT4, so its positions are not parameter positions.
        for (const RpcParameter& parameter : rpc.parameters)
            if (parameter.status == DBRPC_OUTPUT) p.output_types.push_back(parameter.type);
sim::RemoteCall request{rpc.name, {}};
        for (const RpcParameter& parameter : rpc.parameters)
            request.parameters.push_back({parameter.type,
                                          parameter.null ? sim::Value::null()
                                                         : value_of_native(parameter.type, parameter.bytes),
                                          parameter.status == DBRPC_OUTPUT});
        // Without a server an empty reply is passed on, and send_request still decides the
        // outcome.
        sim::Server* s = server();
        std::shared_ptr<const sim::Reply> reply =
            s ? with_statement_result(s->call_remote(p.session, kFace, request), 0, 0) : std::make_shared<sim::Reply>();
        return send_request(p, std::move(reply)) == Verdict::Go ? SUCCEED : FAIL;
    });
}

DBLIB_API int16_t dbnumrets(DBPROC dbproc) noexcept {
    return on_process("dbnumrets", dbproc, args(dbproc), int16_t{0}, [](Process& p, Call&) -> int16_t {
        return p.returns_ready ? static_cast<int16_t>(p.returns.size()) : 0;
    });
}

DBLIB_API DBINT dbretlen(DBPROC dbproc, int16_t index) noexcept {
    return on_process("dbretlen", dbproc, args(dbproc, index), DBINT{-1},
                      [&](Process& p, Call&) -> DBINT {
                          const ReturnValue* r = returned(p, index);
                          // -1 means there is no such value, while 0 is the answer for a NULL one.
                          if (!r) return -1;
                          return r->null ? 0 : static_cast<DBINT>(r->bytes.size());
                      });
}

DBLIB_API const void* dbretdata(DBPROC dbproc, int16_t index) noexcept {
    return on_process("dbretdata", dbproc, args(dbproc, index), static_cast<const void*>(nullptr),
                      [&](Process& p, Call&) -> const void* {
                          const ReturnValue* r = returned(p, index);
                          // A missing value and a NULL one both give nullptr; dbretlen tells them
                          // apart.
                          return r && !r->null ? r->bytes.data() : nullptr;
                      });
}

DBLIB_API DBBOOL dbhasretstat(DBPROC dbproc) noexcept {
    return on_process("dbhasretstat", dbproc, args(dbproc), DBBOOL{0}, [](Process& p, Call&) -> DBBOOL {
        return p.returns_ready && p.return_status.has_value();
    });
}

DBLIB_API DBINT dbretstatus(DBPROC dbproc) noexcept {
    return on_process("dbretstatus", dbproc, args(dbproc), DBINT{0}, [](Process& p, Call&) -> DBINT {
        // A procedure that returned 0 and one without a status look the same here; dbhasretstat
        // makes the difference.
        return p.returns_ready && p.return_status ? *p.return_status : 0;
    });
}
