// A USB-to-printer-port adapter on the fake USB bus, in either packet form: the mode-0 command stream is decoded and
// replayed as port accesses into a printer-port board model (the type-0 E.V. board), a status read answered from
// it; the block modes are answered from the model's own memory and settings, and every request is kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/ice_ev_board_model.h"
#include "support/ice_port_model.h"
#include "support/usb_fake_bus.h"

class UsbAdapterModel : public UsbFakeDevice {
public:
    // form65: the maker's 65-byte form; else the 64-byte form. The board receives the replayed port accesses at
    // base 0x378 (may be null: writes go nowhere, a status read answers 0).
    UsbAdapterModel(uint16_t vendor, uint16_t product, bool form65, IcePortModel* board);

    void OnWrite(const std::vector<uint8_t>& wire) override;

    bool form65;
    IcePortModel* board;
    // When set, the spool modes run their words on this board's evaluation chip, the RAM modes (4, 18) read its
    // data memory and mode 1 clocks its bytes into the board's emulator FPGA; else they answer from the settings
    // below.
    IceEvBoardModel* ev = nullptr;
    // The port accesses replayed, as short words: "Dxx" data written, "Cx" control written, "S" status read.
    std::vector<std::string> ports;
    int status = 0x9C;                     // what a status read answers without a board
    // What the block modes answer.
    int firmware = 0x0120;
    std::vector<int> firmwareAsked;        // the minimum each firmware request carried
    int linkTestAnswer = 1;
    std::vector<uint8_t> ramTestAnswer = {0x12, 0x34, 0x05, 0x06, 0x07, 0x09};
    std::vector<uint8_t> ramTestRequest;
    std::vector<uint8_t> stopCounters = {3, 0, 0x10, 0x00, 0x40, 0, 0, 0};
    int spoolOk = 1;                        // the ok flag of the spool modes
    int spoolValue = 0x5A;                  // the value byte of mode 12
    std::vector<uint16_t> spooled;          // the words of modes 12 and 15, in order
    std::vector<int> spoolWantsValue;       // the first byte of each mode-12 request
    int spoolAcks = 0;                      // acknowledgements given for mode 15
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);  // what mode 4 and mode 18 read
    std::vector<int> blockRequests;         // the addresses of mode-4 requests
    std::vector<int> blockCounts;           // the block counts of the 64-byte form's mode-4 requests
    int context = 0x30;                     // the context byte mode 18 hands back (+1 each time)
    std::vector<int> contextsSeen;
    std::map<int, std::vector<uint8_t>> streamed;  // the raw bytes of modes 1 and 2
    int version = 0x0213;                   // what mode 20 answers
    std::vector<int> modes;                 // the mode of every packet

private:
    void Reply(std::vector<uint8_t> bytes);
    void Spool(uint16_t word);
    int SpoolOk() const;
    uint8_t Memory(int address) const;
    void Ports(const uint8_t* cmds, int n);
};
