// A software E.V.-board emulator of type 0 on a printer port, as the command layer talks to it: a command decoder
// that latches the command byte at control code 5 and the operands at 7, 6 and 4; answers as status nibbles with
// bit 7 inverted, as a real status port shows it; the data-path test and the family id word of command 0; the
// board's byte and word memory of command 1; and the instruction spool of command 7 (operand 3), which executes
// the spooled words on the model's own evaluation chip (RAM, write masks, A, the hand-over register 0xCE that the
// emulator reads and that gives the low byte of the PC a run resumes from). Fault switches make it silent, give
// it another id, never let a spooled instruction finish or break the chip's hand-over. Every port access advances a virtual clock by 0.1 ms,
// which the link's waits read while the model is installed as the clock (UseVirtualClock).
//
// Before its emulator FPGA is configured (and after the control register was written with 0) the board shows its raw lines
// instead of the command decoder: status bits 4-6 read the inverse of the three data lines its strap word names,
// status bit 7 the inverse of the JTAG TDO, status bit 3 the FPGA's INIT and DONE. The JTAG TAP (5-bit IR that
// captures 0b00001, IDCODE behind instruction 9, bypass otherwise) is clocked on data bit 2 or on control bit 2 by
// the wiring word; the configuration stream on control bit 1 (data on bit 0) or, with wiring bit 10, on the fall of
// data bit 6 (data on the inverse of bit 5). DONE rises only when the clocked stream equals expectedStream, most
// significant bit of each byte first; the board then answers the command protocol.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "ice/base/ice_paced_sleep.h"
#include "support/ice_port_model.h"

class IceEvBoardModel : public IcePortModel {
public:
    explicit IceEvBoardModel(int base = 0x378);
    ~IceEvBoardModel() override;
    IceEvBoardModel(const IceEvBoardModel&) = delete;
    IceEvBoardModel& operator=(const IceEvBoardModel&) = delete;

    uint8_t Read(int port) override;
    void Write(int port, uint8_t value) override;
    void WriteWide(int port, uint32_t value, int bytes) override;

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
    int spoolsToFinish = -1;    // 0 or more: that many spooled instructions finish, every later one hangs
    int stuckHandOver = -1;     // 0-255: the hand-over word always gives this value (a broken chip)
    // The board generation as the evaluation chip shows it: registers 191 and 185 take writes or not; registers
    // 202 and 175 read fixed values.
    bool has191 = false;
    bool has185 = false;
    uint8_t reg202 = 0x00;
    uint8_t reg175 = 0xFF;

    // The raw lines and the emulator FPGA.
    uint32_t strap = 0x04200800;  // bytes 1-3: the data line (one bit) that each of status bits 4, 5, 6 reads
    int wiring = 0x300;           // the E.V. kind's wiring word
    bool configured = true;       // the emulator FPGA holds its configuration and answers
    uint32_t idcode = 0x10610093;
    bool initStuck = false;       // INIT never goes low on a PROG pulse
    std::vector<uint8_t> expectedStream;  // the configuration that makes DONE rise

    // The E.V. side. Status bit 4: the target is halted (clear while the E.V. FPGA is held in PROG by command 22
    // register 0x20 value 2). Status bit 5: the board has power (command 26 asked for it, or it is supplied from
    // outside); status bit 6: the target's reset is held (command 7 with 4, released by command 7 with 2), or the
    // E.V. FPGA is configured after a load (command 22 register 0x20 value 0, then command-18 bytes equal to
    // evExpected). Once a reset was released, status bits 5-6 show stopLines instead of power and reset.
    bool halted = true;
    bool externalPower = false;
    bool overCurrent = false;      // power asked for never comes (the board switches it off)
    bool resetStuck = false;       // the reset line never goes high
    int stopLines = 1;             // bits 5-6 after a reset (0 on family-17 boards)
    bool sleeping = false;         // the chip sleeps: status bit 5 reads set until command 7 with 18 wakes it
    bool sleepsDeep = false;       // ... and that command does not wake it
    std::map<int, uint16_t> stopWords;  // what command 7 with an index answers (the stop record)
    std::vector<uint8_t> evExpected;
    // The EPP data register (base + 4), opened by command 31 and closed by any other command. Its bytes, low byte
    // first, become words of the buffer RAM from the address register on, one word (two bytes) apart; a wide write
    // is one port access that carries its bytes low first. Mode 1 only writes; mode 0 also reads each word back, and
    // its status nibble reads 0x4, plus 0x2 while the next byte is a low byte (0x60, 0x40, 0x60 as the EPP check's
    // bytes arrive) and 0x1 right after a block of 4096 words that read back right. Without EPP wiring the writes
    // reach nothing and the status shows the idle lines.
    bool eppWorks = true;

    // The buffer RAM that holds the target's code, by byte address (a code word at twice its address, low byte
    // first). A family-17 board writes words (command 6 with low byte, high byte) and shows the word at the address
    // register inside the read window (command 12 (0, 0x20, 1) .. (0, 0x20, 0)); older boards write bytes (command 6
    // with the byte) and show the byte at the address register after a command 6. The first write after an address
    // is set goes to that address, each later one to the next byte (word). Addresses alias above the RAM's size.
    bool family17 = false;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(0x40000, 0);
    // The word at a code address as the buffer RAM holds it.
    uint16_t CodeWord(uint32_t address);
    int writesToFail = 0;          // this many buffer writes are lost (a flaky RAM)
    std::set<uint32_t> loseOnce;   // the first write at each of these byte addresses is lost
    std::map<uint32_t, int> loseTimes;  // this many writes at each of these byte addresses are lost
    std::map<uint32_t, uint8_t> stuckBytes;  // cells that always read this value (writes lost)
    // With chips listed, the buffer RAM is made of them instead: chip r answers from ramBase + r x ramSpan on, its
    // bytes repeating above its own size; an absent chip loses writes and reads 0xFF; a faulty address line is stuck
    // low (line n is byte-address bit n + 1 on a family-17 board, bit n on older ones), in both byte chips of a
    // word or (half 0 or 1) only in the low or high one.
    struct RamChip {
        uint32_t size = 0x20000;
        bool present = true;
        int faultyLine = -1;
        int half = -1;
        std::vector<uint8_t> bytes;
    };
    std::vector<RamChip> ramChips;
    // Family 17 block transfers: command 4 starts a block write, whose every later cycle carries one word (low byte
    // at code 5, high byte at 7) until a cycle whose op3 is not its op2; command 5 starts a block read after an
    // address R: each four strobes (codes 5, 7, 6, 4) show word (R + 3) / 2 + k, low nibble first, until command 5
    // (0x5A, 0xA5, 0xF0) ends it. Older boards: a cycle whose command byte is 4 starts a framed block write, whose
    // every cycle carries one word (low byte on the data register at code 7, high byte at code 4), each byte one
    // past the last, the first at the address register + 1; the board takes a byte on each change of data bit 7, so a
    // data write that keeps bit 7 (the clock pulses that end a block) ends it. Data 5 strobed with code 5 starts a
    // block read that shows word (R + 1) / 2 + k, ended the same way.
    uint32_t ramBase = 0;
    uint32_t ramSpan = 0x20000;

    // ---- the run engine (ice_ev_board_run.cpp) ---------------------------------------------------------------------
    // With coreRuns set the evaluation chip runs the program in the buffer RAM (the code RAM) on a small core of
    // its own: CALL (0xC000 + address), JMP (0x8000 + address), RET/RETI ((word & 0xFE00) == 0x0E00), MOVC (0x0D00,
    // table address RAM 0x83/0x84), the break word 0x0010 (the core stops on it before running it) and any other
    // word as a one-cycle instruction that goes on to the next address. The stack is kept in RAM: a call stores its
    // return address (low byte, high byte) at 224 + 2 x STKP and decrements STKP (RAM 0xDF, low four bits); a
    // return increments it and loads the PC from there. Without coreRuns the run commands change nothing, and a
    // test answers with stopWords as before.
    //
    // Run control: command 7 with 0 starts the core at the PC the host resumed (ResumePc, on family 17 the PC
    // registers 0x8002/0x8003 when 0x8001 was written with 0xFF), with 0x80 halts it, with 0x0A runs one instruction
    // (older boards); on family 17 the pulse command 22 (0, 32, 12) runs one instruction, or only takes the PC
    // after a reload. A halted core shows status bit 4 and its stop record: stopWords[2] (older boards) = PC + 1, the
    // family-17 registers 0x8000 (A), 0x8002/0x8003 (PC) and 0x8005 (flags) in boardWords.
    // While it runs the core executes instructionsPerMs instructions per millisecond of the virtual clock; each
    // machine cycle adds 4 to the cycle counter, which the host reads with transaction (7, 1 or 0xC0) and eight
    // nibbles after (5, 9) with four nibbles of the PC. Command 9: 0x20 clears the counter, 0x80 clears the trace,
    // 4 steps over calls, 0x0C steps out (runs until a return leaves the level it started on), 0x10 ends both.
    // The stepping window (command 14 start, 15 end, three address bytes low first): a plain window keeps the
    // core running while its PC stays inside (over calls: or while it is deeper in the stack than where it
    // started); an armed one (command 142) stops the core before it runs an address inside (the address it was
    // started on excepted).
    // The trace keeps the address of every instruction run in 0x400 entries; its write position (read with
    // transaction (5, 10) and four nibbles) is the next entry with bit 0x400 set once it wrapped; command 10
    // (-, low, high) shows entry (index & 0x3FF) on the status nibbles. Stop reasons (read with transaction (5, 22)
    // and one nibble; cleared by the read's cycle): bit 2 a MOVC read the break word while control flag 2 is on
    // (command 22 (0, 0x10, flags) sets controlFlags); tests may raise others (stopReasons) themselves.
    bool coreRuns = false;
    int pc = 0;                       // the core's PC
    int instructionsPerMs = 1000;
    uint32_t cycleCounter = 0;        // four counts per machine cycle
    uint16_t trace[0x400] = {};
    int tracePosition = 0;            // the next entry; bit 0x400 once the trace wrapped
    int stopReasons = 0;
    int controlFlags = 0;             // the board's control register 0x10
    bool haltLine = false;            // status bit 7 (shown as Halt while the target runs)
    bool resetButton = false;         // someone holds the target's reset: status bit 6 stays set
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0xFFFFFF;
    bool windowArmed = false;
    int stepMode = 0;                 // 0, 4 (over calls) or 0x0C (step out), set by command 9
    long started = 0;                 // runs started (command 7 with 0)
    long stepped = 0;                 // single instructions run by a step command
    long executed = 0;                // instructions run in all
    // A code word put into the code RAM (as a download would), and the one there.
    void PutCode(uint32_t address, uint16_t word);
    // The stack level the host reads (STKP & 0x0F).
    int StackLevel() const { return ram[0xDF] & 0x0F; }
    // Runs the core for what the virtual clock says has passed since it last ran (every access does this).
    void Advance();
    // The hardware breakpoint slots (ice_ev_board_slots.cpp): command 25 selects a range slot (0xFF none) or, with
    // 0, the single-address slot with its pass counter (op2: 256 minus the passes let through); command 11 gives the
    // selected range slot its address (three bytes, low first; 0xFFFFFA disables it), command 13 the single slot's
    // (0: unarmed); command 9 with 2 empties them all. A running core stops when its PC reaches a range slot's
    // address, before it runs the instruction there, and at the single slot's address once the passes to let
    // through have gone by.
    struct Slots {
        int selected = 0xFF;
        std::map<int, uint32_t> address;  // by slot (1 up)
        uint32_t passAddress = 0xFFFFFF;
        int passesToLet = 0;
        int passesSeen = 0;
        long stops = 0;
    } breakSlots;
    // Installs the virtual clock as the paced wait's clock too: its sleeps move the virtual clock on (restored by
    // the destructor).
    void UseVirtualPacedSleep();
    void RestorePacedSleep();

    // ---- what the board saw and holds ----------------------------------------------------------------------------
    std::vector<Command> commands;          // every completed cycle (command byte at code 5 and its operands)
    std::vector<uint16_t> spooled;          // the instruction words executed, in order
    std::map<uint32_t, uint8_t> boardBytes; // command-1 writes by board address (the last one per address)
    std::map<uint32_t, uint16_t> boardWords;  // what command-1 reads answer (0 for an address not listed)
    uint8_t ram[0x1000] = {};               // the evaluation chip's data memory (16 banks of 256)
    uint8_t writeMask[256] = {};
    int a = 0;
    int result = 0;                         // the hand-over register 0xCE: a write hands the value to the emulator
    int64_t nowUs = 0;
    long accesses = 0;                      // port accesses that reached the board
    std::vector<uint8_t> configBits;        // the configuration bits clocked since the last PROG, in order
    std::vector<uint8_t> evBytes;           // the command-18 bytes since the last E.V. FPGA PROG
    bool power = false;
    bool resetHeld = false;
    bool afterReset = false;
    int eppMode = -1;                       // the EPP mode of the last command 31, -1 when closed
    long eppBytes = 0;                      // bytes written to the EPP data register
    int progPulses = 0;                     // PROG assertions seen
    // The clocked bits packed into bytes, first bit as the most significant one.
    std::vector<uint8_t> ConfigBytesMsbFirst() const;
    // The eight bits of a byte clocked into the configuration, most significant first, as the USB adapter's
    // configuration mode drives the lines (only while the FPGA waits for or takes its configuration).
    void ClockConfigurationByte(uint8_t byte);
    // One instruction word executed on the evaluation chip as a spool executes it (a USB adapter's spool modes
    // hand their words over this way).
    void ExecuteSpooled(uint16_t word) { Spool(word); }
    // A data byte as the evaluation chip's loads read it (the fixed registers included).
    int ReadData(int address) const { return Load(address); }
    // The PC the target resumes from: register 0xCF as the high byte, the hand-over register as the low byte.
    int ResumePc() const { return ram[0xCF] << 8 | result; }

private:
    int Nibble() const;
    int IdleNibble() const;
    bool LinesMode() const { return !configured || controlZero_; }
    uint8_t Lines();
    bool ProgAsserted() const;
    void WatchLines(uint8_t oldData, uint8_t oldControl);
    void JtagClock(bool tms, bool tdi);
    void ConfigBit(bool bit);
    void Strobe(int code);
    void Execute();
    void Spool(uint16_t word);
    void Store(int address, int value);
    int Load(int address) const;
    uint8_t& BufferByte(uint32_t address);
    void BufferWrite(int low, int high);
    void StoreWord(uint32_t address, int low, int high);
    void EppByte(uint8_t byte);
    bool Lost(uint32_t address);
    void StoreByte(uint32_t address, int value);
    int ViewNibble(int d);
    // The run engine.
    bool RunNibble(int d, int* nibble) const;
    void RunCommand();
    void Start();
    void Halt();
    int StepInstruction();  // 1 when it ran one, 0 on a break word
    bool InWindow(int address) const { return static_cast<uint32_t>(address) >= windowStart && static_cast<uint32_t>(address) <= windowEnd; }
    void Pulse();
    void SlotCommand();
    bool SlotStop();
    int64_t lastRunUs_ = 0;
    int startLevel_ = 0;      // the stack level the run started on
    bool traceView_ = false;  // the status nibbles show trace entry traceIndex_
    int traceIndex_ = 0;
    bool justStarted_ = false;  // the core has not run an instruction since it was started

    int base_;
    uint8_t data_ = 0;
    uint8_t control_ = 0;
    bool controlZero_ = false;  // the control register was last written with 0 (the raw lines show)
    int phase_ = 4;
    int command_ = -1;
    int op1_ = -1;
    int op2_ = -1;
    int op3_ = -1;
    uint32_t address_ = 0;
    int bank_ = 0;
    bool pointerFresh_ = true;  // the address register was set and nothing was written there yet
    bool view_ = false;         // the status nibbles show the buffer RAM at the address register
    bool blockWrite_ = false;
    bool spoolDone_ = false;    // the last spooled instruction finished
    bool blockRead_ = false;
    bool framed_ = false;       // an older board's framed block write
    uint32_t readWord_ = 0;     // the word a block read shows now
    uint32_t eppAddress_ = 0;   // the byte address of the next EPP word
    int eppLow_ = -1;           // the low byte of the EPP word under way, -1 when the next byte is a low byte
    long eppWords_ = 0;         // EPP words since command 31
    bool eppBlockOk_ = true;    // every word of the EPP block under way read back right
    bool eppBlockDone_ = false; // the last EPP word completed a block
    int readNibble_ = 0;        // its nibble at the last strobe
    enum class Fpga { Idle, Init, Loading } fpga_ = Fpga::Idle;
    enum class Ev { Idle, Prog, Loading } ev_ = Ev::Idle;
    int tap_ = 0;          // TAP state (0 test-logic reset)
    uint32_t ir_ = 1;      // the current instruction
    uint32_t irShift_ = 0;
    uint64_t drShift_ = 0;
    bool tdo_ = false;
    std::int64_t (*savedClock_)() = nullptr;
    bool clockInstalled_ = false;
    IcePacedClock savedPaced_{};
    bool pacedInstalled_ = false;
};
