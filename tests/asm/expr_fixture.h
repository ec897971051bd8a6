// A fixture for tests of the expression evaluator and the fixup records: the symbol-table fixture with a source
// fed through the reader and the tokenizer, keyword rows for the built-in functions and an operand attribute,
// and helpers that run an evaluation under a recovery point and collect what it reported.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"

namespace exprtest {

// What one evaluation left behind.
struct Eval {
    ExprValue value;
    int abandoned = 0;                // the id the statement was abandoned with; 0 when it ran to its end
    std::vector<std::string> texts;   // the Build pane's texts
};

constexpr int kAttributeKind = 0x55;  // the fixup kind the test's operand attribute keyword stands for

class ExprFixture : public symtest::SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        g_ReaderHooks = AsmReaderHooks{};
        g_TokenizerHooks = AsmTokenizerHooks{};
        g_ExprHooks = AsmExprHooks{};
        g_Listing.state = 0;
        g_Listing.recordCount = 0;
        g_AsmRequest.listing = 0;
        g_FixupLinking = 0;
        AsmResetInputState();
        AsmResetTokenizerState();
        AsmResetAttributeSuffixes();
        g_Expr = ExprState{};
        g_Emit.codeFlag = 1;
        g_Expr.trackRegister = 0;
        g_AsmSourceFiles = {"MAIN.ASM"};
        InstallKeywords();
    }

    void TearDown() override
    {
        AsmResetInputState();
        AsmResetTokenizerState();
        AsmResetAttributeSuffixes();
        g_Expr = ExprState{};
        g_Tok.refMode = 0;
        g_Emit.codeFlag = 0;
        g_AsmRequest.listing = 0;
        g_Listing.state = 0;
        g_Listing.recordCount = 0;
        g_ExprHooks = AsmExprHooks{};
        SymbolTableFixture::TearDown();
    }

    void InstallKeywords()
    {
        int n = 0;
        rows_[n++].InitTableHead(-2, -1, "EXPRTEST", nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@INT", kBuiltinInt, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@BIT", kBuiltinBit, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@FIELD", kBuiltinField, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@SYS", kBuiltinSys, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@FILESIZE", kBuiltinFileSize, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@SIN_FF", kBuiltinSinFF, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@SET_GLOBAL_INT", kBuiltinSetGlobalInt, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@DEFINED", kBuiltinDefined, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "@UNUSED8", 8, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "HIGH", kBuiltinHigh, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokBuiltin, "LOW", kBuiltinLow, nullptr);
        rows_[n++] = KeywordEntry::KeywordRow(kTokAttribute, "ATTR", kAttributeKind, nullptr);
        rows_[n++] = KeywordEntry::ValueRow("ACC", 0x82, nullptr);
        rows_[n++] = KeywordEntry::ClosingRow();
        AsmInstallKeywordTable(&rows_[0]);
    }

    // Makes `source` the input, as the operand part of a statement: the current token is not a line end.
    void Feed(const std::string& source)
    {
        FeedOperandSource(source, "expr");
    }

    // Runs `body` on the fed source under a recovery point of the statement.
    template <class Body>
    Eval Run(const std::string& source, Body&& body)
    {
        Feed(source);
        ui.buildPane.clear();
        Eval e;
        e.abandoned = AsmWithRecovery([&] { e.value = body(); });
        e.texts = PaneTexts();
        return e;
    }

    Eval Expr(const std::string& source)
    {
        return Run(source, [] { return AsmEvalExpr(); });
    }

    Eval Operand(const std::string& source, int kind)
    {
        return Run(source, [kind] { return AsmEvalOperand(kind); });
    }

    // The core with bit symbols allowed, as the bit operand forms run it.
    Eval BitCore(const std::string& source)
    {
        return Run(source, [] {
            ExprValue v;
            AsmWithRecovery([&v] {
                g_Expr.recoveryMode = 3;
                v = AsmEvalExprCore();
            });
            g_Expr.recoveryMode = 0;
            return v;
        });
    }

    // The kinds of a symbol's references, in chain order.
    std::vector<int> ReferenceKinds(SymbolRecord* s)
    {
        std::vector<int> kinds;
        if (s && s->ChainHead())
            AsmWalkRefChain(s->ChainHead(), [&kinds](FixupRecord& r) { kinds.push_back(r.Kind()); }, false);
        return kinds;
    }

    KeywordEntry rows_[20];
};

}  // namespace exprtest
