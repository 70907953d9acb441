// The host's buffers for a driver's answers: the result columns of the
// column-list path and the host variables of the host-variable path, given
// storage as a host does after a describe, and printed and compared by value.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "db/common/catalog_records.h"
#include "db/common/host_services.h"
#include "tools/qshost/runner.h"

namespace qshost_tool {

namespace {

constexpr size_t VARIABLE_MARGIN = 16;       // bytes past a variable's length, for a NUL a driver puts there

// Where the entry's buffer points now, as an offset into the buffer qshost
// gave it: a driver may move it there, past a length word before the
// characters.  False when it points elsewhere.
bool value_offset(const Runner::HostColumn& column, const void* buffer, size_t* offset) {
    // As addresses: a pointer elsewhere is no part of the buffer to compare with.
    const auto at = reinterpret_cast<std::uintptr_t>(buffer);
    const auto start = reinterpret_cast<std::uintptr_t>(column.buffer.data());
    if (at < start || at - start >= column.buffer.size()) return false;
    *offset = static_cast<size_t>(at - start);
    return true;
}

// The value as the host reads it, where the entry's buffer points.
ColumnText value_of(const Runner::HostColumn& column) {
    size_t offset = 0;
    value_offset(column, column.entry->buffer, &offset);
    return column_text(column.entry->host_type, column.buffer.data() + offset, column.buffer.size() - offset,
                       column.status);
}

}  // namespace

// As a host does after a result description: every column entry without a
// buffer gets one of max(length, 16) + 16 zero bytes and a status.  Buffers
// of entries no longer in the list, or pointing outside the buffer, are
// freed (qshost keeps no statement cache, so no other list can still point
// to them).
void Runner::attach_columns(DriverContext* ctx) {
    HostColumns& attached = host_columns_[ctx];
    HostColumns kept;
    size_t count = 0;
    for (HostListNode* node = ctx->column_list ? ctx->column_list->head : nullptr; node && count < MAX_LIST_ITEMS;
         node = node->next, ++count) {
        auto* entry = static_cast<ColumnEntry*>(node->item);
        void* buffer = entry->buffer;
        if (!buffer) {
            auto column = std::make_unique<HostColumn>();
            column->entry = entry;
            const int32_t length = entry->length;
            column->buffer.assign(static_cast<size_t>(std::max(length, 16)) + 16, 0);
            entry->buffer = column->buffer.data();
            entry->indicator = &column->status;
            kept.push_back(std::move(column));
            continue;
        }
        size_t offset = 0;
        for (std::unique_ptr<HostColumn>& column : attached)
            if (column && column->entry == entry && value_offset(*column, buffer, &offset)) {
                kept.push_back(std::move(column));
                break;
            }
    }
    attached = std::move(kept);
    if (attached.empty()) host_columns_.erase(ctx);
}

// NULL when the context has no column buffers.
const Runner::HostColumns* Runner::host_columns(const DriverContext* ctx) const {
    const auto found = host_columns_.find(ctx);
    return found == host_columns_.end() ? nullptr : &found->second;
}

std::string Runner::row_line(const DriverContext* ctx) const {
    const HostColumns* columns = host_columns(ctx);
    if (!columns) return "  row: null";
    std::string text = "  row:";
    for (const std::unique_ptr<HostColumn>& column : *columns) {
        const ColumnEntry& entry = *column->entry;
        text += " " + std::string(entry.name ? entry.name : "") + "=" + column_shown(value_of(*column));
    }
    return text;
}

void Runner::expect_column(const Line& line) {
    const HostColumns* columns = host_columns(current_.ctx);
    const std::string what = "expect column " + line.name + ": ";
    if (!columns) {
        failed(line.number, what + "there is no row");
        return;
    }
    std::string names;
    for (const std::unique_ptr<HostColumn>& column : *columns) {
        const ColumnEntry& entry = *column->entry;
        const std::string name = entry.name ? entry.name : "";
        names += (names.empty() ? "" : ", ") + name;
        if (name != line.name) continue;
        const ColumnText got = value_of(*column);
        // The value only: a cut value is compared with what arrived of it.
        expect_shown(line, what, got);
        return;
    }
    failed(line.number, what + "the row has no such column (its columns: " + names + ")");
}

// As a host does after a describe of its variables: every entry without
// storage gets length + 16 zero bytes and an i32 indicator, owned by
// qshost; so does one whose storage from qshost is now too small.  An
// entry of a fixed-size host type that the describe left without a length
// gets its type's size first.
void Runner::attach_variables(DriverContext* ctx) {
    const auto found = variables_.find(ctx);
    if (found == variables_.end() || ctx->column_array != found->second.back()->entries.data()) return;
    HostVariables& v = *found->second.back();
    for (size_t i = 0; i < v.entries.size(); ++i) {
        HostColumnEntry& entry = v.entries[i];
        if (entry.length == 0) entry.length = fixed_host_size(entry.host_type);
        const int32_t length = entry.length;
        const void* value = entry.value;
        if (length <= 0 || static_cast<uint32_t>(length) > MAX_BUFFER_SIZE) continue;
        const size_t wanted = static_cast<size_t>(length) + VARIABLE_MARGIN;
        const bool ours = v.block[i] >= 0 && v.blocks[static_cast<size_t>(v.block[i])].data() == value;
        if (value && (!ours || v.blocks[static_cast<size_t>(v.block[i])].size() >= wanted)) continue;
        v.blocks.emplace_back(wanted, 0);  // a moved block keeps its bytes where they are
        v.block[i] = static_cast<int>(v.blocks.size() - 1);
        entry.value = v.blocks.back().data();
        entry.indicator = &v.indicators[i];
    }
}

const Runner::HostVariables* Runner::variables(const DriverContext* ctx) const {
    const auto found = variables_.find(ctx);
    return found == variables_.end() ? nullptr : found->second.back().get();
}

// Variable i by its host type and its indicator; false when it has no storage.
bool Runner::variable_value(const HostVariables& v, size_t i, ColumnText* value, int32_t* indicator) const {
    const HostColumnEntry& entry = v.entries[i];
    const void* storage = entry.value;
    const int32_t* indicator_at = entry.indicator;
    if (!storage) return false;
    *indicator = indicator_at ? *indicator_at : 0;
    std::vector<unsigned char> copy;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (v.block[i] >= 0 && v.blocks[static_cast<size_t>(v.block[i])].data() == storage) {
        bytes = v.blocks[static_cast<size_t>(v.block[i])].data();
        size = v.blocks[static_cast<size_t>(v.block[i])].size();
    } else {
        const int32_t length = entry.length;
        copy.resize(static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(MAX_BUFFER_SIZE))));
        if (!read_memory(u32_from_ptr(storage), copy.data(), copy.size())) return false;
        bytes = copy.data();
        size = copy.size();
    }
    *value = host_value_text(entry.host_type, bytes, size, *indicator == -1);
    return true;
}

std::string Runner::variables_line(const DriverContext* ctx) const {
    const HostVariables* v = variables(ctx);
    if (!v) return "  variables: none";
    std::string text = "  variables:";
    for (size_t i = 0; i < v->entries.size(); ++i) {
        ColumnText value;
        int32_t indicator = 0;
        text += " " + std::to_string(i + 1) + "=";
        if (!variable_value(*v, i, &value, &indicator)) {
            text += "<no storage>";
            continue;
        }
        text += column_shown(value);
        if (indicator != 0 && indicator != -1) text += " (indicator " + std::to_string(indicator) + ")";
    }
    return text;
}

void Runner::expect_variable(const Line& line) {
    const std::string what = "expect variable " + std::to_string(line.index) + ": ";
    const HostVariables* v = variables(current_.ctx);
    if (!v) {
        failed(line.number, what + "the context has no variables");
        return;
    }
    if (line.index > v->entries.size()) {
        failed(line.number, what + "there are " + std::to_string(v->entries.size()) + " variables");
        return;
    }
    ColumnText got;
    int32_t indicator = 0;
    if (!variable_value(*v, line.index - 1, &got, &indicator)) {
        failed(line.number, what + "it has no storage");
        return;
    }
    expect_shown(line, what, got);
}

// A value as printed against the wanted one of the line: NULL only with a
// NULL, else the value without the quotes and escapes of a text.
void Runner::expect_shown(const Line& line, const std::string& what, const ColumnText& got) {
    const bool want_null = line.value.form == Value::Form::Null;
    if (want_null ? got.null : !got.null && got.value == line.value.text) return;
    const std::string want = want_null ? "NULL" : got.quoted ? quoted_text(line.value.text) : line.value.text;
    failed(line.number, what + "wanted " + want + ", got " + column_shown(got));
}

}  // namespace qshost_tool
