/*
 * Judges whether an instruction may read, write or modify the RAM or register address its operand
 * named, and reports the access when it may not. The installed checks take no arguments: the
 * address comes from g_Expr.lastOperandValue and the bit number from g_Emit.operandFieldValue, so
 * the operand must be evaluated and stored before a check runs. They classify the address first,
 * and then compare a system register's read and write masks with the access. The write-mask check
 * instead takes the value to be written and is not among the installed hooks.
 */
#include "asm/encode/register_access.h"

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"

namespace {

// Compared with the plain int from ChipClassifyRamAddress, so the numbers must agree with its
// results.
enum AddressClass : int { kClassInvalid = 0, kClassUserRam = 1, kClassSystemRegister = 2, kClassLcdRam = 3 };

// Flag 0x20 of a register's kind: no read-modify-write instruction may reach it.
constexpr uint32_t kKindNoModify = 32;

// The class of the operand's address; an invalid one is Over_RAM, which ends the statement. With an emulator's
// own register model nothing is judged (returns -1).
int OperandClass()
{
    // The -1 matches no class, so every caller returns without a report.
    if (g_ChipAttributes.iceChipModel != 0)
        return -1;
    const int cls = ChipClassifyRamAddress(g_Expr.lastOperandValue);
    if (cls == kClassInvalid)
        AsmErrorRecover(msg::Over_RAM);
    return cls;
}

ChipRegisterAccess OperandRegister()
{
    return ChipRegisterAccessOf(ChipRegisterIndex(g_Expr.lastOperandValue));
}

bool PclAt(uint32_t lowByteA, uint32_t lowByteB)
{
    // Only the low byte counts, so the test repeats in each 256-word page: 0x12FE and 0x03FE both
    // match 0xFE.
    const uint32_t low = g_Emit.locationCounter & 0xFF;
    return low == lowByteA || low == lowByteB;
}

bool IsPcl()
{
    // A pclAddress of 0 means none is declared; without that test an operand at address 0 would
    // pass for PCL.
    return g_Tok.pclAddress != 0 && (g_Expr.lastOperandValue & 0xFFFF) == static_cast<uint32_t>(g_Tok.pclAddress);
}

// The PCL rules of a write: some chips cannot take a jump through PCL at the end of a 256-word page.
void CheckPclWrite()
{
    if (!IsPcl())
        return;
    // The two limits are tested independently: at low byte 0xFE with both set, both messages are
    // given.
    if (ChipAttributes::PCL_LIMIT && PclAt(0xFE, 0xFF))
        AsmError(msg::Bug_PCL_FEFF);
    if (ChipAttributes::PCL_LIMIT_7384 && PclAt(0xFD, 0xFE))
        AsmError(msg::Bug_PCL_FDFE);
}

uint32_t OperandBit()
{
    // The field is (bit << 8) + low address byte, so 0x0386 gives bit 3 and the mask 0x08.
    return 1u << ((g_Emit.operandFieldValue >> 8) & 7);
}

// LCD RAM has LcdBits bits a cell; a bit beyond them names nothing.
void CheckLcdBit()
{
    const uint32_t bit = (g_Emit.operandFieldValue >> 8) & 7;
    if (static_cast<int64_t>(bit) >= ChipAttributes::LcdBits)
        AsmReportRegisterAccess(kAccessNoBit);
}

}  // namespace

void AsmReportRegisterAccess(int accessClass)
{
    // accessClass is the index, so the order here must follow the numbering of the kAccess
    // constants.
    static constexpr int kMessages[] = {
        msg::RAM_ReadOnly, msg::RAM_WriteOnly, msg::RAM_XModify, msg::RAM_NoUse,
        msg::BIT_ReadOnly, msg::BIT_WriteOnly, msg::BIT_NoUse,   msg::BIT_MoveOnly,
    };
    if (accessClass < 0 || accessClass >= static_cast<int>(sizeof kMessages / sizeof kMessages[0]))
        return;
    const uint32_t address = g_Expr.lastOperandValue & 0xFFFF;
    if (accessClass == kAccessNoModify) {
        const SymbolRecord* named = address < kLabelByAddressCount ? g_LabelByAddress[address] : nullptr;
        AsmReportf(kReportHere | kReportInvalid, kMessages[accessClass], named ? named->GetName() : "", address);
        return;
    }
    AsmError(kMessages[accessClass]);
}

void AsmCheckRegisterRead()
{
    if (OperandClass() != kClassSystemRegister)
        return;
    if (ChipAttributes::PCL_READ_LIMIT && IsPcl() && PclAt(0xFE, 0xFF))
        AsmError(msg::Bug_PCL_READ_FEFF);
    const ChipRegisterAccess r = OperandRegister();
    // Only an empty read mask is refused here; a register with some readable bits passes as a
    // whole byte.
    if (r.read != 0)
        return;
    AsmReportRegisterAccess(r.write != 0 ? kAccessWriteOnly : kAccessNoRegister);
}

void AsmCheckRegisterWrite()
{
    if (OperandClass() != kClassSystemRegister)
        return;
    CheckPclWrite();
    const ChipRegisterAccess r = OperandRegister();
    if (r.write != 0)
        return;
    AsmReportRegisterAccess(r.read != 0 ? kAccessReadOnly : kAccessNoRegister);
}

void AsmCheckRegisterModify()
{
    if (OperandClass() != kClassSystemRegister)
        return;
    CheckPclWrite();
    const ChipRegisterAccess r = OperandRegister();
    if (r.read == 0)
        AsmReportRegisterAccess(r.write != 0 ? kAccessWriteOnly : kAccessNoRegister);
    else if (r.write == 0)
        AsmReportRegisterAccess(kAccessReadOnly);
    else if (r.kind & kKindNoModify)
        AsmReportRegisterAccess(kAccessNoModify);
}

// Each mode bit turns on one test, and the first failure ends the check. With writeLow 0x7F and
// writeHigh 0x01, bit 7 must be 0 and bit 0 must be 1: mode 1 refuses 0x80, mode 2 refuses 0x81,
// and mode 4 refuses a one in either position, so also 0x01.
void AsmCheckRegisterWriteMask(int mode, uint32_t v)
{
    if (g_ChipAttributes.iceChipModel != 0)
        return;
    const ChipRegisterAccess r = OperandRegister();
    const uint32_t mustBeZero = ~r.writeLow & 0xFF;
    const uint32_t mustBeOne = r.writeHigh & 0xFF;
    const uint32_t value = v & 0xFF;
    if ((mode & 1) && ((value | ~mustBeOne) & 0xFF) != 0xFF) {
        AsmReportf(kReportHere, msg::RAM_WriteHigh, mustBeOne);
        return;
    }
    if ((mode & 2) && (value & mustBeZero) != 0) {
        AsmReportf(kReportHere, msg::RAM_WriteLow, ~mustBeZero & 0xFF);
        return;
    }
    if ((mode & 4) && (value & (mustBeZero | mustBeOne)) != 0)
        AsmReportf(kReportHere, msg::RAM_WriteLow, ~mustBeZero & 0xFF);
}

void AsmCheckBitTest()
{
    const int cls = OperandClass();
    if (cls == kClassLcdRam) {
        CheckLcdBit();
        return;
    }
    if (cls != kClassSystemRegister || g_HighRamBitSeen)
        return;
    const ChipRegisterAccess r = OperandRegister();
    const uint32_t bit = OperandBit();
    if (r.read & bit)
        return;
    AsmReportRegisterAccess((r.write & bit) ? kAccessBitWriteOnly : kAccessNoBit);
}

void AsmCheckBitWrite()
{
    const int cls = OperandClass();
    if (cls == kClassLcdRam) {
        CheckLcdBit();
        return;
    }
    if (cls != kClassSystemRegister)
        return;
    CheckPclWrite();
    const ChipRegisterAccess r = OperandRegister();
    // Tested before the bit masks because a bit write is itself a read-modify-write.
    if (r.kind & kKindNoModify) {
        AsmReportRegisterAccess(kAccessNoModify);
        return;
    }
    if (g_HighRamBitSeen)
        return;
    const uint32_t bit = OperandBit();
    if (!(r.write & bit)) {
        AsmReportRegisterAccess((r.read & bit) ? kAccessBitReadOnly : kAccessNoBit);
        return;
    }
    // A bit instruction reads the whole register back: another bit that is writable but not readable would be
    // overwritten by what the read returned.
    const uint32_t otherWriteOnly = r.write & ~r.read & ~bit & 0xFF;
    // With write 0x83, read 0x81 and bit 0 addressed, 0x02 remains: bit 1 would be written back
    // from an unreadable value.
    if (otherWriteOnly != 0)
        AsmReportRegisterAccess(kAccessBitMoveOnly);
}

// The operand routines skip a null hook, so register accesses go unchecked until this has run.
void AsmInstallRegisterAccessChecks()
{
    g_RegisterAccessChecks.registerRead = AsmCheckRegisterRead;
    g_RegisterAccessChecks.registerWrite = AsmCheckRegisterWrite;
    g_RegisterAccessChecks.registerModify = AsmCheckRegisterModify;
    g_RegisterAccessChecks.bitTest = AsmCheckBitTest;
    g_RegisterAccessChecks.bitWrite = AsmCheckBitWrite;
}
