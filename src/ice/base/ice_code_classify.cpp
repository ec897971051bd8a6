#include "ice/base/ice_code_classify.h"

#include <cstdint>

#include "chip/program_image.h"

namespace {

// The image's word at a code address; 0 outside the image or without one.
uint32_t CodeWord(int address)
{
    return g_CodeWords && address >= 0 && static_cast<uint32_t>(address) < kCodeAddressCount ? g_CodeWords[address] : 0;
}

}  // namespace

int IceIsCallAt(int address) { return CodeWord(address) >= 0xC000 ? 1 : 0; }

int IceIsReturnAt(int address) { return (CodeWord(address) & 0xFE00) == 0x0E00 ? 1 : 0; }
