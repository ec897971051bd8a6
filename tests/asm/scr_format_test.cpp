/*
 * Checks the encoder and decoder of a protected source format against files assembled byte by byte
 * in the test. BuildProtectedFile is the reference: its output is fed to ScrDecode and compared
 * with what ScrEncode produces, so an error shared by both codec directions would still show.
 * Other tests cover the round trip, rejected input and the offset-dependent keystream. Random
 * words are passed in as a callable, which makes the encoder's output repeatable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/scr_format.h"

namespace {

// Everything below is built from the format's description alone, without the codec's helpers: little-endian
// dwords, key dword i = material dword i XOR check value, body byte at offset p XORed with key[p & 31] and with
// (p >> 1) & 0xFF.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Le32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The header takes 48 bytes: magic at 0, guard at 4, a at 8, b at 12 and the material at 16 to 47.
// The enciphered text follows.
std::vector<uint8_t> BuildProtectedFile(const std::string& text, uint32_t check, uint32_t b,
                                        const uint8_t material[32])
{
    std::vector<uint8_t> file(48 + text.size(), 0);
    PutLe32(file, 0, 0x0102FE04u);
    for (int i = 0; i < 32; ++i)
        file[16 + i] = material[i];
    // File offset 28 is byte 12 of the material, so the material must already be copied when the
    // guard is computed from it.
    PutLe32(file, 4, ~Le32(file.data() + 28));
    // Storing check ^ b next to b lets a reader recover the check value as a ^ b.
    PutLe32(file, 8, check ^ b);
    PutLe32(file, 12, b);
    uint8_t key[32];
    for (int i = 0; i < 8; ++i) {
        const uint32_t k = Le32(material + 4 * i) ^ check;
        key[4 * i] = static_cast<uint8_t>(k);
        key[4 * i + 1] = static_cast<uint8_t>(k >> 8);
        key[4 * i + 2] = static_cast<uint8_t>(k >> 16);
        key[4 * i + 3] = static_cast<uint8_t>(k >> 24);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t p = 48 + i;
        // The offset counts from the start of the file, not of the text. The first character has p
        // = 48, so it is XORed with key[16] and with 24; the character at i = 16 has p = 64 and
        // uses key[0] and 32.
        file[p] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) ^ key[p & 31] ^ ((p >> 1) & 0xFF));
    }
    return file;
}

TEST(ScrFormat, DecodesAFileBuiltFromTheLayout)
{
    uint8_t material[32];
    for (int i = 0; i < 32; ++i)
        material[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::string text = "; protected\r\n\tMOV A, #0x55\r\nLOOP:\tJMP LOOP\r\n";
    const std::vector<uint8_t> file = BuildProtectedFile(text, 0x12345678u, 0x0BADF00Du, material);

    ScrHeader header;
    std::vector<uint8_t> body;
    ASSERT_EQ(ScrDecode(file.data(), file.size(), &body, &header), ScrStatus::Ok);
    EXPECT_EQ(std::string(body.begin(), body.end()), text);
    EXPECT_EQ(header.magic, 0x0102FE04u);
    EXPECT_EQ(header.b, 0x0BADF00Du);
    EXPECT_EQ(header.a, 0x12345678u ^ 0x0BADF00Du);
    EXPECT_EQ(header.CheckValue(), 0x12345678u);
    EXPECT_EQ(header.guard, ~Le32(material + 12));
    EXPECT_EQ(0, std::memcmp(header.material, material, 32));
}

TEST(ScrFormat, EncodeLaysOutHeaderFromTheRandomValuesAndEnciphersTheBody)
{
    // 18 random 16-bit values fill bytes 12..47 in order.
    uint16_t next = 0x1357;
    std::vector<uint16_t> drawn;
    auto random16 = [&] {
        // The first value is 0x1357 * 5 + 0x2B1 = 0x6364, so file bytes 12 and 13 must be 64 63.
        next = static_cast<uint16_t>(next * 5 + 0x2B1);
        drawn.push_back(next);
        return next;
    };
    const uint32_t check = 0xCAFE0042u;
    const std::string text = "NOP\r\nRET";
    std::vector<uint8_t> file;
    ASSERT_TRUE(ScrEncode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), check, random16, &file));
    ASSERT_EQ(drawn.size(), 18u);
    ASSERT_EQ(file.size(), 48u + text.size());

    std::vector<uint8_t> raw(48, 0);
    for (size_t i = 0; i < drawn.size(); ++i) {
        raw[12 + 2 * i] = static_cast<uint8_t>(drawn[i]);
        raw[13 + 2 * i] = static_cast<uint8_t>(drawn[i] >> 8);
    }
    // The first two draws form b and the other sixteen form the 32 material bytes. The draws are
    // recorded in order, so the reference file can be rebuilt from them and compared whole.
    const std::vector<uint8_t> expected = BuildProtectedFile(text, check, Le32(raw.data() + 12), raw.data() + 16);
    EXPECT_EQ(file, expected);
}

TEST(ScrFormat, RoundTripsEveryByteValue)
{
    // The step of 31 is odd, so 256 consecutive bytes take every value once. At 600 bytes the body
    // also passes file offset 512, where (p >> 1) & 0xFF wraps to 0.
    std::vector<uint8_t> body(600);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 31 + 5);
    uint16_t r = 1;
    std::vector<uint8_t> file;
    ASSERT_TRUE(ScrEncode(body.data(), body.size(), 0xFFFFFFFFu, [&] { return r = static_cast<uint16_t>(r * 75 + 74); },
                          &file));
    std::vector<uint8_t> back;
    ASSERT_EQ(ScrDecode(file.data(), file.size(), &back), ScrStatus::Ok);
    EXPECT_EQ(back, body);
    // The keystream depends on the offset: the same plain byte at different offsets is stored differently.
    EXPECT_NE(std::vector<uint8_t>(file.begin() + 48, file.end()), body);
}

TEST(ScrFormat, RejectsShortOrForeignHeaders)
{
    const uint8_t material[32] = {};
    std::vector<uint8_t> file = BuildProtectedFile("X", 7, 3, material);
    // The three bytes are a marker: a failed decode must leave them in place, while a header
    // without a body must empty the vector.
    std::vector<uint8_t> body{1, 2, 3};

    struct Case {
        const char* what;
        size_t size;
        bool breakMagic;
        ScrStatus expected;
    } cases[] = {
        {"empty", 0, false, ScrStatus::Truncated},
        {"one byte short of the header", 47, false, ScrStatus::Truncated},
        {"header without a body", 48, false, ScrStatus::Ok},
        {"foreign magic", 49, true, ScrStatus::BadMagic},
    };
    for (const Case& c : cases) {
        // The reference file is 49 bytes long, a header and one character, so size 49 is the
        // complete file and the altered magic is the sole reason for that rejection.
        std::vector<uint8_t> bytes(file.begin(), file.begin() + static_cast<long>(c.size));
        if (c.breakMagic)
            bytes[0] ^= 0x01;
        // Set again for each case because the successful one empties the vector.
        body = {1, 2, 3};
        EXPECT_EQ(ScrDecode(bytes.data(), bytes.size(), &body), c.expected) << c.what;
        if (c.expected == ScrStatus::Ok)
            EXPECT_TRUE(body.empty()) << c.what;
        else
            EXPECT_EQ(body, (std::vector<uint8_t>{1, 2, 3})) << c.what << ": output left alone";
    }
    EXPECT_EQ(ScrDecode(nullptr, 100, &body), ScrStatus::Truncated);
}

TEST(ScrFormat, GuardWordIsNotCheckedOnReading)
{
    const uint8_t material[32] = {9, 8, 7};
    std::vector<uint8_t> file = BuildProtectedFile("AB", 0x55, 0x66, material);
    // Byte 4 belongs to the guard dword. The key depends on a, b and the material, so the text
    // still decodes to "AB".
    file[4] ^= 0xFF;
    std::vector<uint8_t> body;
    ASSERT_EQ(ScrDecode(file.data(), file.size(), &body), ScrStatus::Ok);
    EXPECT_EQ(std::string(body.begin(), body.end()), "AB");
}

TEST(ScrFormat, CheckValueZeroMeansPlainAndIsRefused)
{
    std::vector<uint8_t> file{42};
    const uint8_t byte = 'A';
    EXPECT_FALSE(ScrEncode(&byte, 1, 0, [] { return uint16_t{1}; }, &file));
    // The check value 5 is acceptable here, so the refusal comes from the null output pointer.
    EXPECT_FALSE(ScrEncode(&byte, 1, 5, [] { return uint16_t{1}; }, nullptr));
}

TEST(ScrFormat, KeystreamIsItsOwnInverseAtAnyOffset)
{
    uint8_t material[32];
    for (int i = 0; i < 32; ++i)
        material[i] = static_cast<uint8_t>(0xA0 + i);
    // 0x1111 ^ 0x2222 is 0x3333, so building the key from the two header words must match deriving
    // it from the check value directly.
    const ScrKey key = ScrKeyFromWords(material, 0x1111, 0x2222);
    EXPECT_EQ(0, std::memcmp(key.bytes, ScrDeriveKey(material, 0x3333).bytes, 32));
    // Deciphering a slice that starts mid-file uses the slice's own offsets.
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> whole = data;
    ScrApplyKeystream(key, 48, whole.data(), whole.size());
    std::vector<uint8_t> tail(whole.begin() + 37, whole.end());
    // The tail starts at file offset 85, which selects key[21] and the value 42. Passing 48 again
    // would start at key[16] with 24 and not restore the data.
    ScrApplyKeystream(key, 48 + 37, tail.data(), tail.size());
    EXPECT_EQ(tail, std::vector<uint8_t>(data.begin() + 37, data.end()));
}

}  // namespace
