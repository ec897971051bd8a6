// The tokenizer tests' fixture: a symbol table, the character classes restored after each test, and scans of
// one token at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "support/param_names.h"

namespace tokentest {

using namespace symtest;


// What one scan left behind.
struct Tok {
    int kind;
    uint32_t value;
    int abandoned;  // the id the statement was abandoned with, 0 when the scan ran to its end
};

// The texts of the TEXTEQU symbols of a test, by name.
inline std::vector<std::pair<std::string, std::string>> g_texts;
inline const char* TextOf(const SymbolRecord* s)
{
    for (const auto& t : g_texts)
        if (AsmNameEquals(t.first.c_str(), s->GetName()))
            return t.second.c_str();
    return nullptr;
}

// A #DEFINE expansion stand-in: pushes the fixed text "7".
inline int g_defineExpansions = 0;
inline bool ExpandDefine(SymbolRecord*)
{
    ++g_defineExpansions;
    return AsmPushTextFrame(-1, "7");
}

// A width conversion for kind 113 (an 8-bit field): keeps the low 8 bits.
inline void CheckLow8(ExprValue& v)
{
    v.value &= 0xFF;
}

class TokenizerTest : public SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        std::memcpy(savedClasses_, k_CharClass, sizeof savedClasses_);
        g_ReaderHooks = AsmReaderHooks{};
        g_TokenizerHooks = AsmTokenizerHooks{};
        g_Listing.state = 0;
        AsmResetInputState();
        AsmResetTokenizerState();
        AsmResetAttributeSuffixes();
        g_Emit.codeFlag = 1;
        g_Tok.refMode = 0;
        g_AsmSourceFiles = {"MAIN.ASM"};
        g_texts.clear();
        g_defineExpansions = 0;
        InstallKeywords();
    }

    void TearDown() override
    {
        AsmResetInputState();
        AsmResetTokenizerState();
        AsmResetAttributeSuffixes();
        g_TokenizerHooks = AsmTokenizerHooks{};
        g_Tok.refMode = 0;
        g_Emit.codeFlag = 0;
        std::memcpy(k_CharClass, savedClasses_, sizeof savedClasses_);
        SymbolTableFixture::TearDown();
    }

    void InstallKeywords()
    {
        rows_[0].InitTableHead(-2, -1, "TEST", nullptr);
        rows_[1] = KeywordEntry::KeywordRow(5, "MOV", 0x2D00, nullptr);
        rows_[2] = KeywordEntry::KeywordRow(29, "A", 0, nullptr);
        rows_[3] = KeywordEntry::KeywordRow(6, "EQU", 0, nullptr);
        rows_[4] = KeywordEntry::KeywordRow(7, "#IF", 2, nullptr);
        rows_[5] = KeywordEntry::KeywordRow(7, ".CODE", 1, nullptr);
        rows_[6] = KeywordEntry::KeywordRow(7, "#DEFINE", 1, nullptr);
        rows_[7] = KeywordEntry::ValueRow("RAMSIZE", 0, &liveValue_);
        rows_[8] = KeywordEntry::ClosingRow();
        AsmInstallKeywordTable(&rows_[0]);
    }

    // Makes `source` the input: a file frame whose lines count from 1, as a source pass starts it (the token is
    // a line end, so the first token starts a statement).
    void Feed(const std::string& source)
    {
        AsmResetInputState();
        FILE* f = OpenSourceFile(NextSourceName("src"), source);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(PushSourceFrame(f));
    }

    // Feeds a source whose first token does not start a statement.
    void FeedOperand(const std::string& source)
    {
        Feed(source);
        g_Tok.token = ExprValue{};  // a number token: not a line end
    }

    Tok Next(int mode)
    {
        g_Tok.refMode = mode;
        const int r = AsmWithRecovery([] { AsmScanToken(); });
        return {g_Tok.token.Kind(), g_Tok.token.value, r};
    }

    // Scans tokens until the end of input (at most `limit`).
    std::vector<Tok> All(int mode, size_t limit = 64)
    {
        std::vector<Tok> out;
        while (out.size() < limit) {
            out.push_back(Next(mode));
            if (out.back().kind == kTokChar && out.back().value == 0xFFFFFFFFu)
                break;
        }
        return out;
    }

    KeywordEntry rows_[9];
    int liveValue_ = 0x100;
    int savedClasses_[256];
};

}  // namespace tokentest
