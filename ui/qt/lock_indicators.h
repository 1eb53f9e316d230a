// The keyboard's Caps Lock, Num Lock and Scroll Lock states, where the display
// server tells them (X11 through the keyboard extension; elsewhere unknown).
#pragma once

#include <memory>

class CLockIndicators {
public:
    struct State {
        bool Caps = false;
        bool Num = false;
        bool Scroll = false;
    };

    CLockIndicators();
    ~CLockIndicators();
    CLockIndicators(const CLockIndicators&) = delete;
    CLockIndicators& operator=(const CLockIndicators&) = delete;

    // Whether the display server reports the lock states at all.
    bool IsAvailable() const;
    // The current states; all off when they are not available.
    State Query() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
