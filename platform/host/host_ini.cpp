// The host's initialization file, kept in memory.
#include <algorithm>

#include "platform/host/host_internal.h"

using namespace qshost::detail;

namespace {

// Keeps the settings in one map of the shared state, where writes from drivers and from the host's
// control side meet through store. Section and key are joined into one lower-cased map key; the
// 0x1F between them keeps section "ab" with key "c" apart from "a" with "bc".
std::string ini_key(const char* section, const char* key) {
    std::string k = std::string(section ? section : "") + '\x1f' + (key ? key : "");
    std::transform(k.begin(), k.end(), k.begin(), ascii_lower);
    return k;
}

void store(const char* section, const char* key, const char* value) {
    if (value)
        state().ini[ini_key(section, key)] = value;
    else
        state().ini.erase(ini_key(section, key));
}

int copy_out(const std::string& text, char* out, int size) {
    if (!out || size <= 0) return 0;
    // Size includes the NUL: with size 4, "hello" is cut to "hel" and the answer is 3.
    const int length = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(out, text.data(), static_cast<std::size_t>(length));
    out[length] = '\0';
    return length;
}

}  // namespace

int host_ini_get_string(const char* section, const char* key, const char* default_text, char* out, int size) {
    const auto& ini = state().ini;
    auto it = ini.find(ini_key(section, key));
    if (it == ini.end()) {
        copy_out(default_text ? default_text : "", out, size);
        // The default's length is not answered; a key stored with an empty value also gives 0.
        return 0;
    }
    return copy_out(it->second, out, size);
}

void host_ini_put_string(const char* section, const char* key, const char* value) { store(section, key, value); }

namespace qshost {

void set_ini(const char* section, const char* key, const char* value) { store(section, key, value); }

void clear_ini() { state().ini.clear(); }

}  // namespace qshost
