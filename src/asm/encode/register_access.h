// The register access checks of the instruction operands: a RAM operand must lie in the chip's data memory, and a
// system register (or one of its bits) must allow the access the instruction makes, as the chip description
// declared it. All of them judge g_Expr.lastOperandValue, the address of the operand just evaluated; the bit checks
// take the bit number from bits 8-10 of g_Emit.operandFieldValue. They do nothing while a connected emulator
// supplies its own register model.
#pragma once

#include <cstdint>

// The access classes that AsmReportRegisterAccess reports.
enum RegisterAccessClass : int {
    kAccessReadOnly = 0,       // the register can only be read
    kAccessWriteOnly = 1,      // the register can only be written
    kAccessNoModify = 2,       // no read-modify-write instruction may reach it
    kAccessNoRegister = 3,     // no register of the chip lives there
    kAccessBitReadOnly = 4,
    kAccessBitWriteOnly = 5,
    kAccessNoBit = 6,
    kAccessBitMoveOnly = 7,    // only a move may change the bit (its register has write-only bits)
};

void AsmCheckRegisterRead();
void AsmCheckRegisterWrite();
void AsmCheckRegisterModify();
// The immediate v of the MOV A,#I before a write to a register with fixed bits. Mode bit 1: v with every free bit
// added must give all ones (272); bit 2: v must have none of the must-be-zero bits (273); bit 4: v must have none
// of the must-be-zero and must-be-one bits (273). The statement and the output stay valid.
void AsmCheckRegisterWriteMask(int mode, uint32_t v);
void AsmCheckBitTest();
void AsmCheckBitWrite();
// Reports an access class (messages 264-271): an error after which the assembly goes on, the output marked invalid.
void AsmReportRegisterAccess(int accessClass);

// Installs the checks into the RAM-attribute operand routines of the chip syntax.
void AsmInstallRegisterAccessChecks();
