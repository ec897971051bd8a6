#include "asm/expr/fixup_kinds.h"

#include "asm/expr/fixup_kind_support.h"
#include "chip/chip_record.h"

FixupKindState g_FixupKindState;

namespace {

using namespace fixupkind;

constexpr uint32_t kDefaultLcdBase = 0xF00;
constexpr const char* kThirteenBitDataChip = "QL3P70L86";

// ---- checks: byte and word selections ----------------------------------------------------------------------------

// A field that holds selected high bits of the operand can take a symbol's value later only when the operand's
// constant part has no bits below them: the word keeps only the selected bits of the constant, and a carry out of
// the lower bits, once the symbol's value is added, would be lost. Such an operand needs its symbol defined first.
bool LowBitsLost(const ExprValue& v, uint32_t lowMask)
{
    if (!Pending() || (v.value & lowMask) == 0)
        return false;
    CheckFails(msg::Symbol_Predef);
    return true;
}

void CheckLowByte(ExprValue& v) { v.value &= 0xFF; }
void CheckHighByte(ExprValue& v)
{
    if (LowBitsLost(v, 0xFF))
        return;
    v.value = (v.value >> 8) & 0xFF;
}
void CheckThirdByte(ExprValue& v) { v.value = (v.value >> 16) & 0xFF; }
void CheckLowWord(ExprValue& v) { v.value &= 0xFFFF; }
void CheckHighWord(ExprValue& v) { v.value >>= 16; }

// DW and DC: a word, or on the chip with 13-bit data words, 13 bits.
void CheckDataWord(ExprValue& v)
{
    if (g_CurrentChip.name == kThirteenBitDataChip) {
        if (!AsmInSignRange(v.value, 13))
            return CheckFailsRecover(msg::Over_0x2000);
        v.value &= Mask(13);
        return;
    }
    if (!AsmInSignRange(v.value, 16))
        return CheckFailsRecover(msg::Over_0x10000);
    v.value &= 0xFFFF;
}

// A byte: 0-255, or -128 and up (0xFFFFFF80 and above), masked.
void ByteCheck(ExprValue& v, int id)
{
    if (!(v.value < 0x100 || v.value >= 0xFFFFFF80u))
        return CheckFailsRecover(id);
    v.value &= 0xFF;
}
void CheckByte(ExprValue& v) { ByteCheck(v, msg::Over_0x100); }

// The page bits of a code address: like every code-address field, it takes code labels and numbers only (the apply
// refuses any other symbol, so the check does too).
void CheckPageBits(ExprValue& v)
{
    if (!CodeClass())
        return CheckFails(msg::Symbol_Code);
    if (LowBitsLost(v, 0x3FFF))
        return;
    v.value = (v.value >> 10) & 0xF0;
}

void CheckSplitWord(ExprValue& v)
{
    if (!CodeClass())
        return CheckFails(msg::Symbol_Code);
    if (!AsmInSignRange(v.value, 16))
        return CheckFailsRecover(msg::Over_Range);
    v.value &= 0xFFFF;
}

void CheckNineBits(ExprValue& v) { v.value &= 0x1FF; }

void CheckPageAddress(ExprValue& v)
{
    if (!Pending()) {
        if (!CodeClass())
            return CheckFails(msg::Symbol_Code);
        if ((v.value & 0x8000) || ((v.value ^ g_Emit.locationCounter) & 0xFF0000))
            return CheckFailsRecover(msg::Over_Range);
    }
    v.value &= 0x7FFF;
}

// Code addresses of 16 and 24 bits. Their apply routines take code labels and numbers only; the checks refuse
// the same symbols, so that a data label is refused wherever it stands.
void CheckBelow64K(ExprValue& v)
{
    if (!CodeClass())
        return CheckFails(msg::Symbol_Code);
    if (v.value > 0xFFFF)
        CheckFailsRecover(msg::Over_Range);
}

void CheckBelow16M(ExprValue& v)
{
    if (!CodeClass())
        return CheckFails(msg::Symbol_Code);
    if (v.value > 0xFFFFFF)
        CheckFailsRecover(msg::Over_Range);
}

void CheckCodeClass(ExprValue&)
{
    if (!CodeClass())
        CheckFails(msg::Symbol_Code);
}

void CheckSigned16(ExprValue& v)
{
    if (!AsmInSignRange(v.value, 16))
        return CheckFails(msg::Over_Range);
    v.value &= 0xFFFF;
}

void CheckSkip64(ExprValue& v)
{
    if (!Pending()) {
        if (!CodeClass())
            return CheckFails(msg::Symbol_Code);
        if (v.value - g_Emit.locationCounter >= 64)
            return CheckFailsRecover(msg::Over_Range);
    }
    v.value &= 0x3F;
}

void CheckNotE6(ExprValue& v)
{
    if ((v.value & 0xFE) == 0xE6)
        return CheckFails(msg::Bug_B0MOV_86);
    ByteCheck(v, msg::Over_Range);
}

void CheckBelow128(ExprValue& v)
{
    if (v.value >= 128)
        CheckFails(msg::Bug_B0XCH_80FF);
}

// ---- checks by width ---------------------------------------------------------------------------------------------

// Relative fields (kinds 71-83): the distance from the location counter, signed n bits. A pending operand's
// constant part is kept as a signed distance to add later.
template <int N>
void CheckRelative(ExprValue& v)
{
    if (Pending()) {
        if (!AsmInSignedRange(v.value, N))
            return CheckFails(msg::Over_OJump);
        v.value &= Mask(N);
        return;
    }
    if (!CodeClass())
        return CheckFails(msg::Symbol_Code);
    const uint32_t distance = v.value - g_Emit.locationCounter;
    if (!AsmInSignedRange(distance, N))
        return CheckFails(msg::Over_OJump);
    v.value = distance & Mask(N);
}

// Code addresses with a range (kinds 84-96).
template <int N>
void CheckCodeAddress(ExprValue& v)
{
    if (!CodeClass())
        return CheckFails(msg::Symbol_Code);
    if (!AsmInSignRange(v.value, N))
        return CheckFailsRecover(msg::Over_Range);
    v.value &= Mask(N);
}

// Code addresses that wrap (kinds 97-104).
template <int N>
void CheckWrappingAddress(ExprValue& v)
{
    v.value &= Mask(N);
    if (!CodeClass())
        CheckFails(msg::Symbol_Code);
}

// Plain fields (kinds 109-121).
template <int N>
void CheckPlain(ExprValue& v)
{
    if (!AsmInSignRange(v.value, N))
        return CheckFails(msg::Over_Range);
    v.value &= Mask(N);
}

// RAM fields (kinds 122-130). The symbol is a data label, a number or a system register.
bool RamClass()
{
    return (PatchClass() & (kClassData | kClassValue | kClassSysReg)) != 0;
}

// A RAM address: user RAM below the RAM size, a system register (0x80-0xFF), or an address of the LCD RAM, which
// lies at 0xF00 unless the chip places it elsewhere.
bool RamAddressAllowed(uint64_t address)
{
    if (address < ChipAttributes::RamSize || (address >= 0x80 && address <= 0xFF))
        return true;
    const uint64_t base = ChipAttributes::LcdStartGiven ? ChipAttributes::LcdStart : kDefaultLcdBase;
    return address >= base && address - base < ChipAttributes::LcdSize;
}

template <int N>
void CheckData(ExprValue& v)
{
    if (!RamClass())
        return CheckFails(msg::Symbol_Data);
    if (!RamAddressAllowed(v.value))
        return CheckFails(msg::Over_Range);
    v.value &= Mask(N);
}

// ---- applies: bytes and words ------------------------------------------------------------------------------------

// Adds into the low byte of w0, which wraps within the byte.
void AddLowByte(const FixupRecord& record, uint32_t add)
{
    Words w(record, 1);
    if (!w.ok())
        return;
    w.Set(0, (w[0] & 0xFF00) | ((w[0] + add) & 0xFF));
    w.List();
}

void AddWord(const FixupRecord& record, uint32_t add)
{
    Words w(record, 1);
    if (!w.ok())
        return;
    w.Set(0, w[0] + add);
    w.List();
}

void ApplyWord(FixupRecord& r) { AddWord(r, PatchValue()); }
void ApplyLowByte(FixupRecord& r) { AddLowByte(r, PatchValue()); }
void ApplyHighByte(FixupRecord& r) { AddLowByte(r, PatchValue() >> 8); }
void ApplyThirdByte(FixupRecord& r) { AddLowByte(r, PatchValue() >> 16); }
void ApplyHighWord(FixupRecord& r) { AddWord(r, PatchValue() >> 16); }

void ApplyLongPair(FixupRecord& r)
{
    Words w(r, 2);
    if (!w.ok())
        return;
    const uint32_t sum = (w[0] | w[1] << 16) + PatchValue();
    w.Set(0, sum & 0xFFFF);
    w.Set(1, sum >> 16);
    w.List();
}

// DW and DC. The word already holds the operand's constant part, so the range that the check applies to a whole
// operand applies to the sum: a word that would overflow is refused, as the same operand written after its
// symbol's definition is.
void ApplyDataWord(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint64_t sum = static_cast<uint64_t>(w[0]) + PatchValue();
    if (g_CurrentChip.name == kThirteenBitDataChip) {
        if (sum >= 0x2000)
            return AsmFixupError(msg::Over_0x2000, r);
    } else if (sum >= 0x10000) {
        return AsmFixupError(msg::Over_0x10000, r);
    }
    w.Set(0, static_cast<uint32_t>(sum));
    w.List();
}

// A byte in the low (shift 0) or high (shift 8) half of w0. The byte holds the operand's constant part; the sum
// must stay a byte, so that nothing is carried into the opcode.
template <int Shift>
void ApplyByteAt(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint64_t sum = static_cast<uint64_t>((w[0] >> Shift) & 0xFF) + PatchValue();
    if (sum >= 0x100)
        return AsmFixupError(msg::Over_0x100, r);
    w.Set(0, (w[0] & ~(0xFFu << Shift)) | static_cast<uint32_t>(sum) << Shift);
    w.List();
}

void ApplyPageBits(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    AddLowByte(r, (PatchValue() >> 10) & 0xF0);
}

// A 16-bit field whose high byte is the low byte of w0 and whose low byte is the low byte of w1. The field holds
// the operand's constant part; a sum beyond 16 bits is refused, as the operand is when its symbol is known.
void ApplySplitWord(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Predef, r);
    Words w(r, 2);
    if (!w.ok())
        return;
    const uint64_t sum = static_cast<uint64_t>((w[0] & 0xFF) << 8 | (w[1] & 0xFF)) + PatchValue();
    if (sum >= 0x10000)
        return AsmFixupError(msg::Over_Range, r);
    const uint32_t field = static_cast<uint32_t>(sum);
    w.Set(0, (w[0] & 0xFF00) | field >> 8);
    w.Set(1, (w[1] & 0xFF00) | (field & 0xFF));
    w.List();
}

// ---- applies: attribute suffixes ---------------------------------------------------------------------------------

// The class tests of an attribute row: a row that does not allow code labels wants a data label, one that does
// not allow data labels a code label.
bool AttributeClassAllows(const AttributeSuffix& row, const FixupRecord& r)
{
    if (!(row.flags & 1) && !DataClass()) {
        AsmFixupError(msg::Symbol_Data, r);
        return false;
    }
    if (!(row.flags & 2) && !CodeClass()) {
        AsmFixupError(msg::Symbol_Code, r);
        return false;
    }
    return true;
}

uint32_t AttributeOf(const AttributeSuffix& row, uint32_t v)
{
    return v >> (row.shift & 31);
}

template <int Row>
void ApplyAttributeField(FixupRecord& r)
{
    const AttributeSuffix& row = k_AttributeSuffixes[Row];
    if (!AttributeClassAllows(row, r))
        return;
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t mask = row.mask;
    w.Set(0, (w[0] & ~mask) | (((w[0] & mask) + AttributeOf(row, PatchValue())) & mask));
    w.List();
}

template <int Row>
void ApplyAttributeConvert(FixupRecord& r)
{
    const AttributeSuffix& row = k_AttributeSuffixes[Row];
    if (!AttributeClassAllows(row, r))
        return;
    g_FixupKindState.patchValueSaved = g_Patch.value;
    g_Patch.value = static_cast<int32_t>(AttributeOf(row, PatchValue()) & row.mask);
}

void ApplyRestoreValue(FixupRecord&)
{
    g_Patch.value = g_FixupKindState.patchValueSaved;
}

// ---- applies: code addresses -------------------------------------------------------------------------------------

// A 9-bit field: bits 0-7 of w0 and, as its bit 8, bit 11 of w0.
void ApplyNineBits(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t field = ((w[0] & 0xFF) | ((w[0] >> 11) & 1) << 8) + PatchValue();
    w.Set(0, (w[0] & ~0x08FFu) | (field & 0xFF) | ((field >> 8) & 1) << 11);
    w.List();
}

// A 15-bit address inside the record's 64K-word page.
void ApplyPageAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    const uint32_t v = PatchValue();
    const uint32_t page = static_cast<uint32_t>(r.address) & 0xFF0000;
    if ((v & 0x8000) || (v & 0xFF0000) != page)
        return AsmFixupError(msg::Jmp_Over, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    uint32_t field = w[0] & 0x3FFF;
    if (w[0] & 0x4000)
        field -= 0x4000;
    const uint32_t sum = field + v;
    if ((sum & 0x8000) || (sum & 0xFF0000) != page)
        return AsmFixupError(msg::Jmp_Over, r);
    w.Set(0, (w[0] & 0x8000) | (sum & 0x7FFF));
    w.List();
}

void ApplyWordAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    if (w[0] + PatchValue() >= 0x10000 || PatchValue() >= 0x10000)
        return AsmFixupError(msg::Jmp_Over, r);
    w.Set(0, w[0] + PatchValue());
    w.List();
}

// A 24-bit address: bits 16-23 in the low byte of w0, bits 0-15 in w1.
void ApplyLongAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 2);
    if (!w.ok())
        return;
    const uint64_t sum = static_cast<uint64_t>((w[0] & 0xFF) << 16 | w[1]) + PatchValue();
    if (sum >= 0x1000000)
        return AsmFixupError(msg::Jmp_Over, r);
    w.Set(0, (w[0] & 0xFF00) | static_cast<uint32_t>(sum >> 16));
    w.Set(1, static_cast<uint32_t>(sum & 0xFFFF));
    w.List();
}

// A 16-bit address whose carry goes into bit 0 of w1.
void ApplyCarryAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 2);
    if (!w.ok())
        return;
    const uint32_t sum = w[0] + PatchValue() + 0x8000 * (w[1] & 1);
    w.Set(0, sum & 0xFFFF);
    w.Set(1, (w[1] & ~1u) | ((sum >> 15) & 1));
    w.List();
}

// The bit number of a bit operand, placed where the instruction word keeps it.
void ApplyBitNumber(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t bit = PatchValue() >> 16;
    const uint32_t w0 = w[0];
    // The word after it tells one form apart; past the end of the code space it reads as 0.
    const uint32_t w1 = ImgGetCodeWord(w.Address() + 1);
    uint32_t placed = bit;
    if ((w0 & 0xF800) == 0xC800)
        placed = bit << 8;
    else if ((w0 & 0xF000) == 0xD000)
        placed = bit << 9;
    else if (w1 == 0x0414 && w0 < 0x800)
        placed = bit << 5;
    w.Set(0, w0 | placed);
    w.List();
}

void ApplyBit17(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    w.Set(0, w[0] | ((PatchValue() >> 17) & 1) << 8);
    w.List();
}

template <int N>
void ApplyRelative(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    const uint32_t distance = PatchValue() - static_cast<uint32_t>(r.address);
    if (!AsmInSignedRange(distance, N))
        return AsmFixupError(msg::Over_OJump, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t sum = static_cast<uint32_t>(SignExtend(w[0], N)) + distance;
    if (!AsmInSignedRange(sum, N))
        return AsmFixupError(msg::Over_OJump, r);
    w.Set(0, (w[0] & ~Mask(N)) | (sum & Mask(N)));
    w.List();
}

// One-word code addresses with a range (kinds 84-91).
template <int N>
void ApplyCodeAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t sum = static_cast<uint32_t>(SignExtend(w[0], N)) + PatchValue();
    if (sum >= (1u << N))
        return AsmFixupError(msg::Jmp_Over, r);
    w.Set(0, (w[0] & ~Mask(N)) | sum);
    w.List();
}

// Two-word fields: bits 16 and up in the low bits of w0, bits 0-15 in w1.
uint32_t ReadTwoWordField(const Words& w, int n)
{
    return ((w[0] & Mask(n - 16)) << 16) | w[1];
}
void WriteTwoWordField(Words& w, int n, uint32_t field)
{
    w.Set(0, (w[0] & ~Mask(n - 16)) | ((field >> 16) & Mask(n - 16)));
    w.Set(1, field & 0xFFFF);
}

// Two-word code addresses with a range (kinds 92-96).
template <int N>
void ApplyLongCodeAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 2);
    if (!w.ok())
        return;
    const uint32_t sum = static_cast<uint32_t>(SignExtend(ReadTwoWordField(w, N), N)) + PatchValue();
    if (sum >= (1u << N))
        return AsmFixupError(msg::Jmp_Over, r);
    WriteTwoWordField(w, N, sum);
    w.List();
}

// Code addresses that wrap (kinds 97-99).
template <int N>
void ApplyWrappingAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    w.Set(0, (w[0] & ~Mask(N)) | ((w[0] + PatchValue()) & Mask(N)));
    w.List();
}

// Two-word code addresses that wrap (kinds 100-104).
template <int N>
void ApplyLongWrappingAddress(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 2);
    if (!w.ok())
        return;
    WriteTwoWordField(w, N, (ReadTwoWordField(w, N) + PatchValue()) & Mask(N));
    w.List();
}

// A forward skip inside 64 words (kinds 105 and 106). Its target is a code address, as the check demands.
void ApplySkip64(FixupRecord& r)
{
    if (!CodeClass())
        return AsmFixupError(msg::Symbol_Code, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t field = w[0] & 0x3F;
    if (field + PatchValue() - static_cast<uint32_t>(r.address) >= 64)
        return AsmFixupError(msg::Over_Range, r);
    w.Set(0, (w[0] & ~0x3Fu) | ((field + PatchValue()) & 0x3F));
    w.List();
}

// ---- applies: plain and RAM fields -------------------------------------------------------------------------------

template <int N>
void ApplyPlain(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint32_t sum = (w[0] & Mask(N)) + PatchValue();
    if (sum >= (1u << N))
        return AsmFixupError(msg::Over_Range, r);
    w.Set(0, (w[0] & ~Mask(N)) | sum);
    w.List();
}

// A RAM address of n bits in the word; the address bits above the field live in the word's tag.
// The symbol and the address are judged as the check judges an operand whose symbol is known, so that a RAM
// operand written before its symbol's definition gives the word (or the message) it gives written after it.
template <int N>
void ApplyData(FixupRecord& r)
{
    if (!RamClass())
        return RecordError(msg::Symbol_Data, r);
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint16_t tag = g_WordTags[w.Address()];
    const uint64_t full = static_cast<uint64_t>(w[0] & Mask(N)) + PatchValue() +
                          (static_cast<uint64_t>(tag == kNoWordTag ? 0 : tag) << N);
    if (!RamAddressAllowed(full))
        return AsmFixupError(msg::Over_Range, r);
    g_WordTags[w.Address()] = static_cast<uint16_t>(full >> N);
    w.Set(0, (w[0] & ~Mask(N)) | static_cast<uint32_t>(full & Mask(N)));
    w.List();
}

// The chip's byte-operand rules judge the byte that the instruction ends up with: the constant part that the word
// holds plus the symbol's value, as they judge an operand whose symbol is known.
void ApplyNotE6(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint64_t sum = static_cast<uint64_t>(w[0] & 0xFF) + PatchValue();
    if ((sum & 0xFE) == 0xE6)
        return RecordError(msg::Bug_B0MOV_86, r);
    if (sum >= 0x100)
        return AsmFixupError(msg::Over_Range, r);
    w.Set(0, (w[0] & 0xFF00) | static_cast<uint32_t>(sum));
    w.List();
}

void ApplyBelow128(FixupRecord& r)
{
    Words w(r, 1);
    if (!w.ok())
        return;
    const uint64_t sum = static_cast<uint64_t>(w[0] & 0xFF) + PatchValue();
    if (sum >= 128)
        return RecordError(msg::Bug_B0XCH_80FF, r);
    w.Set(0, (w[0] & 0xFF00) | static_cast<uint32_t>(sum));
    w.List();
}

// ---- the table -----------------------------------------------------------------------------------------------------

template <int... Row>
void RegisterAttributes(Seq<Row...>)
{
    (FixupKindReg(30 + Row, nullptr, AsmFixupHookNoPending, ApplyAttributeField<Row>), ...);
    (FixupKindReg(38 + Row, nullptr, AsmFixupHookNoPending, ApplyAttributeConvert<Row>), ...);
}
template <int... N>
void RegisterRelative(Seq<N...>)
{
    (FixupKindReg(67 + N, CheckRelative<N>, HookOwn, ApplyRelative<N>), ...);
}
template <int... N>
void RegisterCodeAddress(Seq<N...>)
{
    (FixupKindReg(76 + N, CheckCodeAddress<N>, HookOwn, ApplyCodeAddress<N>), ...);
}
template <int... N>
void RegisterLongCodeAddress(Seq<N...>)
{
    (FixupKindReg(76 + N, CheckCodeAddress<N>, HookOwn, ApplyLongCodeAddress<N>), ...);
}
template <int... N>
void RegisterWrapping(Seq<N...>)
{
    (FixupKindReg(84 + N, CheckWrappingAddress<N>, HookOwn, ApplyWrappingAddress<N>), ...);
}
template <int... N>
void RegisterLongWrapping(Seq<N...>)
{
    (FixupKindReg(84 + N, CheckWrappingAddress<N>, HookOwn, ApplyLongWrappingAddress<N>), ...);
}
template <int... N>
void RegisterPlain(Seq<N...>)
{
    (FixupKindReg(105 + N, CheckPlain<N>, HookOwn, ApplyPlain<N>), ...);
}
template <int... N>
void RegisterData(Seq<N...>)
{
    (FixupKindReg(114 + N, CheckData<N>, HookOwn, ApplyData<N>), ...);
}

}  // namespace

bool AsmInSignRange(uint32_t v, int n)
{
    if (n <= 0 || n >= 32)
        return true;
    return v < (1u << n) || v >= 0u - (1u << (n - 1));
}

bool AsmInSignedRange(uint32_t v, int n)
{
    if (n <= 0 || n >= 32)
        return true;
    const int32_t s = static_cast<int32_t>(v);
    return s >= -(1 << (n - 1)) && s < (1 << (n - 1));
}

void AsmFixupHookNoPending(int)
{
    g_Tok.refMode = 0;
}

void AsmInitFixupKinds()
{
    // 0-4 are the scanner's own modes; 5 is the evaluator's default: neither has a field to patch.
    for (int kind = 0; kind <= 4; ++kind)
        FixupKindReg(kind, nullptr, AsmFixupHookNoPending, nullptr);
    FixupKindReg(5, nullptr, HookOwn, nullptr);
    RegisterMultiWordKinds();
    FixupKindReg(19, nullptr, HookOwn, ApplyWord);
    FixupKindReg(20, CheckLowByte, HookOwn, ApplyLowByte);
    FixupKindReg(21, CheckHighByte, AsmFixupHookNoPending, ApplyHighByte);
    FixupKindReg(22, CheckThirdByte, AsmFixupHookNoPending, ApplyThirdByte);
    FixupKindReg(23, CheckLowWord, AsmFixupHookNoPending, ApplyWord);
    FixupKindReg(24, CheckHighWord, AsmFixupHookNoPending, ApplyHighWord);
    FixupKindReg(25, nullptr, HookOwn, ApplyLongPair);
    FixupKindReg(26, CheckDataWord, HookOwn, ApplyDataWord);
    FixupKindReg(27, CheckByte, HookOwn, ApplyByteAt<0>);
    FixupKindReg(28, CheckPageBits, HookOwn, ApplyPageBits);
    FixupKindReg(29, CheckSplitWord, HookOwn, ApplySplitWord);
    RegisterAttributes(MakeSeq<0, 8>::type{});
    RegisterChipFieldKinds();
    FixupKindReg(62, nullptr, AsmFixupHookNoPending, ApplyRestoreValue);
    FixupKindReg(63, CheckNineBits, HookOwn, ApplyNineBits);
    FixupKindReg(64, CheckPageAddress, HookOwn, ApplyPageAddress);
    FixupKindReg(65, CheckBelow64K, HookOwn, ApplyWordAddress);
    FixupKindReg(66, CheckBelow16M, HookOwn, ApplyLongAddress);
    FixupKindReg(67, CheckCodeClass, HookOwn, ApplyCarryAddress);
    FixupKindReg(68, nullptr, HookOwn, ApplyBitNumber);
    FixupKindReg(69, nullptr, HookOwn, ApplyBit17);
    // A field that is only ever filled from a value known at once: nothing patches it later.
    FixupKindReg(70, CheckSigned16, HookOwn, nullptr);
    RegisterRelative(MakeSeq<4, 13>::type{});          // 71-83
    RegisterCodeAddress(MakeSeq<8, 8>::type{});        // 84-91
    RegisterLongCodeAddress(MakeSeq<16, 5>::type{});   // 92-96
    RegisterWrapping(MakeSeq<13, 3>::type{});          // 97-99
    RegisterLongWrapping(MakeSeq<16, 5>::type{});      // 100-104
    FixupKindReg(105, CheckSkip64, HookOwn, ApplySkip64);
    FixupKindReg(106, nullptr, HookOwn, ApplySkip64);
    // The threshold from which '+' and '-' keep operand kinds; never a field.
    FixupKindReg(107, nullptr, AsmFixupHookNoPending, nullptr);
    FixupKindReg(108, CheckByte, HookOwn, ApplyByteAt<0>);
    RegisterPlain(MakeSeq<4, 13>::type{});             // 109-121
    RegisterData(MakeSeq<8, 9>::type{});               // 122-130
    FixupKindReg(131, CheckNotE6, HookOwn, ApplyNotE6);
    FixupKindReg(132, CheckBelow128, HookOwn, ApplyBelow128);
    FixupKindReg(133, CheckByte, HookOwn, ApplyByteAt<0>);
    FixupKindReg(134, CheckByte, HookOwn, ApplyByteAt<8>);
    FixupKindReg(135, CheckByte, HookOwn, ApplyByteAt<0>);
    FixupKindReg(136, CheckByte, HookOwn, ApplyByteAt<8>);
}
