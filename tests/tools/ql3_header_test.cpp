// The program file's header and code-option tail as the tools read them back.
#include <cstring>

#include "chip/ql3_header.h"
#include "tools_fixture.h"

namespace {

class Ql3HeaderTest : public ToolsFixture {};

const uint8_t* Data(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST_F(Ql3HeaderTest, FieldsReadByTheFormatVersion)
{
    struct Case {
        uint32_t version;
        uint32_t pgmType, asmFormat, layout;  // in the header
        uint32_t wantType, wantFormat, wantLayout;
    };
    const Case cases[] = {
        {3, 6, 2, 2, 1, 1, 1},  // before version 4 only the chip name
        {4, 6, 2, 2, 6, 1, 1},  // version 4: the program type alone
        {5, 6, 2, 0, 6, 2, 0},
        {6, 3, 2, 2, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ChipAttributes::PgmType = 9;
        ChipAttributes::AsmFormat = 9;
        g_CodeOptions.layout = 9;
        const std::string header = Ql3Header("QL3P7077", 0x10, c.version, 0x1234, 0x1000, c.pgmType, c.asmFormat,
                                             c.layout);
        ToolParseQl3Header(Data(header));
        EXPECT_EQ(g_CurrentChip.name, "QL3P7077");
        EXPECT_EQ(ChipAttributes::PgmType, c.wantType);
        EXPECT_EQ(ChipAttributes::AsmFormat, c.wantFormat);
        EXPECT_EQ(g_CodeOptions.layout, c.wantLayout);
    }
}

TEST_F(Ql3HeaderTest, TheChipNameIsTheFirstWordOfBytes0To14)
{
    struct Case {
        const char* first16;  // bytes 0-15 of the header; the version text follows
        const char* name;
    } const cases[] = {
        {"QL3K7001        ", "QL3K7001"},
        {"       QL3K7001 ", "QL3K7001"},  // right-aligned by the writer's "%15s"
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},  // a name that fills the field does not run on into byte 15
        {"QL3 K7001       ", "QL3"},
        {"                ", ""},
    };
    for (const Case& c : cases) {
        std::string header = Ql3Header("X", 0x10, 3, 0, 0x1000, 1, 1, 1);
        header.replace(0, 16, c.first16);
        ToolParseQl3Header(Data(header));
        EXPECT_EQ(g_CurrentChip.name, c.name) << c.first16;
    }
}

TEST_F(Ql3HeaderTest, ScannedFieldsSkipBlanksAndStopAtTheirWidth)
{
    std::string header = Ql3Header("ABC", 0x1F0, 6, 0x5A3C, 0x1000, 1, 1, 1);
    const uint8_t* h = Data(header);
    EXPECT_EQ(Ql3ScanName(h, kQl3ChipNameAt), "ABC");
    EXPECT_EQ(Ql3ScanName(h, kQl3VersionTextAt), "1.00:0001");  // the name runs on to the next blank
    EXPECT_EQ(Ql3HexField(h, kQl3UsedSizeAt, 8), 0x1F0u);
    EXPECT_EQ(Ql3HexField(h, kQl3FormatVersionAt, 4), 6u);
    EXPECT_EQ(Ql3HexField(h, kQl3OptionWordAt, 4), 0x5A3Cu);
    EXPECT_EQ(Ql3HexField(h, kQl3OtpSizeAt, 8), 0x1000u);
    // A field without a digit leaves the value as it was.
    header.replace(40, 4, "ZZZZ");
    uint32_t value = 77;
    EXPECT_FALSE(Ql3ScanHex(Data(header), kQl3FormatVersionAt, 4, value));
    EXPECT_EQ(value, 77u);
    // A name of more than 16 characters is cut at 16.
    std::string longName(256, '\0');
    std::memcpy(longName.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
    EXPECT_EQ(Ql3ScanName(Data(longName), 0), "ABCDEFGHIJKLMNOP");
}

TEST_F(Ql3HeaderTest, TailByOptionClassAndProgramType)
{
    const uint8_t tail[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x12, 0x34};
    struct Case {
        uint32_t layout, pgmType;
        uint64_t value;
    };
    const Case cases[] = {
        {1, 1, 0x1234},                  // big-endian word of the last two bytes
        {1, 3, 0x3412},                  // little-endian
        {1, 6, 0x3412},
        {1, 15, 0x3412},
        {1, 16, 0x1234},
        {1, 2, 0x1234},
        {2, 3, 0x02010403'06053412ull},  // four little-endian words, the last one lowest
        {0, 7, 0x02010403'06053412ull},
        {2, 1, 0x01020304'05061234ull},  // the eight bytes in reverse order
        {0, 2, 0x01020304'05061234ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layout << "/" << c.pgmType);
        g_CodeOptions.layout = c.layout;
        ChipAttributes::PgmType = c.pgmType;
        g_CodeOptions.value = 0xDEAD;
        ToolReadQl3Tail(tail);
        EXPECT_EQ(g_CodeOptions.value, c.value);
    }
}

TEST_F(Ql3HeaderTest, ReadsHeaderAndTailOfAFile)
{
    const std::string header = Ql3Header("QL3P7688", 4, 6, 0, 0x1000, 3, 2, 1);
    const std::string path = Put("T.QL3", header + Words({1, 2, 3, 0xA55A}));
    ASSERT_EQ(ToolReadQl3HeaderAndTail(path), 1);
    EXPECT_EQ(g_CurrentChip.name, "QL3P7688");
    EXPECT_EQ(ChipAttributes::PgmType, 3u);
    EXPECT_EQ(ChipAttributes::AsmFormat, 2u);
    EXPECT_EQ(g_CodeOptions.value, 0xA55Au);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Ql3HeaderTest, MissingOrShortFileIsRefused)
{
    g_CurrentChip.name = "KEPT";
    EXPECT_EQ(ToolReadQl3HeaderAndTail(Work("absent.QL3")), 0);
    EXPECT_EQ(ToolReadQl3HeaderAndTail(Put("short.QL3", std::string(255, ' '))), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can't open the .QL3 file !!");
    EXPECT_EQ(boxes[1].text, "The file format is unknown !!!");
    for (const Box& b : boxes)
        EXPECT_EQ(b.type & 0xF0, static_cast<unsigned>(kMbIconQuestion));
    EXPECT_EQ(g_CurrentChip.name, "KEPT");
}

}  // namespace
