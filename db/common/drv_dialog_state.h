// A dialog's state block kept under a window property: a movable global
// block fetched through its property and locked for one message, unlocked
// when the message is done.
#pragma once

#include "platform/win16/windows.h"

template <typename State>
class DrvDialogState {
public:
    DrvDialogState(HWND window, const char* property)
        : window_(window), property_(property), handle_(GetProp(window, property)),
          state_(static_cast<State*>(GlobalLock(handle_))) {}
    // A new zeroed block, attached to the window; NULL state when out of
    // memory, with nothing left allocated or attached.
    static DrvDialogState attach(HWND window, const char* property) {
        const HGLOBAL handle = GlobalAlloc(GHND, sizeof(State));
        if (handle && !SetProp(window, property, handle)) GlobalFree(handle);
        DrvDialogState state(window, property);
        if (!state.get() && state.handle_) state.release();  // attached, but it cannot be locked
        return state;
    }
    DrvDialogState(const DrvDialogState&) = delete;
    DrvDialogState& operator=(const DrvDialogState&) = delete;
    DrvDialogState(DrvDialogState&& other) noexcept
        : window_(other.window_), property_(other.property_), handle_(other.handle_), state_(other.state_) {
        other.state_ = nullptr;
    }
    ~DrvDialogState() {
        if (state_) GlobalUnlock(handle_);
    }
    State* operator->() const { return state_; }
    State* get() const { return state_; }
    // Detaches the block from the window and frees it.
    void release() {
        RemoveProp(window_, property_);
        if (state_) GlobalUnlock(handle_);
        if (handle_) GlobalFree(handle_);
        state_ = nullptr;
        handle_ = 0;
    }

private:
    HWND window_;
    const char* property_;
    HGLOBAL handle_;
    State* state_;
};
