// A fixture for tests of the string pool, the reference chains and the symbol table: a fresh reporting state with
// a recording Build pane (AsmReportFixture), an empty symbol table, and a test fixup kind whose apply routine
// records the order of application and adds g_Patch.value into the code word. The registry entries the tests
// touch are restored afterwards, so that the kinds registered by the assembler itself are left as they were.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"
#include "support/asm_fixture.h"

namespace symtest {

constexpr int kTestKind = 23;      // the kind our recording apply routine is registered under
constexpr int kFailingKind = 24;   // a kind whose apply routine reports an error and patches nothing

inline std::vector<int32_t>& AppliedAddresses()
{
    static std::vector<int32_t> applied;
    return applied;
}
inline std::vector<int>& AppliedPatchKinds()
{
    static std::vector<int> kinds;
    return kinds;
}

inline void RecordingApply(FixupRecord& record)
{
    AppliedAddresses().push_back(record.address);
    AppliedPatchKinds().push_back(g_Patch.kind);
    uint16_t* word = ImgGetCodeWordPtr(static_cast<uint32_t>(record.address));
    *word = static_cast<uint16_t>(*word + g_Patch.value);
}

inline void FailingApply(FixupRecord& record)
{
    AppliedAddresses().push_back(record.address);
    AsmErrorAt(msg::Over_Range,
               ReportPosition{static_cast<uint32_t>(record.line), static_cast<uint32_t>(record.file)});
}

// A filler for SymbolRecord::AddReference.
struct RefAt {
    int32_t address;
    int kind = kTestKind;
    int32_t line = 1;
    uint16_t file = 0;
    void operator()(FixupRecord& r) const
    {
        r.address = address;
        r.SetKindWord(kind, kNoListIndex);
        r.line = line;
        r.file = file;
    }
};

class SymbolTableFixture : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        savedKinds_ = k_FixupKinds;
        for (int i = 0; i < kKeywordTableCount; ++i)
            savedTables_[i] = k_KeywordTables[i];
        FixupKindReg(kTestKind, nullptr, nullptr, RecordingApply);
        FixupKindReg(kFailingKind, nullptr, nullptr, FailingApply);
        AsmResetSymbolTable();
        AppliedAddresses().clear();
        AppliedPatchKinds().clear();
        g_Emit.locationCounter = 0;
        g_AsmRequest.libraryTarget = 0;
        // A fresh lookup context for the case; the program's own (with the debugger's scope tests that its
        // start-up installed) comes back afterwards, so that later tests of the same program still have them.
        savedLookup_ = g_SymbolLookup;
        g_SymbolLookup = SymbolLookupContext{};
    }

    void TearDown() override
    {
        k_FixupKinds = savedKinds_;
        for (int i = 0; i < kKeywordTableCount; ++i)
            k_KeywordTables[i] = savedTables_[i];
        g_SymbolLookup = savedLookup_;
        AsmResetSymbolTable();
        AsmReportFixture::TearDown();
    }

    // Makes `source` the reader's only input, as the operand part of a statement whose first operand token is
    // still to be read: the current token is a comma, not a line end. Returns the file's path (empty, with a test
    // failure, when it could not be fed).
    std::string FeedOperandSource(const std::string& source, const std::string& stem)
    {
        AsmResetInputState();
        const std::string name = NextSourceName(stem);
        FILE* f = OpenSourceFile(name, source);
        if (!f || !PushSourceFrame(f)) {
            ADD_FAILURE() << "cannot feed " << name;
            return {};
        }
        g_Tok.token = ExprValue{};
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = ',';
        return tempDir + "/" + name;
    }

    // Defines a symbol with its kind and value.
    SymbolRecord* Define(const char* name, int kind, int32_t value)
    {
        SymbolRecord* s = AsmDefineSymbol(name);
        EXPECT_NE(s, nullptr);
        if (s) {
            s->kind = static_cast<uint8_t>(kind);
            s->value = value;
        }
        return s;
    }

    // The symbol of that name, whatever its kind.
    SymbolRecord* Linked(const char* name)
    {
        return AsmFindSymbolIf(name, [](const SymbolRecord&) { return true; });
    }

    // A message's text, and the text of an undefined name's message.
    static std::string Text(int id) { return k_Messages[id].text; }
    static std::string Undefined(const char* name) { return std::string("\"") + name + "\" is Undefine !!!"; }

    FixupKindTables savedKinds_;
    KeywordEntry* savedTables_[kKeywordTableCount];
    SymbolLookupContext savedLookup_;
};

}  // namespace symtest
