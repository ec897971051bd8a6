/*
 * Binds the shared instruction routines to one policy object, g_hooked, and exposes them as plain
 * functions that the opcode map can point at. Stack access and interrupt entry are thin wrappers
 * over the same routines, while the interrupt test, halt and wake-up work on g_SimRam directly.
 * SimDoDebugNop tells a debug marker from a plain NOP and moves the PC itself for a marker.
 */
#include "sim/sim_exec.h"

#include "sim/register_effects.h"
#include "sim/sim_clock.h"
#include "sim/sim_host.h"
#include "sim/sim_instructions.h"

namespace {

constexpr std::array<SimOpcodeHandler, kSimOpcodeCount> AllInvalid()
{
    std::array<SimOpcodeHandler, kSimOpcodeCount> map{};
    for (SimOpcodeHandler& entry : map)
        entry = SimInvalidOpcode;
    return map;
}

}  // namespace

// Filled at compile time, so SimExecuteInstruction, which calls an entry without a null test,
// finds a handler even before SimResetOpcodeMap has run.
constinit std::array<SimOpcodeHandler, kSimOpcodeCount> k_SimOpcodeHandlers = AllInvalid();
SimChipHooks g_SimChipHooks;
SimExecHooks g_SimExecHooks;
int g_SimGoFlag = 0;

using namespace sim_instructions;
using Hooked = HookedPolicy;
namespace {
Hooked g_hooked;
}

// ---- the map and the common tail ---------------------------------------------------------------------------------

// ---- stack -------------------------------------------------------------------------------------------------------

int SimPushReturnAddress(uint32_t address)
{
    return Push(g_hooked, address);
}

int32_t SimPopReturnAddress()
{
    return Pop(g_hooked);
}

uint32_t SimStackDepth()
{
    return StackDepth();
}

// ---- interrupts --------------------------------------------------------------------------------------------------

int SimIsInterruptPending()
{
    if ((g_SimRam[kRegStkp] & kStkpGie) == 0)
        return 0;
    // Without a mask pointer nothing is pending. A request needs the same bit in all three: INTRQ
    // 0x03, INTEN 0x02 and mask 0x01 give 0.
    const uint32_t mask = g_SimRegisterPointers.intMask ? *g_SimRegisterPointers.intMask : 0;
    return (g_SimRam[kRegIntrq] & g_SimRam[kRegInten] & mask) != 0 ? 1 : 0;
}

void SimEnterInterrupt()
{
    EnterInterrupt(g_hooked);
}

// ---- halt and wake-up ------------------------------------------------------------------------------------------

void SimHaltStep()
{
    // Cleared before the tick, so that a flag found set afterwards comes from this cycle.
    g_SimClock.eventFlag = 0;
    Hooked::Tick();
    if (g_SimClock.eventFlag == 0 && !SimPortWakeUpPending())
        return;
    SimWakeUp();
    if (g_RunState.load() != kRunTrace)
        AppSetRunState(kRunRunning);
}

void SimWakeUp()
{
    uint32_t& oscm = g_SimRam[kRegOscm];
    if (g_ChipRegisterModel.masksLoaded) {
        // Only writable bits take part in the tests. With w 0x1F, OSCM 0x12 first becomes 0x02 and
        // then 0x00, while 0x16 stops at 0x06 because bit 2 is set as well.
        const uint32_t w = SimWriteMaskOf(kRegOscm);
        if ((oscm & w & 0x18) == 0x10) {
            oscm &= ~0x18u;
            if ((oscm & w & 6) == 2)
                oscm &= ~0x02u;
        } else {
            oscm &= ~0x1Eu;
        }
    } else {
        oscm &= ~0x0Eu;
    }
    SimUpdateClockSelect();
}

int SimPortWakeUpPending()
{
    const uint32_t ports = g_ChipRegisterModel.wideCore ? 3 : 1;
    for (uint32_t port = 0; port < ports; ++port) {
        const uint32_t mask = SimPortPinMask(port);
        // With mask 0x0F, P0 0x0B and P0M 0x04 the OR gives 0x0F and nothing wakes; with P0M 0 the
        // low pin 2 does.
        const uint32_t levels = (g_SimRam[kRegP0 + port] | g_SimRam[kRegP0m + port]) & mask;
        if (levels != mask)
            return 1;
    }
    return 0;
}

// ---- debug pseudo-instructions -----------------------------------------------------------------------------------

int SimDoDebugNop()
{
    const uint32_t pc = g_SimCpu.pc;
    const uint32_t word = ImgGetCodeWord(pc);
    if (word >= 0x0011 && word <= 0x0014) {
        const uint32_t next = ImgGetCodeWord(pc + 1);
        if (next < 0x8000 || next > 0xBFFF)
            return 1;
        static constexpr int kModes[4] = {2, 3, 1, 5};
        // The JMP holds 14 address bits and the PC supplies the upper two: at PC 0x4100 the word
        // 0x8108 ends the block at 0x4108, leaving arguments at 0x4102-0x4107. The PC moves on
        // even when no output hook is installed.
        if (void (*output)(int, uint32_t, uint32_t) = g_SimExecHooks.debugOutput)
            output(kModes[word - 0x0011], pc + 2, (next & 0x3FFF) | (pc & 0xC000));
        // The PC stops on the JMP, whose own step then jumps over the argument block: the block's words are data
        // addresses and must never run as instructions.
        g_SimCpu.pc = pc + 1;
        return 0;
    }
    if (word == 0x001F) {
        // The marker moves on as a plain word, before the command runs so that a command which runs it again can
        // point the PC back at it.
        g_SimCpu.pc = pc + 1;
        if (SimHost* host = SimCurrentHost())
            host->RunSimulatorCommand(pc);
        return 0;
    }
    return 1;
}

// ---- handlers ----------------------------------------------------------------------------------------------------

void SimInvalidOpcode(uint32_t word)
{
    OpInvalid(g_hooked, word);
}

// Each name in the list becomes one map-compatible function, so SimOpNop passes its word to OpNop
// with g_hooked.
#define K7_SIM_HANDLER(name)        \
    void SimOp##name(uint32_t word) \
    {                               \
        Op##name(g_hooked, word);   \
    }
K7_SIM_OPCODE_HANDLERS(K7_SIM_HANDLER)
#undef K7_SIM_HANDLER
