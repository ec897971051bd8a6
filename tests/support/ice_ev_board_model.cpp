#include "support/ice_ev_board_model.h"

#include "ice/ice_t0_command.h"

namespace {

IceEvBoardModel* g_ClockModel = nullptr;

std::int64_t VirtualMs() { return g_ClockModel ? g_ClockModel->nowUs / 1000 : 0; }

constexpr int kAccessUs = 100;
constexpr int kIdleNibble = 1;  // status bit 4: the chip is halted
constexpr int kHandOver = 0xCE;

}  // namespace

IceEvBoardModel::IceEvBoardModel(int base) : base_(base)
{
    for (uint8_t& m : writeMask)
        m = 0xFF;
}

IceEvBoardModel::~IceEvBoardModel()
{
    if (clockInstalled_) {
        g_IceClockMs = savedClock_;
        g_ClockModel = nullptr;
    }
}

void IceEvBoardModel::UseVirtualClock()
{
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
    if (port == base_)
        return data_;
    if (port == base_ + 2)
        return control_;
    if (port != base_ + 1)
        return 0xFF;
    if (silent)
        return 0x78;
    // The board drives the nibble on lines 4-7; the port shows line 7 inverted.
    return static_cast<uint8_t>((Nibble() << 4) ^ 0x80);
}

void IceEvBoardModel::Write(int port, uint8_t value)
{
    nowUs += kAccessUs;
    ++accesses;
    if (port == base_) {
        data_ = value;
    } else if (port == base_ + 2) {
        control_ = value;
        if (!silent)
            Strobe(value & 0x0F);
    }
}

int IceEvBoardModel::Nibble() const
{
    const int d = data_;
    if (command_ == 0 && phase_ == kIceCtlCommand)
        return (d >> 4) ^ (d & 0x0F);  // the data-path test
    if (command_ == 0 && phase_ == kIceCtlOp1)
        return d < 4 ? idWord >> (4 * d) & 0x0F : 0;
    if (command_ == 1 && op1_ == 1 && phase_ == kIceCtlOp2) {
        const auto it = boardWords.find(address_);
        const int word = it == boardWords.end() ? 0 : it->second;
        return d < 4 ? word >> (4 * d) & 0x0F : 0;
    }
    if (command_ == 7 && op1_ == 3 && phase_ == kIceCtlOp1)
        return spoolHangs ? 1 : 0;  // status bit 4 clear: the instruction is done
    if (command_ == 7 && op1_ == 3 && phase_ == kIceCtlOp2)
        return d < 2 ? result >> (4 * d) & 0x0F : 0;
    return kIdleNibble;
}

void IceEvBoardModel::Strobe(int code)
{
    switch (code) {
    case kIceCtlCommand:
        command_ = data_;
        op1_ = op2_ = op3_ = -1;
        break;
    case kIceCtlOp1:
        op1_ = data_;
        if (command_ == 7 && op1_ == 3 && !spoolHangs)
            Spool(static_cast<uint16_t>(address_ & 0xFFFF));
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
    commands.push_back({command_, op1_, op2_, op3_});
    switch (command_) {
    case 1:
        if (op1_ == 0)
            boardBytes[address_] = static_cast<uint8_t>(op2_);
        break;
    case 2:
        address_ = (address_ & 0xFFFF0000u) | static_cast<uint32_t>(op2_ | op3_ << 8);
        break;
    case 3:
        address_ = (address_ & 0xFFFFu) | static_cast<uint32_t>(op2_ | op3_ << 8) << 16;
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
    return ram[address & 0xFFF];
}

void IceEvBoardModel::Store(int address, int value)
{
    if ((address == 191 && !has191) || (address == 185 && !has185) || address == 202 || address == 175)
        return;
    const int m = address < 256 ? writeMask[address] : 0xFF;
    uint8_t& cell = ram[address & 0xFFF];
    cell = static_cast<uint8_t>((cell & ~m) | (value & m));
}

void IceEvBoardModel::Spool(uint16_t word)
{
    spooled.push_back(word);
    const int low = word & 0xFF;
    switch (word >> 8) {
    case 0x01:
        writeMask[low] = static_cast<uint8_t>(a);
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
        if (low == kHandOver)
            result = stuckHandOver >= 0 ? stuckHandOver : a;
        else
            Store(low, a);
        break;
    case 0x37:
        bank_ = low & 0x0F;
        break;
    default:
        break;
    }
}
