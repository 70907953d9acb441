/*
 * Reads list box lines by asking the control for a length or count first and then for the data
 * into a buffer of that size. The selection functions turn the selected indexes into texts through
 * drv_list_box_text, so its handling of bad indexes holds for them too. A negative answer from the
 * control ends as an empty text or a count of 0.
 */
#include "db/common/drv_list_box.h"

#include <cstdint>
#include <cstring>

#include "db/common/context.h"

std::string drv_list_box_text(HWND dialog, int id, int index) {
    const LRESULT length = SendDlgItemMessage(dialog, id, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(index),
                       static_cast<LPARAM>(u32_from_ptr(text.data())));
    // The buffer has one character more than the length for the NUL; the text is then cut at its
    // first NUL.
    text.resize(strnlen(text.c_str(), static_cast<std::size_t>(length)));
    return text;
}

std::string drv_list_box_selection(HWND dialog, int id) {
    const LRESULT index = SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0);
    return index < 0 ? std::string() : drv_list_box_text(dialog, id, static_cast<int>(index));
}

int drv_list_box_selected_count(HWND dialog, int id) {
    const LRESULT count = SendDlgItemMessage(dialog, id, LB_GETSELCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
}

std::vector<std::string> drv_list_box_selections(HWND dialog, int id) {
    const int count = drv_list_box_selected_count(dialog, id);
    std::vector<int16_t> indexes(static_cast<std::size_t>(count));
    if (count > 0)
        SendDlgItemMessage(dialog, id, LB_GETSELITEMS, static_cast<WPARAM>(count),
                           static_cast<LPARAM>(u32_from_ptr(indexes.data())));
    std::vector<std::string> texts;
    for (int16_t index : indexes) texts.push_back(drv_list_box_text(dialog, id, index));
    return texts;
}
