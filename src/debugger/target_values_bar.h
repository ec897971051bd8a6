// The return addresses on the stack as the call-stack list walks them, and the System Register bar's value
// callbacks: the accumulator, the PC and the 16-bit code addresses kept in RAM pairs, with their change bits and
// the source lines they show.
#pragma once

#include <cstdint>

// The next return address on the stack from *cursor (a RAM address, normally DbgStackTopAddress()): the address
// of the call, or 0 with the cursor set to 0 at the end of the stack or at an address without a code line.
int DbgNextStackEntry(int* cursor);

// The System Register bar. Codes: 0 the accumulator, 1 the PC, 248-255 the 16-bit address held in the RAM bytes
// 2 x code - 256 (low) and 2 x code - 255 (high). Change bits are the value XOR its snapshot.
void DbgRegisterBarControl(int code);
void DbgRegisterBarWrite(int code, int value);
int DbgRegisterBarRead(int code, unsigned* changeBits);
int DbgRegisterBarByte(uint32_t address, unsigned* changeBits);
void DbgRegisterBarWriteByte(uint32_t address, int value);
