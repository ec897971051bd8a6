// What the run loops share about a step: whether an address holds code, what each handler of the opcode map does
// to the PC (the Go loop dispatches on the handler's kind; a step keeps a checkpoint only when it may end where
// there is no code), the step's checkpoint, and the Go loop's entry (sim_go_loop.cpp). Only sim_run.cpp and the
// Go loop's files (sim_go_loop.cpp, sim_go_steps.h) include it.
#pragma once

#include <atomic>
#include <array>
#include <cstdint>

#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_instructions.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"

namespace sim_step {

constexpr uint32_t kLastCodeAddress = 0xFFFF;
constexpr uint8_t kRecordNoBreak = 3;

inline bool StopRequested()
{
    return g_StopRequest.load(std::memory_order_relaxed) != 0;
}

// Whether an address holds code (an instruction or the second word of one).
K7_SIM_INLINE bool HasCode(const AddressSourceRecord* records, uint32_t address)
{
    return address <= kLastCodeAddress && records[address].IsMarked();
}
K7_SIM_INLINE bool HasCode(uint32_t address)
{
    return HasCode(g_SourceRecords, address);
}

inline bool BreakTest()
{
    return SimBreakTest() != 0;
}

inline bool InterruptPending()
{
    return g_SimChipHooks.isInterruptPending && g_SimChipHooks.isInterruptPending() != 0;
}

// ---- what each handler does to the PC ----------------------------------------------------------------------------
// The Go loop dispatches on the handler's kind, and a step keeps a checkpoint only when it may end where there is
// no code: both are derived from the opcode map, again whenever the map has changed.
enum class HandlerKind : uint8_t {
    Invalid,
#define K7_SIM_KIND(name) name,
    K7_SIM_OPCODE_HANDLERS(K7_SIM_KIND)
#undef K7_SIM_KIND
    Other,  // a handler that is not one of the instruction set's
};

// Where a step of the handler can take the PC.
enum class Leave : uint8_t {
    Next,       // the next word
    Skip,       // the next word or the one after it
    Write,      // the next word, or anywhere when the operand is PCL, PCH or an indirect register
    SkipWrite,  // both of these
    Jump,       // the JMP/CALL target
    ShortJump,  // the SJMP/SCALL target
    Return,     // the address on top of the stack
    NopWord,    // a plain NOP the next word; a debug pseudo-instruction anywhere
    Anywhere,
};

struct HandlerRow {
    SimOpcodeHandler handler;
    HandlerKind kind;
    Leave leave;
};

inline constexpr HandlerRow k_HandlerRows[] = {
    {&SimInvalidOpcode, HandlerKind::Invalid, Leave::Next},
    {&SimOpNop, HandlerKind::Nop, Leave::NopWord},
    {&SimOpSmov, HandlerKind::Smov, Leave::Next},
    {&SimOpB0Xch, HandlerKind::B0Xch, Leave::Write},
    {&SimOpB0Add, HandlerKind::B0Add, Leave::Write},
    {&SimOpPush, HandlerKind::Push, Leave::Next},
    {&SimOpPop, HandlerKind::Pop, Leave::Next},
    {&SimOpCmprsAI, HandlerKind::CmprsAI, Leave::Skip},
    {&SimOpCmprsAM, HandlerKind::CmprsAM, Leave::Skip},
    {&SimOpRrc, HandlerKind::Rrc, Leave::Next},
    {&SimOpRrcm, HandlerKind::Rrcm, Leave::Write},
    {&SimOpRlc, HandlerKind::Rlc, Leave::Next},
    {&SimOpRlcm, HandlerKind::Rlcm, Leave::Write},
    {&SimOpDaa, HandlerKind::Daa, Leave::Next},
    {&SimOpMovc, HandlerKind::Movc, Leave::Next},
    {&SimOpRet, HandlerKind::Ret, Leave::Return},
    {&SimOpReti, HandlerKind::Reti, Leave::Return},
    {&SimOpAdcAM, HandlerKind::AdcAM, Leave::Next},
    {&SimOpAdcMA, HandlerKind::AdcMA, Leave::Write},
    {&SimOpAddAM, HandlerKind::AddAM, Leave::Next},
    {&SimOpAddMA, HandlerKind::AddMA, Leave::Write},
    {&SimOpAddAI, HandlerKind::AddAI, Leave::Next},
    {&SimOpIncs, HandlerKind::Incs, Leave::Skip},
    {&SimOpIncms, HandlerKind::Incms, Leave::SkipWrite},
    {&SimOpSwap, HandlerKind::Swap, Leave::Next},
    {&SimOpOrAM, HandlerKind::OrAM, Leave::Next},
    {&SimOpOrMA, HandlerKind::OrMA, Leave::Write},
    {&SimOpOrAI, HandlerKind::OrAI, Leave::Next},
    {&SimOpXorAM, HandlerKind::XorAM, Leave::Next},
    {&SimOpXorMA, HandlerKind::XorMA, Leave::Write},
    {&SimOpXorAI, HandlerKind::XorAI, Leave::Next},
    {&SimOpMovAM, HandlerKind::MovAM, Leave::Next},
    {&SimOpMovMA, HandlerKind::MovMA, Leave::Write},
    {&SimOpSbcAM, HandlerKind::SbcAM, Leave::Next},
    {&SimOpSbcMA, HandlerKind::SbcMA, Leave::Write},
    {&SimOpSubAM, HandlerKind::SubAM, Leave::Next},
    {&SimOpSubMA, HandlerKind::SubMA, Leave::Write},
    {&SimOpSubAI, HandlerKind::SubAI, Leave::Next},
    {&SimOpDecs, HandlerKind::Decs, Leave::Skip},
    {&SimOpDecms, HandlerKind::Decms, Leave::SkipWrite},
    {&SimOpSwapm, HandlerKind::Swapm, Leave::Write},
    {&SimOpAndAM, HandlerKind::AndAM, Leave::Next},
    {&SimOpAndMA, HandlerKind::AndMA, Leave::Write},
    {&SimOpAndAI, HandlerKind::AndAI, Leave::Next},
    {&SimOpClr, HandlerKind::Clr, Leave::Write},
    {&SimOpXch, HandlerKind::Xch, Leave::Write},
    {&SimOpMovAI, HandlerKind::MovAI, Leave::Next},
    {&SimOpB0MovAM, HandlerKind::B0MovAM, Leave::Next},
    {&SimOpB0MovMA, HandlerKind::B0MovMA, Leave::Write},
    {&SimOpB0MovMI, HandlerKind::B0MovMI, Leave::Next},  // registers 0x80-0x8F only
    {&SimOpMul, HandlerKind::Mul, Leave::Next},
    {&SimOpSjmp, HandlerKind::Sjmp, Leave::ShortJump},
    {&SimOpScall, HandlerKind::Scall, Leave::ShortJump},
    {&SimOpRetlw, HandlerKind::Retlw, Leave::Return},
    {&SimOpBclr, HandlerKind::Bclr, Leave::Write},
    {&SimOpBset, HandlerKind::Bset, Leave::Write},
    {&SimOpBts0, HandlerKind::Bts0, Leave::Skip},
    {&SimOpBts1, HandlerKind::Bts1, Leave::Skip},
    {&SimOpB0Bclr, HandlerKind::B0Bclr, Leave::Write},
    {&SimOpB0Bset, HandlerKind::B0Bset, Leave::Write},
    {&SimOpB0Bts0, HandlerKind::B0Bts0, Leave::Skip},
    {&SimOpB0Bts1, HandlerKind::B0Bts1, Leave::Skip},
    {&SimOpJmp, HandlerKind::Jmp, Leave::Jump},
    {&SimOpCall, HandlerKind::Call, Leave::Jump},
};

// The kind and leave class of each opcode, built from the opcode map (RefreshHandlerTable).
struct HandlerTable {
    std::array<SimOpcodeHandler, kSimOpcodeCount> builtFrom{};
    HandlerKind kind[kSimOpcodeCount] = {};
    Leave leave[kSimOpcodeCount] = {};
};
extern HandlerTable g_handlers;
void RefreshHandlerTable();

// The address a return would take, or -1 when it stops on an empty stack.
K7_SIM_INLINE int64_t ReturnTarget()
{
    const uint32_t stkp = g_SimRam[kRegStkp];
    if (!g_ChipRegisterModel.wideCore) {
        const uint32_t d = (stkp + 1) & 0x0F;
        if (d < 8)
            return -1;
        return (g_SimRam[0xE0 + 2 * d] & 0xFF) | (g_SimRam[0xE1 + 2 * d] & 0xFF) << 8;
    }
    const uint32_t d = (stkp + 1) & 7;
    return (g_SimRam[kRegStack + 2 * d] & 0xFF) | (g_SimRam[kRegStack + 1 + 2 * d] & 0xFF) << 8 |
           (g_SimRam[kRegStackHigh + d] & 3) << 16;
}

// PCL, PCH, E5 and the two indirect registers: one bit each in a mask from PCL on, so that the common operand (a RAM
// address below PCL) is decided by one comparison.
K7_SIM_INLINE bool ReachesPc(uint32_t word)
{
    constexpr uint32_t kMask = 1u << (kRegPcl - kRegPcl) | 1u << (kRegPch - kRegPcl) | 1u << (kRegE5 - kRegPcl) |
                               1u << (kRegAtHl - kRegPcl) | 1u << (kRegAtYz - kRegPcl);
    const uint32_t offset = (word & 0xFF) - kRegPcl;
    return offset <= kRegAtYz - kRegPcl && ((kMask >> offset) & 1) != 0;
}

// Whether executing `word` at `pc` with a handler of the leave class may end where there is no code.
template <Leave kLeave>
K7_SIM_INLINE bool MayLeaveCode(const AddressSourceRecord* records, uint64_t pc, uint32_t word)
{
    auto code = [records](uint32_t address) { return HasCode(records, address); };
    if constexpr (kLeave == Leave::Next)
        return !code(pc + 1);
    if constexpr (kLeave == Leave::Skip)
        return !code(pc + 1) || !code(pc + 2);
    if constexpr (kLeave == Leave::Write)
        return ReachesPc(word) || !code(pc + 1);
    if constexpr (kLeave == Leave::SkipWrite)
        return ReachesPc(word) || !code(pc + 1) || !code(pc + 2);
    if constexpr (kLeave == Leave::Jump)
        return !code((word & 0x3FFF) + g_SimCpu.jumpPageBase);
    if constexpr (kLeave == Leave::ShortJump)
        return !code(word & 0x1FF);
    if constexpr (kLeave == Leave::Return) {
        const int64_t target = ReturnTarget();
        return target >= 0 && !code(static_cast<uint32_t>(target));
    }
    if constexpr (kLeave == Leave::NopWord)
        return word != 0 || !code(pc + 1);
    return true;
}

// The leave class of a kind (as the rows give it).
constexpr Leave LeaveOf(HandlerKind kind)
{
    for (const HandlerRow& row : k_HandlerRows)
        if (row.kind == kind)
            return row.leave;
    return Leave::Anywhere;
}

// The checkpoint before a step that may leave the code: kept (valid until dropped or restored), or dropped before a
// step that cannot leave it.
void SaveCheckpoint();
void DropCheckpoint();

// ---- the Go loop (sim_go_loop.cpp) ---------------------------------------------------------------------------------
enum class GoEnd { Stop, Budget, Handover };
// The loop takes a running CPU without a pending interrupt, without a waiting key of the pin stimulus or the
// per-step service of the sound sampler, outside trace replay.
bool FusedUsable();
// Runs steps of Go's loop while the budget lasts: a stop (break, error, stop request), the budget's end, or a step
// that is the other loops' to take (the budget is what is left).
GoEnd RunFused(uint64_t& budget);

}  // namespace sim_step
