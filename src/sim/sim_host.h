// What the simulator asks of its host, the debugger above it: the breakpoint test at a marked address, the RAM
// snapshot at a run's start and the PC mirrored into PCL and PCH at its end, the ring of recently accessed RAM, the
// emulator's own trace, the commands a source queued for the simulator, the target's name for the debug output's
// log files, and the assembler's symbols that complete the opcode map. The debugger implements the interface and
// the start-up wiring (CoreInstall) installs it, so that the simulator never includes a higher layer.
//
// With no host installed (the simulator on its own: its tests and benchmarks) the simulator does its own minimum:
// a marked address breaks, nothing is recorded, no command runs, the debug output has no target to write beside.
//
// The run thread calls the host between a run's steps; the user-interface thread reads its results after the run.
// Go's loop calls it only at a marked address: the RAM-access ring is not fed while Go runs.
//
// Other parties keep tables of their own: the emulator link's register link to the hardware (SimEmulatorLink), the
// Run window and the main window that the LCD thread and the pacer tell (SimLcdHooks, SimLcdFormHooks,
// SimPacingHooks), and the simulator's own parts, which SimInstall wires to each other (SimRunHooks, SimExecHooks,
// SimChipHooks, SimPeripheralHooks).
#pragma once

#include <cstdint>
#include <string>

#include "chip/program_image.h"

class SimHost {
public:
    virtual ~SimHost() = default;

    // A run's steps and frame: non-zero to stop at the PC (its source record is marked); the RAM snapshot at a
    // run's start; the PC mirrored into RAM at its end.
    virtual int ShouldBreakAtPc() = 0;
    virtual void SnapshotRam() = 0;
    virtual void MirrorPcToRam() = 0;
    // The ring of recently accessed RAM: an encoded address recorded; the ring emptied (at a chip reset, and when
    // a trace step moves the replay position back).
    virtual void RecordRamAccess(uint32_t encodedAddress) = 0;
    virtual void ClearRamAccessRing() = 0;
    // The emulator's own trace moves by a signed count of records (the trace commands with an emulator attached).
    virtual void StepEmulatorTrace(int count) = 0;

    // The assembler's queued simulator command at a code address (the word 0x001F). The PC already points past
    // the marker; a command that runs the marker again sets it back to `address`.
    virtual void RunSimulatorCommand(uint32_t address) = 0;
    // The debug output: the target's path (NAME.LOG and LOGnn.DAT are named from it; empty: no target), and how
    // many .LOG directives the program holds.
    virtual std::string TargetPath() = 0;
    virtual int LogDirectiveCount() = 0;

    // The opcode map's completion in debugger mode: the symbol `A` made the accumulator operand (QL337X), and the
    // register-name page rebuilt from the labels of the data addresses 0 to count - 1.
    virtual void MarkAccumulatorSymbol() = 0;
    virtual void BuildRegisterNames(int count) = 0;
};

// The installed host, null when none is. It is installed at start-up (and by tests) while no run is under way, and
// read by the run thread.
extern SimHost* g_SimHost;
inline SimHost* SimCurrentHost()
{
    return g_SimHost;
}
// Installs a host (nullptr: none) and returns the one before.
SimHost* SimSetHost(SimHost* host);

// The source record of the PC: before a live run the position that Run to Cursor runs to (line and file index; both
// 0 for other runs), after a stop the source record of the PC (cleared when the run ended in an error).
extern AddressSourceRecord g_PcSourcePos;
