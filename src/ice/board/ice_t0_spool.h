// The instruction spool of the E.V.-board emulator: instruction words fed one by one to the halted evaluation
// chip, the last one's 8-bit result read back; and plain data-memory access built on it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ice/board/ice_t0_ram.h"

// Spools g_IceT0Board.spoolList on the halted target; with a result pointer the last instruction's result byte is
// stored there. 1 on success; 0 after "CPU can't spool !!!" (the board did not finish an instruction) or outside the
// type-0 emulator.
int IceT0Spool(int* result);
// Fills g_IceT0Board.spoolList with the words (at most kIceSpoolListMax; more fail without spooling) and spools it.
int IceT0SpoolWords(std::initializer_list<uint16_t> words, int* result);

// A data byte read through the spool (load A, hand A over); 90 when the spool failed. Addresses above 255 select
// their RAM bank first.
int IceT0ReadRamBySpool(int address);
// A data byte written through the spool (load A with the value, store A). 1 on success.
int IceT0WriteRamBySpool(int address, int value);

// The operand that the old boards' evaluation chip cannot take in a spooled word (g_IceEv.oldBoardBuild).
constexpr int kSpoolUnsafeOperand = 0xAF;

// Spool instruction words.
enum : uint16_t {
    kSpoolSetMask = 0x0100,     // + register: the register's write mask <- A
    kSpoolLoadBankRel = 0x1E00, // + low address: A <- RAM of the selected bank
    kSpoolStoreBankRel = 0x1F00,
    kSpoolLoadImm = 0x2D00,     // + value: A <- value
    kSpoolLoad = 0x2E00,        // + address: A <- RAM
    kSpoolStore = 0x2F00,       // + address: RAM <- A
    kSpoolHandA = 0x2FCE,       // A handed to the emulator
    kSpoolSelectBank = 0x3700,  // + bank
};
