// What the instruction encoders of the built-in rows share: the opcodes of the row behind the mnemonic token, the
// emission states, and the small token tests of their operand syntax.
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/base/symbols.h"

// The emission states an encoder leaves in g_Emit.lastEmitState.
enum : int { kEmitOrdinaryWord = 1, kEmitSkipFollows = 2, kEmitJump = 3 };

// Fixup kinds of the native fields.
enum : int {
    kEncKindAtOnce = 0,         // no fixup: every name must be defined
    kEncKindShortAddress = 85,  // a 9-bit code address
    kEncKindJumpTarget = 90,    // a 14-bit code address in the sign range
    kEncKindCodeAddress = 98,   // a 14-bit code address, wrapping at 16K words
    kEncKindImmediate = 108,    // an 8-bit immediate
    kEncKindBank0 = 113,        // an 8-bit plain field
    kEncKindBankedRam = 122,    // an 8-bit RAM field whose bank goes into the word tag
};

// Native words that several encoders put together.
enum : uint32_t {
    kOpNop = 0x0000,
    kOpRet = 0x0E00,
    kOpXorAI = 0x1D00,
    kOpMovAM = 0x1E00,
    kOpMovMA = 0x1F00,
    kOpXchAM = 0x2C00,
    kOpMovAI = 0x2D00,
    kOpJmp = 0x8000,
    kOpCall = 0xC000,
};

// A RAM operand that starts with the current token, in an 8-bit field of fixup kind `kind` (113 or 122). A banked
// field leaves the address bits above it as the word tag of the word that follows. Returns the field value.
uint32_t AsmEncoderReadRamOperand(int kind);

// The opcodes of the mnemonic's row: one base opcode, or one per form {A,M; M,A; A,#I}. Taken while the mnemonic is
// the current token.
struct EncoderOpcodes {
    uint32_t form[3] = {0, 0, 0};

    static EncoderOpcodes OfCurrentToken()
    {
        EncoderOpcodes opcodes;
        if (const ChipInstructionRow* row = ChipInstructionRowOf(g_Tok.curKeyword)) {
            for (int i = 0; i < 3; ++i)
                opcodes.form[i] = ChipRowOpcode(row, i);
        } else {
            // A row of another table carries its opcode in its value.
            opcodes.form[0] = g_Tok.token.value & 0xFFFFu;
        }
        return opcodes;
    }
};

inline bool EncoderTokenIsAccumulator()
{
    return g_Tok.token.Kind() == kSymAccumulator;
}

// An immediate symbol (`name EQU #n`, or its '=' form).
inline bool EncoderTokenIsImmediateSymbol()
{
    return g_Tok.token.Kind() == kSymImmediate || g_Tok.token.Kind() == kSymImmediate + 1;
}
