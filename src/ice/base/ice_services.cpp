#include "ice/base/ice_services.h"

#include <algorithm>
#include <string_view>

#include "chip/program_image.h"
#include "ice/base/ice_host.h"
#include "platform/ascii.h"
#include "platform/paths.h"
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

void (*g_IceRunToSourceLine)() = nullptr;

void IceT0RunToSourceLine()
{
    if (g_IceRunToSourceLine)
        g_IceRunToSourceLine();
}

void IceReadTargetRollingCode()
{
    IceHost* host = IceCurrentHost();
    const std::string target = host ? host->TargetPath() : std::string();
    if (target.empty())
        return;
    const std::string ini = AppPathWithExt(target, "INI");
    // A regular file only: a folder or a FIFO of that name is no settings file (and a FIFO would block the open).
    if (AppFileExists(ini))
        IceReadRollingCodeIni(ini);
}
