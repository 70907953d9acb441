// The checks every fuzz target makes: a failed one names itself and aborts,
// which libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// The input up to its first NUL, in a malloc block of exactly that size + 1,
// so that a read past the NUL is caught.
inline char* text_of(const uint8_t* data, size_t size) {
    const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
    char* text = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(text, data, length);
    text[length] = '\0';
    return text;
}

// The line that a reader's refusal "FILE:LINE: reason" names, or 0 when the
// refusal is not of that form.
inline long refused_line(const std::string& refusal, const std::string& file) {
    const std::string prefix = file + ":";
    if (refusal.compare(0, prefix.size(), prefix) != 0) return 0;
    char* end = nullptr;
    const long line = std::strtol(refusal.c_str() + prefix.size(), &end, 10);
    return end && end[0] == ':' && end[1] == ' ' && end[2] != '\0' ? line : 0;
}

// The lines of a text: one more than its line ends.
inline long lines_of(const std::string& text) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace fuzz
