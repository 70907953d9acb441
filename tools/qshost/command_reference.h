// The command reference of qshost --commands: for each command the Oracle
// driver answers, the fields of the context it reads and what it answers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qshost_tool {

struct CommandHelp {
    std::string_view name;  // as a send line names it
    uint16_t code;
    std::string_view reads;
    std::string_view answers;
};

std::span<const CommandHelp> command_reference();
// NULL when the reference has no command of that name (with or without CMD_, any case).
const CommandHelp* find_command_help(std::string_view name);

}  // namespace qshost_tool
