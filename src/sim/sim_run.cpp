#include "sim/sim_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/sim_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_instructions.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"
#include "sim/sim_step_rules.h"
#include "sim/sim_trace.h"

SimRunHooks g_SimRunHooks;

using namespace sim_step;

HandlerTable sim_step::g_handlers;

namespace {

inline const AddressSourceRecord& RecordAt(uint32_t pc)
{
    return *ImgGetSourceRecord(pc);
}

// ---- the state a step can change ---------------------------------------------------------------------------------
// Kept before a step that may end where there is no code, and restored when the run ends there. It covers what an
// instruction, its cycles and its register side effects change in the simulator; files, the LCD thread and the
// emulator are outside it.
struct StepCheckpoint {
    bool valid = false;
    SimCpuState cpu;
    SimClockState clock;
    SimOscillatorState oscillator;
    SimClockPlan plan;
    uint32_t milliseconds = 0;
    SimSpecialState special;
    uint32_t shadow[8] = {};
    int intVector6 = 0;
    uint8_t pins[kSimPinCount] = {};
    int runState = 0;
    SimTraceMark trace;
    uint32_t ramCells = 0;          // cells 0 .. ramCells - 1 of the data memory are kept
    uint32_t ram[kSimRamCells] = {};
};
StepCheckpoint g_checkpoint;

// The data memory that a step can write: the RAM of the chip and the special registers (LCD RAM beyond the chip's
// RAM is display memory and is left as it is).
uint32_t CheckpointRamCells()
{
    const uint32_t ramSize = std::max<uint32_t>(ChipAttributes::RamSize, 0x100);
    return std::min<uint32_t>(ramSize, kSimRamCells);
}

}  // namespace

void sim_step::SaveCheckpoint()
{
    StepCheckpoint& k = g_checkpoint;
    k.cpu = g_SimCpu;
    k.clock = g_SimClock;
    k.oscillator = g_SimOscillator;
    k.plan = g_SimClockPlan;
    k.milliseconds = g_SimMilliseconds;
    k.special = g_SimSpecial;
    std::memcpy(k.shadow, g_SimShadowBank, sizeof k.shadow);
    k.intVector6 = g_SimIntVector6;
    std::memcpy(k.pins, g_SimPinStates, sizeof k.pins);
    k.runState = g_RunState.load(std::memory_order_relaxed);
    SimTraceKeepMark(k.trace);
    k.ramCells = CheckpointRamCells();
    std::memcpy(k.ram, g_SimRam, k.ramCells * sizeof g_SimRam[0]);
    k.valid = true;
}

void sim_step::DropCheckpoint()
{
    g_checkpoint.valid = false;
}

namespace {

void RestoreCheckpoint()
{
    StepCheckpoint& k = g_checkpoint;
    g_SimCpu = k.cpu;
    g_SimClock = k.clock;
    g_SimOscillator = k.oscillator;
    g_SimClockPlan = k.plan;
    g_SimMilliseconds = k.milliseconds;
    g_SimSpecial = k.special;
    std::memcpy(g_SimShadowBank, k.shadow, sizeof k.shadow);
    g_SimIntVector6 = k.intVector6;
    std::memcpy(g_SimPinStates, k.pins, sizeof k.pins);
    AppSetRunState(k.runState);
    SimTraceReturnToMark(k.trace);
    std::memcpy(g_SimRam, k.ram, k.ramCells * sizeof g_SimRam[0]);
    k.valid = false;
}

}  // namespace

void sim_step::RefreshHandlerTable()
{
    HandlerTable& t = g_handlers;
    if (t.builtFrom == k_SimOpcodeHandlers)
        return;
    t.builtFrom = k_SimOpcodeHandlers;
    for (int op = 0; op < kSimOpcodeCount; ++op) {
        t.kind[op] = HandlerKind::Other;
        t.leave[op] = Leave::Anywhere;
        for (const HandlerRow& row : k_HandlerRows) {
            if (row.handler == k_SimOpcodeHandlers[op]) {
                t.kind[op] = row.kind;
                t.leave[op] = row.leave;
                break;
            }
        }
    }
}

namespace {

inline bool InstructionMayLeaveCode(uint32_t pc, uint32_t word)
{
    switch (g_handlers.leave[word >> 8]) {
    case Leave::Next:
        return MayLeaveCode<Leave::Next>(g_SourceRecords, pc, word);
    case Leave::Skip:
        return MayLeaveCode<Leave::Skip>(g_SourceRecords, pc, word);
    case Leave::Write:
        return MayLeaveCode<Leave::Write>(g_SourceRecords, pc, word);
    case Leave::SkipWrite:
        return MayLeaveCode<Leave::SkipWrite>(g_SourceRecords, pc, word);
    case Leave::Jump:
        return MayLeaveCode<Leave::Jump>(g_SourceRecords, pc, word);
    case Leave::ShortJump:
        return MayLeaveCode<Leave::ShortJump>(g_SourceRecords, pc, word);
    case Leave::Return:
        return MayLeaveCode<Leave::Return>(g_SourceRecords, pc, word);
    case Leave::NopWord:
        return MayLeaveCode<Leave::NopWord>(g_SourceRecords, pc, word);
    case Leave::Anywhere:
        break;
    }
    return true;
}

// Whether the next step may end where there is no code: an interrupt entry goes to its vector, an instruction
// where its handler can take the PC.
bool StepMayLeaveCode()
{
    const uint32_t pc = g_SimCpu.pc;
    if (InterruptPending())
        return !HasCode(g_SimIntVector6 ? 6 : 8);
    if (pc > kLastCodeAddress)
        return true;
    return InstructionMayLeaveCode(pc, g_CodeWords[pc]);
}

// The preparation of a step, with the checkpoint when the step may leave the code.
inline int PrepareStep()
{
    if (StepMayLeaveCode())
        SaveCheckpoint();
    else
        g_checkpoint.valid = false;
    return SimPrepareStep();
}

// Executes the word at the PC.
inline void Execute()
{
    SimExecuteInstruction();
}

// A pending key event of the pin stimulus.
inline void Key()
{
    if (void (*key)() = g_SimRunHooks.processStimulusKey)
        key();
}

inline void ReleaseHeldKeys()
{
    if (void (*release)() = g_SimRunHooks.releaseHeldKeys)
        release();
}

inline void StorePosition(const AddressSourceRecord& record)
{
    g_PcSourcePos = record;
}

// What a run routine makes of the step it just took: go on to the next step without the breakpoint test, end the
// run, or take the breakpoint test.
enum class AfterStep { Continue, End, BreakTest };

// The loop of the run routines: each pass feeds a pending key of the pin stimulus, prepares and executes a step,
// asks `after` what the step means, and (unless told otherwise) stops at a breakpoint. It goes on while `more`
// holds and no stop was requested.
template <class After, class More>
void RunSteps(After after, More more)
{
    do {
        Key();
        if (PrepareStep())
            Execute();
        const AfterStep next = after();
        if (next == AfterStep::Continue)
            continue;
        if (next == AfterStep::End || BreakTest())
            break;
    } while (more() && !StopRequested());
}

constexpr auto kBreakTest = [] { return AfterStep::BreakTest; };
constexpr auto kAlways = [] { return true; };

}  // namespace

int SimBreakTest()
{
    if (RecordAt(g_SimCpu.pc).state == kRecordNoBreak)
        return 0;
    SimHost* host = SimCurrentHost();
    g_SimRunControl.breakpointResult = host ? host->ShouldBreakAtPc() : 1;
    return g_SimRunControl.breakpointResult != 0 ? 1 : 0;
}

// ---- preparation and framing ---------------------------------------------------------------------------------

int SimPrepareStep()
{
    g_SimCpu.previousPc = g_SimCpu.pc;
    if (g_SimChipHooks.isInterruptPending && g_SimChipHooks.isInterruptPending()) {
        if (g_SimChipHooks.enterInterrupt)
            g_SimChipHooks.enterInterrupt();
        return 0;
    }
    if (void (*feed)() = g_SimRunHooks.feedSound)
        feed();
    switch (g_RunState.load(std::memory_order_relaxed)) {
    case kRunIdle:
    case kRunStopped:
    case kRunHaltStopped:
        return 0;
    case kRunHalted:
        SimHaltStep();
        if (void (*pace)() = g_SimRunHooks.paceHaltedCycle)
            pace();
        return 0;
    default:
        if (void (*pace)() = g_SimRunHooks.paceStep)
            pace();
        return 1;
    }
}

void SimRunBegin()
{
    SimRunControl& rc = g_SimRunControl;
    rc.warningStop = 0;
    rc.errorStop = 0;
    rc.breakpointResult = 0;
    rc.stopReason = 0;
    g_checkpoint.valid = false;
    SimClockSync();
    RefreshHandlerTable();

    const int state = g_RunState.load();
    if (state == kRunHaltStopped)
        AppSetRunState(kRunHalted);
    else if (state != kRunTrace)
        AppSetRunState(kRunRunning);

    if (SimHost* host = SimCurrentHost())
        host->SnapshotRam();
    if (void (*reset)() = g_SimRunHooks.resetDebugOutput)
        reset();
    if (void (*start)() = g_SimRunHooks.startPacing)
        start();
}

void SimRunEnd()
{
    SimRunControl& rc = g_SimRunControl;
    SimCpuState& cpu = g_SimCpu;
    if (void (*close)() = g_SimRunHooks.closeDebugOutput)
        close();

    if (rc.errorStop) {
        g_PcSourcePos.Clear();
        cpu.pc = cpu.previousPc;
    } else if (!HasCode(cpu.pc)) {
        rc.noCodePc = cpu.pc;
        if (g_checkpoint.valid)
            RestoreCheckpoint();
        else
            cpu.pc = cpu.previousPc;
        g_StopRequest.store(1);
    } else {
        const AddressSourceRecord& record = RecordAt(cpu.pc);
        StorePosition(record);
        if (record.IsSpecialLine()) {
            g_StopRequest.store(0);
            SimFinishStatement();
        }
    }
    g_checkpoint.valid = false;
    // The debugger reads the counters once the run has ended.
    SimClockSync();

    if (SimHost* host = SimCurrentHost())
        host->MirrorPcToRam();

    const int state = g_RunState.load();
    if (state == kRunHalted)
        AppSetRunState(kRunHaltStopped);
    else if (state != kRunIdle && state != kRunTrace)
        AppSetRunState(kRunStopped);
}

void SimFinishStatement()
{
    if (!g_DebugSessionOpen.load())
        return;
    SimCpuState& cpu = g_SimCpu;
    for (;;) {
        const int state = g_RunState.load(std::memory_order_relaxed);
        if (state != kRunRunning && state != kRunTrace)
            break;
        if (cpu.pc > kLastCodeAddress || StopRequested())
            break;
        const AddressSourceRecord& record = RecordAt(cpu.pc);
        if (!record.IsCodeLine() || !record.IsSpecialLine())
            break;
        if (g_IceAttached.load()) {
            const uint32_t before = cpu.pc;
            if (void (*run)() = g_SimEmulatorLink.runToSourceLine)
                run();
            // An emulator that did not move would hold the run thread here for ever.
            if (cpu.pc == before)
                break;
        } else if (SimPrepareStep()) {
            Execute();
        }
    }
    if (cpu.pc <= kLastCodeAddress)
        StorePosition(RecordAt(cpu.pc));
}

// ---- reset ---------------------------------------------------------------------------------------------------------

void SimResetRunClock()
{
    g_SimCpu.cycleCount = 0;
    SimResetClockScaling();
    AppSetRunState(kRunRunning);
    if (void (*start)() = g_SimRunHooks.startPacing)
        start();
}

void SimResetChip()
{
    SimInstallClockHooks();
    SimInstallTraceHooks();
    SimRunBegin();
    g_SimCpu.previousPc = 0;
    SimResetRunClock();
    if (g_SimChipHooks.reset)
        g_SimChipHooks.reset();
    else
        SimResetRegisters();
    if (void (*resetRing)() = g_SimRunHooks.resetTraceRing)
        resetRing();
    if (SimHost* host = SimCurrentHost())
        host->ClearRamAccessRing();
    SimRunEnd();
    if (void (*reset)() = g_SimRunHooks.resetPinStimulus)
        reset();
}

// ---- run routines --------------------------------------------------------------------------------------------------

void SimStepInto()
{
    SimRunBegin();
    if (PrepareStep())
        Execute();
    SimRunEnd();
}

void SimStepOver()
{
    SimRunBegin();
    SimRunControl& rc = g_SimRunControl;
    const AddressSourceRecord start = RecordAt(g_SimCpu.pc);
    rc.stepOverSameDepth = 1;
    if (PrepareStep()) {
        RunSteps(
            [&] {
                if (RecordAt(g_SimCpu.pc).Equals(start))
                    return AfterStep::Continue;
                return rc.stepOverSameDepth == 1 ? AfterStep::End : AfterStep::BreakTest;
            },
            kAlways);
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimStepOut()
{
    SimRunBegin();
    SimRunControl& rc = g_SimRunControl;
    rc.stepOutDone = 0;
    rc.stepOutLevel = static_cast<int>(SimStackDepth());
    if (PrepareStep()) {
        RunSteps(kBreakTest, [&rc] { return rc.stepOutDone == 0; });
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimRunToCursor()
{
    SimRunBegin();
    const AddressSourceRecord target = g_PcSourcePos;
    auto atTarget = [&target] {
        const AddressSourceRecord& record = RecordAt(g_SimCpu.pc);
        return record.line == target.line && record.file == target.file;
    };
    if (PrepareStep()) {
        RunSteps(kBreakTest, [&atTarget] { return !atTarget(); });
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

uint64_t SimGoSteps(uint64_t maxSteps)
{
    RefreshHandlerTable();
    SimRunControl& rc = g_SimRunControl;
    uint64_t budget = maxSteps;
    while (budget > 0) {
        if (FusedUsable() && !StopRequested()) {
            const GoEnd end = RunFused(budget);
            if (end != GoEnd::Handover || budget == 0)
                break;
        }
        // The step of the other run loops.
        Key();
        if (PrepareStep())
            Execute();
        --budget;
        if (rc.breakpointResult)
            break;
        if (BreakTest())
            break;
        if (StopRequested())
            break;
    }
    return maxSteps - budget;
}

void SimGo()
{
    SimRunBegin();
    SimSetSoundEnabled(1);
    SimGoSteps(UINT64_MAX);
    SimSetSoundEnabled(0);
    ReleaseHeldKeys();
    SimRunEnd();
}

void SimRequestStop()
{
    g_StopRequest.store(1);
}

// ---- value formatting ----------------------------------------------------------------------------------------------

void SimFormatHexByWidth(uint32_t value, uint32_t size, char* text)
{
    if (size > 0x1CFFFF) {
        std::snprintf(text, 9, "%08X", static_cast<unsigned>(value));
        return;
    }
    const int digits = static_cast<int>(((size >> 16) + 3) / 4);
    if (digits == 0) {
        text[0] = '\0';
        return;
    }
    const uint32_t masked = value & ((uint32_t{1} << (4 * digits)) - 1);
    std::snprintf(text, 9, "%0*X", digits, static_cast<unsigned>(masked));
}
