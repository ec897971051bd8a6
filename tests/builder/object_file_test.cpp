// Module files: the byte layout the writer produces, modules read back record by record to the same state, the
// reader's checks of damaged and truncated files, and the writer's failures.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/ref_chains.h"
#include "builder/output_files.h"
#include "link_test_support.h"

namespace linktest {
namespace {

// ---- composing module bytes by their layout -------------------------------------------------------------------------

std::string U32(uint32_t v)
{
    // The low byte goes first whatever the machine's byte order, because each step shifts the
    // value and the cast keeps eight bits: 0x1234 becomes 34 12 00 00. The string starts at full
    // length, so zero bytes stay part of it.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string U16(uint16_t v)
{
    // The braces build the string from a list of two characters, so a zero byte counts as content
    // and the result is two bytes long in every case.
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}
// A counted string is one length byte followed by the text without a terminator, so "bc" becomes
// 02 62 63 and an empty text becomes a single zero byte. The length has to fit that byte, which
// limits the text to 255 bytes.
std::string Str(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}
// A record header: three zero bytes, the type, the count, the address.
std::string Header(uint8_t type, uint32_t count, uint32_t address = 0)
{
    // The zeros come from the count constructor, since a literal of zero bytes would end at its
    // first one. The result has twelve bytes with the type at offset 3, the count at 4 and the
    // address at 8, which are the offsets SplitRecords reads.
    return std::string(3, '\0') + static_cast<char>(type) + U32(count) + U32(address);
}
// A symbol head: aux, flags, kind, value, position.
std::string SymbolHead(uint16_t aux, uint8_t flags, uint8_t kind, uint32_t value, uint32_t position)
{
    // A symbol has no separate record header: its head has the same twelve-byte shape, and its
    // kind stands at offset 3 where a header has its type. A splitter can therefore treat both
    // alike, with the flags at offset 2, the value in place of the count and the position in place
    // of the address.
    return U16(aux) + static_cast<char>(flags) + static_cast<char>(kind) + U32(value) + U32(position);
}
// Closes a reference list. The byte at offset 4 of an entry is the low byte of its kind word, and
// a zero there marks the end, so a real entry needs a kind whose low byte is not zero.
const std::string kEndEntry(8, '\0');

// ---- splitting a module file into its records, by the layout --------------------------------------------------------

struct Record {
    // For a symbol the type is its kind, the count its value and the address its position. The
    // payload starts after the twelve-byte head, so for a symbol it begins with the counted name.
    uint8_t type;
    uint32_t count;
    uint32_t address;
    std::string payload;
};

// Splits the records of a module file written in link mode `mode`; ADD_FAILURE when the bytes do not parse.
std::vector<Record> SplitRecords(const std::string& bytes, uint32_t mode)
{
    // When the bytes do not parse, the records split before that point are still returned. Callers
    // that index into the result therefore check its size first or rely on a module known to have
    // the leading records.
    std::vector<Record> records;
    // The first eight bytes are the version word and the link mode word, which belong to no
    // record.
    std::size_t at = 8;
    // Must run before bytes are looked at, because indexing past the end of the string is not
    // checked. It leaves the position alone, and its exception ends the whole split in the handler
    // below.
    auto need = [&](std::size_t n) {
        if (at + n > bytes.size())
            throw std::runtime_error("cut off");
    };
    // The length byte has to be checked before it is read, and the text after it needs a second
    // check, which covers the length byte again because the position has not moved yet.
    auto cstr = [&] {
        need(1);
        const std::size_t n = static_cast<uint8_t>(bytes[at]);
        need(1 + n);
        at += 1 + n;
    };
    // Ordinary entries are `entry` bytes wide, but the end entry is eight bytes in both forms.
    // Checking eight bytes is enough to see the kind at offset 4; if a sixteen-byte entry is cut
    // in its second half, the step goes past the end and the check on the next turn throws.
    auto refs = [&](std::size_t entry) {
        for (;;) {
            need(8);
            const bool end = bytes[at + 4] == 0;
            at += end ? 8 : entry;
            if (end)
                return;
        }
    };
    try {
        while (at < bytes.size()) {
            need(12);
            Record r;
            r.type = static_cast<uint8_t>(bytes[at + 3]);
            // Each byte passes through uint8_t first because plain char may be signed, and a byte
            // such as 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bytes. The
            // bytes 00 01 00 00 give 0x100.
            r.count = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 4])) |
                      static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 5])) << 8 |
                      static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 6])) << 16 |
                      static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 7])) << 24;
            r.address = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 8])) |
                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 9])) << 8 |
                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 10])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 11])) << 24;
            // Records made by a plain header have zero here; in a symbol head this byte holds the
            // flags that decide below whether references follow and how wide they are.
            const uint8_t flags = static_cast<uint8_t>(bytes[at + 2]);
            at += 12;
            const std::size_t start = at;
            switch (r.type) {
            case 0: case 4:
                for (uint32_t i = 0; i < r.count; ++i)
                    cstr();
                break;
            // Types 1 and 5 hold one name and nothing else. For symbols, flag 4 announces a
            // reference list and flag 0x20 its wide form: FAR with flags 0x27 has sixteen-byte
            // entries, START with 0x20 has no list at all.
            case 1: case 5: case 43: case 44: case 45: case 46: case 64: case 70:
                cstr();
                if (r.type >= 43 && (flags & 4))
                    refs((flags & 0x20) ? 16 : 8);
                break;
            // The main marker is five counters (20 bytes) and four option words (16 bytes).
            // Relocatable mode drops the counters and keeps the options, which leaves 16 bytes.
            case 2: need(mode == 0 ? 36 : 16); at += mode == 0 ? 36 : 16; break;
            // The marker of a further module is ten words in absolute mode and a bare header in
            // relocatable mode.
            case 3: need(mode == 0 ? 40 : 0); at += mode == 0 ? 40 : 0; break;
            // Every word of a chunk takes twelve bytes: all the words come first at two bytes,
            // then the source records at eight, then the tags at two. The count is widened before
            // the multiplication, since a large count times twelve does not fit in 32 bits.
            case 6: need(12 * std::size_t{r.count}); at += 12 * std::size_t{r.count}; break;
            case 7: need(r.count); at += r.count; break;
            // These lists are closed by an end entry, so their length is found by walking them and
            // the count in the header plays no part.
            case 8: case 9: refs(8); break;
            case 10: break;
            case 17: case 21: need(8 * std::size_t{r.count}); at += 8 * std::size_t{r.count}; break;
            case 18: case 19: case 20: need(12 * std::size_t{r.count}); at += 12 * std::size_t{r.count}; break;
            case 22:
                // A command is two words, the address and the code, followed by three counted
                // texts. An empty text still takes its zero length byte, so the three are found by
                // position.
                for (uint32_t i = 0; i < r.count; ++i) {
                    need(8);
                    at += 8;
                    cstr();
                    cstr();
                    cstr();
                }
                break;
            default:
                // The test sections below carry `count` bytes.
                need(r.count);
                at += r.count;
                break;
            }
            // The cut is made after the whole record has been walked, so a record that breaks off
            // is not added.
            r.payload = bytes.substr(start, at - start);
            records.push_back(r);
        }
    } catch (const std::exception&) {
        ADD_FAILURE() << "the module bytes do not parse at " << at;
    }
    return records;
}

std::vector<int> Types(const std::vector<Record>& records)
{
    // The values are widened to int so that the result compares directly with the vectors of int
    // that the tests spell out.
    std::vector<int> types;
    for (const Record& r : records)
        types.push_back(r.type);
    return types;
}

// ---- test sections: each writes `type` bytes of the value `type` and records what was read --------------------------

std::map<int, uint32_t> g_sectionsRead;

void WriteTestSections(ObjWriter& out)
{
    // The order is deliberately not ascending, and the round-trip tests expect the sections in
    // this same order. Using the type as both the length and the fill byte makes a section
    // recognisable: type 12 is twelve bytes of value 12.
    for (uint8_t type : {16, 12, 14, 15, 13, 11}) {
        out.RecordHeader(type, type);
        for (int i = 0; i < type; ++i)
            out.U8(type);
    }
}

template <int Type>
bool ReadTestSection(ObjReader& in, uint32_t count)
{
    // Both a short section and a wrong byte refuse it, so a reader handed another type's section
    // fails at the first byte. The count is noted after the loop, which means an entry in the map
    // stands for a section that was read completely.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b;
        if (!in.U8(b) || b != Type)
            return false;
    }
    g_sectionsRead[Type] = count;
    return true;
}

void InstallTestSections()
{
    // Slot n takes the section of type 11 + n, so slot 0 reads type 11 and slot 5 reads type 16.
    // The map is emptied so that a later comparison sees the sections of one read and not those of
    // an earlier test.
    g_sectionsRead.clear();
    g_ObjectSectionHooks.writeSections = WriteTestSections;
    g_ObjectSectionHooks.readSection[0] = ReadTestSection<11>;
    g_ObjectSectionHooks.readSection[1] = ReadTestSection<12>;
    g_ObjectSectionHooks.readSection[2] = ReadTestSection<13>;
    g_ObjectSectionHooks.readSection[3] = ReadTestSection<14>;
    g_ObjectSectionHooks.readSection[4] = ReadTestSection<15>;
    g_ObjectSectionHooks.readSection[5] = ReadTestSection<16>;
}

// ---- the fixture ---------------------------------------------------------------------------------------------------

class ObjectFileTest : public LinkFixture {
protected:
    // The chip as a selection leaves it, without assembling a description.
    void BeginModuleState()
    {
        // The link mode and the main-module flag are left to the caller, which sets them after
        // this and before it assembles or builds. The chip name is filled in after the reset, in
        // the same order as in ReadBack, so that the module and the reader agree on the chip.
        ClearImage();
        BuildResetAssembler();
        g_CurrentChip.name = kChip;
        g_ChipRecord.InitHead(38, 0x1000, 0x1000, 0);
        g_Emit.segmentKind = 4;
    }

    // Reads module bytes as the link step does, with a fresh table; true when every record was taken. *reason
    // says why the reader refused the module.
    bool ReadBack(const std::string& path, const std::string& bytes, bool main = true, std::string* reason = nullptr)
    {
        // The whole state is put back before the read, so what a test finds afterwards came from
        // the bytes and not from the module it assembled earlier. Clearing the pane likewise
        // leaves the messages of this one read. The two link flags are dropped again whether the
        // reader accepts the module or refuses it.
        ClearImage();
        BuildResetAssembler();
        g_ReportCounts.buildLinesPosted = 0;
        g_CurrentChip.name = kChip;
        g_AsmRequest.linkExpectMain = main ? 1 : 0;
        g_BuildLinkStep = 1;
        g_FixupLinking = 1;
        ui.buildPane.clear();
        const bool ok = LinkReadObjectFile(path, bytes, reason);
        g_FixupLinking = 0;
        g_BuildLinkStep = 0;
        return ok;
    }

    // What a chip selection does to the image before a link reads into it.
    static void ClearImage()
    {
        // The code words are zeroed along with the rest of the image, over the full address range,
        // because the tests compare whole images and a word left from an earlier module would show
        // up as a difference.
        ImgClearImage(kCodeAddressCount);
        std::memset(g_CodeWords, 0, kCodeAddressCount * sizeof(uint16_t));
    }

    std::string Build(const std::string& path)
    {
        // EXPECT is used because the ASSERT macros cannot return from a function that has a
        // result. A failed build is therefore reported here, and the caller goes on with whatever
        // bytes were produced.
        std::string bytes, overlong;
        EXPECT_TRUE(LinkBuildObjectFile(path, &bytes, &overlong)) << overlong;
        return bytes;
    }
};

// ---- the layout -----------------------------------------------------------------------------------------------------

TEST_F(ObjectFileTest, TheBytesOfASmallMainModule)
{
    BeginModuleState();
    g_LinkMode = 0;
    g_AsmRequest.linkExpectMain = 1;
    AssembleLines(project + "M.ASM", {"EXTERN FAR", "START: 0x1234", "0xABCD", "0x0001 + FAR"}, true);
    // These names are added after assembling, so the source records keep naming file 0. Together
    // with M.ASM they give one name for each of the three ways a path is stored.
    g_AsmSourceFiles.push_back(program + "INC/X.INC");
    g_AsmSourceFiles.push_back("/nowhere/Y.INC");
    g_Emit.dataSegPos = 0x20;
    g_CodeOptions.layout = 2;
    ChipAttributes::PgmType = 1;
    // The two halves differ, so swapping them would show: the low word 5 is expected first and the
    // high word 1 after it.
    g_CodeOptions.value = 0x0000000100000005ull;
    SimCommandEntry command;
    command.address = 2;
    command.code = 5;
    // The second text stays empty between two filled ones, which shows that an empty text is
    // written as a zero length byte instead of being left out.
    command.text[0] = "a";
    command.text[2] = "bc";
    g_SimCommandList.push_back(command);

    // The chain of additions runs from left to right on a std::string, so each literal and
    // character is appended to what stands before it. Zero bytes are added as characters because a
    // literal passed as a C string would end at them.
    const std::string expected =
        U32(8) + U32(0) +                                            // version 8, link mode 0
        Header(5, 0) + Str("") +                                     // the source folder is the project folder
        Header(0, 3) + Str("M.ASM") +                                // inside the module folder: the name alone
        Str("\x01" "INC/X.INC") +                                    // under the program folder: 0x01 and the rest
        Str("/nowhere/Y.INC") +                                      // elsewhere: the whole path
        Header(1, 1) + Str("TESTCHIP") +                             // the chip
        Header(2, 1) +                                               // the main module in link mode 0:
        U32(3) + U32(3) + U32(3) + U32(0) + U32(0x20) +              //   its end counters,
        U32(2) + U32(1) + U32(5) + U32(1) +                          //   layout, PGM_TYPE, option value low, high
        Header(4, 0) +                                               // no included binary files
        Header(10, 0x20) +                                           // the data position
        Header(6, 3, 0) +                                            // one chunk of three words at 0:
        U16(0x1234) + U16(0xABCD) + U16(0x0001) +                    //   the words,
        U32(2) + U16(0) + "\x03" + '\0' +                            //   their source records (line, file 0,
        U32(3) + U16(0) + "\x03" + '\0' +                            //   state 3 instruction start, scope 0),
        U32(4) + U16(0) + "\x03" + '\0' +                            //
        U16(0xFFFF) + U16(0xFFFF) + U16(0xFFFF) +                    //   and no word tags
        Header(7, 1) + std::string(1, '\0') +                        // the byte-chain pool: the single byte 0
        SymbolHead(0, 0x20, 64, 0, 2) + Str("START") +               // START: defined at 0, line 2 of file 0
        SymbolHead(0, 0x27, 64, 0xFFFFFFFF, 1) + Str("FAR") +        // FAR: used, extern, value block, long refs
        U32(2) + U32(0xFFFFF017) + U32(4) + U16(0) + U16(0) +        //   used at 2 with kind 23 (no listing), line 4
        kEndEntry +                                                  //   end of its references
        Header(22, 1) + U32(2) + U32(5) + Str("a") + Str("") + Str("bc");  // one simulator command
    // The source folder of a module is the one above OBJ, here the project folder itself, which is
    // why the first record holds an empty name.
    const std::string bytes = Build(project + "OBJ/M.LIB");
    EXPECT_EQ(bytes, expected) << ::testing::PrintToString(bytes);
}

TEST_F(ObjectFileTest, AFurtherModuleCarriesItsStartCountersInAbsoluteModeAndNothingInRelocatableMode)
{
    // Both modes go through the same steps, and the marker of a further module is the fourth
    // record in each, after the folder, the file names and the chip. The size check protects that
    // index.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        BeginModuleState();
        g_LinkMode = mode;
        g_AsmRequest.linkExpectMain = 0;
        // Five different numbers, so counters written in the wrong order or left out change the
        // payload. In absolute mode they fill its first twenty bytes, and zeros follow in this
        // module without code.
        g_LinkModuleStart = ModuleCounters{1, 2, 3, 4, 5};
        const std::vector<Record> records = SplitRecords(Build(project + "OBJ/M.LIB"), mode);
        ASSERT_GE(records.size(), 4u);
        EXPECT_EQ(records[3].type, 3);
        const std::string payload = mode == 0 ? U32(1) + U32(2) + U32(3) + U32(4) + U32(5) + std::string(20, '\0')
                                              : std::string();
        EXPECT_EQ(records[3].payload, payload);
    }
}

TEST_F(ObjectFileTest, ThreeItemsWriteOneMainMarkerAndFurtherMarkersThatChainTheirCounters)
{
    // The counters are noted right after A and after B, because the next build moves them on. They
    // are the starts that the markers of B and C have to carry.
    BuildModule("A", {"0x0001", "0x0002"}, true);
    const ModuleCounters endOfA = LinkCurrentCounters();
    BuildModule("B", {"0x0003"}, false);
    const ModuleCounters endOfB = LinkCurrentCounters();
    BuildModule("C", {"0x0004"}, false);

    const std::vector<std::string> names = {"A", "B", "C"};
    const std::vector<ModuleCounters> starts = {ModuleCounters{}, endOfA, endOfB};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::optional<std::string> bytes = ReadWholeFile(ModulePath(names[i]));
        ASSERT_TRUE(bytes);
        // The leading records as the freshness check of a project build reads them.
        ObjReader in(*bytes);
        // The reads have to follow the order of the file, since the reader only moves forward: the
        // two leading words, then the folder, the file names, the chip and the marker. The fixed
        // skips of twelve bytes pass over headers whose content is not needed.
        ASSERT_TRUE(LinkCheckObjectHeader(in));
        in.Skip(12);
        std::string folder;
        // The stored form is handed back as written, which is empty here, while the global folder
        // receives the full path. It has to be set before the file names are read, as these are
        // rebuilt from it.
        ASSERT_TRUE(LinkReadModuleFolder(in, &folder, 1));
        EXPECT_EQ(folder, "");
        EXPECT_EQ(g_LinkModuleFolder, project);
        uint8_t header[12];
        ASSERT_TRUE(in.Bytes(header, 12));
        ASSERT_EQ(header[3], 0);
        // The low byte of the count is enough, because these small modules list far fewer than 256
        // files.
        for (uint32_t n = 0; n < header[4]; ++n) {
            std::string name;
            ASSERT_TRUE(LinkReadModuleFileName(in, &name));
        }
        in.Skip(12);
        std::string chip;
        ASSERT_TRUE(in.CountedString(chip));
        EXPECT_EQ(chip, kChip);
        ASSERT_TRUE(in.Bytes(header, 12));
        EXPECT_EQ(header[3], i == 0 ? 2 : 3);
        // The current counters play the part of the link's position: a further module is accepted
        // when its stored start equals them. B therefore passes at the end of A, and C at the end
        // of B.
        LinkSetCurrentCounters(starts[i]);
        EXPECT_TRUE(LinkReadModuleCounters(in, i == 0 ? 1 : 0, 1));
    }
    // A further module whose start is not where the link stands fails the check.
    const std::optional<std::string> b = ReadWholeFile(ModulePath("B"));
    const std::vector<Record> records = SplitRecords(*b, 0);
    // The payload has no header, which matches where the counter reader stood in the loop above
    // after the header had been read. B starts behind the two words of A, so a link standing at
    // zero has to refuse it.
    ObjReader marker(records[3].payload);
    LinkSetCurrentCounters(ModuleCounters{});
    EXPECT_FALSE(LinkReadModuleCounters(marker, 0, 1));
}

TEST_F(ObjectFileTest, CodeIsCutIntoChunksOfNonEmptySourceRecords)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> code;  // {first address, words}
        std::vector<std::pair<uint32_t, uint32_t>> chunks;
    };
    // Sizes are held in 32 bits because the full image has 0x10000 words, one more than 16 bits
    // can express. The last two cases check that a run ending at the top of the image neither
    // wraps nor loses its last word.
    const std::vector<Case> cases = {
        {"no code", {}, {}},
        {"two runs", {{0, 4}, {0x100, 0x100}}, {{0, 4}, {0x100, 0x100}}},
        {"the whole image", {{0, 0x10000}}, {{0, 0x10000}}},
        {"a run up to the last address", {{0xFFF0, 0x10}}, {{0xFFF0, 0x10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginModuleState();
        // The cuts depend on which source records are filled, so those of the case before have to
        // go first; otherwise its runs would join the ones set here.
        std::memset(g_SourceRecords, 0, kCodeAddressCount * sizeof(AddressSourceRecord));
        for (auto [first, n] : c.code) {
            // No code is assembled: filling the source records is enough to make addresses count
            // as used. The used size rises to the end of the furthest run, which is 0x200 for the
            // two-run case.
            for (uint32_t a = first; a < first + n; ++a)
                ImgGetSourceRecord(a)->Set(0, 1);
            g_ChipPostAssembly.usedSize = std::max(g_ChipPostAssembly.usedSize, first + n);
        }
        std::vector<std::pair<uint32_t, uint32_t>> chunks;
        uint32_t address = 0;
        // The call moves the address forward to the start of the next run and returns its length,
        // or zero when none is left. With two runs it gives 0 and 4, then goes from 4 to 0x100 and
        // gives 0x100 words. Adding the length is the caller's duty, without which the same chunk
        // would be found again.
        while (uint32_t n = LinkNextCodeChunk(&address, kObjectChunkMaxWords)) {
            chunks.emplace_back(address, n);
            address += n;
        }
        EXPECT_EQ(chunks, c.chunks);
    }
    std::memset(g_SourceRecords, 0, kCodeAddressCount * sizeof(AddressSourceRecord));
}

TEST_F(ObjectFileTest, FileNamesAreStoredRelativeToTheModuleFolderAndRestoredInFull)
{
    // Names are restored against this global, so it has to hold the same folder that is passed to
    // the encoder below; a different one would change the path of the first case.
    g_LinkModuleFolder = project;
    struct Case {
        std::string path;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {project + "SUB/A.ASM", "SUB/A.ASM"},
        {program + "USE_INC2/TESTCHIP.INC", "\x01USE_INC2/TESTCHIP.INC"},
        {"/elsewhere/B.INC", "/elsewhere/B.INC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppPathEncodeRelative(c.path, project), c.stored);
        std::string restored;
        const std::string bytes = Str(c.stored);
        ObjReader in(bytes);
        ASSERT_TRUE(LinkReadModuleFileName(in, &restored));
        EXPECT_EQ(restored, c.path);
    }
    // A source folder outside the project is stored whole and taken back as it is.
    BeginModuleState();
    // The folder is two levels above the file, the part before OBJ/X.LIB. As it lies outside the
    // project, the first record carries it in full, including the final slash.
    const std::vector<Record> records = SplitRecords(Build(tempDir + "/other/OBJ/X.LIB"), 0);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].payload, Str(tempDir + "/other/"));
    ObjReader in(records[0].payload);
    ASSERT_TRUE(LinkReadModuleFolder(in, nullptr, 1));
    EXPECT_EQ(g_LinkModuleFolder, tempDir + "/other/");
}

TEST_F(ObjectFileTest, AnEmptyReferenceGroupAndAnUnusedExternWriteNothing)
{
    BeginModuleState();
    g_LinkMode = 1;
    g_AsmRequest.linkExpectMain = 1;
    AssembleLines(project + "M.ASM", {"EXTERN UNUSED", "0x0001"}, true);
    // Opens a group without adding a reference to it, so no record of type 8 may appear. The
    // extern is declared but not used and gives no symbol record either, while the simulator
    // record 22 is expected even with no commands.
    g_AddrRefTable.BeginGroup(5);
    const std::vector<int> types = Types(SplitRecords(Build(project + "OBJ/M.LIB"), 1));
    EXPECT_EQ(types, (std::vector<int>{5, 0, 1, 2, 4, 10, 6, 7, 22}));
}

// ---- round trips -------------------------------------------------------------------------------------------------

// A module with every record type: labels of every kind, references of every form, every list.
class ModuleRoundTrip : public ObjectFileTest {
protected:
    void MakeModule(int mode, bool main)
    {
        BeginModuleState();
        g_LinkMode = mode;
        g_AsmRequest.linkPlacementPending = mode;
        g_AsmRequest.linkExpectMain = main ? 1 : 0;
        InstallTestSections();
        // The words land at 0, 1 and 2. FAR is used at 0 and 2, which are the two references the
        // tests count later, and START at 1. LOOP gets the value 2, and UNUSED should leave no
        // trace in the module.
        AssembleLines(SourcePath("M"),
                      {"EXTERN FAR, UNUSED", "START: 0x1000 + FAR", "0x2000 + START", "LOOP: 0x3000 + FAR"}, true);
        // A typed data label, and the address symbols of relocatable code and data.
        SymbolRecord* data = AsmDefineSymbol("TABLE");
        g_Reader.curLine = 5;
        data->StampDefine(kSymTypedDataLabel, 0x40);
        // Labels are chained through offsets, with the newest at the head. The old head has to be
        // saved in the new symbol first, or the rest of the chain would be lost. The writer
        // follows this order, which is why the expected types begin with 45, 43 and 70, the
        // symbols added last.
        data->link = g_Pass.labelSymbols;
        g_Pass.labelSymbols = AsmSymbolOffset(data);
        for (int kind : {43, 45}) {
            SymbolRecord* s = AsmDefineSymbol(kind == 43 ? "CODEADR" : "DATAADR");
            s->kind = static_cast<uint8_t>(kind);
            // Both symbols refer to the word at address 1, with the values 2 and 0x41. When an
            // absolute link applies them, that word has to grow by 2 + 0x41 = 0x43, an amount that
            // neither gives alone.
            AsmSetSymbolChainValue(s, kind == 43 ? 2 : 0x41);
            FixupRecord r{};
            r.SetHereKind(kTestKind);
            r.address = 1;
            s->AddReferenceRecord(r);
            s->StampPosition();
            s->link = g_Pass.labelSymbols;
            g_Pass.labelSymbols = AsmSymbolOffset(s);
        }
        // A second chunk further up, with word tags.
        g_Emit.locationCounter = 0x100;
        g_Reader.curLine = 6;
        g_Emit.operandHighPart = 0x0012;
        EmitWord(0x5555, "");
        EmitWord(0x6666, "");

        g_AsmSourceFiles.push_back(program + "USE_INC2/TESTCHIP.INC");
        g_BinIncludeFiles = {project + "DATA.BIN", program + "WAVE/X.WAV"};
        g_Emit.dataSegPos = 0x30;
        g_Emit.codeSegPos = 0x102;
        g_CodeOptions.layout = 1;
        ChipAttributes::PgmType = 2;
        g_CodeOptions.value = 0x123456789ABCull;
        // The first numbers differ from list to list (7, 0x10, 0, 5 and 8), so an entry that is
        // read into the wrong list can be told from the right one.
        g_CarriedPairs = {{7, 8}};
        g_Placement.alignPoints = {{0x10, 4}};
        g_Placement.codeRanges = {{0, 1, 5}};
        g_Placement.romRanges = {{5, 0, 3}};
        g_Placement.orgBlocks = {{8, 0x200, 2}};
        if (mode == 1) {
            // Address references exist only in relocatable assembly; START is bound to its PUBLIC name.
            g_AddrRefTable.AddLooseRef(1, kTestKind);
            g_AddrRefTable.BeginGroup(0);
            g_AddrRefTable.AddRef(2, kTestKind);
            g_AddrRefTable.AddRef(0x100, kTestKind);
            // This changes the record START is written as: it appears as type 64, while LOOP keeps
            // its relocatable kind and appears as 43.
            Find("START")->kind = kSymCodeLabel;
        }
        SimCommandEntry command;
        command.address = 0x101;
        command.code = 15;
        command.text[0] = "LOG.TXT";
        command.text[1] = "%d";
        command.text[2] = "x";
        g_SimCommandList.push_back(command);

        // The copy is taken last, after all the words and lists are in place, because reading the
        // module back replaces these globals.
        saved_.words = Image();
        saved_.tags = {g_WordTags[0x100], g_WordTags[0x101]};
        saved_.bin = g_BinIncludeFiles;
        saved_.sim = g_SimCommandList;
    }

    struct Saved {
        std::vector<ImageWord> words;
        std::vector<uint16_t> tags;
        std::vector<std::string> bin;
        std::vector<SimCommandEntry> sim;
    } saved_;

    // In relocatable reading the value stays in a block on the symbol's chain beside the
    // references. The count covers references alone, so a symbol with a value and one reference
    // counts as 1.
    static int32_t ChainValue(const SymbolRecord* s) { return LinkSymbolValueWord(s); }
    static uint32_t ChainCount(const SymbolRecord* s) { return AsmCountReferences(s->ChainHead()); }
};

TEST_F(ModuleRoundTrip, AnAbsoluteMainModuleReadsBackToItsState)
{
    MakeModule(0, true);
    const std::string path = ModulePath("M");
    const std::string bytes = Build(path);
    EXPECT_EQ(Types(SplitRecords(bytes, 0)),
              (std::vector<int>{5, 0, 1, 2, 4, 10, 17, 21, 18, 19, 20, 6, 6, 7, 45, 43, 70, 64, 64, 64, 16, 12, 14,
                                15, 13, 11, 22}));

    // The options are set to values the module does not hold, so finding 1, 2 and the long value
    // afterwards proves that they came from the main marker.
    g_CodeOptions.layout = 0;
    ChipAttributes::PgmType = 0;
    g_CodeOptions.value = 0;
    ASSERT_TRUE(ReadBack(path, bytes)) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_Report.asmOutputValid, 1);

    // The file list: the module's bracket, then its names.
    ASSERT_GE(g_AsmSourceFiles.size(), 5u);
    // The opening bracket and the module path take entries 0 and 1, so the module's file 0 becomes
    // entry 2 of the link. File numbers in source records and positions have to be shifted by the
    // same amount.
    EXPECT_EQ(g_AsmSourceFiles[0], "\x01");
    EXPECT_EQ(g_AsmSourceFiles[1], path);
    EXPECT_EQ(g_AsmSourceFiles[2], SourcePath("M"));
    EXPECT_EQ(g_AsmSourceFiles[3], program + "USE_INC2/TESTCHIP.INC");
    EXPECT_EQ(g_AsmSourceFiles.back(), "\x02");

    // The image: the same words and source lines, the module's scope, the word tags. The word at 1 took the values
    // of the two address symbols that it waited for.
    g_ChipPostAssembly.usedSize = 0x102;
    std::vector<ImageWord> expected = saved_.words;
    // The word at 1 was referenced by CODEADR with the value 2 and by DATAADR with 0x41, so it is
    // the one word that differs from the written image, by 0x43.
    expected[1].word = static_cast<uint16_t>(expected[1].word + 2 + 0x41);
    EXPECT_EQ(Image(), expected);
    // The link's scope table already holds one entry before the first module, so the module's
    // scope 0 becomes 1. Adding the module's single entry gives the table length 2 that is checked
    // below.
    EXPECT_EQ(ImgGetSourceRecord(0)->scope, 1);
    EXPECT_EQ(ImgGetSourceRecord(0x100)->scope, 1);
    EXPECT_EQ(g_WordTags[0x100], saved_.tags[0]);
    EXPECT_EQ(g_WordTags[0x101], saved_.tags[1]);
    EXPECT_EQ(g_Emit.codeSegPos, 0x102u);
    EXPECT_EQ(g_Emit.dataSegPos, 0x30u);
    EXPECT_EQ(g_LinkState.byteChainPool.length, 2u);

    // The main module's code-option state became the build's.
    EXPECT_EQ(g_CodeOptions.layout, 1u);
    EXPECT_EQ(ChipAttributes::PgmType, 2u);
    EXPECT_EQ(g_CodeOptions.value, 0x123456789ABCull);

    // The lists.
    EXPECT_EQ(g_BinIncludeFiles, saved_.bin);
    ASSERT_EQ(g_SimCommandList.size(), 1u);
    EXPECT_EQ(g_SimCommandList[0].address, saved_.sim[0].address);
    EXPECT_EQ(g_SimCommandList[0].code, saved_.sim[0].code);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g_SimCommandList[0].text[i], saved_.sim[0].text[i]);
    ASSERT_EQ(g_CarriedPairs.size(), 1u);
    EXPECT_EQ(g_CarriedPairs[0].address, 7u);
    ASSERT_EQ(g_Placement.alignPoints.size(), 1u);
    EXPECT_EQ(g_Placement.alignPoints[0].second, 4u);
    ASSERT_EQ(g_Placement.codeRanges.size(), 1u);
    EXPECT_EQ(g_Placement.codeRanges[0].length, 5u);
    ASSERT_EQ(g_Placement.romRanges.size(), 1u);
    EXPECT_EQ(g_Placement.romRanges[0].start, 5u);
    ASSERT_EQ(g_Placement.orgBlocks.size(), 1u);
    EXPECT_EQ(g_Placement.orgBlocks[0].second, 0x200u);
    EXPECT_EQ(g_sectionsRead, (std::map<int, uint32_t>{{11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}}));

    // The labels: the defined ones with their values and positions, the extern one waiting with its references.
    SymbolRecord* start = Find("START");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, kSymCodeLabel);
    EXPECT_EQ(start->value, 0);
    EXPECT_EQ(AsmPositionLine(start->position), 2u);
    EXPECT_EQ(AsmSourcePath(AsmPositionFile(start->position)), SourcePath("M"));
    SymbolRecord* loop = Find("LOOP");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->value, 2);
    SymbolRecord* far = Find("FAR");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->kind, kSymCodeLabel);
    // FAR has the kind of a code label but no definition yet. The flag tells it from a defined
    // label, and its references from words 0 and 2 stay on the chain until a module defines it.
    EXPECT_TRUE(far->flags & kSymFlagDeclaredOnly);
    EXPECT_EQ(ChainCount(far), 2u);
    EXPECT_EQ(Find("UNUSED"), nullptr);
    SymbolRecord* table = Find("TABLE");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind, kSymTypedDataLabel);
    EXPECT_EQ(table->value, 0x40);
    // The address symbols take the link's kinds, their scope moved to the module's; their references were applied.
    SymbolRecord* code = AsmFindSymbolOfKind("CODEADR", 44);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->value, 2);
    EXPECT_EQ(code->scope, 1);
    SymbolRecord* dataAdr = AsmFindSymbolOfKind("DATAADR", 46);
    ASSERT_NE(dataAdr, nullptr);
    EXPECT_EQ(dataAdr->value, 0x41);
    // The six are START, LOOP, FAR, TABLE and the two address symbols; the unused extern is not
    // among them.
    EXPECT_EQ(LinkCountSymbolChain(g_Pass.labelSymbols), 6u);
}

TEST_F(ModuleRoundTrip, ARelocatableFurtherModuleIsMovedToTheEndOfTheLink)
{
    MakeModule(1, false);
    const std::string path = ModulePath("M");
    const std::string bytes = Build(path);
    EXPECT_EQ(Types(SplitRecords(bytes, 1)),
              (std::vector<int>{5, 0, 1, 3, 4, 10, 17, 21, 18, 19, 20, 6, 6, 7, 45, 43, 70, 43, 64, 64, 9, 8, 16, 12,
                                14, 15, 13, 11, 22}));

    // The steps of ReadBack are spelled out here because the code position has to be set between
    // the reset and the read, and ReadBack leaves no place for that.
    ClearImage();
    BuildResetAssembler();
    g_Emit.codeSegPos = 0x40;  // what the modules before it left
    g_CurrentChip.name = kChip;
    g_AsmRequest.linkExpectMain = 0;
    g_BuildLinkStep = 1;
    g_AsmRequest.linkPlacementPending = 1;
    g_FixupLinking = 1;
    ASSERT_TRUE(LinkReadObjectFile(path, bytes)) << ::testing::PrintToString(PaneTexts());
    g_FixupLinking = 0;
    g_BuildLinkStep = 0;

    // The code moved by 0x40, followed by one separator word.
    EXPECT_EQ(ImgGetCodeWord(0x40), saved_.words[0].word);
    // The last word moves from 0x101 to 0x141. The module's end at 0x102 becomes 0x142, and the
    // separator word brings the position to 0x143, where a following module would start.
    EXPECT_EQ(ImgGetCodeWord(0x141), saved_.words[0x101].word);
    EXPECT_EQ(g_Emit.codeSegPos, 0x143u);
    EXPECT_EQ(g_LinkState.base, 0x40);
    // Every list's address moved with it.
    EXPECT_EQ(g_Placement.codeRanges[0].start, 0x40u);
    EXPECT_EQ(g_Placement.orgBlocks[0].start, 0x48u);
    EXPECT_EQ(g_Placement.orgBlocks[0].second, 0x200u);
    EXPECT_EQ(g_Placement.alignPoints[0].address, 0x50u);
    EXPECT_EQ(g_CarriedPairs[0].address, 0x47u);
    EXPECT_EQ(g_SimCommandList[0].address, 0x141u);
    // The address references wait for the placement, moved.
    std::vector<std::tuple<bool, uint32_t, int32_t>> refs;
    // Groups and loose references are flattened into one list so that a single comparison covers
    // target, address and order. The group for 0 now points to 0x40, its references 2 and 0x100
    // have become 0x42 and 0x140 with the one added later in front, and the loose reference has no
    // target to move.
    g_AddrRefTable.ForEach([&](bool loose, uint32_t target, const std::vector<AddrRef>& list) {
        for (const AddrRef& r : list)
            refs.emplace_back(loose, target, r.address);
    });
    EXPECT_EQ(refs, (std::vector<std::tuple<bool, uint32_t, int32_t>>{
                        {true, 0xFFFFFFFFu, 0x41}, {false, 0x40u, 0x140}, {false, 0x40u, 0x42}}));
    // The labels keep their values in value blocks and their references pending.
    SymbolRecord* start = Find("START");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, kSymCodeLabel);
    EXPECT_EQ(ChainValue(start), 0x40);
    EXPECT_EQ(ChainCount(start), 1u);
    // LOOP was written with kind 43 and is looked up as 44, the kind that the reader gives to such
    // symbols. Its value 2 has moved with the code to 0x42.
    SymbolRecord* loop = AsmFindSymbolOfKind("LOOP", 44);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->flags & kSymFlagValueInChain);
    EXPECT_EQ(ChainValue(loop), 0x42);
    SymbolRecord* code = AsmFindSymbolOfKind("CODEADR", 44);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(ChainValue(code), 0x42);
    EXPECT_EQ(ChainCount(code), 1u);
    SymbolRecord* far = Find("FAR");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(ChainCount(far), 2u);
    // Nothing was patched.
    EXPECT_EQ(ImgGetCodeWord(0x41), saved_.words[1].word);
}

// ---- damaged and truncated files ----------------------------------------------------------------------------------

// A small valid main module of link mode 0, put together from its layout: `extra` goes before the last record.
std::string MinimalModule(const std::string& extra = "", const std::string& names = Str("M.ASM"),
                          uint32_t nameCount = 1)
{
    // The extra bytes may be whole records or bare symbols, since both start with the same
    // twelve-byte head. They come after the scope table, and the last twelve bytes are the empty
    // simulator record, which one of the cases below cuts off.
    return U32(8) + U32(0) + Header(5, 0) + Str("") + Header(0, nameCount) + names + Header(1, 1) +
           Str("TESTCHIP") + Header(2, 1) + std::string(20, '\0') + std::string(16, '\0') + Header(4, 0) +
           Header(10, 0) + Header(7, 1) + std::string(1, '\0') + extra + Header(22, 0);
}

TEST_F(ObjectFileTest, TheMinimalModuleIsRead)
{
    ASSERT_TRUE(ReadBack(ModulePath("M"), MinimalModule())) << ::testing::PrintToString(PaneTexts());
    ASSERT_TRUE(ReadBack(ModulePath("M"), MinimalModule(Header(6, 1, 0) + U16(7) + U32(1) + U16(0) + "\x03" +
                                                            '\0' + U16(0xFFFF))));
    EXPECT_EQ(ImgGetCodeWord(0), 7u);
    EXPECT_EQ(AsmSourcePath(ImgGetSourceRecord(0)->file), SourcePath("M"));
}

TEST_F(ObjectFileTest, DamagedModulesAreReportedWithTheirPathAndNothingPastThemIsRead)
{
    const std::string path = ModulePath("M");
    const std::string version = path + " : the version is different ...";
    const std::string format = path + " : the format-struct happen error, please all rebuild ...";
    const std::string chunk = Header(6, 1, 0) + U16(7) + U32(1) + U16(0) + "\x03" + '\0' + U16(0xFFFF);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
        std::string reason;  // the check that refuses the module, so that another check cannot stand in for it
        bool main = true;
    };
    std::string badVersion = MinimalModule();
    // The fields are stored low byte first, so byte 0 alone turns version 8 into 7, and byte 4
    // turns link mode 0 into 1.
    badVersion[0] = 7;
    std::string badMode = MinimalModule();
    badMode[4] = 1;
    std::string badChunkFile = chunk;
    // Twelve header bytes, two for the word and four for the line lead to the file number at
    // offset 18. The scope id is the last byte of the same source record, at offset 21.
    badChunkFile[12 + 2 + 4] = 1;  // the source record names file 1 of a module with one file
    std::string badScope = chunk;
    badScope[12 + 2 + 7] = static_cast<char>(0xFF);  // a scope id that the link's offset would carry past 255
    const std::vector<Case> cases = {
        {"version 7", badVersion, version, "another version or link mode"},
        {"another link mode", badMode, version, "another version or link mode"},
        {"shorter than the two leading words", U32(8), version, "another version or link mode"},
        {"an unknown record type", MinimalModule(Header(99, 0)), format, "an unknown record type"},
        {"a main marker after the first module", MinimalModule(), format, "a main marker after the first module",
         false},
        {"a further marker in the first module", MinimalModule(Header(3, 1) + std::string(40, '\0')), format,
         "a further marker in the first module"},
        {"a bracket as the last file name", MinimalModule("", Str("\x01"), 1), format,
         "a bracket as the last file name"},
        {"more file names than bytes", MinimalModule("", Str("M.ASM"), 0xFFFFFFFF), format,
         "more file names than bytes"},
        {"a file name with a NUL byte", MinimalModule("", Str(std::string("M\0X", 3))), format,
         "a file name cut off or holding a NUL byte"},
        {"a chunk longer than the file", MinimalModule(Header(6, 1000, 0) + U16(1)), format,
         "a code chunk longer than the file"},
        {"a chunk whose count runs past the image", MinimalModule(Header(6, 0xFFFFFFFF, 0)),
         path + " : code size over range, exist : 0, need : -1, free : 65536 ...", "a code chunk past the image"},
        {"a source record of a file the module does not list", MinimalModule(badChunkFile), format,
         "a source record of a file the module does not list"},
        {"a scope id beyond the table", MinimalModule(badScope), format, "a scope id beyond the table"},
        {"a parent scope outside the module's table", MinimalModule(Header(7, 1) + "\x05"), format,
         "a parent scope outside the module's table"},
        {"a byte-chain table longer than the table", MinimalModule(Header(7, 300) + std::string(300, '\0')),
         format, "a byte-chain table longer than the table"},
        {"a section nobody reads", MinimalModule(Header(13, 0)), format, "a section nobody reads"},
        {"a label without its name", MinimalModule(SymbolHead(0, 0x20, 64, 0, 1)), format, "a symbol without its name"},
        {"a label with an empty name", MinimalModule(SymbolHead(0, 0x20, 64, 0, 1) + Str("")), format,
         "a symbol without its name"},
        {"a label of a file the module does not list",
         MinimalModule(SymbolHead(0, 0x20, 64, 0, 5u << 20 | 1) + Str("L")), format,
         "a symbol of a file the module does not list"},
        {"a reference of a fixup kind outside the registry",
         MinimalModule(SymbolHead(0, 0x24, 64, 0, 1) + Str("L") + U32(0) + U32(200) + U32(1) + U32(0) + kEndEntry),
         format, "a reference of a fixup kind outside the registry"},
        {"a reference outside the image",
         MinimalModule(SymbolHead(0, 0x24, 64, 0, 1) + Str("L") + U32(0x10000) + U32(kTestKind) + U32(1) + U32(0) +
                       kEndEntry),
         format, "a reference outside the image"},
        {"a reference of a file the module does not list",
         MinimalModule(SymbolHead(0, 0x24, 64, 0, 1) + Str("L") + U32(0) + U32(kTestKind) + U32(1) + U16(3) +
                       U16(0) + kEndEntry),
         format, "a reference of a file the module does not list"},
        // The file ends inside the list: a list followed by another record would take that record's header for
        // its end entry.
        {"a reference list without its end", MinimalModule() + SymbolHead(0, 0x24, 64, 0, 1) + Str("L") + U32(0),
         format, "a reference list cut off"},
        {"a reference group without its end", MinimalModule() + Header(8, 0) + U32(0) + U32(kTestKind), format,
         "a reference list cut off"},
        {"more simulator commands than bytes", MinimalModule(Header(22, 2) + U32(0) + U32(0)), format,
         "more simulator commands than bytes"},
        {"more ranges than bytes", MinimalModule(Header(18, 0x20000000)), format, "more ranges than bytes"},
        {"a header cut off", MinimalModule(std::string(5, '\0')), format, "a record header cut off"},
        {"no simulator-command record (cut at a record boundary)",
         MinimalModule().substr(0, MinimalModule().size() - 12), format, "a record missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one format message, so the message alone would not show which check
        // fired; the reason does. Comparing the whole pane also makes sure that a refused module
        // is reported once and not again by a later check.
        std::string reason;
        EXPECT_FALSE(ReadBack(path, c.bytes, c.main, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        EXPECT_EQ(g_Report.asmStopped, 1);
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{c.message});
        // A module of another version is not read at all.
        if (c.message == version) {
            EXPECT_TRUE(g_AsmSourceFiles.empty());
        }
    }
}

TEST_F(ObjectFileTest, EveryCutOfAModuleIsReportedWithItsPath)
{
    // A module with labels, references and lists, cut after every byte.
    BeginModuleState();
    g_LinkMode = 0;
    g_AsmRequest.linkExpectMain = 1;
    AssembleLines(SourcePath("M"), {"EXTERN FAR", "START: 0x1000 + FAR", "0x2000 + START", "LOOP: 0x3000 + FAR"},
                  true);
    g_BinIncludeFiles = {project + "DATA.BIN"};
    g_Placement.alignPoints = {{0x10, 4}};
    SimCommandEntry command;
    command.text[0] = "x";
    g_SimCommandList.push_back(command);
    const std::string path = ModulePath("M");
    const std::string bytes = Build(path);
    // The complete module has to be accepted first, otherwise the refusals in the loop could come
    // from something other than the cut.
    ASSERT_TRUE(ReadBack(path, bytes)) << ::testing::PrintToString(PaneTexts());

    // The loop stops one byte short of the full length, so every prefix is incomplete. Even a cut
    // exactly between two records has to fail, because the closing simulator record is then
    // absent.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        // An exact copy of the prefix, so that a read past its end would touch memory outside it.
        const std::string cut(bytes.data(), n);
        std::string reason;
        EXPECT_FALSE(ReadBack(path, cut, true, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        // ASSERT is needed here because the next line takes the first entry, which must exist. The
        // search with a start of 0 matches at the beginning only, so the message has to start with
        // the path.
        ASSERT_EQ(ui.buildPane.size(), 1u) << ::testing::PrintToString(PaneTexts());
        EXPECT_EQ(ui.buildPane[0].text.rfind(path + " : ", 0), 0u) << ui.buildPane[0].text;
    }
}

TEST_F(ObjectFileTest, ALabelThatTheTableOnlyReferencedTakesTheModulesDefinition)
{
    for (int placing : {0, 1}) {
        SCOPED_TRACE(placing);
        // ReadBack cannot be used, as it would reset the table and remove the pending FAR that
        // this test puts there before the read.
        ClearImage();
        BuildResetAssembler();
        g_CurrentChip.name = kChip;
        g_AsmRequest.linkExpectMain = 1;
        g_AsmRequest.linkPlacementPending = placing;
        // FAR was used before any module defined it: a pending symbol with one reference at 5.
        SymbolRecord* far = AsmDefineSymbol("FAR");
        // The reference is built by hand at address 5, and the word there is given the value
        // 0x100, so that a patch can be seen as a change to that word.
        FixupRecord r{};
        r.address = 5;
        r.SetKindWord(kTestKind, kNoListIndex);
        far->AddReferenceRecord(r);
        *ImgGetCodeWordPtr(5) = 0x100;

        ASSERT_TRUE(LinkReadObjectFile(ModulePath("M"), MinimalModule(SymbolHead(0, 0x20, 64, 3, 1) + Str("FAR"))))
            << ::testing::PrintToString(PaneTexts());
        // The definition has to go into the record that exists already. A second FAR beside it
        // would leave the pending reference attached to a symbol without a value.
        EXPECT_EQ(Find("FAR"), far);
        EXPECT_EQ(far->kind, kSymCodeLabel);
        EXPECT_EQ(AsmSymbolAt(g_Pass.labelSymbols), far);
        if (placing) {
            // The value is kept beside the reference, which waits for the placement.
            EXPECT_EQ(LinkSymbolValueWord(far), 3);
            EXPECT_EQ(AsmCountReferences(far->ChainHead()), 1u);
            EXPECT_EQ(ImgGetCodeWord(5), 0x100u);
        } else {
            EXPECT_EQ(far->value, 3);
            // The value is added to what the word holds: 0x100 + 3 = 0x103. In the placing branch
            // above, the same reference leaves the word at 0x100.
            EXPECT_EQ(ImgGetCodeWord(5), 0x103u);
        }
    }
    // The flag is global and the loop ends with it set, so it is put back before other tests run.
    g_AsmRequest.linkPlacementPending = 0;
}

TEST_F(ObjectFileTest, ACodeChunkPastTheEndOfTheImageNamesWhatItNeeds)
{
    // 0x100 words stored at 0xFF80 while the code-segment position is 0xFF80.
    const std::string path = ModulePath("M");
    // All 0x100 entries are present at twelve bytes each, so the chunk is complete and the size of
    // the image is what refuses it. From 0xFF80 = 65408 there are 65536 - 65408 = 128 words left,
    // fewer than the 256 needed.
    std::string chunk = Header(6, 0x100, 0xFF80) + std::string(0x100 * 12, '\0');
    BuildResetAssembler();
    g_CurrentChip.name = kChip;
    g_AsmRequest.linkExpectMain = 1;
    g_Emit.codeSegPos = 0xFF80;
    ui.buildPane.clear();
    EXPECT_FALSE(LinkReadObjectFile(path, MinimalModule(chunk)));
    EXPECT_EQ(PaneTexts(),
              std::vector<std::string>{path + " : code size over range, exist : 65408, need : 256, free : 128 ..."});
    EXPECT_EQ(g_Report.asmOutputValid, 0);
}

TEST_F(ObjectFileTest, ALinkTakesAtMost255Modules)
{
    const std::string path = ModulePath("M");
    // As the writer orders it: the code chunk, whose source record names scope 0 of the module, comes before the
    // module's scope table.
    const std::string chunkFirst = U32(8) + U32(0) + Header(5, 0) + Str("") + Header(0, 1) + Str("M.ASM") +
                                   Header(1, 1) + Str("TESTCHIP") + Header(2, 1) + std::string(20, '\0') +
                                   std::string(16, '\0') + Header(4, 0) + Header(10, 0) + Header(6, 1, 0) + U16(7) +
                                   U32(1) + U16(0) + "\x03" + '\0' + U16(0xFFFF) + Header(7, 1) +
                                   std::string(1, '\0') + Header(22, 0);
    // Both orders have to give the same message. In the first module the scope table is the first
    // thing to find no room; in the second a source record needs a scope of the full table before
    // that, and must not be reported as a format error instead.
    for (const std::string& module : {MinimalModule(), chunkFirst}) {
        BuildResetAssembler();
        ui.buildPane.clear();
        g_CurrentChip.name = kChip;
        // Sets the scope table to its full length directly, which has the effect of all the
        // earlier modules without reading them.
        g_LinkState.byteChainPool.length = kByteChainPoolSize;
        g_AsmRequest.linkExpectMain = 1;
        EXPECT_FALSE(LinkReadObjectFile(path, module));
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{path + " : one link takes at most 255 modules ..."});
    }
}

// ---- writing failures ---------------------------------------------------------------------------------------------

TEST_F(ObjectFileTest, AnOutputThatCannotBeOpenedIsReportedAndNothingIsWritten)
{
    BeginModuleState();
    // The folder above the file does not exist, so opening fails before a byte is written, and the
    // system's reason becomes part of the message.
    const std::string path = tempDir + "/missing/OBJ/M.LIB";
    EXPECT_FALSE(LinkWriteObjectFile(path));
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"Cannot open output file " + path + " (No such file or directory)"});
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ObjectFileTest, ANameTooLongForTheFormatFailsTheWriteAndKeepsTheOldFile)
{
    BeginModuleState();
    const std::string path = ModulePath("M");
    WriteFileBytes(path, "old module");
    // Below the project folder the name keeps 304 bytes, the 300 letters and the extension. That
    // is more than the single length byte of a counted string can express, so shortening the path
    // does not help.
    const std::string longName = project + std::string(300, 'N') + ".ASM";
    g_AsmSourceFiles.push_back(longName);
    EXPECT_FALSE(LinkWriteObjectFile(path));
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text.rfind("Cannot write output file " + path, 0), 0u);
    // The old content has to survive, which means that the failure must come before the existing
    // file is touched.
    EXPECT_EQ(ReadFileBytes(path), "old module");
}

TEST_F(ObjectFileTest, AWriteThatRunsOutOfRoomLeavesTheOldFileAndNoTemporaryFile)
{
    BeginModuleState();
    AssembleLines(SourcePath("M"), {"START: 0x0001", "0x0002", "0x0003", "0x0004"}, true);
    const std::string path = ModulePath("M");
    WriteFileBytes(path, "old module");

    // The file-size limit stands in for a full disk: every write past it fails.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, whose default action ends the process. With
    // the signal ignored, the write fails with an error instead, and that is the path under test.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard limit again. The four words with their chunk header already take 60 bytes, so the whole
    // module cannot fit in 64.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = LinkWriteObjectFile(path);
    // The limit and the signal handler go back before any check runs, since the limit holds for
    // the whole process and would also hit a test log written to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"Cannot write output file " + path + " (File too large)"});
    EXPECT_EQ(ReadFileBytes(path), "old module");
    std::vector<std::string> files;
    // Listing the folder finds a leftover under any name, so the test does not depend on how the
    // writer names its temporary file.
    for (const auto& e : fs::directory_iterator(project + "OBJ"))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"M.LIB"});
}

TEST_F(ObjectFileTest, AProjectItemWritesItsModuleFileAsItsOutput)
{
    BeginModuleState();
    AssembleLines(SourcePath("M"), {"0x0001"}, true);
    // With this flag set, the ordinary output step writes the module file to the project's OBJ
    // folder, and no M.QL3 may appear. The flag is cleared right after the call because it is
    // global.
    g_AsmRequest.libraryTarget = 1;
    g_AsmRequest.linkExpectMain = 1;
    BuildWriteOutputs(SourcePath("M"));
    g_AsmRequest.libraryTarget = 0;
    const std::optional<std::string> bytes = ReadWholeFile(ModulePath("M"));
    ASSERT_TRUE(bytes);
    // The state is still that of the assembled source, so building the module again in memory has
    // to give the same bytes. This also shows that writing the file did not change what a module
    // is built from.
    EXPECT_EQ(*bytes, Build(ModulePath("M")));
    EXPECT_FALSE(fs::exists(project + "M.QL3"));
}

}  // namespace
}  // namespace linktest
