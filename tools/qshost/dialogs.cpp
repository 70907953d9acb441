// What the dialogs of a command showed: the lines under each command, show
// dialogs, and the dialog and box expectations.  A password edit's text is
// never printed, only stars of its length.
#include <cstdio>

#include "tools/qshost/runner.h"

namespace qshost_tool {

namespace {

using Property = DialogLine::Property;

// Control texts are hidden whole, according to the control's own password flag. Box texts have no
// such flag and go through mask_passwords instead, so a new line that prints a control's text has
// to come through here.
std::string masked(const std::string& text, bool password) { return password ? password_shown(text) : text; }

// The mask keeps the number to four digits, so the result is six characters and the NUL and fits
// the buffer of 8: 0x12345 comes out as 0x2345.
std::string hex16(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

// Shared by the boxes listed under a dialog and those shown outside one, so both read alike; the
// caller puts the indentation in front.
std::string box_line(const win16::MessageBoxRecord& box, Masking masking) {
    return quoted_text(mask_passwords(box.text, masking)) + " caption " + quoted_text(box.caption) + " style " + hex16(box.style) +
           " answered " + button_label(box.answer) +
           (box.answer_refused ? " (the scripted answer is no button of it)" : "");
}

// The low four style bits hold the button kind, so other style bits must be cut off before
// comparing: 0x00010003 gives 3, an automatic check box, which has a check state. Kinds 0, 1 and 7
// have none to print.
bool has_check(const win16::ControlState& c) {
    const DWORD kind = c.style & 0xF;
    return c.class_name == "BUTTON" && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON && kind != BS_GROUPBOX;
}

// The entries of selected are indexes into items, so they must be in range. With items A, B, C and
// selected 0 and 2 the result is "A,C"; with no selection it is empty.
std::string selection_text(const win16::ControlState& c) {
    std::string text;
    for (int i : c.selected) text += (text.empty() ? "" : ",") + c.items[static_cast<size_t>(i)];
    return text;
}

std::string control_line(const win16::ControlState& c) {
    // Static controls share the id 0xFFFF, which identifies none of them, so a dash stands in its
    // place.
    std::string line = (c.id == IDC_STATIC ? std::string("-") : std::to_string(c.id)) + " " + c.class_name + " " +
                       quoted_text(masked(c.text, c.password()));
    if (c.password()) line += " password";
    if (!c.enabled) line += " disabled";
    if (has_check(c)) line += " check=" + std::to_string(c.check);
    if (c.class_name == "LISTBOX" || c.class_name == "COMBOBOX") {
        // The selection is printed as indexes here, not as texts, which keeps two items with the
        // same text apart.
        line += " items=[";
        for (size_t i = 0; i < c.items.size(); ++i) line += (i ? ", " : "") + quoted_text(c.items[i]);
        line += "] selected=[";
        for (size_t i = 0; i < c.selected.size(); ++i) line += (i ? "," : "") + std::to_string(c.selected[i]);
        line += "]";
    }
    return line;
}

// Template id 0 means any dialog, the same convention that find_dialog follows.
std::string dialog_name(uint16_t template_id) { return template_id ? std::to_string(template_id) : "any"; }

}  // namespace

// The two arguments are the sizes of the record lists before the command ran. Records are only
// appended in between, so everything from those positions on belongs to this command. An argument
// equal to the current size prints nothing for that list.
void Runner::report_dialogs(size_t records_before, size_t boxes_before) {
    const std::vector<win16::DialogRecord>& records = win16::dialog_records();
    const std::vector<win16::MessageBoxRecord>& boxes = win16::message_boxes();
    for (size_t i = records_before; i < records.size(); ++i) {
        const win16::DialogRecord& r = records[i];
        // Each level of nesting adds two spaces, so a dialog opened by another one stands indented
        // beneath it.
        const std::string lead = "    dialog> " + std::string(2 * static_cast<size_t>(r.depth), ' ');
        out_ << lead << r.template_id << " " << quoted_text(r.caption) << " ended with " << r.result
             << (r.ran_out ? " (its actions ran out: Cancel pressed)" : "")
             << (r.did_not_end ? " (it did not end: given up)" : "") << "\n";
        // The numbers in r.boxes index the whole list of message boxes, not the part that starts
        // at boxes_before.
        for (int b : r.boxes) out_ << lead << "  box " << box_line(boxes[static_cast<size_t>(b)], masking_) << "\n";
        for (const std::string& text : r.refused) out_ << lead << "  refused: " << escape(text, false) << "\n";
        for (const std::string& text : r.left_over) out_ << lead << "  not played: " << escape(text, false) << "\n";
        for (const std::string& name : r.properties_left) out_ << lead << "  property left: " << name << "\n";
    }
    // A box with a template id was shown inside a dialog and is already listed under it above;
    // only those with 0 are left to print.
    for (size_t i = boxes_before; i < boxes.size(); ++i)
        if (boxes[i].dialog_template == 0) out_ << "    box> " << box_line(boxes[i], masking_) << "\n";
}

// After a send or fetch line: what the scripted user could not do is a
// failed expectation, and so is a script for a dialog that never opened.
void Runner::end_command(int line) {
    const std::vector<win16::DialogRecord>& records = win16::dialog_records();
    for (size_t i = dialog_mark_; i < records.size(); ++i) {
        const win16::DialogRecord& r = records[i];
        const std::string what = "dialog " + std::to_string(r.template_id) + ": ";
        for (const std::string& text : r.refused) failed(line, what + "refused: " + escape(text, false));
        for (const std::string& text : r.left_over) failed(line, what + "not played: " + escape(text, false));
        if (r.did_not_end) failed(line, what + "did not end when its actions ran out");
    }
    const std::vector<win16::MessageBoxRecord>& boxes = win16::message_boxes();
    // Only boxes outside dialogs are checked here. A refused answer inside a dialog counts as one
    // of that dialog's refused actions, which the loop above reports.
    for (size_t i = box_mark_; i < boxes.size(); ++i)
        if (boxes[i].dialog_template == 0 && boxes[i].answer_refused)
            failed(line, "box " + quoted_text(mask_passwords(boxes[i].text, masking_)) + ": the scripted answer is no button of it");
    for (UINT template_id : win16::discard_unused_dialog_scripts())
        failed(line, "dialog " + dialog_name(template_id) + ": it did not open, so its actions were not played");
    // Zero means every queued answer was used, and the condition then skips the failure.
    if (const int unused = win16::discard_unused_box_answers())
        failed(line, std::to_string(unused) + " box answers were not used: no message box outside a dialog asked");
}

void Runner::show_dialogs() {
    const std::vector<win16::DialogRecord>& records = win16::dialog_records();
    // The mark is the size of the record list before the last command, so reaching the end means
    // that command opened no dialog.
    if (dialog_mark_ >= records.size()) {
        out_ << "  dialogs: none\n";
        return;
    }
    for (size_t i = dialog_mark_; i < records.size(); ++i) {
        const win16::DialogRecord& r = records[i];
        const std::string lead(2 + 2 * static_cast<size_t>(r.depth), ' ');
        out_ << lead << "dialog " << r.template_id << " " << quoted_text(r.caption) << ": ended with " << r.result << "\n";
        // These are the controls as recorded when the dialog ended, since its window no longer
        // exists by now.
        for (const win16::ControlState& c : r.at_end) out_ << lead << "  " << control_line(c) << "\n";
    }
}

// The last dialog of the template (0: of any) that the last send or fetch
// line opened.
const win16::DialogRecord* Runner::find_dialog(uint16_t template_id) const {
    const std::vector<win16::DialogRecord>& records = win16::dialog_records();
    // The index runs one ahead of the record it looks at, so the unsigned count never has to pass
    // below zero. With a mark of 3 and 5 records it tries 4, then 3, and stops. The pointer goes
    // into the list itself and may not outlive the opening of another dialog.
    for (size_t i = records.size(); i > dialog_mark_; --i)
        if (template_id == 0 || records[i - 1].template_id == template_id) return &records[i - 1];
    return nullptr;
}

// Finds the dialog, then the control if one is named, and turns the actual and wanted values into
// text for one comparison at the end. Text, Enabled, Check and Selection read the control, so a
// line with one of these must name a non-zero control id.
void Runner::expect_dialog(const Line& line) {
    const DialogLine& d = line.dialog;
    std::string what = "expect dialog " + dialog_name(d.template_id) + " ";
    const win16::DialogRecord* r = find_dialog(d.template_id);
    if (!r) {
        failed(line.number, what + "...: no such dialog opened during the last command");
        return;
    }
    bool password = false;
    std::string got, want;
    const win16::ControlState* c = nullptr;
    if (d.control) {
        what += "control " + std::to_string(d.control) + " ";
        c = r->control(d.control);
        if (!c) {
            failed(line.number, what + "...: the dialog has no such control");
            return;
        }
        password = c->password();
    }
    // Read as signed 32 bits so that negative results can be expected: 0xFFFFFFFF becomes "-1",
    // the result of a dialog that was given up.
    const std::string number = std::to_string(static_cast<int32_t>(line.value.bits));
    switch (d.property) {
        case Property::Result: what += "result"; got = std::to_string(r->result); want = number; break;
        // Flags are compared as the texts "1" and "0", so a wanted value of 2 does not count as
        // true.
        case Property::RanOut: what += "ran_out"; got = r->ran_out ? "1" : "0"; want = number; break;
        case Property::Caption: what += "caption"; got = quoted_text(r->caption); want = quoted_text(line.value.text); break;
        case Property::Text:
            what += "text";
            // Two passwords of one length print the same: compared as they are.
            if (c->text != line.value.text)
                failed(line.number, what + ": wanted " + quoted_text(masked(line.value.text, password)) + ", got " +
                                        quoted_text(masked(c->text, password)));
            return;
        case Property::Enabled: what += "enabled"; got = c->enabled ? "1" : "0"; want = number; break;
        case Property::Check: what += "check"; got = std::to_string(c->check); want = number; break;
        case Property::Selection:
            what += "selection";
            // The wanted text must list the selected items joined by commas without spaces, in the
            // order of the selection.
            got = quoted_text(selection_text(*c));
            want = quoted_text(line.value.text);
            break;
        default: return;
    }
    if (got != want) failed(line.number, what + ": wanted " + want + ", got " + got);
}

void Runner::expect_box(const Line& line) {
    const std::vector<win16::MessageBoxRecord>& boxes = win16::message_boxes();
    // Counts every box since the mark, those inside dialogs included, unlike the separate box
    // lines of report_dialogs.
    const size_t count = boxes.size() - box_mark_;
    if (line.kind == Line::Kind::ExpectBoxes) {
        if (count != line.value.bits)
            failed(line.number, "expect boxes: wanted " + std::to_string(line.value.bits) + ", got " + std::to_string(count));
        return;
    }
    const DialogLine& d = line.dialog;
    std::string what = "expect box " + std::to_string(d.box) + " ";
    if (static_cast<size_t>(d.box) > count) {
        failed(line.number, what + "...: the last command showed " + std::to_string(count) + " boxes");
        return;
    }
    // Boxes are numbered from 1 within the last command: with a mark of 4, box 1 is boxes[4] and
    // box 2 is boxes[5]. The check above covers the upper end; the number itself must be at least
    // 1.
    const win16::MessageBoxRecord& box = boxes[box_mark_ + static_cast<size_t>(d.box) - 1];
    std::string got, want;
    switch (d.property) {
        case Property::Text:
            what += "text";
            // Masked texts may look the same: compared as they are.
            if (box.text != line.value.text)
                failed(line.number, what + ": wanted " + quoted_text(mask_passwords(line.value.text, masking_)) + ", got " +
                                        quoted_text(mask_passwords(box.text, masking_)));
            return;
        case Property::Caption: what += "caption"; got = quoted_text(box.caption); want = quoted_text(line.value.text); break;
        // Both sides pass through hex16, so only the low 16 bits of the wanted style take part.
        case Property::Style: what += "style"; got = hex16(box.style); want = hex16(line.value.bits); break;
        case Property::Answer:
            what += "answer";
            // Comparing labels makes a failure name the buttons instead of their numbers.
            got = button_label(box.answer);
            want = button_label(static_cast<int>(line.value.bits));
            break;
        default: return;
    }
    if (got != want) failed(line.number, what + ": wanted " + want + ", got " + got);
}

}  // namespace qshost_tool
