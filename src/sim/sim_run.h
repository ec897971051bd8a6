// The simulator's run routines: Step Into, Step Over, Step Out, Go, Run to Cursor and Break, the chip reset of a
// debug session, the per-step preparation, and the framing of every run (SimRunBegin, SimRunEnd) that the emulator
// link's runs share. They run on the debugger's run thread; the user-interface thread only sets g_StopRequest
// (Break) and reads the results after the run ended.
//
// A run that ends on an address without code stops with the PC of the instruction that went there. That
// instruction is taken back whole, so that stepping it again after the cause is fixed (a wrong PFLAG page, say)
// does not apply it twice: before each step that can leave the code (a jump, call or return, a write that may
// reach the PC registers, an interrupt entry, or a step whose next words have no code) the state it can change is
// kept, and the run's end restores it.
//
// Go takes its steps in a loop of its own with the instructions inline, specialised on the clock and the trace
// that are installed; the steps are those the other run loops take one at a time.
#pragma once

#include <cstdint>

// Services of the neighbouring simulator parts that the run routines call. Each may be left null: the run then
// does without (no pacing, no sound, no pin stimulus, no debug output, no trace).
struct SimRunHooks {
    void (*startPacing)() = nullptr;           // at every run's start and at the run clock's reset
    void (*paceStep)() = nullptr;              // one pacing step of a prepared step, by the pacing mode
    void (*paceHaltedCycle)() = nullptr;       // the pacing of a halted cycle
    void (*feedSound)() = nullptr;             // the sound sampler, while it is active
    void (*enableSound)(int on) = nullptr;     // sound output on while Go runs, off after
    int (*stimulusKeyPending)() = nullptr;     // 1 when a key event of the pin stimulus waits
    void (*processStimulusKey)() = nullptr;    // a pending key event of the pin stimulus, once per loop turn
    void (*releaseHeldKeys)() = nullptr;       // at the end of Step Over, Step Out, Run to Cursor and Go
    void (*resetPinStimulus)() = nullptr;      // after the chip reset
    void (*resetDebugOutput)() = nullptr;      // at a run's start: plot not started, no file, no dump position
    void (*closeDebugOutput)() = nullptr;      // at a run's end: the debug-output file closed when open
    void (*resetTraceRing)() = nullptr;        // at the chip reset: the trace ring emptied
};
extern SimRunHooks g_SimRunHooks;

// 1 when an instruction is to run now; 0 when the step was an interrupt entry, a halt cycle, or the run state
// lets nothing run.
int SimPrepareStep();

// Every run's frame: the stop flags cleared, the run state, the RAM snapshot, the debug output and the pacing;
// at the end the stop position settled (a hard error keeps the failing instruction current; a PC without code is
// taken back to the instruction that went there), the PC mirrored and the run state.
void SimRunBegin();
void SimRunEnd();

// The simulator's half of a debug-session reset: the run clock, the chip reset, the trace and the pin stimulus.
void SimResetChip();
// The cycle counter 0, the clock scaling reset, run state "Run ..", pacing started.
void SimResetRunClock();

// The run routines: the simulator target's live run commands.
void SimStepInto();
void SimStepOver();
void SimStepOut();
void SimGo();
// Go's loop without the run's frame: at most maxSteps steps, ending earlier where Go ends (a breakpoint, a stop).
// Returns the steps taken. Go runs it without a limit; the benchmarks measure it.
uint64_t SimGoSteps(uint64_t maxSteps);
void SimRunToCursor();
// The run loops' breakpoint test at the PC: a PC whose break byte is not the plain instruction start asks the
// debugger (the answer is kept as the run's breakpoint result). 1 to stop.
int SimBreakTest();

// Break: asks the running routine to stop.
void SimRequestStop();

// Carries the PC through code without a source line of its own (line markers 0xFFFFFFFF and 0xFFFFFFFE) to the
// next line that has one; only while a debug session is open.
void SimFinishStatement();

// The value formatting of the debugger's data tips: the value masked to the hex digits of its bit width (the high
// 16 bits of `size`); "%08X" of the whole value above 28 bits; the empty text for 0 bits. `text` holds at least 9
// characters.
void SimFormatHexByWidth(uint32_t value, uint32_t size, char* text);
