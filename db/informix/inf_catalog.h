// What the system-catalog reads of the Informix driver share between
// inf_catalog.cpp and inf_keys.cpp: the host variables of a static
// statement, the one cursor pattern every list read follows, the end of
// every read, and the TableEntry a systables row becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "db/common/catalog_records.h"
#include "db/informix/inf_driver.h"

// Index parts the catalog statements read: 16 on an OnLine server, 8 on SE.
inline constexpr int INF_ONLINE_INDEX_PARTS = 16;
inline constexpr int INF_SE_INDEX_PARTS = 8;

// The host variables of one static statement: items over the caller's
// buffers, in the order of the statement's "?" marks or select list.
struct InfHostVariables {
    static constexpr int kMost = 24;
    EsqlItem items[kMost] = {};
    int16_t indicators[kMost] = {};
    EsqlDescriptor descriptor = {};

    // An input text, read by the client up to its NUL; NULL goes as empty.
    void text_in(const char* text);
    void long_in(const int32_t* value);
    void short_in(const int16_t* value);
    // An output text: blank-padded to size - 1 characters and the NUL.
    void text_out(char* buffer, uint16_t size);
    void long_out(int32_t* value);
    void short_out(int16_t* value);
    bool is_null(int item) const { return indicators[item] == -1; }
    const EsqlDescriptor* get() { return &descriptor; }

private:
    void add(uint16_t type, uint16_t length, const void* data);
};

// A cursor of a catalog read: a static one over its text, or, with a
// statement name, one declared over the text prepared under that name.
struct InfCursor {
    const char* name;
    const char* text;
    const char* statement = nullptr;
};

// The rows of a cursor: DECLARE, OPEN with the inputs, FETCH NEXT into the
// outputs while the code is 0, `row` after each fetch (false stops the
// reads).  Whatever was opened, prepared or declared is closed and freed
// however the reads ended, and the first failure stays in the
// communication area.  Answers the rows fetched; *opened tells whether the
// OPEN succeeded.
int inf_read_cursor(const InfCursor& cursor, InfHostVariables* input, InfHostVariables& output,
                    const std::function<bool()>& row, bool* opened = nullptr);

// A singleton SELECT: true when it returned its row.
bool inf_select_row(const char* text, InfHostVariables* input, InfHostVariables& output);

// The end of every catalog read: a failure other than "not found" left in
// the communication area is reported, then the commit step runs.
void inf_end_catalog_read(DriverContext* ctx);

// A fetched character value without its blank padding.
std::string_view inf_fetched_text(const char* buffer, std::size_t size);
template <std::size_t N>
std::string_view inf_fetched_text(const char (&buffer)[N]) {
    return inf_fetched_text(buffer, N);
}

// The owner a key command names: DriverContext.owner, or the login's user
// when that is null or empty.
const char* inf_request_owner(const DriverContext* ctx);

// A zeroed record of the pool (owner 0), or null.
void* inf_new_record(DriverContext* ctx, std::size_t size);
template <class Record>
Record* inf_new_record(DriverContext* ctx) {
    return static_cast<Record*>(inf_new_record(ctx, sizeof(Record)));
}

// Appends the record to the list, made at the first one; false for no
// record, or when the pool had no room, the record then freed (its own
// texts stay the caller's).
bool inf_list_add(DriverContext* ctx, HostList** list, void* record);

// What a list read makes of the current row: its record appended to the
// list (next), the reads ended here (stop), or no room in the pool.
enum class InfRowStep { next, stop, out_of_memory };
inline InfRowStep inf_added(bool added) { return added ? InfRowStep::next : InfRowStep::out_of_memory; }
using InfRowAdder = std::function<InfRowStep(HostList** list)>;
using InfListFree = void (*)(HostPool* pool, HostList* list);

// The rows of a cursor as a list of records, freed by free_list and
// answered as null when a failure remains in the communication area or the
// pool ran out (*ran_out then set).  Null too when no row came.
HostList* inf_read_list(DriverContext* ctx, const InfCursor& cursor, InfHostVariables* input, InfHostVariables& output,
                        const InfRowAdder& add, InfListFree free_list, bool* opened = nullptr,
                        bool* ran_out = nullptr);

// One systables row: owner, tabname, ncols, tabtype, tabid, read by the
// table lists and by the referencing-table look-up.
struct InfTableRow {
    char owner[CATALOG_NAME_SIZE];
    char name[CATALOG_NAME_SIZE];
    int16_t column_count;
    char type[2];
    int32_t table_id;
    void bind(InfHostVariables& output);
};
// Appends the TableEntry of a row, its owner a pool copy and its system
// flag from the system-table test; false when the pool had no room.
bool inf_add_table_entry(DriverContext* ctx, HostList** list, const InfTableRow& row);

