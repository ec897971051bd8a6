// The state of the three lock keys (Caps Lock, Num Lock, Scroll Lock), for the status bar's CAP, NUM and SCRL
// panes. The keyboard's lights are read from the X server; where the window system cannot tell (no X display,
// the offscreen platform) the keys read as off.
#pragma once

#include <functional>

struct KeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const KeyboardLocks&) const = default;
};

// The lock keys now.
KeyboardLocks ReadKeyboardLocks();

// Puts a reader in place of the window system's (tests); an empty function puts the window system's back.
void SetKeyboardLocksReader(std::function<KeyboardLocks()> reader);
