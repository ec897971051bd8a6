// While the skipper passes over a false branch, runs of lines that need no token go by on the buffered bytes
// (AsmPassLines) wherever the reader can take a line whole. These tests hold what that leaves to what reading every
// character leaves: at every line start the same character, positions, column and listing copy of the line in hand,
// and in the end the same listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/cond_state.h"
#include "asm/front/listing.h"
#include "asm/front/reader.h"
#include "chip/program_image.h"
#include "support/asm_fixture.h"
#include "support/test_files.h"

// A namespace of its own: the test files of a batch are compiled together.
namespace reader_pass_lines {

struct LineStart {
    int c;
    uint32_t line;
    uint32_t file;
    uint32_t reader;
    int column;
    int lineOpen;
    bool listed;
    std::string copy;  // the listing copy the ring holds
    uint32_t copyLength;

    bool operator==(const LineStart&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LineStart& s)
{
    return os << "{c=" << s.c << " line=" << s.line << " file=" << s.file << " reader=" << s.reader
              << " column=" << s.column << " open=" << s.lineOpen << " listed=" << s.listed << " copy=\"" << s.copy
              << "\" length=" << s.copyLength << "}";
}

// The state as the reader's own routines see it: the listing copy that plain reads owe is made first.
LineStart Now()
{
    AsmListSettle();
    std::string copy;
    for (uint32_t p = g_Listing.ringRead % kLineRingSize; p != g_Listing.ringWrite % kLineRingSize;
         p = (p + 1) % kLineRingSize)
        copy += static_cast<char>(g_LineRing[p]);
    return {g_Reader.curChar, g_Reader.curLine,      g_Reader.curFile, g_Reader.line,      g_Reader.column,
            g_Reader.lineOpen, g_Reader.charListed, copy,             g_ListRingLineLength};
}

// The lines a skipper would pass over: all but those that start with 'S'.
bool PassableLine()
{
    return g_Reader.curChar != 'S';
}
bool PassableNextLine(const uint8_t* line, const uint8_t*)
{
    return line[0] != 'S';
}

// Lines of every kind the reader takes its own way: empty ones, comments, lines longer than the pass takes and than
// the listing keeps, CR LF and lone CR ends, a byte 0xFF, lines the predicate refuses, and enough of them, of
// varying lengths, that lines cross the end of the file buffer at many places; the last one has no line end.
std::string SkippedSource()
{
    std::string s;
    for (int i = 0; i < 90; ++i) {
        switch (i % 11) {
        case 0: s += "\n"; break;
        case 1: s += "; a comment " + std::string(static_cast<size_t>(i % 23), '-') + "\n"; break;
        case 2: s += "        MOV     A, #" + std::to_string(i) + "\n"; break;
        case 3: s += "Stop    NOP\n"; break;
        case 4: s += "        NOP ; " + std::string(static_cast<size_t>(250 + i % 13), '=') + "\n"; break;
        case 5: s += "        DW      " + std::to_string(i) + "\r\n"; break;
        case 6: s += "        NOP\r        NOP\n"; break;
        case 7: s += "        DB      1 ; \xFF\n"; break;
        case 8: s += "x\n"; break;
        case 9: s += "        ; " + std::string(600, '+') + "\n"; break;
        default: s += "\t\tADD\tA, #" + std::string(static_cast<size_t>(i % 7), ' ') + "1\n"; break;
        }
    }
    return s + "        NOP";
}

enum class Listing { Off, Dropped, ListIf };

class ReaderPassLinesTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        Reset();
    }

    void TearDown() override
    {
        Reset();
        AsmReportFixture::TearDown();
    }

    static void Reset()
    {
        AsmResetInputState();
        g_ReaderHooks = AsmReaderHooks{};
        g_Listing.state = 0;
        g_Cond = CondState{};
    }

    // Reads a file to its end, at each line start either reading on (pass = false) or passing the lines the
    // predicate accepts; returns the state at the line starts it saw, by their number, and in *listing NAME.LST.
    std::map<size_t, LineStart> ReadAll(const std::string& stem, bool pass, Listing listing, std::string* lst,
                                        size_t* passed)
    {
        Reset();
        const std::string target = tempDir + "/" + NextSourceName(stem);
        if (listing != Listing::Off) {
            AsmOpenListTemp(target, true);
            EXPECT_TRUE(AsmListCopyRunning());
            g_ListIfMode = listing == Listing::ListIf ? kListIfAll : kListIfTaken;
            // As the skipper runs them: in a false branch opened by a conditional line.
            g_Cond.skipActive = 1;
            g_Cond.listCondLine = 1;
        }
        EXPECT_TRUE(PushSourceFrame(OpenSourceFile(NextSourceName(stem + "src"), SkippedSource())));
        std::map<size_t, LineStart> starts;
        size_t count = 0;
        *passed = 0;
        for (int reads = 0; reads < 200000; ++reads) {
            AsmReadChar();
            if (g_Reader.curChar == -1)
                break;
            if (!g_Reader.lineStartPending)
                continue;
            starts[count++] = Now();
            while (pass && PassableLine()) {
                const uint32_t n = AsmPassLines(PassableNextLine);
                if (n == 0)
                    break;
                *passed += n;
                count += n;
                starts[count - 1] = Now();
            }
        }
        EXPECT_EQ(g_Reader.curChar, -1);
        AsmPushOrPopFileFrame(0, nullptr);
        if (listing != Listing::Off) {
            g_Cond = CondState{};
            AsmFinishListFile(target);
            *lst = ReadFileBytes(target.substr(0, target.size() - 4) + ".LST");
        }
        return starts;
    }

    void ExpectSameAsReading(Listing listing)
    {
        std::string wantLst, gotLst;
        size_t none = 0, passed = 0;
        const std::map<size_t, LineStart> want = ReadAll("read", false, listing, &wantLst, &none);
        const std::map<size_t, LineStart> got = ReadAll("pass", true, listing, &gotLst, &passed);
        ASSERT_EQ(none, 0u);
        ASSERT_GT(want.size(), 90u);
        for (const auto& [index, start] : got) {
            const auto it = want.find(index);
            ASSERT_NE(it, want.end()) << "line start " << index;
            EXPECT_EQ(start, it->second) << "line start " << index;
        }
        EXPECT_EQ(gotLst, wantLst);
        if (listing == Listing::ListIf) {
            // Every line is listed: nothing may go by unread.
            EXPECT_EQ(passed, 0u);
            EXPECT_NE(wantLst.find("Stop    NOP"), std::string::npos);
            EXPECT_NE(wantLst.find("        MOV     A, #2"), std::string::npos);
        } else {
            EXPECT_GT(passed, 20u);
        }
    }
};

TEST_F(ReaderPassLinesTest, PassedLinesLeaveWhatReadingThemLeaves)
{
    for (const Listing listing : {Listing::Off, Listing::Dropped, Listing::ListIf}) {
        SCOPED_TRACE(testing::Message() << "listing " << static_cast<int>(listing));
        ExpectSameAsReading(listing);
    }
}

// A line flush that is not the listing's own may do anything with a line: no line goes by unread.
TEST_F(ReaderPassLinesTest, AForeignLineFlushIsLeftToTheReads)
{
    g_ReaderHooks.flushListLine = [] {};
    g_Listing.state = 2;
    g_Cond.skipActive = 1;
    g_Cond.listCondLine = 1;
    ASSERT_TRUE(PushSourceFrame(OpenSourceFile(NextSourceName("foreign"), "        NOP\n        NOP\n        NOP\n")));
    // The second line's start.
    for (int reads = 0; reads < 20 && !g_Reader.lineStartPending; ++reads)
        AsmReadChar();
    ASSERT_TRUE(g_Reader.lineStartPending);
    const LineStart before = Now();
    EXPECT_EQ(AsmPassLines(PassableNextLine), 0u);
    EXPECT_EQ(Now(), before);
}

}  // namespace reader_pass_lines
