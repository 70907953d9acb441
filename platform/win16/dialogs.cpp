// USER: dialogs made from a module's templates, the headless modal loop
// that plays a script of user actions, message boxes, and the records of
// what each dialog showed.
//
// A modal dialog runs on the stack of the caller, as DialogBox does: every
// action sends its messages to the procedure synchronously, so a procedure
// that opens another dialog runs that one's loop inside its own call.  The
// runs and the records refer to each other by index, never by reference,
// since a nested dialog adds records while an outer one is being played.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <new>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// Plays queued user actions against dialogs without showing anything. DialogBoxParam finds the
// template and calls run_modal, which builds the windows, takes the first matching Script, sends
// WM_INITDIALOG and lets play work through the actions until EndDialog marks the Run as ended.
// Actions go through perform to handlers that either send the messages a user would cause or
// refuse the action and record why. One Engine holds the scripts, records and stack of running
// dialogs, and MessageBox draws its answers from the innermost run. Scripts must therefore be
// queued before the dialog opens.
struct Script {
    UINT template_id;  // 0: any template
    std::deque<UserAction> actions;
};

// A modal dialog between its WM_INITDIALOG and its end.
struct Run {
    HWND window;
    // Index into Engine::records; it stays right when a nested dialog makes the vector grow, where
    // a reference would not.
    size_t record;
    // What is left to play. MessageBox takes its answers from the front of the same queue.
    std::deque<UserAction> actions;
    // Set by EndDialog while a procedure is still running; the handlers and play look at it after
    // the procedure returns.
    bool ended = false;
    int result = 0;
};

struct Engine {
    std::deque<Script> scripts;
    // Answers for message boxes opened while no modal dialog runs.
    std::deque<int> box_answers;
    // The pointers refer to locals of run_modal, so an entry must leave the stack before that call
    // returns; RunGuard sees to it.
    std::vector<Run*> stack;  // innermost last
    std::vector<DialogRecord> records;
    std::vector<MessageBoxRecord> boxes;
    // Counts refused actions together with message box answers that the box did not offer.
    int refused = 0;
};

Engine& engine() {
    static Engine e;
    return e;
}

// Pops the run when its loop is left, whichever way.
class RunGuard {
public:
    explicit RunGuard(Run* run) { engine().stack.push_back(run); }
    ~RunGuard() { engine().stack.pop_back(); }
    // A copy would pop the stack a second time and remove the enclosing dialog's run.
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
};

const char* class_of(ControlClass kind) {
    switch (kind) {
        case ControlClass::Edit: return "EDIT";
        case ControlClass::Static: return "STATIC";
        case ControlClass::Button: return "BUTTON";
        case ControlClass::ListBox: return "LISTBOX";
        case ControlClass::ComboBox: return "COMBOBOX";
    }
    // Reached for a value outside the enumeration, which then becomes a static.
    return "STATIC";
}

// Makes the dialog and its controls in template order, the order that the focus search and radio
// groups later rely on. Returns 0 when a window cannot be made.
HWND create_from_template(const DialogTemplate& t, HWND owner, DLGPROC procedure) {
    Window w;
    w.class_name = DIALOG_CLASS;
    w.parent = owner;
    w.text = t.caption ? t.caption : "";
    w.template_id = t.id;
    const HWND dialog = windows().insert(std::move(w));
    if (!dialog) return 0;
    for (UINT i = 0; i < t.control_count; ++i) {
        const DialogControl& c = t.controls[i];
        if (!make_control(dialog, c.id, class_of(c.kind), c.style, c.text)) {
            // Takes the half-built dialog away again, so a failure leaves no windows behind.
            destroy(dialog);
            return 0;
        }
    }
    // Set last: making the controls sends nothing.
    windows().find(dialog)->dialog_procedure = procedure;
    return dialog;
}

// Statics and group boxes never take the focus. Whether the control is enabled is checked by the
// callers.
bool takes_focus(const Window& w) {
    return is_edit(w) || is_list(w) || is_combo(w) || (is_button(w) && button_kind(w) != BS_GROUPBOX);
}

// The control that WM_INITDIALOG names and a non-zero answer focuses.
HWND first_focus(HWND dialog) {
    const Window* d = windows().find(dialog);
    if (!d) return 0;
    HWND fallback = 0;
    for (HWND child : d->children) {
        const Window* c = windows().find(child);
        if (!c || !is_enabled(*c) || !takes_focus(*c)) continue;
        // The first enabled tab stop wins. With an edit lacking WS_TABSTOP followed by a button
        // that has it, the button is chosen; the edit is used when no tab stop exists.
        if (c->style & WS_TABSTOP) return child;
        if (!fallback) fallback = child;
    }
    return fallback;
}

// Copies the state of the live controls for the record. If the procedure has already destroyed the
// dialog, the result is empty.
std::vector<ControlState> snapshot(HWND dialog) {
    std::vector<ControlState> states;
    if (const Window* d = windows().find(dialog))
        for (HWND child : d->children)
            if (windows().find(child)) states.push_back(control_state(child));
    return states;
}

// Unlike GetDlgItem this reports no misuse: a script that names a missing control is a refused
// action, not a mistake of the program under test.
HWND find_control(HWND dialog, int id) {
    const Window* d = windows().find(dialog);
    if (!d) return 0;
    for (HWND child : d->children)
        if (const Window* c = windows().find(child); c && c->id == static_cast<WORD>(id)) return child;
    return 0;
}

// The reference holds until the next record is added, so it must not be kept across a call into a
// dialog procedure.
DialogRecord& record_of(const Run& run) { return engine().records[run.record]; }

// A refusal goes into the dialog's own record, with the action in words, and into the total. Play
// then carries on with the next action.
void refuse(const Run& run, const UserAction& action, const std::string& why) {
    record_of(run).refused.push_back(describe(action, run.window) + ": " + why);
    engine().refused++;
}

// The control an action names, live and enabled; NULL after a refusal.
Window* target(const Run& run, const UserAction& action, HWND* control) {
    *control = find_control(run.window, action.control);
    Window* w = windows().find(*control);
    if (!w) {
        refuse(run, action, "the dialog has no control " + std::to_string(action.control));
        return nullptr;
    }
    if (!is_enabled(*w)) {
        refuse(run, action, "control " + std::to_string(action.control) + " is disabled");
        return nullptr;
    }
    return w;
}

// Action is null when play itself presses Cancel at the end of a script. That press skips the
// disabled check, so a dialog with Cancel disabled still gets its chance to end.
void press_cancel(const Run& run, const UserAction* action) {
    const HWND cancel = find_control(run.window, IDCANCEL);
    const Window* c = windows().find(cancel);
    if (action && c && !is_enabled(*c)) {
        refuse(run, *action, "Cancel (2) is disabled");
        return;
    }
    // Sent straight to the dialog, since IDCANCEL is due even when it has no Cancel button; the
    // handle in lparam is then 0.
    deliver(run.window, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
}

void press_enter(const Run& run, const UserAction& action) {
    const Window* d = windows().find(run.window);
    HWND button = 0;
    const HWND focus = GetFocus();
    // A focused push button of this dialog comes first, even if another button has the default
    // style.
    if (const Window* f = windows().find(focus); f && f->parent == run.window && is_push_button(*f)) button = focus;
    for (size_t i = 0; !button && i < d->children.size(); ++i) {
        const Window* c = windows().find(d->children[i]);
        if (c && is_button(*c) && button_kind(*c) == BS_DEFPUSHBUTTON) button = d->children[i];
    }
    // Last choice, after the focused button and the first one with BS_DEFPUSHBUTTON.
    if (!button) button = find_control(run.window, IDOK);
    const Window* b = windows().find(button);
    if (b && !is_enabled(*b)) {
        refuse(run, action, "the default button " + std::to_string(b->id) + " is disabled");
        return;
    }
    // With no button found, IDOK is sent with a zero handle. The focus does not move.
    deliver(run.window, WM_COMMAND, b ? b->id : IDOK, MAKELONG(button, BN_CLICKED));
}

// An automatic radio button clears the others of its group.
void clear_radio_group(HWND dialog, HWND clicked) {
    const Window* d = windows().find(dialog);
    std::vector<HWND> group;
    bool in_group = false;
    for (HWND child : d->children) {
        const Window* c = windows().find(child);
        if (!c) continue;
        // A control with WS_GROUP opens a new group. Take A and C with the style in the order A,
        // B, C, D, E and a click on D: the list restarts at C, and C and E are cleared.
        if (c->style & WS_GROUP) {
            // The group of the clicked button is complete once the next one starts, so controls
            // behind it keep their checks.
            if (in_group) break;
            group.clear();
        }
        group.push_back(child);
        if (child == clicked) in_group = true;
    }
    for (HWND child : group)
        if (Window* c = windows().find(child); c && child != clicked && button_kind(*c) == BS_AUTORADIOBUTTON) c->check = 0;
}

void click(const Run& run, const UserAction& action) {
    HWND control = 0;
    Window* w = target(run, action, &control);
    if (!w) return;
    if (!is_button(*w) || button_kind(*w) == BS_GROUPBOX) {
        refuse(run, action, "control " + std::to_string(action.control) + " is not a button");
        return;
    }
    // The focus moves before the check changes and before BN_CLICKED is sent.
    move_focus(control);
    // Looked up again, because the focus change may have led to the control's removal.
    if ((w = windows().find(control))) {
        switch (button_kind(*w)) {
            case BS_AUTOCHECKBOX: w->check = w->check ? 0 : 1; break;
            // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
            case BS_AUTO3STATE: w->check = (w->check + 1) % 3; break;
            case BS_AUTORADIOBUTTON:
                w->check = 1;
                clear_radio_group(run.window, control);
                break;
            default: break;
        }
    }
    // The check is already updated here, so a handler that asks for it gets the new state. If the
    // control is gone, nothing is sent.
    notify_parent(control, BN_CLICKED);
}

// Keystrokes go to the focused control: typing stops (and the rest is
// refused) when a notification takes the focus away, disables the edit or
// ends the dialog.
void type_text(const Run& run, const UserAction& action, HWND control) {
    const Window* target = windows().find(control);
    if (!target) return;
    // Read once at the start, because the control may be gone by the time the notification codes
    // are needed.
    const bool combo = is_combo(*target);
    const WORD update = combo ? CBN_EDITUPDATE : EN_UPDATE;
    const WORD change = combo ? CBN_EDITCHANGE : EN_CHANGE;
    const std::string& text = action.text;
    // Number of characters already entered, which the refusal quotes: "typing stopped after 2 of 5
    // characters".
    size_t next = 0;
    // Fetches the edit afresh for each character, since the notifications of the previous one ran
    // the dialog procedure. Returns null after recording why typing cannot go on.
    auto edit = [&]() -> Window* {
        Window* w = windows().find(control);
        std::string why;
        if (run.ended) why = "the dialog ended";
        else if (!w) why = "the control went";
        else if (!is_enabled(*w)) why = "it was disabled";
        else if (GetFocus() != control) why = "it lost the focus";
        else return w;
        refuse(run, action, "typing stopped after " + std::to_string(next) + " of " + std::to_string(text.size()) +
                                " characters: " + why);
        return nullptr;
    };
    auto changed = [&] {
        notify_parent(control, update);
        notify_parent(control, change);
    };
    if (action.kind == UserAction::Kind::Replace) {
        Window* w = edit();
        if (!w) return;
        // Replacing with nothing is a single deletion with one pair of notifications, and with
        // none if the edit was empty already.
        if (text.empty()) {
            if (w->text.empty()) return;
            w->text.clear();
            changed();
            return;
        }
        // Typing over selected text: the first character replaces the old content and the rest are
        // appended. Replacing "xyz" by "abc" shows the handlers "a", "ab" and "abc".
        w->text.assign(1, text[0]);
        next = 1;
        changed();
    }
    // The check comes before a character, not after it, so a dialog that ends on the last
    // character causes no refusal.
    for (; next < text.size(); ++next) {
        Window* w = edit();
        if (!w) return;
        // A full edit drops the rest of the text without a refusal; an edit control also tells its
        // parent through EN_MAXTEXT.
        if (w->text.size() >= w->limit) {
            if (!combo) notify_parent(control, EN_MAXTEXT);
            return;
        }
        w->text += text[next];
        changed();
    }
}

void type(const Run& run, const UserAction& action) {
    HWND control = 0;
    const Window* w = target(run, action, &control);
    if (!w) return;
    if (!is_edit(*w) && !combo_has_edit(*w)) {
        refuse(run, action, "control " + std::to_string(action.control) + " is not an edit");
        return;
    }
    // Read-only applies to user input; the program can still set the text through WM_SETTEXT.
    if (is_edit(*w) && (w->style & ES_READONLY)) {
        refuse(run, action, "edit " + std::to_string(action.control) + " is read-only");
        return;
    }
    move_focus(control);
    type_text(run, action, control);
}

// Chooses an item by text or index and notifies as a user's mouse click would. The kind of control
// and the item are checked before the focus moves, so these refusals change nothing.
void pick(const Run& run, const UserAction& action) {
    HWND control = 0;
    Window* w = target(run, action, &control);
    if (!w) return;
    const std::string number = std::to_string(action.control);
    if (!is_list(*w) && !is_combo(*w)) {
        refuse(run, action, "control " + number + " is not a list or combo box");
        return;
    }
    if (action.kind == UserAction::Kind::Toggle && !is_multiple(*w)) {
        refuse(run, action, "list " + number + " is not a multiple-selection list");
        return;
    }
    if (action.kind == UserAction::Kind::DoubleClick && !is_list(*w)) {
        refuse(run, action, "combo box " + number + " takes no double click");
        return;
    }
    int index = action.index;
    if (!action.by_index) {
        index = -1;
        // Compares the whole text, case included, and takes the first of several equal items; an
        // unknown text leaves -1 for the range check below.
        for (size_t i = 0; i < w->items.size() && index < 0; ++i)
            if (w->items[i].text == action.text) index = static_cast<int>(i);
    }
    if (index < 0 || index >= static_cast<int>(w->items.size())) {
        refuse(run, action, (is_list(*w) ? "list " : "combo box ") + number + " has no such item");
        return;
    }
    move_focus(control);
    if (!(w = windows().find(control))) return;
    if (is_combo(*w)) {
        w->selection = index;
        // The edit gets the chosen text before CBN_SELCHANGE, so the handler can already read it.
        if (combo_has_edit(*w)) w->text = w->items[index].text;
        notify_parent(control, CBN_SELCHANGE);
        return;
    }
    // In a multiple-selection list a select or double click adds the item to those already
    // selected; a toggle flips that item alone.
    if (!is_multiple(*w)) w->selection = index;
    else if (action.kind == UserAction::Kind::Toggle) w->items[index].selected = !w->items[index].selected;
    else w->items[index].selected = true;
    notify_parent(control, LBN_SELCHANGE);
    // A double click first selects and then reports LBN_DBLCLK, unless the selection handler has
    // ended the dialog or removed the list.
    if (action.kind == UserAction::Kind::DoubleClick && !run.ended && windows().find(control))
        notify_parent(control, LBN_DBLCLK);
}

// Runs one action. Whatever it triggers, nested dialogs included, has finished when it returns.
void perform(Run& run, const UserAction& action) {
    using Kind = UserAction::Kind;
    switch (action.kind) {
        case Kind::Type:
        case Kind::Replace: type(run, action); return;
        case Kind::Focus: {
            HWND control = 0;
            const Window* w = target(run, action, &control);
            if (w && !takes_focus(*w)) refuse(run, action, "control " + std::to_string(action.control) + " takes no focus");
            else if (w) move_focus(control);
            return;
        }
        case Kind::Click: click(run, action); return;
        case Kind::Enter: press_enter(run, action); return;
        case Kind::Escape: press_cancel(run, &action); return;
        case Kind::Close:
            // A zero answer to WM_CLOSE means the procedure left it alone, and closing then counts
            // as Cancel. It is not pressed if the procedure ended the dialog while answering.
            if (!deliver(run.window, WM_CLOSE, 0, 0) && !run.ended) press_cancel(run, &action);
            return;
        case Kind::Select:
        case Kind::Toggle:
        case Kind::DoubleClick: pick(run, action); return;
        // MessageBox removes an answer from the queue while the box is open, so one that arrives
        // here has no box to go to.
        case Kind::Answer: refuse(run, action, "no message box is open"); return;
        case Kind::Inspect:
            // Runs the test's own code with the dialog still open, between two actions.
            if (action.inspect) action.inspect(run.window);
            return;
    }
}

// The actions, one after the other, until the procedure ends the dialog.
void play(Run& run) {
    // Also stops when the procedure has destroyed the dialog without calling EndDialog.
    while (!run.ended && windows().find(run.window)) {
        if (run.actions.empty()) {
            DialogRecord& record = record_of(run);
            // The first time the actions run out, Cancel is pressed once. The flag is set before
            // that, as the press may open another dialog and make the record reference stale.
            if (!record.ran_out) {
                record.ran_out = true;
                press_cancel(run, nullptr);
                continue;
            }
            // Still open after Cancel: the loop gives up with -1 instead of waiting for input that
            // cannot come.
            record.did_not_end = true;
            report_misuse("dialog %u did not end when its actions ran out and Cancel was pressed", record.template_id);
            run.ended = true;
            run.result = -1;
            return;
        }
        // Taken off the queue before it is performed, because its handler may open a message box.
        // For a click followed by an answer, MessageBox must find the answer at the front.
        const UserAction action = std::move(run.actions.front());
        run.actions.pop_front();
        perform(run, action);
    }
}

// The earliest queued script that fits is used, and one for template 0 fits any dialog: queued
// before a script for template 5, it is the one dialog 5 takes. Each script serves one dialog.
std::deque<UserAction> take_script(UINT template_id) {
    auto& scripts = engine().scripts;
    for (auto it = scripts.begin(); it != scripts.end(); ++it)
        if (it->template_id == template_id || it->template_id == 0) {
            std::deque<UserAction> actions = std::move(it->actions);
            scripts.erase(it);
            return actions;
        }
    // With no script the dialog starts out of actions, so play presses Cancel at once.
    return {};
}

// Returns the value given to EndDialog, or -1 if the dialog could not be made or did not end.
// Memory failures pass through as std::bad_alloc.
int run_modal(const DialogTemplate& t, HWND owner, DLGPROC procedure, LPARAM parameter) {
    Engine& e = engine();
    const HWND dialog = create_from_template(t, owner, procedure);
    if (!dialog) return -1;
    // The record's index is the current size, as the record is appended below before any procedure
    // runs. The script is also taken now, so a dialog opened during WM_INITDIALOG gets a later
    // one.
    Run run{dialog, e.records.size(), take_script(t.id)};
    DialogRecord record;
    record.template_id = t.id;
    record.window = dialog;
    record.owner = owner;
    // Number of modal dialogs already running: 0 for an outermost dialog, 1 for one opened from
    // it.
    record.depth = static_cast<int>(e.stack.size());
    e.records.push_back(std::move(record));

    const HWND previous_active = GetActiveWindow();
    const HWND previous_focus = GetFocus();
    // Remembered so that an owner that was disabled beforehand is not enabled at the end.
    const bool owner_was_enabled = owner && IsWindowEnabled(owner);
    {
        // On the stack before WM_INITDIALOG is sent, so that EndDialog works from inside that
        // message.
        RunGuard guard(&run);
        set_active_window(dialog);
        if (owner_was_enabled) EnableWindow(owner, FALSE);
        const HWND first = first_focus(dialog);
        // A non-zero answer asks for the default focus; zero means the procedure placed it itself.
        // Nothing is focused if the dialog has ended or the control is gone.
        if (procedure(dialog, WM_INITDIALOG, first, parameter) && first && !run.ended && windows().find(first))
            move_focus(first);
        // Indexed anew rather than through a kept reference: the procedure may have opened dialogs
        // that added records.
        e.records[run.record].at_open = snapshot(dialog);
        play(run);
        DialogRecord& done = e.records[run.record];
        done.at_end = snapshot(dialog);
        if (const Window* d = windows().find(dialog)) done.caption = d->text;
        // Actions still queued when the dialog ended are listed apart and do not count as refused.
        for (const UserAction& left : run.actions) done.left_over.push_back(describe(left, dialog));
    }
    if (owner_was_enabled && windows().find(owner)) EnableWindow(owner, TRUE);
    // The former active window may have been destroyed during the run; 0 then stands for none. The
    // focus below is treated alike.
    set_active_window(windows().find(previous_active) ? previous_active : 0);
    move_focus(windows().find(previous_focus) ? previous_focus : 0);
    // Destroyed last, after the snapshot and caption were taken; what it returns is kept in the
    // record as the properties left behind.
    std::vector<std::string> left = destroy(dialog);
    DialogRecord& done = e.records[run.record];
    done.properties_left = std::move(left);
    done.result = run.result;
    return run.result;
}

// The buttons a box style offers, its default first.
std::vector<int> box_buttons(UINT style) {
    std::vector<int> buttons;
    // The low four bits of the style choose the button set; a value not listed gives a plain OK
    // box.
    switch (style & 0xF) {
        case MB_OKCANCEL: buttons = {IDOK, IDCANCEL}; break;
        case MB_ABORTRETRYIGNORE: buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
        case MB_YESNOCANCEL: buttons = {IDYES, IDNO, IDCANCEL}; break;
        case MB_YESNO: buttons = {IDYES, IDNO}; break;
        case MB_RETRYCANCEL: buttons = {IDRETRY, IDCANCEL}; break;
        default: buttons = {IDOK}; break;
    }
    // Bits 8 and 9 give the position of the default button, counted from 0.
    const size_t preferred = (style >> 8) & 0x3;
    // Moves the default to the front and keeps the others in order: Yes, No, Cancel with position
    // 1 becomes No, Yes, Cancel. A position the box lacks leaves the first button as default.
    if (preferred < buttons.size()) std::rotate(buttons.begin(), buttons.begin() + preferred, buttons.begin() + preferred + 1);
    return buttons;
}

// Null for other numbers, which describe then prints as digits.
const char* button_name(int button) {
    switch (button) {
        case IDOK: return "IDOK";
        case IDCANCEL: return "IDCANCEL";
        case IDABORT: return "IDABORT";
        case IDRETRY: return "IDRETRY";
        case IDIGNORE: return "IDIGNORE";
        case IDYES: return "IDYES";
        case IDNO: return "IDNO";
        default: return nullptr;
    }
}

UserAction make(UserAction::Kind kind, int control = 0, std::string text = {}) {
    UserAction a;
    a.kind = kind;
    a.control = control;
    a.text = std::move(text);
    return a;
}

UserAction by_index(UserAction::Kind kind, int control, int index) {
    UserAction a = make(kind, control);
    a.index = index;
    // Tells pick to use the index and ignore the text, which is empty here.
    a.by_index = true;
    return a;
}

}  // namespace

bool running_modal(HWND dialog) {
    for (const Run* run : engine().stack)
        if (run->window == dialog) return true;
    return false;
}

// Leaves the stack alone, since its entries belong to calls in progress. Those calls index the
// records cleared here, so this belongs between dialogs.
void reset_dialogs() {
    Engine& e = engine();
    e.scripts.clear();
    e.box_answers.clear();
    e.records.clear();
    e.boxes.clear();
    e.refused = 0;
}

}  // namespace win16::detail

using namespace win16::detail;
using win16::MessageBoxRecord;
using win16::UserAction;

// An owner of 0 is allowed, but a procedure is required, as nothing else could end the dialog.
// Each failure returns -1.
int DialogBoxParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC procedure, LPARAM parameter) noexcept {
    const win16::DialogTemplate* t = win16::find_dialog_template(instance, template_id);
    if (!t) {
        report_misuse("DialogBoxParam: instance 0x%04X has no dialog template %u", instance, template_id);
        return -1;
    }
    if (owner && !windows().find(owner)) {
        report_misuse("DialogBoxParam(%u): owner 0x%04X is not a window", template_id, owner);
        return -1;
    }
    if (!procedure) {
        report_misuse("DialogBoxParam(%u): no dialog procedure", template_id);
        return -1;
    }
    try {
        return run_modal(*t, owner, procedure, parameter);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Marks the run and returns; the window lives on until the procedure has returned and run_modal
// destroys it. Any dialog on the stack can be named, so an inner one may end an outer one, which
// stops once control is back in its loop. A later call replaces the result.
BOOL EndDialog(HWND dialog, int result) noexcept {
    for (Run* run : engine().stack)
        if (run->window == dialog) {
            run->ended = true;
            run->result = result;
            return TRUE;
        }
    report_misuse("EndDialog(0x%04X): not a running modal dialog", dialog);
    return FALSE;
}

// Makes a modeless dialog: it has no run, takes no script and leaves no record, and EndDialog does
// not accept it.
HWND CreateDialogParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC procedure, LPARAM parameter) noexcept {
    const win16::DialogTemplate* t = win16::find_dialog_template(instance, template_id);
    if (!t) {
        report_misuse("CreateDialogParam: instance 0x%04X has no dialog template %u", instance, template_id);
        return 0;
    }
    if (owner && !windows().find(owner)) {
        report_misuse("CreateDialogParam(%u): owner 0x%04X is not a window", template_id, owner);
        return 0;
    }
    try {
        const HWND dialog = create_from_template(*t, owner, procedure);
        // Without a procedure there is nobody to send WM_INITDIALOG to, so the dialog is returned
        // as built.
        if (!dialog || !procedure) return dialog;
        const HWND first = first_focus(dialog);
        if (procedure(dialog, WM_INITDIALOG, first, parameter) && first && windows().find(first)) move_focus(first);
        return dialog;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) noexcept {
    try {
        Engine& e = engine();
        MessageBoxRecord box;
        box.owner = owner;
        // Windows titles a box without a caption "Error".
        box.caption = caption ? caption : "Error";
        box.text = text ? text : "";
        box.style = style;
        const std::vector<int> buttons = box_buttons(style);
        // The default button is the answer unless a script or the queue supplies one that the box
        // offers.
        box.answer = buttons.front();
        Run* run = e.stack.empty() ? nullptr : e.stack.back();
        if (run) box.dialog_template = record_of(*run).template_id;
        // Accepts an answer if the box has that button. Otherwise the default stands and the
        // refusal is counted, and also described in the dialog's record when a script gave the
        // answer.
        auto take = [&](int wanted, const UserAction* action) {
            if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end()) {
                box.answer = wanted;
                return;
            }
            box.answer_refused = true;
            e.refused++;
            if (run && action) record_of(*run).refused.push_back(describe(*action, run->window) + ": the box has no such button");
        };
        // An answer is taken only if it is the very next action; anything else stays queued for
        // the dialog. Inside a dialog the separate answer queue is not touched.
        if (run && !run->actions.empty() && run->actions.front().kind == UserAction::Kind::Answer) {
            const UserAction action = std::move(run->actions.front());
            run->actions.pop_front();
            take(action.answer, &action);
        } else if (!run && !e.box_answers.empty()) {
            const int wanted = e.box_answers.front();
            e.box_answers.pop_front();
            take(wanted, nullptr);
        }
        e.boxes.push_back(box);
        // The dialog keeps the box's index, not a copy or a pointer.
        if (run) record_of(*run).boxes.push_back(static_cast<int>(e.boxes.size() - 1));
        return box.answer;
    } catch (const std::bad_alloc&) {
        return 0;  // Windows: no memory for the box
    }
}

namespace win16 {

const DialogTemplate* find_dialog_template(HINSTANCE instance, UINT template_id) noexcept {
    const ModuleResources* resources = module_resources(instance);
    if (!resources || !resources->dialogs || template_id == 0) return nullptr;
    // An entry with id 0 ends the table, which is why 0 cannot be looked up.
    for (const DialogTemplate* t = resources->dialogs; t->id; ++t)
        if (t->id == template_id) return t;
    return nullptr;
}

// Searches the opening or the closing snapshot. The pointer leads into this record and is good for
// as long as the snapshot is.
const ControlState* DialogRecord::control(int id, bool at_open_time) const {
    for (const ControlState& c : at_open_time ? at_open : at_end)
        if (c.id == id) return &c;
    return nullptr;
}

namespace user {

UserAction type(int control, std::string text) { return make(UserAction::Kind::Type, control, std::move(text)); }
// Overwrites the old text, where type appends to it.
UserAction replace(int control, std::string text) { return make(UserAction::Kind::Replace, control, std::move(text)); }
UserAction focus(int control) { return make(UserAction::Kind::Focus, control); }
UserAction click(int control) { return make(UserAction::Kind::Click, control); }
UserAction enter() { return make(UserAction::Kind::Enter); }
UserAction escape() { return make(UserAction::Kind::Escape); }
UserAction close() { return make(UserAction::Kind::Close); }
// The text must equal the item's, case included.
UserAction select(int control, std::string item) { return make(UserAction::Kind::Select, control, std::move(item)); }
UserAction select_index(int control, int index) { return by_index(UserAction::Kind::Select, control, index); }
UserAction toggle(int control, std::string item) { return make(UserAction::Kind::Toggle, control, std::move(item)); }
UserAction toggle_index(int control, int index) { return by_index(UserAction::Kind::Toggle, control, index); }
UserAction double_click(int control, std::string item) {
    return make(UserAction::Kind::DoubleClick, control, std::move(item));
}
UserAction double_click_index(int control, int index) { return by_index(UserAction::Kind::DoubleClick, control, index); }
UserAction answer(int button) {
    UserAction a = make(UserAction::Kind::Answer);
    a.answer = button;
    return a;
}
UserAction inspect(std::function<void(HWND dialog)> code) {
    UserAction a = make(UserAction::Kind::Inspect);
    a.inspect = std::move(code);
    return a;
}

}  // namespace user

std::string describe(const UserAction& action, HWND dialog) {
    using Kind = UserAction::Kind;
    auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    const std::string control = " " + std::to_string(action.control);
    // Gives a text such as select 101 "Red", or select 101 [2] when the item is named by index.
    auto item = [&] { return control + " " + (action.by_index ? "[" + std::to_string(action.index) + "]" : quoted(action.text)); };
    auto typed = [&] {
        const Window* w = windows().find(find_control(dialog, action.control));
        // Text for an edit with ES_PASSWORD is shown as asterisks of the same number, so the typed
        // characters stay out of the records.
        const bool masked = w && is_edit(*w) && (w->style & ES_PASSWORD);
        return control + " " + quoted(masked ? std::string(action.text.size(), '*') : action.text);
    };
    switch (action.kind) {
        case Kind::Type: return "type" + typed();
        case Kind::Replace: return "replace" + typed();
        case Kind::Focus: return "focus" + control;
        case Kind::Click: return "click" + control;
        case Kind::Enter: return "enter";
        case Kind::Escape: return "escape";
        case Kind::Close: return "close";
        case Kind::Select: return "select" + item();
        case Kind::Toggle: return "toggle" + item();
        case Kind::DoubleClick: return "double_click" + item();
        case Kind::Answer: {
            const char* name = button_name(action.answer);
            return std::string("answer ") + (name ? name : std::to_string(action.answer));
        }
        case Kind::Inspect: return "inspect";
    }
    return "?";
}

// Scripts are kept in the order queued, which decides between several that fit the same dialog.
void queue_dialog(UINT template_id, std::vector<UserAction> actions) {
    engine().scripts.push_back(Script{template_id, std::deque<UserAction>(std::make_move_iterator(actions.begin()),
                                                                         std::make_move_iterator(actions.end()))});
}

void queue_box_answer(int button) { engine().box_answers.push_back(button); }

// Empties the queue and names the templates whose dialogs never opened, so a test can tell that it
// expected too many.
std::vector<UINT> discard_unused_dialog_scripts() {
    std::vector<UINT> templates;
    for (const Script& s : engine().scripts) templates.push_back(s.template_id);
    engine().scripts.clear();
    return templates;
}

int discard_unused_box_answers() {
    const int n = static_cast<int>(engine().box_answers.size());
    engine().box_answers.clear();
    return n;
}

// A live view: opening another dialog can move the records and reset_dialogs clears them, so
// element references should not be kept across either.
const std::vector<DialogRecord>& dialog_records() noexcept { return engine().records; }

// Searches from the newest record; 0 matches any template. Records are added on opening, so a
// nested dialog counts as later than the one around it, even though it closes first.
const DialogRecord* last_dialog(UINT template_id) noexcept {
    const auto& records = engine().records;
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (template_id == 0 || it->template_id == template_id) return &*it;
    return nullptr;
}

const std::vector<MessageBoxRecord>& message_boxes() noexcept { return engine().boxes; }

int refused_actions() noexcept { return engine().refused; }

}  // namespace win16
