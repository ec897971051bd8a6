// The register and RAM symbol sections of module files: what the writer keeps, and how the link joins the entries
// of several modules and reports the conflicts (224 and 225 with the section's kind word).
#include <gtest/gtest.h>

#include "builder/module_symbol_sections.h"
#include "link_test_support.h"
#include "platform/ascii.h"
#include "platform/ide_settings.h"
#include "support/program_runner.h"

namespace linktest {
namespace {

class SymbolSectionsTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        LinkInstallSymbolSections();
        AppSetProgramFolder(shipped_.folder());
        savedDataUnused_ = g_CfgDataUnused;
    }
    void TearDown() override
    {
        g_CfgDataUnused = savedDataUnused_;
        LinkFixture::TearDown();
    }

    // Assembles each source (after its CHIP line) as an item of a project and writes its module file.
    void AssembleItems(const std::vector<std::pair<std::string, std::string>>& sources)
    {
        g_BuildWriteOutputs = 1;
        g_AsmRequest.libraryTarget = 1;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::string& name = sources[i].first;
            WriteFileBytes(SourcePath(name), "        CHIP    QL3P7077\n" + sources[i].second);
            g_AsmRequest.linkExpectMain = i == 0 ? 1 : 0;
            g_TargetPath = SourcePath(name);
            ASSERT_EQ(BuildAssembleTarget(g_TargetPath), 1) << name << ::testing::PrintToString(PaneTexts());
        }
        g_AsmRequest.libraryTarget = 0;
        g_BuildWriteOutputs = 0;
        g_LinkProjectChip = "QL3P7077";
    }

    ProgramFolderCopy shipped_;
    int savedDataUnused_ = 1;
};

TEST_F(SymbolSectionsTest, APublicRamVariableDefinedInTwoModulesIsMessage225WithReg)
{
    const std::string source = "        PUBLIC  count\n.DATA\ncount   DS 1\n.CODE\n        RET\n";
    AssembleItems({{"A", source}, {"B", source}});
    EXPECT_EQ(LinkProject({"A", "B"}), 0);
    EXPECT_TRUE(PaneHas("\"REG count\" already defined in " + ModulePath("B")))
        << ::testing::PrintToString(PaneTexts());
}

TEST_F(SymbolSectionsTest, PrivateRamVariablesOfTheSameNameStayApart)
{
    const std::string source = ".DATA\ncount   DS 2\n.CODE\n        RET\n";
    AssembleItems({{"A", source}, {"B", source}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    int found = 0;
    AsmForEachSymbol([&](SymbolRecord& s) {
        if (AsciiEqualNoCase(s.GetName(), "count")) {
            ++found;
            EXPECT_EQ(s.kind, 99);
            // The size above the address.
            EXPECT_EQ(static_cast<uint32_t>(s.value) >> 16, 2u);
        }
    });
    EXPECT_EQ(found, 2);
}

TEST_F(SymbolSectionsTest, AnUnusedPrivateVariableIsBypassedWhenDataUnusedIsEnabled)
{
    g_CfgDataUnused = 0;
    AssembleItems({{"A", ".DATA\nspare   DS 1\n.CODE\n        RET\n"}});
    EXPECT_TRUE(PaneHas("spare not be used, and be bypass")) << ::testing::PrintToString(PaneTexts());
    const std::string bytes = ReadFileBytes(ModulePath("A"));
    EXPECT_EQ(bytes.find("spare"), std::string::npos);

    // Disabled (the default), the variable is written.
    g_CfgDataUnused = 1;
    ui.buildPane.clear();
    AssembleItems({{"A", ".DATA\nspare   DS 1\n.CODE\n        RET\n"}});
    EXPECT_FALSE(PaneHas("spare not be used, and be bypass"));
    EXPECT_NE(ReadFileBytes(ModulePath("A")).find("spare"), std::string::npos);
}

// ---- entries read straight from section bytes -------------------------------------------------------------------

// One full-head entry: {aux, flags, kind}, value, position 0, name.
std::string Entry(uint8_t kind, uint32_t value, const std::string& name, uint8_t flags = 0)
{
    ObjWriter out;
    out.U16(0);
    out.U8(flags);
    out.U8(kind);
    out.U32(value);
    out.U32(0);
    out.CountedString(name);
    return out.bytes();
}

class SectionEntryTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        BeginBuild();
        g_LinkModulePath = ModulePath("M");
    }
};

TEST_F(SectionEntryTest, AChipRegisterTheChipDoesNotDeclareIsMessage224WithIo)
{
    const std::string bytes = Entry(30, 0x05, "NOSUCH", 1) + Entry(32, 0x10005, "NOBIT", 1);
    ObjReader in(bytes);
    ASSERT_TRUE(LinkReadChipRegisterSection(in, 2));
    EXPECT_TRUE(PaneHas(ModulePath("M") + " : the IO symbol 'NOSUCH' has other type ..."))
        << ::testing::PrintToString(PaneTexts());
    EXPECT_TRUE(PaneHas(ModulePath("M") + " : the IO Bit symbol 'NOBIT' has other type ..."));
    EXPECT_EQ(g_AsmOutputValid, 0);
}

TEST_F(SectionEntryTest, AliasesJoinTheirDeclarationOrConflictWithIt)
{
    // A public alias read twice with the same value joins; another value conflicts.
    const std::string bytes = Entry(34, 0x20, "PORTX") + Entry(34, 0x20, "PORTX", 1) + Entry(34, 0x21, "PORTX");
    ObjReader in(bytes);
    ASSERT_TRUE(LinkReadAliasSection(in, 3));
    SymbolRecord* s = Find("PORTX");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, 34);
    EXPECT_TRUE(s->flags & kSymFlagReferenced);
    EXPECT_TRUE(PaneHas(ModulePath("M") + " : the IO symbol 'PORTX' has other type ..."))
        << ::testing::PrintToString(PaneTexts());
    // An alias declared in the module becomes the module's own.
    const std::string own = Entry(35, 0x22, "MINE");
    ObjReader ownIn(own);
    ASSERT_TRUE(LinkReadAliasSection(ownIn, 1));
    ASSERT_NE(Find("MINE"), nullptr);
    EXPECT_EQ(Find("MINE")->kind, 36);
}

TEST_F(SectionEntryTest, ABitVariableDefinedTwiceIsMessage225WithBit)
{
    const std::string bytes = Entry(80, 0x10020, "FLAG") + Entry(80, 0x20020, "FLAG");
    ObjReader in(bytes);
    ASSERT_TRUE(LinkReadDataSection(in, 2));
    EXPECT_TRUE(PaneHas("\"BIT FLAG\" already defined in " + ModulePath("M"))) << ::testing::PrintToString(PaneTexts());
}

TEST_F(SectionEntryTest, EntriesOfKindsTheSectionDoesNotTakeFailIt)
{
    struct Case {
        const char* what;
        bool (*read)(ObjReader&, uint32_t);
        std::string bytes;
        uint32_t count;
    };
    const Case cases[] = {
        {"data section, code label", LinkReadDataSection, Entry(kSymCodeLabel, 0, "X"), 1},
        {"chip registers, RAM variable", LinkReadChipRegisterSection, Entry(68, 0, "X"), 1},
        {"aliases, bit variable", LinkReadAliasSection, Entry(80, 0, "X"), 1},
        {"entry cut off", LinkReadDataSection, Entry(68, 0, "LONGNAME").substr(0, 15), 1},
        {"fewer entries than counted", LinkReadDataSection, Entry(68, 0x10030, "ONE"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjReader in(c.bytes);
        EXPECT_FALSE(c.read(in, c.count));
    }
}

TEST(DataTypeNames, NameEveryCode)
{
    const char* names[] = {"BIT", "unsigned", "char", "BYTE", "short", "WORD", "int", "DWORD", "STRUCT", "STRUCT"};
    for (uint32_t code = 0; code < 10; ++code)
        EXPECT_STREQ(LinkGetDataTypeName(code), names[code]) << code;
    // Element size times count; a count of 0 is one element.
    EXPECT_EQ(LinkTypedByteSize(5), 2u);
    EXPECT_EQ(LinkTypedByteSize(3 | 4u << 16), 4u);
    EXPECT_EQ(LinkTypedByteSize(7 | 3u << 16), 12u);
    EXPECT_EQ(LinkTypedByteSize(8), 0u);
}

}  // namespace
}  // namespace linktest
