// The System Register bar's layout text (groups, comments, every field letter with its code, gaps, bits) and its
// fields' texts and writes on a built program's RAM.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "debugger/built_program_fixture.h"
#include "debugger/run_services.h"
#include "debugger/sys_register_layout.h"
#include "sim/sim_state.h"

namespace {

using namespace std::string_view_literals;

// Checks how a layout text becomes a SysRegisterLayout, and how its fields then read and write
// simulator RAM. Parsing gives flat lists of groups, rows and fields, in which a field names its
// row, and a row its group, by index; the struct here holds the numbers expected of one field. The
// second half builds a small program, parses a layout over a few RAM cells, and compares the field
// texts and changed marks with g_SimRam and g_DbgRamSnapshot before writing through the fields.
struct Field {
    int kind, code, bit, width, gap, row;
};

TEST(SysRegisterLayout, TheLayoutTextGivesGroupsRowsAndFields)
{
    const SysRegisterLayout built = DbgParseSysRegisterLayout(kSysRegisterDefaultLayout);
    EXPECT_EQ(built.groups, std::vector<std::string>{"System Register"});
    ASSERT_EQ(built.rows.size(), 1u);
    EXPECT_EQ(built.rows[0].caption, "PC");
    ASSERT_EQ(built.fields.size(), 1u);
    EXPECT_EQ(built.fields[0].kind, kSysFieldSpecial);
    EXPECT_EQ(built.fields[0].code, 0x401);
    EXPECT_EQ(built.fields[0].width, 4);

    // Entries end with a NUL, so the text must be a string_view literal, which keeps its full
    // length. An entry with an equals sign is a row, one without starts a group, and one beginning
    // with a semicolon is dropped.
    const auto text = "; a comment\0Ports\0P0=b20h21\0Flags=I86.2i86.7x\0"
                      "Wide=w30N300t40m1A00\0Tables\0SP=S800S201\0"sv;
    const SysRegisterLayout l = DbgParseSysRegisterLayout(text);
    EXPECT_EQ(l.groups, (std::vector<std::string>{"Ports", "Tables"}));
    ASSERT_EQ(l.rows.size(), 4u);
    EXPECT_EQ(l.rows[0].caption, "P0");
    EXPECT_EQ(l.rows[0].group, 0);
    EXPECT_EQ(l.rows[3].group, 1);
    // Letters count the same in either case. For special and hidden fields the width is the code
    // shifted right by 8: S800 gives 8, m1A00 gives 0x1A. N makes no field of its own; its gap
    // goes to the field after it, here t40.
    const Field expected[] = {
        {kSysFieldBinary, 0x20, 0, 8, 0, 0}, {kSysFieldHex, 0x21, 0, 2, 0, 0},
        {kSysFieldBit, 0x86, 2, 1, 0, 1},    {kSysFieldBit, 0x86, 7, 1, 0, 1},  // x is no field letter
        {kSysFieldWord, 0x30, 0, 4, 0, 2},   {kSysFieldTriple, 0x40, 0, 6, 3, 2},  // N300: a gap of 3
        {kSysFieldHidden, 0x1A00, 0, 0x1A, 0, 2},
        {kSysFieldSpecial, 0x800, 0, 8, 0, 3}, {kSysFieldSpecial, 0x201, 0, 2, 0, 3},
    };
    // Must stop the test on a mismatch, since the loop indexes l.fields by the expected count.
    ASSERT_EQ(l.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SysRegisterField& f = l.fields[i];
        const Field& e = expected[i];
        EXPECT_EQ(f.kind, e.kind) << i;
        EXPECT_EQ(f.code, e.code) << i;
        EXPECT_EQ(f.bit, e.bit) << i;
        EXPECT_EQ(f.width, e.width) << i;
        EXPECT_EQ(f.gap, e.gap) << i;
        EXPECT_EQ(f.row, e.row) << i;
    }
    EXPECT_TRUE(DbgSysFieldIsBinary(l.fields[0]));
    EXPECT_TRUE(DbgSysFieldIsBinary(l.fields[2]));
    // S800 counts as binary with its 8 digits, S201 with 2 does not.
    EXPECT_TRUE(DbgSysFieldIsBinary(l.fields[7]));
    EXPECT_FALSE(DbgSysFieldIsBinary(l.fields[8]));

    // No more than 256 fields and 16 groups; a bit number of 8 or more is not a bit selector.
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "G" + std::to_string(i) + '\0';
    many += "R=";
    for (int i = 0; i < 300; ++i)
        many += "H20";
    // As a plain C string this would end at its leading NUL and add nothing.
    many += std::string("\0X=I20.8"sv);
    const SysRegisterLayout m = DbgParseSysRegisterLayout(many);
    EXPECT_EQ(m.groups.size(), 16u);
    EXPECT_EQ(m.fields.size(), 256u);
}

class SysRegisterFields : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("SYSREG.ASM");
        BuildSource("        CHIP    QL3P7077\n.CODE\n        ORG     0\n        JMP     start\n"
                    "        ORG     8\nstart:  JMP     start\n");
        ClearRunSnapshot();
    }
};

TEST_F(SysRegisterFields, FieldsShowAndWriteTheirBytes)
{
    g_SimRam[0x20] = 0xA5;
    g_SimRam[0x21] = 0x3C;
    g_SimRam[0x22] = 0x01;
    g_DbgRamSnapshot[0x20] = 0xA5;  // unchanged since the stop
    // The word takes 0x20 as its low byte and 0x21 as its high byte, giving 3CA5; the triple puts
    // 0x22 on top. One changed byte marks the whole field, so both are marked through 0x21
    // although 0x20 matches the snapshot.
    const SysRegisterLayout l = DbgParseSysRegisterLayout("G\0R=b20h21w20t20i20.2i20.1\0"sv);
    struct Case {
        std::string text;
        bool changed;
    };
    const Case cases[] = {{"10100101", false}, {"3C", true}, {"3CA5", true}, {"013CA5", true}, {"1", false},
                          {"0", false}};
    ASSERT_EQ(l.fields.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        unsigned changed = 0;
        EXPECT_EQ(DbgSysFieldText(l.fields[i], &changed), cases[i].text) << i;
        EXPECT_EQ(changed != 0, cases[i].changed) << i;
    }
    EXPECT_TRUE(DbgSysFieldWrite(l.fields[0], "00001111"));
    EXPECT_EQ(g_SimRam[0x20] & 0xFF, 0x0Fu);
    EXPECT_FALSE(DbgSysFieldWrite(l.fields[0], "0102"));  // not binary
    // The low byte EF goes to 0x20 and the high byte BE to 0x21, the same order as in reading.
    EXPECT_TRUE(DbgSysFieldWrite(l.fields[2], "BEEF"));
    EXPECT_EQ(g_SimRam[0x20] & 0xFF, 0xEFu);
    EXPECT_EQ(g_SimRam[0x21] & 0xFF, 0xBEu);
    EXPECT_TRUE(DbgSysFieldWrite(l.fields[5], "1"));  // bit 1 of 0xEF is set already
    // A bit write leaves the other bits alone: 0xEF without bit 2 (0x04) is 0xEB.
    EXPECT_TRUE(DbgSysFieldWrite(l.fields[4], "0"));  // bit 2 cleared
    EXPECT_EQ(g_SimRam[0x20] & 0xFF, 0xEBu);
    // An empty text is refused, not taken as zero.
    EXPECT_FALSE(DbgSysFieldWrite(l.fields[1], ""));
}

}  // namespace
