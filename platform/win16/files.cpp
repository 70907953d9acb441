// KERNEL and USER: the module a window's class belongs to, the file names
// of modules and the initialization files, all held in memory as the test
// set them.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "platform/win16/internal.h"

namespace win16::detail {
namespace {

// Answers the program's profile and module queries from two maps that tests fill, text by path and
// file name by module, without reading a disk. GetPrivateProfileString parses the stored text
// afresh on each call through find_value, and both it and GetModuleFileName hand their result over
// through copy_out. Paths, section names and keys are compared after upper, so the case of ASCII
// letters does not matter. A window's module lives in the window table instead, so reset_files
// does not touch it.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

struct Files {
    std::map<std::string, std::string> ini;  // by upper-case path
    std::map<HMODULE, std::string> module_names;
};

Files& files() {
    static Files f;
    return f;
}

// The value of key in section of an initialization file's text, or false.
bool find_value(std::string_view contents, std::string_view section, std::string_view key, std::string* value) {
    const std::string wanted_section = upper(section);
    const std::string wanted_key = upper(key);
    // Decided again at each header line, so a key above the first header never matches, and a
    // section that appears twice is searched in both places.
    bool in_section = false;
    while (!contents.empty()) {
        const std::size_t end = std::min(contents.find('\n'), contents.size());
        const std::string_view line = trimmed(contents.substr(0, end));
        // On a last line without a newline, end equals the size; the min keeps the prefix within
        // the view and leaves it empty, which ends the loop.
        contents.remove_prefix(std::min(end + 1, contents.size()));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // For "[Mail]" close is 5, so the name is the 4 characters from index 1. A header
            // without ']' ends the current section and opens none.
            in_section = close != std::string_view::npos && upper(trimmed(line.substr(1, close - 1))) == wanted_section;
            continue;
        }
        // Only the first '=' splits the line: "Path=a=b" has the value "a=b".
        const std::size_t equals = line.find('=');
        if (!in_section || equals == std::string_view::npos) continue;
        if (upper(trimmed(line.substr(0, equals))) != wanted_key) continue;
        *value = std::string(trimmed(line.substr(equals + 1)));
        // The first match wins; later duplicates of the key are not looked at.
        return true;
    }
    return false;
}

// Copies at most size - 1 characters and the NUL; answers the count.
int copy_out(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // With size 4, "HELLO" gives n = 3: "HEL" and the NUL are written and 3 is answered. Size is
    // at least 1 here, so the subtraction cannot go negative before the cast.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

void reset_files() {
    files().ini.clear();
    files().module_names.clear();
}

}  // namespace win16::detail

using namespace win16::detail;

// Serves GCW_HMODULE alone, with the value set_window_module stored; both refusals are reported
// and answer 0.
WORD GetClassWord(HWND window, int index) noexcept {
    const Window* w = windows().find(window);
    if (!w) {
        report_misuse("GetClassWord(0x%04X): unknown window", window);
        return 0;
    }
    if (index != GCW_HMODULE) {
        report_misuse("GetClassWord(0x%04X, %d): unknown index", window, index);
        return 0;
    }
    return w->class_module;
}

// A module with no name set is not reported as misuse: the caller gets 0 and, if there is room, an
// empty string.
int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) noexcept {
    try {
        const auto it = files().module_names.find(module);
        if (it == files().module_names.end()) {
            if (buffer && size > 0) buffer[0] = '\0';
            return 0;
        }
        return copy_out(it->second, buffer, size);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR buffer, int size,
                            LPCSTR file) noexcept {
    if (!section || !key) {
        report_misuse("GetPrivateProfileString: NULL section or key");
        return copy_out("", buffer, size);
    }
    try {
        // The default goes in first because find_value writes only on a match. A line "Key=" does
        // match, so its empty value replaces the default.
        std::string value = default_text ? default_text : "";
        const auto it = files().ini.find(upper(file ? file : ""));
        if (it != files().ini.end()) find_value(it->second, section, key, &value);
        return copy_out(value, buffer, size);
    } catch (const std::bad_alloc&) {
        return copy_out("", buffer, size);
    }
}

namespace win16 {

void set_window_module(HWND window, HMODULE module) noexcept {
    Window* w = windows().find(window);
    if (!w) {
        report_misuse("set_window_module(0x%04X): unknown window", window);
        return;
    }
    w->class_module = module;
}

void set_module_file_name(HMODULE module, const std::string& path) noexcept {
    try {
        files().module_names[module] = path;
    } catch (const std::bad_alloc&) {
    }
}

// Replaces the whole text held for the path; nothing is merged with earlier contents.
void set_ini_file(const std::string& path, const std::string& contents) noexcept {
    try {
        files().ini[upper(path)] = contents;
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace win16
