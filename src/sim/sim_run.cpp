#include "sim/sim_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/run_services.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

SimRunHooks g_SimRunHooks;

namespace {

constexpr uint32_t kLastCodeAddress = 0xFFFF;
constexpr uint8_t kRecordNoBreak = 3;

inline bool StopRequested()
{
    return g_StopRequest.load(std::memory_order_relaxed) != 0;
}

inline const AddressSourceRecord& RecordAt(uint32_t pc)
{
    return *ImgGetSourceRecord(pc);
}

// Whether an address holds code (an instruction or the second word of one).
inline bool HasCode(uint32_t address)
{
    return address <= kLastCodeAddress && RecordAt(address).IsMarked();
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

void SaveCheckpoint()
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
    k.ramCells = CheckpointRamCells();
    std::memcpy(k.ram, g_SimRam, k.ramCells * sizeof g_SimRam[0]);
    k.valid = true;
}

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
    g_RunState.store(k.runState);
    std::memcpy(g_SimRam, k.ram, k.ramCells * sizeof g_SimRam[0]);
    k.valid = false;
}

// Whether the next step may end where there is no code. A step that only moves on to the next word or skips one
// stays in code when both following words have code; anything that can go elsewhere does not.
bool StepMayLeaveCode()
{
    const uint32_t pc = g_SimCpu.pc;
    if (pc >= kLastCodeAddress - 1 || !HasCode(pc + 1) || !HasCode(pc + 2))
        return true;
    const uint32_t word = g_CodeWords[pc];
    const uint32_t opcode = word >> 8;
    // RET, RETI, SJMP, SCALL, RETLW, JMP and CALL.
    if (opcode == 0x0E || opcode == 0x0F || (opcode >= 0x3A && opcode <= 0x3F) || opcode >= 0x80)
        return true;
    // A write to PCL or PCH jumps; an indirect register may reach them.
    const uint32_t operand = word & 0xFF;
    if (operand == kRegPcl || operand == kRegPch || (operand >= kRegE5 && operand <= kRegAtYz))
        return true;
    return g_SimChipHooks.isInterruptPending && g_SimChipHooks.isInterruptPending() != 0;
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

// The breakpoint test: a PC whose break byte is not the plain instruction start asks the debugger. True to stop.
inline bool BreakTest()
{
    if (RecordAt(g_SimCpu.pc).state == kRecordNoBreak)
        return false;
    g_SimRunControl.breakpointResult = DbgShouldBreakAtPc();
    return g_SimRunControl.breakpointResult != 0;
}

inline void ReleaseHeldKeys()
{
    if (void (*release)() = g_SimRunHooks.releaseHeldKeys)
        release();
}

inline void StorePosition(const AddressSourceRecord& record)
{
    g_DbgCurrentPosition.line = record.line;
    g_DbgCurrentPosition.file = record.file;
}

}  // namespace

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

    const int state = g_RunState.load();
    if (state == kRunHaltStopped)
        AppSetRunState(kRunHalted);
    else if (state != kRunTrace)
        AppSetRunState(kRunRunning);

    DbgSnapshotRam();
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
        g_DbgCurrentPosition = DbgSourcePosition{};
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

    DbgMirrorPcToRam();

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
    SimRunBegin();
    g_SimCpu.previousPc = 0;
    SimResetRunClock();
    if (g_SimChipHooks.reset)
        g_SimChipHooks.reset();
    else
        SimResetRegisters();
    DbgResetSimTrace();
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
        do {
            Key();
            if (PrepareStep())
                Execute();
            if (RecordAt(g_SimCpu.pc).Equals(start))
                continue;
            if (rc.stepOverSameDepth == 1)
                break;
            if (BreakTest())
                break;
        } while (!StopRequested());
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimStepOut()
{
    SimRunBegin();
    SimRunControl& rc = g_SimRunControl;
    rc.stepOutDone = 0;
    rc.stepOutLevel = DbgGetStackDepth();
    if (PrepareStep()) {
        do {
            Key();
            if (PrepareStep())
                Execute();
            if (BreakTest())
                break;
        } while (rc.stepOutDone == 0 && !StopRequested());
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimRunToCursor()
{
    SimRunBegin();
    const DbgSourcePosition target = g_DbgCursorTarget;
    auto atTarget = [&target] {
        const AddressSourceRecord& record = RecordAt(g_SimCpu.pc);
        return record.line == target.line && record.file == target.file;
    };
    if (PrepareStep()) {
        do {
            Key();
            if (PrepareStep())
                Execute();
            if (BreakTest())
                break;
        } while (!atTarget() && !StopRequested());
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimGo()
{
    SimRunBegin();
    SimRunControl& rc = g_SimRunControl;
    g_SimGoFlag = 1;
    if (void (*sound)(int) = g_SimRunHooks.enableSound)
        sound(1);
    do {
        Key();
        if (PrepareStep())
            Execute();
        if (rc.breakpointResult)
            break;
        if (BreakTest())
            break;
    } while (!StopRequested());
    g_SimGoFlag = 0;
    if (void (*sound)(int) = g_SimRunHooks.enableSound)
        sound(0);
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
