// The host's statements: each text PREPAREd into the section of the
// context's cursor slot in package 4, then OPENed or EXECUTEd there; the
// positioned UPDATE and DELETE of a shared connection in section 1, on the
// current row of the cursor the host names; the CLOSE that gives the slot
// back.
#include "db/ibmdb2/ibm_statements.h"

#include <cstring>
#include <string>

#include "db/common/drv_messages.h"
#include "db/common/drv_text.h"
#include "db/common/host_services.h"

namespace {

// The cursor of positioned slot k is CurCursor(k + 1); the last digit is
// the slot's.
constexpr char kPositionedSuffix[] = " WHERE CURRENT OF CurCursor1";
constexpr std::size_t kPositionedSuffixLength = sizeof kPositionedSuffix - 1;
// The set-text request carries a 16-bit length.
constexpr std::size_t kLongestText = 0xFFFF;

char statement_buffer[IBM_STATEMENT_BUFFER_SIZE];

bool succeeded_or_not_found() { return ibm_sqlca().sqlcode == 0 || ibm_sqlca().sqlcode == CAE_NOT_FOUND; }

void report_failure(DriverContext* ctx) {
    if (!succeeded_or_not_found()) ibm_report_sqlca_error(ctx);
}

bool returns_rows(const char* text) {
    return drv_starts_with_ignoring_case(text, "select") || drv_starts_with_ignoring_case(text, "execute");
}

bool is_update_or_delete(const char* text) {
    return drv_starts_with_ignoring_case(text, "update") || drv_starts_with_ignoring_case(text, "delete");
}

void set_rows_flag(DriverContext* ctx, bool rows) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn) return;
    if (rows) conn->flags |= IBM_RETURNS_ROWS;
    else conn->flags &= static_cast<uint8_t>(~IBM_RETURNS_ROWS);
}

bool rows_flag(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    return conn && (conn->flags & IBM_RETURNS_ROWS);
}

uint16_t key_of(const DriverContext* ctx) { return static_cast<uint16_t>(ctx->dbms_handle); }

// The buffer a statement is sent from: the driver's own when the text and
// the positioned suffix fit, else a pool block; NULL when neither holds it.
char* statement_copy(DriverContext* ctx, std::size_t length) {
    const std::size_t size = length + kPositionedSuffixLength + 1;
    if (size - 1 > kLongestText) return nullptr;
    char* buffer = size <= sizeof statement_buffer ? statement_buffer
                                                       : static_cast<char*>(host_mem_alloc(ctx->pool, size + 2, 0));
    if (buffer) std::memcpy(buffer, ctx->text, length + 1);
    return buffer;
}

void release_statement_copy(DriverContext* ctx, char* buffer) {
    if (buffer != statement_buffer) host_mem_free(ctx->pool, buffer);
}

void prepare_text(uint16_t section, const char* text) {
    ibm_request_prepare(IBM_STATEMENTS_PACKAGE, section, text, static_cast<uint16_t>(std::strlen(text)));
}

void call_slot(DriverContext* ctx, IbmSlotTable table, uint16_t call_type) {
    const int slot = ibm_context_slot(ctx, table);
    if (slot < 0) return;
    ibm_request_call(IBM_STATEMENTS_PACKAGE, call_type, ibm_slot_section(table, slot));
    if (call_type == CAE_CALL_OPEN && ibm_sqlca().sqlcode == 0) ibm_slot(table, slot).open = true;
}

// The slot the context prepares in, taken for it; -1 with the refusal given.
int take_slot(DriverContext* ctx, IbmSlotTable table) {
    const int slot = ibm_cursor_slot(key_of(ctx), table);
    if (slot < 0) {
        drv_fail_with(ctx, IBM_STR_CURSOR_LIMIT);
        return -1;
    }
    ibm_slot(table, slot).key = key_of(ctx);
    return slot;
}

// An UPDATE or DELETE on the current row of the cursor the host names, or
// any other statement without rows: section 1, where it is executed.
void prepare_positioned_statement(DriverContext* ctx, char* text, const char* rest) {
    ibm_normalize_statement_text(text);
    const int named = is_update_or_delete(rest) ? ibm_find_cursor_slot(ctx->cursor_name) : -1;
    if (named >= 0) {
        std::strcat(text, kPositionedSuffix);
        text[std::strlen(text) - 1] = static_cast<char>('1' + named);
    }
    prepare_text(IBM_POSITIONED_STATEMENT_SECTION, text);
}

void prepare_in_table(DriverContext* ctx, IbmSlotTable table, char* text) {
    const int slot = take_slot(ctx, table);
    if (slot < 0) return;
    ibm_normalize_statement_text(text);
    prepare_text(ibm_slot_section(table, slot), text);
}

void open_positioned(DriverContext* ctx) {
    const int slot = ibm_context_slot(ctx, IbmSlotTable::positioned);
    if (slot < 0) return;
    if (ibm_sqlca().sqlcode != 0) {
        ibm_report_sqlca_error(ctx);
        return;
    }
    call_slot(ctx, IbmSlotTable::positioned, CAE_CALL_OPEN);
    ibm_slot(IbmSlotTable::positioned, slot).cursor_name = drv_or_empty(ctx->cursor_name);
}

void open_or_execute_normal(DriverContext* ctx) {
    if (rows_flag(ctx)) ibm_open_slot(ctx);
    else ibm_execute_slot(ctx);
}

// Only a cursor the driver opened is closed: a described statement that was
// never opened, or whose OPEN failed, has nothing for the client to close.
void release_slot(DriverContext* ctx, IbmSlotTable table) {
    const int slot = ibm_context_slot(ctx, table);
    if (slot < 0) return;
    const bool open = ibm_slot(table, slot).open;
    ibm_slot(table, slot) = IbmCursorSlot{};
    if (open) ibm_request_call(IBM_STATEMENTS_PACKAGE, CAE_CALL_CLOSE, ibm_slot_section(table, slot));
}

IbmSlotTable table_of(const DriverContext* ctx) {
    return ibm_positioned_mode(ctx) ? IbmSlotTable::positioned : IbmSlotTable::normal;
}

bool cursor_open(const DriverContext* ctx) {
    const int slot = ibm_context_slot(ctx, table_of(ctx));
    return slot >= 0 && ibm_slot(table_of(ctx), slot).open;
}

}  // namespace

CaeSqlda& ibm_sqlda() {
    static CaeSqlda sqlda;
    return sqlda;
}

bool ibm_positioned_mode(const DriverContext* ctx) {
    const IbmConnection* conn = ibm_connection(ctx);
    return conn && (conn->flags & IBM_SHARED);
}

IbmCursorSlot& ibm_slot(IbmSlotTable table, int slot) {
    IbmDriverState& state = ibm_state();
    return table == IbmSlotTable::positioned ? state.positioned_slots[slot] : state.normal_slots[slot];
}

uint16_t ibm_slot_section(IbmSlotTable table, int slot) {
    const uint16_t first =
        table == IbmSlotTable::positioned ? IBM_FIRST_POSITIONED_SLOT_SECTION : IBM_FIRST_NORMAL_SLOT_SECTION;
    return static_cast<uint16_t>(first + slot);
}

int ibm_cursor_slot(uint16_t key, IbmSlotTable table) {
    for (int i = 0; i < IBM_MAX_CURSORS; ++i)
        if (ibm_slot(table, i).key == key) return i;
    for (int i = 0; i < IBM_MAX_CURSORS; ++i)
        if (ibm_slot(table, i).key == 0) return i;
    return -1;
}

int ibm_find_cursor_slot(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < IBM_MAX_CURSORS; ++i) {
        const std::string& slot_name = ibm_slot(IbmSlotTable::positioned, i).cursor_name;
        if (!slot_name.empty() && drv_equal_ignoring_case(slot_name.c_str(), name)) return i;
    }
    return -1;
}

int ibm_context_slot(const DriverContext* ctx, IbmSlotTable table) {
    const uint16_t key = key_of(ctx);
    if (key == 0) return -1;
    for (int i = 0; i < IBM_MAX_CURSORS; ++i)
        if (ibm_slot(table, i).key == key) return i;
    return -1;
}

int ibm_normalize_statement_text(char* text) {
    for (char* c = text; *c; ++c)
        if (*c == '\t') *c = ' ';
    char* c = text + std::strlen(text);
    while (c > text && (c[-1] == ' ' || c[-1] == '\n' || c[-1] == '\r')) --c;
    if (c == text || c[-1] != ';') return 0;
    c[-1] = ' ';
    return 1;
}

void ibm_prepare_in_slot(int slot, char* text) {
    ibm_normalize_statement_text(text);
    prepare_text(ibm_slot_section(IbmSlotTable::normal, slot), text);
}

void ibm_open_slot(DriverContext* ctx) {
    if (ibm_sqlca().sqlcode != 0) return;
    call_slot(ctx, IbmSlotTable::normal, CAE_CALL_OPEN);
}

void ibm_execute_slot(DriverContext* ctx) { call_slot(ctx, IbmSlotTable::normal, CAE_CALL_EXECUTE); }

void ibm_close_slot(DriverContext* ctx) { release_slot(ctx, IbmSlotTable::normal); }

void ibm_close_positioned_slot(DriverContext* ctx) { release_slot(ctx, IbmSlotTable::positioned); }

void ibm_call_into_sqlda(uint16_t call_type, uint16_t section) {
    ibm_request_into_sqlda(IBM_STATEMENTS_PACKAGE, call_type, section, &ibm_sqlda());
}

void ibm_prepare_statement(DriverContext* ctx) {
    if (!ctx->text) {
        drv_fail_with(ctx, IBM_STR_NULL_STATEMENT);
        return;
    }
    char* text = statement_copy(ctx, std::strlen(ctx->text));
    if (!text) {
        drv_fail_with(ctx, IBM_STR_STATEMENT_TOO_LONG);
        return;
    }
    const char* rest = drv_skip_blanks(text);
    const bool rows = returns_rows(rest);
    set_rows_flag(ctx, rows);
    if (!ibm_positioned_mode(ctx)) {
        const int slot = take_slot(ctx, IbmSlotTable::normal);
        if (slot >= 0) ibm_prepare_in_slot(slot, text);
    } else if (rows) {
        prepare_in_table(ctx, IbmSlotTable::positioned, text);
    } else {
        prepare_positioned_statement(ctx, text, rest);
    }
    release_statement_copy(ctx, text);
    if (ctx->return_code == STATUS_OK && ibm_sqlca().sqlcode != 0) ibm_report_sqlca_error(ctx);
}

// A shared connection's statement runs where it was prepared, as its
// describe and fetch do, not in a normal slot it does not hold.
void ibm_open_or_execute(DriverContext* ctx) {
    if (ibm_positioned_mode(ctx)) {
        ibm_execute_prepared(ctx);
        return;
    }
    open_or_execute_normal(ctx);
    report_failure(ctx);
}

void ibm_execute_prepared(DriverContext* ctx) {
    const bool rows = rows_flag(ctx);
    if (!ibm_positioned_mode(ctx)) {
        open_or_execute_normal(ctx);
    } else if (rows) {
        open_positioned(ctx);
        if (ctx->return_code != STATUS_OK) return;
    } else {
        ibm_request_call(IBM_STATEMENTS_PACKAGE, CAE_CALL_EXECUTE, IBM_POSITIONED_STATEMENT_SECTION);
    }
    report_failure(ctx);
}

// The open cursor closes whether or not its description was kept, so that
// the next statement of the context finds its section free.
void ibm_close_cursor(DriverContext* ctx) {
    IbmConnection* conn = ibm_connection(ctx);
    if (!conn || (!conn->kept_descriptor && !cursor_open(ctx))) return;
    if (ibm_positioned_mode(ctx)) ibm_close_positioned_slot(ctx);
    else ibm_close_slot(ctx);
    if (ibm_sqlca().sqlcode != 0) ibm_report_sqlca_error(ctx);
    if (conn->kept_descriptor) host_mem_free(ctx->pool, conn->kept_descriptor);
    conn->kept_descriptor = nullptr;
    conn->column_count = 0;
}
