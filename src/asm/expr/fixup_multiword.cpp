// The multi-word fields of 10-bit and 12-bit code words (fixup kinds 6-18): a field spread over bit groups of up to
// four words.
#include "asm/expr/fixup_kind_support.h"
#include "asm/expr/fixup_kinds.h"

// Field bits that no group covers (bits 0-3 of kinds 11 and 15, bits 0-4 of kinds 12, 13 and 17) read as 0 and
// are dropped from the sum.
const MultiWordField k_MultiWordFields[13] = {
    {10, 2, {{0, 2, 4, 10}, {1, 0, 10, 0}}, 0x4000, msg::Jmp_Over},                                   // 6
    {10, 3, {{0, 0, 2, 14}, {0, 2, 4, 10}, {1, 0, 10, 0}}, 0x10000, msg::Jmp_Over},                   // 7
    {10, 2, {{0, 0, 4, 10}, {1, 0, 10, 0}}, 0x4000, msg::Jmp_Over},                                   // 8
    {10, 3, {{0, 0, 4, 14}, {1, 0, 4, 10}, {2, 0, 10, 0}}, 0x40000, msg::Jmp_Over},                   // 9
    {10, 3, {{0, 0, 4, 14}, {2, 0, 4, 10}, {3, 0, 10, 0}}, 0x40000, msg::Jmp_Over},                   // 10
    {10, 3, {{1, 0, 4, 14}, {0, 0, 4, 10}, {1, 4, 6, 4}}, 0x40000, msg::Play_Over},                   // 11
    {10, 3, {{1, 0, 5, 14}, {0, 0, 4, 10}, {1, 5, 5, 5}}, 0x80000, msg::Play_Over},                   // 12
    {10, 4, {{0, 0, 2, 19}, {2, 0, 5, 14}, {1, 0, 4, 10}, {2, 5, 5, 5}}, 0x200000, msg::Play_Over},   // 13
    {10, 2, {{1, 0, 4, 10}, {2, 0, 10, 0}}, 0x4000, msg::Jmp_Over},                                   // 14
    {10, 4, {{0, 0, 3, 18}, {2, 0, 4, 14}, {1, 0, 4, 10}, {2, 4, 6, 4}}, 0x200000, msg::Play_Over},   // 15
    {12, 2, {{0, 0, 4, 12}, {1, 0, 12, 0}}, 0x10000, msg::Jmp_Over},                                  // 16
    {12, 3, {{1, 0, 5, 16}, {0, 0, 4, 12}, {1, 5, 7, 5}}, 0x200000, msg::Play_Over},                  // 17
    {12, 2, {{1, 0, 4, 12}, {2, 0, 12, 0}}, 0x10000, msg::Jmp_Over},                                  // 18
};

namespace fixupkind {
namespace {

// The limit of a multi-word field holds for an operand whose symbol is known as it holds for the sum applied later;
// the value itself is placed into the words by the instruction's encoder.
template <int Kind>
void CheckMultiWord(ExprValue& v)
{
    const MultiWordField& f = k_MultiWordFields[Kind - 6];
    if (v.value >= f.limit)
        CheckFailsRecover(f.message);
}

template <int Kind>
void ApplyMultiWord(FixupRecord& r)
{
    const MultiWordField& f = k_MultiWordFields[Kind - 6];
    int words = 0;
    for (int g = 0; g < f.groupCount; ++g)
        if (f.groups[g].word + 1 > words)
            words = f.groups[g].word + 1;
    Words w(r, words);
    if (!w.ok())
        return;
    uint32_t field = 0;
    for (int g = 0; g < f.groupCount; ++g) {
        const FixupBitGroup& b = f.groups[g];
        field |= ((w[b.word] >> b.wordBit) & Mask(b.count)) << b.fieldBit;
    }
    const uint64_t sum = static_cast<uint64_t>(field) + PatchValue();
    if (sum >= f.limit)
        return AsmFixupError(f.message, r);
    uint32_t out[4] = {w[0] & Mask(f.wordWidth), 0, 0, 0};
    for (int i = 1; i < words; ++i)
        out[i] = w[i] & Mask(f.wordWidth);
    for (int g = 0; g < f.groupCount; ++g) {
        const FixupBitGroup& b = f.groups[g];
        out[b.word] = (out[b.word] & ~(Mask(b.count) << b.wordBit)) |
                      ((static_cast<uint32_t>(sum >> b.fieldBit) & Mask(b.count)) << b.wordBit);
    }
    bool written[4] = {};
    for (int g = 0; g < f.groupCount; ++g)
        written[f.groups[g].word] = true;
    for (int i = 0; i < words; ++i)
        if (written[i])
            w.Set(i, out[i]);
    w.List();
}

template <int... K>
void Register(Seq<K...>)
{
    (FixupKindReg(K, CheckMultiWord<K>, HookOwn, ApplyMultiWord<K>), ...);
}

}  // namespace

void RegisterMultiWordKinds()
{
    Register(MakeSeq<6, 13>::type{});
}

}  // namespace fixupkind
