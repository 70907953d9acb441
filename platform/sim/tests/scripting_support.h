// What the client stand-ins' test fixtures script and read on their
// simulated server: exact rules, a call's journal details, and the
// violations a test caused on purpose.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim_test {

inline void add_exact_rule(sim::Server& server, const std::string& text, sim::Reply reply, int uses = -1) {
    sim::Rule r;
    r.match.text = text;
    r.reply = std::move(reply);
    r.uses = uses;
    server.add_rule(std::move(r));
}

// The details of every journaled call of that name, in order.
inline std::vector<std::string> call_details(const sim::Server& server, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : server.journal())
        if (e.kind == sim::JournalEntry::Kind::Call && e.name == name) out.push_back(e.detail);
    return out;
}

// The violations since the last check, forgotten.
inline std::vector<std::string> take_violations(sim::Server& server) {
    std::vector<std::string> seen = server.violations();
    server.forget_violations();
    return seen;
}

}  // namespace sim_test
