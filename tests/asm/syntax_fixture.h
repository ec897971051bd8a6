// A fixture for the operand forms and the syntax-driven instruction assembler: the symbol-table fixture with the
// directive tables installed, a chip syntax compiled from a test .SYM text and loaded as a build loads it, the
// instruction slot of the statement routine wired to the syntax-driven assembler, and sources assembled through the
// real source pass. A test fixup kind may be registered for the field kinds, so that forward references are seen
// being applied.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/encode/emit.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/keyword_tables.h"
#include "asm/encode/operands.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/source_pass_fixture.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/symbol_table_fixture.h"
#include "asm/encode/syntax_asm.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "platform/message_box.h"

namespace syntest {

// Fixup kinds of the fields the tests use: ADR_ABS of 14 bits, CONST of 8 bits.
constexpr int kAdrAbs14Kind = 76 + 14;
constexpr int kConst8Kind = 105 + 8;

inline std::vector<std::pair<uint32_t, uint32_t>>& AppliedRules()
{
    static std::vector<std::pair<uint32_t, uint32_t>> rules;
    return rules;
}
inline void RecordRule(uint32_t word, uint32_t rule)
{
    AppliedRules().emplace_back(word, rule);
}

class SyntaxFixture : public SourcePassFixture {
protected:
    void SetUp() override
    {
        SourcePassFixture::SetUp();
        savedRamSize_ = ChipAttributes::RamSize;
        savedSmallCore_ = ChipAttributes::SmallCore;
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return 1;
        });
        g_PassHooks.assembleInstruction = AsmAssembleInstruction;
        g_ExprHooks = AsmExprHooks{};
        g_ExprHooks.anonymousLabel = AsmEvalAnonymousLabel;
        g_SyntaxHooks = AsmSyntaxHooks{};
        g_SyntaxHooks.applyRule = RecordRule;
        g_OperandHooks = AsmOperandHooks{};
        AppliedRules().clear();

        g_Expr = ExprState{};
        g_HighRamBitSeen = 0;
        ChipResetSyntaxTables();
        ChipAttributes::RamSize = 0x80;
        ChipAttributes::SmallCore = 0;
        g_AsmSourceFiles.clear();
        g_Listing.state = 0;
        AsmInstallDirectiveTables();
    }

    void TearDown() override
    {
        ChipResetSyntaxTables();
        g_ExprHooks = AsmExprHooks{};
        g_SyntaxHooks = AsmSyntaxHooks{};
        g_OperandHooks = AsmOperandHooks{};
        ChipAttributes::RamSize = savedRamSize_;
        ChipAttributes::SmallCore = savedSmallCore_;
        SetMessageBoxHandler(savedBox_);
        SourcePassFixture::TearDown();
    }

    // Compiles the .SYM text and loads it as the chip's syntax. With `clean` the text must compile without a
    // message.
    void LoadSyntax(const std::string& sym, bool clean = true)
    {
        BolImage image;
        const bool ok = ChipCompileSymText(sym, image);
        if (clean) {
            ASSERT_TRUE(ok) << (boxes.empty() ? std::string() : boxes.front());
        }
        const std::string path = tempDir + "/TEST.BOL";
        WriteFileBytes(path, ChipSerializeBolImage(image));
        ASSERT_EQ(ChipLoadBolFile(path), 1) << (boxes.empty() ? std::string() : boxes.back());
        boxes.clear();
    }

    // Registers an apply routine that adds g_Patch.value into the word, for a field's fixup kind.
    void RecordingKind(int kind) { FixupKindReg(kind, nullptr, nullptr, symtest::RecordingApply); }

    // Assembles MAIN.ASM with the text as the build does (outside any recovery point).
    void Assemble(const std::string& text)
    {
        const std::string path = Write("MAIN.ASM", text);
        AsmAssembleFile(path.c_str(), kPassSource);
    }

    std::vector<uint16_t> Words(uint32_t count) const
    {
        return std::vector<uint16_t>(g_CodeWords, g_CodeWords + count);
    }

    std::vector<std::string> boxes;
    uint32_t savedRamSize_ = 0;
    uint32_t savedSmallCore_ = 0;
    MessageBoxHandler savedBox_;
};

}  // namespace syntest
