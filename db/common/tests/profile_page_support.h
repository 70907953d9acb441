// What the drivers' profile-page tests share: a driver's pages and control
// rows as tables of what they must be, checked against its PROFILECONTROLINFO
// and its templates, and a page window opened as the host's editor opens it.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/common/drv_profile.h"
#include "db/common/host_services.h"
#include "db/common/context.h"
#include "platform/host/host_control.h"
#include "platform/win16/win16_resources.h"

namespace profile_test {

using ProfileExport = int16_t (*)(int16_t request, ProfileControlInfo* info);

struct PageRow {
    uint16_t template_id;
    const char* caption;
    uint16_t first_control_id;
    uint16_t control_count;
    std::vector<std::string> groups;  // the template's group boxes
};

enum class Shown { Edit, Password, MultiLine, Check, DropDownList, ComboWithEdit };

// A control row and what its page shows for it.
struct ControlRow {
    uint16_t page_id;
    uint16_t control_id;
    std::string keyword;
    uint16_t kind;
    std::string default_text;
    ProfileCallback callback;
    Shown shown;
    std::string label;  // the check box's text, or the label before the control
};

inline std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

inline ProfileControlInfo page_request(uint16_t index) {
    ProfileControlInfo info{};
    info.index = index;
    info.id = 0x5A5A;  // sentinels: a refused request leaves them
    info.driver_number = 0x5A5A;
    return info;
}

// Every page in order with its rows, and the first index past them refused.
inline void expect_pages(ProfileExport pci, uint16_t driver_number, std::span<const PageRow> pages,
                         std::span<const ControlRow> controls) {
    std::size_t next = 0;
    for (uint16_t index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE(index);
        const PageRow& page = pages[index];
        ProfileControlInfo info = page_request(index);
        ASSERT_EQ(pci(PCI_GET_PAGE, &info), index);
        EXPECT_EQ(+info.id, page.template_id);
        EXPECT_EQ(+info.driver_number, driver_number);
        EXPECT_EQ(+info.first_control_id, page.first_control_id);
        ASSERT_EQ(+info.control_count, page.control_count);
        for (uint16_t k = 0; k < info.control_count; ++k, ++next) {
            ASSERT_LT(next, controls.size());
            const ProfileControl& c = info.controls[k];
            const ControlRow& want = controls[next];
            SCOPED_TRACE(want.keyword);
            EXPECT_EQ(+c.page_id, want.page_id);
            EXPECT_EQ(+c.control_id, want.control_id);
            EXPECT_EQ(field(c.keyword, sizeof c.keyword), want.keyword);
            EXPECT_EQ(+c.kind, want.kind);
            EXPECT_EQ(field(c.default_text, sizeof c.default_text), want.default_text);
            EXPECT_EQ(+c.callback, want.callback);
            EXPECT_EQ(+c.value, nullptr);
            EXPECT_EQ(+c.reserved, 0);
        }
    }
    EXPECT_EQ(next, controls.size());

    for (uint16_t index : {static_cast<uint16_t>(pages.size()), uint16_t{0x7FFF}, uint16_t{0xFFFF}}) {
        ProfileControlInfo info = page_request(index);
        EXPECT_EQ(pci(PCI_GET_PAGE, &info), -1) << index;
        EXPECT_EQ(info.id, 0x5A5A);
        EXPECT_EQ(info.driver_number, 0x5A5A);
        EXPECT_EQ(+info.controls, nullptr);
    }
}

inline bool shows_as(const win16::DialogControl& c, Shown shown) {
    using win16::ControlClass;
    const bool edit = c.kind == ControlClass::Edit;
    switch (shown) {
        case Shown::Edit: return edit && !(c.style & (ES_PASSWORD | ES_MULTILINE));
        case Shown::Password: return edit && (c.style & ES_PASSWORD);
        case Shown::MultiLine: return edit && (c.style & ES_MULTILINE);
        case Shown::Check: return c.kind == ControlClass::Button && (c.style & 0xF) == BS_AUTOCHECKBOX;
        case Shown::DropDownList: return c.kind == ControlClass::ComboBox && (c.style & 0xF) == CBS_DROPDOWNLIST;
        case Shown::ComboWithEdit: return c.kind == ControlClass::ComboBox && (c.style & 0xF) == CBS_DROPDOWN;
    }
    return false;
}

// Each page's template: its caption, its group boxes, and exactly its rows'
// controls in row order, each of its kind and with its label.
inline void expect_templates(HINSTANCE instance, std::span<const PageRow> pages,
                             std::span<const ControlRow> controls) {
    for (const PageRow& page : pages) {
        SCOPED_TRACE(page.template_id);
        const win16::DialogTemplate* dialog = win16::find_dialog_template(instance, page.template_id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->caption, page.caption);
        std::vector<std::string> groups;
        std::vector<UINT> ids;
        for (UINT i = 0; i < dialog->control_count; ++i) {
            const win16::DialogControl& c = dialog->controls[i];
            if (c.kind == win16::ControlClass::Button && (c.style & 0xF) == BS_GROUPBOX) groups.push_back(c.text);
            if (c.id == IDC_STATIC) continue;
            ids.push_back(c.id);
            const ControlRow* row = nullptr;
            for (const ControlRow& r : controls)
                if (r.control_id == c.id) row = &r;
            ASSERT_NE(row, nullptr) << "control " << c.id << " is no row of the pages";
            EXPECT_EQ(row->page_id, page.template_id) << c.id;
            EXPECT_TRUE(shows_as(c, row->shown)) << c.id;
            const bool labelled_before = row->shown != Shown::Check;
            ASSERT_TRUE(!labelled_before || i > 0);
            const win16::DialogControl& label = labelled_before ? dialog->controls[i - 1] : c;
            if (labelled_before) {
                EXPECT_EQ(label.kind, win16::ControlClass::Static) << c.id;
            }
            EXPECT_EQ(std::string(label.text), row->label) << c.id;
        }
        EXPECT_EQ(groups, page.groups);
        std::vector<UINT> row_ids;
        for (const ControlRow& r : controls)
            if (r.page_id == page.template_id) row_ids.push_back(r.control_id);
        EXPECT_EQ(ids, row_ids);
    }
}

// The editor's title and the DBMS identifier with their texts.
struct Identity {
    uint16_t title_id;
    const char* title;
    uint16_t dbms_id;
    const char* dbms;
};

inline std::string loaded(HINSTANCE instance, UINT id) {
    char text[256] = {};
    LoadString(instance, id, text, sizeof text);
    return text;
}

// The title and DBMS requests, and the requests refused: the value requests
// on the first page's first row (the profile name, which has no callback)
// and past its last row, and requests no driver knows.
inline void expect_identity_and_refusals(ProfileExport pci, HINSTANCE instance, const Identity& identity) {
    ProfileControlInfo info = page_request(0);
    EXPECT_EQ(pci(PCI_GET_TITLE_ID, &info), identity.title_id);
    EXPECT_EQ(info.id, identity.title_id);
    EXPECT_EQ(pci(PCI_GET_DBMS_ID, &info), identity.dbms_id);
    EXPECT_EQ(loaded(instance, identity.title_id), identity.title);
    EXPECT_EQ(loaded(instance, identity.dbms_id), identity.dbms);

    ASSERT_EQ(pci(PCI_GET_PAGE, &info), 0);
    for (int16_t request : {PCI_INIT_CONTROL, PCI_VALUE_TO_CONTROL, PCI_CONTROL_TO_VALUE})
        EXPECT_EQ(pci(request, &info), -1) << "the profile name has no callback";
    info.index = info.control_count;
    EXPECT_EQ(pci(PCI_INIT_CONTROL, &info), -1) << "past the page's last control";
    for (int16_t request : {-1, 7, 0x7FFF}) EXPECT_EQ(pci(request, &info), -1) << request;
}

// A keyword searched with PCI_FIND_CONTROL and what the descriptor must say.
struct FindCase {
    const char* keyword;
    int16_t answer;
    uint16_t page_id, control_id, kind;
    ProfileCallback callback;
};

inline void expect_find(ProfileExport pci, std::span<const FindCase> cases, ProfileCallback sentinel) {
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.keyword);
        ProfileControl descriptor{};
        std::strncpy(descriptor.keyword, c.keyword, sizeof descriptor.keyword);
        descriptor.callback = sentinel;  // cleared when nothing matches
        ProfileControlInfo info = page_request(0);
        info.controls = &descriptor;
        EXPECT_EQ(pci(PCI_FIND_CONTROL, &info), c.answer);
        EXPECT_EQ(+info.id, 0xFFFF);
        EXPECT_EQ(+descriptor.callback, c.callback);
        if (c.answer != -1) {
            EXPECT_EQ(descriptor.control_id, 0xFFFF);
            continue;
        }
        EXPECT_EQ(descriptor.page_id, c.page_id);
        EXPECT_EQ(descriptor.control_id, c.control_id);
        EXPECT_EQ(descriptor.kind, c.kind);
    }
}

// A page window opened as the host's editor opens it: the record points at
// the row of a control, the page's callbacks have filled it, and current
// values live in a pool of the host record that must end empty.  A fixture
// derives from it and calls start and finish from its SetUp and TearDown.
class PageWindow {
public:
    void start(ProfileExport pci, HINSTANCE instance, uint16_t page_count) {
        pci_ = pci;
        page_instance_ = instance;
        page_count_ = page_count;
        host_.pool = host_pool_create(0);
    }
    void finish() {
        close_page();
        EXPECT_EQ(qshost::pool_stats(host_.pool).misuse, 0);
        EXPECT_EQ(qshost::pool_stats(host_.pool).live_blocks, 0);
        host_pool_destroy(host_.pool);
    }

    // Opens the page of the control, points the record at its row and
    // fills the page's combo boxes as the editor does.
    void open_page_of(uint16_t control_id) {
        close_page();
        for (uint16_t index = 0; index < page_count_; ++index) {
            info_ = page_request(index);
            ASSERT_EQ(pci_(PCI_GET_PAGE, &info_), index);
            for (uint16_t k = 0; k < info_.control_count; ++k)
                if (info_.controls[k].control_id == control_id) info_.index = k;
            if (info_.controls[info_.index].control_id == control_id) break;
        }
        ASSERT_EQ(row().control_id, control_id);
        page_ = CreateDialogParam(page_instance_, info_.id, 0, nullptr, 0);
        ASSERT_NE(page_, 0);
        info_.page_window = page_;
        info_.host = &host_;
        const uint16_t index = info_.index;
        for (uint16_t k = 0; k < info_.control_count; ++k) {
            info_.index = k;
            if (info_.controls[k].callback) {
                EXPECT_EQ(pci_(PCI_INIT_CONTROL, &info_), 0);
            }
        }
        info_.index = index;
    }
    void close_page() {
        if (!page_) return;
        for (uint16_t k = 0; k < info_.control_count; ++k) store_value(&info_.controls[k], nullptr);
        DestroyWindow(page_);
        page_ = 0;
    }
    ProfileControl& row() { return info_.controls[info_.index]; }
    void store_value(ProfileControl* r, const char* value) {
        if (r->value) host_mem_free(host_.pool, r->value);
        r->value = value ? host_mem_strdup(host_.pool, value, 0) : nullptr;
    }
    uint16_t control() { return row().control_id; }
    std::vector<std::string> items() {
        std::vector<std::string> texts;
        const LRESULT count = SendDlgItemMessage(page_, control(), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[100];
            SendDlgItemMessage(page_, control(), CB_GETLBTEXT, static_cast<WPARAM>(i),
                               static_cast<LPARAM>(u32_from_ptr(text)));
            texts.push_back(text);
        }
        return texts;
    }
    std::string shown() {
        char text[100];
        GetDlgItemText(page_, control(), text, sizeof text);
        return text;
    }
    // The user's pick of an item by its text.
    void pick(const char* text) {
        const LRESULT item = SendDlgItemMessage(page_, control(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                static_cast<LPARAM>(u32_from_ptr(text)));
        ASSERT_NE(item, CB_ERR) << text;
        SendDlgItemMessage(page_, control(), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
    std::string stored() { return row().value ? row().value : "(none)"; }
    // The value the connection receives: no value stands for the default.
    std::string value_or_default() { return row().value ? row().value : field(row().default_text, 20); }

    ProfileHostRecord host_{};
    ProfileControlInfo info_{};
    HWND page_ = 0;

private:
    ProfileExport pci_ = nullptr;
    HINSTANCE page_instance_ = 0;
    uint16_t page_count_ = 0;
};

}  // namespace profile_test
