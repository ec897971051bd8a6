#include "ice/ice_services.h"

#include <algorithm>
#include <string_view>

#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/profile.h"
#include "platform/run_state.h"

constinit IceState g_Ice;

namespace {

constexpr const char* kRollingSection = "Rolling Code";

// The value of up to four hex digits, read left to right up to the first character that is not one.
uint16_t HexGroupValue(std::string_view group)
{
    uint32_t value = 0;
    for (char c : group) {
        const int d = AsciiHexDigit(c);
        if (d < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

int IceRollingCodeWordCount()
{
    return std::clamp(g_Ice.rollingCodeWordLength, 0, kIceRollingCodeWords);
}

void IceReadRollingCodeIni(const std::string& iniPath)
{
    g_Ice.rollingCodeAddress = ProfileGetInt(iniPath, kRollingSection, "Address", 0);
    g_Ice.rollingCodeWordLength = ProfileGetInt(iniPath, kRollingSection, "Word_Length", 0);
    std::fill(std::begin(g_Ice.rollingCode), std::end(g_Ice.rollingCode), uint16_t{0});

    // The count is read into a buffer of 80 characters: at most 79 of them count.
    std::string raw = ProfileGetString(iniPath, kRollingSection, "Count", "");
    if (raw.size() > 79)
        raw.resize(79);
    std::string count;
    for (char c : raw)
        if (!AsciiIsBlank(c))
            count.push_back(c);

    // Word k is the (up to) four digits at index (Word_Length - k) x 4 - 4: with exactly four digits per word the
    // last four are word 0; a group that starts beyond the text reads as 0.
    const int words = IceRollingCodeWordCount();
    for (int k = 0; k < words; ++k) {
        const long index = (static_cast<long>(g_Ice.rollingCodeWordLength) - k) * 4 - 4;
        if (index >= 0 && static_cast<std::size_t>(index) < count.size())
            g_Ice.rollingCode[k] = HexGroupValue(std::string_view(count).substr(static_cast<std::size_t>(index), 4));
    }
}

// ---- the bit-serial register link ------------------------------------------------------------------------------

IceCommPort g_IceCommPort;

namespace {

// A failed transfer drops the link; the next resync decides whether it comes back.
void CommLinkFailed()
{
    g_CommLinkUp.store(0);
}

uint32_t* CommCell(uint32_t address)
{
    return &g_SimRam[address & (kSimRamCells - 1)];
}

}  // namespace

void IceCommSendByte(uint8_t byte)
{
    if (!g_CommLinkUp.load())
        return;
    if (!g_IceCommPort.sendByte || !g_IceCommPort.sendByte(byte))
        CommLinkFailed();
}

uint8_t IceCommReceiveByte()
{
    if (!g_CommLinkUp.load())
        return 0;
    const int value = g_IceCommPort.receiveByte ? g_IceCommPort.receiveByte() : -1;
    if (value < 0) {
        CommLinkFailed();
        return 0;
    }
    return static_cast<uint8_t>(value);
}

void IceCommResync()
{
    g_CommLinkUp.store(g_IceCommPort.probe && g_IceCommPort.probe() ? 1 : 0);
}

uint32_t* IceCommReadRegister(uint32_t address)
{
    uint32_t* cell = CommCell(address);
    if (!g_CommLinkUp.load())
        return cell;
    IceCommSendByte(1);
    IceCommSendByte(static_cast<uint8_t>(address));
    const uint8_t value = IceCommReceiveByte();
    if (!g_CommLinkUp.load()) {
        IceCommResync();
        g_RunState.store(g_TargetBusy.load() ? kRunRunning : kRunStopped);
        return cell;
    }
    *cell = value;
    return cell;
}

uint32_t* IceCommWriteRegister(uint32_t address)
{
    if (!g_CommLinkUp.load())
        return nullptr;
    uint32_t* cell = CommCell(address);
    IceCommSendByte(2);
    IceCommSendByte(static_cast<uint8_t>(address));
    IceCommSendByte(static_cast<uint8_t>(*cell));
    return IceCommReadRegister(address);
}

void (*g_IceRunToSourceLine)() = nullptr;

void IceT0RunToSourceLine()
{
    if (g_IceRunToSourceLine)
        g_IceRunToSourceLine();
}
