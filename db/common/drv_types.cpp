/*
 * Fills, sets and reads the combo boxes that offer data types in a dialog, and builds the host's
 * list of data types. The three combo routines find their table row by the control in first_arg. A
 * row pairs a run of type numbers with a run of string resources in the same order, so a type and
 * its display name are converted by their offset from the start of each run. Select and read work
 * on the entries already in the box, so the fill has to come first.
 */
#include "db/common/drv_types.h"

#include <cstring>
#include <vector>

#include "db/common/drv_lists.h"
#include "db/common/drv_messages.h"
#include "db/common/host_services.h"
#include "platform/win16/windows.h"

namespace {

// The combo box that first_arg names, or 0 when the driver does not list
// types in it or the dialog lacks it.
HWND combo_box(const DriverContext* ctx, std::span<const TypeComboList> lists, const TypeComboList** row) {
    *row = nullptr;
    for (const TypeComboList& list : lists) {
        // first_arg packs the control's id in its low word and the dialog's window in its high
        // word.
        if (list.control_id != LOWORD(ctx->first_arg)) continue;
        *row = &list;
        return GetDlgItem(HIWORD(ctx->first_arg), LOWORD(ctx->first_arg));
    }
    return 0;
}

LPARAM text_arg(const char* text) { return static_cast<LPARAM>(u32_from_ptr(text)); }

}  // namespace

void drv_type_combo_fill(DriverContext* ctx, std::span<const TypeComboList> lists, int name_size) {
    const TypeComboList* row = nullptr;
    HWND box = combo_box(ctx, lists, &row);
    if (!box) return;
    std::vector<char> name(name_size);
    for (uint16_t id = row->first_display; id <= row->last_display; ++id) {
        drv_load_string(id, name.data(), name_size);
        SendMessage(box, CB_ADDSTRING, 0, text_arg(name.data()));
    }
}

void drv_type_combo_select(DriverContext* ctx, std::span<const TypeComboList> lists, int name_size) {
    const TypeComboList* row = nullptr;
    HWND box = combo_box(ctx, lists, &row);
    // Checked before the string number is worked out, as a type outside the row has no name there.
    // With first_type 10 and first_display 500, type 12 loads string 502.
    if (!box || ctx->word_arg < row->first_type || ctx->word_arg > row->last_type) return;
    std::vector<char> name(name_size);
    drv_load_string(ctx->word_arg + row->first_display - row->first_type, name.data(), name_size);
    // A prefix search that ignores case: the first entry beginning with the
    // name, which is the name itself while no display name begins an
    // earlier one.
    LRESULT index = SendMessage(box, CB_FINDSTRING, static_cast<WPARAM>(-1), text_arg(name.data()));
    if (index != CB_ERR) SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void drv_type_combo_read(DriverContext* ctx, std::span<const TypeComboList> lists, int name_size) {
    // Set first, so that each early return and a text that matches no name answer 0.
    ctx->result = 0;
    const TypeComboList* row = nullptr;
    HWND box = combo_box(ctx, lists, &row);
    if (!box) return;
    LRESULT index = SendMessage(box, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    // The box copies the whole entry: one longer than the buffer cannot
    // match a display name and is not read.
    char text[60];
    LRESULT length = SendMessage(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The length leaves out the NUL, so 59 characters are the most that fit.
    if (length < 0 || length >= static_cast<LRESULT>(sizeof text)) return;
    if (SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(index), text_arg(text)) < 0) return;
    std::vector<char> name(name_size);
    // The type is found by the entry's text and not by its index, since a box that sorts its
    // entries does not keep the order of the row. The first match wins.
    for (uint16_t id = row->first_display; id <= row->last_display; ++id) {
        drv_load_string(id, name.data(), name_size);
        const int order = row->read_ignores_case ? lstrcmpi(text, name.data()) : lstrcmp(text, name.data());
        if (order == 0) {
            ctx->result = row->first_type + (id - row->first_display);
            return;
        }
    }
}

// Gives NULL only when memory or an append fails; a count of 0 gives an empty list.
HostList* drv_data_type_list(DriverContext* ctx, std::size_t count,
                             const std::function<void(std::size_t, DataTypeEntry*)>& fill) {
    HostList* list = host_list_create(ctx->pool, ctx->alloc_owner);
    if (!list) return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        auto* entry = static_cast<DataTypeEntry*>(host_mem_alloc(ctx->pool, sizeof(DataTypeEntry), ctx->alloc_owner));
        if (!entry) {
            drv_list_free(ctx->pool, list);
            return nullptr;
        }
        // Cleared before the callback, so a field it does not set stays zero.
        std::memset(entry, 0, sizeof *entry);
        fill(i, entry);
        if (!drv_list_append(list, entry)) {
            // This entry did not join the list, so it is given back by itself before the list
            // goes.
            host_mem_free(ctx->pool, entry);
            drv_list_free(ctx->pool, list);
            return nullptr;
        }
    }
    return list;
}
