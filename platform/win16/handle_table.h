// A table of 16-bit handles, as Windows keeps for windows, instances and
// global blocks.  Internal to the stand-in.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace win16::detail {

// Handles are never 0 and are not reused until the numbering wraps past
// 0xFFFF, so that a stale handle shows as unknown rather than as a new
// object.  May throw std::bad_alloc from insert; callers at the C boundary
// catch it.
template <typename T>
class HandleTable {
public:
    // The new handle, or 0 when all 65535 are in use.
    uint16_t insert(T value) {
        if (entries_.size() >= 0xFFFF) return 0;
        for (;;) {
            uint16_t handle = next_;
            next_ = next_ == 0xFFFF ? 1 : static_cast<uint16_t>(next_ + 1);
            if (entries_.find(handle) == entries_.end()) {
                entries_.emplace(handle, std::move(value));
                return handle;
            }
        }
    }
    T* find(uint16_t handle) {
        auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool erase(uint16_t handle) { return entries_.erase(handle) != 0; }
    int size() const { return static_cast<int>(entries_.size()); }
    // Empties the table and numbers from 1 again.
    void clear() {
        entries_.clear();
        next_ = 1;
    }
    std::map<uint16_t, T>& entries() { return entries_; }

private:
    std::map<uint16_t, T> entries_;
    uint16_t next_ = 1;
};

}  // namespace win16::detail
