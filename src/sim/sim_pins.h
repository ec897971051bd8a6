// The pins of the simulated chip and the stimulus that drives them: 64 pins (port x 8 + bit) whose levels the
// port registers read, set from the rules of a project's pin file (pin_file.h compiles them). Keys pressed while a
// run is in progress are queued by the user-interface thread and applied by the run thread between instructions;
// port writes of the program re-evaluate the pins that depend on them; the chip reset applies the rules' start
// state. Every stimulus change that a key makes is framed by two port records in the trace ring (before and
// after), so that a backward step takes it back and a forward step applies it again.
//
// Rule priority: the walk over a pin's rules takes the first driven or released value; pull values count only
// when no rule drives the pin, and then the earliest rule's pull wins, as the earliest rule wins among driven
// values. A pin that is pulled high (by a rule or by its port's pull-up register) reads 1.
//
// Dependent pins follow every change of the pins they depend on, whether a port write, a key or another
// dependency changed it. A pin is never re-entered while its own change is being passed on, so that two pins that
// copy each other (P10 from P11 and P11 from P10) settle instead of recursing; one event passes on at most
// kPinMaxPasses changes, however the rules are woven.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/register_effects.h"

// ---- pin states and levels ------------------------------------------------------------------------------------
enum SimPinState : uint8_t {
    kPinFloating = 0,
    kPinPulledHigh = 1,
    kPinPulledLow = 2,
    kPinDrivenHigh = 4,
    kPinDrivenLow = 5,
};

// Sets a pin's level (0 release, 1 pull high, 2 pull low, 4 drive high, 5 drive low). Pins beyond their port's
// pin count and pins 64 and above are ignored; an output pin follows its port's output latch instead (except the
// pins of port 0 on the standard core). A released pin is pulled high when its port's pull-up register has its
// bit set, else it floats and its port bit keeps its value. A falling level on P0.0-P0.2 of the standard core
// requests that pin's external interrupt when INTEN and INTRQ's write mask have its bit.
void SimSetPinLevel(int pin, int level);
// The pin's state (0 for pins 64 and above).
int SimGetPinState(int pin);

// ---- the compiled rule program --------------------------------------------------------------------------------
// Codes of the pin file's words: keys below 0x100 (letters and digits as their character code, Shift + 48,
// Control + 96, named keys), the sources and TRUE, and the pins from 0x180.
enum : uint32_t {
    kPinCodeVcc = 240,      // VCC, VDD: drive high
    kPinCodeVss = 241,      // drive low
    kPinCodePullHigh = 242, // PH
    kPinCodePullLow = 243,  // PL
    kPinCodeEnd = 244,      // release
    kPinCodeTrue = 245,     // condition: always
    kPinCodeFirstPin = 0x180,
};
constexpr uint32_t kPinCodeCount = 512;
constexpr int kPinProgramPins = kSimPinCount;
constexpr uint32_t kPinMaxPasses = 4096;

// The class word of a word: 4 plain, 5 inverted ('-' or '/'), 6 toggle ('^'), plus the kind.
enum : uint32_t {
    kPinClassPlain = 4,
    kPinClassInverted = 5,
    kPinClassToggle = 6,
    kPinClassPin = 0x10000,
    kPinClassKey = 0x20000,
    kPinClassSource = 0x40000,
    kPinClassPrefixMask = 0xFFFF,
    kPinClassKindMask = 0x70000,
};

// The operations of the program. A slot is a pair [value, next slot position] (0 ends a pin's chain); the
// evaluator of a pin is the position of its EVALUATE.
//   EVALUATE: op, pin code, slot value, next slot (the pin's first slot is part of its evaluator)
//   SET:      op | value << 8, class word, slot, evaluator
//   COPY:     op, source pin code, slot, evaluator
//   FOLLOW:   op, class word, then an embedded COPY (op, source pin code, slot, evaluator)
//   TOGGLE:   op, value, slot, evaluator
enum SimPinOperation : uint32_t {
    kPinOpEvaluate = 1,
    kPinOpSet = 2,
    kPinOpCopy = 3,
    kPinOpFollow = 4,
    kPinOpToggle = 5,
};
constexpr uint32_t kPinOpMask = 0xFF;
// The value of a slot that releases the pin whatever rules follow it (source END).
constexpr uint32_t kPinSlotRelease = 6;

// The key event ring between the user-interface thread (writer) and the run thread (reader).
constexpr uint32_t kStimulusKeyRingSize = 32;
constexpr uint32_t kStimulusKeyPending = 0x80000000u;
constexpr uint32_t kStimulusKeyIsDown = 0x40000000u;

struct PinStimulusProgram {
    std::vector<uint32_t> words;
    // Per code: the positions of the operations to run when that code's event happens. For a pin, its evaluator
    // first (when it has rules), then the operations that depend on it.
    std::array<std::vector<uint32_t>, kPinCodeCount> lists;
    // Every pin's evaluator, in the order the pins first appeared.
    std::vector<uint32_t> evaluators;
    // The key codes held down.
    std::vector<uint32_t> held;
    // 0 no program; 1 after compiling a rule, and while a key-down is processed; 2 while a key-up is processed.
    std::atomic<int> state{0};
    // The state of the pin whose change is being passed on: 1 high, 2 low, 0 other.
    int pinEvent = 0;
    // The pins whose change is being passed on (the cycle guard), and the changes passed on since the event
    // began: a web of rules whose changes would multiply stops passing them on after kPinMaxPasses.
    uint64_t passing = 0;
    uint32_t passes = 0;

    std::array<std::atomic<uint32_t>, kStimulusKeyRingSize> ring{};
    uint32_t ringWrite = 0;  // the user-interface thread's
    uint32_t ringRead = 0;   // the run thread's
};
extern PinStimulusProgram g_SimPinProgram;

// Empties the program, the key ring and the held keys; no program afterwards.
void SimClearPinProgram();

// ---- the stimulus at run time -------------------------------------------------------------------------------
// At the chip reset (after it): every evaluator runs, then every pin is applied.
void SimResetPinStimulus();
// Applies the rules to the pins first + i whose mask bit i is set: a pin without rules is released, a pin with
// rules evaluated, and the pins that depend on it follow its state.
void SimApplyPinStimulus(int first, uint32_t mask);
// The port and port-mode registers' post-writes: the changed pins re-evaluated (in forward trace replay the
// ports come from the trace instead); a pin that wakes the CPU in "H-Stop" makes the run state "Stop"; while a
// run is in progress the ports afterwards go into the trace.
void SimOnPortChange(int port, uint32_t changed);

// Key message flags (the high word of a key message's flags) and the modifiers held with the key.
enum : uint32_t {
    kStimulusFlagWasDown = 0x4000,  // the key was down before this message (an auto-repeat when not a key-up)
    kStimulusFlagKeyUp = 0x8000,    // the message is a key-up
};
enum : uint32_t {
    kStimulusShift = 1,
    kStimulusControl = 2,
};
// The key handler's call (user-interface thread), with the key's virtual-key code ('A'-'Z', '0'-'9' for letters
// and digits). Returns 1 when the key is taken (the caller then drops it): a repeated key-down while a program is
// loaded and a run is in progress, or a letter or digit (Shift + 48, else Control + 96) that has rules, queued
// unless the ring is full. 0 otherwise.
int SimQueueStimulusKey(uint32_t key, uint32_t flags, uint32_t modifiers = 0);
// 1 when the ring entry at the read index is pending.
int SimStimulusKeyPending();
// The run loops' step: the pending key event at the read index applied (a key-down of a held key and a key-up of
// a key not held do nothing); a pin that wakes the CPU in "Halt !" makes the run state "Run ..".
void SimProcessStimulusKey();
// At the end of Step Over, Step Out, Run to Cursor and Go: every held key released.
void SimReleaseHeldKeys();

// Installs the stimulus into the port registers and the run routines.
void SimInstallPinStimulusHooks();
