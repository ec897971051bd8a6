/*
 * Keeps the simulated pins' levels by interpreting a word program whose operations write rule
 * values into slots and then re-evaluate the pin that owns the slot. Port writes, queued keys and
 * the chip reset start the work; it ends in SimSetPinLevel, which updates the pin state and the
 * port register bit together. A pin whose state changed runs the operations listed under its code,
 * which may change further pins, so the calls recurse. The shared guard mask and pass counter in
 * g_SimPinProgram bound that recursion, so each new event must start with a fresh count.
 */
#include "sim/sim_pins.h"

#include <algorithm>

#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

PinStimulusProgram g_SimPinProgram;

namespace {

uint32_t& RegCell(uint32_t reg)
{
    return g_SimRam[reg & 0xFF];
}

// The port-mode register of a port, 0 where the port has none (P3M and P7M are other registers on the wide core).
uint32_t PortMode(uint32_t port)
{
    if (g_ChipRegisterModel.wideCore && (port == 3 || port == 7))
        return 0;
    return RegCell(kRegP0m + port);
}

// The pull-up register of a port, 0 where the port has none (P0UR-P4UR, and P5UR on the standard core; the
// addresses after them are the indirect registers).
uint32_t PortPullUps(uint32_t port)
{
    if (port > 5 || (port == 5 && g_ChipRegisterModel.wideCore))
        return 0;
    return RegCell(kRegP0ur + port);
}

// A floating pin gives 0, which SET and FOLLOW take as "no event": their slots then keep what the
// pin's last high or low state put there.
int EventValueOf(int state)
{
    if (state == kPinPulledHigh || state == kPinDrivenHigh)
        return 1;
    if (state == kPinPulledLow || state == kPinDrivenLow)
        return 2;
    return 0;
}

bool HasProgram()
{
    return g_SimPinProgram.state.load(std::memory_order_relaxed) != 0;
}

bool TraceInstalled()
{
    return g_SimExecHooks.traceAppendSpecial != nullptr;
}

void TracePorts(uint32_t kind)
{
    if (TraceInstalled())
        SimTraceSavePorts(kind);
}

// Declared ahead because the calls form a ring: RunOperation, Evaluate, PassOn, RunDependents,
// RunList and back to RunOperation.
void RunOperation(uint32_t position);

// The condition value of a SET or FOLLOW: 1 on, 2 off, 0 nothing to do.
int Condition(uint32_t classWord)
{
    const PinStimulusProgram& p = g_SimPinProgram;
    // A class word of any other kind leaves 0, and inversion leaves 0 alone too.
    int value = 0;
    if ((classWord & kPinClassKindMask) == kPinClassPin)
        value = p.pinEvent;
    else if ((classWord & kPinClassKindMask) == kPinClassKey)
        value = p.state.load(std::memory_order_relaxed);
    // For class word 0x10005 the kind is a pin and the prefix is 5, inverted: a low pin (2)
    // becomes 1, so the rule is on while the pin is low.
    if ((classWord & kPinClassPrefixMask) == kPinClassInverted)
        value = value == 1 ? 2 : value == 2 ? 1 : value;
    return value;
}

// Runs the operations of a list (from `from` on) over a copy, since FOLLOW may change the lists it runs from.
void RunList(const std::vector<uint32_t>& list, size_t from)
{
    if (from >= list.size())
        return;
    const std::vector<uint32_t> positions(list.begin() + static_cast<std::ptrdiff_t>(from), list.end());
    for (uint32_t position : positions)
        RunOperation(position);
}

// Tells whether a list entry is the pin's own evaluator. A pin that has no rules but is watched by
// others has a list that starts with a dependent operation, which must not be skipped.
bool IsEvaluatorOf(uint32_t position, uint32_t code)
{
    const std::vector<uint32_t>& w = g_SimPinProgram.words;
    return position + 1 < w.size() && (w[position] & kPinOpMask) == kPinOpEvaluate && w[position + 1] == code;
}

// The operations of the pin's list from `from` on, with the pin's state as the event value.
void RunDependents(int pin, size_t from)
{
    PinStimulusProgram& p = g_SimPinProgram;
    // Saved because an operation in the list can change another pin and come back here for it; the
    // rest of this list still needs this pin's value.
    const int saved = p.pinEvent;
    p.pinEvent = EventValueOf(SimGetPinState(pin));
    RunList(p.lists[kPinCodeFirstPin + static_cast<uint32_t>(pin)], from);
    p.pinEvent = saved;
}

// The operations that depend on a pin follow its change; the pin is guarded meanwhile.
void PassOn(int pin)
{
    PinStimulusProgram& p = g_SimPinProgram;
    const uint64_t bit = uint64_t{1} << pin;
    // A change met while the pin is guarded or the budget is spent is dropped, not put off until
    // later.
    if ((p.passing & bit) || p.passes >= kPinMaxPasses)
        return;
    ++p.passes;
    p.passing |= bit;
    const uint32_t code = kPinCodeFirstPin + static_cast<uint32_t>(pin);
    const std::vector<uint32_t>& list = p.lists[code];
    // The evaluator at the front has just set this pin, so the run starts behind it, at index 1.
    RunDependents(pin, !list.empty() && IsEvaluatorOf(list.front(), code) ? 1 : 0);
    p.passing &= ~bit;
}

// Walks the pin's slots and sets its level; a changed pin passes the change on unless it is being passed on.
void Evaluate(uint32_t position)
{
    const std::vector<uint32_t>& w = g_SimPinProgram.words;
    // With w[position + 1] = 0x188 the pin is 0x188 - 0x180 = 8, which is port 1 bit 0.
    const int pin = static_cast<int>(w[position + 1] - kPinCodeFirstPin);
    uint32_t weak = 0;
    uint32_t result = 0;
    uint32_t slot = position + 2;
    // Slots only ever link forward, so the walk ends.
    for (;;) {
        const uint32_t value = w[slot];
        // Values 4, 5 and 6 end the walk, while pulls (1 and 2) are only remembered. Slots 2, 0, 4
        // give 4; slots 2, 1, 0 give 2, the earlier pull.
        if (value >= 3) {
            result = value;
            break;
        }
        if (value != 0 && weak == 0)
            weak = value;
        // A next position of 0 ends the chain, and the same test stops at any link that does not
        // lead forward.
        const uint32_t next = w[slot + 1];
        if (next <= slot)
            break;
        slot = next;
    }
    if (result == 0)
        result = weak;
    // This must follow the fallback to the pull. With slots 1 and 6 the result is 6 and becomes 0
    // here; converted earlier, it would look like "nothing found" and the pull would win.
    if (result == kPinSlotRelease)
        result = 0;
    const int before = SimGetPinState(pin);
    SimSetPinLevel(pin, static_cast<int>(result));
    // The states are compared, not the levels asked for, so an output pin that ignores its rules
    // passes nothing on.
    if (SimGetPinState(pin) != before)
        PassOn(pin);
}

void RunCopy(uint32_t position)
{
    std::vector<uint32_t>& w = g_SimPinProgram.words;
    // Pin states and slot values share their numbers, so a pulled source is copied as a pull and a
    // driven one as a drive; a floating source writes 0 and leaves the choice to the other slots.
    w[w[position + 2]] = static_cast<uint32_t>(SimGetPinState(static_cast<int>(w[position + 1] - kPinCodeFirstPin)));
    Evaluate(w[position + 3]);
}

void RunOperation(uint32_t position)
{
    PinStimulusProgram& p = g_SimPinProgram;
    std::vector<uint32_t>& w = p.words;
    switch (w[position] & kPinOpMask) {
    case kPinOpEvaluate:
        Evaluate(position);
        break;
    case kPinOpSet: {
        const int c = Condition(w[position + 1]);
        // The value sits above the operation byte: 0x402 is SET with value 4. Off clears the slot
        // so that other rules count again, and condition 0 leaves it as it was.
        if (c == 1)
            w[w[position + 2]] = w[position] >> 8;
        else if (c == 2)
            w[w[position + 2]] = 0;
        Evaluate(w[position + 3]);
        break;
    }
    case kPinOpCopy:
        RunCopy(position);
        break;
    case kPinOpFollow: {
        const int c = Condition(w[position + 1]);
        const uint32_t copy = position + 2;
        std::vector<uint32_t>& source = p.lists[w[copy + 1]];
        if (c == 1) {
            // While the condition is on, the embedded COPY stands in the source pin's list and so
            // runs on every change passed on from there. The search keeps a repeated "on" from
            // entering it twice; RunCopy then takes over the source's present state at once.
            if (std::find(source.begin(), source.end(), copy) == source.end())
                source.push_back(copy);
            RunCopy(copy);
        } else if (c == 2) {
            // Both steps are needed: out of the list, the copy no longer follows the source, and
            // clearing the slot withdraws the last value it copied.
            source.erase(std::remove(source.begin(), source.end(), copy), source.end());
            w[w[copy + 2]] = 0;
            Evaluate(w[copy + 3]);
        }
        break;
    }
    case kPinOpToggle:
        // Acts on the key-up state only, so one press and release flips the slot once: from 0 to
        // the value, and at the next release back to 0.
        if (p.state.load(std::memory_order_relaxed) == 2) {
            uint32_t& slot = w[w[position + 2]];
            slot = slot != 0 ? 0 : w[position + 1];
            Evaluate(w[position + 3]);
        }
        break;
    default:
        break;
    }
}

}  // namespace

// ---- pins ----------------------------------------------------------------------------------------------------------

void SimSetPinLevel(int pin, int level)
{
    if (pin < 0 || pin >= kSimPinCount)
        return;
    const uint32_t port = static_cast<uint32_t>(pin) >> 3;
    const uint32_t bit = static_cast<uint32_t>(pin) & 7;
    if (bit >= SimPortPinCount(port))
        return;
    const uint32_t mask = 1u << bit;
    uint32_t& cell = RegCell(kRegP0 + port);
    uint8_t& state = g_SimPinStates[pin];
    // The level asked for is dropped here, but the rule slots still hold it, so it takes effect
    // when the pin is evaluated again as an input.
    if ((PortMode(port) & mask) && (port != 0 || g_ChipRegisterModel.wideCore)) {
        // An output pin is what its latch drives, and reads so.
        if (g_SimSpecial.outputLatch[port] & mask) {
            state = kPinDrivenHigh;
            cell |= mask;
        } else {
            state = kPinDrivenLow;
            cell &= ~mask;
        }
        return;
    }
    switch (level) {
    case kPinPulledHigh:
    case kPinDrivenHigh:
        cell |= mask;
        state = static_cast<uint8_t>(level);
        return;
    case kPinPulledLow:
    case kPinDrivenLow:
        // The port bit is tested before it is cleared below, which makes this an edge: a pin that
        // already reads 0 and is set low again requests nothing.
        if (!g_ChipRegisterModel.wideCore && port == 0 && bit <= 2 && (cell & mask) && (RegCell(kRegInten) & mask) &&
            (SimWriteMaskOf(kRegIntrq) & mask)) {
            RegCell(kRegIntrq) |= mask;
            SimSignalAttention();
        }
        cell &= ~mask;
        state = static_cast<uint8_t>(level);
        return;
    default:
        if (PortPullUps(port) & mask) {
            cell |= mask;
            state = kPinPulledHigh;
        } else {
            state = kPinFloating;
        }
        return;
    }
}

int SimGetPinState(int pin)
{
    if (pin < 0 || pin >= kSimPinCount)
        return 0;
    return g_SimPinStates[pin];
}

// ---- the program ---------------------------------------------------------------------------------------------------

void SimClearPinProgram()
{
    PinStimulusProgram& p = g_SimPinProgram;
    p.state.store(0);
    p.words.clear();
    for (std::vector<uint32_t>& list : p.lists)
        list.clear();
    p.evaluators.clear();
    p.held.clear();
    p.pinEvent = 0;
    p.passing = 0;
    p.passes = 0;
    for (std::atomic<uint32_t>& entry : p.ring)
        entry.store(0);
    // Both indexes restart together with the emptied ring. The reader looks only at the entry
    // under its own index, so it would miss new keys if the writer started elsewhere.
    p.ringWrite = 0;
    p.ringRead = 0;
}

// ---- run time ------------------------------------------------------------------------------------------------------

void SimResetPinStimulus()
{
    PinStimulusProgram& p = g_SimPinProgram;
    if (!HasProgram())
        return;
    p.passes = 0;
    const std::vector<uint32_t> evaluators = p.evaluators;
    for (uint32_t position : evaluators)
        Evaluate(position);
    // Four calls of 16 pins cover pins 0 to 63. Unlike the evaluators above, they also release the
    // pins without rules and run dependents whose source did not change state.
    for (int first = 0; first < kPinProgramPins; first += 16)
        SimApplyPinStimulus(first, 0xFFFF);
}

void SimApplyPinStimulus(int first, uint32_t mask)
{
    PinStimulusProgram& p = g_SimPinProgram;
    if (first >= kPinProgramPins)
        return;
    // A set guard bit means this call comes from within a change being passed on, which must go on
    // using the same budget.
    if (p.passing == 0)
        p.passes = 0;
    for (int i = 0; i < 32; ++i) {
        const int pin = first + i;
        if (!(mask >> i & 1) || pin < 0)
            continue;
        if (pin >= kPinProgramPins)
            break;
        const uint32_t code = kPinCodeFirstPin + static_cast<uint32_t>(pin);
        const std::vector<uint32_t>& list = p.lists[code];
        if (!HasProgram() || list.empty()) {
            SimSetPinLevel(pin, 0);
            continue;
        }
        // The pin is guarded while its own rules run, and its dependents then follow once.
        const uint64_t bit = uint64_t{1} << pin;
        // If an outer call already guards the pin, the bit has to stay set afterwards; only the
        // call that set it clears it.
        const bool guarded = (p.passing & bit) != 0;
        p.passing |= bit;
        const bool evaluator = IsEvaluatorOf(list.front(), code);
        if (evaluator)
            Evaluate(list.front());
        else
            SimSetPinLevel(pin, 0);
        // Evaluate could not pass the change on while the guard was set, so the dependents run
        // here, whether or not the state changed.
        RunDependents(pin, evaluator ? 1 : 0);
        if (!guarded)
            p.passing &= ~bit;
    }
}

void SimOnPortChange(int port, uint32_t changed)
{
    if (port < 0 || port > 7)
        return;
    if (g_RunState.load(std::memory_order_relaxed) == kRunTrace) {
        // Forward replay takes the ports that the change left, as the trace kept them.
        const SimTraceState& t = g_SimTrace;
        if (t.direction == 1 && t.cursor != t.head &&
            (g_SimTraceRing[t.cursor + 2] & kSimTraceKindMask) == kSimTraceAfter)
            SimTraceRestorePorts(1);
        return;
    }
    // Port 3 with changed bits 0x05 applies pins 24 and 26.
    SimApplyPinStimulus(port * 8, changed & 0xFF);
    if (g_RunState.load(std::memory_order_relaxed) == kRunHaltStopped && SimPortWakeUpPending()) {
        SimWakeUp();
        AppSetRunState(kRunStopped);
    }
    if (g_TargetBusy.load(std::memory_order_relaxed) != 0)
        TracePorts(kSimTraceAfter);
}

int SimQueueStimulusKey(uint32_t key, uint32_t flags, uint32_t modifiers)
{
    PinStimulusProgram& p = g_SimPinProgram;
    if (!HasProgram() || g_TargetBusy.load() == 0)
        return 0;
    const bool up = (flags & kStimulusFlagKeyUp) != 0;
    // Comes before the check for letters and digits, so repeats of any key are taken, even of keys
    // that no rule uses.
    if ((flags & kStimulusFlagWasDown) && !up)
        return 1;
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    if (!letter && !digit)
        return 0;
    // The offsets keep the codes apart: 'A' (65) is 113 with Shift and 161 with Control, and the
    // highest, 'Z' with Control, is 186. Shift wins when both are held.
    uint32_t code = key;
    if (modifiers & kStimulusShift)
        code += 48;
    else if (modifiers & kStimulusControl)
        code += 96;
    if (p.lists[code].empty())
        return 0;
    std::atomic<uint32_t>& entry = p.ring[p.ringWrite];
    // An entry still pending at the write index means that all 32 are waiting. The new event is
    // then lost, yet the key still counts as taken.
    if ((entry.load(std::memory_order_acquire) & kStimulusKeyPending) == 0) {
        entry.store(code | kStimulusKeyPending | (up ? 0 : kStimulusKeyIsDown), std::memory_order_release);
        p.ringWrite = (p.ringWrite + 1) % kStimulusKeyRingSize;
    }
    return 1;
}

int SimStimulusKeyPending()
{
    const PinStimulusProgram& p = g_SimPinProgram;
    return (p.ring[p.ringRead].load(std::memory_order_acquire) & kStimulusKeyPending) != 0 ? 1 : 0;
}

void SimProcessStimulusKey()
{
    PinStimulusProgram& p = g_SimPinProgram;
    std::atomic<uint32_t>& slot = p.ring[p.ringRead];
    const uint32_t entry = slot.load(std::memory_order_acquire);
    if ((entry & kStimulusKeyPending) == 0)
        return;
    // The entry is given back before its rules run, so the writer can reuse it meanwhile; the work
    // below uses the local copy.
    slot.store(0, std::memory_order_release);
    p.ringRead = (p.ringRead + 1) % kStimulusKeyRingSize;

    p.passes = 0;
    const uint32_t code = entry & (kPinCodeCount - 1);
    const bool down = (entry & kStimulusKeyIsDown) != 0;
    // Set before the rules run, because key conditions and TOGGLE read the direction of the key
    // from it.
    p.state.store(down ? 1 : 2);
    const auto held = std::find(p.held.begin(), p.held.end(), code);
    if (down) {
        if (held != p.held.end())
            return;
        p.held.push_back(code);
    } else {
        if (held == p.held.end())
            return;
        p.held.erase(held);
    }
    if (!p.lists[code].empty()) {
        TracePorts(kSimTraceBefore);
        RunList(p.lists[code], 0);
        TracePorts(kSimTraceAfter);
    }
    if (g_RunState.load(std::memory_order_relaxed) == kRunHalted && SimPortWakeUpPending()) {
        SimWakeUp();
        AppSetRunState(kRunRunning);
    }
}

void SimReleaseHeldKeys()
{
    PinStimulusProgram& p = g_SimPinProgram;
    if (p.held.empty() || !HasProgram())
        return;
    p.passes = 0;
    TracePorts(kSimTraceBefore);
    // With state 2 each held key's list runs as for a key-up. The held list is emptied afterwards,
    // so a real key-up that arrives later finds nothing to release.
    p.state.store(2);
    const std::vector<uint32_t> held = p.held;
    for (uint32_t code : held)
        RunList(p.lists[code], 0);
    TracePorts(kSimTraceAfter);
    p.held.clear();
}

// Sets the pointers only; no pin changes until one of these routines is called.
void SimInstallPinStimulusHooks()
{
    g_SimPeripheralHooks.portChanged = &SimOnPortChange;
    g_SimRunHooks.stimulusKeyPending = &SimStimulusKeyPending;
    g_SimRunHooks.processStimulusKey = &SimProcessStimulusKey;
    g_SimRunHooks.releaseHeldKeys = &SimReleaseHeldKeys;
    g_SimRunHooks.resetPinStimulus = &SimResetPinStimulus;
}
