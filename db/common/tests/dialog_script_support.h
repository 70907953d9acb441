// What the tests of a driver's dialogs share when they drive the Windows
// stand-in's dialogs with scripted actions against the simulated server:
// the checks that every script played out, and what the dialogs left in
// the server's journal and the stand-in's records.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "platform/win16/win16_control.h"

// Every queued script was taken and played to its end, nothing was refused
// or left attached to a window, and no wait cursor stayed.
inline void expect_dialog_scripts_played_out() {
    EXPECT_TRUE(win16::discard_unused_dialog_scripts().empty()) << "a queued dialog never opened";
    for (const win16::DialogRecord& r : win16::dialog_records()) {
        EXPECT_TRUE(r.refused.empty()) << r.refused.front();
        EXPECT_TRUE(r.left_over.empty()) << r.left_over.front();
        EXPECT_FALSE(r.ran_out) << r.template_id;
        EXPECT_TRUE(r.properties_left.empty()) << r.properties_left.front();
    }
    EXPECT_STREQ(win16::cursor_name(win16::current_cursor()), "arrow") << "a wait cursor was left showing";
}

// The GRANT and REVOKE statements that reached the server, in order.
inline std::vector<std::string> privilege_statements(const sim::Server& server) {
    std::vector<std::string> out;
    for (const std::string& s : server.statements())
        if (s.rfind("GRANT ", 0) == 0 || s.rfind("REVOKE ", 0) == 0) out.push_back(s);
    return out;
}

inline int journal_count(const sim::Server& server, sim::JournalEntry::Kind kind) {
    int n = 0;
    for (const sim::JournalEntry& e : server.journal()) n += e.kind == kind;
    return n;
}

// The record of the last dialog of the template; an empty one (and a
// failure) when none opened.
inline const win16::DialogRecord& last_dialog_record(UINT template_id) {
    static const win16::DialogRecord none;
    const win16::DialogRecord* r = win16::last_dialog(template_id);
    EXPECT_NE(r, nullptr) << template_id;
    return r ? *r : none;
}
