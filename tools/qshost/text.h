// Texts as qshost prints them: escaped as a script writes them, passwords
// masked by the rules of the driver's dialect, and compared so that a
// mismatch says where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/common/drv_secrets.h"

namespace qshost_tool {

// The drivers' own rules: qshost masks what the driver's trace masks.
using Masking = drv::Masking;

// A statement as printed: each password the masking finds shown as ********;
// without a masking, by the IDENTIFIED BY rule.
using drv::mask_passwords;
inline std::string mask_passwords(std::string_view statement) {
    return drv::mask_passwords(statement, Masking::IdentifiedBy);
}

// A password as a password edit shows it: one * per character.
std::string password_shown(const std::string& password);

// Text for a line of output: backslash, CR, LF and tab escaped as in a
// script, and the double quote too when in_quotes.
std::string escape(const std::string& text, bool in_quotes);
// A text in double quotes, escaped.
std::string quoted_text(const std::string& text);
// A u32 answer as printed: signed decimal between -65535 and 65535,
// 0x%08X otherwise.
std::string format_word(uint32_t value);

// Addresses as printed: <ptr 1>, <ptr 2> ... in the order they first show,
// so that two runs print the same; a number in the range format_word shows
// in decimal stays as it is.
class PointerNames {
public:
    std::string operator()(uint32_t value);

private:
    std::vector<uint32_t> seen_;
};

// "first difference at character N" (from 1) of two texts that differ.
std::string first_difference(const std::string& wanted, const std::string& got);

// The candidate nearest to name (ignoring case) when it is close enough
// to be a slip of the keys, else empty.
std::string nearest_name(const std::string& name, const std::vector<std::string>& candidates);
// " (did you mean NAME?)", or empty when no candidate is near.
std::string did_you_mean(const std::string& name, const std::vector<std::string>& candidates);

// The lines of text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
// A unified-style diff of two texts by lines ("-" wanted, "+" got, " " both),
// empty when they are the same.
std::string line_diff(const std::string& wanted, const std::string& got);

}  // namespace qshost_tool
