/*
 * Records what each simulated step changed in a ring of fixed-size records, and replays that
 * record backward and forward for the debugger. The execution core appends through installed hooks
 * while the cursor equals the head. A backward step moves the cursor away from the head, switches
 * the run state to kRunTrace and hands the saved words to the undo hook. A forward step executes
 * the instruction again, and the same append hooks then advance the cursor over the existing
 * records instead of writing. When the cursor reaches the head again, the run state from before
 * the replay returns.
 */
#include "sim/sim_trace.h"

#include <cstring>

#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/sim_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"

// A step's record holds the PC, the saved cell data and a flags word. Special records keep their
// own data in the first two words, and the third word of both carries the kind.
uint32_t g_SimTraceRing[kSimTraceWords];
SimTraceState g_SimTrace;

namespace {

constexpr uint32_t kPortRegisters = 8;

inline uint32_t Next(uint32_t index)
{
    index += kSimTraceRecordWords;
    return index >= kSimTraceWords ? 0 : index;
}

// The predecessor of index 0 is the last record of the ring, so a wrapped ring can be walked
// backward across its end.
inline uint32_t Prev(uint32_t index)
{
    return index == 0 ? kSimTraceWords - kSimTraceRecordWords : index - kSimTraceRecordWords;
}

inline uint32_t KindAt(uint32_t index)
{
    return g_SimTraceRing[index + 2] & kSimTraceKindMask;
}

// The valid records before the cursor: from the first record of a ring that has not wrapped, or from the oldest
// record (at the head) of one that has.
uint32_t RecordsBehindCursor()
{
    const SimTraceState& t = g_SimTrace;
    if (!t.wrapped)
        return t.cursor / kSimTraceRecordWords;
    // Equal cursor and head give 0 words here, which in a wrapped ring means that every record
    // lies behind the cursor, not none. A backward step must therefore never bring the cursor
    // round to the head.
    const uint32_t words = (t.cursor + kSimTraceWords - t.head) % kSimTraceWords;
    return words == 0 ? kSimTraceRecords : words / kSimTraceRecordWords;
}

// The first register goes into the lowest byte: values 0x12, 0x34, 0, 0 pack to 0x00003412.
// SimTraceRestorePorts unpacks in the same order.
inline uint32_t PackPorts(uint32_t first)
{
    uint32_t packed = 0;
    for (uint32_t i = 0; i < 4; ++i)
        packed |= (g_SimRam[first + i] & 0xFF) << (8 * i);
    return packed;
}

inline bool IsPushOrPop(uint32_t word)
{
    const SimOpcodeHandler handler = k_SimOpcodeHandlers[word >> 8];
    return handler == &SimOpPush || handler == &SimOpPop;
}

// A PC on the wide core has 18 bits, so the address is checked before the table is read; beyond
// the table the word is 0.
inline uint32_t CodeWordAt(uint32_t pc)
{
    return pc < kCodeAddressCount ? g_CodeWords[pc] : 0;
}

// The records that the next backward step reads (the special records after the instruction's record, the record
// itself and a state-before record in front of it), or 0 when they are not all valid. In a wrapped ring at least
// one record stays behind, so that the cursor never comes round to the head.
uint32_t BackwardStepRecords()
{
    const SimTraceState& t = g_SimTrace;
    const uint32_t available = RecordsBehindCursor();
    uint32_t index = t.cursor;
    uint32_t n = 0;
    // Counts back through the special records up to and including the step's own. Before, step,
    // compare with the cursor behind them gives n = 2 here, and the state-before record in front
    // makes it 3.
    do {
        if (n >= available)
            return 0;
        index = Prev(index);
        ++n;
    } while (KindAt(index) != kSimTraceNormal);

    // A marked record stands for an interrupt entry, so the word at its PC was not executed, and a
    // PUSH or POP found there needs no state-before record.
    const bool interrupt = (g_SimTraceRing[index + 2] & kSimTraceInterruptEntry) != 0;
    const bool needsBefore = !interrupt && IsPushOrPop(CodeWordAt(g_SimTraceRing[index]));
    if (n < available) {
        if (KindAt(Prev(index)) == kSimTraceBefore)
            ++n;
        else if (needsBefore)
            return 0;
    } else if (t.wrapped || needsBefore) {
        // The record is the oldest: in a wrapped ring the record of its state before may have been overwritten.
        return 0;
    }
    if (t.wrapped && n >= available)
        return 0;
    return n;
}

// Leaving kRunTrace is also what ends the loop of ReplayRun, which tests the run state after each
// step.
void EndReplay()
{
    AppSetRunState(g_SimTrace.savedRunState);
}

inline bool StopRequested()
{
    return g_StopRequest.load(std::memory_order_relaxed) != 0;
}

inline const AddressSourceRecord& RecordAt(uint32_t pc)
{
    return *ImgGetSourceRecord(pc);
}

inline bool Replaying()
{
    return g_RunState.load(std::memory_order_relaxed) == kRunTrace;
}

// A replay run: SimTraceForward until `stop` says so after a step, the replay ended, or a stop was requested.
template <class Stop>
void ReplayRun(Stop stop)
{
    SimRunBegin();
    do {
        SimTraceForward();
        if (stop())
            break;
    } while (Replaying() && !StopRequested());
    SimRunEnd();
}

}  // namespace

// ---- installation and reset --------------------------------------------------------------------------------------

void SimInstallTraceHooks()
{
    SimExecHooks& exec = g_SimExecHooks;
    exec.traceAppendStep = &SimTraceAppendStep;
    exec.traceSaveCell = &SimTraceSaveCell;
    exec.traceAppendSpecial = &SimTraceAppendSpecial;
    exec.traceMarkInterruptEntry = &SimTraceMarkInterruptEntry;
    exec.undoInstruction = &SimUndoInstruction;
    g_SimChipHooks.undo = &SimUndoInstruction;
    g_SimRunHooks.resetTraceRing = &SimTraceReset;
}

void SimTraceReset()
{
    // Cleared whole, so that nothing of an earlier session can ever be read as a record.
    std::memset(g_SimTraceRing, 0, sizeof g_SimTraceRing);
    g_SimTrace = SimTraceState{};
}

// ---- appends -----------------------------------------------------------------------------------------------------

void SimTraceAppendStep(uint32_t saved)
{
    // During replay the instruction's record already exists, so the call only consumes it. Writing
    // here would overwrite history that lies ahead of the cursor.
    SimTraceState& t = g_SimTrace;
    if (t.cursor != t.head) {
        t.cursor = Next(t.cursor);
        return;
    }
    SimTraceWrite(g_SimCpu.pc, saved, SimTraceFlagsWord());
}

void SimTraceAppendSpecial(uint32_t word0, uint32_t word1, uint32_t kind)
{
    SimTraceState& t = g_SimTrace;
    if (t.cursor != t.head) {
        // During replay the cursor moves only over a record of the same kind. With a different
        // kind it stays, so that the step's own record is not skipped.
        if (KindAt(t.cursor) == (kind & kSimTraceKindMask))
            t.cursor = Next(t.cursor);
        return;
    }
    SimTraceWrite(word0, word1, kind & kSimTraceKindMask);
}

void SimTraceSaveCell(uint32_t extra)
{
    const SimCpuState& cpu = g_SimCpu;
    uint32_t saved = (*cpu.currentCell & 0xFF) | extra;
    // A port write changes more than one cell, so all eight port registers are saved first. Their
    // record must precede the step's record, because BackwardStepRecords looks for it there.
    if (cpu.portWriteFlag) {
        SimTraceSavePorts(kSimTraceBefore);
        // When the written cell is the port hold cell, the port's output latch is saved too, in
        // bits 8-15 above the cell's own byte.
        if (cpu.currentCell == &g_SimSpecial.portHold)
            saved += (g_SimSpecial.outputLatch[g_SimSpecial.portHoldPort & 7] & 0xFF) << 8;
    }
    SimTraceAppendStep(saved);
}

void SimTraceSavePorts(uint32_t kind)
{
    SimTraceAppendSpecial(PackPorts(kRegP0), PackPorts(kRegP0 + 4), kind);
}

void SimTraceMarkInterruptEntry()
{
    const SimTraceState& t = g_SimTrace;
    // The flag goes on the newest record, just before the head. Nothing is marked during replay,
    // where the mark is already in the ring, or while the ring is empty. A wrapped ring with head
    // 0 is not empty: its newest record is the last one.
    if (t.cursor != t.head || (t.head == 0 && !t.wrapped))
        return;
    g_SimTraceRing[Prev(t.head) + 2] |= kSimTraceInterruptEntry;
}

// ---- reading -----------------------------------------------------------------------------------------------------

void SimTraceReadRecord(uint32_t direction, uint32_t words[3])
{
    // Forward reads the record at the cursor and then advances; backward retreats first and then
    // reads. One call in each direction thus returns the same record and leaves the cursor where
    // it was. The bounds are not checked here, so the caller must know that a record exists.
    SimTraceState& t = g_SimTrace;
    uint32_t index;
    if (direction) {
        index = t.cursor;
        t.cursor = Next(t.cursor);
    } else {
        index = Prev(t.cursor);
        t.cursor = index;
    }
    std::memcpy(words, &g_SimTraceRing[index], 3 * sizeof words[0]);
}

void SimTraceRestorePorts(uint32_t direction)
{
    const SimTraceState& t = g_SimTrace;
    // The cursor moves only if the adjacent record holds ports; otherwise both the cursor and the
    // port registers stay as they are.
    if (direction ? t.cursor == t.head : RecordsBehindCursor() == 0)
        return;
    const uint32_t kind = KindAt(direction ? t.cursor : Prev(t.cursor));
    if (kind != kSimTraceBefore && kind != kSimTraceAfter)
        return;
    uint32_t words[3];
    SimTraceReadRecord(direction, words);
    for (uint32_t i = 0; i < kPortRegisters; ++i)
        g_SimRam[kRegP0 + i] = (words[i / 4] >> (8 * (i % 4))) & 0xFF;
}

// ---- one step ------------------------------------------------------------------------------------------------------

void SimTraceForward()
{
    SimTraceState& t = g_SimTrace;
    if (t.cursor == t.head)
        return;
    t.direction = 1;
    // Records of state before are consumed by the instruction's undo only; a compare record here belongs to no
    // instruction that replay runs (it came from a halted cycle). Ports after a stimulus change are applied.
    for (;;) {
        if (t.cursor == t.head) {
            EndReplay();
            return;
        }
        const uint32_t kind = KindAt(t.cursor);
        if (kind == kSimTraceNormal)
            break;
        if (kind == kSimTraceAfter)
            SimTraceRestorePorts(1);
        else
            t.cursor = Next(t.cursor);
    }
    g_SimCpu.previousPc = g_SimCpu.pc;
    // An interrupt entry is replayed by entering the interrupt again, not by executing the word at
    // the PC. Without that hook the record is skipped, as the replay would otherwise stay on it.
    if (g_SimTraceRing[t.cursor + 2] & kSimTraceInterruptEntry) {
        if (g_SimChipHooks.enterInterrupt)
            g_SimChipHooks.enterInterrupt();
        else
            t.cursor = Next(t.cursor);
    } else {
        SimExecuteInstruction();
    }
    if (t.cursor == t.head)
        EndReplay();
}

void SimTraceBackward()
{
    // All records of the step are checked before the first change, so a refused step leaves the
    // CPU, the ports and the cursor untouched.
    if (BackwardStepRecords() == 0)
        return;
    SimTraceState& t = g_SimTrace;
    SimCpuState& cpu = g_SimCpu;
    t.direction = 0;
    // Only the first step back from the live end saves the run state. A later one would save
    // kRunTrace itself, and the replay could then never end.
    if (t.cursor == t.head) {
        t.savedRunState = g_RunState.load();
        AppSetRunState(kRunTrace);
    }

    // The special records after the instruction's own: compare matches, ports after and before a stimulus change.
    std::memset(t.lastSpecial, 0, sizeof t.lastSpecial);
    uint32_t match = 0;
    for (;;) {
        const uint32_t kind = KindAt(Prev(t.cursor));
        if (kind == kSimTraceNormal)
            break;
        // Going backward, the ports come from the state-before record; a state-after record is
        // read and dropped.
        if (kind == kSimTraceBefore) {
            SimTraceRestorePorts(0);
            continue;
        }
        uint32_t words[3];
        SimTraceReadRecord(0, words);
        if (kind == kSimTraceCompare) {
            // The walk goes from newest to oldest, so lastSpecial ends with the oldest compare
            // record of the step, while match collects the first words of them all.
            std::memcpy(t.lastSpecial, words, sizeof t.lastSpecial);
            match |= words[0];
        }
    }

    cpu.previousPc = cpu.pc;
    uint32_t words[3];
    SimTraceReadRecord(0, words);
    t.undoFlags = words[2];
    t.undoSaved = words[1];
    // The flags word holds PFLAG in bits 16-23, INTRQ in bits 8-15 and GIE in bit 7: 0x00040180
    // gives PFLAG 0x04, INTRQ 0x01 and GIE set. PFLAG's post-write runs as well because
    // jumpPageBase derives from it. The other STKP bits are left alone here.
    g_SimRam[kRegPflag] = (words[2] >> 16) & 0xFF;
    SimAfterRamWrite(kRegPflag);
    g_SimRam[kRegIntrq] = (words[2] >> 8) & 0xFF;
    g_SimRam[kRegStkp] = (g_SimRam[kRegStkp] & ~kStkpGie) | (words[2] & kStkpGie);
    cpu.pc = words[0];

    // Taking an instruction back is no program action: whatever its write-backs report (an unmapped cell, a
    // read-only register) is no error of the run.
    const SimRunControl control = g_SimRunControl;
    const int stop = g_StopRequest.load();
    // The compare matches are visible to the undo hook only for this one call. The PC must already
    // be the instruction's own, since the word to undo is fetched from it.
    g_SimUntickCompareMatch = match;
    if (g_SimChipHooks.undo)
        g_SimChipHooks.undo(CodeWordAt(cpu.pc));
    g_SimUntickCompareMatch = 0;
    g_SimRunControl = control;
    g_StopRequest.store(stop);
}

// ---- commands and positions ----------------------------------------------------------------------------------------

void SimTraceStepCommand(int direction, int n)
{
    SimRunBegin();
    if (!direction)
        if (SimHost* host = SimCurrentHost())
            host->ClearRamAccessRing();
    if (g_IceAttached.load()) {
        if (SimHost* host = SimCurrentHost())
            host->StepEmulatorTrace(direction ? n : -n);
    } else {
        // The test is repeated before each step, so a count larger than the recorded history stops
        // at its end.
        for (int i = 0; i < n && SimTraceCanReplay(direction); ++i) {
            if (direction)
                SimTraceForward();
            else
                SimTraceBackward();
        }
    }
    SimRunEnd();
}

uint32_t SimTraceGetPosition()
{
    if (g_DebuggerMode.load() == 0)
        return 0;
    const SimTraceState& t = g_SimTrace;
    // The cursor's position is in the high half and the record count in the low half: record 5 of
    // 12 gives 0x0005000C.
    if (!t.wrapped)
        return (t.cursor / kSimTraceRecordWords) << 16 | (t.head / kSimTraceRecordWords);
    constexpr uint32_t count = kSimTraceRecords - kSimTraceMargin;
    uint32_t position = count;
    if (t.cursor != t.head) {
        const uint32_t behind = RecordsBehindCursor();
        // In a wrapped ring the oldest kSimTraceMargin records are not offered. The position
        // reaches 0 while they are still behind the cursor, and SimTraceCanReplay then refuses to
        // go further back.
        position = behind > kSimTraceMargin ? behind - kSimTraceMargin : 0;
        if (position > count)
            position = count;
    }
    return position << 16 | count;
}

int SimTraceCanReplay(int direction)
{
    if (g_DebuggerMode.load() == 0)
        return 0;
    if (direction)
        return SimTraceReplaying();
    return (SimTraceGetPosition() >> 16) > 0 && BackwardStepRecords() > 0 ? 1 : 0;
}

// ---- replay run routines -------------------------------------------------------------------------------------------

void SimTraceStepInto()
{
    SimRunBegin();
    SimTraceForward();
    SimRunEnd();
}

void SimTraceStepOver()
{
    SimRunControl& rc = g_SimRunControl;
    const AddressSourceRecord start = RecordAt(g_SimCpu.pc);
    rc.stepOverSameDepth = 1;
    ReplayRun([&] {
        // While the source record is still the starting one, the run goes on without testing
        // breakpoints. After that it stops at the starting depth, or at a breakpoint inside a
        // called routine.
        if (RecordAt(g_SimCpu.pc).Equals(start))
            return false;
        return rc.stepOverSameDepth == 1 || SimBreakTest();
    });
}

void SimTraceStepOut()
{
    SimRunControl& rc = g_SimRunControl;
    rc.stepOutDone = 0;
    // The depth must be taken before the first replayed step, since it is the level whose return
    // sets stepOutDone.
    rc.stepOutLevel = static_cast<int>(SimStackDepth());
    ReplayRun([&] { return SimBreakTest() || rc.stepOutDone != 0; });
}

void SimTraceGo()
{
    ReplayRun([] { return SimBreakTest(); });
}

void SimTraceRunToCursor()
{
    const AddressSourceRecord target = g_PcSourcePos;
    ReplayRun([&target] {
        if (SimBreakTest())
            return true;
        const AddressSourceRecord& record = RecordAt(g_SimCpu.pc);
        // Only line and file are compared, so any address belonging to the target line ends the
        // run.
        return record.line == target.line && record.file == target.file;
    });
}

// ---- the run's checkpoint ----------------------------------------------------------------------------------------

void SimTraceKeepMark(SimTraceMark& mark)
{
    const SimTraceState& t = g_SimTrace;
    mark.head = t.head;
    mark.cursor = t.cursor;
    mark.wrapped = t.wrapped;
    // The records from the head onward are the ones that the next appends overwrite, in a wrapped
    // ring the oldest history. Resetting the indexes alone would not bring them back.
    uint32_t index = t.head;
    for (uint32_t r = 0; r < kSimTraceMarkRecords; ++r, index = Next(index))
        std::memcpy(&mark.words[r * kSimTraceRecordWords], &g_SimTraceRing[index], kSimTraceRecordWords * 4);
}

void SimTraceReturnToMark(const SimTraceMark& mark)
{
    // The ring returns to its marked state only if at most kSimTraceMarkRecords records were
    // appended since the mark; those overwritten beyond that are not in it.
    SimTraceState& t = g_SimTrace;
    uint32_t index = mark.head;
    for (uint32_t r = 0; r < kSimTraceMarkRecords; ++r, index = Next(index))
        std::memcpy(&g_SimTraceRing[index], &mark.words[r * kSimTraceRecordWords], kSimTraceRecordWords * 4);
    t.head = mark.head;
    t.cursor = mark.cursor;
    t.wrapped = mark.wrapped;
}
