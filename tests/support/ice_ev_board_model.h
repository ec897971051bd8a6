// A software E.V.-board emulator of type 0 on a printer port, as the command layer talks to it: a command decoder
// that latches the command byte at control code 5 and the operands at 7, 6 and 4; answers as status nibbles with
// bit 7 inverted, as a real status port shows it; the data-path test and the family id word of command 0; the
// board's byte and word memory of command 1; and the instruction spool of command 7 (operand 3), which executes
// the spooled words on the model's own evaluation chip (RAM, write masks, A). Fault switches make it silent, give
// it another id, never let a spooled instruction finish or break the chip's hand-over. Every port access advances a virtual clock by 0.1 ms,
// which the link's waits read while the model is installed as the clock (UseVirtualClock).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "support/ice_port_model.h"

class IceEvBoardModel : public IcePortModel {
public:
    explicit IceEvBoardModel(int base = 0x378);
    ~IceEvBoardModel() override;
    IceEvBoardModel(const IceEvBoardModel&) = delete;
    IceEvBoardModel& operator=(const IceEvBoardModel&) = delete;

    uint8_t Read(int port) override;
    void Write(int port, uint8_t value) override;

    // Installs this model's virtual clock as the link's clock (restored by the destructor).
    void UseVirtualClock();
    double ElapsedMs() const { return static_cast<double>(nowUs) / 1000.0; }

    // A command as decoded: the byte on the data register at each of the four control codes.
    struct Command {
        int command, op1, op2, op3;
        bool operator==(const Command&) const = default;
    };

    // ---- configuration -----------------------------------------------------------------------------------------
    uint16_t idWord = 0x8811;   // the family id word (0x8822, 0x8811, 0x8802 on the boards the link knows)
    bool silent = false;        // nothing on the port answers: the status lines float
    bool spoolHangs = false;    // a spooled instruction never finishes
    int stuckHandOver = -1;     // 0-255: the hand-over word always gives this value (a broken chip)
    // The board generation as the evaluation chip shows it: registers 191 and 185 take writes or not; registers
    // 202 and 175 read fixed values.
    bool has191 = false;
    bool has185 = false;
    uint8_t reg202 = 0x00;
    uint8_t reg175 = 0xFF;

    // ---- what the board saw and holds ----------------------------------------------------------------------------
    std::vector<Command> commands;          // every completed cycle (command byte at code 5 and its operands)
    std::vector<uint16_t> spooled;          // the instruction words executed, in order
    std::map<uint32_t, uint8_t> boardBytes; // command-1 writes by board address (the last one per address)
    std::map<uint32_t, uint16_t> boardWords;  // what command-1 reads answer (0 for an address not listed)
    uint8_t ram[0x1000] = {};               // the evaluation chip's data memory (16 banks of 256)
    uint8_t writeMask[256] = {};
    int a = 0;
    int result = 0;                         // the value handed to the emulator by the last hand-over word
    int64_t nowUs = 0;
    long accesses = 0;                      // port accesses that reached the board

private:
    int Nibble() const;
    void Strobe(int code);
    void Execute();
    void Spool(uint16_t word);
    void Store(int address, int value);
    int Load(int address) const;

    int base_;
    uint8_t data_ = 0;
    uint8_t control_ = 0;
    int phase_ = 4;
    int command_ = -1;
    int op1_ = -1;
    int op2_ = -1;
    int op3_ = -1;
    uint32_t address_ = 0;
    int bank_ = 0;
    std::int64_t (*savedClock_)() = nullptr;
    bool clockInstalled_ = false;
};
