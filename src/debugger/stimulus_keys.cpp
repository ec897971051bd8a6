/*
 * Translates a key event of the window system into the code, flags and modifiers that the pin
 * stimulus takes, queues it there and reports whether it was taken.
 */
#include "debugger/stimulus_keys.h"

#include "sim/sim_pins.h"

StimulusKey EditStimulusKeyOf(int key, bool shift, bool control, bool autoRepeat, bool release)
{
    StimulusKey result;
    // A key outside both ranges keeps code 0, yet EditOfferKeyToStimulus still queues it with its
    // flags and modifiers.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        result.code = static_cast<uint32_t>(key);
    // A key-up message always says that the key was down before it.
    if (release)
        result.flags = kStimulusFlagKeyUp | kStimulusFlagWasDown;
    else if (autoRepeat)
        result.flags = kStimulusFlagWasDown;
    if (shift)
        result.modifiers |= kStimulusShift;
    if (control)
        result.modifiers |= kStimulusControl;
    return result;
}

bool EditOfferKeyToStimulus(int key, bool shift, bool control, bool autoRepeat, bool release)
{
    if (release && autoRepeat)
        return false;
    const StimulusKey result = EditStimulusKeyOf(key, shift, control, autoRepeat, release);
    return SimQueueStimulusKey(result.code, result.flags, result.modifiers) != 0;
}
