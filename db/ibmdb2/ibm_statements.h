// The host's statements in package 4: the cursor slots that give each
// context its own sections, the driver-wide SQLDA and statement buffer, and
// the requests of one statement on the context's section.  The describe and
// fetch steps build on these.
#pragma once

#include <cstdint>

#include "db/ibmdb2/ibm_driver.h"

// The refusals of a statement the driver cannot send.
inline constexpr UINT IBM_STR_STATEMENT_TOO_LONG = 72;
inline constexpr UINT IBM_STR_CURSOR_LIMIT = 77;
inline constexpr UINT IBM_STR_NULL_STATEMENT = 93;

inline constexpr int IBM_STATEMENTS_PACKAGE = 4;
inline constexpr int IBM_SQLDA_MAX_VARS = CAE_SQLDA_MAX_VARS;
inline constexpr int IBM_STATEMENT_BUFFER_SIZE = 3470;
// The positioned UPDATE or DELETE; the positioned slots follow it, then the
// normal ones.
inline constexpr uint16_t IBM_POSITIONED_STATEMENT_SECTION = 1;
inline constexpr uint16_t IBM_FIRST_POSITIONED_SLOT_SECTION = 2;
inline constexpr uint16_t IBM_FIRST_NORMAL_SLOT_SECTION = 7;

enum class IbmSlotTable { normal, positioned };

// The SQLDA every statement describes into and fetches through.
CaeSqlda& ibm_sqlda();

// Whether the context's record is a shared connection's, whose statements
// use the positioned slots.
bool ibm_positioned_mode(const DriverContext* ctx);

// The first slot of the table holding the key, else the first free one
// (the caller writes the key into it), else -1.
int ibm_cursor_slot(uint16_t key, IbmSlotTable table);
// The first positioned slot whose cursor name equals the name, case aside,
// or -1; slots without a name never match.
int ibm_find_cursor_slot(const char* name);
// The slot the context holds in the table (keyed by its connection
// number), or -1: a context that holds none runs nothing, rather than the
// statement a free slot's section still has from its last holder.
int ibm_context_slot(const DriverContext* ctx, IbmSlotTable table);
IbmCursorSlot& ibm_slot(IbmSlotTable table, int slot);
// The package-4 section of a slot.
uint16_t ibm_slot_section(IbmSlotTable table, int slot);

// Blanks the tabs and a final ';' (after trailing blanks, tabs, CRs and
// LFs): 1 when a ';' was blanked, else 0.
int ibm_normalize_statement_text(char* text);

// The text normalized and PREPAREd in normal slot `slot`.
void ibm_prepare_in_slot(int slot, char* text);
// One request on the context's normal slot; each does nothing when the
// context holds none.  The open also does nothing after an earlier
// failure of the same command.
void ibm_open_slot(DriverContext* ctx);
void ibm_execute_slot(DriverContext* ctx);
// The slot given back, and its cursor CLOSEd when the driver opened it.
void ibm_close_slot(DriverContext* ctx);
void ibm_close_positioned_slot(DriverContext* ctx);
// A DESCRIBE or FETCH of the section into the SQLDA as descriptor 3.
void ibm_call_into_sqlda(uint16_t call_type, uint16_t section);
