#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/scr_format.h"
#include "chip/program_image.h"
#include "support/asm_fixture.h"

namespace {

// What a read leaves behind: the character, the statement position and the reader's own line counter.
struct Step {
    int c;
    uint32_t line;    // g_Reader.curLine
    uint32_t file;    // g_Reader.curFile
    uint32_t reader;  // g_Reader.line

    bool operator==(const Step& o) const
    {
        return c == o.c && line == o.line && file == o.file && reader == o.reader;
    }
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << "{c=" << s.c << " line=" << s.line << " file=" << s.file << " reader=" << s.reader << "}";
}

Step Read()
{
    AsmReadChar();
    return {g_Reader.curChar, g_Reader.curLine, g_Reader.curFile, g_Reader.line};
}

std::string Chars(const std::vector<Step>& steps)
{
    std::string s;
    for (const Step& st : steps)
        s += st.c == -1 ? std::string("<EOF>") : st.c == 10 ? std::string("|") : std::string(1, static_cast<char>(st.c));
    return s;
}

// A listing stand-in: takes the finished line out of the ring as the listing does, up to a line end (which it
// drops) or the write position.
std::vector<std::string> g_listed;
void RecordListedLine()
{
    if (g_Listing.state != 2)
        return;
    std::string line;
    while (g_Listing.ringRead != g_Listing.ringWrite) {
        const uint8_t b = g_LineRing[g_Listing.ringRead];
        g_Listing.ringRead = (g_Listing.ringRead + 1) % kLineRingSize;
        if (b == 10 || b == 0xFF) {
            g_listed.push_back(line);
            return;
        }
        line += static_cast<char>(b);
    }
    if (!line.empty())
        g_listed.push_back(line);
}

std::vector<std::pair<int, uint32_t>> g_dropped;
void RecordDrop(int list, uint32_t boundary)
{
    g_dropped.emplace_back(list, boundary);
}

class ReaderTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        g_ReaderHooks = AsmReaderHooks{};
        g_Listing.state = 0;
        g_DataBlockOpen = 0;
        g_Reader.localLists.top[0] = g_Reader.localLists.top[1] = 0;
        AsmResetInputState();
        g_listed.clear();
        g_dropped.clear();
        g_AsmSourceFiles = {"MAIN.ASM", "CHILD.INC", "THIRD.INC"};
    }

    void TearDown() override
    {
        AsmResetInputState();
        g_ReaderHooks = AsmReaderHooks{};
        g_Listing.state = 0;
        AsmReportFixture::TearDown();
    }

    // Pushes an open file whose lines are numbered from 1 in file `index`.
    void PushFile(FILE* f, uint32_t index, bool enciphered = false)
    {
        ASSERT_TRUE(PushSourceFrame(f, index, enciphered));
    }

    std::vector<Step> ReadToEnd(size_t limit = 100000)
    {
        std::vector<Step> steps;
        while (steps.size() < limit) {
            steps.push_back(Read());
            if (steps.back().c == -1)
                break;
        }
        return steps;
    }
};

// ---- line ends -----------------------------------------------------------------------------------------------

TEST_F(ReaderTest, LineEndConventionsGiveTheSameCharactersAndLines)
{
    const std::vector<Step> expected = {
        {'A', 1, 0, 1}, {10, 1, 0, 2},  {'B', 1, 0, 2}, {'C', 2, 0, 2},  {10, 2, 0, 3},
        {10, 2, 0, 4},  {'D', 4, 0, 4}, {10, 4, 0, 5},  {-1, 4, 0, 5},
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool finalLineEnd;
    } cases[] = {
        {"LF", "A\nBC\n\nD\n", true},
        {"CR LF", "A\r\nBC\r\n\r\nD\r\n", true},
        {"lone CR", "A\rBC\r\rD\r", true},
        {"mixed", "A\r\nBC\n\rD\r\n", true},
        {"LF, no final line end", "A\nBC\n\nD", false},
        {"CR LF, no final line end", "A\r\nBC\r\n\r\nD", false},
    };
    for (const Case& c : cases) {
        AsmResetInputState();
        PushFile(OpenSourceFile("lines.asm", c.bytes), 0);
        std::vector<Step> want = expected;
        if (!c.finalLineEnd) {
            // Only the last line end is missing, and with it the count of the line after it.
            want.erase(want.end() - 2);
            want.back().reader = 4;
        }
        EXPECT_EQ(ReadToEnd(), want) << c.what;
        // The end stays the end.
        EXPECT_EQ(Read().c, -1) << c.what;
        EXPECT_EQ(Read().c, -1) << c.what;
    }
}

TEST_F(ReaderTest, CrLfSplitAcrossTwoBufferFillsGivesOneLineEnd)
{
    const std::string bytes = std::string(1023, 'x') + "\r\nY\n";
    PushFile(OpenSourceFile("split.asm", bytes), 0);
    const std::vector<Step> steps = ReadToEnd();
    EXPECT_EQ(Chars(steps), std::string(1023, 'x') + "|Y|<EOF>");
    EXPECT_EQ(steps[1025].line, 2u);  // the line end of Y: Y's line number is in place
    EXPECT_EQ(steps.back().reader, 3u);
}

TEST_F(ReaderTest, FileOfWholeBufferFillsEndsCleanly)
{
    const std::string bytes = std::string(1023, 'q') + "\n" + std::string(1023, 'r') + "\n";
    PushFile(OpenSourceFile("exact.asm", bytes), 0);
    const std::vector<Step> steps = ReadToEnd();
    ASSERT_EQ(steps.size(), 2049u);
    EXPECT_EQ(steps[2047].c, 10);
    EXPECT_EQ(steps[2048].c, -1);
    EXPECT_EQ(Read().c, -1);
}

TEST_F(ReaderTest, ByteFFIsABlankInPlainSourcesAndTheEndInProtectedOnes)
{
    PushFile(OpenSourceFile("ff.asm", std::string("A\xFF" "B\n")), 0);
    EXPECT_EQ(Chars(ReadToEnd()), "A B|<EOF>");

    // In a protected file the byte that deciphers to 0xFF ends the file.
    AsmResetInputState();
    const std::string plain = std::string("A\xFF" "B\n");
    std::vector<uint8_t> file;
    uint16_t r = 3;
    ASSERT_TRUE(ScrEncode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), 0x5A5A1234u,
                          [&] { return r = static_cast<uint16_t>(r * 31 + 7); }, &file));
    FILE* f = OpenSourceFile("ff.scr", std::string(file.begin(), file.end()));
    std::fseek(f, 48, SEEK_SET);
    PushFile(f, 0, true);
    EXPECT_EQ(Chars(ReadToEnd()), "A<EOF>");
    EXPECT_EQ(Read().c, -1);
}

TEST_F(ReaderTest, NulBytesAreReadAsCharactersAndDoNotDisturbLines)
{
    PushFile(OpenSourceFile("nul.asm", std::string("A\0B\n\0\nC", 7)), 0);
    const std::vector<Step> steps = ReadToEnd();
    std::vector<int> chars;
    for (const Step& s : steps)
        chars.push_back(s.c);
    EXPECT_EQ(chars, (std::vector<int>{'A', 0, 'B', 10, 0, 10, 'C', -1}));
    EXPECT_EQ(steps[6].reader, 3u);  // C is on line 3
    EXPECT_EQ(steps[7].line, 3u);    // and its number is in place one read later
}

TEST_F(ReaderTest, BytesAbove7FAreNegative)
{
    PushFile(OpenSourceFile("hi.asm", "\x80\xFE\n"), 0);
    const std::vector<Step> steps = ReadToEnd();
    EXPECT_EQ(steps[0].c, -128);
    EXPECT_EQ(steps[1].c, -2);
}

TEST_F(ReaderTest, VeryLongLineIsReadWholeAndItsListingCopyIsBounded)
{
    g_ReaderHooks.flushListLine = RecordListedLine;
    g_Listing.state = 2;
    const std::string longLine(5000, 'a');
    PushFile(OpenSourceFile("long.asm", "X\n" + longLine + "\nB\nC\n"), 0);
    const std::vector<Step> steps = ReadToEnd();
    EXPECT_EQ(Chars(steps), "X|" + longLine + "|B|C|<EOF>");
    EXPECT_EQ(steps[2 + 5000 + 1].line, 2u);  // B is read while line 2 is still the statement's
    EXPECT_EQ(steps[2 + 5000 + 2].line, 3u);
    ASSERT_TRUE(AsmPushOrPopFileFrame(0, nullptr));
    ASSERT_EQ(g_listed.size(), 4u);
    EXPECT_EQ(g_listed[0], "X");
    EXPECT_EQ(g_listed[1], std::string(kListLineMax, 'a'));
    EXPECT_EQ(g_listed[2], "B");
    EXPECT_EQ(g_listed[3], "C");
}

// ---- protected sources -----------------------------------------------------------------------------------------

TEST_F(ReaderTest, ProtectedSourceBuiltFromTheLayoutReadsBackAsItsText)
{
    // Header and body written byte by byte from the format: magic, ~dword 28, A = check ^ B, B, key material;
    // body byte at offset p XOR key[p & 31] XOR ((p >> 1) & 0xFF), key dword i = material dword i ^ A ^ B.
    const std::string text = "\tMOV A, #1\r\n\r\nLOOP:\tJMP LOOP\r\n" + std::string(1500, 'z') + "\r\nEND";
    const uint32_t check = 0x2468ACE1u, b = 0x13579BDFu;
    std::string file(48 + text.size(), '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(v >> (8 * i));
    };
    uint8_t material[32];
    for (int i = 0; i < 32; ++i)
        material[i] = static_cast<uint8_t>(0x91 + 13 * i);
    put(0, 0x0102FE04u);
    std::memcpy(&file[16], material, 32);
    put(4, ~(material[12] | material[13] << 8 | material[14] << 16 | static_cast<uint32_t>(material[15]) << 24));
    put(8, check ^ b);
    put(12, b);
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t p = 48 + i;
        const size_t k = p & 31;
        const uint32_t word = (material[k & ~3u] | material[(k & ~3u) + 1] << 8 | material[(k & ~3u) + 2] << 16 |
                               static_cast<uint32_t>(material[(k & ~3u) + 3]) << 24) ^ check;
        const uint8_t key = static_cast<uint8_t>(word >> (8 * (k & 3)));
        file[p] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ key ^ ((p >> 1) & 0xFF));
    }
    FILE* f = OpenSourceFile("prot.scr", file);
    std::fseek(f, 48, SEEK_SET);
    g_Reader.pendingOriginLine = 0;  // protected sources do not count lines
    ASSERT_TRUE(AsmPushOrPopFileFrame(1, f));
    const std::vector<Step> steps = ReadToEnd();

    std::string expected;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        expected += text[i] == '\n' ? std::string("|") : std::string(1, text[i]);
    }
    EXPECT_EQ(Chars(steps), expected + "<EOF>");
    for (const Step& s : steps)
        EXPECT_EQ(s.reader, 0u) << "a protected source does not count lines";
}

TEST_F(ReaderTest, ProtectedSourceWithDamagedHeaderReadsAsEmpty)
{
    // Only 20 bytes: the key words cannot be read, which looks like the end of the file.
    FILE* f = OpenSourceFile("short.scr", std::string("\x04\xFE\x02\x01" "0123456789abcdef", 20));
    PushFile(f, 0, true);
    EXPECT_EQ(Read().c, -1);
    EXPECT_EQ(Read().c, -1);
}

// ---- nested frames -----------------------------------------------------------------------------------------------

TEST_F(ReaderTest, IncludedFileResumesTheOuterFileRightBehindTheIncludeLine)
{
    // Outer file: the include line sits in the middle of the first buffer fill.
    const std::string outer = "L1\nINC\nL3a\nL4\n" + std::string(2000, 'p') + "\n";
    PushFile(OpenSourceFile("outer.asm", outer), 0);
    std::vector<Step> before;
    // Read the include statement up to and past its line end, as the statement loop does.
    for (int i = 0; i < 8; ++i)
        before.push_back(Read());
    EXPECT_EQ(Chars(before), "L1|INC|L");
    EXPECT_EQ(g_Reader.curLine, 2u);

    PushFile(OpenSourceFile("child.inc", "C1\r\nC2"), 1);
    EXPECT_EQ(g_Tok.token.Kind(), kTokChar);
    EXPECT_EQ(g_Tok.token.value, 10u);
    const std::vector<Step> child = ReadToEnd();
    EXPECT_EQ(Chars(child), "C1|C2<EOF>");
    EXPECT_EQ(child[1].file, 1u);
    EXPECT_EQ(child[4].line, 2u);
    ASSERT_TRUE(AsmPushOrPopFileFrame(0, nullptr));

    // The include statement is still the current one; the outer file goes on with the byte after "L".
    EXPECT_EQ(g_Reader.curChar, 'L');
    EXPECT_EQ(g_Reader.curLine, 2u);
    EXPECT_EQ(g_Reader.curFile, 0u);
    const std::vector<Step> after = ReadToEnd();
    EXPECT_EQ(Chars(after), "3a|L4|" + std::string(2000, 'p') + "|<EOF>");
    EXPECT_EQ(after[0], (Step{'3', 3, 0, 3}));
    EXPECT_EQ(after[4].line, 4u);
}

TEST_F(ReaderTest, TextFrameIsReadInPlaceOfTheNameThenTheLineGoesOn)
{
    g_ReaderHooks.flushListLine = RecordListedLine;
    g_Listing.state = 2;
    PushFile(OpenSourceFile("text.asm", "DB FOO,2\nNOP\n"), 0);
    for (int i = 0; i < 7; ++i)
        Read();
    ASSERT_EQ(g_Reader.curChar, ',');  // the tokenizer has read the name FOO and the character after it
    ASSERT_TRUE(AsmPushTextFrame(3, "0x55"));
    EXPECT_EQ(g_Reader.curChar, ' ');
    const uint32_t line = g_Reader.curLine;
    std::vector<Step> steps;
    for (int i = 0; i < 6; ++i)
        steps.push_back(Read());
    EXPECT_EQ(Chars(steps), std::string("0x55") + '\0' + ",");
    for (const Step& s : steps)
        EXPECT_EQ(s.line, line);
    EXPECT_EQ(Chars(ReadToEnd()), "2|NOP|<EOF>");
    ASSERT_TRUE(AsmPushOrPopFileFrame(0, nullptr));
    ASSERT_GE(g_listed.size(), 2u);
    EXPECT_EQ(g_listed[0], "DB 0x55,2");
    EXPECT_EQ(g_listed[1], "NOP");
}

// A text pushed without a name (n = -1) takes nothing out of the listing copy: the line shows what was read, the
// text where it was read, and the character that was current once.
TEST_F(ReaderTest, TextFrameWithoutANameKeepsTheListedLine)
{
    g_ReaderHooks.flushListLine = RecordListedLine;
    g_Listing.state = 2;
    PushFile(OpenSourceFile("text.asm", "DB FOO,2\nNOP\n"), 0);
    for (int i = 0; i < 7; ++i)
        Read();
    ASSERT_EQ(g_Reader.curChar, ',');
    ASSERT_TRUE(AsmPushTextFrame(-1, "xy"));
    EXPECT_EQ(Chars(ReadToEnd()), std::string("xy") + '\0' + ",2|NOP|<EOF>");
    ASSERT_TRUE(AsmPushOrPopFileFrame(0, nullptr));
    ASSERT_GE(g_listed.size(), 2u);
    EXPECT_EQ(g_listed[0], "DB FOO,xy2");
    EXPECT_EQ(g_listed[1], "NOP");
}

TEST_F(ReaderTest, TextFrameAtALineEndKeepsTheLineNumbering)
{
    PushFile(OpenSourceFile("eol.asm", "X FOO\nY\nZ\n"), 0);
    for (int i = 0; i < 6; ++i)
        Read();
    ASSERT_EQ(g_Reader.curChar, 10);
    ASSERT_TRUE(AsmPushTextFrame(3, "1"));
    const std::vector<Step> steps = ReadToEnd();
    EXPECT_EQ(Chars(steps), std::string("1") + '\0' + "|Y|Z|<EOF>");
    EXPECT_EQ(steps[4].line, 2u);  // the line end after Y: Y is line 2
    EXPECT_EQ(steps[6].line, 3u);
}

TEST_F(ReaderTest, NestedTextFramesEndingTogetherResumeOnce)
{
    PushFile(OpenSourceFile("nest.asm", "A B;\n"), 0);
    for (int i = 0; i < 4; ++i)
        Read();
    ASSERT_EQ(g_Reader.curChar, ';');  // the name B has been read, and the character after it
    ASSERT_TRUE(AsmPushTextFrame(1, "xY"));
    Read();
    Read();
    Read();  // the end of the outer text: 0
    ASSERT_EQ(g_Reader.curChar, 0);
    ASSERT_TRUE(AsmPushTextFrame(1, "z"));  // Y was a text name too
    std::vector<Step> steps;
    for (int i = 0; i < 4; ++i)
        steps.push_back(Read());
    EXPECT_EQ(Chars(steps), std::string("z") + '\0' + ";|");
}

TEST_F(ReaderTest, MacroBodyInsertsArgumentsAndContinuesBehindTheInvocation)
{
    PushFile(OpenSourceFile("macro.asm", "M1 5,R\nNEXT\n"), 0);
    for (int i = 0; i < 8; ++i)
        Read();
    ASSERT_EQ(g_Reader.curChar, 'N');  // the invocation was read past its line end
    const char* args[] = {"5", "R"};
    uint32_t extra = 0;
    ASSERT_TRUE(AsmStoreFrameArguments(args, 2, &extra));
    // Body "MOV \2,#\1\nADD \2,\3 " with an undefined third marker, ended by two zeros.
    static const uint8_t body[] = {'M', 'O', 'V', ' ', 0, 2, ',', '#', 0, 1, '\n',
                                   'A', 'D', 'D', ' ', 0, 2, ',', 0, 3, ' ', 0, 0};
    g_Reader.pendingOriginLine = 0;  // lines of the expansion keep the invocation's line
    ASSERT_TRUE(AsmPushInputFrame(kFrameMacro, body, FrameAux{}, extra));
    EXPECT_EQ(g_Reader.inputFrameType, kFrameMacro);
    std::vector<Step> steps;
    for (int i = 0; i < 17; ++i)
        steps.push_back(Read());
    EXPECT_EQ(Chars(steps), "MOV R,#5|ADD R, N");
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(steps[i].line, 1u) << i;
    // At the end the invocation's current character comes back and the next line is line 2.
    EXPECT_EQ(steps[16], (Step{'N', 2, 0, 2}));
    EXPECT_EQ(g_Reader.inputFrameType, kFrameFile);
    EXPECT_EQ(Chars(ReadToEnd()), "EXT|<EOF>");
}

TEST_F(ReaderTest, ExpandedMacroNumbersItsLinesFromTheBody)
{
    PushFile(OpenSourceFile("expand.asm", "M2\nAFTER\n"), 0);
    for (int i = 0; i < 4; ++i)
        Read();
    static const uint8_t body[] = {'a', '\n', 'b', '\n', 'c', ' ', 0, 0};
    g_Reader.pendingOriginLine = 40;
    g_Reader.pendingOriginFile = 2;
    uint32_t extra = 0;
    ASSERT_TRUE(AsmStoreFrameArguments(nullptr, 0, &extra));
    ASSERT_TRUE(AsmPushInputFrame(kFrameMacro, body, FrameAux{}, extra));
    EXPECT_EQ(g_Reader.curLine, 40u);
    EXPECT_EQ(g_Reader.curFile, 2u);
    const std::vector<Step> steps = ReadToEnd(7);
    EXPECT_EQ(Chars(steps), "a|b|c A");
    EXPECT_EQ(steps[3].line, 41u);
    EXPECT_EQ(steps[3].file, 2u);
    EXPECT_EQ(steps[5].reader, 42u);
    EXPECT_EQ(steps[6], (Step{'A', 2, 0, 2}));
}

TEST_F(ReaderTest, RepeatBodyRunsCountTimesWithLinesRestartingAtTheBody)
{
    g_ReaderHooks.dropLocals = RecordDrop;
    PushFile(OpenSourceFile("rep.asm", "REPEAT 3\nX\n"), 0);
    for (int i = 0; i < 10; ++i)
        Read();
    ASSERT_EQ(g_Reader.curChar, 'X');
    std::vector<uint8_t> body = {'n', '\n', 'm', ' ', 0, 0};
    g_Reader.pendingOriginLine = 10;
    g_Reader.pendingOriginFile = 0;
    FrameAux aux;
    aux.count = 3;
    g_Reader.localLists.top[0] = 5;  // names declared before the loop are not the loop's
    ASSERT_TRUE(AsmPushInputFrame(kFrameRepeat, body.data(), aux));
    body.assign(body.size(), 0xEE);  // the body was copied into the frame area
    std::vector<Step> steps;
    for (int pass = 0; pass < 3; ++pass) {
        steps.push_back(Read());
        g_Reader.localLists.top[0] += 2;  // two LOCAL names per pass
        for (int i = 0; i < 3; ++i)
            steps.push_back(Read());
    }
    steps.push_back(Read());
    EXPECT_EQ(Chars(steps), "n|m n|m n|m X");
    EXPECT_EQ(steps[2].line, 10u);
    EXPECT_EQ(steps[3].line, 11u);
    EXPECT_EQ(steps[6].line, 11u);  // the line restarts at 10 for n, and m of pass two is 11 again
    EXPECT_EQ(steps[4].reader, 10u);
    EXPECT_EQ(steps[12], (Step{'X', 2, 0, 2}));
    // Each pass's names are dropped down to the loop's own part of the list.
    ASSERT_EQ(g_dropped.size(), 3u);
    for (const auto& d : g_dropped)
        EXPECT_EQ(d, (std::pair<int, uint32_t>{0, 5}));
    EXPECT_EQ(g_Reader.localLists.top[0], 5u);
}

TEST_F(ReaderTest, ForBodyRunsOncePerValueOfTheChain)
{
    // Three values in the string pool, each behind the pool offset of the next one: "1", "", "3".
    ASSERT_NE(g_StringPool, nullptr);
    const uint32_t v1 = 0x700004, v2 = 0x700010, v3 = 0x700020;
    auto put = [](uint32_t at, uint32_t link, const char* text) {
        std::memcpy(g_StringPool + at - 4, &link, 4);
        std::memcpy(g_StringPool + at, text, std::strlen(text) + 1);
    };
    put(v1, v2, "1");
    put(v2, v3, "");
    put(v3, 0, "3");
    PushFile(OpenSourceFile("for.asm", "FOR\nE\n"), 0);
    for (int i = 0; i < 5; ++i)
        Read();
    static const uint8_t body[] = {'D', 'B', ' ', 0, 1, ';', 0, 0};
    FrameAux aux;
    aux.text = g_StringPool + v1;
    ASSERT_TRUE(AsmPushInputFrame(kFrameFor, body, aux));
    EXPECT_EQ(Chars(ReadToEnd(15)), "DB 1;DB ;DB 3;E");
}

TEST_F(ReaderTest, ForcBodyRunsOncePerCharacter)
{
    PushFile(OpenSourceFile("forc.asm", "FORC\nE\n"), 0);
    for (int i = 0; i < 6; ++i)
        Read();
    static const uint8_t body[] = {'<', 0, 1, '>', 0, 0};
    FrameAux aux;
    static const uint8_t text[] = "ab";
    aux.text = text;
    ASSERT_TRUE(AsmPushInputFrame(kFrameForc, body, aux));
    EXPECT_EQ(Chars(ReadToEnd(8)), "<a><b>E|");
}

TEST_F(ReaderTest, EmptyLoopsPushNothingOrEndAtOnce)
{
    PushFile(OpenSourceFile("empty.asm", "Q\nR\n"), 0);
    Read();
    static const uint8_t empty[] = {0, 0};
    FrameAux none;
    none.count = 0;
    EXPECT_TRUE(AsmPushInputFrame(kFrameRepeat, empty, none));
    EXPECT_EQ(g_Reader.inputFrameType, kFrameFile);
    FrameAux huge;
    huge.count = 0xFFFFFFFFu;
    ASSERT_TRUE(AsmPushInputFrame(kFrameRepeat, empty, huge));
    EXPECT_EQ(g_Reader.inputFrameType, kFrameRepeat);
    // The restored character comes back at once instead of four billion empty passes.
    EXPECT_EQ(Read().c, 'Q');
    EXPECT_EQ(g_Reader.inputFrameType, kFrameFile);
    EXPECT_EQ(Read().c, 10);
}

TEST_F(ReaderTest, ExitmEndsTheWholeLoopAtOnce)
{
    PushFile(OpenSourceFile("exitm.asm", "R\nT\n"), 0);
    Read();
    Read();
    Read();
    ASSERT_EQ(g_Reader.curChar, 'T');
    static const uint8_t body[] = {'a', 'b', '\n', 0, 0};
    FrameAux aux;
    aux.count = 5;
    ASSERT_TRUE(AsmPushInputFrame(kFrameRepeat, body, aux));
    ASSERT_TRUE(AsmCondPushEntry(1));  // an IF left open by the EXITM is dropped with the body, silently
    EXPECT_EQ(Read().c, 'a');
    EXPECT_TRUE(AsmPopMacroFrame());
    EXPECT_EQ(g_Reader.inputFrameType, kFrameFile);
    EXPECT_EQ(g_Reader.curChar, 'T');
    EXPECT_EQ(g_Reader.curLine, 2u);
    EXPECT_EQ(Read().c, 10);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_FALSE(AsmPopMacroFrame());  // not in a body any more
}

TEST_F(ReaderTest, PushedBackTextComesBeforeTheCurrentCharacter)
{
    PushFile(OpenSourceFile("pb.asm", "ab\ncd\n"), 0);
    Read();
    ASSERT_EQ(g_Reader.curChar, 'a');
    AsmPushBackText("XY", ')');
    EXPECT_EQ(g_Reader.curChar, ' ');
    AsmPushBackChar('/');
    std::vector<Step> steps;
    for (int i = 0; i < 7; ++i)
        steps.push_back(Read());
    EXPECT_EQ(Chars(steps), "/ XY)ab");
    // Given-back characters are not counted.
    EXPECT_EQ(Chars(ReadToEnd()), "|cd|<EOF>");
    EXPECT_EQ(g_Reader.line, 3u);
}

TEST_F(ReaderTest, BuildResetEmptiesTheStack)
{
    PushFile(OpenSourceFile("r.asm", "abc"), 0);
    Read();
    ASSERT_TRUE(AsmPushTextFrame(-1, "t"));
    ASSERT_TRUE(AsmCondPushEntry(1));
    AsmResetInputState();
    EXPECT_EQ(g_Reader.inputFrame, kNoFrameRecord);
    EXPECT_EQ(g_Reader.frameRecord, 4u);
    EXPECT_EQ(g_Reader.fileBufferPos, kFileBufferSize);
    EXPECT_EQ(g_Reader.cipherFile, nullptr);
    EXPECT_EQ(AsmCondDepth(), 0u);
    EXPECT_EQ(Read().c, -1);  // nothing to read
    EXPECT_FALSE(AsmPushOrPopFileFrame(0, nullptr));
}

TEST_F(ReaderTest, BeginTextSourceNumbersFromTheGivenLine)
{
    FILE* f = OpenSourceFile("chip.inc", "skip me\nRULE1\nRULE2\n");
    std::fseek(f, 8, SEEK_SET);
    g_Reader.curFile = 1;
    g_Listing.state = 2;
    ASSERT_TRUE(AsmBeginTextSource(f, 20));
    EXPECT_EQ(g_Listing.state, 0);
    EXPECT_EQ(g_Reader.curChar, ' ');
    EXPECT_TRUE(AsmTokenIsLineEnd());
    const std::vector<Step> steps = ReadToEnd();
    EXPECT_EQ(Chars(steps), "RULE1|RULE2|<EOF>");
    EXPECT_EQ(steps[7].line, 21u);
    EXPECT_EQ(steps[7].file, 1u);
}

// ---- the frame area's end ----------------------------------------------------------------------------------------

TEST_F(ReaderTest, EveryKindOfPushStopsAtTheEndOfTheFrameArea)
{
    struct Case {
        const char* what;
        int expected;
        bool (*push)();
    } cases[] = {
        {"text frames", msg::Over_TextEqu, [] { return AsmPushTextFrame(-1, "x"); }},
        {"conditional entries", msg::Over_Stack, [] { return AsmCondPushEntry(1); }},
        {"macro frames", msg::Over_Buf2,
         [] {
             static const uint8_t body[] = {'m', 0, 0};
             const char* args[] = {"argument"};
             uint32_t extra = 0;
             return AsmStoreFrameArguments(args, 1, &extra) &&
                    AsmPushInputFrame(kFrameMacro, body, FrameAux{}, extra);
         }},
        {"repeated-body copies", msg::Over_Buf2,
         [] {
             static const uint8_t body[] = {'r', 'r', 'r', 'r', '\n', 0, 0};
             FrameAux aux;
             aux.count = 2;
             return AsmPushInputFrame(kFrameRepeat, body, aux);
         }},
    };
    for (const Case& c : cases) {
        AsmResetInputState();
        g_Report.asmStopped = 0;
        ui.buildPane.clear();
        PushFile(OpenSourceFile("deep.asm", "x\n"), 0);
        int pushes = 0;
        const int id = AsmWithRecovery([&] {
            while (c.push() && pushes < 100000)
                ++pushes;
        });
        // A fatal report stops the assembly and abandons the statement.
        EXPECT_EQ(id, msg::Error_Return) << c.what;
        EXPECT_GT(pushes, 20) << c.what;
        EXPECT_LE(g_Reader.frameRecord, kFrameAreaSize) << c.what;
        EXPECT_EQ(g_Report.asmStopped, 1) << c.what;
        ASSERT_EQ(ui.buildPane.size(), 1u) << c.what;
        EXPECT_EQ(ui.buildPane[0].text, AsmMessageText(c.expected)) << c.what;
        // The refused push left the stack intact: everything below it still pops.
        while (g_Reader.inputFrame != kNoFrameRecord && g_Reader.inputFrameType != kFrameFile)
            AsmPopInputFrame();
        EXPECT_TRUE(AsmPushOrPopFileFrame(0, nullptr)) << c.what;
        EXPECT_EQ(g_Reader.inputFrame, kNoFrameRecord) << c.what;
    }
}

TEST_F(ReaderTest, IncludeNestingStopsWithOverStack)
{
    FILE* f = OpenSourceFile("self.asm", "x\n");
    int depth = 0;
    const int id = AsmWithRecovery([&] {
        for (;;) {
            g_Reader.pendingOriginLine = 1;
            if (!AsmPushOrPopFileFrame(0, f))
                break;
            ++depth;
        }
    });
    EXPECT_EQ(id, msg::Error_Return);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, AsmMessageText(msg::Over_Stack));
    EXPECT_GE(depth, 256);  // the main file and 255 nested includes always fit
    while (AsmPushOrPopFileFrame(0, nullptr))
        --depth;
    EXPECT_EQ(depth, 0);
}

TEST_F(ReaderTest, OverflowOutsideAnyRecoveryPointStopsWithoutThrowing)
{
    PushFile(OpenSourceFile("stop.asm", "x\n"), 0);
    int pushes = 0;
    while (AsmPushTextFrame(-1, "x"))
        ++pushes;
    EXPECT_GT(pushes, 100);
    EXPECT_EQ(g_Report.asmStopped, 1);
}

// ---- conditional nesting -----------------------------------------------------------------------------------------

TEST_F(ReaderTest, OpenBlocksAtTheEndOfASourceAreClosedAndTheFirstReported)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> entries;
        int dataBlock;
        int expected;  // -1: nothing reported
        uint32_t depthAfter;
    } cases[] = {
        {"nothing open", {}, 0, -1, 0},
        {"IF", {1}, 0, msg::Loss_ENDIF, 0},
        {"DBS", {kCondDataBlockEntry}, 1, msg::Loss_DBE, 0},
        {"IF inside a data block", {kCondDataBlockEntry, 1}, 1, msg::Loss_ENDIF, 0},
        {".SWITCH under an IF", {1, 0, 9}, 0, msg::Loss_ENDS, 0},
        {"IF under a .SWITCH", {5, 13, 3}, 0, msg::Loss_ENDIF, 0},
        {"damaged top entry", {1, 77}, 0, msg::Loss_ENDIF, 2},
    };
    for (const Case& c : cases) {
        AsmResetInputState();
        ui.buildPane.clear();
        g_Report.asmOutputValid = 1;
        PushFile(OpenSourceFile("cond.asm", "x\n"), 0);
        for (uint32_t e : c.entries)
            ASSERT_TRUE(AsmCondPushEntry(e));
        g_DataBlockOpen = c.dataBlock;
        AsmCheckCondNesting();
        EXPECT_EQ(g_DataBlockOpen, 0) << c.what;
        EXPECT_EQ(AsmCondDepth(), c.depthAfter) << c.what;
        if (c.expected < 0) {
            EXPECT_TRUE(ui.buildPane.empty()) << c.what;
            EXPECT_EQ(g_Report.asmOutputValid, 1) << c.what;
        } else {
            ASSERT_EQ(ui.buildPane.size(), 1u) << c.what;
            EXPECT_EQ(ui.buildPane[0].text, AsmMessageText(c.expected)) << c.what;
            EXPECT_EQ(g_Report.asmOutputValid, 0) << c.what;
        }
    }
}

TEST_F(ReaderTest, EachFrameHasItsOwnNesting)
{
    PushFile(OpenSourceFile("own.asm", "x\n"), 0);
    ASSERT_TRUE(AsmCondPushEntry(3));
    ASSERT_TRUE(AsmPushTextFrame(-1, "t"));
    EXPECT_EQ(AsmCondDepth(), 0u);
    EXPECT_EQ(AsmCondTopEntry(), 0u);
    EXPECT_EQ(AsmCondPopEntry(), 0u);  // nothing below the frame's bottom can be popped
    ASSERT_TRUE(AsmCondPushEntry(1));
    Read();
    Read();  // end of the text: its entries go with it
    EXPECT_EQ(AsmCondDepth(), 1u);
    EXPECT_EQ(AsmCondTopEntry(), 3u);
}

TEST_F(ReaderTest, MacroBodyEndReportsWhatItLeftOpen)
{
    PushFile(OpenSourceFile("mopen.asm", "M\nN\n"), 0);
    Read();
    Read();
    static const uint8_t body[] = {'I', 'F', ' ', 0, 0};
    uint32_t extra = 0;
    ASSERT_TRUE(AsmStoreFrameArguments(nullptr, 0, &extra));
    ASSERT_TRUE(AsmPushInputFrame(kFrameMacro, body, FrameAux{}, extra));
    ASSERT_TRUE(AsmCondPushEntry(1));
    EXPECT_EQ(Chars(ReadToEnd(4)), "IF |");
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, AsmMessageText(msg::Loss_ENDIF));
}

TEST_F(ReaderTest, BadFrameTypesAreRefused)
{
    PushFile(OpenSourceFile("bad.asm", "x\n"), 0);
    static const uint8_t body[] = {'a', 0, 0};
    for (int type : {0, 1, 3, 9, 200}) {
        g_Report.asmStopped = 0;
        EXPECT_FALSE(AsmPushInputFrame(type, body, FrameAux{})) << type;
        EXPECT_EQ(g_Report.asmStopped, 1) << type;
    }
    EXPECT_EQ(g_Reader.inputFrameType, kFrameFile);
    EXPECT_EQ(Read().c, 'x');
}

// ---- local names and the anonymous-label state ------------------------------------------------------------------

TEST_F(ReaderTest, FileFrameKeepsItsOwnLocalLabelsAndAnonymousLabelState)
{
    g_ReaderHooks.dropLocals = RecordDrop;
    PushFile(OpenSourceFile("outer2.asm", "x\n"), 0);
    g_Reader.anonLabelState = 1;
    g_Reader.anonLabelAddress = 0x123;
    g_Reader.localLists.top[0] = 4;
    g_Reader.localLists.top[1] = 7;
    PushFile(OpenSourceFile("inner2.asm", "y\n"), 1);
    EXPECT_EQ(g_Reader.anonLabelState, 0);
    EXPECT_EQ(g_Reader.anonLabelAddress, 0u);
    EXPECT_EQ(g_Reader.localLists.boundary[1], 7u);
    g_Reader.localLists.top[1] = 9;  // two @@.name labels of the included file
    g_Reader.anonLabelState = 1;
    g_Reader.anonLabelAddress = 0x456;
    ASSERT_TRUE(AsmPushOrPopFileFrame(0, nullptr));
    EXPECT_EQ(g_Reader.anonLabelState, 1);
    EXPECT_EQ(g_Reader.anonLabelAddress, 0x123u);
    ASSERT_EQ(g_dropped.size(), 1u);
    EXPECT_EQ(g_dropped[0], (std::pair<int, uint32_t>{1, 7}));
    EXPECT_EQ(g_Reader.localLists.top[1], 7u);
}

}  // namespace
