// A fixture for the declaration language, the # directives and the assembly-time switch: the source-pass fixture
// with the directive tables of a build and the handlers of these directives installed, and an empty type table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/asm_switch.h"
#include "asm/directives/cond_directives.h"
#include "asm/directives/hash_directives.h"
#include "asm/front/keyword_tables.h"
#include "asm/decl/typed_decl.h"
#include "asm/expr/user_types.h"
#include "source_pass_fixture.h"

// The handlers of the declaration language, the # directives and the assembly-time switch in the directive tables
// of a build, with no open condition and an empty type table. The fixtures that assemble declarations call it after
// their own set-up.
inline void InstallDeclarationDirectives()
{
    AsmInstallHashDirectives();
    AsmInstallSwitchDirectives();
    AsmInstallTypedDeclarations();
    AsmInstallDirectiveTables();
    g_Cond = CondState{};
    g_TypeTable = TypeTable{};
    g_TypedDataList = 0;
}

class DeclarationFixture : public SourcePassFixture {
protected:
    void SetUp() override
    {
        SourcePassFixture::SetUp();
        InstallDeclarationDirectives();
    }

    void TearDown() override
    {
        g_TypeTable = TypeTable{};
        g_TypedDataList = 0;
        SourcePassFixture::TearDown();
    }

    void Assemble(const std::string& text) { AsmAssembleFile(Write("MAIN.ASM", text).c_str(), kPassSource); }

    std::vector<uint16_t> Words(uint32_t count) const
    {
        return std::vector<uint16_t>(g_CodeWords, g_CodeWords + count);
    }

    // The TypeDef of a struct or union name (none when the name is not a complete type).
    static TypeDef DefOf(const char* name)
    {
        const SymbolRecord* s = AsmFindSymbolIf(name, [](const SymbolRecord& r) {
            return r.kind == kSymStructType || r.kind == kSymUnionType;
        });
        return s != nullptr ? AsmUserTypeDef(AsmStructTypeCode(s)) : TypeDef{};
    }

    // Whether a pane line holds the text.
    bool PaneHas(const std::string& text) const
    {
        for (const std::string& t : PaneTexts())
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }
};
