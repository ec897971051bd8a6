// The E.V. board's code RAM: the buffer RAM on the board from which the target runs its program. One code word
// written with read-back, as breakpoints and their removal need it.
#pragma once

#include <cstdint>

// Writes one code word at a code address and reads it back, twice at most; 1 when it reads back, else 0 after
// "Update RAM fail : Adr %0X [%04X] -> [%04X] !!!".
int IceT0WriteCodeWord(uint32_t address, uint16_t word);
