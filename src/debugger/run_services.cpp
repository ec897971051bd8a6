/*
 * Answers a simulator run's questions from the global CPU and RAM state, and keeps a start-of-run
 * snapshot and a ring of accessed addresses for later reading. Nothing here takes a lock, so
 * readers depend on the run having ended.
 */
#include "debugger/run_services.h"

#include <cstring>

#include "chip/program_image.h"
#include "debugger/debugger_sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

int (*g_DbgCountTriggerHook)(int slot) = nullptr;

uint32_t g_DbgRamSnapshot[kSimRamCells];
uint32_t g_DbgSnapshotA = 0;
uint32_t g_DbgSnapshotPc = 0;

namespace {

struct RamAccessRing {
    uint32_t entries[kDbgRamAccessRingSize] = {};
    int next = 0;        // where the next address goes
    bool wrapped = false;
};
RamAccessRing g_ramAccessRing;

}  // namespace

int DbgShouldBreakAtPc()
{
    const uint32_t state = ImgGetSourceRecord(g_SimCpu.pc)->state;
    if (state == 3)
        return 0;
    // State 80, for example, asks the hook about slot 2.
    if (state >= kDbgCountTriggerBase) {
        const int slot = static_cast<int>(state) - kDbgCountTriggerBase;
        return g_DbgCountTriggerHook ? g_DbgCountTriggerHook(slot) : 1;
    }
    return 1;
}

int DbgGetStackDepth()
{
    return static_cast<int>(SimStackDepth());
}

void DbgSnapshotRam()
{
    // Without RAM the previous image stays, while A and the PC are still updated.
    if (g_SimRam)
        std::memcpy(g_DbgRamSnapshot, g_SimRam, sizeof g_DbgRamSnapshot);
    g_DbgSnapshotA = g_SimCpu.a;
    g_DbgSnapshotPc = g_SimCpu.pc;
}

void DbgMirrorPcToRam()
{
    if (!g_SimRam)
        return;
    // A PC of 0x21234 gives 0x34 in PCL, 0x12 in PCH and, on the wide core, 2 for the upper bits.
    const uint32_t pc = g_SimCpu.pc;
    g_SimRam[kRegPcl] = pc & 0xFF;
    g_SimRam[kRegPch] = (pc >> 8) & 0xFF;
    if (g_ChipRegisterModel.wideCore)
        g_SimRam[kRegTc0r] = (pc >> 16) & 3;
}

void DbgRecordRamAccess(uint32_t address)
{
    if (address == 0xFFFFFFFFu)
        return;
    RamAccessRing& r = g_ramAccessRing;
    r.entries[r.next] = address;
    // Once wrapped, next marks both the oldest entry and the one overwritten next.
    if (++r.next == kDbgRamAccessRingSize) {
        r.next = 0;
        r.wrapped = true;
    }
}

void DebuggerSimHost::RecordRamAccess(uint32_t encodedAddress)
{
    DbgRecordRamAccess(encodedAddress);
}

void DbgClearRamAccessRing()
{
    g_ramAccessRing = RamAccessRing{};
}

int DbgRamAccessCount()
{
    return g_ramAccessRing.wrapped ? kDbgRamAccessRingSize : g_ramAccessRing.next;
}

uint32_t DbgRamAccessAt(int index)
{
    const RamAccessRing& r = g_ramAccessRing;
    if (index < 0 || index >= DbgRamAccessCount())
        return 0xFFFFFFFFu;
    // After 70 records next is 6, so index 0 reads entry 6 and index 63 reads entry 5, the newest.
    const int oldest = r.wrapped ? r.next : 0;
    return r.entries[(oldest + index) % kDbgRamAccessRingSize];
}

void DbgResetSimTrace()
{
    SimTraceReset();
    DbgClearRamAccessRing();
}

long DbgSimulatedMilliseconds()
{
    // The fallback rate also prevents a division by zero.
    const uint64_t rate = g_SimPacing.clockRate ? g_SimPacing.clockRate : 1000000;
    return static_cast<long>(static_cast<uint64_t>(g_SimCpu.cycleCount) * 1000 / rate);
}
