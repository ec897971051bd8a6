#include "tools/rom_netlist.h"

#include <algorithm>
#include <cstdio>

#include "builder/build_globals.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "tools/tool_services.h"

const char* const kToolOpenNetlistTitle = "Open .QL3 / .BIN";
const char* const kToolOpenNetlistFilter = "Binary (*.bin,*.ql3)|*.bin;*.ql3|All (*.*)|*.*||";
const char* const kToolNetlistHeaderFile = "Quelt.SIL";

namespace {

constexpr const char* kAddressPins[] = {
    "+ ADR[16] ADR[15] ADR[14] ADR[13] ADR[12] ADR[11] ADR[10] ADR[9]  ADR[8]\n",
    "+ ADR[7]  ADR[6]  ADR[5]  ADR[4]  ADR[3]  ADR[2]  ADR[1]  ADR[0]\n"};

// The header file is copied as a text file is read: its line ends become LF.
std::string TextWithLfLineEnds(const ByteVector& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(static_cast<char>(bytes[i]));
    }
    return text;
}

// The code word at word index i; a last word without its high byte reads that byte as erased (FF), the value the
// fill line gives every address that the image does not reach.
unsigned WordAt(const ByteVector& code, std::size_t i)
{
    const std::size_t at = 2 * i;
    const unsigned high = at + 1 < code.size() ? code[at + 1] : 0xFFu;
    return code[at] | high << 8;
}

}  // namespace

std::string ToolRomNetlistHeader(int width)
{
    std::string h = ".macro ROM33L\n";
    h += kAddressPins[0];
    h += kAddressPins[1];
    switch (width) {
    case 6: h += "+ D[5] D[4] D[3] D[2] D[1] D[0]\n"; break;
    case 8: h += "+ D[7] D[6] D[5] D[4] D[3] D[2] D[1] D[0]\n"; break;
    case 12: h += "+ D[11] D[10] D[9] D[8] D[7] D[6]\n+ D[5] D[4] D[3] D[2] D[1] D[0]\n"; break;
    case 16: h += "+ D[15] D[14] D[13] D[12] D[11] D[10] D[9] D[8]\n+ D[7] D[6] D[5] D[4] D[3] D[2] D[1] D[0]\n"; break;
    default: break;
    }
    h += "ROM33L .rom\n";
    h += kAddressPins[0];
    h += kAddressPins[1];
    switch (width) {
    // The narrow cells' inverted-data line has no line end: the first data line starts with one.
    case 6: h += "+ /D[5] D[4] D[3] D[2] D[1] D[0]"; break;
    case 8: h += "+ /D[7] D[6] D[5] D[4] D[3] D[2] D[1] D[0]"; break;
    case 12: h += "+ /D[11] D[10] D[9] D[8] D[7] D[6] D[5] D[4] D[3] D[2] D[1] D[0]\n"; break;
    case 16: h += "+ /D[15] D[14] D[13] D[12] D[11] D[10] D[9] D[8] D[7] D[6] D[5] D[4] D[3] D[2] D[1] D[0]\n"; break;
    default: break;
    }
    return h;
}

const char* ToolRomNetlistAddressFormat(long length)
{
    if (length <= 8192)
        return "\n+ %.3X";
    if (length <= 0x20000)
        return "\n+ %.4X";
    if (length > 0x200000)
        return "\n+ %.6X";
    return "\n+ %.5X";
}

std::string ToolRomNetlistBody(const ByteVector& code, int width)
{
    std::string out;
    const long length = static_cast<long>(code.size());
    const char* addressFormat = ToolRomNetlistAddressFormat(length);
    char text[32];
    const auto address = [&](unsigned a) {
        std::snprintf(text, sizeof text, addressFormat, a);
        out += text;
    };
    const auto cell = [&](const char* format, unsigned value) {
        std::snprintf(text, sizeof text, format, value);
        out += text;
    };
    switch (width) {
    case 6:
    case 8:
        // One cell per byte, 16 to a line (eight words).
        out.reserve(code.size() * 4 + code.size() / 16 * 10 + 32);
        for (std::size_t first = 0; first < code.size(); first += 16) {
            address(static_cast<unsigned>(first));
            for (std::size_t i = first; i < std::min(code.size(), first + 16); ++i)
                cell(i == first ? "/%02X" : " /%02X", code[i]);
        }
        // The fill line's literal is split where "??/" would read as a trigraph to an older compiler.
        out += "\n+ ?????" "/FF\n";
        break;
    case 12:
    case 16: {
        // One cell per word, 16 to a line; the address counts words.
        const std::size_t words = (code.size() + 1) / 2;
        out.reserve(words * (width == 12 ? 5 : 6) + words / 16 * 10 + 32);
        for (std::size_t first = 0; first < words; first += 16) {
            address(static_cast<unsigned>(first));
            for (std::size_t i = first; i < std::min(words, first + 16); ++i) {
                const unsigned w = WordAt(code, i);
                if (width == 12)
                    cell(i == first ? "/%03X" : " /%03X", (w & 0x3F) << 6 | (w >> 8 & 0x3F));
                else
                    cell(i == first ? "/%04X" : " /%04X", w);
            }
        }
        out += width == 12 ? "\n+ ?????" "/3FF\n" : "\n+ ?????" "/FFFF\n";
        break;
    }
    default:
        break;
    }
    out += ".eom\n";
    return out;
}

bool ToolUpdateRomNetlist()
{
    return g_Cfg.sil != 0 && g_TargetBusy.load() == 0;
}

void ToolWriteRomNetlist()
{
    std::string path = g_LastImagePath;
    if (!ToolUi().BrowseFile(kToolOpenNetlistTitle, kToolOpenNetlistFilter, path))
        return;
    const ToolWaitCursor wait;
    // The image is read before anything is written: an input that cannot be read leaves no netlist behind.
    const auto file = ToolReadInput(path);
    if (!file)
        return;
    const auto code = ToolCodeBytes(path, *file);
    if (!code)
        return;
    std::string text;
    const std::string headerPath = AppFindUnderProgramFolder(kToolNetlistHeaderFile);
    const auto header = headerPath.empty() ? std::nullopt : ToolReadFile(headerPath);
    text = header ? TextWithLfLineEnds(*header) : ToolRomNetlistHeader(g_Cfg.sil);
    text += ToolRomNetlistBody(*code, g_Cfg.sil);
    ToolWriteOutput(AppPathChangeExtTo(path, ".SIL"), text);
}
