// The editor's keys on their way to the simulator's pin stimulus: a key of the window system turned into the key
// code, the key-message flags and the modifiers that the stimulus takes, and offered to it.
#pragma once

#include <cstdint>

struct StimulusKey {
    uint32_t code = 0;       // 'A'-'Z' and '0'-'9' for letters and digits; 0 for every other key
    uint32_t flags = 0;      // kStimulusFlagWasDown, kStimulusFlagKeyUp
    uint32_t modifiers = 0;  // kStimulusShift, kStimulusControl
};

// The stimulus's view of a key press (release false) or release. key is the window system's key code, whose letter
// and digit keys' codes are their upper-case characters, as the stimulus's key codes are. An auto-repeated press
// was down before.
StimulusKey EditStimulusKeyOf(int key, bool shift, bool control, bool autoRepeat, bool release);
// Offers the key to the pin stimulus (SimQueueStimulusKey); true when it took the key, which the view then drops.
// An auto-repeated release is no release of the key (the key is still held) and is never offered.
bool EditOfferKeyToStimulus(int key, bool shift, bool control, bool autoRepeat, bool release);
