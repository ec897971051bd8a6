// The software E.V. board's run engine: the evaluation chip running the program in the code RAM, its start, halt
// and single steps, the cycle counter, the stepping window, the trace and the stop reasons (the header says what
// each command does to it).
#include <algorithm>

#include "ice/command/ice_t0_command.h"
#include "platform/clock.h"
#include "support/ice_ev_board_model.h"

namespace {

// The paced clock takes plain functions without a context argument, so PacedNow and PacedSleep
// find their model here; one model at a time can drive the paced wait.
IceEvBoardModel* g_PacedModel = nullptr;

constexpr uint16_t kBreakWord = 0x0010;
constexpr uint16_t kMovc = 0x0D00;
constexpr int kStkp = 0xDF;
constexpr int kStackBase = 224;
constexpr int kTableLow = 0x83;
constexpr int kTableHigh = 0x84;
constexpr int kMovcHigh = 0x82;
constexpr int kTraceEntries = 0x400;
constexpr int kTraceWrapped = 0x400;
constexpr int kCountsPerCycle = 4;
constexpr int64_t kMostPerAdvance = 10'000'000;  // a run never takes longer than this in one port access
// The board's control register 0x10: bit 2 stops on a read of the break word.
constexpr int kStopOnPattern = 4;
constexpr int kReasonPattern = 4;
// Family-17 registers of the stop record and the resume state.
enum : uint32_t { kRegA = 0x8000, kRegPcLoaded = 0x8001, kRegPcl = 0x8002, kRegPch = 0x8003, kRegFlags = 0x8005 };
enum : int { kStepOverCalls = 4, kStepOut = 0x0C, kStepNormal = 0x10, kClearCounter = 0x20, kClearTrace = 0x80 };

int64_t PacedNow()
{
    // Scales virtual microseconds to counter ticks: at 10 MHz the factor is 10, so 3 us read as 30
    // ticks.
    return g_PacedModel ? g_PacedModel->nowUs * (PerfFrequency() / 1'000'000) : 0;
}

void PacedSleep(int ms)
{
    if (g_PacedModel && ms > 0)
        g_PacedModel->nowUs += int64_t{ms} * 1000;
}

// Nibble d counts from the low end and reads 0 from count on: 0x1234 with count 4 gives 4, 3, 2,
// 1, then 0.
int NibbleOf(int64_t value, int d, int count) { return d < count ? static_cast<int>(value >> (4 * d) & 0x0F) : 0; }

}  // namespace

void IceEvBoardModel::UseVirtualPacedSleep()
{
    // Saved on the first call only; a repeated call would otherwise save the model's own
    // functions, and the restore would put those back.
    if (!pacedInstalled_) {
        savedPaced_ = g_IcePacedClock;
        pacedInstalled_ = true;
    }
    g_PacedModel = this;
    g_IcePacedClock = {PacedNow, PerfFrequency, PacedSleep};
}

void IceEvBoardModel::RestorePacedSleep()
{
    if (!pacedInstalled_)
        return;
    g_IcePacedClock = savedPaced_;
    g_PacedModel = nullptr;
    pacedInstalled_ = false;
}

void IceEvBoardModel::PutCode(uint32_t address, uint16_t word)
{
    // Writes the buffer directly, so the write-loss settings do not apply. Addresses wrap at its
    // size, which must not be 0: with 0x40000 bytes, word address 0x20000 lands on byte 0.
    buffer[(2 * address) % buffer.size()] = static_cast<uint8_t>(word & 0xFF);
    buffer[(2 * address + 1) % buffer.size()] = static_cast<uint8_t>(word >> 8);
}

// Returns false, with nibble untouched, when neither the latched command and phase nor the trace
// view selects a run-engine value.
bool IceEvBoardModel::RunNibble(int d, int* nibble) const
{
    if (command_ == 9 && phase_ == kIceCtlCommand) {
        *nibble = NibbleOf(pc, d, 4);
        return true;
    }
    if (command_ == 9 && phase_ == kIceCtlOp1 && (op1_ == 1 || op1_ == 0xC0)) {
        *nibble = NibbleOf(cycleCounter, d, 8);
        return true;
    }
    if (command_ == 10 && phase_ == kIceCtlCommand) {
        *nibble = NibbleOf(tracePosition, d, 4);
        return true;
    }
    if (command_ == 22 && phase_ == kIceCtlCommand) {
        *nibble = stopReasons & 0x0F;
        return true;
    }
    if (command_ < 0 && traceView_) {
        *nibble = NibbleOf(trace[traceIndex_ & (kTraceEntries - 1)], d, 4);
        return true;
    }
    return false;
}

void IceEvBoardModel::RunCommand()
{
    // A trace entry stays on show only until the next command other than 10.
    if (command_ != 10)
        traceView_ = false;
    SlotCommand();
    // Operands are low byte first: 0x34, 0x12, 0x01 give 0x11234.
    const int address = op1_ | op2_ << 8 | op3_ << 16;
    switch (command_) {
    case 7:
        if (!coreRuns)
            break;
        if (op1_ == 0)
            Start();
        else if (op1_ == 0x80)
            Halt();
        else if (op1_ == 0x0A && !family17) {
            // The PC is taken from the hand-over registers on every step, not carried on from the
            // last one. Halt afterwards renews the stop record even when a break word kept the
            // instruction from running.
            pc = ResumePc();
            ++stepped;
            StepInstruction();
            Halt();
        }
        break;
    case 9:
        if (op1_ == kClearCounter)
            cycleCounter = 0;
        else if (op1_ == kClearTrace)
            tracePosition = 0;
        else if (op1_ == kStepOverCalls || op1_ == kStepOut)
            stepMode = op1_;
        else if (op1_ == kStepNormal)
            stepMode = 0;
        break;
    case 10:
        traceView_ = true;
        traceIndex_ = op2_ | op3_ << 8;
        break;
    case 14:
    case 14 | 0x80:
        windowStart = static_cast<uint32_t>(address);
        windowArmed = command_ != 14;
        break;
    case 15:
        windowEnd = static_cast<uint32_t>(address);
        break;
    case 22:
        if (op2_ == 0)
            stopReasons = 0;  // the cycle that read them
        else if (op2_ == 0x10)
            controlFlags = op3_;
        else if (op2_ == 32 && op3_ == 12 && coreRuns && family17)
            Pulse();
        break;
    default:
        break;
    }
}

void IceEvBoardModel::Start()
{
    if (family17) {
        // The loaded mark is used up here, so a later start without a reload goes on from the
        // current PC.
        const auto loaded = boardBytes.find(kRegPcLoaded);
        if (loaded != boardBytes.end() && loaded->second == 0xFF) {
            pc = boardBytes[kRegPch] << 8 | boardBytes[kRegPcl];
            boardBytes.erase(loaded);
        }
    } else {
        pc = ResumePc();
    }
    halted = false;
    justStarted_ = true;
    // Time spent halted must not count as run time; without this, 500 ms of halt would owe 500000
    // instructions at the default rate.
    lastRunUs_ = nowUs;
    startLevel_ = StackLevel();
    ++started;
}

void IceEvBoardModel::Halt()
{
    halted = true;
    // The older boards' record is one past the PC, in 16 bits: 0x0123 gives 0x0124, 0xFFFF gives
    // 0.
    stopWords[2] = static_cast<uint16_t>((pc + 1) & 0xFFFF);
    boardWords[kRegPcl] = static_cast<uint16_t>(pc & 0xFF);
    boardWords[kRegPch] = static_cast<uint16_t>(pc >> 8 & 0xFF);
    boardWords[kRegA] = static_cast<uint16_t>(a & 0xFF);
    boardWords[kRegFlags] = 0;
}

void IceEvBoardModel::Pulse()
{
    // The first pulse after a reload only moves the PC and shows it in the stop record; the next
    // one executes.
    const auto loaded = boardBytes.find(kRegPcLoaded);
    if (loaded != boardBytes.end() && loaded->second == 0xFF) {
        pc = boardBytes[kRegPch] << 8 | boardBytes[kRegPcl];
        boardBytes.erase(loaded);
    } else {
        ++stepped;
        StepInstruction();
    }
    Halt();
}

int IceEvBoardModel::StepInstruction()
{
    // A break word returns before the trace, counters or PC change, so the core stays on its
    // address.
    const uint16_t word = CodeWord(static_cast<uint32_t>(pc));
    if (word == kBreakWord)
        return 0;
    int index = tracePosition & (kTraceEntries - 1);
    trace[index] = static_cast<uint16_t>(pc);
    ++index;
    // The position goes from 0x3FF to 0x400 (entry 0, wrapped), then to 0x401, and from 0x7FF back
    // to 0x400.
    tracePosition = index == kTraceEntries ? kTraceWrapped : (tracePosition & kTraceWrapped) | index;
    int cycles = 1;
    int next = pc + 1;
    const int level = StackLevel();
    if (word >= 0xC000) {
        // The return address goes to the current level before STKP drops: level 15 stores at 254
        // and 255 and leaves 14. The return raises the level first and so reads the same pair.
        // STKP's high four bits are kept.
        const int at = kStackBase + 2 * level;
        ram[at] = static_cast<uint8_t>(next & 0xFF);
        ram[at + 1] = static_cast<uint8_t>(next >> 8 & 0xFF);
        ram[kStkp] = static_cast<uint8_t>((ram[kStkp] & 0xF0) | ((level - 1) & 0x0F));
        next = word & 0x3FFF;
        cycles = 2;
    } else if (word >= 0x8000) {
        next = word & 0x3FFF;
        cycles = 2;
    } else if ((word & 0xFE00) == 0x0E00) {
        const int up = (level + 1) & 0x0F;
        ram[kStkp] = static_cast<uint8_t>((ram[kStkp] & 0xF0) | up);
        const int at = kStackBase + 2 * up;
        next = ram[at] | ram[at + 1] << 8;
        cycles = 2;
    } else if (word == kMovc) {
        // The low byte goes to A, the high byte to RAM 0x82. A break word read as data always
        // raises the reason; Advance decides by controlFlags whether it stops the run.
        const uint16_t value = CodeWord(static_cast<uint32_t>(ram[kTableLow] | ram[kTableHigh] << 8));
        a = value & 0xFF;
        ram[kMovcHigh] = static_cast<uint8_t>(value >> 8);
        if (value == kBreakWord)
            stopReasons |= kReasonPattern;
        cycles = 2;
    }
    pc = next & 0xFFFF;
    cycleCounter += static_cast<uint32_t>(kCountsPerCycle * cycles);
    ++executed;
    return 1;
}

void IceEvBoardModel::Advance()
{
    if (!coreRuns || halted || instructionsPerMs <= 0)
        return;
    const int64_t due = std::min((nowUs - lastRunUs_) * instructionsPerMs / 1000, kMostPerAdvance);
    if (due <= 0)
        return;
    // Moves on only by the time the due instructions take, so the remainder carries over: at 5 per
    // ms, 300 us owe one instruction, use 200 us and leave 100 us.
    lastRunUs_ += due * 1000 / instructionsPerMs;
    for (int64_t i = 0; i < due && !halted; ++i) {
        // An armed window matches the PC the core is about to run, but not the one it was started on.
        if (windowArmed && InWindow(pc) && !justStarted_) {
            Halt();
            break;
        }
        justStarted_ = false;
        // Must be read before the step, which moves the PC off the return.
        const bool wasReturn = (CodeWord(static_cast<uint32_t>(pc)) & 0xFE00) == 0x0E00;
        if (!StepInstruction()) {
            Halt();  // the break word
            break;
        }
        // Tested after the step, on the address about to run, so a slot on the start address does
        // not stop the run before its first instruction.
        if (SlotStop()) {
            Halt();
            break;
        }
        if ((stopReasons & kReasonPattern) && (controlFlags & kStopOnPattern)) {
            Halt();
            break;
        }
        if (stepMode == kStepOut) {
            // The stack grows downwards, so a higher level is further out: started on 14, a nested
            // return from 13 to 14 runs on, and the one to 15 halts.
            if (wasReturn && StackLevel() > startLevel_)
                Halt();
        } else if (!windowArmed && !InWindow(pc) && !(stepMode == kStepOverCalls && StackLevel() < startLevel_)) {
            // Stepping over a call started on level 15 runs on outside the window while the level
            // is 14 or lower. The default window holds every 16-bit PC, so a plain run never halts
            // here.
            Halt();
        }
    }
}
