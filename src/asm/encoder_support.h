// What the instruction encoders of the built-in rows share: the opcodes of the row behind the mnemonic token, the
// emission states, and the small token tests of their operand syntax.
#pragma once

#include <cstdint>

#include "asm/asm_globals.h"
#include "asm/instruction_keywords.h"
#include "asm/symbols.h"

// The emission states an encoder leaves in g_AsmLastEmitState.
enum : int { kEmitOrdinaryWord = 1, kEmitSkipFollows = 2 };

// The opcodes of the mnemonic's row: one base opcode, or one per form {A,M; M,A; A,#I}. Taken while the mnemonic is
// the current token.
struct EncoderOpcodes {
    uint32_t form[3] = {0, 0, 0};

    static EncoderOpcodes OfCurrentToken()
    {
        EncoderOpcodes opcodes;
        if (const ChipInstructionRow* row = ChipInstructionRowOf(g_CurKeyword)) {
            for (int i = 0; i < 3; ++i)
                opcodes.form[i] = ChipRowOpcode(row, i);
        } else {
            // A row of another table carries its opcode in its value.
            opcodes.form[0] = g_Token.value & 0xFFFFu;
        }
        return opcodes;
    }
};

inline bool EncoderTokenIsAccumulator()
{
    return g_Token.Kind() == kSymAccumulator;
}

// An immediate symbol (`name EQU #n`, or its '=' form).
inline bool EncoderTokenIsImmediateSymbol()
{
    return g_Token.Kind() == kSymImmediate || g_Token.Kind() == kSymImmediate + 1;
}
