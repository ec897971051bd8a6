// The protected source format (.SCR). A file that decodes gives back its own bytes when its header is written
// again and its body enciphered again with the same key; the assembler's enciphered reader reads from it exactly
// the characters that the plain reader reads from the decoded body up to its first 0xFF byte (the end of a
// protected file). In the other direction, any bytes encoded as a body decode to themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/front/listing.h"
#include "asm/front/reader.h"
#include "asm/base/scr_format.h"
#include "fuzz_env.h"

namespace {

// Every character the reader delivers from the file (line ends as 10), from its first to the end of input.
std::vector<int> ReadAll(const std::string& path, long offset, bool enciphered)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(f != nullptr, "the file just written can be opened");
    std::fseek(f, offset, SEEK_SET);
    AsmResetInputState();
    g_ReaderHooks = AsmReaderHooks{};
    g_Listing.state = 0;
    g_Reader.pendingOriginLine = 1;
    g_Reader.pendingOriginFile = 0;
    FUZZ_CHECK(AsmPushOrPopFileFrame(enciphered ? 1 : 0, f), "the reader takes the file");
    std::vector<int> chars;
    // Never more characters than bytes (a CR LF pair is one), plus the end.
    for (long limit = 0; limit < 1 << 20; ++limit) {
        AsmReadChar();
        chars.push_back(g_Reader.curChar);
        if (g_Reader.curChar == -1)
            break;
    }
    FUZZ_CHECK(chars.back() == -1, "the reader reaches the end of the file");
    AsmPushOrPopFileFrame(0, nullptr);
    AsmResetInputState();
    std::fclose(f);
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();

    std::vector<uint8_t> body;
    ScrHeader header;
    const ScrStatus status = ScrDecode(data, size, &body, &header);
    if (size < kScrHeaderSize) {
        FUZZ_CHECK(status == ScrStatus::Truncated, "a file shorter than its header is truncated");
    } else if ((data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24) != kScrMagic) {
        FUZZ_CHECK(status == ScrStatus::BadMagic, "a file without the magic is refused");
    } else {
        FUZZ_CHECK(status == ScrStatus::Ok, "a file with a header and the magic decodes");
        FUZZ_CHECK(body.size() == size - kScrHeaderSize, "the body is everything after the header");
        uint8_t again[kScrHeaderSize];
        ScrWriteHeader(header, again);
        FUZZ_CHECK(std::equal(again, again + kScrHeaderSize, data), "the header is written back as it was read");
        std::vector<uint8_t> cipher = body;
        ScrApplyKeystream(ScrKeyFromWords(header.material, header.a, header.b), kScrHeaderSize, cipher.data(),
                          cipher.size());
        FUZZ_CHECK(std::equal(cipher.begin(), cipher.end(), data + kScrHeaderSize), "the body enciphers back");

        // The enciphered reader against the plain reader of the decoded text.
        const std::string scr = env.work + "S.SCR";
        fuzz::WriteFile(scr, std::string_view(reinterpret_cast<const char*>(data), size));
        std::string plain(body.begin(), body.end());
        plain = plain.substr(0, plain.find('\xFF'));
        const std::string asmPath = env.work + "S.ASM";
        fuzz::WriteFile(asmPath, plain);
        FUZZ_CHECK(ReadAll(scr, kScrHeaderSize, true) == ReadAll(asmPath, 0, false),
                   "a protected file reads as its decoded text up to its first 0xFF");
    }

    // Encoding: any bytes as a body, with a fixed sequence for the random header words.
    uint16_t r = static_cast<uint16_t>(size);
    std::vector<uint8_t> file;
    const uint32_t check = 0x5A5A1234u;
    FUZZ_CHECK(ScrEncode(data, size, check, [&] { return r = static_cast<uint16_t>(r * 31 + 7); }, &file),
               "a body encodes");
    std::vector<uint8_t> decoded;
    ScrHeader made;
    FUZZ_CHECK(ScrDecode(file.data(), file.size(), &decoded, &made) == ScrStatus::Ok, "an encoded file decodes");
    FUZZ_CHECK(decoded == std::vector<uint8_t>(data, data + size), "an encoded body decodes to itself");
    FUZZ_CHECK(made.CheckValue() == check, "the header keeps the check value");
    return 0;
}
