// The register and RAM symbol sections of module files: what the writer keeps, and how the link joins the entries
// of several modules and reports the conflicts (224 and 225 with the section's kind word).
#include <gtest/gtest.h>

#include "builder/module_symbol_sections.h"
#include "builder/module_type_sections.h"
#include "asm/expr/user_types.h"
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
        savedDataUnused_ = g_Cfg.dataUnused;
    }
    void TearDown() override
    {
        g_Cfg.dataUnused = savedDataUnused_;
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
    // The first module starts with the reset jump that the chip's checks of words 0-3 ask for.
    const std::string source = ".DATA\ncount   DS 2\n.CODE\n        RET\n";
    AssembleItems({{"A", "        JMP 8\n        ORG 8\n" + source}, {"B", source}});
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
    g_Cfg.dataUnused = 0;
    AssembleItems({{"A", ".DATA\nspare   DS 1\n.CODE\n        RET\n"}});
    EXPECT_TRUE(PaneHas("spare not be used, and be bypass")) << ::testing::PrintToString(PaneTexts());
    const std::string bytes = ReadFileBytes(ModulePath("A"));
    EXPECT_EQ(bytes.find("spare"), std::string::npos);

    // Disabled (the default), the variable is written.
    g_Cfg.dataUnused = 1;
    ui.buildPane.clear();
    AssembleItems({{"A", ".DATA\nspare   DS 1\n.CODE\n        RET\n"}});
    EXPECT_FALSE(PaneHas("spare not be used, and be bypass"));
    EXPECT_NE(ReadFileBytes(ModulePath("A")).find("spare"), std::string::npos);
}

// ---- user types and typed globals ---------------------------------------------------------------------------------

// The code word at the first address of the image whose source line is the first line of the module source `name`
// that reads `text`, in the file as it now stands (a build may have written the code-option block into it).
class TypeSectionsTest : public SymbolSectionsTest {
protected:
    uint16_t WordOfLine(const std::string& name, const std::string& text)
    {
        uint32_t line = 0;
        uint32_t number = 0;
        for (const std::string& l : TextLines(ReadFileBytes(SourcePath(name)))) {
            ++number;
            if (line == 0 && l == text)
                line = number;
        }
        if (line == 0)
            ADD_FAILURE() << name << " has no line " << text;
        for (const ImageWord& w : Image())
            if (w.file == SourcePath(name) && w.line == line)
                return w.word;
        ADD_FAILURE() << "no word of " << name << ":" << line;
        return 0;
    }
    static uint32_t TypeLinkOf(const std::string& name)
    {
        SymbolRecord* s = Find(name);
        return s ? s->GetTypeLink() : 0xFFFFFFFFu;
    }
    static std::string TypeNameOf(uint16_t code)
    {
        const SymbolRecord* s = AsmUserTypeSymbol(code);
        return s ? s->GetName() : "";
    }
};

TEST_F(TypeSectionsTest, EachModulesTypesGetCodesOfTheirOwnInTheLink)
{
    // Both modules number their first type 8; in the link the second one's type must be another code, and its
    // typed global must name that code.
    AssembleItems({{"A", "        PUBLIC one\nSTRUCT pa { BYTE x }\npa one\n"
                         "        JMP 8\n        ORG 8\n        RET\n"},
                   {"B", "        PUBLIC two\nSTRUCT pb { WORD y\n WORD z }\npb two[3]\n        RET\n"}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_TypeTable.count, 2u);
    EXPECT_EQ(TypeNameOf(8), "pa");
    EXPECT_EQ(TypeNameOf(9), "pb");
    EXPECT_EQ(AsmGetTypeSize(8), 1u);
    EXPECT_EQ(AsmGetTypeSize(9), 4u);
    EXPECT_EQ(TypeLinkOf("one"), 8u);
    EXPECT_EQ(TypeLinkOf("two"), 9u | 3u << 16);
    // The definitions name their own codes.
    EXPECT_EQ(AsmUserTypeDef(9).GetTypeCode(), 9u);
}

TEST_F(TypeSectionsTest, MemberAndBaseTypesAreRewrittenToTheLinkCodes)
{
    // B's types are 8 (in), 9 (out: a member of type in) and 10 (more: based on out); in the link they follow A's.
    AssembleItems({{"A", "STRUCT first { BYTE x }\n        JMP 8\n        ORG 8\n        RET\n"},
                   {"B", "        PUBLIC v\nSTRUCT in { WORD w }\nSTRUCT out { in m\n BYTE b }\n"
                         "STRUCT more : out { DWORD d }\nmore v\n        RET\n"}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_TypeTable.count, 4u);
    EXPECT_EQ(TypeNameOf(9), "in");
    EXPECT_EQ(TypeNameOf(10), "out");
    EXPECT_EQ(TypeNameOf(11), "more");
    EXPECT_EQ(TypeLinkOf("v"), 11u);
    EXPECT_EQ(AsmGetTypeSize(11), 2u + 1u + 4u);
    uint32_t offset = 0;
    const TypeMember m = AsmLookupTypeMember(10, "m", &offset, true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m.GetTypeCode(), 9u);
    // The base member of more names out, and a member of the base is found through it.
    EXPECT_EQ(AsmUserTypeDef(11).GetFirstMember().GetTypeCode(), 10u);
    offset = 0;
    EXPECT_TRUE(AsmLookupTypeMember(11, "b", &offset, true));
    EXPECT_EQ(offset, 2u);
}

TEST_F(TypeSectionsTest, EveryFormOfDefinitionReadsBack)
{
    // A base, an anonymous union, a named nested definition with a member of it, a bit field, a union, and a
    // struct declared without a body. Sizes by hand: point 2; shape 2 + 2; s2 the union's 2; s3 m 1 + k 2 * 1;
    // s4 one byte; pair 2.
    AssembleItems({{"A", "        JMP 8\n        ORG 8\n        RET\n"},
                   {"B", "        PUBLIC g1, g2, g3, g4, g5, g6\n"
                         "STRUCT point { BYTE px\n BYTE py }\nSTRUCT shape : point { WORD w }\n"
                         "STRUCT s2 { UNION { BYTE b\n WORD h }\n }\nSTRUCT s3 { STRUCT in { BYTE q } m\n in k[2] }\n"
                         "STRUCT s4 { BYTE f : 3 }\nSTRUCT later\nUNION pair { WORD pw\n BYTE pb[2] } g6\n"
                         "point g1\nshape g2\ns2 g3\ns3 g4\ns4 g5\n        RET\n"}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_TypeTable.count, 7u);
    const std::pair<const char*, uint32_t> sizes[] = {{"g1", 2}, {"g2", 4}, {"g3", 2}, {"g4", 3}, {"g5", 1}, {"g6", 2}};
    for (const auto& [name, size] : sizes)
        EXPECT_EQ(AsmGetTypeCountSize(static_cast<uint16_t>(TypeLinkOf(name)), 0), size) << name;
    uint32_t offset = 0;
    const TypeMember k = AsmLookupTypeMember(static_cast<uint16_t>(TypeLinkOf("g4")), "k", &offset, true);
    ASSERT_TRUE(k);
    EXPECT_EQ(k.GetOffset(), 1u);
    // py is found through the base point, at the base's offset 0 plus its own 1.
    offset = 0;
    EXPECT_TRUE(AsmLookupTypeMember(static_cast<uint16_t>(TypeLinkOf("g2")), "py", &offset, true));
    EXPECT_EQ(offset, 1u);
    // The struct without a body stays declared only, under its own code.
    const SymbolRecord* later = Find("later");
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later->flags & kSymFlagDeclaredOnly, 0);
    EXPECT_EQ(AsmUserTypeSymbol(AsmStructTypeCode(later)), later);
}

TEST_F(TypeSectionsTest, OneTypeDefinedAlikeInTwoModulesIsOneType)
{
    const std::string type = "STRUCT pt { BYTE px\n BYTE py }\n";
    AssembleItems({{"A", "        PUBLIC va\n" + type + "pt va\n        JMP 8\n        ORG 8\n        RET\n"},
                   {"B", "        PUBLIC vb\nSTRUCT other { WORD w }\n" + type + "pt vb\n        RET\n"}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_TypeTable.count, 2u);
    EXPECT_EQ(TypeNameOf(8), "pt");
    EXPECT_EQ(TypeNameOf(9), "other");
    // B's pt (its code 9) is the link's 8.
    EXPECT_EQ(TypeLinkOf("vb"), 8u);
}

TEST_F(TypeSectionsTest, OneTypeNameWithTwoBodiesIsMessage224)
{
    AssembleItems({{"A", "STRUCT pt { BYTE px }\n        JMP 8\n        ORG 8\n        RET\n"},
                   {"B", "STRUCT pt { WORD px }\n        RET\n"}});
    EXPECT_EQ(LinkProject({"A", "B"}), 0);
    EXPECT_TRUE(PaneHas(ModulePath("B") + " : the STRUCT symbol 'pt' has other type ..."))
        << ::testing::PrintToString(PaneTexts());
}

TEST_F(TypeSectionsTest, AnExternTypedGlobalJoinsARamVariableOfItsSize)
{
    // total is declared EXTERN WORD by A and defined as two bytes of RAM by B, in either link order.
    const std::string user = "        EXTERN WORD total\n        MOV A, total\n        RET\n";
    const std::string owner = "        PUBLIC total\n.DATA\n        DS 5\ntotal   DS 2\n.CODE\n        RET\n";
    const std::string reset = "        JMP 8\n        ORG 8\n";
    for (bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst ? "user first" : "owner first");
        if (userFirst)
            AssembleItems({{"A", reset + user}, {"B", owner}});
        else
            AssembleItems({{"B", reset + owner}, {"A", user}});
        ASSERT_EQ(LinkProject(userFirst ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"B", "A"}), 1)
            << ::testing::PrintToString(PaneTexts());
        SymbolRecord* s = Find("total");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, kSymDataLabel);
        EXPECT_EQ(static_cast<uint32_t>(s->value) >> 16, 2u);
        const uint32_t address = static_cast<uint32_t>(s->value) & 0xFFFF;
        // MOV A,M: 0x1E00 | the address's low byte.
        EXPECT_EQ(WordOfLine("A", "        MOV A, total"), 0x1E00 | (address & 0xFF));
        // The typed global left the list of variables the link allocates.
        for (SymbolRecord* t = AsmSymbolAt(g_TypedDataList); t; t = AsmSymbolAt(t->link))
            EXPECT_NE(t, s);
    }
}

TEST_F(TypeSectionsTest, AnExternTypedGlobalMeetingARamVariableOfAnotherSizeIsMessage224)
{
    struct Case {
        const char* declaration;
        const char* ram;
        bool joins;
    };
    const Case cases[] = {
        {"EXTERN WORD v", "v DS 2", true},
        {"EXTERN WORD v", "v DS 1", false},
        {"EXTERN BYTE v[4]", "v DS 4", true},
        {"EXTERN DWORD v[2]", "v DS 8", true},
        {"EXTERN DWORD v[2]", "v DS 4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.declaration) + " / " + c.ram);
        AssembleItems({{"B", "        JMP 8\n        ORG 8\n        PUBLIC v\n.DATA\n" + std::string(c.ram) +
                                 "\n.CODE\n        RET\n"},
                       {"A", "        " + std::string(c.declaration) + "\n        MOV A, v\n        RET\n"}});
        EXPECT_EQ(LinkProject({"B", "A"}), c.joins ? 1 : 0) << ::testing::PrintToString(PaneTexts());
        EXPECT_EQ(PaneHas(ModulePath("A") + " : the extern symbol 'v' has other type ..."), !c.joins)
            << ::testing::PrintToString(PaneTexts());
    }
}

TEST_F(TypeSectionsTest, TypedGlobalsDefinedTwiceOrOfOtherTypesConflict)
{
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        const char* message;  // with {B} for the second module's path
    };
    const Case cases[] = {
        {"defined twice", "        PUBLIC gv\nWORD gv", "        PUBLIC gv\nWORD gv",
         "\"WORD gv\" already defined in {B}"},
        {"extern of another type", "        PUBLIC gv\nWORD gv", "        EXTERN BYTE gv\n        MOV A, gv",
         "{B} : the extern symbol 'gv' has other type ..."},
        {"definition of another count", "        EXTERN WORD gv[2]\n        MOV A, gv", "        PUBLIC gv\nWORD gv[3]",
         "{B} : the public symbol 'gv' has other type ..."},
        {"a code label of that name", "        PUBLIC gv\ngv:     NOP", "        EXTERN WORD gv\n        MOV A, gv",
         "{B} : the extern symbol 'gv' has other type ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssembleItems({{"A", "        JMP 8\n        ORG 8\n" + std::string(c.first) + "\n        RET\n"},
                       {"B", std::string(c.second) + "\n        RET\n"}});
        EXPECT_EQ(LinkProject({"A", "B"}), 0);
        std::string message = c.message;
        message.replace(message.find("{B}"), 3, ModulePath("B"));
        EXPECT_TRUE(PaneHas(message)) << ::testing::PrintToString(PaneTexts());
    }
}

TEST_F(TypeSectionsTest, TypedGlobalsAModuleKeepsToItselfGetRamOfTheirOwn)
{
    // Both modules have a used BYTE named own; after the link each gets a byte of its own from the data start (0):
    // A's MOV A,own at 8 and B's at 10 name different addresses, 0 and 1 in some order.
    const std::string body = "BYTE own\n        MOV A, own\n        RET\n";
    AssembleItems({{"A", "        JMP 8\n        ORG 8\n" + body}, {"B", body}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    const uint16_t a = WordOfLine("A", "        MOV A, own");
    const uint16_t b = WordOfLine("B", "        MOV A, own");
    EXPECT_EQ(a & 0xFF00, 0x1E00);
    EXPECT_EQ(b & 0xFF00, 0x1E00);
    EXPECT_EQ((a & 0xFF) + (b & 0xFF), 1) << std::hex << a << " " << b;
}

TEST_F(TypeSectionsTest, AnExternTypedGlobalJoinsItsDefinitionInAnotherModule)
{
    AssembleItems({{"A", "        JMP 8\n        ORG 8\n        EXTERN DWORD big\n        MOV A, big\n        RET\n"},
                   {"B", "        PUBLIC big\nDWORD big\n        RET\n"}});
    EXPECT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    int found = 0;
    AsmForEachSymbol([&](SymbolRecord& s) {
        if (AsciiEqualNoCase(s.GetName(), "big")) {
            ++found;
            EXPECT_EQ(s.kind, kSymTypedVariable);
            EXPECT_EQ(s.flags & kSymFlagDeclaredOnly, 0);
            EXPECT_EQ(s.GetTypeLink(), 7u);
        }
    });
    EXPECT_EQ(found, 1);
}

// ---- procedures ---------------------------------------------------------------------------------------------------

TEST_F(TypeSectionsTest, AProcedureOfOneModuleIsCalledFromAnotherThroughExternProc)
{
    // A calls far(#1): MOV A,#1 (0x2D01), MOV p,A (0x1F00 | p's address), CALL far (0xC000 | far), then RET. B
    // defines far at 12 (A's code is 8-11): MOV A,p (0x1E00 | p's address) and the RET of ENDP. A's data segment
    // holds four bytes, so the allocation after the link gives p the first free byte, 4.
    const std::string user = "EXTERN PROC far(BYTE)\n        far(#1)\n        RET\n.DATA\n        DS 4\n.CODE\n";
    const std::string owner = "        PUBLIC far\nfar     PROC p\n        MOV A, p\n        ENDP\n";
    AssembleItems({{"A", "        JMP 8\n        ORG 8\n" + user}, {"B", owner}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    std::vector<uint16_t> words;
    for (const ImageWord& w : Image())
        words.push_back(w.word);
    ASSERT_GE(words.size(), 14u);
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 8, words.begin() + 14),
              (std::vector<uint16_t>{0x2D01, 0x1F04, 0xC00C, 0x0E00, 0x1E04, 0x0E00}));
}

TEST_F(TypeSectionsTest, ADefinitionsLocalVariablesAndLabelsComeAlong)
{
    // B's far starts at 10 (A's code is 8-9): MOV A,t at 10, L1: JMP L1 at 11 (0x800B); ENDP adds no RET after
    // the jump.
    AssembleItems({{"A", "        JMP 8\n        ORG 8\nEXTERN PROC far()\n        far()\n        RET\n"},
                   {"B", "        PUBLIC far\nfar     PROC\nBYTE t\n        MOV A, t\n"
                         "L1:     JMP L1\n        ENDP\n"}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    const SymbolRecord* t = Find("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, kSymProcLocal);
    EXPECT_EQ(t->flags & kSymFlagValueInChain, 0) << "t got its address";
    const uint32_t address = static_cast<uint32_t>(t->value) & 0xFFFF;
    std::vector<uint16_t> words;
    for (const ImageWord& w : Image())
        words.push_back(w.word);
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 8, words.begin() + 12),
              (std::vector<uint16_t>{0xC00A, 0x0E00, static_cast<uint16_t>(0x1E00 | (address & 0xFF)), 0x800B}));
    const SymbolRecord* l1 = Find("L1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->kind, kSymProcLabel);
    EXPECT_EQ(l1->value, 11);
}

TEST_F(TypeSectionsTest, ProcedureDeclarationsThatDisagreeWithTheDefinitionConflict)
{
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        std::vector<std::string> messages;  // {B} stands for the second module's path
    };
    const Case cases[] = {
        {"parameter of another type", "        PUBLIC far\nfar     PROC p\n        MOV A, p\n        ENDP",
         "EXTERN PROC far(WORD)\n        far(#1)",
         {"The parameter is not match to the PROC"}},
        {"another parameter count", "        PUBLIC far\nfar     PROC p\n        MOV A, p\n        ENDP",
         "EXTERN PROC far(BYTE, BYTE)\n        far(#1, #2)", {"{B} : the PROC symbol 'far' has other type ..."}},
        {"defined twice", "        PUBLIC far\nfar     PROC\n        ENDP",
         "        PUBLIC far\nfar     PROC\n        ENDP",
         {"\"PROC far\" already defined in {B}"}},
        {"a label of that name", "        PUBLIC far\nfar:    NOP", "EXTERN PROC far(BYTE)\n        far(#1)",
         {"{B} : the extern PROC symbol 'far' has other type ..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssembleItems({{"A", "        JMP 8\n        ORG 8\n" + std::string(c.first) + "\n        RET\n"},
                       {"B", std::string(c.second) + "\n        RET\n"}});
        EXPECT_EQ(LinkProject({"A", "B"}), 0);
        for (std::string message : c.messages) {
            if (const std::size_t at = message.find("{B}"); at != std::string::npos)
                message.replace(at, 3, ModulePath("B"));
            EXPECT_TRUE(PaneHas(message)) << message << ::testing::PrintToString(PaneTexts());
        }
    }
}

TEST_F(TypeSectionsTest, AnExternProcNoModuleDefinesFailsTheLink)
{
    AssembleItems({{"A", "        JMP 8\n        ORG 8\nEXTERN PROC far(BYTE)\n        far(#1)\n        RET\n"},
                   {"B", "        RET\n"}});
    EXPECT_EQ(LinkProject({"A", "B"}), 0);
    bool named = false;
    for (const std::string& t : PaneTexts())
        named = named || t.find("unresolved external symbol : far") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(PaneTexts());
}

TEST_F(TypeSectionsTest, ProceduresAModuleKeepsToItselfStayApart)
{
    // Both modules have a procedure named work of their own; each module's call reaches its own.
    const std::string body = "work    PROC\n        NOP\n        ENDP\n        work()\n        RET\n";
    AssembleItems({{"A", "        JMP 8\n        ORG 8\n" + body}, {"B", body}});
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    // A: work at 8 (NOP, RET), CALL 8 at 10, RET; B: work at 12, CALL 12 at 14, RET.
    std::vector<uint16_t> words;
    for (const ImageWord& w : Image())
        words.push_back(w.word);
    ASSERT_GE(words.size(), 16u);
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 8, words.begin() + 16),
              (std::vector<uint16_t>{0x0000, 0x0E00, 0xC008, 0x0E00, 0x0000, 0x0E00, 0xC00C, 0x0E00}));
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
        g_LinkState.modulePath = ModulePath("M");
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
    EXPECT_EQ(g_Report.asmOutputValid, 0);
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

// ---- type sections read straight from bytes -----------------------------------------------------------------------

// A member record: {type code, count, offset, name length with NUL, next link, kind}, the name and its NUL, and for
// the kinds with a nested definition the link to it.
std::string Member(uint16_t code, uint16_t kind, const std::string& name, uint16_t next, int nestedLink = -1)
{
    ObjWriter out;
    out.U16(code);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<uint16_t>(name.size() + 1));
    out.U16(next);
    out.U16(kind);
    out.Bytes(name.c_str(), name.size() + 1);
    if (nestedLink >= 0)
        out.U16(static_cast<uint16_t>(nestedLink));
    return out.bytes();
}

// A definition block: {code, size, first member 6 (0 without members)} and the members.
std::string Block(uint16_t code, uint16_t size, const std::string& members)
{
    ObjWriter out;
    out.U16(code);
    out.U16(size);
    out.U16(members.empty() ? 0 : 6);
    return out.bytes() + members;
}

// A type entry: short head {aux 0, flags, kind}, position 0, the name, then (unless declared only) the block.
std::string TypeEntry(const std::string& name, const std::string& block, uint8_t kind = 26)
{
    ObjWriter out;
    out.U16(0);
    out.U8(block.empty() ? kSymFlagDeclaredOnly : 0);
    out.U8(kind);
    out.U32(0);
    out.CountedString(name);
    if (!block.empty())
        out.U32(static_cast<uint32_t>(block.size()));
    return out.bytes() + block;
}

TEST_F(SectionEntryTest, ADamagedTypeSectionFailsWholeAndLeavesTheTablesAlone)
{
    const std::string good = TypeEntry("GOOD", Block(8, 1, Member(3, 0, "x", 0)));
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t count;
    };
    // A member named "a" takes 14 bytes, a nested definition's member 16.
    const Case cases[] = {
        {"entry cut off", good.substr(0, good.size() - 3), 1},
        {"fewer entries than counted", good, 2},
        {"block shorter than its head", TypeEntry("T", std::string("\x08\0\0\0", 4)), 1},
        {"first member past the block", TypeEntry("T", Block(8, 1, "").substr(0, 4) + std::string("\x40\0", 2)), 1},
        {"name without its NUL", TypeEntry("T", Block(8, 1, Member(3, 0, "x", 0).substr(0, 13))), 1},
        {"member of an unknown kind", TypeEntry("T", Block(8, 1, Member(3, 9, "x", 0))), 1},
        {"scalar member of a user type", TypeEntry("T", Block(8, 1, Member(8, 0, "x", 0))), 1},
        {"member of a type the module lacks", TypeEntry("T", Block(8, 1, Member(9, 5, "x", 0))), 1},
        {"member of its own type", TypeEntry("T", Block(8, 1, Member(8, 5, "x", 0))), 1},
        {"base of its own type", TypeEntry("T", Block(8, 1, Member(8, 4, "x", 0))), 1},
        {"two types containing each other",
         TypeEntry("P", Block(8, 1, Member(9, 5, "q", 0))) + TypeEntry("Q", Block(9, 1, Member(8, 5, "p", 0))), 2},
        {"definition of another type", TypeEntry("T", Block(9, 1, Member(3, 0, "x", 0))), 1},
        {"next link past the block", TypeEntry("T", Block(8, 1, Member(3, 0, "x", 40))), 1},
        {"member reached twice",
         TypeEntry("T", Block(8, 1, Member(0, 3, "n", 16, 2) + Member(3, 0, "x", 0))), 1},
        {"member of a nested type defined after it",
         TypeEntry("T", Block(8, 1, Member(static_cast<uint16_t>(14), 7, "a", 14) + Member(0, 3, "n", 0, 0))), 1},
        {"member of its own enclosing nested type",
         TypeEntry("T", Block(8, 1, Member(0, 3, "n", 0, 2) + Member(static_cast<uint16_t>(-16), 7, "a", 0))), 1},
        {"entry of the token kind", TypeEntry("T", Block(8, 1, Member(3, 0, "x", 0)), 25), 1},
        {"name empty", TypeEntry("", Block(8, 1, Member(3, 0, "x", 0))), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginBuild();
        g_LinkState.modulePath = ModulePath("M");
        ObjReader in(c.bytes);
        EXPECT_FALSE(LinkReadTypeSection(in, c.count));
        EXPECT_EQ(g_TypeTable.count, 0u);
        EXPECT_EQ(Find("T"), nullptr);
        EXPECT_EQ(Find("GOOD"), nullptr);
    }
    // The good entry alone is taken, and so is a member of a nested type defined before it.
    BeginBuild();
    const std::string bytes =
        good + TypeEntry("NEST", Block(9, 2, Member(0, 3, "n", 30, 2) + Member(3, 0, "b", 0) +
                                                 Member(static_cast<uint16_t>(-30), 7, "a", 0)));
    ObjReader in(bytes);
    ASSERT_TRUE(LinkReadTypeSection(in, 2));
    EXPECT_EQ(g_TypeTable.count, 2u);
    ASSERT_NE(Find("GOOD"), nullptr);
    EXPECT_EQ(AsmGetTypeSize(8), 1u);
}

TEST_F(SectionEntryTest, ThreeHundredTypesOfTwoModulesStayReachableInThePagedTable)
{
    auto section = [](uint32_t from, uint32_t to) {
        std::string bytes;
        for (uint32_t i = from; i < to; ++i)
            bytes += TypeEntry("t" + std::to_string(i), "");
        return bytes;
    };
    const std::string first = section(0, 150);
    ObjReader in1(first);
    ASSERT_TRUE(LinkReadTypeSection(in1, 150));
    // The second module numbers its types from 8 again; its last one is defined and uses its first one.
    g_LinkState.typeMap.clear();
    const std::string second = section(150, 299) + TypeEntry("t299", Block(8 + 149, 1, Member(8, 5, "m", 0)));
    ObjReader in2(second);
    ASSERT_TRUE(LinkReadTypeSection(in2, 150));
    ASSERT_EQ(g_TypeTable.count, 300u);
    for (uint16_t i = 0; i < 300; ++i) {
        const SymbolRecord* s = AsmUserTypeSymbol(static_cast<uint16_t>(8 + i));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(std::string(s->GetName()), "t" + std::to_string(i));
        EXPECT_EQ(AsmStructTypeCode(s), 8 + i);
    }
    const TypeDef last = AsmUserTypeDef(8 + 299);
    ASSERT_TRUE(last);
    EXPECT_EQ(last.GetFirstMember().GetTypeCode(), 8 + 150);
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
