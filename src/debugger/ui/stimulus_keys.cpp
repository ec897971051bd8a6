#include "debugger/ui/stimulus_keys.h"

#include "sim/sim_pins.h"

StimulusKey EditStimulusKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool release)
{
    StimulusKey key;
    // Qt's codes of the letter and digit keys are their upper-case characters, as the stimulus's key codes are.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        key.code = static_cast<uint32_t>(qtKey);
    // A key-up message always says that the key was down before it.
    if (release)
        key.flags = kStimulusFlagKeyUp | kStimulusFlagWasDown;
    else if (autoRepeat)
        key.flags = kStimulusFlagWasDown;
    if (modifiers & Qt::ShiftModifier)
        key.modifiers |= kStimulusShift;
    if (modifiers & Qt::ControlModifier)
        key.modifiers |= kStimulusControl;
    return key;
}

bool EditOfferKeyToStimulus(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool release)
{
    if (release && autoRepeat)
        return false;
    const StimulusKey key = EditStimulusKeyOf(qtKey, modifiers, autoRepeat, release);
    return SimQueueStimulusKey(key.code, key.flags, key.modifiers) != 0;
}
