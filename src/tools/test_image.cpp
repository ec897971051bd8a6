/*
 * Fits a user's program image to the size of a chosen test-code file, checks it, reports on it and
 * saves it as a .BIN. ToolBuildTestImage picks the path and ToolBuildTestImageFrom does the work,
 * on two word views: a is the image being built, b the test file. A mask build (PgmType 0) copies
 * test code into the space after the user's code and balances a checksum; other builds move the
 * option words to the new end and also get three bit-pattern text files. The settings live in the
 * globals ChipAttributes and g_CodeOptions, which are set early and read by the later steps, so
 * the order of the steps matters.
 */
#include "tools/test_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "chip/ql3_header.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tools/image_report.h"
#include "tools/tool_services.h"

namespace {

constexpr const char* kAssembly = ".ASSEMBLY";
constexpr int kBinaryFileTemplate = 356;

// The words of a byte buffer; a word outside it reads as 0 and takes no store, so that the offsets computed from
// a short or odd file never leave the buffer.
class WordView {
public:
    // Keeps a reference, so the buffer must outlive the view. Count follows the buffer's current
    // size and leaves out an odd last byte.
    explicit WordView(ByteVector& bytes) : m_bytes(bytes) {}
    long Count() const { return static_cast<long>(m_bytes.size() / 2); }
    uint16_t operator[](long p) const { return p >= 0 && p < Count() ? ToolWordAt(m_bytes.data(), 2 * p) : 0; }
    void Set(long p, uint16_t w)
    {
        if (p >= 0 && p < Count())
            ToolSetWordAt(m_bytes.data(), static_cast<std::size_t>(2 * p), w);
    }
    // The word at a byte offset (0 outside).
    uint16_t AtByte(long offset) const
    {
        return offset >= 0 && offset + 1 < static_cast<long>(m_bytes.size()) ? ToolWordAt(m_bytes.data(), offset) : 0;
    }

private:
    ByteVector& m_bytes;
};

void Say(const char* text, unsigned icon = kMbIconQuestion)
{
    AppMessageBox(text, kMbOk | icon);
}

// The marker sizes: 128, 144, ... 1024 bytes.
template <class Found>
long FirstMarker(Found found)
{
    // Gives the smallest size that matches, in bytes; 0 means that none did.
    for (long h = 128; h <= 1024; h += 16)
        if (found(h))
            return h;
    return 0;
}

// The test-code file <program folder>OTP_BIN/<name>.BIN, found without regard to case; the path as named when it
// does not exist.
std::string TestCodePath(const std::string& name, bool& exists)
{
    const std::string path = AppProgramFilePath("OTP_BIN", name, ".BIN");
    const auto found = AppFindFileNoCase(path);
    exists = found && AppFileExists(*found);
    return exists ? *found : path;
}

// The FWDRST text of the code words 0 .. end - 1.
const char* FwdrstText(const WordView& a, long end, const std::string& icName)
{
    // The whole range is scanned before deciding, because 0x6ECA anywhere outranks an earlier
    // 0x4ECA.
    bool full = false, maybe = false;
    for (long p = 0; p < end; ++p) {
        full |= a[p] == 0x6ECA;
        maybe |= a[p] == 0x4ECA;
    }
    if (full)
        return "Ok";
    if (maybe)
        return "Maybe";
    // The field packs a shift in its low 6 bits, a mask in bits 8 to 15 and the expected value
    // from bit 16 up. For 0x00050F04 the option value is shifted right by 4, masked with 0x0F and
    // compared with 5. A field of 0 skips the test.
    const uint32_t field = ChipLookupIncOptionField(icName.c_str(), kAssembly, "OPTION", "Watch_Dog", "Enable");
    if (field && ((g_CodeOptions.value >> (field & 0x3F)) & (field >> 8 & 0xFF)) == (field >> 16))
        return "Fail";
    return "No";
}

// The RETI text of the code words 0 .. end - 1.
const char* RetiText(const WordView& a, long end)
{
    long state = 1;
    for (long p = 0; p < end; ++p) {
        if (a[p] != 0x0F00)
            continue;
        // A match at word 8, or at word 9 behind 0x2BC8, settles the result: state 0 ignores all
        // later matches and reads as "No RETI".
        if (p == 8 || (p == 9 && a[8] == 0x2BC8)) {
            state = 0;
        } else if (state != 0) {
            // For p = 0 this asks for word -1, which WordView answers with 0.
            const unsigned high = a[p - 1] >> 8;
            state += (high == 0x02 || high == 0x2C || high == 0x05 || high > 0xBF) ? 2 : 4;
        }
    }
    if (state == 0 || state == 1)
        return "No RETI";
    if (!(state & 4))
        return "Ok";
    // The mask ignores bits 11 and 13, so 0x5086, 0x5886, 0x7086 and 0x7886 all match.
    for (long p = 0; p < end; ++p)
        if ((a[p] & 0xD7FF) == 0x5086)
            return "Fail";
    return "Ok*";
}

}  // namespace

// Each byte becomes one line of eight binary digits, highest bit first: 0xA5 gives "10100101" and
// a CR LF. The output is therefore exactly ten times the input's size, with no terminator.
std::string ToolBitPatternText(const ByteVector& bytes)
{
    // The 10 bytes of each byte value's line, made once.
    static const auto lines = [] {
        std::array<std::array<char, 10>, 256> table{};
        for (int v = 0; v < 256; ++v) {
            for (int bit = 7; bit >= 0; --bit)
                table[static_cast<std::size_t>(v)][static_cast<std::size_t>(7 - bit)] = (v >> bit & 1) ? '1' : '0';
            table[static_cast<std::size_t>(v)][8] = '\r';
            table[static_cast<std::size_t>(v)][9] = '\n';
        }
        return table;
    }();
    std::string out(bytes.size() * 10, '\0');
    char* at = out.data();
    for (uint8_t b : bytes) {
        std::memcpy(at, lines[b].data(), 10);
        at += 10;
    }
    return out;
}

ByteVector ToolReadBackBytes(const ByteVector& image, uint32_t pgmType)
{
    ByteVector out = image;
    if (image.size() < 2)
        return out;
    // The offset of the last whole word: for 7 bytes it is 4, and the odd byte is passed over.
    const uint16_t last = ToolWordAt(image.data(), image.size() / 2 * 2 - 2);
    // A cleared bit means protected: bit 1 of the last word for type 3, bit 11 for the other
    // types. With the bit set the image comes back unchanged.
    const bool protectedPart = pgmType == 3 ? !(last & 0x0002) : !(last & 0x0800);
    if (!protectedPart)
        return out;
    // Type 1 passes each byte through ToolTransformByte; the other types lose the bytes at even
    // offsets and keep those at odd ones.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (pgmType == 1)
            out[i] = ToolTransformByte(out[i]);
        else if (i % 2 == 0)
            out[i] = 0;
    }
    return out;
}

// Reads the image back from disk, so the .BIN must have been saved first. The .INV file is the
// complement of the image itself, not of the read-back form in .RED. Returns 1 when the set was
// written, else 0.
int ToolWriteTestPatternFiles(const std::string& imagePath, uint32_t pgmType)
{
    auto image = ToolReadInput(imagePath);
    if (!image)
        return 0;
    image->resize(image->size() / 2 * 2);
    ByteVector inverse = *image;
    for (uint8_t& b : inverse)
        b = static_cast<uint8_t>(~b);
    // The three patterns are read together by the writer: all new or all old.
    return ToolWriteOutputSet({{AppPathChangeExtTo(imagePath, ".WRT"), ToolBitPatternText(*image)},
                               {AppPathChangeExtTo(imagePath, ".RED"),
                                ToolBitPatternText(ToolReadBackBytes(*image, pgmType))},
                               {AppPathChangeExtTo(imagePath, ".INV"), ToolBitPatternText(inverse)}})
               ? 1
               : 0;
}

// Returns 1 once the .BIN is saved, and 0 when a file cannot be read, a check fails or a dialog is
// cancelled. Some messages are just warnings, after which the build goes on.
int ToolBuildTestImageFrom(const std::string& path)
{
    const auto userFile = ToolReadInput(path);
    if (!userFile)
        return 0;
    // This name is a preset for the file dialog of a plain image; a QL3 image replaces it with a
    // file named by its chip's settings.
    bool defaultExists = false;
    std::string testPath = TestCodePath("QL38P", defaultExists);
    if (!defaultExists)
        testPath.clear();

    long length = static_cast<long>(userFile->size());
    const uint8_t* user = userFile->data();
    // An image without a QL3 header skips ToolParseQl3Header, so these globals need starting
    // values here.
    ChipAttributes::PgmType = 1;
    ChipAttributes::AsmFormat = 1;
    g_CodeOptions.layout = 1;
    long userSize = 0;
    bool haveOverride = false;
    uint32_t overrideWord = 0;
    std::string icName;
    if (ToolIsMsk(path))
        length &= ~63L;
    const bool ql3 = ToolIsQl3(path);
    if (ql3) {
        // The header fields are read at fixed offsets, so the size must be checked first.
        if (userFile->size() < kQl3HeaderSize) {
            Say("The file format is unknown !!!");
            return 0;
        }
        const uint8_t* header = userFile->data();
        user += kQl3HeaderSize;
        length -= static_cast<long>(kQl3HeaderSize);
        userSize = static_cast<long>(Ql3HexField(header, kQl3UsedSizeAt, 8));
        icName = Ql3ScanName(header, kQl3ChipNameAt);
        const std::string versionText = Ql3ScanName(header, kQl3VersionTextAt);
        const uint32_t formatVersion = Ql3HexField(header, kQl3FormatVersionAt, 4);
        if (formatVersion == 0) {
            Say("The .QL3 version too older !!!");
            return 0;
        }
        haveOverride = Ql3ScanHex(header, kQl3OptionWordAt, 4, overrideWord);
        ToolParseQl3Header(header);

        std::string otpName, maskName;
        ChipLookupIncKey(g_CurrentChip.name.c_str(), kAssembly, "OTP_TEST_FILE", kIncNoIndex, otpName);
        ChipLookupIncKey(g_CurrentChip.name.c_str(), kAssembly, "MASK_TEST_FILE", kIncNoIndex, maskName);
        otpName = ToolFirstWord(otpName);
        maskName = ToolFirstWord(maskName);
        bool otpExists = false, maskExists = false;
        const std::string otpPath = otpName.empty() ? std::string() : TestCodePath(otpName, otpExists);
        const std::string maskPath = maskName.empty() ? std::string() : TestCodePath(maskName, maskExists);
        if (!otpName.empty() && !otpExists) {
            Say("The QL3 OTP test file loss !!!");
            return 0;
        }
        if (!maskName.empty() && !maskExists) {
            Say("The QL3 MASK test file loss !!!");
            return 0;
        }
        if (otpName.empty() && maskName.empty()) {
            Say("The QL3 test file loss !!!");
            return 0;
        }
        const std::string info = ToolFormat("File : %s\nVer. : %s\nIC   : %s\nSize : %d\nMSK  : %s\nOTP  : %s\n",
                                        path.c_str(), versionText.c_str(), icName.c_str(), static_cast<int>(userSize),
                                        maskPath.c_str(), otpPath.c_str());
        const int available = (otpExists ? kTestFileOtp : 0) | (maskExists ? kTestFileMask : 0);
        // The header's option word is kept for OTP code up to format version 2 and for mask code
        // from version 3 on; in the other two cases the image's own last word stands.
        if (ToolUi().ChooseTestCode(info, available) == kTestChoiceOtp) {
            testPath = otpPath;
            if (formatVersion > 2)
                haveOverride = false;
        } else {
            testPath = maskPath;
            if (formatVersion <= 2)
                haveOverride = false;
            ChipAttributes::PgmType = 0;
        }
    } else if (!ToolUi().BrowseFile("Open .BIN", "BIN File (*.bin)|*.bin||", testPath)) {
        return 0;
    }

    auto testFile = ToolReadInput(testPath);
    if (!testFile)
        return 0;
    const long testLength = static_cast<long>(testFile->size());
    if (testLength != length && !ql3)
        Say("Warning : The file length are not compatible !!!");
    // Number of words at the end of the image that hold options and must not be measured as user
    // code.
    const long reserved = ChipAttributes::AsmFormat == 2 ? 16 : 1;

    // Sized for the longer of the two files and zero-filled, so the part beyond a shorter user
    // image reads as empty.
    ByteVector bytesA(static_cast<std::size_t>(std::max(length, testLength)), 0);
    std::copy(user, user + length, bytesA.begin());
    ByteVector& bytesB = *testFile;
    WordView a(bytesA), b(bytesB);
    // Both are word counts: the user's options end at nu, those of the result at nt.
    const long nu = length / 2, nt = testLength / 2;

    // The test block starts h bytes before the end of the test file and is recognised by 0x8000 as
    // its second word.
    const long h = FirstMarker([&](long m) { return testLength - m >= 0 && b.AtByte(testLength - m + 2) == 0x8000; });
    if (!h) {
        Say("Error : The TestCode undefined !!!");
        return 0;
    }

    // One past the last non-zero word below the limit, and at least 1: if word 41 is the last one
    // in use, the result is 42.
    auto lastNonZeroBelow = [&](long limit) {
        long end = 1;
        for (long p = std::min(limit, a.Count()) - 1; p >= 0; --p)
            if (a[p] != 0) {
                end = std::max(p + 1, 1L);
                break;
            }
        return end;
    };
    long end = 0;
    // Looks for a test block already present in the user image. If there is one, the code is
    // measured below it, and the block together with words 4 to 7 must add up to 0 in 16 bits,
    // otherwise the image is refused.
    const long earlier = FirstMarker([&](long m) {
        return length - m >= 0 && a.AtByte(length - m) == 0x3600 && a.AtByte(length - m + 2) == 0x8000;
    });
    if (earlier) {
        const long from = nu - earlier / 2;
        end = lastNonZeroBelow(from);
        unsigned sum = 0;
        for (long p = 4; p <= 7; ++p)
            sum += a[p];
        for (long p = from; p < nu; ++p)
            sum += a[p];
        if (sum & 0xFFFF) {
            Say("Error : Unknown code, because format error !!!");
            return 0;
        }
    } else {
        end = lastNonZeroBelow(nu - reserved);
    }
    // The size from the QL3 header, in words, replaces the measured end, but may not be smaller:
    // 0x20 stated against 0x30 measured is an error. The minimum of 8 covers words 0 to 7.
    if (userSize != 0) {
        userSize = std::max(userSize, 8L);
        if (userSize < end) {
            Say("Error : The USER_SIZE of format has some question !!!");
            return 0;
        }
        end = userSize;
    }
    if (end >= nt) {
        Say("Error : User use too much space, can't fill test-code !!!");
        return 0;
    }

    // Must come before optionWord and the tail are read, so that both see the replaced word.
    if (haveOverride)
        a.Set(nu - 1, static_cast<uint16_t>(overrideWord));
    const uint16_t optionWord = a[nu - 1];
    {
        uint8_t tail[kQl3TailSize] = {};
        for (long i = 0; i < static_cast<long>(kQl3TailSize); ++i)
            if (length - 8 + i >= 0)
                tail[i] = bytesA[static_cast<std::size_t>(length - 8 + i)];
        // The tail has to be taken before the option words are moved below, as that step may clear
        // word nu - 1.
        ToolReadQl3Tail(tail);
    }
    // With nu = 4096, nt = 8192 and 16 reserved words, words 4080 to 4095 are copied to 8176 to
    // 8191.
    if (ChipAttributes::AsmFormat >= 2) {
        for (long k = 1; k <= reserved; ++k)
            a.Set(nt - k, a[nu - k]);
    } else {
        // Clear first, then store: when nu equals nt both lines address the same word, and the
        // reverse order would wipe the options.
        a.Set(nu - 1, 0);
        a.Set(nt - 1, optionWord);
    }

    const bool mask = ChipAttributes::PgmType == 0;
    const bool wideOptions = g_CodeOptions.layout == 2;
    if (mask) {
        // The gap after the user's code must hold the whole test block; h is in bytes, so a block
        // of 256 needs 128 words.
        if (nt - end < h / 2) {
            Say("Error : User use too much space, can't fill test-code !!!");
            return 0;
        }
        // Words 4 to 7 end up equal to the test file's in each case. The first conflict warns
        // once, overwrites the rest and leaves the loop.
        for (long p = 4; p <= 7; ++p) {
            if (a[p] == 0) {
                a.Set(p, b[p]);
            } else if (a[p] != b[p]) {
                Say("Warning : Test code will overwrite at 4..7 !!!", kMbIconInformation);
                for (long q = p; q <= 7; ++q)
                    a.Set(q, b[q]);
                break;
            }
        }
        // Stops short of the last four words, which in the narrow layout hold the balance, a zero,
        // the code's byte sum and the option word.
        for (long p = end; p <= nt - 5; ++p)
            a.Set(p, b[p]);
        // Runs after words 4 to 7 are settled, because they belong to the summed code when end is
        // 8 or more.
        const long codeBytes = std::min(2 * end, static_cast<long>(bytesA.size()));
        a.Set(wideOptions ? nt - 9 : nt - 2, ToolByteSum(bytesA.data(), codeBytes, 0, codeBytes - 1) & 0xFF);
        if (g_CodeOptions.layout < 2)
            a.Set(nt - 3, 0);
        // The balance word makes words end to nt - 1 plus words 4 to 7 add up to 0 in 16 bits. It
        // is zeroed first so that its old content does not count: a sum of 0x12345 gives 0xDCBB.
        // Changing any of these words afterwards would break the sum.
        const long balance = wideOptions ? nt - 10 : nt - 4;
        a.Set(balance, 0);
        unsigned sum = 0;
        for (long p = end; p < nt; ++p)
            sum += a[p];
        for (long p = 4; p <= 7; ++p)
            sum += a[p];
        a.Set(balance, static_cast<uint16_t>(0x10000 - (sum & 0xFFFF)));
    }

    bool jump = false;
    // Matches words from 0x8000 to 0xBFFF. Finding none brings up a message but does not stop the
    // build.
    for (long p = 0; p <= 3; ++p)
        jump |= (a[p] & 0xC000) == 0x8000;
    if (!jump)
        Say("Error : At 0.. 3, no find JMP command !!!");
    for (long p = 0; p < end; ++p)
        if ((a[p] & 0xFF00) == 0x0D00) {
            Say("Notify : User use MOVC command !!!");
            break;
        }

    // Both sums cover the test file's length, which is what gets saved, not the possibly longer
    // buffer.
    const uint16_t epromSum =
        ToolEpromSum(bytesA.data(), testLength, ChipAttributes::NEW_CODEOPTION != 0, ChipAttributes::SmallCore != 0);
    unsigned wordSum = 0;
    for (long p = 0; p < nt; ++p)
        wordSum += a[p];

    // Up to 8 bytes, starting 16 before the end, follow "QL" until a zero byte. In a mask build
    // with an even length these are words nt - 8 to nt - 5, the last ones filled from the test
    // file.
    std::string cpu = "QL";
    for (long i = 0; i < 8; ++i) {
        const long at = testLength - 16 + i;
        const char c = at >= 0 ? static_cast<char>(bytesA[static_cast<std::size_t>(at)]) : '\0';
        if (c == '\0')
            break;
        cpu += c;
    }
    // The name is cut at the first space from index 7 on: "QLABCDE FG" becomes "QLABCDE". A space
    // further left is kept.
    for (std::size_t i = 7; i <= 9 && i < cpu.size(); ++i)
        if (cpu[i] == ' ') {
            cpu.resize(i);
            break;
        }
    if (icName.empty())
        icName = cpu;

    std::string options;
    ToolFormatOptionLines(icName, options);
    const std::string block =
        ToolFormat("\nB0BSET FWDRST   : %s\nB0XCH/POP +RETI : %s\n\nQUELT Sum       : %04X\nCode Option     : %04X\n"
               "EPROM Sum       : %04X\nROM Use         : %06X",
               FwdrstText(a, end, icName), RetiText(a, end), wordSum & 0xFFFF, static_cast<unsigned>(optionWord),
               static_cast<unsigned>(epromSum), static_cast<unsigned>(end));
    // The byte just behind the block's first two words.
    const long versionAt = 2 * nt - h + 4;
    const unsigned testVersion =
        versionAt >= 0 && versionAt < static_cast<long>(bytesA.size()) ? bytesA[static_cast<std::size_t>(versionAt)] : 0;
    AppMessageBox(ToolFormat("\nCPU is          : %s\n%s\n%s\nTest Ver.       : %04X : %s",
                         (mask ? cpu : icName).c_str(), options.c_str(), block.c_str(), testVersion, "Ok"),
                  kMbOk | kMbIconInformation);

    std::string savePath = AppPathChangeExtTo(path, ".BIN");
    if (!ToolUi().PromptSaveFile(kBinaryFileTemplate, savePath))
        return 0;
    // Saves testLength bytes, so a longer user image is cut to the test file's size.
    if (!ToolWriteOutput(savePath, bytesA.data(), static_cast<std::size_t>(testLength)))
        return 0;
    // Works on the .BIN just saved; the outcome of this step does not change the return value.
    if (!mask)
        ToolWriteTestPatternFiles(savePath, ChipAttributes::PgmType);
    return 1;
}

void ToolBuildTestImage()
{
    // The dialog starts from a copy of the last image path, so cancelling changes nothing here.
    std::string path = g_LastImagePath;
    if (!ToolUi().BrowseFile(kToolOpenReportTitle, kToolOpenReportFilter, path))
        return;
    ToolBuildTestImageFrom(path);
}
