// What the parts of the call-depth analysis share: the instruction classes of the chip family, the mark array and
// the code test.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace calldepth {

// How the analysis treats an instruction, by the high byte of its code word.
enum InstructionClass : uint8_t {
    kOrdinary,
    kReturn,     // ends the path
    kSkip,       // the next instruction may be skipped
    kCall,       // target = word & 0x3FFF
    kJump,       // target = word & 0x3FFF
    kRegisterOp,       // on the program-counter register it starts a jump table
    kRegisterOpBank0,  // as kRegisterOp when the word's operand lies in the first register bank (tag 0)
    kNopGroup,   // ordinary, except that the word 0x001F ends the path
};

constexpr std::array<uint8_t, 256> MakeInstructionClasses()
{
    std::array<uint8_t, 256> c{};  // kOrdinary
    c[0x00] = kNopGroup;
    c[0x03] = kRegisterOp;
    c[0x13] = kRegisterOpBank0;
    c[0x0E] = c[0x0F] = kReturn;
    for (int op : {0x06, 0x07, 0x15, 0x16, 0x25, 0x26})
        c[op] = kSkip;
    for (int op = 0x50; op <= 0x5F; ++op)
        c[op] = kSkip;
    for (int op = 0x70; op <= 0x7F; ++op)
        c[op] = kSkip;
    for (int op = 0x80; op <= 0xBF; ++op)
        c[op] = kJump;
    for (int op = 0xC0; op <= 0xFF; ++op)
        c[op] = kCall;
    return c;
}
inline constexpr std::array<uint8_t, 256> k_InstructionClass = MakeInstructionClasses();

constexpr uint32_t kTargetMask = 0x3FFF;
constexpr uint16_t kReachMain = 0x4000;
constexpr uint16_t kReachInterrupt = 0x8000;
constexpr uint16_t kReachBoth = 0xC000;
constexpr uint16_t kInsideRoutine = 0x2000;
constexpr uint16_t kNodeBits = 0x1FFF;
constexpr uint32_t kInterruptEntry = 8;
constexpr uint16_t kEndOfPathWord = 0x001F;

// The code addresses the analysis covers: below the chip's code-size limit (and the image).
uint32_t CodeLimit();
// The address holds an instruction word and lies below the limit.
bool IsCode(uint32_t address);
// The word's operand is the program-counter register, for the jump-table rule of the register classes.
bool OperandIsProgramCounter(uint16_t word);
// The register class applies (class kRegisterOp, or kRegisterOpBank0 with the word tag 0).
bool IsRegisterOp(uint8_t cls, uint32_t address);

// The worst-case cycles of the routine at `entry` and all it calls, counted once per code position; `over` is set
// when a loop was met (the count is then the longest path up to the loop).
struct CycleCount {
    int64_t cycles = 0;
    bool over = false;
};
CycleCount CountCycles(uint32_t entry);

}  // namespace calldepth
