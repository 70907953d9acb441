// The dialog engine: templates, the modal loop and its scripted user,
// notifications, message boxes, nesting, records, modeless pages, and the
// window calls around them (focus, enabling, texts, properties, menus,
// cursors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win16/win16_control.h"

namespace {

using win16::ControlClass;
using win16::DialogControl;
namespace user = win16::user;
using Log = std::vector<std::string>;

// These ids also key the scripts given to queue_dialog. A script queued under 0 belongs to no
// particular template and can serve either one.
constexpr UINT kMain = 100;
constexpr UINT kNested = 200;

// The order matters. Static 10 has no tab stop, so edit 11 is the first control that can receive
// the initial focus. WS_GROUP on 30 and again on 32 puts A and B in one radio group and starts
// another at C. Ids 1 and 2 equal IDOK and IDCANCEL, which test_procedure relies on to end the
// dialog.
const DialogControl main_controls[] = {
    {10, ControlClass::Static, "&Name:", SS_LEFT},
    {11, ControlClass::Edit, "", ES_AUTOHSCROLL | WS_TABSTOP},
    {12, ControlClass::Edit, "", ES_PASSWORD | WS_TABSTOP},
    {13, ControlClass::Edit, "", WS_TABSTOP | WS_DISABLED},
    {14, ControlClass::ListBox, nullptr, LBS_SORT | WS_TABSTOP},
    {15, ControlClass::ListBox, nullptr, LBS_MULTIPLESEL},
    {16, ControlClass::ComboBox, nullptr, CBS_DROPDOWNLIST},
    {17, ControlClass::ComboBox, nullptr, CBS_DROPDOWN},
    {20, ControlClass::Button, "Manual", BS_CHECKBOX},
    {21, ControlClass::Button, "Auto", BS_AUTOCHECKBOX},
    {22, ControlClass::Button, "Auto 3", BS_AUTO3STATE},
    {23, ControlClass::Button, "Manual 3", BS_3STATE},
    {30, ControlClass::Button, "A", BS_AUTORADIOBUTTON | WS_GROUP},
    {31, ControlClass::Button, "B", BS_AUTORADIOBUTTON},
    {32, ControlClass::Button, "C", BS_AUTORADIOBUTTON | WS_GROUP},
    {40, ControlClass::Button, "Group", BS_GROUPBOX},
    {1, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {2, ControlClass::Button, "Cancel", BS_PUSHBUTTON | WS_TABSTOP},
    {3, ControlClass::Button, "Apply", BS_PUSHBUTTON | WS_TABSTOP},
};
// The ids 11, 1 and 2 mean the same kinds of control as in the main template, so code_name and
// test_procedure serve both. There is no control 3 here, and the nesting test uses that to tell
// the two dialogs apart.
const DialogControl nested_controls[] = {
    {11, ControlClass::Edit, "first", WS_TABSTOP},
    {1, ControlClass::Button, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {2, ControlClass::Button, "Cancel", WS_TABSTOP},
};
// The list carries no count. The entry with id 0 closes it, so a new template must go before that
// entry.
const win16::DialogTemplate templates[] = {
    win16::dialog_template(kMain, "Main", main_controls),
    win16::dialog_template(kNested, "Nested", nested_controls),
    {0, nullptr, nullptr, 0},
};
// Empty tables, made of the closing entry alone, because the tests need no strings or exports.
const win16::StringResource no_strings[] = {{0, nullptr}};
const win16::ExportEntry no_exports[] = {{nullptr, 0}};
const win16::ModuleResources module = {"DLGTEST", no_strings, no_exports, 4096, templates};

// What the test procedure does beyond logging; answers the procedure's result
// when it handles the message itself.
std::function<bool(HWND, UINT, WPARAM, LPARAM, int16_t*)> hook;
// At namespace scope because the dialog procedure is a plain function and cannot carry state of
// its own. Nested dialogs write into the same log as their owner, and successive runs append to
// it, so a test that searches the log after several runs clears it in between.
Log log_lines;

// The control id has to pick the class first, because the classes reuse the same numbers: code 4
// is LBN_SETFOCUS from list 14 but CBN_KILLFOCUS from combo 16. The id ranges follow the
// templates, so a new edit, list or combo needs its id added here.
std::string code_name(int id, WORD code) {
    if (id >= 11 && id <= 13) {
        switch (code) {
            case EN_SETFOCUS: return "EN_SETFOCUS";
            case EN_KILLFOCUS: return "EN_KILLFOCUS";
            case EN_CHANGE: return "EN_CHANGE";
            case EN_UPDATE: return "EN_UPDATE";
            case EN_MAXTEXT: return "EN_MAXTEXT";
        }
    } else if (id == 14 || id == 15) {
        switch (code) {
            case LBN_SELCHANGE: return "LBN_SELCHANGE";
            case LBN_DBLCLK: return "LBN_DBLCLK";
            case LBN_SETFOCUS: return "LBN_SETFOCUS";
            case LBN_KILLFOCUS: return "LBN_KILLFOCUS";
        }
    } else if (id == 16 || id == 17) {
        switch (code) {
            case CBN_SELCHANGE: return "CBN_SELCHANGE";
            case CBN_SETFOCUS: return "CBN_SETFOCUS";
            case CBN_KILLFOCUS: return "CBN_KILLFOCUS";
            case CBN_EDITCHANGE: return "CBN_EDITCHANGE";
            case CBN_EDITUPDATE: return "CBN_EDITUPDATE";
        }
    } else if (code == BN_CLICKED) {
        return "BN_CLICKED";
    }
    // A code without a name, including an unlisted one from an edit or a list, shows up as its
    // decimal number instead of vanishing from the log.
    return std::to_string(code);
}

// Logs every message; OK ends with 1 and Cancel with 2 unless the hook
// takes the message.
int16_t test_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Logging comes before the hook, so a message that the hook takes over is still in the log.
    switch (message) {
        case WM_INITDIALOG: log_lines.push_back("INIT " + std::to_string(lparam)); break;
        // The control id is in wparam and the notification code in the high word of lparam, which
        // gives lines such as "11 EN_CHANGE".
        case WM_COMMAND: log_lines.push_back(std::to_string(wparam) + " " + code_name(wparam, HIWORD(lparam))); break;
        case WM_CLOSE: log_lines.push_back("CLOSE"); break;
        case WM_DESTROY: log_lines.push_back("DESTROY"); break;
        case WM_NCDESTROY: log_lines.push_back("NCDESTROY"); break;
        default: break;
    }
    // A hook that returns true without setting the answer makes the procedure return 0.
    int16_t answer = 0;
    if (hook && hook(dialog, message, wparam, lparam, &answer)) return answer;
    // Non-zero asks the engine to set the initial focus; 0 would mean that the procedure has set
    // it itself.
    if (message == WM_INITDIALOG) return 1;
    // The result is the button id, so OK gives 1 and Cancel gives 2. The check of the code keeps
    // other notifications of these two buttons from ending the dialog.
    if (message == WM_COMMAND && (wparam == IDOK || wparam == IDCANCEL) && HIWORD(lparam) == BN_CLICKED) {
        EndDialog(dialog, wparam);
        return 1;
    }
    return 0;
}

// Just the address travels in the message parameter, so the text must stay alive until the send
// returns.
LPARAM text_arg(const char* text) { return static_cast<LPARAM>(reinterpret_cast<uintptr_t>(text)); }

// The engine, the hook and the log are shared by the whole process, so each test starts from a
// reset engine with its own registration of the module, no hook and an empty log.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::reset();
        instance_ = win16::register_module(&module);
        // A fatal failure here skips the test body, which could not open a template without the
        // instance. TearDown still runs.
        ASSERT_NE(instance_, 0);
        hook = nullptr;
        log_lines.clear();
    }
    void TearDown() override {
        // Most hooks capture locals of the test body by reference, and those are gone by now.
        // Clearing the hook first means that no message sent during the cleanup can reach them.
        hook = nullptr;
        win16::unregister_module(instance_);
        win16::reset();
    }

    // Queues the script and then runs the dialog to its end, so the return value is what EndDialog
    // was given, or -1 when the dialog did not run or did not end. A script for the same template
    // that is still queued from before would be taken ahead of this one.
    int run(UINT template_id, std::vector<win16::UserAction> actions, HWND owner = 0, LPARAM parameter = 0) {
        win16::queue_dialog(template_id, std::move(actions));
        return DialogBoxParam(instance_, template_id, owner, test_procedure, parameter);
    }
    // The log from the first line that begins with the text.
    Log log_from(const std::string& first) const {
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test. If no line matches, the result is empty, and callers use that to check
        // that a line was logged.
        for (size_t i = 0; i < log_lines.size(); ++i)
            if (log_lines[i].rfind(first, 0) == 0) return Log(log_lines.begin() + i, log_lines.end());
        return {};
    }
    // Needs at least one recorded modal run, since the pointer is dereferenced unchecked. Modeless
    // dialogs leave no record.
    static const win16::DialogRecord& last() { return *win16::last_dialog(); }

    HINSTANCE instance_ = 0;
};

// Fill two lists and the combos so that the item actions have something to act on.
bool fill_lists(HWND dialog, UINT message, WPARAM, LPARAM, int16_t* answer) {
    // Other messages go on to the default handling in test_procedure, so OK and Cancel still end
    // the dialog.
    if (message != WM_INITDIALOG) return false;
    // The names are deliberately out of order. List 14 sorts them to ADAMS, KING, SCOTT while list
    // 15 keeps SCOTT, ADAMS, KING, so index 0 is ADAMS in one and SCOTT in the other.
    for (const char* name : {"SCOTT", "ADAMS", "KING"}) {
        SendDlgItemMessage(dialog, 14, LB_ADDSTRING, 0, text_arg(name));
        SendDlgItemMessage(dialog, 15, LB_ADDSTRING, 0, text_arg(name));
        SendDlgItemMessage(dialog, 16, CB_ADDSTRING, 0, text_arg(name));
        SendDlgItemMessage(dialog, 17, CB_ADDSTRING, 0, text_arg(name));
    }
    *answer = 1;
    return true;
}

// Follows one run from start to end: the owner is disabled, WM_INITDIALOG arrives, the scripted
// click on OK ends the dialog with 7, the window is destroyed, and the owner becomes enabled and
// active again.
TEST_F(DialogTest, ModalRunFromInitToNcDestroy) {
    HWND owner = win16::create_dialog_window();
    win16::set_active_window(owner);
    HWND seen_first = 0;
    hook = [&](HWND dialog, UINT message, WPARAM wparam, LPARAM, int16_t*) {
        if (message == WM_INITDIALOG) {
            // Kept for later, because the window can be compared with the record once the dialog
            // is gone but can no longer be looked up.
            seen_first = wparam;
            EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner is disabled before WM_INITDIALOG";
            EXPECT_EQ(GetActiveWindow(), dialog);
            EXPECT_EQ(GetParent(dialog), owner);
            EXPECT_EQ(GetParent(GetDlgItem(dialog, 11)), dialog);
            char caption[16];
            EXPECT_EQ(GetWindowText(dialog, caption, sizeof caption), 4);
            EXPECT_STREQ(caption, "Main");
        }
        if (message == WM_COMMAND && wparam == IDOK) {
            // Ending with 7 here and returning true keeps test_procedure from calling EndDialog
            // with the button id, so a result of 7 can come from this call alone.
            EndDialog(dialog, 7);
            // Ended, but alive until this message is handled.
            EXPECT_NE(GetDlgItem(dialog, 11), 0);
            // The three spellings show that property names ignore case, and that RemoveProp hands
            // back the stored value.
            EXPECT_TRUE(SetProp(dialog, "state", 0x55));
            EXPECT_EQ(GetProp(dialog, "STATE"), 0x55);
            EXPECT_EQ(RemoveProp(dialog, "State"), 0x55);
            EXPECT_EQ(GetProp(dialog, "state"), 0);
            return true;
        }
        return false;
    };
    // The parameter needs more than 16 bits, so a truncated one would show in the log. 0x12345678
    // is 305419896 in decimal.
    EXPECT_EQ(run(kMain, {user::click(1)}, owner, 0x12345678), 7);
    EXPECT_EQ(log_lines.front(), "INIT 305419896");
    EXPECT_EQ(log_lines[log_lines.size() - 2], "DESTROY");
    EXPECT_EQ(log_lines.back(), "NCDESTROY");
    const win16::DialogRecord& r = last();
    EXPECT_EQ(seen_first, r.control(11)->window) << "wParam names the first enabled tab stop";
    // The click on OK takes the focus later in the run, so this looks at the state from before the
    // script and not the final one.
    EXPECT_TRUE(r.control(11, true)->focused) << "a non-zero answer focuses it";
    EXPECT_EQ(r.result, 7);
    EXPECT_FALSE(r.ran_out);
    EXPECT_EQ(r.caption, "Main");
    EXPECT_EQ(r.owner, owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // Must come before the lookup below, which counts as a misuse on purpose and raises the number
    // from 0 to 1.
    EXPECT_EQ(win16::stats().misuse, 0);
    EXPECT_EQ(GetDlgItem(r.window, 11), 0);
    EXPECT_EQ(win16::stats().misuse, 1) << "the dialog is gone";
}

// The fidelity rule: the program's own changes notify as on Windows.
TEST_F(DialogTest, ProgramChangesNotifyAsWindowsDoes) {
    hook = [](HWND dialog, UINT message, WPARAM, LPARAM, int16_t* answer) {
        if (message != WM_INITDIALOG) return false;
        // Sets the answer to 1, which the last step of this hook overrides with 0.
        fill_lists(dialog, message, 0, 0, answer);
        SetDlgItemText(dialog, 11, "scott");
        SetDlgItemText(dialog, 11, "scott");  // unchanged text notifies again
        // None of the next five calls shows up in the expected log: selecting an item, checking a
        // box or setting a limit from the program sends no notification, unlike setting the text
        // of an edit.
        SendDlgItemMessage(dialog, 14, LB_SETCURSEL, 1, 0);
        SendDlgItemMessage(dialog, 15, LB_SETSEL, TRUE, 0);
        SendDlgItemMessage(dialog, 16, CB_SETCURSEL, 1, 0);
        CheckDlgButton(dialog, 21, 1);
        SendDlgItemMessage(dialog, 11, EM_LIMITTEXT, 5, 0);
        // Nothing has the focus yet, so this brings EN_SETFOCUS from 12 alone. The next call then
        // brings EN_KILLFOCUS from 12 before LBN_SETFOCUS from 14.
        SetFocus(GetDlgItem(dialog, 12));
        SetFocus(GetDlgItem(dialog, 14));
        *answer = 0;  // focus set by the procedure itself
        return true;
    };
    EXPECT_EQ(run(kMain, {user::escape()}), 2);
    // LBN_KILLFOCUS comes after the Cancel notification because Escape presses Cancel without
    // moving the focus. The list loses it when the dialog goes down.
    EXPECT_EQ(log_lines, (Log{"INIT 0", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_UPDATE", "11 EN_CHANGE", "12 EN_SETFOCUS",
                              "12 EN_KILLFOCUS", "14 LBN_SETFOCUS", "2 BN_CLICKED", "14 LBN_KILLFOCUS", "DESTROY",
                              "NCDESTROY"}));
    EXPECT_TRUE(last().control(14, true)->focused) << "an answer of 0 keeps the procedure's focus";
}

// Each case starts with "pref" in edit 11 and a limit of 8 characters, then compares the final
// text, the notifications and the refusals.
TEST_F(DialogTest, TypingIntoEdits) {
    struct Case {
        const char* what;
        std::vector<win16::UserAction> actions;
        const char* text;       // of edit 11 at the end
        Log notifications;      // of edit 11, from its EN_SETFOCUS on
        const char* refused;    // "" for none
    };
    // Typing works character by character, and each accepted one sends EN_UPDATE and EN_CHANGE.
    // With "pref" in place the limit of 8 leaves room for 4, so "abcdef" yields "prefabcd", four
    // pairs and a single EN_MAXTEXT. Replacing with "xy" yields two pairs: x takes the place of
    // the old text and y is appended.
    const Case cases[] = {
        {"type appends", {user::type(11, "ab"), user::type(11, "c")}, "prefab" "c",
         {"11 EN_SETFOCUS", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_UPDATE", "11 EN_CHANGE"},
         ""},
        {"the limit cuts and tells once", {user::type(11, "abcdef")}, "prefabcd",
         {"11 EN_SETFOCUS", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_UPDATE",
          "11 EN_CHANGE", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_MAXTEXT"},
         ""},
        {"replace is one change for the first character", {user::replace(11, "xy")}, "xy",
         {"11 EN_SETFOCUS", "11 EN_UPDATE", "11 EN_CHANGE", "11 EN_UPDATE", "11 EN_CHANGE"}, ""},
        {"replace with nothing", {user::replace(11, "")}, "", {"11 EN_SETFOCUS", "11 EN_UPDATE", "11 EN_CHANGE"}, ""},
        {"a disabled edit", {user::type(13, "x")}, "pref", {}, "type 13 \"x\": control 13 is disabled"},
        {"a missing control", {user::type(99, "x")}, "pref", {}, "type 99 \"x\": the dialog has no control 99"},
        {"a drop-down list is no edit", {user::type(16, "x")}, "pref", {}, "type 16 \"x\": control 16 is not an edit"},
    };
    for (const Case& c : cases) {
        // Without this, log_from would find the EN_SETFOCUS of an earlier case.
        log_lines.clear();
        hook = [](HWND dialog, UINT message, WPARAM, LPARAM, int16_t*) {
            if (message == WM_INITDIALOG) {
                // These notify too, but before the edit gets its initial focus, so starting the
                // comparison at EN_SETFOCUS leaves them out.
                SetDlgItemText(dialog, 11, "pref");
                SendDlgItemMessage(dialog, 11, EM_LIMITTEXT, 8, 0);
            }
            return false;
        };
        std::vector<win16::UserAction> actions = c.actions;
        // Takes the focus off the edit while the dialog is still running; the EN_KILLFOCUS that
        // follows is filtered out of the notes below. The script then runs out and Cancel ends the
        // dialog.
        actions.push_back(user::inspect([](HWND dialog) { SetFocus(GetDlgItem(dialog, 3)); }));
        run(kMain, actions);
        const win16::DialogRecord& r = last();
        EXPECT_EQ(r.control(11)->text, c.text) << c.what;
        Log notes;
        // A case with no expected notifications searches for a line that never occurs, so its
        // notes stay empty.
        for (const std::string& line : log_from(c.notifications.empty() ? "none" : "11 EN_SETFOCUS"))
            if (line.rfind("11 ", 0) == 0 && line != "11 EN_KILLFOCUS") notes.push_back(line);
        EXPECT_EQ(notes, c.notifications) << c.what;
        EXPECT_EQ(r.refused, std::string(c.refused).empty() ? Log{} : Log{c.refused}) << c.what;
    }
    // Read-only by EM_SETREADONLY refuses typing; the password edit's text is masked.
    hook = [](HWND dialog, UINT message, WPARAM, LPARAM, int16_t*) {
        // The hook returns false, so the default answer of 1 still applies.
        if (message == WM_INITDIALOG) SendDlgItemMessage(dialog, 11, EM_SETREADONLY, 1, 0);
        if (message == WM_INITDIALOG) EnableWindow(GetDlgItem(dialog, 12), FALSE);
        return false;
    };
    run(kMain, {user::type(11, "x"), user::type(12, "tiger")});
    // Refusals quote the typed text, except for the password edit, where "tiger" becomes five
    // asterisks even though the edit is disabled.
    EXPECT_EQ(last().refused, (Log{"type 11 \"x\": edit 11 is read-only", "type 12 \"*****\": control 12 is disabled"}));
}

// The state is read inside the WM_COMMAND handler, which proves that an automatic box has already
// changed when its notification arrives. A manual box stays as it is until the program sets it.
TEST_F(DialogTest, ClicksChangeAutomaticBoxesFirst) {
    struct Case {
        int box;
        int clicks;
        int seen_at_last_click;  // the state the procedure sees with BN_CLICKED
        int final_state;
    };
    const Case cases[] = {
        {20, 2, 0, 0},  // manual: never changes by itself
        {23, 3, 0, 0},
        {21, 1, 1, 1},  // automatic: 0 <-> 1
        {21, 2, 0, 0},
        {22, 1, 1, 1},  // automatic 3-state: 0 -> 1 -> 2 -> 0
        {22, 2, 2, 2},
        {22, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // A value of -1 at the end would mean that no notification came. Each click overwrites the
        // value, so the last click is what remains.
        int seen = -1;
        hook = [&](HWND dialog, UINT message, WPARAM wparam, LPARAM, int16_t*) {
            if (message == WM_COMMAND && static_cast<int>(wparam) == c.box) seen = IsDlgButtonChecked(dialog, c.box);
            return false;
        };
        run(kMain, std::vector<win16::UserAction>(c.clicks, user::click(c.box)));
        EXPECT_EQ(seen, c.seen_at_last_click) << c.box << " x" << c.clicks;
        // Read from the record, since the dialog has ended by now: the script runs out after the
        // clicks and Cancel is pressed.
        EXPECT_EQ(last().control(c.box)->check, c.final_state) << c.box << " x" << c.clicks;
        EXPECT_TRUE(last().control(c.box)->focused) << "a click gives the box the focus";
    }
    // Radio buttons: the others of the group are cleared, the next group kept.
    hook = nullptr;
    // Clicking 31 clears 30, as both belong to the group that starts at 30. Box 32 was checked
    // first and keeps its check, because its own WS_GROUP puts it in the next group.
    run(kMain, {user::click(32), user::click(30), user::click(31)});
    EXPECT_EQ(last().control(30)->check, 0);
    EXPECT_EQ(last().control(31)->check, 1);
    EXPECT_EQ(last().control(32)->check, 1);
    // The group box has the Button class in the template, yet it is refused just like the static
    // and the edit.
    run(kMain, {user::click(40), user::click(10), user::click(11)});
    EXPECT_EQ(last().refused, (Log{"click 40: control 40 is not a button", "click 10: control 10 is not a button",
                                   "click 11: control 11 is not a button"}));
}

// The initial focus is on edit 11, so Enter falls to the default button unless the script first
// moves the focus to another push button.
TEST_F(DialogTest, EnterEscapeAndClose) {
    struct Case {
        const char* what;
        std::function<void(HWND)> setup;
        std::vector<win16::UserAction> actions;
        const char* pressed;  // the WM_COMMAND line of the first press
        int result;
        const char* refused;
    };
    // Where the first action does not end the dialog, a second way out follows, so that the result
    // comes from the script and not from running out. With OK disabled, for instance, Enter is
    // refused and Escape then ends with 2.
    const Case cases[] = {
        {"Enter presses the default button", nullptr, {user::enter()}, "1 BN_CLICKED", 1, ""},
        {"Enter presses the focused push button", nullptr, {user::focus(3), user::enter(), user::escape()},
         "3 BN_CLICKED", 2, ""},
        {"a disabled default button", [](HWND d) { EnableWindow(GetDlgItem(d, 1), FALSE); }, {user::enter(), user::escape()},
         "2 BN_CLICKED", 2, "enter: the default button 1 is disabled"},
        {"Escape is Cancel", nullptr, {user::escape()}, "2 BN_CLICKED", 2, ""},
        {"a disabled Cancel", [](HWND d) { EnableWindow(GetDlgItem(d, 2), FALSE); }, {user::escape(), user::enter()},
         "1 BN_CLICKED", 1, "escape: Cancel (2) is disabled"},
        {"Close goes on as Cancel", nullptr, {user::close()}, "CLOSE", 2, ""},
    };
    for (const Case& c : cases) {
        log_lines.clear();
        hook = [&](HWND dialog, UINT message, WPARAM, LPARAM, int16_t*) {
            // Cases without a setup hold an empty function, and calling that would throw.
            if (message == WM_INITDIALOG && c.setup) c.setup(dialog);
            return false;
        };
        EXPECT_EQ(run(kMain, c.actions), c.result) << c.what;
        EXPECT_FALSE(log_from(c.pressed).empty()) << c.what;
        EXPECT_EQ(last().refused, std::string(c.refused).empty() ? Log{} : Log{c.refused}) << c.what;
    }
    // The log still holds the last case, the Close one. The procedure answers WM_CLOSE with 0, and
    // the engine then goes on to press Cancel.
    EXPECT_EQ(log_from("CLOSE").at(1), "2 BN_CLICKED");
}

TEST_F(DialogTest, ListAndComboItems) {
    hook = fill_lists;
    // In the sorted list 14, KING is item 1 and the double click moves the selection to item 0. In
    // list 15, SCOTT is selected, toggled off by index 0 and toggled on again by name, which
    // leaves item 0 selected. The last five actions are refused: index 3 is one past the end, and
    // "king" fails because scripted names must match in case.
    run(kMain, {user::select(14, "KING"), user::double_click_index(14, 0), user::select(15, "SCOTT"),
                user::toggle_index(15, 0), user::toggle(15, "SCOTT"), user::select(16, "KING"), user::select(17, "ADAMS"),
                user::select(14, "NOBODY"), user::toggle(14, "KING"), user::double_click(16, "KING"),
                user::select_index(15, 3), user::select(14, "king")});
    const win16::DialogRecord& r = last();
    EXPECT_EQ(r.control(14)->items, (Log{"ADAMS", "KING", "SCOTT"}));
    EXPECT_EQ(r.control(14)->selected, (std::vector<int>{0}));
    EXPECT_EQ(r.control(15)->selected, (std::vector<int>{0}));
    EXPECT_EQ(r.control(16)->text, "KING");
    EXPECT_EQ(r.control(17)->text, "ADAMS") << "a drop-down combo shows the item in its edit";
    EXPECT_EQ(r.refused, (Log{"select 14 \"NOBODY\": list 14 has no such item",
                              "toggle 14 \"KING\": list 14 is not a multiple-selection list",
                              "double_click 16 \"KING\": combo box 16 takes no double click",
                              "select 15 [3]: list 15 has no such item", "select 14 \"king\": list 14 has no such item"}));
    // A double click sends LBN_SELCHANGE before LBN_DBLCLK. The refused actions leave no trace
    // here, not even a change of focus: after combo 17 the next line is the Cancel that comes from
    // running out.
    EXPECT_EQ(log_from("14 LBN_SETFOCUS"),
              (Log{"14 LBN_SETFOCUS", "14 LBN_SELCHANGE", "14 LBN_SELCHANGE", "14 LBN_DBLCLK", "14 LBN_KILLFOCUS",
                   "15 LBN_SETFOCUS", "15 LBN_SELCHANGE", "15 LBN_SELCHANGE", "15 LBN_SELCHANGE", "15 LBN_KILLFOCUS",
                   "16 CBN_SETFOCUS", "16 CBN_SELCHANGE", "16 CBN_KILLFOCUS", "17 CBN_SETFOCUS", "17 CBN_SELCHANGE",
                   "2 BN_CLICKED", "17 CBN_KILLFOCUS", "DESTROY", "NCDESTROY"}));
    EXPECT_TRUE(r.ran_out);
}

TEST_F(DialogTest, RunningOutPressesCancelOnceThenGivesUp) {
    // The script contains nothing that ends the dialog, so the engine presses Cancel, which gives
    // 2. This is recorded but does not count as a misuse.
    EXPECT_EQ(run(kMain, {user::type(11, "a")}), 2);
    EXPECT_TRUE(last().ran_out);
    EXPECT_FALSE(last().did_not_end);
    EXPECT_EQ(win16::stats().misuse, 0);

    // A dialog with no script at all runs out at once.
    EXPECT_EQ(DialogBoxParam(instance_, kNested, 0, test_procedure, 0), 2);
    EXPECT_TRUE(last().ran_out);

    hook = [](HWND, UINT message, WPARAM, LPARAM, int16_t* answer) {
        *answer = 1;
        // Taking every WM_COMMAND without calling EndDialog also swallows the Cancel that the
        // engine presses. The answer set for other messages is ignored, because the hook returns
        // false for them.
        return message == WM_COMMAND;  // never ends
    };
    // The two runs above pressed Cancel as well, and the count below must cover this run alone.
    log_lines.clear();
    // When Cancel does not end the dialog, the engine gives up with -1 and counts a misuse, but
    // still destroys the window, so NCDESTROY is logged last.
    EXPECT_EQ(run(kMain, {}), -1);
    EXPECT_TRUE(last().did_not_end);
    EXPECT_EQ(win16::stats().misuse, 1);
    EXPECT_EQ(std::count(log_lines.begin(), log_lines.end(), "2 BN_CLICKED"), 1) << "Cancel pressed once";
    EXPECT_EQ(log_lines.back(), "NCDESTROY");
}

// Each box takes the dialog's next action when that is an answer.
TEST_F(DialogTest, MessageBoxesAreRecordedAndAnswered) {
    std::vector<int> answers;
    hook = [&](HWND dialog, UINT message, WPARAM wparam, LPARAM, int16_t*) {
        // One click on Apply opens four boxes in a row, all inside the same WM_COMMAND.
        if (message == WM_COMMAND && wparam == 3) {
            answers.push_back(MessageBox(dialog, "Drop user SCOTT?", "Confirm", MB_YESNO | MB_ICONQUESTION));
            answers.push_back(MessageBox(dialog, "Undo?", "Security", MB_OKCANCEL | MB_DEFBUTTON2));
            answers.push_back(MessageBox(dialog, "Failed", nullptr, MB_ICONSTOP));
            answers.push_back(MessageBox(dialog, "Sure?", "Confirm", MB_YESNO));
        }
        return false;
    };
    // The first two boxes take IDNO and IDOK. The third has just an OK button, so IDYES is used
    // up, refused, and OK returned. For the fourth the next action is a click, which stays in the
    // script while the box returns its default, IDYES. That click then ends the dialog and leaves
    // two actions over.
    EXPECT_EQ(run(kMain, {user::click(3), user::answer(IDNO), user::answer(IDOK), user::answer(IDYES),
                          user::click(1), user::answer(IDNO), user::click(1)}),
              1);
    EXPECT_EQ(answers, (std::vector<int>{IDNO, IDOK, IDOK, IDYES}));
    const auto& boxes = win16::message_boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Drop user SCOTT?");
    EXPECT_EQ(boxes[0].caption, "Confirm");
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[0].owner, last().window);
    EXPECT_EQ(boxes[0].dialog_template, kMain);
    EXPECT_EQ(boxes[2].caption, "Error") << "the system's caption for NULL";
    EXPECT_TRUE(boxes[2].answer_refused);
    // These are indexes into the list of all boxes shown, which ties each box to its dialog.
    EXPECT_EQ(last().boxes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(last().refused, (Log{"answer IDYES: the box has no such button"}));
    EXPECT_EQ(last().left_over, (Log{"answer IDNO", "click 1"})) << "the first OK ended it";
}

TEST_F(DialogTest, MessageBoxAnswersFromTheScript) {
    struct Case {
        UINT style;
        std::vector<int> answers;  // given before the box
        int expected;
        bool refused;
    };
    // Without an answer the box returns its default button, counted in the order of the style:
    // MB_DEFBUTTON2 on a Yes/No box gives IDNO, and MB_DEFBUTTON3 on Yes/No/Cancel gives IDCANCEL.
    const Case cases[] = {
        {MB_OK, {}, IDOK, false},
        {MB_YESNO, {}, IDYES, false},
        {MB_YESNO | MB_DEFBUTTON2, {}, IDNO, false},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {}, IDCANCEL, false},
        {MB_YESNO, {IDNO}, IDNO, false},
        {MB_OKCANCEL, {IDCANCEL}, IDCANCEL, false},
        {MB_OK, {IDYES}, IDOK, true},  // not a button of the box
    };
    for (const Case& c : cases) {
        // Outside any dialog from the box queue ...
        for (int a : c.answers) win16::queue_box_answer(a);
        EXPECT_EQ(MessageBox(0, "text", "caption", c.style), c.expected) << c.style;
        EXPECT_EQ(win16::message_boxes().back().answer_refused, c.refused) << c.style;
        // ... and inside one from its actions.
        int inside = 0;
        hook = [&](HWND dialog, UINT message, WPARAM, LPARAM, int16_t*) {
            // Shown during WM_INITDIALOG, so a box can draw on the script before any action has
            // been played. With the answers gone the script runs out and Cancel ends the dialog.
            if (message == WM_INITDIALOG) inside = MessageBox(dialog, "text", "caption", c.style);
            return false;
        };
        std::vector<win16::UserAction> actions;
        for (int a : c.answers) actions.push_back(user::answer(a));
        run(kMain, actions);
        EXPECT_EQ(inside, c.expected) << c.style;
        EXPECT_EQ(last().refused.size(), c.refused ? 1u : 0u) << c.style;
    }
    // The first box was shown outside any dialog, which is recorded as template 0.
    EXPECT_EQ(win16::message_boxes().front().dialog_template, 0u);
    // Nothing is left in the queue, because a refused answer is used up as well.
    EXPECT_EQ(win16::discard_unused_box_answers(), 0);
}

TEST_F(DialogTest, NestedDialogsTakeTheirOwnScripts) {
    std::vector<int> nested_results;
    // Set just while the two nested dialogs run, and back to 0 afterwards. The hook uses it to
    // tell them from the outer dialog.
    HWND outer = 0;
    hook = [&](HWND dialog, UINT message, WPARAM wparam, LPARAM, int16_t*) {
        // The second test of outer is needed because a dialog without an owner has parent 0, which
        // would equal an outer that is not set.
        if (message == WM_INITDIALOG && GetParent(dialog) == outer && outer) {
            EXPECT_FALSE(IsWindowEnabled(outer)) << "the owner dialog waits";
            EXPECT_EQ(GetActiveWindow(), dialog);
        }
        if (message == WM_COMMAND && wparam == 3 && !outer) {
            outer = dialog;
            nested_results.push_back(DialogBoxParam(instance_, kNested, dialog, test_procedure, 1));
            nested_results.push_back(DialogBoxParam(instance_, kNested, dialog, test_procedure, 2));
            outer = 0;
            EXPECT_TRUE(IsWindowEnabled(dialog));
            EXPECT_EQ(GetActiveWindow(), dialog);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 3)) << "the focus is back on the clicked button";
        }
        // OK of the outer dialog: end it, then open the next on its owner (an ended dialog goes on).
        if (message == WM_COMMAND && wparam == IDOK && GetDlgItem(dialog, 3)) {
            // The result 5 stays in place while the third nested dialog runs, and the outer
            // DialogBoxParam returns it afterwards.
            EndDialog(dialog, 5);
            nested_results.push_back(DialogBoxParam(instance_, kNested, GetParent(dialog), test_procedure, 3));
            return true;
        }
        return false;
    };
    // A dialog takes the first queued script with its own id or with 0. The main dialog passes
    // over the first script. The first nested run takes it and ends with 1, the second takes the
    // one under 0 and gets 2 from Escape, and the third takes the last one and gets 1 from Enter.
    win16::queue_dialog(kNested, {user::replace(11, "one"), user::click(1)});
    win16::queue_dialog(kMain, {user::type(11, "x"), user::click(3), user::click(1)});
    win16::queue_dialog(0, {user::escape()});
    win16::queue_dialog(kNested, {user::enter()});
    EXPECT_EQ(DialogBoxParam(instance_, kMain, 0, test_procedure, 0), 5);
    EXPECT_EQ(nested_results, (std::vector<int>{1, 2, 1}));

    const auto& records = win16::dialog_records();
    // Records are in the order of opening, so the outer dialog comes first although it finishes
    // last.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].template_id, kMain);
    EXPECT_EQ(records[1].depth, 1);
    EXPECT_EQ(records[1].owner, records[0].window);
    EXPECT_EQ(records[1].control(11)->text, "one");
    EXPECT_EQ(records[3].owner, 0) << "opened on the ended dialog's owner";
    // The depth is still 1, because the ended dialog has not yet returned from its handler.
    EXPECT_EQ(records[3].depth, 1);
    EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty());
}

TEST_F(DialogTest, LeftOversAndUnusedScriptsAreKept) {
    hook = [](HWND dialog, UINT message, WPARAM, LPARAM, int16_t*) {
        // Never removed, so the name must turn up in properties_left.
        if (message == WM_INITDIALOG) SetProp(dialog, "ZSTATE", 9);
        return false;
    };
    // The first click ends the dialog. The rest is kept as text in the record, with the password
    // masked there too.
    run(kMain, {user::click(1), user::type(12, "tiger"), user::click(2)});
    EXPECT_EQ(last().left_over, (Log{"type 12 \"*****\"", "click 2"}));
    EXPECT_EQ(last().properties_left, (Log{"ZSTATE"}));
    win16::queue_dialog(kNested, {user::enter()});
    win16::queue_dialog(0, {});
    // The ids come back in queue order, and a script without actions counts as well. The call also
    // empties the queue, so a second one finds nothing.
    EXPECT_EQ(win16::discard_unused_dialog_scripts(), (std::vector<UINT>{kNested, 0}));
    EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty());
}

// Five calls fail and count one misuse each: an unknown template, an owner that is no window, no
// procedure, an unknown instance, and EndDialog on a window with no modal run. They fail early
// enough that no message is sent and no record is made.
TEST_F(DialogTest, RefusedToRun) {
    EXPECT_EQ(DialogBoxParam(instance_, 999, 0, test_procedure, 0), -1);
    EXPECT_EQ(DialogBoxParam(instance_, kMain, 0x7777, test_procedure, 0), -1);
    EXPECT_EQ(DialogBoxParam(instance_, kMain, 0, nullptr, 0), -1);
    EXPECT_EQ(CreateDialogParam(0x7777, kMain, 0, nullptr, 0), 0);
    EXPECT_FALSE(EndDialog(win16::create_dialog_window(), 1));
    EXPECT_EQ(win16::stats().misuse, 5);
    EXPECT_TRUE(log_lines.empty());
    EXPECT_TRUE(win16::dialog_records().empty());
}

TEST_F(DialogTest, ModelessPageFromATemplate) {
    // A modeless page may go without a procedure, unlike a modal dialog. Nothing is logged for it,
    // and the controls are driven directly.
    HWND page = CreateDialogParam(instance_, kMain, 0, nullptr, 0);
    ASSERT_NE(page, 0);
    EXPECT_TRUE(win16::dialog_records().empty()) << "no modal run";
    // The low two bits hold the kind of combo box, and a drop-down list has both set.
    EXPECT_EQ(GetWindowLong(GetDlgItem(page, 16), GWL_STYLE) & 0x3, CBS_DROPDOWNLIST);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 13)));
    SendDlgItemMessage(page, 16, CB_ADDSTRING, 0, text_arg("Yes"));
    SendDlgItemMessage(page, 16, CB_SETCURSEL, 0, 0);
    char text[8];
    // The length does not count the terminating zero.
    EXPECT_EQ(GetDlgItemText(page, 16, text, sizeof text), 3) << "a drop-down list reads as its selected item";
    EXPECT_STREQ(text, "Yes");
    CheckDlgButton(page, 21, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 21), 1u);
    EXPECT_TRUE(DestroyWindow(page));
    // The page is gone, so the lookup returns 0 and adds the one misuse checked at the end. The
    // state of window 0 is blank.
    EXPECT_EQ(win16::control_state(GetDlgItem(page, 21)).window, 0);

    HWND with_procedure = CreateDialogParam(instance_, kNested, 0, test_procedure, 42);
    // The procedure answered 1, so the focus went to the first tab stop, as in a modal run.
    EXPECT_EQ(GetFocus(), GetDlgItem(with_procedure, 11));
    win16::destroy_window(with_procedure);
    // Destroying the page clears the focus without an EN_KILLFOCUS in the log.
    EXPECT_EQ(log_lines, (Log{"INIT 42", "11 EN_SETFOCUS", "DESTROY", "NCDESTROY"}));
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(win16::stats().misuse, 1) << "GetDlgItem of the destroyed page";
}

TEST_F(DialogTest, DisablingTheFocusedControlTakesTheFocusAndStopsTyping) {
    hook = [](HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, int16_t*) {
        if (message == WM_COMMAND && wparam == 11 && HIWORD(lparam) == EN_CHANGE) {
            // EnableWindow returns whether the window was disabled before, so this gives FALSE and
            // the call that enables it again gives TRUE. Enabling does not bring the focus back,
            // and that is why typing stops after "a".
            EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, 11), FALSE));
            EXPECT_EQ(GetFocus(), 0);
            EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, 11), TRUE)) << "it was disabled";
        }
        return false;
    };
    run(kMain, {user::type(11, "abc")});
    EXPECT_EQ(last().control(11)->text, "a");
    EXPECT_EQ(log_from("11 EN_CHANGE").at(1), "11 EN_KILLFOCUS");
    EXPECT_EQ(last().refused, (Log{"type 11 \"abc\": typing stopped after 1 of 3 characters: it lost the focus"}));
}

TEST_F(DialogTest, ControlMessagesOfTheNewClasses) {
    HWND page = CreateDialogParam(instance_, kMain, 0, nullptr, 0);
    // Sorted list 14 holds a, b, c, d, while list 15 keeps the order c, a, d, b. The indexes below
    // depend on this.
    for (const char* name : {"c", "a", "d", "b"}) {
        SendDlgItemMessage(page, 14, LB_ADDSTRING, 0, text_arg(name));
        SendDlgItemMessage(page, 15, LB_ADDSTRING, 0, text_arg(name));
    }
    HWND list = GetDlgItem(page, 14);
    HWND multi = GetDlgItem(page, 15);
    SendMessage(list, LB_SETCURSEL, 2, 0);  // "c"
    // The return value is the number of items left. Removing "a" shifts "c" from index 2 to 1;
    // removing index 1 next takes the selected item itself, so no selection remains and the list
    // is b, d.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(win16::control_selection(list), 1) << "the selection moves back with its item";
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(win16::control_selection(list), -1);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 1);
    // A start of 0xFFFF is -1 in 16 bits and means searching from the top. Case is ignored here,
    // unlike in scripted selections.
    EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, 0xFFFF, text_arg("D")), 1);
    EXPECT_EQ(win16::control_selection(list), 1);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, 0xFFFF, text_arg("B")), 0);
    // An empty text matches no item, not even as a beginning.
    EXPECT_EQ(SendMessage(multi, LB_FINDSTRINGEXACT, 0xFFFF, text_arg("")), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR);

    // For LB_SETSEL the flag comes first and the index second. Selecting 3 before 1 shows below
    // that the items are reported in index order, not in the order of selection.
    SendMessage(multi, LB_SETSEL, TRUE, 3);
    SendMessage(multi, LB_SETSEL, TRUE, 1);
    EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 2);
    int16_t picked[3] = {-1, -1, -1};
    EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 3, static_cast<LPARAM>(reinterpret_cast<uintptr_t>(picked))), 2);
    EXPECT_EQ(picked[0], 1);
    EXPECT_EQ(picked[1], 3);
    EXPECT_EQ(picked[2], -1) << "16-bit ints, only as many as selected";
    // The buffer size given limits the result to 1, although two items are selected.
    EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 1, static_cast<LPARAM>(reinterpret_cast<uintptr_t>(picked))), 1);
    EXPECT_EQ(SendMessage(multi, LB_SELECTSTRING, 0xFFFF, text_arg("a")), LB_ERR);
    SendMessage(multi, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(multi, nullptr, TRUE);
    // Invalidations are still counted while redrawing is off.
    EXPECT_FALSE(win16::control_state(multi).redraw);
    EXPECT_EQ(win16::control_state(multi).invalidations, 1);

    HWND combo = GetDlgItem(page, 17);  // drop-down with an edit
    SendMessage(combo, CB_ADDSTRING, 0, text_arg("long raw"));
    SendMessage(combo, CB_ADDSTRING, 0, text_arg("long"));
    // The search starts after the given item: from 0 it looks at "long" first, which is no exact
    // match, and then wraps round to "long raw".
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, 0, text_arg("LONG RAW")), 0) << "from item 1, wrapping";
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, 0xFFFF, text_arg("lon")), CB_ERR);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(win16::control_state(combo).text, "long");
    SetWindowText(combo, "typed");
    EXPECT_EQ(GetWindowTextLength(combo), 5);
    // Clearing the items clears the text typed into the edit part too.
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(GetWindowTextLength(combo), 0);

    struct Check {
        int box;
        UINT set;
        int expected;
    };
    // The value is cut to what the box can show: 2 on a two-state box becomes 1, and 7 on a
    // three-state box becomes 2. Push buttons and group boxes keep 0.
    for (const Check& c : {Check{20, 2, 1}, Check{23, 2, 2}, Check{22, 7, 2}, Check{1, 1, 0}, Check{40, 1, 0}}) {
        CheckDlgButton(page, c.box, c.set);
        EXPECT_EQ(static_cast<int>(IsDlgButtonChecked(page, c.box)), c.expected) << c.box;
    }
    CheckDlgButton(page, 30, 1);
    CheckRadioButton(page, 30, 32, 31);
    // The weights 1, 2 and 4 turn the three states into one number, so 2 means that 31 alone is
    // checked.
    EXPECT_EQ(IsDlgButtonChecked(page, 30) + IsDlgButtonChecked(page, 31) * 2 + IsDlgButtonChecked(page, 32) * 4, 2u);

    HWND edit = GetDlgItem(page, 11);
    SetWindowText(edit, "abcdef");
    char small[4];
    // A buffer of 4 holds three characters and the terminating zero, so the text is cut to "abc".
    EXPECT_EQ(GetWindowText(edit, small, sizeof small), 3);
    EXPECT_STREQ(small, "abc");
    // The buffer still holds "abc" from above, so the empty string proves that a missing control
    // clears it.
    EXPECT_EQ(GetDlgItemText(page, 99, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // The start is in the low word and the end in the high word. The end is returned as given,
    // even though the text has six characters.
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 32767));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 32767));
    // Error results such as LB_ERR and a missing control do not count as misuse.
    EXPECT_EQ(win16::stats().misuse, 0);
    DestroyWindow(page);
}

TEST_F(DialogTest, MenusInsertByPositionAndGrey) {
    HMENU menu = win16::create_menu();
    ASSERT_NE(menu, 0);
    // Inserting at position 0 twice puts 4816 ahead of 4813, and 0xFFFF appends the separator.
    // 4810 then goes in before the item with command 4813, so the order is 4816, 4810, 4813,
    // separator.
    EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 4813, "&User Definition..."));
    EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 4816, "&Table Security..."));
    EXPECT_TRUE(InsertMenu(menu, 0xFFFF, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(InsertMenu(menu, 4813, MF_BYCOMMAND | MF_GRAYED, 4810, "&Logins..."));
    EXPECT_FALSE(InsertMenu(menu, 9999, MF_BYCOMMAND, 4811, "x"));
    // The return value is the state before the call, so each line checks what the previous change
    // left behind.
    EXPECT_EQ(EnableMenuItem(menu, 4816, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 4816, MF_ENABLED), MF_GRAYED);
    // Position 1 is 4810, inserted as grayed. The new state replaces the old one, so just
    // MF_DISABLED remains.
    EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_DISABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 9999, MF_GRAYED), -1);
    const std::vector<win16::MenuItem> items = win16::menu_items(menu);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, 4816);
    EXPECT_EQ(items[0].flags, 0);
    EXPECT_EQ(items[1].id, 4810);
    EXPECT_EQ(items[1].flags, MF_DISABLED);
    EXPECT_EQ(items[2].text, "&User Definition...");
    EXPECT_EQ(items[3].flags, MF_SEPARATOR);
    EXPECT_FALSE(InsertMenu(0x7777, 0, MF_BYPOSITION, 1, "x"));
    // The failed lookups of item 9999 did not count; the handle that is no menu did.
    EXPECT_EQ(win16::stats().misuse, 1);
}

TEST_F(DialogTest, CursorHistory) {
    const HCURSOR wait = LoadCursor(0, IDC_WAIT);
    const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    EXPECT_STREQ(win16::cursor_name(wait), "wait");
    EXPECT_STREQ(win16::cursor_name(arrow), "arrow");
    // The system cursors are found with instance 0, not in a module.
    EXPECT_EQ(LoadCursor(instance_, IDC_WAIT), 0);
    EXPECT_EQ(win16::current_cursor(), arrow);
    const HCURSOR previous = SetCursor(wait);
    EXPECT_EQ(previous, arrow);
    EXPECT_EQ(SetCursor(previous), wait);
    // The history holds the cursors that were set, in order. The initial arrow and the loads are
    // not in it.
    EXPECT_EQ(win16::cursor_history(), (std::vector<HCURSOR>{wait, arrow}));
    win16::reset();
    EXPECT_TRUE(win16::cursor_history().empty());
    EXPECT_EQ(win16::current_cursor(), arrow);
}

}  // namespace
