// Making a type-0 E.V. board usable after it was found on a printer port: identify it or configure its emulator
// FPGA through JTAG, check the EPP path, send the supply class and the power and clock, load the E.V. FPGA of a
// family-17 board from the chip's .BIT file, reset the target, analyse the stop, identify the E.V. board and
// program its control registers; then the emulator is attached.
#pragma once

#include <cstdint>

#include "ice/breaks/ice_break_policy.h"  // the slots' rules that the set-up fills in

int IceT0Connect();
int IceT0SetupEv();
int IceT0ConfigureBoard();
int IceT0LoadEvFpga();
int IceT0SendBitFile();
// Sends the power and clock settings (command 26) and checks the E.V. board's power on status bit 5.
int IceT0CheckPower(int flag);
// Command 22 register 1 with the chip's supply class, then IceT0CheckPower(0).
int IceEvSendSupplyClass();
// The EPP data path check (only for kinds with EPP wiring); the result is kept in g_IceT0.eppState.
int IceT0CheckEpp();
// 1 when the board-strap word is one of the list's nonzero entries (a 0-terminated list; null: 0).
int IceBoardStrapInList(const uint32_t* list);
int IceSupportsRegisterBreak();
// The folder under the program folder that holds the family-17 .BIT files for this board's strap word.
const char* IceEvBitFolder();

// The reset handshake; messages through IceReportError.
int IceT0Reset();
// The 16-bit word `index` of the board's stop record.
int IceT0ReadWord(int index);
// The stop analysis after a reset, a run or a step.
int IceT0CheckStop();
