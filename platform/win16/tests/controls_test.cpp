// Dialog windows, GetDlgItem, SendMessage and the list and combo boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win16/win16_control.h"

namespace {

using Items = std::vector<std::string>;

// SendMessage carries texts and buffers in its LPARAM, so pointers are turned into numbers here.
// The text must stay alive for the length of the call.
LPARAM text_arg(const char* text) { return static_cast<LPARAM>(reinterpret_cast<uintptr_t>(text)); }

// The host's state is shared by the whole process, so each test starts and ends with a reset. That
// also makes the misuse count begin at zero.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::reset();
        dialog_ = win16::create_dialog_window();
        ASSERT_NE(dialog_, 0);
    }
    void TearDown() override { win16::reset(); }

    // Creates a control in dialog_ and fills it through the add message of its class. The class
    // name is compared exactly, so callers must write "COMBOBOX" in capitals to get the combo
    // message. With a sorting style the items do not stay in the order given.
    HWND make(const char* class_name, DWORD style, const Items& items, int id = 100) {
        HWND control = win16::create_control(dialog_, id, class_name, style);
        EXPECT_NE(control, 0);
        const UINT add = std::strcmp(class_name, "COMBOBOX") == 0 ? CB_ADDSTRING : LB_ADDSTRING;
        for (const std::string& item : items) SendMessage(control, add, 0, text_arg(item.c_str()));
        return control;
    }
    int misuse() const { return win16::stats().misuse; }

    HWND dialog_ = 0;
};

TEST_F(ControlsTest, AddStringAppendsOrInsertsInCaseBlindOrder) {
    HWND plain = make("COMBOBOX", CBS_DROPDOWNLIST, {});
    HWND sorted = make("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT, {}, 101);
    HWND list = make("LISTBOX", LBS_SORT, {}, 102);
    struct Step {
        const char* text;
        LRESULT plain_index, sorted_index;
    };
    // In the sorted lists "Char" goes before "number" at 0 and "long raw" between them at 1.
    // "LONG" then lands at 1 as well, because without regard to case it is the start of "long raw"
    // and so comes first. "date" follows "Char", again at 1.
    const Step steps[] = {{"number", 0, 0}, {"Char", 1, 0}, {"long raw", 2, 1}, {"LONG", 3, 1}, {"date", 4, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessage(plain, CB_ADDSTRING, 0, text_arg(s.text)), s.plain_index) << s.text;
        EXPECT_EQ(SendMessage(sorted, CB_ADDSTRING, 0, text_arg(s.text)), s.sorted_index) << s.text;
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, text_arg(s.text)), s.sorted_index) << s.text;
    }
    EXPECT_EQ(win16::control_items(plain), (Items{"number", "Char", "long raw", "LONG", "date"}));
    EXPECT_EQ(win16::control_items(sorted), (Items{"Char", "date", "LONG", "long raw", "number"}));
    // The list box must sort exactly as the combo box does.
    EXPECT_EQ(win16::control_items(list), win16::control_items(sorted));
    EXPECT_EQ(SendMessage(sorted, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 5);
}

TEST_F(ControlsTest, SelectionFollowsItsItemWhenAnItemIsInsertedBefore) {
    HWND combo = make("COMBOBOX", CBS_SORT, {"b", "d"});
    // "d" starts at index 1. Adding "a" in front moves it to 2, and adding "e" behind it changes
    // nothing, so the selection must end at 2.
    ASSERT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);  // "d"
    SendMessage(combo, CB_ADDSTRING, 0, text_arg("a"));
    SendMessage(combo, CB_ADDSTRING, 0, text_arg("e"));
    EXPECT_EQ(win16::control_selection(combo), 2);
    char text[8] = "";
    // The answer is the length without the terminator, here 1.
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 2, text_arg(text)), 1);
    EXPECT_STREQ(text, "d");
}

// Prefix search without regard to case, after the start item and round.
TEST_F(ControlsTest, FindStringFindsAPrefixAfterTheStartItem) {
    // The items hold pairs that share a prefix, "long" with "long raw", "number" with "Numeric"
    // and "a" with "ab", so that the start item and the wrap decide which one is found.
    const Items items = {"character", "number", "long", "long raw", "Numeric", "a", "ab"};
    struct Case {
        int start;
        const char* text;
        LRESULT expected;
    };
    const Case cases[] = {
        {-1, "long", 2},       // "long" before "long raw"
        {-1, "LONG R", 3},
        {2, "long", 3},        // begins after the start item
        {3, "long", 2},        // wraps round to the top
        {2, "lon", 3},
        {1, "number", 1},      // the start item itself comes last
        {-1, "num", 1},
        {1, "num", 4},
        {-1, "numbers", CB_ERR},
        {-1, "xyz", CB_ERR},
        {5, "a", 6},           // "a" from "a" finds "ab" first
        {6, "a", 5},
        {-1, "", 0},           // the empty text begins every item
        {3, "", 4},
        {99, "long", 2},       // a start outside the list: from the top
        {-2, "long", 2},
    };
    HWND combo = make("COMBOBOX", CBS_DROPDOWNLIST, items);
    HWND list = make("LISTBOX", 0, items, 101);
    for (const Case& c : cases) {
        // Negative starts become large unsigned values in the WPARAM, and the control has to cope
        // with them: -1 and -2 both search from the top.
        const WPARAM start = static_cast<WPARAM>(c.start);
        EXPECT_EQ(SendMessage(combo, CB_FINDSTRING, start, text_arg(c.text)), c.expected) << c.start << " " << c.text;
        EXPECT_EQ(SendMessage(list, LB_FINDSTRING, start, text_arg(c.text)), c.expected) << c.start << " " << c.text;
    }
    // An empty list has no item to start from or wrap round to, and must answer an error.
    EXPECT_EQ(SendMessage(make("COMBOBOX", 0, {}, 102), CB_FINDSTRING, 0xFFFF, text_arg("a")), CB_ERR);
    EXPECT_EQ(win16::control_selection(combo), -1);  // finding selects nothing
    EXPECT_EQ(misuse(), 0);
}

TEST_F(ControlsTest, ComboSelectionAndItemTexts) {
    HWND combo = make("COMBOBOX", CBS_DROPDOWNLIST, {"character", "long raw"});
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);

    char text[16];
    // Filled with a marker so that even a lone terminator written by the failing call would show.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 0xFFFF, text_arg(text)), CB_ERR);  // nothing selected
    EXPECT_EQ(text[0], 'x');                                                      // and nothing written
    // "long raw" has 8 characters and the terminator is not counted. Index 2 is one past the last
    // item.
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 1, 0), 8);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 2, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, text_arg(text)), 8);
    EXPECT_STREQ(text, "long raw");

    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 0xFFFF, 0), CB_ERR);  // -1 clears, answering CB_ERR
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Selects an item first, so that the next call has a selection to clear.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 2, 0), CB_ERR);  // outside the list also clears
    EXPECT_EQ(win16::control_selection(combo), -1);

    // The search is by prefix and without regard to case, so "LONG" finds "long raw" at 1 and
    // selects it.
    EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, 0xFFFF, text_arg("LONG")), 1);
    EXPECT_EQ(win16::control_selection(combo), 1);
    EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, 0xFFFF, text_arg("date")), CB_ERR);
    EXPECT_EQ(win16::control_selection(combo), 1);  // kept when nothing matches

    // Emptying the box must drop the selection too, or it would point at an item that is gone.
    EXPECT_EQ(SendMessage(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(misuse(), 0);
}

TEST_F(ControlsTest, SingleSelectionList) {
    HWND list = make("LISTBOX", LBS_NOTIFY, {"SCOTT", "SYSTEM"});
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // LB_GETSEL asks about one item, given in wParam, and works on a single-selection list as
    // well. An index past the end is an error, not "unselected".
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 0), LB_ERR);  // for multiple selection only
    // A list box differs here from a combo box, where an index outside the list clears the
    // selection.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 5, 0), LB_ERR);  // outside the list: kept
    EXPECT_EQ(win16::control_selection(list), 1);
    char text[16] = "";
    // "SYSTEM" has 6 characters. The failing call for index 2 follows it, one past the last item.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, text_arg(text)), 6);
    EXPECT_STREQ(text, "SYSTEM");
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 2, text_arg(text)), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0xFFFF, 0), LB_ERR);  // -1 clears, answering LB_ERR
    EXPECT_EQ(win16::control_selection(list), -1);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlsTest, MultipleSelectionListKeepsAFlagPerItem) {
    // Both multiple-selection styles must behave alike, so the same steps run for each.
    for (DWORD style : {LBS_MULTIPLESEL, LBS_EXTENDEDSEL}) {
        // Sorting makes the order "a", "c", "d", which is what the indices below refer to.
        HWND list = make("LISTBOX", style | LBS_SORT, {"c", "a", "d"});
        // LB_SETSEL takes the new state in wParam and the index in lParam, the other way about
        // from LB_GETSEL, which takes the index in wParam.
        EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 2), LB_OKAY);  // "d"
        EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 0), LB_OKAY);  // "a"
        EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 3), LB_ERR);
        EXPECT_EQ(win16::control_selected_items(list), (std::vector<int>{0, 2}));
        // "b" goes in at index 1, so "a" stays at 0 while "d" moves from 2 to 3 and takes its flag
        // along. The new item starts unselected.
        SendMessage(list, LB_ADDSTRING, 0, text_arg("b"));  // flags move with their items
        EXPECT_EQ(win16::control_selected_items(list), (std::vector<int>{0, 3}));
        EXPECT_EQ(SendMessage(list, LB_GETSEL, 3, 0), 1);
        EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 0);
        EXPECT_EQ(SendMessage(list, LB_SETSEL, FALSE, 0), LB_OKAY);
        EXPECT_EQ(win16::control_selected_items(list), (std::vector<int>{3}));
        EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, -1), LB_OKAY);  // -1: every item
        EXPECT_EQ(win16::control_selected_items(list), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(SendMessage(list, LB_SETSEL, FALSE, -1), LB_OKAY);
        EXPECT_TRUE(win16::control_selected_items(list).empty());
        // Refused even though item 1 exists, because a list with several selections has no single
        // current item.
        EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), LB_ERR);  // single selection only
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        // Sets a flag just before the list is emptied, to show that an item added afterwards does
        // not inherit a selection.
        SendMessage(list, LB_SETSEL, TRUE, 1);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        SendMessage(list, LB_ADDSTRING, 0, text_arg("x"));
        EXPECT_TRUE(win16::control_selected_items(list).empty());
        // Removes the list so that the second style does not start beside a control with the same
        // id.
        win16::destroy_window(list);
    }
}

// 0x407 is CB_GETCURSEL to a combo box and LB_SETCURSEL to a list box.
TEST_F(ControlsTest, AMessageNumberMeansWhatTheClassMakesOfIt) {
    HWND combo = make("COMBOBOX", 0, {"a", "b"});
    HWND list = make("LISTBOX", 0, {"a", "b"}, 101);
    // The combo box reads this as a question and ignores the 1, so its selection stays empty. The
    // list box takes the 1 as the item to select.
    EXPECT_EQ(SendMessage(combo, 0x407, 1, 0), CB_ERR);
    EXPECT_EQ(win16::control_selection(combo), -1);
    EXPECT_EQ(SendMessage(list, 0x407, 1, 0), 1);
    EXPECT_EQ(win16::control_selection(list), 1);
    // A number the class does not know answers 0 and not an error code.
    EXPECT_EQ(SendMessage(combo, WM_USER + 0x7F, 0, 0), 0);  // unknown to the class
}

TEST_F(ControlsTest, GetDlgItemFindsAControlOfItsOwnDialog) {
    // This dialog is a child of dialog_, so its control shows whether the search wrongly goes down
    // into nested dialogs.
    HWND other = win16::create_dialog_window(dialog_);
    // The class names here are in mixed and lower case, which create_control must accept.
    HWND combo = win16::create_control(dialog_, 6601, "ComboBox", CBS_DROPDOWNLIST);
    HWND list = win16::create_control(dialog_, 6606, "listbox", 0);
    // Repeats id 6601 on purpose. The control created first must go on answering to it.
    HWND second = win16::create_control(dialog_, 6601, "LISTBOX", 0);
    HWND foreign = win16::create_control(other, 6611, "COMBOBOX", 0);
    ASSERT_NE(combo, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(foreign, 0);
    EXPECT_EQ(GetDlgItem(dialog_, 6601), combo);  // the first of an id
    EXPECT_EQ(GetDlgItem(dialog_, 6606), list);
    // An id that is missing from a known dialog answers 0 and is not misuse, as the count below
    // confirms.
    EXPECT_EQ(GetDlgItem(dialog_, 6611), 0);
    EXPECT_EQ(GetDlgItem(other, 6611), foreign);
    EXPECT_EQ(misuse(), 0);

    // Goes to the first control with id 6601, the combo box, and answers index 0 for its first
    // item.
    EXPECT_EQ(SendDlgItemMessage(dialog_, 6601, CB_ADDSTRING, 0, text_arg("date")), 0);
    EXPECT_EQ(win16::control_items(combo), (Items{"date"}));
    // The dialog exists but the control does not, which answers 0 and leaves the misuse count
    // alone.
    EXPECT_EQ(SendDlgItemMessage(dialog_, 9999, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(dialog_, CB_GETCOUNT, 0, 0), 0);  // a dialog is no combo box
    EXPECT_EQ(misuse(), 0);

    // A destroyed control must drop out of its dialog's search as well.
    win16::destroy_window(list);
    EXPECT_EQ(GetDlgItem(dialog_, 6606), 0);
    EXPECT_EQ(misuse(), 0);
}

// A multi-line edit, such as a profile page's criteria box, keeps its line
// breaks and its style.
TEST_F(ControlsTest, AMultiLineEditKeepsItsLineBreaks) {
    HWND edit = win16::create_control(dialog_, 6620, "EDIT", ES_MULTILINE | WS_TABSTOP);
    ASSERT_NE(edit, 0);
    // The style is masked, so the test does not depend on other bits the window may carry.
    EXPECT_EQ(GetWindowLong(edit, GWL_STYLE) & ES_MULTILINE, ES_MULTILINE);
    const char text[] = "NAME LIKE 'A%'\r\nOR NAME LIKE 'B%'";
    SetDlgItemText(dialog_, 6620, text);
    char read[64] = {};
    // The buffer is larger than the text, so nothing is cut, and the answer counts both characters
    // of the line break but not the terminator.
    EXPECT_EQ(GetDlgItemText(dialog_, 6620, read, sizeof read), static_cast<int>(std::strlen(text)));
    EXPECT_STREQ(read, text);
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(std::strlen(text)));
    EXPECT_EQ(misuse(), 0);
}

TEST_F(ControlsTest, UnknownWindowsAnswerZeroAndCountAsMisuse) {
    HWND combo = make("COMBOBOX", 0, {"a"});
    win16::destroy_window(combo);
    // Each call is wrapped in a function, so that it runs between the two readings of the misuse
    // count and can be shown to add exactly one.
    const struct {
        const char* what;
        std::function<LRESULT()> call;
    } cases[] = {
        {"SendMessage to a destroyed control", [&] { return SendMessage(combo, CB_GETCOUNT, 0, 0); }},
        {"SendMessage to 0", [] { return SendMessage(0, CB_GETCOUNT, 0, 0); }},
        {"GetDlgItem of no window", [] { return static_cast<LRESULT>(GetDlgItem(0x7777, 100)); }},
        {"SendDlgItemMessage of no window", [] { return SendDlgItemMessage(0x7777, 100, CB_GETCOUNT, 0, 0); }},
    };
    // The failures must be told apart by the count, since the answer 0 is also what an empty combo
    // box gives to CB_GETCOUNT.
    for (const auto& c : cases) {
        const int before = misuse();
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(misuse(), before + 1) << c.what;
    }
}

TEST_F(ControlsTest, NullTextsAndBuffersAreMisuse) {
    HWND combo = make("COMBOBOX", 0, {"a"});
    HWND list = make("LISTBOX", 0, {"a"}, 101);
    EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRING, 0xFFFF, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, 0), LB_ERR);
    // One for each of the five calls above. The handles were valid, so only the null pointers are
    // counted.
    EXPECT_EQ(misuse(), 5);
    // The refused add must leave the list as it was.
    EXPECT_EQ(win16::control_items(combo), (Items{"a"}));
}

TEST_F(ControlsTest, CreateControlRefusesUnknownParentsAndClasses) {
    EXPECT_EQ(win16::create_control(0x7777, 1, "COMBOBOX", 0), 0);
    EXPECT_EQ(win16::create_control(dialog_, 1, "COMBO", 0), 0);
    EXPECT_EQ(win16::create_control(dialog_, 1, nullptr, 0), 0);
    EXPECT_EQ(win16::create_dialog_window(0x7777), 0);
    // An unknown parent, an unknown class, a null class and an unknown dialog parent each count
    // once.
    EXPECT_EQ(misuse(), 4);
    // A refused creation must leave nothing behind under its id.
    EXPECT_EQ(GetDlgItem(dialog_, 1), 0);
}

// Adds up all its arguments, so that one lost on the way changes the answer.
LRESULT echo_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return static_cast<LRESULT>(window) + message + wparam + lparam;
}

TEST_F(ControlsTest, SendMessageCallsTheProcedureOfATestWindow) {
    HWND window = win16::create_window(echo_procedure);
    EXPECT_EQ(SendMessage(window, WM_USER, 2, 1000), window + WM_USER + 2 + 1000);
    // A window without a procedure is allowed and answers 0.
    EXPECT_EQ(SendMessage(win16::create_window(nullptr), WM_USER, 2, 1000), 0);
    EXPECT_EQ(win16::stats().dispatched, 0);  // sent, not dispatched
}

TEST_F(ControlsTest, ResetForgetsDialogsAndControls) {
    // The handle is kept across the reset to show that it no longer names anything.
    HWND combo = make("COMBOBOX", 0, {"a"});
    win16::reset();
    EXPECT_TRUE(win16::control_items(combo).empty());
    EXPECT_EQ(win16::control_selection(combo), -1);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    // Only SendMessage counts the stale handle as misuse. The two queries before it answer an
    // empty list and -1 without adding to the count.
    EXPECT_EQ(win16::stats().misuse, 1);
}

}  // namespace
