// A type-1 emulator session for tests: the board model behind the recording port table, a small program image
// (code words and source records), the link's host recording, and message boxes collected and answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chip/program_image.h"
#include "ice/base/ice_dispatch.h"
#include "platform/message_box.h"
#include "support/ice_recording_port_io.h"
#include "support/ice_t1_board_model.h"
#include "support/ice_test_host.h"

struct IceT1Session {
    IceT1Session();
    ~IceT1Session();
    IceT1Session(const IceT1Session&) = delete;
    IceT1Session& operator=(const IceT1Session&) = delete;

    // Puts a word at an address of the image and of the board's emulation RAM, on a line of file 1.
    void Code(int address, uint16_t word, int line);
    // The boxes shown that contain the text.
    int BoxesWith(const std::string& text) const;

    IceT1BoardModel board;
    IceRecordingPortIo port{&board};
    std::vector<uint16_t> words = std::vector<uint16_t>(kCodeAddressCount, 0);
    std::vector<AddressSourceRecord> records = std::vector<AddressSourceRecord>(kCodeAddressCount);
    std::vector<uint32_t> simRam;
    std::vector<std::string> boxes;
    std::function<int(const std::string&, unsigned)> answer;  // a box's answer (OK when empty)
    // The link's host: the PC, the accumulator, the run frames and the cursor, with a successful build.
    IceTestHostScope hostScope;
    IceTestHost& host = g_TestHost;

private:
    MessageBoxHandler savedBox_;
    IceDispatchTable savedTable_;
    uint16_t* savedWords_ = nullptr;
    AddressSourceRecord* savedRecords_ = nullptr;
    uint32_t* savedRam_ = nullptr;
    int savedPort_ = 0, savedCore_ = 0, savedType_ = 0, savedAttached_ = 0, savedSwBreaks_ = 0;
};
