// The trace ring and back-step: every executed instruction appends one record of what is needed to undo it, so
// that the debugger can step backward through the ring (undo) and forward again (replay by re-execution) while the
// run state is "/Trace". Replay begins with the first backward step and ends when forward replay reaches the
// newest record; the run state from before then comes back.
//
// A record is three words. A normal record: the PC of the instruction, the value undo restores, and a flags word
// (cycle count << 24 | PFLAG << 16 | INTRQ << 8 | GIE, with two marks in the low bits below). A special record:
// two payload words and its kind (1 state before: ports, the shadow bank or registers 0x80-0x87; 2 ports after a
// stimulus change; 4 a timer compare match) in the third word, whose low three bits are 0 for a normal record.
//
// During replay nothing is ever written into the ring: the re-executed instructions' records only move the
// cursor past the records they wrote the first time. A backward walk never reads a record that is not valid any
// more (before the first record of a ring that has not wrapped, or overwritten in one that has).
#pragma once

#include <cstdint>

#include "sim/sim_state.h"

// ---- the ring ------------------------------------------------------------------------------------------------------
constexpr uint32_t kSimTraceWords = 0x3000;           // 4,096 records of three words
constexpr uint32_t kSimTraceRecordWords = 3;
constexpr uint32_t kSimTraceRecords = kSimTraceWords / kSimTraceRecordWords;
// Records of a wrapped ring that a position never offers (the oldest ones).
constexpr uint32_t kSimTraceMargin = 8;

// Kinds of special records (the low three bits of word 2).
enum SimTraceKind : uint32_t {
    kSimTraceNormal = 0,
    kSimTraceBefore = 1,   // state before: P0-P3 in word 0 and P4-P7 in word 1, or the PUSH/POP bank
    kSimTraceAfter = 2,    // ports after a stimulus change
    kSimTraceCompare = 4,  // a timer compare match: word 0 the match bits (1 TC1, 2 TC0)
};
constexpr uint32_t kSimTraceKindMask = 7;
// Marks of a normal record's flags word (bits 0-6 are free beside GIE in bit 7).
constexpr uint32_t kSimTraceInterruptEntry = 0x40;  // the record is an interrupt entry, not an instruction
constexpr uint32_t kSimTraceBankZero = 0x20;        // no RAM bank was selected when the instruction ran

extern uint32_t g_SimTraceRing[kSimTraceWords];

struct SimTraceState {
    uint32_t head = 0;       // where the next record goes (in words, a multiple of 3)
    uint32_t cursor = 0;     // the replay position; equal to head outside replay
    uint32_t wrapped = 0;    // the ring has been filled once
    uint32_t direction = 1;  // 1 forward, 0 backward
    int savedRunState = 0;   // the run state before replay began
    uint32_t undoFlags = 0;  // the flags word of the record being undone
    uint32_t undoSaved = 0;  // its saved value
    uint32_t lastSpecial[3] = {};  // the last special record read backward
};
extern SimTraceState g_SimTrace;

// Installs the trace into execution (the appends, the interrupt-entry mark, the undo hook) and into the chip
// reset (the ring emptied).
void SimInstallTraceHooks();

// The ring emptied: head = cursor = 0, not wrapped.
void SimTraceReset();

// 1 while replaying (the cursor is not at the newest record).
inline int SimTraceReplaying()
{
    return g_SimTrace.cursor != g_SimTrace.head ? 1 : 0;
}

// ---- appends ---------------------------------------------------------------------------------------------------
// The flags word of a normal record for the instruction about to run.
// Its part that only a register write or a timer's request changes: INTRQ << 8, GIE and the no-bank mark.
inline __attribute__((always_inline)) uint32_t SimTraceSlowFlags()
{
    // The cells hold bytes in their low 8 bits.
    const uint32_t intrq = static_cast<uint8_t>(g_SimRam[kRegIntrq]);
    const uint32_t gie = static_cast<uint8_t>(g_SimRam[kRegStkp]) & kStkpGie;
    return intrq << 8 | gie | (g_SimCpu.bankOffset == 0 ? kSimTraceBankZero : 0);
}
// The rest: cycle count << 24 | PFLAG << 16.
inline __attribute__((always_inline)) uint32_t SimTraceFlagsWord(uint32_t slowFlags)
{
    return g_SimCpu.cycleCount << 24 | static_cast<uint32_t>(static_cast<uint8_t>(g_SimRam[kRegPflag])) << 16 |
           slowFlags;
}
inline __attribute__((always_inline)) uint32_t SimTraceFlagsWord()
{
    return SimTraceFlagsWord(SimTraceSlowFlags());
}
// A record written at the head (outside replay).
inline __attribute__((always_inline)) void SimTraceWrite(uint32_t word0, uint32_t word1, uint32_t word2)
{
    SimTraceState& t = g_SimTrace;
    uint32_t* r = &g_SimTraceRing[t.head];
    r[0] = word0;
    r[1] = word1;
    r[2] = word2;
    uint32_t head = t.head + kSimTraceRecordWords;
    if (head >= kSimTraceWords) {
        head = 0;
        t.wrapped = 1;
    }
    t.head = head;
    t.cursor = head;
}
// A normal record with the value undo needs; in replay only the cursor moves.
void SimTraceAppendStep(uint32_t saved);
// A special record; in replay the cursor moves past the record only when it is a record of that kind (the one
// the instruction wrote the first time), otherwise nothing happens.
void SimTraceAppendSpecial(uint32_t word0, uint32_t word1, uint32_t kind);
// The write instructions' record: the old value of g_SimCpu.currentCell; for a port or port-mode write first a
// record of the ports, and for a port's data register the port's output latch in bits 8-15; `extra` is added (the
// exchanges keep the old A there, at kSimTraceExchangeShift).
void SimTraceSaveCell(uint32_t extra);
// A special record of P0-P7 with the kind.
void SimTraceSavePorts(uint32_t kind);
// Marks the record just appended as an interrupt entry (outside replay).
void SimTraceMarkInterruptEntry();

// ---- reading -----------------------------------------------------------------------------------------------------
// Reads the record at the cursor and moves past it (direction 1), or the one before the cursor and moves back
// over it (direction 0). words gets the three words.
void SimTraceReadRecord(uint32_t direction, uint32_t words[3]);
// Reads a port record in the direction and writes P0-P7 from it; nothing when the record there is not a port
// record (of kind 1 or 2).
void SimTraceRestorePorts(uint32_t direction);

// ---- replay ------------------------------------------------------------------------------------------------------
// One instruction forward (re-executed) or back (undone). Each does nothing when it cannot move.
void SimTraceForward();
void SimTraceBackward();
// The trace commands: up to n steps forward (direction 1) or back (0), framed as a run.
void SimTraceStepCommand(int direction, int n);
// position << 16 | count: count is the number of records offered (4,088 once the ring has wrapped), position the
// replay position in 0..count (count at the newest record). 0 outside a debugger-mode session.
uint32_t SimTraceGetPosition();
// 1 when a step in the direction is possible.
int SimTraceCanReplay(int direction);

// The replay run routines: the simulator target's trace playback of the debugger's run commands.
void SimTraceStepInto();
void SimTraceStepOver();
void SimTraceStepOut();
void SimTraceGo();
void SimTraceRunToCursor();

// ---- undo --------------------------------------------------------------------------------------------------------
// The undo hook: takes back the instruction `word` at the restored PC with the saved value and flags of its
// record (g_SimTrace.undoSaved, g_SimTrace.undoFlags): its cycles, its register or cell, the stack.
void SimUndoInstruction(uint32_t word);

// ---- the run's checkpoint ----------------------------------------------------------------------------------------
// What one step can change of the ring: the positions and the records at the head that the step may overwrite.
constexpr uint32_t kSimTraceMarkRecords = 8;
struct SimTraceMark {
    uint32_t head = 0;
    uint32_t cursor = 0;
    uint32_t wrapped = 0;
    uint32_t words[kSimTraceMarkRecords * kSimTraceRecordWords] = {};
};
void SimTraceKeepMark(SimTraceMark& mark);
void SimTraceReturnToMark(const SimTraceMark& mark);
