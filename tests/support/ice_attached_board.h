// An E.V. board of family 1 on the printer port 0x378 as the whole program meets it: the fake kernel's parport0
// with the software board behind it, its emulator FPGA not configured yet, a program folder of its own with the
// configuration file in BIT/ and the description of chip QL3P7077, the settings a set-up reads, and a private
// runtime folder for the instance registry. The link's connect state starts afresh and everything is put back
// afterwards. For the tests that drive a command from the top (the debugger's reset, the Download command).
#pragma once

#include <cstdint>
#include <string>

#include "support/fake_parport_kernel.h"
#include "support/ice_ev_board_model.h"

class IceAttachedBoard {
public:
    IceAttachedBoard();
    ~IceAttachedBoard();
    IceAttachedBoard(const IceAttachedBoard&) = delete;
    IceAttachedBoard& operator=(const IceAttachedBoard&) = delete;

    IceEvBoardModel board{0x378};
    FakeParportKernel kernel;
    std::string programFolder;

private:
    struct Saved;
    Saved* saved_;
};

// A program file for `chip` holding `words` words (word i is 0x1000 + i), as the build writes one.
std::string IceQl3File(const std::string& chip, int words);
