/*
 * Simulates an emulator board at register level: port accesses go in, and status nibbles, memory
 * contents and recorded commands come out. Before configuration it follows the JTAG and
 * configuration lines; once the expected bit stream is complete, control writes are decoded as
 * strobes that collect a command and its operands and then execute it. Reads depend on the last
 * strobe, the data register and any transfer in progress. Nearly every path shares one address
 * pointer, which block transfers move on, and every port access advances a simulated clock.
 */
#include "support/ice_ev_board_model.h"

#include <cstddef>

#include "ice/command/ice_t0_command.h"

namespace {

// The clock hook is a plain function pointer and cannot carry an object, so the model it reads is
// kept here.
IceEvBoardModel* g_ClockModel = nullptr;

std::int64_t VirtualMs() { return g_ClockModel ? g_ClockModel->nowUs / 1000 : 0; }

// Ten port accesses make one simulated millisecond, so polling loops reach their timeouts without
// real waiting.
constexpr int kAccessUs = 100;
constexpr int kIdleNibble = 1;  // status bit 4: the chip is halted
constexpr int kHandOver = 0xCE;
constexpr long kEppBlockWords = 4096;

}  // namespace

IceEvBoardModel::IceEvBoardModel(int base) : base_(base)
{
    for (uint8_t& m : writeMask)
        m = 0xFF;
}

IceEvBoardModel::~IceEvBoardModel()
{
    RestorePacedSleep();
    if (clockInstalled_) {
        g_IceClockMs = savedClock_;
        g_ClockModel = nullptr;
    }
}

void IceEvBoardModel::UseVirtualClock()
{
    // The old clock is saved on the first call only; a second call would otherwise save VirtualMs
    // itself, and the destructor would leave it installed.
    if (!clockInstalled_) {
        savedClock_ = g_IceClockMs;
        clockInstalled_ = true;
    }
    g_ClockModel = this;
    g_IceClockMs = VirtualMs;
}

uint8_t IceEvBoardModel::Read(int port)
{
    nowUs += kAccessUs;
    ++accesses;
    Advance();
    if (port == base_)
        return data_;
    if (port == base_ + 2)
        return control_;
    if (port != base_ + 1)
        return 0xFF;
    if (silent)
        return 0x78;
    if (LinesMode())
        return Lines();
    // The board drives the nibble on lines 4-7; the port shows line 7 inverted.
    return static_cast<uint8_t>((Nibble() << 4) ^ 0x80);
}

void IceEvBoardModel::Write(int port, uint8_t value)
{
    nowUs += kAccessUs;
    ++accesses;
    Advance();
    const uint8_t oldData = data_;
    const uint8_t oldControl = control_;
    if (port == base_) {
        // Within such a block a data write has to flip bit 7 to keep the block open: 0x05 followed
        // by 0x85 continues, 0x85 followed by 0x84 ends it. The test needs the old register value,
        // so it comes before the assignment.
        if ((framed_ || (blockRead_ && !family17)) && !((value ^ data_) & 0x80)) {
            framed_ = false;
            blockRead_ = false;
        }
        data_ = value;
    } else if (port == base_ + 2) {
        control_ = value;
        controlZero_ = (value & 0x0F) == 0;
        // Until the FPGA is configured, strobes are not decoded as commands; control writes then
        // act only through WatchLines below.
        if (!silent && configured)
            Strobe(value & 0x0F);
    } else {
        if (port == base_ + 4)
            EppByte(value);
        return;
    }
    if (!silent)
        WatchLines(oldData, oldControl);
}

void IceEvBoardModel::WriteWide(int port, uint32_t value, int bytes)
{
    if (port != base_ + 4) {
        IcePortModel::WriteWide(port, value, bytes);
        return;
    }
    // A wide write counts as one access whatever its width. Its bytes enter lowest first, so
    // 0x44332211 arrives as 11, 22, 33, 44.
    nowUs += kAccessUs;
    ++accesses;
    for (int i = 0; i < bytes; ++i)
        EppByte(static_cast<uint8_t>(value >> (8 * i)));
}

void IceEvBoardModel::EppByte(uint8_t byte)
{
    ++eppBytes;
    if (!eppWorks || (eppMode != 0 && eppMode != 1))
        return;
    // Bytes pair up into words, with -1 meaning that no low byte is waiting.
    if (eppLow_ < 0) {
        eppLow_ = byte;
        return;
    }
    const int low = eppLow_;
    eppLow_ = -1;
    // The verdict starts afresh at words 0, 4096, 8192 and so on. One failed readback in mode 0
    // spoils the whole block, and mode 1 makes no comparison.
    if (eppWords_ % kEppBlockWords == 0)
        eppBlockOk_ = true;
    StoreWord(eppAddress_, low, byte);
    if (eppMode == 0 && (BufferByte(eppAddress_) != low || BufferByte(eppAddress_ + 1) != byte))
        eppBlockOk_ = false;
    eppAddress_ += 2;
    ++eppWords_;
    // True only between the last word of a block and the next word, which is when IdleNibble can
    // report the verdict.
    eppBlockDone_ = eppWords_ % kEppBlockWords == 0;
}

namespace {

// The TAP's next state by TMS 0 and 1 (IEEE 1149.1 order: 0 reset, 1 idle, 2-8 the DR column, 9-15 the IR
// column: select, capture, shift, exit1, pause, exit2, update).
constexpr int kTapNext[16][2] = {
    {1, 0}, {1, 2}, {3, 9}, {4, 5}, {4, 5}, {6, 8}, {6, 7}, {4, 8}, {1, 2},
    {10, 0}, {11, 12}, {11, 12}, {13, 15}, {13, 14}, {11, 15}, {1, 2},
};
enum : int { kCaptureDr = 3, kShiftDr = 4, kCaptureIr = 10, kShiftIr = 11, kUpdateIr = 15 };
constexpr int kIrBits = 5;
constexpr uint32_t kIrCaptured = 0x01;
constexpr uint32_t kIdcodeInstruction = 9;

}  // namespace

bool IceEvBoardModel::ProgAsserted() const
{
    // On this wiring the signal is a pattern on the data lines with the low control bits all 0:
    // 0x90 and 0xF7 both assert it, 0x98 does not. Otherwise control bit 3 alone decides.
    if (wiring & 0x500)
        return (control_ & 0x0F) == 0 && (data_ & 0x98) == 0x90;
    return (control_ & 0x08) != 0;
}

void IceEvBoardModel::WatchLines(uint8_t oldData, uint8_t oldControl)
{
    if (ProgAsserted()) {
        // A level held over several writes counts once, because the first write leaves the Init
        // state with no bits. A further pulse counts only if something was clocked in between.
        if (fpga_ != Fpga::Init || !configBits.empty())
            ++progPulses;
        configured = false;
        fpga_ = Fpga::Init;
        configBits.clear();
        return;
    }
    // JTAG: TMS and TDI are the inverse of data bits 0 and 1; TCK rises on data bit 2 or control bit 2.
    const bool tck = (wiring & 0x100) ? (data_ & 4) && !(oldData & 4) : (control_ & 4) && !(oldControl & 4);
    if (tck)
        JtagClock(!(data_ & 1), !(data_ & 2));
    // JTAG works in every state, but configuration bits are taken only after a PROG pulse has left
    // Idle.
    if (fpga_ == Fpga::Idle)
        return;
    if (wiring & 0x400) {
        // Here a bit is taken as data bit 6 falls, with the inverse of bit 5 as its value; the
        // other wiring takes control bit 0 as control bit 1 rises.
        if ((oldData & 0x40) && !(data_ & 0x40))
            ConfigBit(!(data_ & 0x20));
    } else if ((control_ & 2) && !(oldControl & 2)) {
        ConfigBit(control_ & 1);
    }
}

void IceEvBoardModel::ConfigBit(bool bit)
{
    fpga_ = Fpga::Loading;
    configBits.push_back(bit ? 1 : 0);
}

void IceEvBoardModel::ClockConfigurationByte(uint8_t byte)
{
    if (fpga_ == Fpga::Idle)
        return;
    for (int b = 7; b >= 0; --b)
        ConfigBit(byte >> b & 1);
}

std::vector<uint8_t> IceEvBoardModel::ConfigBytesMsbFirst() const
{
    // Rounded up to whole bytes, with the missing low bits left 0: three one-bits give the single
    // byte 0xE0.
    std::vector<uint8_t> out((configBits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < configBits.size(); ++i)
        if (configBits[i])
            out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

void IceEvBoardModel::JtagClock(bool tms, bool tdi)
{
    // The clock acts on the state it finds and moves on afterwards, so an instruction takes effect
    // on the clock that leaves Update-IR. Shifting runs lowest bit first: instruction 9 goes in as
    // 1, 0, 0, 1, 0.
    switch (tap_) {
    case kCaptureIr:
        irShift_ = kIrCaptured;
        break;
    case kShiftIr:
        tdo_ = irShift_ & 1;
        irShift_ = (irShift_ >> 1) | (tdi ? 1u << (kIrBits - 1) : 0);
        break;
    case kCaptureDr:
        drShift_ = ir_ == kIdcodeInstruction ? idcode : 0;
        break;
    case kShiftDr: {
        // Any instruction other than IDCODE gets a one-bit register that captures 0, as a bypassed
        // device would show.
        const int bits = ir_ == kIdcodeInstruction ? 32 : 1;
        tdo_ = drShift_ & 1;
        drShift_ = (drShift_ >> 1) | (tdi ? uint64_t{1} << (bits - 1) : 0);
        break;
    }
    case kUpdateIr:
        ir_ = irShift_;
        break;
    default:
        break;
    }
    tap_ = kTapNext[tap_][tms ? 1 : 0];
    // Reset selects IDCODE, so a DR scan straight after it delivers the id without loading an
    // instruction first.
    if (tap_ == 0)
        ir_ = kIdcodeInstruction;
}

uint8_t IceEvBoardModel::Lines()
{
    int status = 0;
    for (int line = 0; line < 3; ++line) {
        const uint32_t dataLine = strap >> (8 * (line + 1)) & 0xFF;
        // A line that no data bit drives floats high; a wired one reads the inverse of its data bit.
        if (dataLine == 0 || !(data_ & dataLine))
            status |= 0x10 << line;
    }
    if (!tdo_)
        status |= 0x80;
    bool line3 = false;
    if (ProgAsserted()) {
        line3 = initStuck;
    } else if (fpga_ == Fpga::Init) {
        line3 = true;
    } else if (fpga_ == Fpga::Loading) {
        std::vector<uint8_t> expectedBits;
        for (uint8_t byte : expectedStream)
            for (int b = 7; b >= 0; --b)
                expectedBits.push_back(byte >> b & 1);
        if (!expectedBits.empty() && configBits == expectedBits) {
            configured = true;
            fpga_ = Fpga::Idle;
        }
        line3 = configured;
    } else {
        line3 = configured;
    }
    return static_cast<uint8_t>(status | (line3 ? 0x08 : 0));
}

int IceEvBoardModel::Nibble() const
{
    // The order of these cases matters, since an earlier one hides the later ones. In the word
    // reads the data register selects the nibble: idWord 0x8811 shows 1 for data 0 and 1, 8 for
    // data 2 and 3, and 0 beyond that.
    const int d = data_;
    if (int run = 0; RunNibble(d, &run))
        return run;
    if (command_ == 0 && phase_ == kIceCtlCommand)
        return (d >> 4) ^ (d & 0x0F);  // the data-path test
    if (command_ == 0 && phase_ == kIceCtlOp1)
        return d < 4 ? idWord >> (4 * d) & 0x0F : 0;
    if (command_ == 1 && op1_ == 1 && phase_ == kIceCtlOp2) {
        const auto it = boardWords.find(address_);
        int word = it == boardWords.end() ? 0 : it->second;
        if (coreRuns && family17 && address_ < 0x1000)
            word = ram[address_];  // the running chip's registers and RAM
        return d < 4 ? word >> (4 * d) & 0x0F : 0;
    }
    // The cast is needed because reading the buffer may allocate a chip's storage on first use.
    // Before the first strobe the position is -1, which shows nibble 0.
    if (blockRead_)
        return const_cast<IceEvBoardModel*>(this)->CodeWord(readWord_) >> (4 * (readNibble_ < 0 ? 0 : readNibble_)) & 0x0F;
    if (command_ < 0 && view_)
        return const_cast<IceEvBoardModel*>(this)->ViewNibble(d);
    if (command_ == 7 && op1_ == 3 && phase_ == kIceCtlOp1)
        return spoolDone_ ? 0 : 1;  // status bit 4 clear: the instruction is done
    if (command_ == 7 && op1_ == 3 && phase_ == kIceCtlOp2)
        return d < 2 ? result >> (4 * d) & 0x0F : 0;
    if (command_ == 7 && op1_ >= 0 && op1_ != 3 && phase_ == kIceCtlOp2) {
        const auto it = stopWords.find(op1_);
        const int word = it == stopWords.end() ? 0 : it->second;
        return d < 4 ? word >> (4 * d) & 0x0F : 0;
    }
    return IdleNibble();
}

int IceEvBoardModel::IdleNibble() const
{
    // After a good block of 4096 words this gives 7. A failed block gives 6, the same as a block
    // still running with no low byte waiting; a waiting low byte gives 4.
    if (eppMode == 0 && eppWorks)
        return 0x4 | (eppLow_ < 0 ? 0x2 : 0) | (eppBlockDone_ && eppBlockOk_ ? 0x1 : 0);
    int nibble = halted && ev_ != Ev::Prog ? kIdleNibble : 0;
    const bool evDone = ev_ == Ev::Loading && !evExpected.empty() && evBytes == evExpected;
    // Bit 1 has two meanings: it reports power until a reset has been released, and from then on
    // bits 1 and 2 carry the stop lines. A halted, powered board shows 3 before that.
    if (afterReset) {
        nibble |= (stopLines & 3) << 1;
    } else if (power || externalPower) {
        nibble |= 2;
    }
    if (resetHeld || evDone)
        nibble |= 4;
    if (sleeping)
        nibble |= 2;
    if (resetButton)
        nibble |= 4;
    if (haltLine)
        nibble |= 8;
    return nibble;
}

void IceEvBoardModel::Strobe(int code)
{
    if (blockRead_) {
        // Each strobe shows the next nibble of the word; a command 5 (0x5A, 0xA5, 0xF0) cycle ends the block.
        static constexpr int kOrder[8] = {-1, -1, -1, -1, 3, 0, 2, 1};
        // Codes 5, 7, 6, 4 show nibbles 0, 1, 2, 3, and neighbouring codes differ in one line.
        // Coming back to 5 after 4 moves to the next word, while repeating a code changes nothing.
        const int i = code < 8 ? kOrder[code] : -1;
        if (i >= 0) {
            if (i == 0 && readNibble_ == 3)
                ++readWord_;
            readNibble_ = i;
        }
        // The opening steps of the end cycle fall through to the ordinary decoder, which stores
        // the operands that the final check compares.
        const bool ends = (code == kIceCtlCommand && data_ == 5) || (code == kIceCtlOp1 && data_ == 0x5A) ||
                          (code == kIceCtlOp2 && data_ == 0xA5 && op1_ == 0x5A);
        if (code == kIceCtlOp3 && data_ == 0xF0 && op2_ == 0xA5) {
            blockRead_ = false;
            commands.push_back({5, 0x5A, 0xA5, 0xF0});
            phase_ = code;
            command_ = -1;
            return;
        }
        if (!ends)
            return;
    }
    if (!family17 && !blockRead_ && !framed_ && code == kIceCtlCommand && data_ == 5) {
        blockRead_ = true;
        // The pointer stands on the last byte used, so reading starts at the word after it:
        // address 0xFF gives word 0x80.
        readWord_ = (address_ + 1) / 2;
        readNibble_ = 0;
        phase_ = code;
        return;
    }
    if (framed_) {
        if (code == kIceCtlOp1)
            op1_ = data_;
        // A word is stored on entry to this phase only, low byte from the earlier strobe and high
        // byte from the data register. The pointer moves before each byte, so from 0xFF the first
        // one lands at 0x100.
        if (code == kIceCtlOp3 && phase_ != kIceCtlOp3) {
            StoreByte(++address_, op1_);
            StoreByte(++address_, data_);
        }
        phase_ = code;
        return;
    }
    switch (code) {
    case kIceCtlCommand:
        command_ = data_;
        op1_ = op2_ = op3_ = -1;
        break;
    case kIceCtlOp1:
        op1_ = data_;
        // Without this stop, a data byte of 2, 3 or 4 could be taken for a reset or an instruction
        // when the low byte before it happens to be 7.
        if (blockWrite_)
            break;  // a word of a block write, not a command
        if (command_ == 7 && op1_ == 3) {
            // A count of 0 means the instruction never finishes, a negative count sets no limit,
            // and a positive one is used up by each run. The instruction word is the low half of
            // the address pointer, so it must be loaded beforehand.
            spoolDone_ = !spoolHangs && spoolsToFinish != 0;
            if (spoolDone_) {
                Spool(static_cast<uint16_t>(address_ & 0xFFFF));
                if (spoolsToFinish > 0)
                    --spoolsToFinish;
            }
        }
        if (command_ == 7 && op1_ == 4 && !resetStuck)
            resetHeld = true;
        if (command_ == 7 && op1_ == 2) {
            resetHeld = false;
            afterReset = true;
        }
        if (command_ == 7 && op1_ == 18 && !sleepsDeep)
            sleeping = false;
        if (command_ == 7)
            ev_ = Ev::Idle;
        break;
    case kIceCtlOp2:
        op2_ = data_;
        break;
    case kIceCtlOp3:
        if (phase_ == kIceCtlOp3)
            return;  // a repeated code 4 starts nothing
        op3_ = data_;
        phase_ = code;
        Execute();
        return;
    default:
        return;
    }
    phase_ = code;
}

void IceEvBoardModel::Execute()
{
    if (command_ < 0)
        return;
    if (!family17 && command_ == 4) {
        // The first word of a framed block travels in the cycle that starts it.
        framed_ = true;
        commands.push_back({4, -1, -1, -1});
        StoreByte(++address_, op1_);
        StoreByte(++address_, op3_);
        command_ = -1;
        return;
    }
    if (blockWrite_) {
        // In a block write all four bytes are reused: the command byte is the low half and the
        // first operand the high half, so 0x34, 0x12 stores 0x1234. Unequal last operands end the
        // block, but this word is still stored.
        BufferWrite(command_, op1_);
        if (op3_ != op2_)
            blockWrite_ = false;
        command_ = -1;
        return;
    }
    commands.push_back({command_, op1_, op2_, op3_});
    RunCommand();
    // Any command but 31 leaves the EPP mode. The view of the buffer survives only pointer loads,
    // buffer writes and command 12, which sets it itself.
    if (command_ != 31)
        eppMode = -1;
    if (command_ != 2 && command_ != 3 && command_ != 6 && command_ != 12)
        view_ = false;
    switch (command_) {
    case 1:
        if (op1_ == 0)
            boardBytes[address_] = static_cast<uint8_t>(op2_);
        if (op1_ == 0 && coreRuns && family17 && address_ < 0x1000)
            ram[address_] = static_cast<uint8_t>(op2_);
        break;
    case 2:
        // Commands 2 and 3 replace one half of the pointer each and keep the other: operands 0x34
        // and 0x12 make the low half 0x1234.
        address_ = (address_ & 0xFFFF0000u) | static_cast<uint32_t>(op2_ | op3_ << 8);
        pointerFresh_ = true;
        break;
    case 3:
        address_ = (address_ & 0xFFFFu) | static_cast<uint32_t>(op2_ | op3_ << 8) << 16;
        pointerFresh_ = true;
        break;
    case 6:
        BufferWrite(op1_, op2_);
        break;
    case 4:
        blockWrite_ = true;
        break;
    case 5:
        if (family17 && op1_ == 5 && op2_ == 5 && op3_ == 5) {
            blockRead_ = true;
            // On this family the pointer is the low byte of the last word, hence the 3: address
            // 0xFE gives word 0x80. The position -1 lets the first strobe show nibble 0 without
            // skipping a word.
            readWord_ = (address_ + 3) / 2;
            readNibble_ = -1;
        }
        break;
    case 12:
        if (family17 && op1_ == 0 && op2_ == 0x20)
            view_ = op3_ == 1;
        break;
    case 18:
        if (ev_ == Ev::Loading)
            evBytes.push_back(static_cast<uint8_t>(op2_));
        break;
    case 22:
        // Loading is reached only through Prog, and entering it drops earlier bytes. Command 18
        // then appends bytes, and command 7 ends the load by setting Idle.
        if (op2_ == 0x20 && op3_ == 2) {
            ev_ = Ev::Prog;
        } else if (op2_ == 0x20 && op3_ == 0 && ev_ == Ev::Prog) {
            ev_ = Ev::Loading;
            evBytes.clear();
        }
        break;
    case 26:
        // Power and clock come first in every set-up: the lines show power and reset again until the next reset.
        power = op1_ != 0 && !overCurrent;
        afterReset = false;
        break;
    case 31:
        eppMode = op1_;
        eppAddress_ = address_;
        eppLow_ = -1;
        eppWords_ = 0;
        eppBlockDone_ = false;
        break;
    default:
        break;
    }
    command_ = -1;
}

int IceEvBoardModel::Load(int address) const
{
    if (address == 202)
        return reg202;
    if (address == 175)
        return reg175;
    if (address == kHandOver)
        return result;
    return ram[address & 0xFFF];
}

void IceEvBoardModel::Store(int address, int value)
{
    // Writes to absent cells and to the two fixed registers vanish. The comparison uses the full
    // address, so the same low byte in another bank is ordinary RAM.
    if ((address == 191 && !has191) || (address == 185 && !has185) || address == 202 || address == 175)
        return;
    if (address == kHandOver) {
        result = stuckHandOver >= 0 ? stuckHandOver : value & 0xFF;
        return;
    }
    const int m = address < 256 ? writeMask[address] : 0xFF;
    uint8_t& cell = ram[address & 0xFFF];
    // Bits outside the mask keep their value: a cell of 0x0F with mask 0xF0, written with 0xA5,
    // becomes 0xAF.
    cell = static_cast<uint8_t>((cell & ~m) | (value & m));
}

void IceEvBoardModel::Spool(uint16_t word)
{
    spooled.push_back(word);
    const int low = word & 0xFF;
    // The high byte selects the operation and the low byte is its operand. 0x2D5A puts 0x5A into
    // A, and 0x2FCE then passes it to result, where the host can read it. Other codes are recorded
    // without effect.
    switch (word >> 8) {
    case 0x01:
        writeMask[low] = static_cast<uint8_t>(a);
        break;
    case 0x02: {  // exchange A with a cell of bank 0
        const int cell = Load(low);
        Store(low, a);
        a = cell;
        break;
    }
    case 0x14:  // add an immediate to A
        a = (a + low) & 0xFF;
        break;
    case 0x16:  // increment a cell of the selected bank (the skip on zero has nothing to skip here)
        Store(bank_ << 8 | low, (Load(bank_ << 8 | low) + 1) & 0xFF);
        break;
    case 0x1E:
        a = Load(bank_ << 8 | low);
        break;
    case 0x1F:
        Store(bank_ << 8 | low, a);
        break;
    case 0x2D:
        a = low;
        break;
    case 0x2E:
        a = Load(low);
        break;
    case 0x2F:
        Store(low, a);
        break;
    case 0x36:
        ram[0x86] = static_cast<uint8_t>(low);  // PFLAG loaded
        break;
    case 0x37:
        // The chip has 16 banks: RBANK keeps the low four bits of the value selected.
        bank_ = low & 0x0F;
        ram[0x87] = static_cast<uint8_t>(bank_);
        break;
    default:
        break;
    }
}

uint8_t& IceEvBoardModel::BufferByte(uint32_t address)
{
    static uint8_t floating;
    // Refilled on every call, so a write to missing memory is lost and the next read gives 0xFF
    // again. A returned reference may be this shared byte and must not be kept across calls.
    floating = 0xFF;
    if (const auto it = stuckBytes.find(address); it != stuckBytes.end()) {
        floating = it->second;
        return floating;
    }
    if (ramChips.empty())
        return buffer[address % buffer.size()];
    // Has to come before the subtraction, which is unsigned and would wrap. With base 0x10000 and
    // span 0x8000, address 0x18004 falls on chip 1 at offset 4.
    if (address < ramBase || ramSpan == 0)
        return floating;
    const uint32_t r = (address - ramBase) / ramSpan;
    if (r >= ramChips.size() || !ramChips[r].present || ramChips[r].size == 0)
        return floating;
    RamChip& chip = ramChips[r];
    uint32_t offset = (address - ramBase) % ramSpan;
    if (chip.faultyLine >= 0 && (chip.half < 0 || static_cast<int>(offset & 1) == chip.half))
        offset &= ~(1u << (chip.faultyLine + (family17 ? 1 : 0)));
    offset %= chip.size;
    if (chip.bytes.size() != chip.size)
        chip.bytes.assign(chip.size, 0);
    return chip.bytes[offset];
}

uint16_t IceEvBoardModel::CodeWord(uint32_t address)
{
    const int low = BufferByte(2 * address);
    return static_cast<uint16_t>(low | BufferByte(2 * address + 1) << 8);
}

void IceEvBoardModel::BufferWrite(int low, int high)
{
    // The first write after a pointer load goes to the pointer itself and later ones step on: from
    // 0x100 they reach 0x100, 0x102, 0x104 in word steps, or 0x100, 0x101, 0x102 in byte steps.
    if (!pointerFresh_)
        address_ += family17 ? 2 : 1;
    pointerFresh_ = false;
    if (family17) {
        StoreWord(address_, low, high);
        return;
    }
    StoreByte(address_, low);
    view_ = true;
}

bool IceEvBoardModel::Lost(uint32_t address)
{
    // Each call uses up at most one planned loss, and the general count goes first, leaving the
    // losses tied to an address for later writes.
    if (writesToFail > 0) {
        --writesToFail;
        return true;
    }
    if (const auto it = loseTimes.find(address); it != loseTimes.end() && it->second > 0) {
        --it->second;
        return true;
    }
    return loseOnce.erase(address) != 0;
}

void IceEvBoardModel::StoreWord(uint32_t address, int low, int high)
{
    // Only the word's first address is asked, so both bytes are lost together and a loss planned
    // for the second address has no effect here.
    if (Lost(address))
        return;
    BufferByte(address) = static_cast<uint8_t>(low);
    BufferByte(address + 1) = static_cast<uint8_t>(high);
}

int IceEvBoardModel::ViewNibble(int d)
{
    const int value = family17 ? BufferByte(address_) | BufferByte(address_ + 1) << 8 : BufferByte(address_);
    // A byte of 0xA7 shows 7 for selector 0 and A for selector 1; selectors past the width give 0.
    return d < (family17 ? 4 : 2) ? value >> (4 * d) & 0x0F : 0;
}

void IceEvBoardModel::StoreByte(uint32_t address, int value)
{
    if (!Lost(address))
        BufferByte(address) = static_cast<uint8_t>(value);
}
