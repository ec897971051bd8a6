// What the routines of the fixup kinds share: the value and the symbol class being applied, the reporters of
// checks and applies, and the words of a record. Only the files of the fixup kinds include it.
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_records.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"

namespace fixupkind {

constexpr int kPendingKind = kSymUndefined;  // g_Patch.kind of an operand that held a pending symbol
constexpr uint16_t kNoWordTag = 0xFFFF;

inline uint32_t Mask(int n)
{
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// n-bit field read as a signed number.
inline int32_t SignExtend(uint32_t field, int n)
{
    field &= Mask(n);
    if (n < 32 && (field & (1u << (n - 1))))
        return static_cast<int32_t>(field | ~Mask(n));
    return static_cast<int32_t>(field);
}

inline uint32_t PatchValue()
{
    return static_cast<uint32_t>(g_Patch.value);
}

inline uint8_t PatchClass()
{
    return AsmSymbolKindClass(g_Patch.kind);
}
inline bool CodeClass()
{
    return (PatchClass() & (kClassCode | kClassValue)) != 0;
}
inline bool DataClass()
{
    return (PatchClass() & (kClassData | kClassValue)) != 0;
}
inline bool Pending()
{
    return g_Patch.kind == kPendingKind;
}

// ---- reporting -----------------------------------------------------------------------------------------------
// A failed check leaves the statement through the recovery point; "recover" errors skip the rest of the statement
// first. Both return only when no recovery point exists (the assembly has then been stopped).
inline void CheckFails(int id)
{
    AsmErrorAbort(id);
}
inline void CheckFailsRecover(int id)
{
    AsmErrorRecover(id);
}

// Errors that the record's own line decides: at the record when it is a real source line, else without a
// position (a record that came from a module file).
inline void RecordError(int id, const FixupRecord& record)
{
    if (record.line != 0 && record.line != -1 && record.line != -2) {
        AsmErrorAt(id, ReportPosition{static_cast<uint32_t>(record.line), record.file});
        return;
    }
    AsmReportLinkFixupError(id);
}

// ---- the words of a record -------------------------------------------------------------------------------------
// The words at and after the record's address. A record whose words do not all lie in the code space comes from a
// damaged module file or chain: it is reported, never written past the image.
class Words {
public:
    Words(const FixupRecord& record, int count) : record_(record), count_(count)
    {
        ok_ = record.address >= 0 &&
              static_cast<uint64_t>(record.address) + static_cast<uint64_t>(count) <= kCodeAddressCount;
        if (!ok_)
            AsmFixupError(msg::Inter_Error, record);
    }
    bool ok() const { return ok_; }
    uint32_t Address() const { return static_cast<uint32_t>(record_.address); }
    uint32_t operator[](int i) const { return ImgGetCodeWord(Address() + static_cast<uint32_t>(i)); }
    void Set(int i, uint32_t word)
    {
        *ImgGetCodeWordPtr(Address() + static_cast<uint32_t>(i)) = static_cast<uint16_t>(word);
    }
    // Copies the written words into their listing records.
    void List(int words) const { AsmFixupRefreshListing(record_, words); }
    void List() const { List(count_); }

private:
    const FixupRecord& record_;
    int count_;
    bool ok_ = false;
};

// ---- hooks -----------------------------------------------------------------------------------------------------

inline void HookOwn(int kind)
{
    g_Tok.refMode = kind;
}

// Index sequences for registering a run of kinds made from one template.
template <int... I>
struct Seq {};
template <int First, int N, int... I>
struct MakeSeq : MakeSeq<First, N - 1, First + N - 1, I...> {};
template <int First, int... I>
struct MakeSeq<First, 0, I...> {
    using type = Seq<I...>;
};

// The kinds registered by their own files.
void RegisterMultiWordKinds();   // 6-18
void RegisterChipFieldKinds();   // 46-61

}  // namespace fixupkind
