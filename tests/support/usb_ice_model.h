// The USB emulator on the fake USB bus: its registers (2 status and run control, 4, 5, 14 the PC, 15, 32-34 memory
// access, 45/47 the PC load, 128, 135, 239, the slots 0x40-0x46), its memory (0x8000 A, 0x8004, 0x8005 the stop
// flags), the stream parsed up to its first unknown opcode, the request packets, the ROM bytes that follow a start
// transfer with their 16-bit sum as the checksum, and a scripted run that stops at the next PC of its script.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "support/usb_fake_bus.h"

class UsbIceModel : public UsbFakeDevice {
public:
    UsbIceModel(uint16_t vendor, uint16_t product);
    void OnWrite(const std::vector<uint8_t>& wire) override;

    // What the emulator answers.
    int chipId = 1;               // query 13
    int power = 700;              // query 32
    std::deque<int> powerScript;  // what the next queries 32 answer before `power`
    int evChipId = 0x2850;        // query 74
    int option = 0x1A5;           // query 30
    int status21 = 0;             // query 21
    std::map<int, int> trimWords; // query 36 by address (0xFFFF when absent)
    int checksumError = 0;        // added to the checksum the emulator reports
    int ackValue = 1;             // the register-4 write's acknowledgement
    int status = 1;               // register 2 as read (bit 0: the target is stopped)
    int statusPollsStopped = 0;   // 0: always as `status`; n: the first n reads show bit 0 clear
    int pc = 0;
    std::deque<int> runStops;     // the PC each started run stops at (the run engine's script)
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    std::map<int, std::vector<int>> registerWrites;  // every stream write by register (first data byte)
    uint8_t regs[256] = {};
    std::vector<uint16_t> targetRom;  // what command 25 reads back (the ROM as the target rewrote it)
    std::vector<int> readBackRequests;  // each command 25's continuation flag

    // What the emulator saw.
    std::vector<std::vector<uint8_t>> reports;  // every report as the program built it (report id 0 first)
    std::vector<int> requests;                  // the code of every request packet
    std::vector<uint8_t> rom;                   // the ROM bytes after the last start transfer
    int romExpected = 0;
    int romKey = 0;
    int slotEnable[7] = {};
    int slotAddress[7] = {};
    int runs = 0;
    int unknownOpcodes = 0;

private:
    void Stream(const std::vector<uint8_t>& wire);
    void Request(const std::vector<uint8_t>& wire);
    void WriteRegister(int reg, const std::vector<int>& data);
    int ReadRegister(int reg);
    void ReplyWord(int word);
    int address_ = 0;
    int pcLoad_ = 0;
    size_t readBack_ = 0;
};
