// `k7asm /a` on sources that select one of the chips we ship: every file the build writes, byte for byte.
//
// The expected bytes follow from the file formats, from the chip descriptions in data/USE_INC2 and from the native
// instruction words:
// - NAME.QL3: the 256-byte header "%15s %10s:%04X %08X0006%04X%08X%04X%04X%04X%04X" (chip name, program version,
//   INC_VER, used size, the format number 0006, code-option word, OTP_BODY_SIZE, PGM_TYPE, ASM_FORMAT, option
//   layout, CHIP_ID), zero bytes from byte 72, then the code words 0 .. ROM size - 1, little-endian.
// - NAME.LST: one line per listing record followed by its source line: " %5d  %06X             " (record number,
//   address) for a line that emits no word, " %5d  %06X   %04X(%s)  " (record number, address, word, cycles)
//   for a line that emits one; the chip description is assembled without listing.
// - NAME.ERR: "%s(%d) : %s : %s" for a message with a position, the plain text for a message without one, and
//   "\nSuccess" (no line end) after a successful build.
// - The bundled example (with its include file of RAM names and macros) lists every line of the source, the
//   include file's lines at its INCLUDE (an EQU line as a record of the value: " %5d  E %08X         "), and
//   of a macro's expansion the lines that make words (the listing's default for macro bodies).
// - The bundled example's words: each of its statements stands in the table below beside the word that the native
//   instruction set gives it (operand byte in bits 0-7 under the opcode; a bit instruction's bit number in bits
//   8-10; JMP and CALL with a 14-bit target; B0MOV M,#I as 0x3000 | (M & 7) << 8 | I); the test walks the
//   example's lines against the table and counts the addresses of its labels itself.
//
// The program file holds the chip's whole ROM (OTP_BODY_SIZE words). After a successful assembly the chip's
// post-assembly pass finishes it:
// - words 4-7 (which the program must leave free) take the four MASK_TEST_CODE values;
// - the option value is the fields the `.Code_Option` items set (an option at row n takes bits n .. n + w - 1,
//   w = log2 of its padded value count, the value's position in its list) with the Fix_High bits set; the
//   code-option word is its low 16 bits under OTP2MSK's masks and swaps, its two bytes exchanged;
// - layout 2 (the OPTION end line) stores the option value's eight bytes from the high byte of the ROM's last
//   word downward in the byte form of the program types outside 3 and 6-15;
// - "EPROM Check Sum is %04X." gives the 16-bit sum of the low and high bytes of the words 0 .. ROM size - 1
//   (the used size raised to the ROM size), and, with the security option on, "Security Check Sum is %04X."
//   the sum of the program type's bytes.
// The header's used size and the size report keep the highest location the program reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Header text (72 bytes), zeros to byte 256, then the code words, and zero words up to `words` in all.
std::string ProgramFile(const std::string& headerText, const std::vector<uint16_t>& code, uint32_t words)
{
    EXPECT_EQ(headerText.size(), 72u);
    std::string file = headerText + std::string(256 - 72, '\0');
    for (uint16_t w : code) {
        file += static_cast<char>(w & 0xFF);
        file += static_cast<char>(w >> 8);
    }
    if (code.size() < words)
        file += std::string(2 * (words - code.size()), '\0');
    return file;
}

// The listing prefix of a line that emits no word.
std::string NoWordPrefix(int record, uint32_t address)
{
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, " %5d  %06X             ", record, address);
    return prefix;
}

// A listing of a source that emits no word: every line is a record at address 0.
std::string ListingOf(const std::string& source)
{
    std::string out;
    int record = 0;
    for (const std::string& line : TextLines(source))
        out += NoWordPrefix(++record, 0) + line + "\n";
    return out;
}

// The cycle text of a code word in the listing: two cycles for MOVC, RET, RETI, JMP and CALL (and the MUL, SCALL,
// RETLW and SJMP words other chips have), one plus a skip for the compare, increment/decrement-and-skip and bit
// test words, one for the rest.
std::string Cycles(uint16_t word)
{
    switch (word >> 8) {
    case 0x0D: case 0x0E: case 0x0F: case 0x38: case 0x3C: case 0x3D: case 0x3F:
        return "2";
    case 0x06: case 0x07: case 0x15: case 0x16: case 0x25: case 0x26:
        return "1+S";
    default:
        break;
    }
    switch (word & 0xF800) {
    case 0x5000: case 0x5800: case 0x7000: case 0x7800:
        return "1+S";
    default:
        break;
    }
    if ((word & 0xFE00) == 0x3A00 || (word & 0xFE00) == 0x3C00)
        return "2";
    if ((word & 0xC000) == 0x8000 || (word & 0xC000) == 0xC000)
        return "2";
    return "1";
}

// The listing prefix of a line that emits one word.
std::string WordPrefix(int record, uint32_t address, uint16_t word)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, " %5d  %06X   %04X(%s)  ", record, address, word, Cycles(word).c_str());
    return prefix;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the bundled example ----------------------------------------------------------------------------------------

// The native opcodes of the QL3P7077's instruction forms.
namespace op {
constexpr uint16_t MovAM = 0x1E00, MovMA = 0x1F00, MovAI = 0x2D00;
constexpr uint16_t B0MovAM = 0x2E00, B0MovMA = 0x2F00, B0MovMI = 0x3000;
constexpr uint16_t XchAM = 0x2C00, B0XchAM = 0x0200, Movc = 0x0D00;
constexpr uint16_t AdcAM = 0x1000, AdcMA = 0x1100;
constexpr uint16_t AddAM = 0x1200, AddMA = 0x1300, AddAI = 0x1400, B0AddMA = 0x0300;
constexpr uint16_t SbcAM = 0x2000, SbcMA = 0x2100;
constexpr uint16_t SubAM = 0x2200, SubMA = 0x2300, SubAI = 0x2400;
constexpr uint16_t AndAM = 0x2800, AndMA = 0x2900, AndAI = 0x2A00;
constexpr uint16_t OrAM = 0x1800, OrMA = 0x1900, OrAI = 0x1A00;
constexpr uint16_t XorAM = 0x1B00, XorMA = 0x1C00, XorAI = 0x1D00;
constexpr uint16_t CmprsAI = 0x0600, CmprsAM = 0x0700, Daa = 0x0C66;
constexpr uint16_t Clr = 0x2B00, Swap = 0x1700, Rrc = 0x0800, Rlc = 0x0A00, Incs = 0x1500, Decs = 0x2500;
constexpr uint16_t Swapm = 0x2700, Rrcm = 0x0900, Rlcm = 0x0B00, Incms = 0x1600, Decms = 0x2600;
constexpr uint16_t Bclr = 0x4000, Bset = 0x4800, Bts0 = 0x5000, Bts1 = 0x5800;
constexpr uint16_t B0Bclr = 0x6000, B0Bset = 0x6800, B0Bts0 = 0x7000, B0Bts1 = 0x7800;
constexpr uint16_t Jmp = 0x8000, Call = 0xC000, Ret = 0x0E00, Reti = 0x0F00, Nop = 0x0000;
constexpr uint16_t Push = 0x0400, Pop = 0x0500;
}  // namespace op

// A RAM operand: the low byte of its address (a bank-1 address keeps only its offset in the bank).
constexpr uint16_t M(uint32_t address)
{
    return static_cast<uint16_t>(address & 0xFF);
}
// A bit instruction: the bit number in bits 8-10 above the address's low byte.
constexpr uint16_t Bit(uint16_t opcode, uint32_t address, uint32_t bit)
{
    return static_cast<uint16_t>(opcode | bit << 8 | (address & 0xFF));
}
// B0MOV M,#I: the register 0x80-0x87 by its low three bits, and the immediate.
constexpr uint16_t B0MovMI(uint32_t reg, uint32_t immediate)
{
    return static_cast<uint16_t>(op::B0MovMI | (reg & 7) << 8 | immediate);
}

// The example's labels. Each stands after the words before it, one word per statement; the walk below counts
// them again.
constexpr uint32_t kIsr = 0x08;         // ORG 8: words 1-7 after the reset vector's JMP stay free
constexpr uint32_t kIsrEnd = kIsr + 11;
constexpr uint32_t kLimits = kIsrEnd + 3;     // the data table: two words
constexpr uint32_t kStart = kLimits + 2;
constexpr uint32_t kMain = kStart + 29;
constexpr uint32_t kClearRam = kMain + 10;
constexpr uint32_t kClearBank = kClearRam + 1;
constexpr uint32_t kClearLoop = kClearBank + 1;  // its @@:
constexpr uint32_t kRomSum = kClearLoop + 8;
constexpr uint32_t kSumLoop = kRomSum + 5;       // its @@:
constexpr uint32_t kInitPorts = kSumLoop + 10;
constexpr uint32_t kReadKey = kInitPorts + 8;
constexpr uint32_t kCountUp = kReadKey + 15;
constexpr uint32_t kBeat = kCountUp + 7;
constexpr uint32_t kBeatStore = kBeat + 6;       // its @@:
constexpr uint32_t kRunLight = kBeatStore + 2;
constexpr uint32_t kRunRight = kRunLight + 7;    // its @@:
constexpr uint32_t kShowLight = kRunRight + 3;
constexpr uint32_t kShowCount = kShowLight + 3;
constexpr uint32_t kSegments = kShowCount + 10;
constexpr uint32_t kAddTotal = kSegments + 4 + 2 * 10;  // four words, then two for each digit
constexpr uint32_t kCheckAlarm = kAddTotal + 37;
constexpr uint32_t kProgramEnd = kCheckAlarm + 9;

// A line of the example: a label (the text ends in ':') with the address it stands at, or a statement, its blanks
// squeezed to one, with the word it assembles to.
struct ExampleLine {
    const char* text;
    uint32_t value;
};

const std::vector<ExampleLine> kExample = {
    {"JMP Start", op::Jmp | kStart},
    {"Isr:", kIsr},
    {"B0XCH A, AccBuf", op::B0XchAM | M(0x00)},
    {"PUSH", op::Push},
    {"B0MOV RBANK, #0", B0MovMI(0x87, 0)},
    {"B0BTS1 FT0IRQ", Bit(op::B0Bts1, 0xC8, 4)},
    {"JMP IsrEnd", op::Jmp | kIsrEnd},
    {"B0BCLR FT0IRQ", Bit(op::B0Bclr, 0xC8, 4)},
    {"B0MOV A, Reload", op::B0MovAM | M(0x1A)},
    {"B0MOV T0C, A", op::B0MovMA | M(0xD9)},
    {"INCMS Ticks", op::Incms | M(0x01)},
    {"NOP", op::Nop},
    {"B0BSET Flags.0", Bit(op::B0Bset, 0x02, 0)},
    {"IsrEnd:", kIsrEnd},
    {"POP", op::Pop},
    {"B0XCH A, AccBuf", op::B0XchAM | M(0x00)},
    {"RETI", op::Reti},
    {"Limits:", kLimits},
    {"DW 1000", 1000},  // a data word holds its value
    {"DW 0x25", 0x25},
    {"LimitsEnd:", kStart},  // the first word after the table, where Start stands too
    {"Start:", kStart},
    {"B0MOV RBANK, #0", B0MovMI(0x87, 0)},
    {"CALL ClearRam", op::Call | kClearRam},
    {"CALL RomSum", op::Call | kRomSum},
    {"CALL InitPorts", op::Call | kInitPorts},
    {"B0MOV X, #0", B0MovMI(0x85, 0)},
    {"B0MOV Y, #Limits$H", B0MovMI(0x84, kLimits >> 8)},  // $H: bits 8-15 of the address, $L: bits 0-7
    {"B0MOV Z, #Limits$L", B0MovMI(0x83, kLimits & 0xFF)},
    {"MOVC", op::Movc},
    {"B0MOV RBANK, #1", B0MovMI(0x87, 1)},
    {"MOV LimitLow, A", op::MovMA | M(0x108)},
    {"B0MOV A, R", op::B0MovAM | M(0x82)},
    {"MOV LimitHigh, A", op::MovMA | M(0x109)},
    {"B0MOV RBANK, #0", B0MovMI(0x87, 0)},
    {"INCMS Z", op::Incms | M(0x83)},
    {"NOP", op::Nop},
    {"MOVC", op::Movc},
    {"MOV Alarm, A", op::MovMA | M(0x1E)},
    {"MOV A, #0x01", op::MovAI | 0x01},
    {"MOV Light, A", op::MovMA | M(0x13)},
    {"MOV A, #4", op::MovAI | 4},
    {"MOV Divider, A", op::MovMA | M(0x1D)},
    {"MOV A, #0", op::MovAI | 0},
    {"SUB A, #100", op::SubAI | 100},
    {"MOV Reload, A", op::MovMA | M(0x1A)},
    {"B0MOV T0C, A", op::B0MovMA | M(0xD9)},
    {"MOV A, #0x80", op::MovAI | 0x80},
    {"B0MOV T0M, A", op::B0MovMA | M(0xD8)},
    {"B0BSET FT0IEN", Bit(op::B0Bset, 0xC9, 4)},
    {"B0BSET FGIE", Bit(op::B0Bset, 0xDF, 7)},
    {"Main:", kMain},
    {"B0BSET FWDRST", Bit(op::B0Bset, 0xCA, 6)},
    {"BTS1 Flags.0", Bit(op::Bts1, 0x02, 0)},
    {"JMP Main", op::Jmp | kMain},
    {"BCLR Flags.0", Bit(op::Bclr, 0x02, 0)},
    {"CALL ReadKey", op::Call | kReadKey},
    {"CALL Beat", op::Call | kBeat},
    {"CALL ShowCount", op::Call | kShowCount},
    {"CALL AddTotal", op::Call | kAddTotal},
    {"CALL CheckAlarm", op::Call | kCheckAlarm},
    {"JMP Main", op::Jmp | kMain},
    {"ClearRam:", kClearRam},
    {"B0MOV Y, #1", B0MovMI(0x84, 1)},
    {"ClearBank:", kClearBank},
    {"B0MOV Z, #0x7F", B0MovMI(0x83, 0x7F)},
    {"@@:", kClearLoop},
    {"CLR @YZ", op::Clr | M(0xE7)},
    {"DECMS Z", op::Decms | M(0x83)},
    {"JMP @B", op::Jmp | kClearLoop},
    {"CLR @YZ", op::Clr | M(0xE7)},
    {"B0BTS1 Y.0", Bit(op::B0Bts1, 0x84, 0)},
    {"RET", op::Ret},
    {"B0BCLR Y.0", Bit(op::B0Bclr, 0x84, 0)},
    {"JMP ClearBank", op::Jmp | kClearBank},
    {"RomSum:", kRomSum},
    {"B0MOV X, #0", B0MovMI(0x85, 0)},
    {"B0MOV Y, #Limits$H", B0MovMI(0x84, kLimits >> 8)},
    {"B0MOV Z, #Limits$L", B0MovMI(0x83, kLimits & 0xFF)},
    {"CLR SumLow", op::Clr | M(0x14)},
    {"CLR SumHigh", op::Clr | M(0x15)},
    {"@@:", kSumLoop},
    {"MOVC", op::Movc},
    {"ADD SumLow, A", op::AddMA | M(0x14)},
    {"B0MOV A, R", op::B0MovAM | M(0x82)},
    {"ADC SumHigh, A", op::AdcMA | M(0x15)},
    {"INCMS Z", op::Incms | M(0x83)},
    {"NOP", op::Nop},
    {"B0MOV A, Z", op::B0MovAM | M(0x83)},
    {"CMPRS A, #LimitsEnd$L", op::CmprsAI | (kStart & 0xFF)},
    {"JMP @B", op::Jmp | kSumLoop},
    {"RET", op::Ret},
    {"InitPorts:", kInitPorts},
    {"MOV A, #0xFF", op::MovAI | 0xFF},
    {"B0MOV P1M, A", op::B0MovMA | M(0xC1)},
    {"B0MOV P2M, A", op::B0MovMA | M(0xC2)},
    {"B0MOV P5M, A", op::B0MovMA | M(0xC5)},
    {"B0MOV A, P0UR", op::B0MovAM | M(0xE0)},
    {"OR A, #0x01", op::OrAI | 0x01},
    {"B0MOV P0UR, A", op::B0MovMA | M(0xE0)},
    {"RET", op::Ret},
    {"ReadKey:", kReadKey},
    {"B0MOV A, P0", op::B0MovAM | M(0xD0)},
    {"XOR A, #0xFF", op::XorAI | 0xFF},
    {"AND A, #0x01", op::AndAI | 0x01},
    {"MOV Temp, A", op::MovMA | M(0x12)},
    {"XOR A, KeyLast", op::XorAM | M(0x19)},
    {"AND A, Temp", op::AndAM | M(0x12)},
    {"XCH A, Temp", op::XchAM | M(0x12)},
    {"MOV KeyLast, A", op::MovMA | M(0x19)},
    {"BTS1 Temp.0", Bit(op::Bts1, 0x12, 0)},
    {"RET", op::Ret},
    {"MOV A, #0x04", op::MovAI | 0x04},
    {"XOR Flags, A", op::XorMA | M(0x02)},
    {"INCS Presses", op::Incs | M(0x17)},
    {"MOV Presses, A", op::MovMA | M(0x17)},
    {"JMP CountUp", op::Jmp | kCountUp},
    {"CountUp:", kCountUp},
    {"MOV A, Count", op::MovAM | M(0x10)},
    {"ADD A, #1", op::AddAI | 1},
    {"DAA", op::Daa},
    {"MOV Count, A", op::MovMA | M(0x10)},
    {"MOV A, #0", op::MovAI | 0},
    {"ADC Hundreds, A", op::AdcMA | M(0x11)},
    {"RET", op::Ret},
    {"Beat:", kBeat},
    {"BTS0 Flags.1", Bit(op::Bts0, 0x02, 1)},
    {"RET", op::Ret},
    {"DECS Divider", op::Decs | M(0x1D)},
    {"JMP @F", op::Jmp | kBeatStore},
    {"CALL RunLight", op::Call | kRunLight},
    {"MOV A, #4", op::MovAI | 4},
    {"@@:", kBeatStore},
    {"MOV Divider, A", op::MovMA | M(0x1D)},
    {"RET", op::Ret},
    {"RunLight:", kRunLight},
    {"B0BCLR FC", Bit(op::B0Bclr, 0x86, 2)},
    {"BTS0 Flags.2", Bit(op::Bts0, 0x02, 2)},
    {"JMP @F", op::Jmp | kRunRight},
    {"RLCM Light", op::Rlcm | M(0x13)},
    {"B0BTS0 FC", Bit(op::B0Bts0, 0x86, 2)},
    {"BSET Light.0", Bit(op::Bset, 0x13, 0)},
    {"JMP ShowLight", op::Jmp | kShowLight},
    {"@@:", kRunRight},
    {"RRCM Light", op::Rrcm | M(0x13)},
    {"B0BTS0 FC", Bit(op::B0Bts0, 0x86, 2)},
    {"BSET Light.7", Bit(op::Bset, 0x13, 7)},
    {"ShowLight:", kShowLight},
    {"MOV A, Light", op::MovAM | M(0x13)},
    {"B0MOV P5, A", op::B0MovMA | M(0xD5)},
    {"RET", op::Ret},
    {"ShowCount:", kShowCount},
    {"MOV A, Count", op::MovAM | M(0x10)},
    {"AND A, #0x0F", op::AndAI | 0x0F},
    {"CALL Segments", op::Call | kSegments},
    {"B0MOV P1, A", op::B0MovMA | M(0xD1)},
    {"SWAP Count", op::Swap | M(0x10)},
    {"AND A, #0x0F", op::AndAI | 0x0F},
    {"CALL Segments", op::Call | kSegments},
    {"OR A, DotMask", op::OrAM | M(0x1F)},
    {"B0MOV P2, A", op::B0MovMA | M(0xD2)},
    {"RET", op::Ret},
    {"Segments:", kSegments},
    {"B0BCLR FC", Bit(op::B0Bclr, 0x86, 2)},
    {"MOV Temp, A", op::MovMA | M(0x12)},
    {"RLC Temp", op::Rlc | M(0x12)},
    {"B0ADD PCL, A", op::B0AddMA | M(0xCE)},
    {"MOV A, #0x3F", op::MovAI | 0x3F},
    {"RET", op::Ret},
    {"MOV A, #0x06", op::MovAI | 0x06},
    {"RET", op::Ret},
    {"MOV A, #0x5B", op::MovAI | 0x5B},
    {"RET", op::Ret},
    {"MOV A, #0x4F", op::MovAI | 0x4F},
    {"RET", op::Ret},
    {"MOV A, #0x66", op::MovAI | 0x66},
    {"RET", op::Ret},
    {"MOV A, #0x6D", op::MovAI | 0x6D},
    {"RET", op::Ret},
    {"MOV A, #0x7D", op::MovAI | 0x7D},
    {"RET", op::Ret},
    {"MOV A, #0x07", op::MovAI | 0x07},
    {"RET", op::Ret},
    {"MOV A, #0x7F", op::MovAI | 0x7F},
    {"RET", op::Ret},
    {"MOV A, #0x6F", op::MovAI | 0x6F},
    {"RET", op::Ret},
    {"AddTotal:", kAddTotal},
    {"MOV A, #0", op::MovAI | 0},
    {"B0XCH A, Ticks", op::B0XchAM | M(0x01)},
    {"MOV Temp, A", op::MovMA | M(0x12)},
    {"ADD A, Load", op::AddAM | M(0x16)},
    {"MOV Load, A", op::MovMA | M(0x16)},
    {"RRC Load", op::Rrc | M(0x16)},
    {"MOV Load, A", op::MovMA | M(0x16)},
    {"MOV A, Temp", op::MovAM | M(0x12)},
    {"B0MOV RBANK, #1", B0MovMI(0x87, 1)},
    {"ADD TotalLow, A", op::AddMA | M(0x100)},
    {"MOV A, #0", op::MovAI | 0},
    {"ADC A, TotalHigh", op::AdcAM | M(0x101)},
    {"MOV TotalHigh, A", op::MovMA | M(0x101)},
    {"MOV A, TotalLow", op::MovAM | M(0x100)},
    {"MOV LeftLow, A", op::MovMA | M(0x10A)},
    {"MOV A, TotalHigh", op::MovAM | M(0x101)},
    {"MOV LeftHigh, A", op::MovMA | M(0x10B)},
    {"MOV A, LimitLow", op::MovAM | M(0x108)},
    {"SUB LeftLow, A", op::SubMA | M(0x10A)},
    {"MOV A, LimitHigh", op::MovAM | M(0x109)},
    {"SBC LeftHigh, A", op::SbcMA | M(0x10B)},
    {"B0MOV RBANK, #0", B0MovMI(0x87, 0)},
    {"B0BTS0 FC", Bit(op::B0Bts0, 0x86, 2)},
    {"RET", op::Ret},
    {"B0MOV RBANK, #1", B0MovMI(0x87, 1)},
    {"MOV A, TotalLow", op::MovAM | M(0x100)},
    {"SUB A, LimitLow", op::SubAM | M(0x108)},
    {"MOV TotalLow, A", op::MovMA | M(0x100)},
    {"MOV A, TotalHigh", op::MovAM | M(0x101)},
    {"SBC A, LimitHigh", op::SbcAM | M(0x109)},
    {"MOV TotalHigh, A", op::MovMA | M(0x101)},
    {"B0MOV RBANK, #0", B0MovMI(0x87, 0)},
    {"MOV A, #0x80", op::MovAI | 0x80},
    {"XOR DotMask, A", op::XorMA | M(0x1F)},
    {"MOV A, #0xFD", op::MovAI | 0xFD},
    {"AND Flags, A", op::AndMA | M(0x02)},
    {"RET", op::Ret},
    {"CheckAlarm:", kCheckAlarm},
    {"BTS0 Flags.1", Bit(op::Bts0, 0x02, 1)},
    {"RET", op::Ret},
    {"MOV A, Count", op::MovAM | M(0x10)},
    {"CMPRS A, Alarm", op::CmprsAM | M(0x1E)},
    {"RET", op::Ret},
    {"MOV A, #0x02", op::MovAI | 0x02},
    {"OR Flags, A", op::OrMA | M(0x02)},
    {"SWAPM Light", op::Swapm | M(0x13)},
    {"RET", op::Ret},
    {"ProgramEnd:", kProgramEnd},
};

// Blanks squeezed to one, none at either end.
std::string Squeeze(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A source line taken apart: its label (up to the colon, when the line starts with one) and its statement
// without the comment.
struct SourceStatement {
    std::string label;
    std::string statement;
};

SourceStatement Parse(const std::string& line)
{
    SourceStatement s;
    std::string code = line.substr(0, line.find(';'));
    if (!code.empty() && code[0] != ' ' && code[0] != '\t') {
        const std::size_t colon = code.find(':');
        if (colon != std::string::npos) {
            s.label = code.substr(0, colon + 1);
            code = code.substr(colon + 1);
        }
    }
    s.statement = Squeeze(code);
    return s;
}

bool IsDirective(const std::string& statement)
{
    return statement.rfind("CHIP ", 0) == 0 || statement.rfind("ECHO ", 0) == 0 || statement.rfind("ORG ", 0) == 0 ||
           statement.rfind(".Code_Option ", 0) == 0 || statement == ".NO_CODE_OPTION_WINDOW" ||
           statement.rfind("//", 0) == 0;
}

// The words of a statement: its blanks and commas are separators.
std::vector<std::string> Words(const std::string& statement)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : statement + " ") {
        if (c == ' ' || c == ',') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameWord(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A macro of the include file: its parameters and its body's lines as they stand between MACRO and ENDM.
struct Macro {
    std::vector<std::string> params;
    std::vector<std::string> body;
};

// The body line with each parameter (a whole name, any case) replaced by its argument.
std::string Substituted(const std::string& line, const Macro& m, const std::vector<std::string>& args)
{
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (!std::isalpha(static_cast<unsigned char>(line[i])) && line[i] != '_') {
            out += line[i++];
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
            ++end;
        const std::string name = line.substr(i, end - i);
        std::string text = name;
        for (std::size_t p = 0; p < m.params.size(); ++p)
            if (SameWord(name, m.params[p]))
                text = p < args.size() ? args[p] : "";
        out += text;
        i = end;
    }
    return out;
}

// A line of the listing: its text, and what stands behind it: a statement of the program (its label and words
// checked against the table), a line that makes no word, or an EQU with its value.
struct Listed {
    enum Kind { Statement, NoWord, Equ } kind = Statement;
    std::string text;
    SourceStatement s;
    uint32_t value = 0;
};

// The lines of the listing, in order, as the example and its include file make them:
// - a source line is listed as it stands;
// - an INCLUDE line, then every line of the included file (its EQU lines as records of their value, its other
//   lines, the macro definitions among them, without a word); the source goes on with the line after INCLUDE;
// - a macro invocation lists its text up to the end of its arguments (a ';' or the line end); then the lines of
//   the expansion with the arguments in place, each beside its word. The body's last line has no line end of its
//   own (the one before ENDM becomes a blank), and when the expansion ends the listing copy starts again with the
//   invoking line's character after its arguments: that line's word is listed beside the rest of the invoking
//   line (its comment, or nothing).
std::vector<Listed> ListedLines(const std::string& source, const std::string& include)
{
    std::map<std::string, Macro> macros;  // by upper-case name
    std::vector<Listed> included;
    {
        Macro* open = nullptr;
        for (const std::string& line : TextLines(include)) {
            Listed l;
            l.kind = Listed::NoWord;
            l.text = line;
            l.s = Parse(line);
            const std::vector<std::string> w = Words(l.s.statement);
            if (open != nullptr) {
                if (w.size() == 1 && SameWord(w[0], "ENDM"))
                    open = nullptr;
                else
                    open->body.push_back(line);
            } else if (w.size() >= 2 && SameWord(w[1], "MACRO")) {
                open = &macros[Upper(w[0])];
                open->params.assign(w.begin() + 2, w.end());
            } else if (w.size() == 3 && SameWord(w[1], "EQU")) {
                l.kind = Listed::Equ;
                l.value = static_cast<uint32_t>(std::stoul(w[2], nullptr, 0));
            }
            included.push_back(l);
        }
    }
    std::vector<Listed> out;
    for (const std::string& line : TextLines(source)) {
        const SourceStatement s = Parse(line);
        const std::vector<std::string> w = Words(s.statement);
        if (!w.empty() && SameWord(w[0], "INCLUDE")) {
            out.push_back(Listed{Listed::NoWord, line, s, 0});
            out.insert(out.end(), included.begin(), included.end());
            continue;
        }
        const auto macro = macros.find(w.empty() ? "" : Upper(w[0]));
        if (macro == macros.end() || macro->second.body.empty()) {
            out.push_back(Listed{Listed::Statement, line, s, 0});
            continue;
        }
        const std::size_t semicolon = line.find(';');
        const std::string head = semicolon == std::string::npos ? line : line.substr(0, semicolon);
        const std::string rest = semicolon == std::string::npos ? "" : line.substr(semicolon);
        out.push_back(Listed{Listed::NoWord, head, SourceStatement{s.label, ""}, 0});
        const std::vector<std::string> args(w.begin() + 1, w.end());
        const std::vector<std::string>& body = macro->second.body;
        for (std::size_t i = 0; i < body.size(); ++i) {
            const std::string text = Substituted(body[i], macro->second, args);
            out.push_back(Listed{Listed::Statement, i + 1 < body.size() ? text : rest, Parse(text), 0});
        }
    }
    return out;
}

// The listing prefix of an EQU line: the record holds the 32-bit value.
std::string EquPrefix(int record, uint32_t value)
{
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, " %5d  E %08X         ", record, value);
    return prefix;
}

// The sum of the low and high bytes of the words.
uint32_t ByteSum(const std::vector<uint16_t>& words)
{
    uint32_t sum = 0;
    for (uint16_t w : words)
        sum += (w & 0xFF) + (w >> 8);
    return sum;
}

// Program type 1's security sum: each byte of the words 0 .. OTP body - 2 and then of the last ROM word, with
// bit 2 inverted when bit 1 is 0, then bit 7 set when the top two bits are 01.
uint32_t SecuritySumType1(const std::vector<uint16_t>& rom)
{
    auto transform = [](uint32_t b) {
        if ((b & 0x02) == 0)
            b ^= 0x04;
        if ((b & 0xC0) == 0x40)
            b |= 0x80;
        return b;
    };
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < rom.size(); ++i)
        sum += transform(rom[i] & 0xFF) + transform(rom[i] >> 8);
    sum += transform(rom.back() & 0xFF) + transform(rom.back() >> 8);
    return sum;
}

// What the build of the example must write, from the table.
struct ExampleOutputs {
    std::vector<uint16_t> words;
    std::string listing;
    int echoLine = 0;
};

// Walks the example's listed lines against the table: each label must stand at the table's address and each
// statement must be the table's next one.
ExampleOutputs WalkExample(const std::string& source, const std::string& include)
{
    ExampleOutputs out;
    int sourceLine = 0;
    for (const std::string& line : TextLines(source)) {
        ++sourceLine;
        if (Parse(line).statement.rfind("ECHO ", 0) == 0)
            out.echoLine = sourceLine;
    }
    std::size_t next = 0;
    int record = 0;
    for (const Listed& l : ListedLines(source, include)) {
        ++record;
        const SourceStatement& s = l.s;
        const uint32_t address = static_cast<uint32_t>(out.words.size());
        if (l.kind == Listed::Equ) {
            out.listing += EquPrefix(record, l.value) + l.text + "\n";
            continue;
        }
        if (!s.label.empty()) {
            if (next >= kExample.size() || s.label != kExample[next].text) {
                ADD_FAILURE() << "record " << record << ": the label " << s.label << " is not the table's next line";
                return out;
            }
            EXPECT_EQ(address, kExample[next].value) << s.label;
            ++next;
        }
        if (l.kind == Listed::NoWord || s.statement.empty() || IsDirective(s.statement)) {
            // ORG moves on to its address (the words it passes stay 0) and its line shows that address.
            if (s.statement.rfind("ORG ", 0) == 0)
                out.words.resize(std::max<std::size_t>(out.words.size(), std::stoul(s.statement.substr(4), nullptr, 0)), 0);
            out.listing += NoWordPrefix(record, static_cast<uint32_t>(out.words.size())) + l.text + "\n";
            continue;
        }
        if (next >= kExample.size() || s.statement != kExample[next].text) {
            ADD_FAILURE() << "record " << record << ": \"" << s.statement << "\" is not the table's next line";
            return out;
        }
        const uint16_t word = static_cast<uint16_t>(kExample[next].value);
        out.listing += WordPrefix(record, address, word) + l.text + "\n";
        out.words.push_back(word);
        ++next;
    }
    EXPECT_EQ(next, kExample.size()) << "the table goes on after the example's last line";
    return out;
}

// An instruction form: the mnemonic and, for each operand, A, # (an immediate) or M (anything else: a RAM or bit
// operand, a register number, a code address).
std::string FormOf(const std::string& mnemonic, const std::string& operands)
{
    std::string form = mnemonic;
    std::size_t start = 0;
    const std::string text = Squeeze(operands);
    for (int i = 0; !text.empty() && start <= text.size(); ++i) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string operand = Squeeze(text.substr(start, comma - start));
        form += i == 0 ? " " : ",";
        form += operand == "A" ? "A" : operand.rfind('#', 0) == 0 ? "#" : "M";
        start = comma + 1;
    }
    return form;
}

// The forms of the [SYNTAX] lines of a symbol file: "MOV     A , # CONST  #: DW 2D00 $1:0" is "MOV A,#", and so
// is "MOV     A , IMM_BYTE  #: DW 2D00 $1:0".
std::set<std::string> SymbolFileForms(const std::string& text)
{
    std::set<std::string> forms;
    bool inSyntax = false;
    for (const std::string& raw : TextLines(text)) {
        const std::string line = Squeeze(raw);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            inSyntax = line == "[SYNTAX]";
            continue;
        }
        if (!inSyntax)
            continue;
        std::string pattern = Squeeze(line.substr(0, line.find("#:")));
        // IMM_BYTE is a name that EQU gave an immediate: the form is that of "# CONST".
        for (std::size_t at = pattern.find("IMM_BYTE"); at != std::string::npos; at = pattern.find("IMM_BYTE"))
            pattern.replace(at, 8, "# CONST");
        const std::size_t blank = pattern.find(' ');
        forms.insert(FormOf(pattern.substr(0, blank), blank == std::string::npos ? "" : pattern.substr(blank + 1)));
    }
    return forms;
}

class ChipBuild : public ProgramFolderTest {
protected:
    // Byte-exact comparison that names the first differing byte.
    static void ExpectBytes(const std::string& actual, const std::string& expected, const char* what)
    {
        EXPECT_EQ(actual.size(), expected.size()) << what;
        const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        if (mismatch.first != actual.end() || mismatch.second != expected.end())
            ADD_FAILURE() << what << " differs at byte " << (mismatch.first - actual.begin());
    }
};

TEST_F(ChipBuild, TheBundledExampleForTheStandardOtpChip)
{
    const std::string source = ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMO7077.ASM");
    const std::string include = ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMODEFS.INC");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(include.empty());
    const ExampleOutputs expected = WalkExample(source, include);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(expected.words.size(), kProgramEnd);
    ASSERT_GT(expected.echoLine, 0);
    WriteFileBytes(Work("DEMO7077.ASM"), source);
    WriteFileBytes(Work("DEMODEFS.INC"), include);

    // QL3P7077.INC: INC_VER 0x0102, OTP_BODY_SIZE 0x1000 (the ROM: 0x1000 words), PGM_TYPE 1 (byte form),
    // ASM_FORMAT 1, CHIP_ID 0x7077, MASK_TEST_CODE 0x5A5A, 0xA5A5, 0x0000, 0xFFFF, OTP2MSK 0xFFFF, 0, 0 and no
    // swaps; the OPTION end line selects layout 2.
    // The example's options: Security Enable (row 0, value 0), Watch_Dog Enable (row 1, value 1: 0x002),
    // High_Clk Xtal_4M (row 3, the sixth of eight: 5 << 3 = 0x028), Fcpu Fhosc_4 (row 6, 0), Reset_Pin Reset
    // (row 8, 0), LVD LVD_M (row 9, 1: 0x200), Noise_Filter Enable (row 11, 0); Fix_High rows 12-15: 0xF000.
    constexpr uint64_t kOptionValue = 0x002 | 0x028 | 0x200 | 0xF000;
    constexpr uint16_t kOptionWord = 0x2AF2;  // 0xF22A with its bytes exchanged
    std::vector<uint16_t> rom = expected.words;
    rom.resize(0x1000, 0);
    rom[4] = 0x5A5A;
    rom[5] = 0xA5A5;
    rom[6] = 0x0000;
    rom[7] = 0xFFFF;
    // Byte form: byte 0 << 8 | byte 1 in the last word, bytes 2 and 3 below it, ...
    for (uint32_t q = 0; q < 4; ++q)
        rom[0xFFF - q] = static_cast<uint16_t>(((kOptionValue >> (16 * q)) & 0xFF) << 8 |
                                               ((kOptionValue >> (16 * q + 8)) & 0xFF));
    ASSERT_EQ(rom[0xFFF], kOptionWord);

    const ProgramRun run = program.Run({"/a", "DEMO7077.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // USER_ROM_SIZE 0x0FF0 is 4080 words; the program uses the words up to ProgramEnd.
    char lines[300];
    std::snprintf(lines, sizeof lines,
                  "EPROM Check Sum is %04X.\n"
                  "Security Check Sum is %04X.\n"
                  "Chip QL3P7077 has maximum program ROM size : 4080\n"
                  "The program has used size : %u [0x%X]\n"
                  "The program remain free size : %u for use\n",
                  ByteSum(rom) & 0xFFFF, SecuritySumType1(rom) & 0xFFFF, kProgramEnd, kProgramEnd,
                  4080 - kProgramEnd);
    EXPECT_EQ(run.out, std::string("Compile ...\n"
                                   "Demo program for the QL3P7077\n") + lines);
    EXPECT_EQ(FilesIn(program.workFolder()),
              (std::vector<std::string>{"DEMO7077.ASM", "DEMO7077.ERR", "DEMO7077.LST", "DEMO7077.QL3", "DEMODEFS.INC"}));

    char used[16];
    std::snprintf(used, sizeof used, "%08X", kProgramEnd);
    const std::string header = "       QL3P7077 " + ProgramFileVersionField() +
                               ":0102 " + used +
                               "0006"
                               "2AF2"
                               "00001000"
                               "0001"
                               "0001"
                               "0002"
                               "7077";
    ExpectBytes(ReadFileBytes(Work("DEMO7077.QL3")), ProgramFile(header, rom, 0x1000), "DEMO7077.QL3");

    ExpectBytes(ReadFileBytes(Work("DEMO7077.LST")), expected.listing, "DEMO7077.LST");

    // ECHO's message carries its position.
    ExpectBytes(ReadFileBytes(Work("DEMO7077.ERR")),
                "Compile ...\nDEMO7077.ASM(" + std::to_string(expected.echoLine) +
                    ") : message : Demo program for the QL3P7077\n" +
                    lines + "\nSuccess",
                "DEMO7077.ERR");
}

TEST_F(ChipBuild, TheBundledExampleUsesEveryInstructionFormOfItsChip)
{
    const std::set<std::string> chipForms =
        SymbolFileForms(ReadFileBytes(std::string(K7_SOURCE_DIR) + "/data/SYMBOL/QL3P7077.SYM"));
    ASSERT_FALSE(chipForms.empty());
    std::set<std::string> used;
    // The statements of the program, with the macros' lines as their invocations expand them.
    for (const Listed& l : ListedLines(ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMO7077.ASM"),
                                       ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMODEFS.INC"))) {
        const SourceStatement& s = l.s;
        if (l.kind != Listed::Statement || s.statement.empty() || IsDirective(s.statement) ||
            s.statement.rfind("DW ", 0) == 0)
            continue;  // directives and data words are no instruction forms
        const std::size_t blank = s.statement.find(' ');
        used.insert(FormOf(s.statement.substr(0, blank), blank == std::string::npos ? "" : s.statement.substr(blank + 1)));
    }
    for (const std::string& form : chipForms)
        EXPECT_TRUE(used.count(form)) << "the example does not use " << form;
    for (const std::string& form : used)
        EXPECT_TRUE(chipForms.count(form)) << "the chip has no form " << form;
}

// The finishing of ASM_FORMAT 2 without a test file, on the ROM as the option words left it: the parities P and
// Q of the even and odd words below the top 16, the flags x, the words ROM-10 .. ROM-5 set to 0xFFFF, and the
// check words D, K, ~D, ~K at ROM-14 .. ROM-11. Returns K.
uint32_t FinishFormat2(std::vector<uint16_t>& rom)
{
    const std::size_t top = rom.size();
    uint32_t x = 0;
    uint16_t p = 0, q = 0;
    auto flags = [&x](uint16_t w) {
        if ((w & 0xC000) == 0x4000)
            x ^= 2;
        if ((w & 0xC0) == 0x40)
            x ^= 1;
    };
    auto pair = [&](uint16_t a, uint16_t b) {
        p ^= a;
        q ^= b;
        flags(a);
        flags(b);
    };
    for (std::size_t i = 0; i < top - 16; i += 2)
        pair(rom[i], rom[i + 1]);
    for (std::size_t i = top - 10; i < top - 4; ++i)
        rom[i] = 0xFFFF;
    for (std::size_t i = top - 4; i < top; i += 2)
        pair(rom[i], rom[i + 1]);
    rom[top - 16] = p;
    rom[top - 15] = q;
    flags(p);
    flags(q);
    uint32_t k = 0x3FC;
    for (std::size_t i = 0; i <= top - 15; ++i)
        k += (rom[i] & 0xFF) + (rom[i] >> 8);
    for (std::size_t i = top - 10; i < top; ++i)
        k += (rom[i] & 0xFF) + (rom[i] >> 8);
    if (k & 0x8000)
        x |= 0x20;
    if (k & 0x80)
        x |= 0x10;
    k &= 0xFFFF;
    const uint32_t d = ((k << 8) & 0xFF00) | 0x40 | x;
    rom[top - 14] = static_cast<uint16_t>(d);
    rom[top - 13] = static_cast<uint16_t>(k);
    rom[top - 12] = static_cast<uint16_t>(d ^ 0xFFFF);
    rom[top - 11] = static_cast<uint16_t>(k ^ 0xFFFF);
    return k;
}

TEST_F(ChipBuild, TheLcdChipWithItsMaskAndOtpBodies)
{
    const std::string source = "\tCHIP\tql3p7688\n\tJMP\t8\n";
    WriteFileBytes(Work("LCD.ASM"), source);

    const ProgramRun run = program.Run({"/a", "LCD.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(FilesIn(program.workFolder()),
              (std::vector<std::string>{"LCD.ASM", "LCD.ERR", "LCD.LST", "LCD.QL3"}));

    // QL3P7688.INC: INC_VER 0x0100, ASM_FORMAT 2 with OTP_BODY_SIZE 0x2000 (which then sets the ROM size),
    // PGM_TYPE 2 (byte form), CHIP_ID 0x7688, MASK_TEST_CODE 0x3C3C, 0xC3C3, 0x0000, 0xFFFF, OTP2MSK 0xFFFF, 0, 0
    // and the swap 0xA8 (bits 8 and 10), New_Checksum; the ROM is 0x2000 words. The chip name is the selection's,
    // upper-cased.
    // No item sets an option: the value is the Fix_High rows 10-31, 0xFFFFFC00. Its low 16 bits 0xFC00 with bits
    // 8 and 10 exchanged give 0xF900, bytes exchanged the code-option word 0x00F9. The byte form stores the bytes
    // 00 FC FF FF 00 00 00 00 from the high byte of the last word downward.
    std::vector<uint16_t> rom(0x2000, 0);
    rom[0] = 0x8008;  // JMP 8
    rom[4] = 0x3C3C;
    rom[5] = 0xC3C3;
    rom[6] = 0x0000;
    rom[7] = 0xFFFF;
    rom[0x1FFF] = 0x00FC;
    rom[0x1FFE] = 0xFFFF;
    const uint32_t k = FinishFormat2(rom);
    // The security sum of PGM_TYPE 2: the high bytes of the words below USER_ROM_SIZE (New_Checksum); the
    // Security option reads Enable (value 0).
    uint32_t security = 0;
    for (std::size_t i = 0; i < 0x1FF0; ++i)
        security += rom[i] >> 8;

    const std::string header = "       QL3P7688 " + ProgramFileVersionField() +
                               ":0100 00000001"
                               "0006"
                               "00F9"
                               "00002000"
                               "0002"
                               "0002"
                               "0002"
                               "7688";
    ExpectBytes(ReadFileBytes(Work("LCD.QL3")), ProgramFile(header, rom, 0x2000), "LCD.QL3");
    // The listing lists the source as it now stands: its build wrote the code-option block below the CHIP line.
    const std::vector<std::string> lines = TextLines(ReadFileBytes(Work("LCD.ASM")));
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "\tCHIP\tql3p7688");
    EXPECT_EQ(lines[1], "//{{QUELT_CODE_OPTION");
    EXPECT_EQ(lines.back(), "\tJMP\t8");
    std::string listing;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        listing += NoWordPrefix(static_cast<int>(i + 1), 0) + lines[i] + "\n";
    listing += WordPrefix(static_cast<int>(lines.size()), 0, 0x8008) + lines.back() + "\n";
    ExpectBytes(ReadFileBytes(Work("LCD.LST")), listing, "LCD.LST");
    // AsmFormat 2 shows the check value K as its EPROM checksum. USER_ROM_SIZE 0x1FF0 is 8176 words.
    char checks[80];
    std::snprintf(checks, sizeof checks, "EPROM Check Sum is %04X.\nSecurity Check Sum is %04X.\n", k,
                  security & 0xFFFF);
    ExpectBytes(ReadFileBytes(Work("LCD.ERR")),
                std::string("Compile ...\n") + checks +
                    "Chip QL3P7688 has maximum program ROM size : 8176\n"
                    "The program has used size : 1 [0x1]\n"
                    "The program remain free size : 8175 for use\n"
                    "\nSuccess",
                "LCD.ERR");
}

TEST_F(ChipBuild, AChipWithoutADescriptionFailsWithoutAProgramFile)
{
    const std::string source = "\tCHIP\tQL3P9999\n";
    WriteFileBytes(Work("NONE.ASM"), source);

    const ProgramRun run = program.Run({"/a", "NONE.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(FilesIn(program.workFolder()), (std::vector<std::string>{"NONE.ASM", "NONE.ERR", "NONE.LST"}));
    // The failed selection is message 71 at the CHIP line; the build then finds no chip selected (message 70,
    // without a position) and reports the sizes of the chip it has: none, under the build's placeholder name.
    // No "Success" ends the file.
    ExpectBytes(ReadFileBytes(Work("NONE.ERR")),
                "Compile ...\n"
                "NONE.ASM(1) : error : Wrong device selection !!!\n"
                "error : missing CHIP QLxxx at head of program !!!\n"
                "Chip Undef Chip has maximum program ROM size : 0\n"
                "The program has used size : 0 [0x0]\n"
                "The program remain free size : 0 for use\n",
                "NONE.ERR");
    ExpectBytes(ReadFileBytes(Work("NONE.LST")), ListingOf(source), "NONE.LST");
}

}  // namespace
