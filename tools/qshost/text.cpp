// Texts as qshost prints them: escaped as in a script, compared, and names
// matched to what was meant.
#include "tools/qshost/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qshost_tool {

// Works byte by byte, so control characters without a case here, and bytes above 127, pass through
// as they are.
std::string escape(const std::string& text, bool in_quotes) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '"': out += in_quotes ? "\\\"" : "\""; break;
            default: out += c;
        }
    }
    return out;
}

std::string password_shown(const std::string& password) { return std::string(password.size(), '*'); }

std::string quoted_text(const std::string& text) { return "\"" + escape(text, true) + "\""; }

std::string format_word(uint32_t value) {
    const auto as_signed = static_cast<int32_t>(value);
    // The range is tested on the signed reading: 0xFFFFFFFF prints as -1 and 0xFFFF0001 as -65535,
    // but 0xFFFF0000 is -65536 and prints in hex.
    if (as_signed > -65536 && as_signed < 65536) return std::to_string(as_signed);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

std::string PointerNames::operator()(uint32_t value) {
    const std::string shown = format_word(value);
    // The 0x prefix tells which form format_word chose, so the range is decided there alone; a
    // decimal never starts with 0x.
    if (shown.rfind("0x", 0) != 0) return shown;
    auto found = std::find(seen_.begin(), seen_.end(), value);
    // The iterator is taken anew from insert, since growing the vector may invalidate the old one.
    // Entries are never removed, so a value keeps its number as long as this object lives.
    if (found == seen_.end()) found = seen_.insert(seen_.end(), value);
    return "<ptr " + std::to_string(found - seen_.begin() + 1) + ">";
}

// The texts must differ: equal ones run to the end of both and are reported as if the wanted text
// ended early. For wanted "abc" and got "abcd" the answer is character 4, where the wanted text
// ends.
std::string first_difference(const std::string& wanted, const std::string& got) {
    size_t at = 0;
    while (at < wanted.size() && at < got.size() && wanted[at] == got[at]) ++at;
    std::string text = "first difference at character " + std::to_string(at + 1);
    if (at == wanted.size()) return text + " (the wanted text ends there)";
    if (at == got.size()) return text + " (the text got ends there)";
    return text;
}

namespace {

bool same_letter(char a, char b) {
    // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
    // the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Insertions, deletions, changes and swaps of two neighbours, one each.
size_t edit_distance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 stand for an empty prefix.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same_letter(a[i - 1], b[j - 1]) ? 0 : 1)});
            // A swap costs one step on top of the prefixes before both letters: "form" and "from"
            // are 1 apart, where two changes would make 2.
            if (i > 1 && j > 1 && same_letter(a[i - 1], b[j - 2]) && same_letter(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearest_name(const std::string& name, const std::vector<std::string>& candidates) {
    // A third of the length may be wrong, but at least one letter: 1 for a name of five letters, 3
    // for one of nine.
    const size_t allowed = std::max<size_t>(1, name.size() / 3);
    std::string best;
    // Starting one above the limit lets the strict comparison below accept a distance equal to it;
    // among equally near candidates the first wins.
    size_t best_distance = allowed + 1;
    for (const std::string& candidate : candidates) {
        // The distance is at least the difference of the lengths: a long
        // unknown word is compared with no name at all.
        const size_t longer = std::max(name.size(), candidate.size());
        if (longer - std::min(name.size(), candidate.size()) >= best_distance) continue;
        const size_t distance = edit_distance(name, candidate);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

std::string did_you_mean(const std::string& name, const std::vector<std::string>& candidates) {
    const std::string near = nearest_name(name, candidates);
    return near.empty() ? "" : " (did you mean " + near + "?)";
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Steps over the line end, so a final one adds no empty line: "a\n" gives one line,
        // "a\n\nb" three. A CR stays in its line.
        start = end + 1;
    }
    return lines;
}

// A longest common subsequence of the lines; outputs are small enough for
// the square table.
std::string line_diff(const std::string& wanted, const std::string& got) {
    const std::vector<std::string> a = split_lines(wanted), b = split_lines(got);
    // Lines are compared, not the raw texts, so a line end missing only at the very end makes no
    // difference.
    if (a == b) return "";
    // common[i][j] counts the lines shared by the tails from a[i] and b[j]. The extra row and
    // column of zeros are the empty tails, and filling from the back lets the walk below go
    // forward.
    std::vector<std::vector<uint32_t>> common(a.size() + 1, std::vector<uint32_t>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::string diff;
    size_t i = 0, j = 0;
    // Each step follows the larger count, and a tie takes the wanted line first: a, b against a, c
    // prints " a", "-b", "+c".
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            diff += " " + a[i++] + "\n";
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            diff += "-" + a[i++] + "\n";
        } else {
            diff += "+" + b[j++] + "\n";
        }
    }
    return diff;
}

}  // namespace qshost_tool
