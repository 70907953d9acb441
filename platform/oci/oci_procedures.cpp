// The procedure calls of the client stand-in: odessp answers the server's
// procedure descriptions, obndra binds single values and arrays, and an
// executed statement hands its outputs back through its binds: values,
// arrays with their returned count, and cursor variables, each opened as an
// executed cursor on a result set of the reply.
//
// Choices the calls leave open:
// - Output names are matched like placeholders, without regard to case.  A
//   bind the reply gives no output for keeps its buffer as it was; an
//   array output of n elements writes min(n, maximum) of them and that count.
// - A cursor variable the reply does not open stays unopened: describing or
//   fetching it fails, and so does closing it.
// - odessp fills at most the capacity that count gives and answers that
//   many entries; names are blank-padded to 30 bytes, not terminated.  An
//   unknown procedure answers 4043.
// - CHAR (96) outputs are blank-padded to the element size; LONG VARCHAR and
//   LONG VARRAW (94, 95) outputs are a u32 length and the bytes, within the
//   size, or within the length the buffer holds when the size is negative.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/oci/oci.h"
#include "platform/oci/oci_internal.h"
#include "platform/oci/oci_values.h"
#include "platform/sim/sim.h"

namespace oci::detail {

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

constexpr int kLongVarchar = 94;
constexpr int kLongVarraw = 95;
constexpr int kObjectMissing = 4043;
constexpr int kValueError = 6502;

template <typename Map>
const typename Map::mapped_type* find_named(const Map& map, const std::string& name) {
    for (const auto& [key, value] : map)
        if (same_name(key, name)) return &value;
    return nullptr;
}

bool is_long_prefixed(int type) { return type == kLongVarchar || type == kLongVarraw; }

char* element(const Bind& b, uint32_t i) {
    return static_cast<char*>(b.buffer) + static_cast<ptrdiff_t>(i) * std::max(b.size, 0);
}

// The value of element i as the server reads it at execution.
sim::Value input_value(const Bind& b, uint32_t i) {
    if (b.indicator && b.indicator[i] < 0) return sim::Value::null();
    const char* at = element(b, i);
    if (b.type == OCI_TYPE_VARCHAR2 || b.type == OCI_TYPE_CHAR) {
        const size_t n = b.lengths ? b.lengths[i] : static_cast<size_t>(std::max(b.size, 0));
        return sim::Value::of_text(std::string(at, n));
    }
    if (is_long_prefixed(b.type)) {
        uint32_t n = 0;
        std::memcpy(&n, at, 4);
        std::string bytes(at + 4, n);
        return b.type == kLongVarchar ? sim::Value::of_text(std::move(bytes)) : sim::Value::of_bytes(std::move(bytes));
    }
    return oci::load(at, b.size, b.type, nullptr);
}

struct Marks {
    int16_t indicator;
    uint16_t length;
    uint16_t code;
};

void mark_element(const Bind& b, uint32_t i, Marks m) {
    if (b.indicator) b.indicator[i] = m.indicator;
    if (b.lengths) b.lengths[i] = m.length;
    if (b.codes) b.codes[i] = m.code;
}

// Writes one output value into element i; answers its column return code
// (0, 1405, 1406) or the error of a value the type cannot take.
int store_element(const Bind& b, uint32_t i, const sim::Value& value) {
    char* at = element(b, i);
    if (value.is_null()) {
        mark_element(b, i, {-1, 0, ORA_ERR_NULL_FETCHED});
        return ORA_ERR_NULL_FETCHED;
    }
    if (b.type == OCI_TYPE_CHAR || is_long_prefixed(b.type)) {
        const std::string data = value.as_text();
        size_t room = static_cast<size_t>(std::max(b.size, 0));
        char* bytes = at;
        if (is_long_prefixed(b.type)) {
            uint32_t held = 0;
            std::memcpy(&held, at, 4);
            room = b.size < 0 ? held : static_cast<size_t>(std::max(b.size - 4, 0));
            bytes = at + 4;
        }
        const size_t n = std::min(data.size(), room);
        std::memcpy(bytes, data.data(), n);
        if (b.type == OCI_TYPE_CHAR) std::memset(bytes + n, ' ', room - n);
        if (is_long_prefixed(b.type)) {
            const uint32_t length = static_cast<uint32_t>(n);
            std::memcpy(at, &length, 4);
        }
        const bool cut = n < data.size();
        const uint16_t returned = static_cast<uint16_t>(b.type == OCI_TYPE_CHAR ? room : n);
        mark_element(b, i, {cut ? static_cast<int16_t>(std::min<size_t>(data.size(), 32767)) : int16_t(0), returned,
                            cut ? ORA_ERR_TRUNCATED : uint16_t(0)});
        return cut ? ORA_ERR_TRUNCATED : 0;
    }
    const oci::Define define{static_cast<char*>(b.buffer), b.size, b.type, b.indicator, b.lengths, b.codes};
    return oci::store(value, define, static_cast<int>(i));
}

bool is_column_code(int code) { return code == 0 || code == ORA_ERR_NULL_FETCHED || code == ORA_ERR_TRUNCATED; }

// A bound cursor variable that the reply opens becomes an open cursor of
// the session, its query executed and positioned before the first row.
void open_cursor_variable(const Cursor& block, const Bind& b) {
    const sim::ResultSet* rows = find_named(block.reply().cursors, b.name);
    if (!rows) return;
    auto* area = static_cast<OciArea*>(b.buffer);
    mark(area);
    Cursor opened;
    opened.lda = block.lda;
    opened.text = block.text;
    opened.parsed = true;
    auto reply = std::make_shared<sim::Reply>();
    reply->results.push_back(*rows);
    opened.exchange = sim::Exchange(std::move(reply));
    opened.exchange.start_results();
    cursors[area] = std::move(opened);
    area->rows_processed = 0;
    area->return_code = 0;
    if (b.indicator) *b.indicator = 0;
    record("open", session_id(block), b.name + " cursor " + std::to_string(area->id));
}

}  // namespace

std::string shown_bind(const Bind& b) {
    if (b.type == OCI_TYPE_CURSOR) return "cursor";
    if (!b.current) return oci::show(input_value(b, 0));
    uint32_t current;
    std::memcpy(&current, b.current, sizeof current);  // the driver's count may lie unaligned in a packed record
    const uint32_t elements = std::min<uint32_t>(current, b.max_elements);
    std::string text = "[";
    for (uint32_t i = 0; i < elements; ++i) {
        if (i) text += ',';
        text += oci::show(input_value(b, i));
    }
    text += ']';
    return text;
}

std::vector<sim::Input> bind_inputs(const Cursor& c) {
    std::vector<sim::Input> inputs;
    for (const Bind& b : c.binds) {
        if (b.type == OCI_TYPE_CURSOR) continue;
        if (!b.current) {
            inputs.push_back({b.name, input_value(b, 0)});
            continue;
        }
        uint32_t current;
        std::memcpy(&current, b.current, sizeof current);
        const uint32_t elements = std::min<uint32_t>(current, b.max_elements);
        for (uint32_t i = 0; i < elements; ++i)
            inputs.push_back({b.name + "[" + std::to_string(i + 1) + "]", input_value(b, i)});
    }
    return inputs;
}

int16_t write_outputs(Cursor& c, OciArea* cda) {
    for (const Bind& b : c.binds) {
        if (b.type == OCI_TYPE_CURSOR) {
            open_cursor_variable(c, b);
            continue;
        }
        int code = 0;
        if (b.current) {
            const std::vector<sim::Value>* values = find_named(c.reply().output_arrays, b.name);
            if (!values) continue;
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(values->size(), b.max_elements));
            for (uint32_t i = 0; i < n && is_column_code(code); ++i) code = store_element(b, i, (*values)[i]);
            std::memcpy(b.current, &n, sizeof n);
        } else if (const sim::Value* value = find_named(c.reply().outputs, b.name)) {
            code = store_element(b, 0, *value);
        }
        if (!is_column_code(code)) {
            c.exchange.cancel();
            return fail(cda, c.lda, kValueError, "ORA-06502: PL/SQL: numeric or value error in " + b.name);
        }
    }
    return succeed(cda);
}

}  // namespace oci::detail

using namespace oci::detail;

static int16_t obndra_work(OciArea* cda, const char* name, int32_t name_length, void* buffer, int32_t size,
                           int32_t type, int16_t* indicators, uint16_t* lengths, uint16_t* codes,
                           uint32_t max_elements, uint32_t* current_count) {
    Cursor* c = cda ? cursor_of(cda) : nullptr;
    if (!c || !c->parsed) {
        violation(c ? session_id(*c) : 0, "obndra on a cursor that is not parsed");
        return cda ? fail(cda, nullptr, 1001, "") : -1001;
    }
    const std::string placeholder = text_of(name, name_length);
    record("obndra", session_id(*c),
           placeholder + " type=" + std::to_string(type) + " size=" + std::to_string(size) +
               (current_count ? " elements=" + std::to_string(max_elements) : ""));
    if (placeholder.empty() || !names_placeholder(c->text, placeholder)) {
        violation(session_id(*c), "obndra of " + placeholder + ", which the statement does not name");
        return fail(cda, c->lda, 1036, "ORA-01036: illegal variable name/number");
    }
    if (type == 0 || !buffer || (current_count && max_elements == 0)) {
        violation(session_id(*c), "obndra of " + placeholder + " with a bad type, buffer or array size");
        return fail(cda, c->lda, 1036, "ORA-01036: illegal variable name/number");
    }
    Bind bind{placeholder, buffer, size, type, indicators, lengths, codes, max_elements, current_count};
    auto it = std::find_if(c->binds.begin(), c->binds.end(), [&](const Bind& b) { return same_name(b.name, placeholder); });
    if (it != c->binds.end()) *it = bind;
    else c->binds.push_back(bind);
    return succeed(cda);
}

static int16_t odessp_work(OciArea* lda, const char* name, int32_t name_length, uint16_t* overloads,
                           uint16_t* positions, uint16_t* levels, char (*names)[30], uint16_t* name_lengths,
               uint16_t* types, uint8_t* has_default, uint8_t* modes, uint32_t* sizes, int16_t* precisions,
               int16_t* scales, uint8_t* radixes, uint32_t* spares, uint32_t* count) {
    int16_t answer = 0;
    Session* s = logged_on("odessp", lda, &answer);
    if (!s) return answer;
    const std::string wanted = text_of(name, name_length);
    record("odessp", s->id, "'" + wanted + "' length=" + std::to_string(name_length));
    if (!count) {
        violation(s->id, "odessp without a count");
        return fail(lda, lda, 1036, "ORA-01036: illegal variable name/number");
    }
    const sim::Procedure* procedure = server()->find_procedure(wanted);
    if (!procedure) {
        std::string shown = wanted;
        shown.erase(0, shown.find_first_not_of(" \t\r\n"));
        return fail(lda, lda, kObjectMissing, "ORA-04043: object " + shown + " does not exist");
    }
    if (procedure->error) return fail(lda, lda, *procedure->error);
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(procedure->arguments.size(), *count));
    for (uint32_t i = 0; i < n; ++i) {
        const sim::ProcedureArgument& a = procedure->arguments[i];
        if (overloads) overloads[i] = static_cast<uint16_t>(a.overload);
        if (positions) positions[i] = static_cast<uint16_t>(a.position);
        if (levels) levels[i] = static_cast<uint16_t>(a.level);
        const size_t length = std::min<size_t>(a.name.size(), 30);
        if (names) {
            std::memcpy(names[i], a.name.data(), length);
            std::memset(names[i] + length, ' ', 30 - length);
        }
        if (name_lengths) name_lengths[i] = static_cast<uint16_t>(length);
        if (types) types[i] = static_cast<uint16_t>(a.type);
        if (has_default) has_default[i] = a.has_default ? 1 : 0;
        if (modes) modes[i] = static_cast<uint8_t>(a.mode == sim::ProcedureArgument::Mode::In    ? 0
                                                   : a.mode == sim::ProcedureArgument::Mode::Out ? 1
                                                                                                 : 2);
        if (sizes) sizes[i] = static_cast<uint32_t>(a.size);
        if (precisions) precisions[i] = a.precision;
        if (scales) scales[i] = a.scale;
        if (radixes) radixes[i] = static_cast<uint8_t>(a.radix);
        if (spares) spares[i] = 0;
    }
    *count = n;
    return succeed(lda);
}

int16_t obndra(OciArea* cda, const char* name, int32_t name_length, void* buffer, int32_t size, int32_t type, int32_t,
               int16_t* indicators, uint16_t* lengths, uint16_t* codes, uint32_t max_elements, uint32_t* current_count,
               const char*, int32_t, int32_t) {
    return journaled("obndra", cda, [&] {
        return obndra_work(cda, name, name_length, buffer, size, type, indicators, lengths, codes, max_elements,
                           current_count);
    });
}

int16_t odessp(OciArea* lda, const char* name, int32_t name_length, const uint8_t*, int32_t, const uint8_t*, int32_t,
               uint16_t* overloads, uint16_t* positions, uint16_t* levels, char (*names)[30], uint16_t* name_lengths,
               uint16_t* types, uint8_t* has_default, uint8_t* modes, uint32_t* sizes, int16_t* precisions,
               int16_t* scales, uint8_t* radixes, uint32_t* spares, uint32_t* count) {
    return journaled("odessp", lda, [&] {
        return odessp_work(lda, name, name_length, overloads, positions, levels, names, name_lengths, types,
                           has_default, modes, sizes, precisions, scales, radixes, spares, count);
    });
}
