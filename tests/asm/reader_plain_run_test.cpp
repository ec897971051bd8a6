// Most characters of a source are read in the reader's plain case, one at a time or in runs, without the steps
// that line ends, frame changes and buffer refills take. These tests hold the plain case to what the full read of
// every character gives: the same characters, positions and columns, and the same listing copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"
#include "asm/base/scr_format.h"
#include "chip/program_image.h"
#include "support/asm_fixture.h"

namespace {

struct State {
    int c;
    uint32_t line;
    uint32_t file;
    uint32_t reader;
    int column;
    bool listed;

    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s)
{
    return os << "{c=" << s.c << " line=" << s.line << " file=" << s.file << " reader=" << s.reader
              << " column=" << s.column << " listed=" << s.listed << "}";
}

// The state as the reader's own routines see it: the listing copy that plain reads owe is made first.
State Now()
{
    AsmListSettle();
    return {g_Reader.curChar, g_Reader.curLine, g_Reader.curFile, g_Reader.line, g_Reader.column, g_Reader.charListed};
}

// The listing stand-in: the reader's line flush and the drain of an over-long line move the ring's text here.
std::string g_listing;
void TakeRing(bool lineEnd)
{
    while (g_Listing.ringRead != g_Listing.ringWrite) {
        const uint8_t b = g_LineRing[g_Listing.ringRead];
        g_Listing.ringRead = (g_Listing.ringRead + 1) % kLineRingSize;
        if (lineEnd && (b == 10 || b == 0xFF)) {
            g_listing += '\n';
            return;
        }
        g_listing += static_cast<char>(b);
    }
}
void FlushLine() { TakeRing(true); }
void DrainLine() { TakeRing(false); }

// Ways of reading: every character through the full read, every character through AsmReadChar, runs of plain
// bytes taken at once where the reader offers them, or such runs also from the start of each line (the run of a
// scanner that reads on: the line start's flush is made before it).
enum class Way { Full, Single, Runs, LineRuns };
// The listing copy: off, on with over-long lines drained as they grow, or on and cut at kListLineMax.
enum class Listing { Off, Drained, Cut };

// A source with what the plain case must leave to the full read or carry across: runs of blanks and tabs, a CR LF
// split by the end of the file buffer, lines longer than the buffer and than the listing's line, a 0xFF byte, NUL
// and high bytes, lone CRs, an empty line and no final line end.
std::string TrickySource()
{
    std::string s = "        MOV     A, #(8 + 3) & 0FFH   ; load\r\n";
    s += "\tADD\t\tA, #9\n\n";
    s += std::string(1023 - s.size(), 'x') + "\r\n";
    s += "Label:" + std::string(700, ' ') + "NOP" + std::string(1500, 'y') + "\n";
    // Lines around the listing's line length, whose copy is either whole or cut.
    for (size_t n = kListLineMax - 1; n <= kListLineMax + 2; ++n)
        s += std::string(n, 'z') + "\n";
    s += std::string("A\xFF" "B\x80\xFE") + std::string(1, '\0') + "C\rD\r\n";
    for (int i = 0; i < 40; ++i)
        s += std::string(static_cast<size_t>(i), ' ') + "Word" + std::to_string(i) + std::string(static_cast<size_t>(i % 9), '\t') + "\n";
    s += "last line without end";
    return s;
}

class ReaderPlainRunTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        g_ReaderHooks = AsmReaderHooks{};
        g_Listing.state = 0;
        AsmResetInputState();
        g_AsmSourceFiles = {"MAIN.ASM"};
    }

    void TearDown() override
    {
        AsmResetInputState();
        g_ReaderHooks = AsmReaderHooks{};
        g_Listing.state = 0;
        AsmReportFixture::TearDown();
    }

    // Reads a file to its end the given way and returns the state after every character, and in *listing what
    // the listing copy gave. With `interrupt`, some reads give characters back or push a short text first. Without
    // `observe` nothing is looked at between the reads (the states are left empty): the listing copy that the
    // plain reads owe is made only where the reader itself needs it.
    std::vector<State> ReadAll(const std::string& name, const std::string& bytes, Way way, Listing listed,
                               bool enciphered, bool interrupt, std::string* listing, bool observe = true)
    {
        auto look = [observe] { return observe ? Now() : State{}; };
        AsmResetInputState();
        g_listing.clear();
        g_Listing.state = listed != Listing::Off ? 2 : 0;
        g_ReaderHooks = AsmReaderHooks{};
        if (listed != Listing::Off)
            g_ReaderHooks.flushListLine = FlushLine;
        if (listed == Listing::Drained)
            g_ReaderHooks.drainListLine = DrainLine;
        FILE* f = nullptr;
        if (enciphered) {
            std::vector<uint8_t> file;
            uint16_t r = 7;
            EXPECT_TRUE(ScrEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x13572468u,
                                  [&] { return r = static_cast<uint16_t>(r * 31 + 11); }, &file));
            f = OpenSourceFile(name, std::string(file.begin(), file.end()));
            std::fseek(f, 48, SEEK_SET);
        } else {
            f = OpenSourceFile(name, bytes);
        }
        EXPECT_TRUE(PushSourceFrame(f, 0, enciphered));
        std::vector<State> states;
        int runLength = 1;
        while (states.size() < 20000) {
            if (interrupt && Interrupts(states.size())) {
                if (states.size() % 97 == 50)
                    AsmPushBackChar('!');
                else
                    AsmPushTextFrame(-1, "tx");
            }
            if (way == Way::Runs || way == Way::LineRuns) {
                // A run of up to runLength plain bytes at once (runs of 1 to 9 bytes in turn), ending before the
                // read at which the other ways are interrupted.
                size_t limit = static_cast<size_t>(runLength);
                for (size_t k = 1; k < limit; ++k)
                    if (interrupt && Interrupts(states.size() + k))
                        limit = k;
                const uint8_t* end = nullptr;
                const uint8_t* run = way == Way::LineRuns ? AsmPlainRunToRead(&end) : AsmPlainRun(&end);
                uint32_t n = 0;
                while (run && run + n < end && n < limit && k_ReaderPlainByte[run[n]])
                    ++n;
                runLength = runLength % 9 + 1;
                if (n > 0) {
                    AsmTakePlain(n);
                    // Every byte of the run counts as one read.
                    for (uint32_t i = 0; i < n; ++i)
                        states.push_back(look());
                    continue;
                }
            }
            if (way == Way::Full)
                g_Reader.plainRun = false;  // the plain case is not offered: every read is a full one
            AsmReadChar();
            states.push_back(look());
            if (g_Reader.curChar == -1)
                break;
        }
        AsmPushOrPopFileFrame(0, nullptr);
        if (listing)
            *listing = g_listing;
        return states;
    }

    // Whether the read that gives state `index` is preceded by a given-back character or a pushed text.
    static bool Interrupts(size_t index) { return index % 97 == 50 || index % 89 == 30; }

    // Compares a way of reading with the full read of every character. Within a run only its last state can be
    // compared: the states recorded for the bytes before it are those after the whole run.
    void ExpectSameAsFullRead(Way way, Listing listed, bool enciphered, bool interrupt)
    {
        const std::string source = TrickySource();
        std::string wantListing, gotListing;
        const std::vector<State> want =
            ReadAll(NextSourceName("full"), source, Way::Full, listed, enciphered, interrupt, &wantListing);
        const std::vector<State> got =
            ReadAll(NextSourceName("plain"), source, way, listed, enciphered, interrupt, &gotListing);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_GT(want.size(), source.size() / 2);
        for (size_t i = 0; i < want.size(); ++i) {
            if (way != Way::Single && i + 1 < got.size() && got[i] == got[i + 1] && got[i].c != -1)
                continue;  // inside a run
            ASSERT_EQ(got[i], want[i]) << "read " << i;
        }
        EXPECT_EQ(gotListing, wantListing);
        if (listed != Listing::Off && !interrupt && !enciphered) {  // a protected file ends at its 0xFF byte
            EXPECT_NE(wantListing.find("        MOV     A, #(8 + 3) & 0FFH   ; load\n"), std::string::npos);
            EXPECT_NE(wantListing.find("last line without end"), std::string::npos);
        }
    }
};

TEST_F(ReaderPlainRunTest, SingleReadsGiveWhatTheFullReadGives)
{
    for (const Listing listed : {Listing::Off, Listing::Drained, Listing::Cut})
        for (const bool enciphered : {false, true})
            for (const bool interrupt : {false, true}) {
                SCOPED_TRACE(testing::Message() << "listing " << static_cast<int>(listed) << " enciphered "
                                                << enciphered << " interrupted " << interrupt);
                ExpectSameAsFullRead(Way::Single, listed, enciphered, interrupt);
            }
}

TEST_F(ReaderPlainRunTest, RunsTakenAtOnceGiveWhatTheFullReadGives)
{
    for (const Way way : {Way::Runs, Way::LineRuns})
        for (const Listing listed : {Listing::Off, Listing::Drained, Listing::Cut})
            for (const bool interrupt : {false, true}) {
                SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << " listing "
                                                << static_cast<int>(listed) << " interrupted " << interrupt);
                ExpectSameAsFullRead(way, listed, false, interrupt);
            }
}

TEST_F(ReaderPlainRunTest, ListingCopyOwedByReadsNobodyLookedAtIsTheFullReadsCopy)
{
    const std::string source = TrickySource();
    for (const Listing listed : {Listing::Drained, Listing::Cut})
        for (const Way way : {Way::Single, Way::Runs, Way::LineRuns})
            for (const bool interrupt : {false, true}) {
                SCOPED_TRACE(testing::Message() << "listing " << static_cast<int>(listed) << " way "
                                                << static_cast<int>(way) << " interrupted " << interrupt);
                std::string want, got;
                ReadAll(NextSourceName("full"), source, Way::Full, listed, false, interrupt, &want);
                ReadAll(NextSourceName("quiet"), source, way, listed, false, interrupt, &got, false);
                EXPECT_EQ(got, want);
            }
}

TEST_F(ReaderPlainRunTest, ListingSwitchedOnAndOffInTheMiddleOfALineIsFollowed)
{
    g_ReaderHooks.flushListLine = FlushLine;
    g_ReaderHooks.drainListLine = DrainLine;
    // The same reads with the listing switched at the same places, once through the plain case and runs, once
    // with every read a full one.
    auto readWith = [this](bool full, std::vector<State>* states, bool observe = true) {
        AsmResetInputState();
        g_listing.clear();
        g_Listing.state = 0;
        EXPECT_TRUE(PushSourceFrame(OpenSourceFile(NextSourceName("switch"), "ABCDEFGHIJKL\nMNOP\nQR\n"), 0));
        auto read = [&] {
            if (full)
                g_Reader.plainRun = false;
            AsmReadChar();
            states->push_back(observe ? Now() : State{});
        };
        for (int i = 0; i < 4; ++i)
            read();
        g_Listing.state = 2;
        read();
        const uint8_t* end = nullptr;
        if (full) {
            for (int i = 0; i < 3; ++i)
                read();
        } else {
            EXPECT_NE(AsmPlainRun(&end), nullptr);
            AsmTakePlain(3);
            states->push_back(observe ? Now() : State{});
        }
        g_Listing.state = 0;
        for (int i = 0; i < 6; ++i)
            read();
        g_Listing.state = 2;
        while (g_Reader.curChar != -1 && states->size() < 100)
            read();
        AsmPushOrPopFileFrame(0, nullptr);
        g_Listing.state = 0;
        return g_listing;
    };
    std::vector<State> plain, full, quiet;
    const std::string plainListing = readWith(false, &plain);
    const std::string fullListing = readWith(true, &full);
    EXPECT_EQ(plainListing, fullListing);
    // The same when nothing looks at the copy between the switches: what was read while it ran is in it.
    EXPECT_EQ(readWith(false, &quiet, false), fullListing);
    EXPECT_EQ(plainListing.substr(0, 4), "EFGH");
    // The run of three is one state in the plain reading.
    ASSERT_EQ(plain.size() + 2, full.size());
    EXPECT_EQ(plain[5], full[7]);
    EXPECT_EQ(plain[5].c, 'H');
    EXPECT_TRUE(plain[5].listed);
    EXPECT_FALSE(plain[6].listed);
    for (size_t i = 6; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], full[i + 2]) << "read " << i;
}

}  // namespace
