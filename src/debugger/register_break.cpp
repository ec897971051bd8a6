/*
 * Decides whether the instruction at the PC touches the watched address in the chosen way with a
 * value that meets the condition, and turns the settings into two text keys and back. The check
 * splits the code word into opcode and operand, finds the access kind, reads the byte through the
 * active target and tests the values the instruction sees or leaves. The check, the mode byte and
 * load/save share g_RegisterBreak, while the key text functions work on the settings passed to
 * them. Writer and parser must keep the same field order.
 */
#include "debugger/register_break.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_target.h"
#include "debugger/execution_point.h"
#include "debugger/target_values_ram.h"
#include "ice/base/ice_dispatch.h"
#include "platform/ascii.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

RegisterBreakSettings g_RegisterBreak;
int g_RegisterBreakSpaces = 1 << kRegBreakRam;

namespace {

// A kind outside the listed ones compares as "not equal".
bool Compare(int kind, int a, int b)
{
    switch (kind) {
    case kCompareGreater: return a > b;
    case kCompareGreaterEqual: return a >= b;
    case kCompareLess: return a < b;
    case kCompareLessEqual: return a <= b;
    case kCompareEqual: return a == b;
    default: return a != b;
    }
}

// The RAM byte as the target has it: from the emulator when one is attached.
int TargetRamByte(int address)
{
    return DbgActiveTarget().ReadRamByte(address) & 0xFF;
}

// What an instruction does with the watched byte, as the values it may leave there or compare with it.
enum AccessKind : int {
    kTestValue = 0,       // the byte
    kTestA = 1,           // the accumulator (stored into the byte)
    kTestSwap = 2,        // the byte, then its nibbles swapped
    kTestValueThenA = 3,  // the byte, then the accumulator
    kTestIncrement = 4,
    kTestDecrement = 5,
    kTestAdd = 6,
    kTestSubtract = 7,  // A - byte
    kTestAnd = 8,
    kTestOr = 9,
    kTestXor = 10,
    kNoAccess = -1,
};

// Opcodes that read their operand in the current bank. The caller must already have matched the
// bank.
bool ReadsAtBank(int d)
{
    if ((d & 0xF0) == 0x50)
        return true;
    for (int op : {0x07, 0x08, 0x0A, 0x10, 0x12, 0x15, 0x17, 0x18, 0x1B, 0x1E, 0x20, 0x22, 0x25, 0x28, 0x38})
        if (d == op)
            return true;
    return false;
}

int WriteKindDirect(int d)
{
    if ((d & 0xF0) == 0x60)
        return kTestValue;
    switch (d) {
    case 0x2F: return kTestA;
    case 0x02: return kTestValueThenA;
    case 0x03: return kTestAdd;
    default: return kNoAccess;
    }
}

// Like WriteKindDirect, but for opcodes that address the current bank. The kind tells TestsHold
// which result to work out.
int WriteKindAtBank(int d)
{
    if ((d & 0xF0) == 0x40)
        return kTestValue;
    switch (d) {
    case 0x09:
    case 0x0B:
    case 0x2B: return kTestValue;
    case 0x11:
    case 0x13: return kTestAdd;
    case 0x16: return kTestIncrement;
    case 0x19: return kTestOr;
    case 0x1C: return kTestXor;
    case 0x1F: return kTestA;
    case 0x21:
    case 0x23: return kTestSubtract;
    case 0x26: return kTestDecrement;
    case 0x27: return kTestSwap;
    case 0x29: return kTestAnd;
    case 0x2C: return kTestValueThenA;
    default: return kNoAccess;
    }
}

// The access kind of the instruction d with bank part b, or kNoAccess.
int AccessKindOf(int d, int b, int bank, int access)
{
    // Reads are looked up first. With read/write access, an opcode that is no read falls through
    // to the write tables, while read-only access ends here.
    if (access != kRegBreakWrite) {
        // b and bank are offsets in steps of 0x100. Address 0x0123 gives b = 0x100, which matches
        // only while the bank offset is 0x100. With b = 0 the direct opcodes match whatever the
        // bank is.
        if ((b == 0 && ((d >= 0x70 && d <= 0x7F) || d == 0x2E)) || (b == bank && ReadsAtBank(d)))
            return kTestValue;
        if (access == kRegBreakRead)
            return kNoAccess;
    }
    if (b == 0) {
        const int kind = WriteKindDirect(d);
        if (kind != kNoAccess)
            return kind;
    }
    return b == bank ? WriteKindAtBank(d) : kNoAccess;
}

// Tries the value before the operation first, then the result, so either one can satisfy the
// condition. A store (kTestA) never looks at the old byte.
bool TestsHold(int kind, int v, int a)
{
    if (DbgRegisterBreakCondition(kind == kTestA ? a : v))
        return true;
    switch (kind) {
    // 0x3C is tested as 0xC3; the mask drops the bits shifted past the byte.
    case kTestSwap: return DbgRegisterBreakCondition((v >> 4 | v << 4) & 0xFF);
    case kTestValueThenA: return DbgRegisterBreakCondition(a);
    case kTestIncrement: return DbgRegisterBreakCondition((v + 1) & 0xFF);
    case kTestDecrement: return DbgRegisterBreakCondition((v - 1) & 0xFF);
    case kTestAdd: return DbgRegisterBreakCondition((v + a) & 0xFF);
    // Results wrap as a byte: A = 0x10 minus byte 0x20 is tested as 0xF0.
    case kTestSubtract: return DbgRegisterBreakCondition((a - v) & 0xFF);
    case kTestAnd: return DbgRegisterBreakCondition(v & a);
    case kTestOr: return DbgRegisterBreakCondition(v | a);
    case kTestXor: return DbgRegisterBreakCondition(v ^ a);
    default: return false;
    }
}

// The index of a word in a list, or -1.
template <typename List>
int IndexOf(const List& list, const std::string& word, bool noCase)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (noCase ? AsciiEqualNoCase(word, list[i]) : word == list[i])
            return static_cast<int>(i);
    return -1;
}

// Splits at white space, so runs of blanks count as one and an empty text gives no fields.
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string f; in >> f;)
        fields.push_back(f);
    return fields;
}

// A hexadecimal field with an optional "0x"; false when it holds anything else.
bool HexField(const std::string& text, int* value)
{
    std::size_t i = AsciiStartsWithNoCase(text, "0x") ? 2 : 0;
    // Refuses a bare "0x", and more than eight digits, which would not fit in 32 bits. *value is
    // written only on success.
    if (i == text.size() || text.size() - i > 8)
        return false;
    unsigned v = 0;
    for (; i < text.size(); ++i) {
        const int digit = AsciiHexDigit(text[i]);
        if (digit < 0)
            return false;
        v = v << 4 | static_cast<unsigned>(digit);
    }
    *value = static_cast<int>(v);
    return true;
}

void DefaultBreak(RegisterBreakSettings* s)
{
    s->address = 0;
    s->space = kRegBreakRam;
    s->access = kRegBreakReadWrite;
    s->enabled = 0;
}

// Any byte masked with 255 is >= 0, so this condition holds on every matching access.
void DefaultCondition(RegisterBreakSettings* s)
{
    s->mask1 = s->mask2 = 255;
    s->compare1 = s->compare2 = kCompareGreaterEqual;
    s->value1 = s->value2 = 0;
    s->combine = kCombineThen;
}

// Reads the seven fields of the condition; false when they are not all there.
bool ParseCondition(const std::string& text, RegisterBreakSettings* s)
{
    const std::vector<std::string> f = Fields(text);
    int mask1 = 0, mask2 = 0, value1 = 0, value2 = 0;
    // Field order: mask1, mask2, compare1, value1, combine, compare2, value2. The numbers are all
    // checked before the first store, so a failure leaves *s as it was.
    if (f.size() < 7 || !HexField(f[0], &mask1) || !HexField(f[1], &mask2) || !HexField(f[3], &value1) ||
        !HexField(f[6], &value2))
        return false;
    s->mask1 = mask1 & 0xFF;
    s->mask2 = mask2 & 0xFF;
    s->value1 = value1 & 0xFF;
    s->value2 = value2 & 0xFF;
    const int compare1 = IndexOf(kRegisterBreakCompareTexts, f[2], false);
    const int compare2 = IndexOf(kRegisterBreakCompareTexts, f[5], false);
    const int combine = IndexOf(kRegisterBreakCombineWords, f[4], true);
    // An unknown comparison or combine word does not fail the parse; it becomes >= or THEN.
    s->compare1 = compare1 < 0 ? kCompareGreaterEqual : compare1;
    s->compare2 = compare2 < 0 ? kCompareGreaterEqual : compare2;
    s->combine = combine < 0 ? kCombineThen : combine;
    return true;
}

}  // namespace

// Each mask is applied to the value only, not to the number compared with it. With mask 0xF0, "=="
// and 0x30, the value 0x35 matches.
int DbgRegisterBreakCondition(int value)
{
    const RegisterBreakSettings& s = g_RegisterBreak;
    const bool r1 = Compare(s.compare1, value & s.mask1, s.value1);
    const bool r2 = Compare(s.compare2, value & s.mask2, s.value2);
    switch (s.combine) {
    case kCombineAnd: return r1 && r2;
    case kCombineOr: return r1 || r2;
    case kCombineXor: return r1 != r2;
    default: return r1;
    }
}

// Returns before the access kind is known leave the resume state and the stop flag alone. After
// that, each exit sets the resume state: 0 for a stop, 1 to go on.
int DbgCheckRegisterBreak(int /*fromRun*/)
{
    const RegisterBreakSettings& s = g_RegisterBreak;
    if (!s.enabled)
        return 0;
    // The high byte of the word is the opcode, the low byte the operand address.
    const int w = static_cast<int>(ImgGetCodeWord(g_SimCpu.pc) & 0xFFFF);
    const int d = w >> 8;
    const int bank = static_cast<int>(g_SimCpu.bankOffset);
    int b = 0;
    bool indirect = false;
    // Only the low address byte is in the instruction; the bank part in b is compared later.
    // Operands 0xE6 and 0xE7 access RAM through a pointer pair, and b stays 0 for them.
    if ((w & 0xFF) == (s.address & 0xFF))
        b = (s.address >> 8 & 0xFF) << 8;
    else if ((w & 0xFE) == 0xE6)
        indirect = true;
    else
        return 0;

    const int kind = AccessKindOf(d, b, bank, s.access);
    if (kind == kNoAccess)
        return 0;

    DbgBreaks().ResumeAfterStop(1);
    if (indirect) {
        // The pair is stored low byte first: 0x23 at 0x80 and 0x01 at 0x81 point to 0x0123. It
        // must equal the whole watched address, bank included.
        const int low = (w & 1) ? 0x83 : 0x80;
        const int pair = TargetRamByte(low) | TargetRamByte(low + 1) << 8;
        if (pair != (s.address & 0xFFFF))
            return 0;
    }
    // The stop is declared before the condition is tested, and both changes are taken back below
    // when no tested value meets it.
    DbgBreaks().ResumeAfterStop(0);
    g_SimRunControl.stopReason |= kStopFlagRegisterBreak;
    const int v = TargetRamByte(s.address & 0xFFFF);
    const int a = static_cast<int>(g_SimCpu.a & 0xFF);
    if (TestsHold(kind, v, a))
        return 1;
    DbgBreaks().ResumeAfterStop(1);
    g_SimRunControl.stopReason &= ~kStopFlagRegisterBreak;
    return 0;
}

// An enabled read/write breakpoint on RAM gives 2 + 1 + 16 = 19. A disabled one keeps only its
// space bits.
int DbgRegisterBreakMode()
{
    const RegisterBreakSettings& s = g_RegisterBreak;
    const int spaceBits = s.space == kRegBreakRam ? 16 : s.space == kRegBreakIo ? 32 : 64;
    return (s.enabled ? s.access + 1 : 0) + spaceBits;
}

// g_DbgTargets.emulator must be set before this is called.
void DbgSendRegisterBreakToIce()
{
    g_DbgTargets.emulator->SendRegisterBreak(DbgRegisterBreakMode(), g_RegisterBreak.address >> 8 & 0xFF,
                                             g_RegisterBreak.address & 0xFF);
}

// Indexes outside the word lists are written as the defaults, so the list lookups stay in range
// and the parser can read the text back. An enabled read/write breakpoint at 0x123 gives "RAM
// 0x123 RW Enable".
RegisterBreakKeys DbgRegisterBreakKeyTexts(const RegisterBreakSettings& s)
{
    const char* space = s.space == kRegBreakRam ? "RAM" : s.space == kRegBreakIo ? "I/O" : "ROM";
    const char* access = s.access == kRegBreakRead ? "R" : s.access == kRegBreakWrite ? "W" : "RW";
    auto compare = [](int k) { return kRegisterBreakCompareTexts[k >= 0 && k < 6 ? k : kCompareGreaterEqual]; };
    const char* combine = kRegisterBreakCombineWords[s.combine >= 0 && s.combine < 4 ? s.combine : kCombineThen];
    char break1[64];
    std::snprintf(break1, sizeof break1, "%s 0x%x %s %s", space, static_cast<unsigned>(s.address), access,
                  s.enabled ? "Enable" : "Disable");
    char condition1[96];
    // Same order as ParseCondition reads; the default settings give "0xff 0xff >= 0x0 THEN >=
    // 0x0".
    std::snprintf(condition1, sizeof condition1, "0x%x 0x%x %s 0x%x %s %s 0x%x", static_cast<unsigned>(s.mask1),
                  static_cast<unsigned>(s.mask2), compare(s.compare1), static_cast<unsigned>(s.value1), combine,
                  compare(s.compare2), static_cast<unsigned>(s.value2));
    return {break1, condition1};
}

// The first key is taken whole or not at all, and a bad one also discards the condition. The
// changed flag and the dialog's edit fields are not touched.
void DbgParseRegisterBreakKeys(const std::string& break1, const std::string& condition1, RegisterBreakSettings* s)
{
    const std::vector<std::string> f = Fields(break1);
    int address = 0;
    // A missing or malformed key counts as a word outside its list: the defaults, so that one project's
    // breakpoint never stays armed in the next one's session.
    if (f.size() < 4 || !HexField(f[1], &address)) {
        DefaultBreak(s);
        DefaultCondition(s);
        return;
    }
    const int space = IndexOf(kRegisterBreakSpaceTexts, f[0], true);
    const int access = IndexOf(kRegisterBreakAccessTexts, f[2], true);
    const bool enable = AsciiEqualNoCase(f[3], "Enable");
    // The words are checked before any store, so a bad word cannot leave a half-applied
    // breakpoint.
    if (space < 0 || access < 0 || (!enable && !AsciiEqualNoCase(f[3], "Disable"))) {
        DefaultBreak(s);
        DefaultCondition(s);
        return;
    }
    s->space = space;
    // Keeps 16 bits: 0x12345 becomes 0x2345.
    s->address = address & 0xFFFF;
    s->access = access;
    s->enabled = enable ? 1 : 0;
    // A bad condition resets only the condition. The breakpoint stays as parsed and, if enabled,
    // then stops on every matching access.
    if (!ParseCondition(condition1, s))
        DefaultCondition(s);
}

int DbgLoadSaveRegisterBreak(int load, const char* iniPath)
{
    // Without a path there is nothing to do, which counts as success.
    if (iniPath == nullptr)
        return 1;
    const std::string file = iniPath;
    if (load) {
        g_RegisterBreak.changed = 0;
        // Keys are read up to 256 characters, as the settings always were.
        const std::string break1 = ProfileGetString(file, kRegisterBreakSection, "Break1").substr(0, 256);
        // The spelling of this key is part of the file format; load and save must use the same
        // one.
        const std::string condition1 = ProfileGetString(file, kRegisterBreakSection, "Condiction1").substr(0, 256);
        DbgParseRegisterBreakKeys(break1, condition1, &g_RegisterBreak);
        return 1;
    }
    if (!g_RegisterBreak.changed)
        return 1;
    const RegisterBreakKeys keys = DbgRegisterBreakKeyTexts(g_RegisterBreak);
    const bool ok = ProfileWriteString(file, kRegisterBreakSection, "Break1", keys.break1.c_str());
    // The second key is written only when the first write succeeded.
    return ok && ProfileWriteString(file, kRegisterBreakSection, "Condiction1", keys.condition1.c_str()) ? 1 : 0;
}
