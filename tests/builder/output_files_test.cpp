// The build's output files: the program file's header byte by byte, the choice of the image file, NAME.EPM,
// failed writes, the encrypted program file with the stand-in encryption library, and the EPROM checksum.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/report.h"
#include "builder/build_globals.h"
#include "builder/output_files.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/dynlib.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace fs = std::filesystem;

namespace {

// The path that loading QT00675DLL.dll by its bare name must resolve to once K7_TEST_PROGRAM_DIR
// is the program folder. EncryptedImageTest loads the library by this path, and the DynLibrary
// test compares path() with it as text.
const std::string kStubPath = std::string(K7_TEST_PROGRAM_DIR) + "/DLL/QT00675DLL.dll";

// The header of the worked example: chip QL3P7277A, version 2.00, INC_VER 1, used size 0x1F0, code option
// 0x5A3C, OTP_BODY_SIZE 0x1000, PGM_TYPE 1, ASM_FORMAT 0, layout 1, CHIP_ID 0x0042.
ImageHeaderFields ExampleFields()
{
    // OutputFilesTest::SetUp puts the same values into the build's globals, so ExampleHeaderBytes
    // also serves as the expected start of the files the build writes. Change a value here and it
    // must change in SetUp and in the expected bytes too.
    ImageHeaderFields f;
    f.chipName = "QL3P7277A";
    f.versionText = "2.00";
    f.incVersion = 1;
    f.usedSize = 0x1F0;
    f.codeOptionWord = 0x5A3C;
    f.otpBodySize = 0x1000;
    f.pgmType = 1;
    f.asmFormat = 0;
    f.optionLayout = 1;
    f.chipId = 0x42;
    return f;
}

// The same header written out field by field from the layout table.
std::string ExampleHeaderBytes()
{
    std::string h;
    h += std::string(6, ' ') + "QL3P7277A";  // 0-14: chip name, right-aligned in 15
    h += ' ';                                 // 15: blank
    h += std::string(6, ' ') + "2.00";       // 16-25: version text, right-aligned in 10
    h += ':';                                 // 26
    h += "0001";                              // 27-30: INC_VER
    h += ' ';                                 // 31
    h += "000001F0";                          // 32-39: used size in words
    h += "0006";                              // 40-43: header format number
    h += "5A3C";                              // 44-47: final code-option word
    h += "00001000";                          // 48-55: OTP_BODY_SIZE
    h += "0001";                              // 56-59: PGM_TYPE
    h += "0000";                              // 60-63: ASM_FORMAT
    h += "0001";                              // 64-67: code-option layout
    h += "0042";                              // 68-71: CHIP_ID
    // Guards the expectation itself: one blank too many above would shift the later fields and
    // blame the builder. It is an EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns a string.
    EXPECT_EQ(h.size(), 72u);
    // 72 bytes of text and 184 zero bytes make the 256 of kImageHeaderSize. The count constructor
    // is needed, since a literal of zero bytes would end at the first one.
    h += std::string(184, '\0');              // 72-255: zero bytes
    return h;
}

// Passes the size along with the pointer, so the zero bytes that fill the header's end are kept
// and take part in the comparisons.
std::string HeaderString(const std::array<uint8_t, kImageHeaderSize>& h)
{
    return std::string(reinterpret_cast<const char*>(h.data()), h.size());
}

// Writes each word low byte first, whatever the host's own byte order: 0x8010 becomes the bytes 10
// 80.
std::string WordsLE(const std::vector<uint16_t>& words)
{
    std::string out;
    for (uint16_t w : words) {
        out.push_back(static_cast<char>(w & 0xFF));
        out.push_back(static_cast<char>(w >> 8));
    }
    return out;
}

// The stand-in library's transform, which is its own inverse.
std::string StubTransform(const std::string& bytes, const std::string& key)
{
    std::string out = bytes;
    // Each byte depends only on its own position, its key byte and its old value. Doing it twice
    // therefore gives the input back, and transforming the first part of a buffer gives the first
    // part of the transformed buffer. The key must hold at least 16 bytes.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ static_cast<uint8_t>(key[i % 16]) ^ (i % 251));
    return out;
}

// The names in a folder without their paths, sorted because a directory iterator promises no
// order. Comparing the whole list also catches leftover files that a test did not think to look
// for.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test an empty work folder, a program folder without libraries and build globals that
// match ExampleFields. A test sets the ROM size and the words, changes the one or two globals it
// is about, calls the builder, and then looks at the files, the pane lines and the result flags.
class OutputFilesTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        savedProgramFolder = g_ProgramFolder;
        programDir = tempDir + "/prog";
        fs::create_directories(programDir);
        AppSetProgramFolder(programDir);  // a program folder without DLL/
        workDir = tempDir + "/work";
        fs::create_directories(workDir);

        // The word image is global and outlives a test, so the words of an earlier test would
        // otherwise turn up in the files and sums of this one.
        std::fill(g_CodeWords, g_CodeWords + kCodeAddressCount, 0);
        g_ChipRecord.Clear();
        g_CurrentChip.name = "QL3P7277A";
        g_CurrentChip.testCodeName.clear();
        // With model 0, an empty test code name and an empty OutputName, the build writes T.QL3
        // with a header. Tests that want another file change one of these three.
        g_ChipAttributes.iceChipModel = 0;
        ChipAttributes::OutputName.clear();
        ChipAttributes::IncVersion = 1;
        ChipAttributes::OtpBodySize = 0x1000;
        ChipAttributes::PgmType = 1;
        ChipAttributes::AsmFormat = 0;
        ChipAttributes::ChipId = 0x42;
        // Both sizes start at zero, so a test has to call SetRom before it writes an image.
        ChipAttributes::RomSize = 0;
        ChipAttributes::UserRomSize = 0;
        ChipAttributes::New_Checksum = 0;
        ChipAttributes::NEW_CODEOPTION = 0;
        g_CodeOptionWord = 0x5A3C;
        g_CodeOptions.layout = 1;
        g_ChipPostAssembly.usedSize = 0x1F0;
        g_ChipPostAssembly.epmBuild = 0;
        g_ChipPostAssembly.encryptedImage = 0;
        g_VersionText = "2.00";
        g_AsmRequest.runFlags = 0;
        g_AsmRequest.cancelled = 0;
        g_AsmRequest.libraryTarget = 0;
        g_LastImagePath.clear();
        // The source file itself is not created. The output names come from this path alone, and
        // the work folder stays empty until the builder writes to it.
        g_TargetPath = workDir + "/T.asm";
    }

    // Puts the program folder back first and ends with the base class, the reverse of SetUp. The
    // switches that choose the file's name, header and encryption are cleared, so that they do not
    // leak into other tests of the same process.
    void TearDown() override
    {
        AppSetProgramFolder(savedProgramFolder);
        g_TargetPath.clear();
        g_LastImagePath.clear();
        ChipAttributes::OutputName.clear();
        g_CurrentChip.testCodeName.clear();
        g_ChipAttributes.iceChipModel = 0;
        g_ChipPostAssembly.epmBuild = 0;
        g_ChipPostAssembly.encryptedImage = 0;
        AsmReportFixture::TearDown();
    }

    // The ROM size is kept in two places, and most tests need them equal. Tests about the time
    // before the option words are placed call this first and then lower g_ChipRecord.romSize
    // alone.
    void SetRom(uint32_t words)
    {
        g_ChipRecord.romSize = words;
        ChipAttributes::RomSize = words;
    }

    std::string Work(const std::string& name) const { return workDir + "/" + name; }

    // Compares whole lines, so a message with extra text before or after it does not count.
    // Messages with a part that cannot be foreseen need their own search through PaneLines().
    bool PaneHas(const std::string& text) const
    {
        for (const std::string& line : PaneLines())
            if (line == text)
                return true;
        return false;
    }

    std::string savedProgramFolder;
    // Has no DLL folder, which is how a test gets a build that cannot find the encryption library.
    // EncryptedImageTest switches to another folder.
    std::string programDir;
    std::string workDir;
};

// ---- header ---------------------------------------------------------------------------------------------------------

TEST(ImageHeader, MatchesTheLayoutTableFieldByField)
{
    EXPECT_EQ(HeaderString(BuildFormatImageHeader(ExampleFields())), ExampleHeaderBytes());
}

TEST(ImageHeader, MatchesTheWorkedExampleText)
{
    // The seven blanks are the separator at byte 15 and the six that pad "2.00" to ten characters.
    // The 32 bytes up to the blank after INC_VER and the 40 hex digits that follow make up the 72
    // bytes of text.
    std::string expected = std::string(6, ' ') + "QL3P7277A" + std::string(7, ' ') + "2.00:0001" + " " +
                           "000001F000065A3C000010000001000000010042";
    std::string header = HeaderString(BuildFormatImageHeader(ExampleFields()));
    EXPECT_EQ(header.substr(0, kImageHeaderTextSize), expected);
    EXPECT_EQ(header.substr(kImageHeaderTextSize), std::string(184, '\0'));
}

TEST(ImageHeader, FieldsTooLongForTheirPlaceAreCutAndNothingMoves)
{
    struct Case {
        const char* chipName;
        const char* version;
        int32_t chipId;
        uint32_t incVersion;
        const char* nameField;     // bytes 0-14
        const char* versionField;  // bytes 16-25
        const char* incField;      // bytes 27-30
        const char* idField;       // bytes 68-71
    };
    // Long texts keep their first characters, so "12.34.5678-beta" becomes "12.34.5678", while
    // short ones are padded on the left. The four-digit numbers keep their low 16 bits instead:
    // 0x12345 gives 2345, 0x1ABCD gives ABCD and -1 gives FFFF.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "2.00", 0x42, 1, "ABCDEFGHIJKLMNO", "      2.00", "0001", "0042"},
        {"QL3P7277A", "12.34.5678-beta", 0x42, 1, "      QL3P7277A", "12.34.5678", "0001", "0042"},
        {"ABCDEFGHIJKLMNO", "0123456789", 0x42, 1, "ABCDEFGHIJKLMNO", "0123456789", "0001", "0042"},
        {"", "", 0x42, 1, "               ", "          ", "0001", "0042"},
        {"QL3P7277A", "2.00", 0x12345, 0x1ABCD, "      QL3P7277A", "      2.00", "ABCD", "2345"},
        {"QL3P7277A", "2.00", -1, 0, "      QL3P7277A", "      2.00", "0000", "FFFF"},
    };
    for (const Case& c : cases) {
        ImageHeaderFields f = ExampleFields();
        f.chipName = c.chipName;
        f.versionText = c.version;
        f.chipId = c.chipId;
        f.incVersion = c.incVersion;
        std::string h = HeaderString(BuildFormatImageHeader(f));
        SCOPED_TRACE(std::string(c.chipName) + " / " + c.version);
        // Stops here on a wrong size, because substr throws when its start lies past the end of
        // the string.
        ASSERT_EQ(h.size(), kImageHeaderSize);
        EXPECT_EQ(h.substr(0, 15), c.nameField);
        EXPECT_EQ(h[15], ' ');
        EXPECT_EQ(h.substr(16, 10), c.versionField);
        EXPECT_EQ(h[26], ':');
        EXPECT_EQ(h.substr(27, 4), c.incField);
        EXPECT_EQ(h[31], ' ');
        EXPECT_EQ(h.substr(32, 8), "000001F0");
        EXPECT_EQ(h.substr(40, 4), "0006");
        EXPECT_EQ(h.substr(44, 4), "5A3C");
        EXPECT_EQ(h.substr(48, 8), "00001000");
        EXPECT_EQ(h.substr(56, 4), "0001");
        EXPECT_EQ(h.substr(60, 4), "0000");
        EXPECT_EQ(h.substr(64, 4), "0001");
        EXPECT_EQ(h.substr(68, 4), c.idField);
        EXPECT_EQ(h.substr(72), std::string(184, '\0'));
    }
}

// ---- the image file -------------------------------------------------------------------------------------------------

TEST_F(OutputFilesTest, ProgramFileIsHeaderThenRomWordsLittleEndian)
{
    SetRom(8);
    // 0x1234 and 0xA55A have different high and low bytes, so a swapped byte order shows. The
    // zeros in the middle and the nonzero words at the end show that the file is not cut short at
    // a gap.
    const std::vector<uint16_t> words = {0x8010, 0x1234, 0, 0, 0, 0, 0xFFFF, 0xA55A};
    std::copy(words.begin(), words.end(), g_CodeWords);
    g_CodeWords[8] = 0x7777;  // past the ROM: not written

    BuildWriteOutputs(g_TargetPath);

    EXPECT_EQ(ReadFileBytes(Work("T.QL3")), ExampleHeaderBytes() + WordsLE(words));
    EXPECT_EQ(g_LastImagePath, Work("T.QL3"));
    EXPECT_EQ(g_Report.asmOutputValid, 1);
}

// The program file holds the whole ROM, so that its last words are the option words at the ROM's top, whatever
// `@ROM_SIZE` says before the ROM is finished (the ROM less the option words).
TEST_F(OutputFilesTest, ProgramFileHoldsTheWholeRomWithTheOptionWordsAtItsEnd)
{
    SetRom(8);
    // Only the chip record's size drops to 4, while ChipAttributes::RomSize stays 8. The file must
    // still hold 8 words, 256 + 16 bytes; a writer that went by the chip record would lose 0x00F0
    // and the 0x5A5A at the top.
    g_ChipRecord.romSize = 4;
    const std::vector<uint16_t> words = {0x8010, 0x1234, 0, 0, 0x00F0, 0, 0, 0x5A5A};
    std::copy(words.begin(), words.end(), g_CodeWords);

    BuildWriteOutputs(g_TargetPath);

    EXPECT_EQ(ReadFileBytes(Work("T.QL3")), ExampleHeaderBytes() + WordsLE(words));
}

// The name and the header are chosen separately. OutputName, cut to its last path part, gives the
// name when it is set; otherwise the name is T.QL3, or T.BIN for an ICE model or a test code. The
// header is there only with model 0 and no test code, whatever the name, so a T.BIN asked for by
// name has one.
TEST_F(OutputFilesTest, ImageFileChoice)
{
    struct Case {
        const char* outputName;
        int iceModel;
        const char* testCode;
        const char* file;
        bool header;
    };
    const Case cases[] = {
        {"", 0, "", "T.QL3", true},
        {"", 3, "", "T.BIN", false},
        {"", 0, "TESTCODE.ASM", "T.BIN", false},
        {"", 6, "TESTCODE.ASM", "T.BIN", false},
        {"OUT.HEX", 0, "", "OUT.HEX", true},
        {"OUT.HEX", 0, "TESTCODE.ASM", "OUT.HEX", false},
        {"OUT.HEX", 2, "", "OUT.HEX", false},
        {"T.BIN", 0, "", "T.BIN", true},
        {"..\\ELSEWHERE\\OUT.HEX", 0, "", "OUT.HEX", true},  // stays in the target's folder
    };
    SetRom(4);
    const std::vector<uint16_t> words = {0x8008, 0x0102, 0x0304, 0x5AA5};
    std::copy(words.begin(), words.end(), g_CodeWords);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outputName) + " model " + std::to_string(c.iceModel) + " test " + c.testCode);
        for (const auto& e : fs::directory_iterator(workDir))
            fs::remove(e.path());
        // Puts an old image under each of the default names before the build. Afterwards only the
        // chosen file may be left, and where it has one of these names its "stale" content must
        // have been replaced.
        for (const char* stale : {"T.BIN", "T.QL3", "T.MSK"})
            WriteFileBytes(Work(stale), "stale");
        ChipAttributes::OutputName = c.outputName;
        g_ChipAttributes.iceChipModel = c.iceModel;
        g_CurrentChip.testCodeName = c.testCode;
        // Cleared for each case, since the path left by the case before could otherwise pass for
        // this one's.
        g_LastImagePath.clear();

        BuildWriteOutputs(g_TargetPath);

        std::string expected = (c.header ? ExampleHeaderBytes() : std::string()) + WordsLE(words);
        EXPECT_EQ(ReadFileBytes(Work(c.file)), expected);
        EXPECT_EQ(g_LastImagePath, Work(c.file));
        EXPECT_EQ(FilesIn(workDir), std::vector<std::string>{c.file}) << "stale images are removed";
    }
}

TEST_F(OutputFilesTest, NothingIsWrittenWhenTheBuildMayNotWriteOutputs)
{
    struct Case {
        int valid;
        int cancelled;
        uint32_t runFlags;
        int libraryItem;
        bool writes;
    };
    // The flags for a rerun, for no option window and for the run count do not stop the outputs.
    // Each of the last four cases has a single reason to stop them: an invalid result, a cancelled
    // run, kBuildRunNoOutputs, or a library target.
    const Case cases[] = {
        {1, 0, 0, 0, true},
        {1, 0, kBuildRunRerun | kBuildRunNoOptionWindow | (1u << kBuildRunCountShift), 0, true},
        {0, 0, 0, 0, false},
        {1, 1, 0, 0, false},
        {1, 0, kBuildRunNoOutputs | (1u << kBuildRunCountShift), 0, false},
        {1, 0, 0, 1, false},
    };
    SetRom(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.valid << c.cancelled << " flags " << c.runFlags << " lib "
                                          << c.libraryItem);
        for (const auto& e : fs::directory_iterator(workDir))
            fs::remove(e.path());
        // All inputs are set again for every case, because the cases differ in just these globals
        // and a value from the last one would decide the next.
        g_Report.asmOutputValid = c.valid;
        g_AsmRequest.cancelled = c.cancelled;
        g_AsmRequest.runFlags = c.runFlags;
        g_AsmRequest.libraryTarget = c.libraryItem;
        g_LastImagePath.clear();

        BuildWriteOutputs(g_TargetPath);

        EXPECT_EQ(fs::exists(Work("T.QL3")), c.writes);
        EXPECT_EQ(FilesIn(workDir).size(), c.writes ? 1u : 0u);
        EXPECT_EQ(g_LastImagePath.empty(), !c.writes);
    }
}

TEST_F(OutputFilesTest, EpmHoldsTheLargerOfRomSizeAndHighestLocation)
{
    struct Case {
        uint32_t rom;
        uint32_t used;
        uint32_t epmWords;
    };
    // The .EPM file takes the larger of the ROM size and the highest location, limited to 0x10000
    // words. In the first case it holds 0x30 words, 96 bytes, while T.QL3 keeps to the ROM's 0x20
    // words, 256 + 64 bytes.
    const Case cases[] = {
        {0x20, 0x30, 0x30},   // the program ran past the ROM size
        {0x20, 0x10, 0x20},
        {0x20, 0x20, 0x20},
        {0x20000, 0, 0x10000},  // never more words than the image holds
    };
    // Multiplying by an odd number gives each of the addresses its own 16-bit value, so a word
    // written at the wrong place cannot match by chance.
    for (uint32_t a = 0; a < kCodeAddressCount; ++a)
        g_CodeWords[a] = static_cast<uint16_t>(a * 3 + 1);
    g_ChipPostAssembly.epmBuild = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.rom << " / " << c.used);
        // The pane and its line count are cleared together, so the "Generate" line found below was
        // posted by this case.
        ui.buildPane.clear();
        g_ReportCounts.buildLinesPosted = 0;
        SetRom(c.rom);
        g_ChipPostAssembly.usedSize = c.used;

        // The argument is the raw .BIN path, but the function makes the choice of file itself:
        // with these settings it writes T.QL3, and T.EPM beside it.
        ASSERT_TRUE(BuildWriteImageFile(Work("T.BIN")));

        std::vector<uint16_t> expected(g_CodeWords, g_CodeWords + c.epmWords);
        EXPECT_EQ(ReadFileBytes(Work("T.EPM")), WordsLE(expected));
        EXPECT_TRUE(PaneHas("Generate the " + Work("T.EPM") + " file."));
        EXPECT_EQ(fs::file_size(Work("T.QL3")), kImageHeaderSize + 2 * std::min(c.rom, kCodeAddressCount));
    }
}

TEST_F(OutputFilesTest, NoEpmWithoutTheSwitch)
{
    SetRom(4);
    BuildWriteOutputs(g_TargetPath);
    EXPECT_FALSE(fs::exists(Work("T.EPM")));
    EXPECT_TRUE(fs::exists(Work("T.QL3")));
}

TEST_F(OutputFilesTest, UnwritableFolderIsReportedAndLeavesNoFile)
{
    SetRom(4);
    g_ChipPostAssembly.epmBuild = 1;
    // The folder is not created, so no output can be opened. The empty work folder at the end also
    // shows that the builder does not make missing folders.
    g_TargetPath = workDir + "/missing-folder/T.asm";
    std::string epm = workDir + "/missing-folder/T.EPM";

    BuildWriteOutputs(g_TargetPath);

    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_TRUE(PaneHas("Cannot open output file " + epm + " ... (No such file or directory)"));
    // The last image path may name only a file that was really written, so a failed build leaves
    // it empty.
    EXPECT_TRUE(g_LastImagePath.empty());
    EXPECT_TRUE(FilesIn(workDir).empty());
}

TEST_F(OutputFilesTest, FailedWriteKeepsTheOldFileWhole)
{
    SetRom(0x100);  // 256 + 512 bytes: larger than the file-size limit below
    WriteFileBytes(Work("T.QL3"), "OLD PROGRAM");
    WriteFileBytes(Work("T.BIN"), "OLD RAW");

    // The write breaks off half-way, as on a full disk.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error instead, which is the "File too large" in the message below.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the signal handler are back in
    // place before any check can write output of its own.
    bool ok = BuildWriteImageFile(Work("T.BIN"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    // The file could be made; its bytes could not be written.
    EXPECT_TRUE(PaneHas("Cannot write output file " + Work("T.QL3") + " ... (File too large)"));
    // The new bytes must not reach the old file until they are complete. T.BIN also survives here,
    // although a successful build removes it: stale images may go only once the new one is in
    // place.
    EXPECT_EQ(ReadFileBytes(Work("T.QL3")), "OLD PROGRAM");
    EXPECT_EQ(ReadFileBytes(Work("T.BIN")), "OLD RAW");
    EXPECT_EQ(FilesIn(workDir), (std::vector<std::string>{"T.BIN", "T.QL3"})) << "no temporary file is left";
    EXPECT_TRUE(g_LastImagePath.empty());
}

TEST_F(OutputFilesTest, ReadOnlyOldFileIsNotReplaced)
{
    SetRom(4);
    WriteFileBytes(Work("T.QL3"), "KEEP");
    // Only the file is read-only; its folder stays writable. Renaming a new file over it needs
    // rights on the folder alone and would succeed, so the builder has to check the old file
    // itself.
    fs::permissions(Work("T.QL3"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_FALSE(BuildWriteImageFile(Work("T.BIN")));

    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_TRUE(PaneHas("Cannot open output file " + Work("T.QL3") + " ... (Permission denied)"));
    EXPECT_EQ(ReadFileBytes(Work("T.QL3")), "KEEP");
}

// Only the extension is replaced, for a source as for a project, and the folder is kept. The path
// is worked out as text, so the folder need not exist.
TEST_F(OutputFilesTest, ProgramFilePathOfTheTarget)
{
    g_TargetPath = "/projects/demo/MAIN.asm";
    EXPECT_EQ(BuildImagePathQl3(), "/projects/demo/MAIN.QL3");
    g_TargetPath = "/projects/demo/DEMO.PRJ";
    EXPECT_EQ(BuildImagePathQl3(), "/projects/demo/DEMO.QL3");
}

// ---- encrypted program file -----------------------------------------------------------------------------------------

TEST(EncryptedImage, BufferSizeRule)
{
    struct Case {
        std::size_t file, buffer;
    };
    // n padded to 16, plus 32, plus 16 when bit 4 of that total is set.
    const Case cases[] = {
        {300, 352},    // 304 + 32 = 336 (bit 4 set) + 16
        {0, 32},       // 0 + 32
        {1, 64},       // 16 + 32 = 48 (bit 4 set) + 16
        {16, 64},      // 16 + 32 = 48 (bit 4 set) + 16
        {32, 64},      // 32 + 32
        {33, 96},      // 48 + 32 = 80 (bit 4 set) + 16
        {8448, 8480},  // a header and 0x1000 words: 8448 + 32
    };
    // The rule makes every size a multiple of 32, since the extra 16 is added exactly when the
    // padded total is an odd multiple of 16.
    for (const Case& c : cases)
        EXPECT_EQ(BuildEncryptBufferSize(c.file), c.buffer) << c.file;
}

TEST(EncryptedImage, DateHeaderIsPackedBcdOfTheLocalTime)
{
    struct Case {
        int year, month, day, hour, minute, second;
        std::array<uint8_t, 7> bcd;
    };
    // Each byte holds two decimal digits, one per half: 59 becomes 0x59, not 0x3B. The year takes
    // two bytes, century first, so 2015 is 20 15 and 2000 is 20 00.
    const Case cases[] = {
        {2015, 3, 7, 9, 5, 59, {0x20, 0x15, 0x03, 0x07, 0x09, 0x05, 0x59}},
        {1999, 12, 31, 23, 59, 58, {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x58}},
        {2000, 1, 1, 0, 0, 0, {0x20, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // std::tm counts years from 1900 and months from 0. The case for 2000 gives tm_year 100,
        // which catches code that treats it as a two-digit year.
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        std::array<uint8_t, kEncryptDateHeaderSize> h = BuildEncryptDateHeader(t);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(h[i], c.bcd[i]) << c.year << " byte " << i;
        for (std::size_t i = 7; i < h.size(); ++i)
            EXPECT_EQ(h[i], 0) << "byte " << i;
    }
}

class EncryptedImageTest : public OutputFilesTest {
protected:
    void SetUp() override
    {
        OutputFilesTest::SetUp();
        // Must come after the base SetUp, which selects the folder without libraries. The base
        // TearDown puts the original folder back.
        AppSetProgramFolder(K7_TEST_PROGRAM_DIR);
        // Held open for the whole test so that the stand-in keeps what it saw of the program's call.
        ASSERT_TRUE(stub.LoadPath(kStubPath)) << stub.error();
        callCount = stub.ExportAs<int (*)()>("EncryptStubCallCount");
        lastLength = stub.ExportAs<int (*)()>("EncryptStubLastLength");
        lastInput = stub.ExportAs<const unsigned char* (*)()>("EncryptStubLastInput");
        ASSERT_TRUE(callCount && lastLength && lastInput);
    }

    // Copies the bytes by length, because the input contains zero bytes and a later call may
    // change what the library reports.
    std::string LastInput() const
    {
        return std::string(reinterpret_cast<const char*>(lastInput()), static_cast<std::size_t>(lastLength()));
    }

    // The three function pointers below point into this library and may be called only while it
    // stays loaded.
    DynLibrary stub;
    int (*callCount)() = nullptr;
    int (*lastLength)() = nullptr;
    const unsigned char* (*lastInput)() = nullptr;
};

TEST_F(EncryptedImageTest, LayoutDateHeaderPayloadAndKey)
{
    // 300 is not a multiple of 16, so padding is needed: 32 date bytes, 300 program bytes and 20
    // zero bytes fill the 352-byte buffer.
    std::string program;
    for (int i = 0; i < 300; ++i)
        program.push_back(static_cast<char>(i * 7 + 3));
    WriteFileBytes(Work("T.QL3"), program);
    // Calls are counted as a difference, so the test does not depend on where the library's
    // counter stands.
    int callsBefore = callCount();

    // The builder reads the clock somewhere between these two times. The loop below tries every
    // second in that span, so the test holds even when a second passes during the call.
    std::time_t before = std::time(nullptr);
    ASSERT_TRUE(BuildEncryptImage(Work("T.QL3")));
    std::time_t after = std::time(nullptr);

    EXPECT_EQ(callCount(), callsBefore + 1);
    ASSERT_EQ(lastLength(), 352);
    std::string handed = LastInput();

    // What the library was handed: the date header, the program file, zero padding.
    std::string date = handed.substr(0, kEncryptDateHeaderSize);
    bool dateMatches = false;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        std::array<uint8_t, kEncryptDateHeaderSize> h = BuildEncryptDateHeader(local);
        dateMatches = dateMatches || date == std::string(reinterpret_cast<const char*>(h.data()), h.size());
    }
    EXPECT_TRUE(dateMatches);
    EXPECT_EQ(date.substr(7), std::string(25, '\0'));
    EXPECT_EQ(handed.substr(32, 300), program);
    EXPECT_EQ(handed.substr(332), std::string(20, '\0'));

    // The file: 300 + 32 encrypted bytes, then the 16-byte key.
    std::string file = ReadFileBytes(Work("T.QL3"));
    // Of the 352 transformed bytes only the first 332 go into the file. The 20 bytes of
    // transformed padding are dropped and the key takes their place, 348 bytes in all.
    ASSERT_EQ(file.size(), 300u + 32u + 16u);
    std::string key = file.substr(332);
    EXPECT_EQ(file.substr(0, 332), StubTransform(handed, key).substr(0, 332));
    EXPECT_EQ(StubTransform(file.substr(0, 332), key), handed.substr(0, 332)) << "decrypts to date + program";
    // These bits match the marks of a random version 4 GUID with its third field stored
    // little-endian: the version nibble 4 is then in byte 7 and the variant bits 10 are at the top
    // of byte 8.
    EXPECT_EQ(static_cast<uint8_t>(key[7]) & 0xF0, 0x40);
    EXPECT_EQ(static_cast<uint8_t>(key[8]) & 0xC0, 0x80);
    EXPECT_EQ(FilesIn(workDir), std::vector<std::string>{"T.QL3"});
    EXPECT_EQ(g_Report.asmOutputValid, 1);

    // Every image gets a new key.
    WriteFileBytes(Work("T.QL3"), program);
    ASSERT_TRUE(BuildEncryptImage(Work("T.QL3")));
    EXPECT_NE(ReadFileBytes(Work("T.QL3")).substr(332), key);
}

TEST_F(EncryptedImageTest, BuildEncryptsTheProgramFileOnlyWhenTheChipAsksAndTheImageIsQl3)
{
    struct Case {
        int encrypted;
        int iceModel;
        const char* outputName;
        const char* file;
        bool encrypts;
    };
    // Encryption needs both the chip's switch and the default T.QL3 file. OUT.HEX has the same
    // header and size but stays plain, as does the raw T.BIN.
    const Case cases[] = {
        {1, 0, "", "T.QL3", true},
        {0, 0, "", "T.QL3", false},
        {1, 3, "", "T.BIN", false},
        {1, 0, "OUT.HEX", "OUT.HEX", false},
    };
    SetRom(0x40);
    g_CodeWords[0] = 0x8010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const auto& e : fs::directory_iterator(workDir))
            fs::remove(e.path());
        g_ChipPostAssembly.encryptedImage = c.encrypted;
        g_ChipAttributes.iceChipModel = c.iceModel;
        ChipAttributes::OutputName = c.outputName;
        int callsBefore = callCount();

        BuildWriteOutputs(g_TargetPath);

        // 256 + 128 = 384 bytes with a header, 128 without. The encrypted file is then 384 + 32 +
        // 16 = 432 bytes, with its key at 416.
        std::size_t plainSize = (c.iceModel == 0 ? kImageHeaderSize : 0) + 2 * 0x40;
        std::string file = ReadFileBytes(Work(c.file));
        EXPECT_EQ(callCount(), callsBefore + (c.encrypts ? 1 : 0));
        if (c.encrypts) {
            ASSERT_EQ(file.size(), plainSize + 32 + 16);
            EXPECT_EQ(static_cast<std::size_t>(lastLength()), BuildEncryptBufferSize(plainSize));
            std::string key = file.substr(plainSize + 32);
            // Undoes the transform with the key from the file's end and drops the 32 date bytes,
            // which leaves the plain program file to compare.
            std::string plain = StubTransform(file.substr(0, plainSize + 32), key).substr(32);
            EXPECT_EQ(plain.substr(0, kImageHeaderSize), ExampleHeaderBytes());
            EXPECT_EQ(plain.substr(kImageHeaderSize, 2), WordsLE({0x8010}));
        } else {
            EXPECT_EQ(file.size(), plainSize);
        }
    }
}

// Runs on the base fixture because its program folder has no DLL folder. A missing library is only
// reported and the build stays valid, unlike a program file that cannot be read.
TEST_F(OutputFilesTest, WithoutTheEncryptionLibraryThePlainFileStaysAndTheBuildSaysSo)
{
    SetRom(4);
    g_ChipPostAssembly.encryptedImage = 1;

    BuildWriteOutputs(g_TargetPath);

    std::string plain = ReadFileBytes(Work("T.QL3"));
    EXPECT_EQ(plain.size(), kImageHeaderSize + 8);
    EXPECT_EQ(plain.substr(0, kImageHeaderSize), ExampleHeaderBytes());
    EXPECT_EQ(g_Report.asmOutputValid, 1) << "the plain program file is a usable output";
    std::string expected = "The image encryption library " + programDir + "/DLL/QT00675DLL.dll cannot be loaded (";
    bool said = false;
    // The loader's reason in the brackets depends on the system, so only the start of the line and
    // the text after the reason are compared.
    for (const std::string& line : PaneLines())
        said = said || (line.rfind(expected, 0) == 0 &&
                        line.find(": " + Work("T.QL3") + " is written without encryption.") != std::string::npos);
    EXPECT_TRUE(said) << "pane: " << ::testing::PrintToString(PaneLines());
}

TEST_F(EncryptedImageTest, UnreadableProgramFileIsAFailedOutput)
{
    // The file name in the message is the one asked for, and the failed call must not leave an
    // empty file under it.
    EXPECT_FALSE(BuildEncryptImage(Work("NOFILE.QL3")));
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_TRUE(PaneHas("Cannot open output file " + Work("NOFILE.QL3") + " ... (No such file or directory)"));
    EXPECT_FALSE(fs::exists(Work("NOFILE.QL3")));
}

// ---- run-time libraries ---------------------------------------------------------------------------------------------

TEST(DynLibraryTest, LoadsFromTheProgramFoldersDllFolderAndResolvesExports)
{
    // These tests have no fixture, so each saves the program folder and puts it back itself.
    std::string saved = g_ProgramFolder;
    AppSetProgramFolder(K7_TEST_PROGRAM_DIR);
    DynLibrary lib;
    EXPECT_TRUE(lib.Load("QT00675DLL.dll")) << lib.error();
    EXPECT_EQ(lib.path(), kStubPath);
    EXPECT_NE(lib.Export("EncryptImageData"), nullptr);
    EXPECT_EQ(lib.Export("NoSuchExport"), nullptr);
    EXPECT_FALSE(lib.error().empty());

    // The move hands over the loaded library and leaves the source unloaded, so that only one
    // object frees it.
    DynLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_TRUE(moved.IsLoaded());
    moved.Free();
    EXPECT_FALSE(moved.IsLoaded());
    EXPECT_EQ(moved.Export("EncryptImageData"), nullptr);
    AppSetProgramFolder(saved);
}

TEST(DynLibraryTest, MissingLibraryOrNotALibrary)
{
    std::string saved = g_ProgramFolder;
    std::string dir = MakeTempDir();
    fs::create_directories(dir + "/DLL");
    WriteFileBytes(dir + "/DLL/broken.dll", "not a shared object");
    AppSetProgramFolder(dir);

    DynLibrary lib;
    EXPECT_FALSE(lib.Load("absent.dll"));
    EXPECT_FALSE(lib.error().empty());
    // path() keeps the path that was tried even though loading failed, so a message can name the
    // missing file.
    EXPECT_EQ(lib.path(), dir + "/DLL/absent.dll");
    // The same object is used again after a failure. The file exists this time, so the error comes
    // from its content and not from a missing path.
    EXPECT_FALSE(lib.Load("broken.dll"));
    EXPECT_FALSE(lib.error().empty());
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Export("EncryptImageData"), nullptr);

    AppSetProgramFolder(saved);
    fs::remove_all(dir);
}

TEST(DynLibraryTest, FileNameIsMatchedWithoutRegardToCase)
{
    std::string saved = g_ProgramFolder;
    std::string dir = MakeTempDir();
    fs::create_directories(dir + "/DLL");
    // The content does not matter, since only the path is looked up and nothing is loaded.
    WriteFileBytes(dir + "/DLL/QueltUSB.dll", "x");
    AppSetProgramFolder(dir);

    // The result has the spelling found on disk, which a case-sensitive file system needs to open
    // the file. Without a match the name comes back as it was asked for.
    EXPECT_EQ(DynLibraryPath("QUELTUSB.DLL"), dir + "/DLL/QueltUSB.dll");
    EXPECT_EQ(DynLibraryPath("QueltUSB.dll"), dir + "/DLL/QueltUSB.dll");
    EXPECT_EQ(DynLibraryPath("OTHER.DLL"), dir + "/DLL/OTHER.DLL");

    AppSetProgramFolder(saved);
    fs::remove_all(dir);
}

// ---- EPROM checksum -------------------------------------------------------------------------------------------------

TEST_F(OutputFilesTest, EpromChecksum)
{
    struct Case {
        int newChecksum;
        int newCodeOption;
        uint32_t userRom;
        uint32_t sum;
    };
    // Words 0..15 are 0x0101 * (a + 1): bytes a + 1 and a + 1, so a word contributes 2 * (a + 1).
    const Case cases[] = {
        {0, 0, 8, 272},             // all 16 words: 2 * (1 + ... + 16)
        {1, 0, 8, 72},              // words 0..7: 2 * (1 + ... + 8)
        {0, 1, 8, 272 - 2 * (9 + 10 + 11 + 12)},  // words 8..11 (below 16 - 4) left out
        {1, 1, 8, 72},              // size 8: nothing between 8 and 8 - 4
    };
    SetRom(16);
    for (uint32_t a = 0; a < 16; ++a)
        g_CodeWords[a] = static_cast<uint16_t>(0x0101 * (a + 1));
    // Would add 2 * 255 = 510 to a sum that ran one word too far.
    g_CodeWords[16] = 0xFFFF;  // past the ROM
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.newChecksum << c.newCodeOption);
        ChipAttributes::New_Checksum = c.newChecksum;
        ChipAttributes::NEW_CODEOPTION = c.newCodeOption;
        ChipAttributes::UserRomSize = c.userRom;
        EXPECT_EQ(BuildEpromChecksum(), c.sum);
    }
}

TEST_F(OutputFilesTest, ChecksumReportSetsRomSizeAndPostsTheLowSixteenBits)
{
    SetRom(0x400);
    g_ChipRecord.romSize = 0x3FC;  // the usable size before the option words were placed
    for (uint32_t a = 0; a < 0x400; ++a)
        g_CodeWords[a] = 0xFFFF;
    // Words 4-7 free and no reset jump asked for; the one option word (layout 1) at 0x3FF is the option value's
    // low 16 bits, 0, before the sum: 0x3FF * 0x1FE = 0x7F602.
    const int32_t savedOrg47 = ChipAttributes::ENABLE_ORG4_7;
    // The fixture does not reset this switch, so its old value goes back right after the call,
    // before the checks.
    ChipAttributes::ENABLE_ORG4_7 = 1;
    g_CodeOptions.layout = 1;
    g_CodeOptions.value = 0;

    BuildReportChecksum();
    ChipAttributes::ENABLE_ORG4_7 = savedOrg47;

    // The option word is placed before the words are added. Had this word stayed 0xFFFF, the sum
    // would be 0x7F800 and the pane would show F800.
    EXPECT_EQ(g_CodeWords[0x3FF], 0);
    EXPECT_EQ(g_ChipRecord.romSize, 0x400u);
    EXPECT_TRUE(PaneHas("EPROM Check Sum is F602."));
}

}  // namespace
