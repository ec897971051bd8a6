// The protected source format (.SCR): a 48-byte header followed by the source text, each byte of which is
// XORed with a keystream that depends on its file offset. The editor writes such files and the assembler reads
// them; both use this codec.
//
// Header (little-endian):
//   0  u32  magic 0x0102FE04
//   4  u32  bitwise complement of the dword at offset 28 (written, never checked)
//   8  u32  A = check value XOR B
//   12 u32  B (random)
//   16 32   key material (random)
// Key dword i = material dword i XOR (A XOR B). The byte at file offset p (48 for the first body byte) is stored
// XORed with key[p & 31] and with ((p >> 1) & 0xFF). The XOR is its own inverse, so one routine both enciphers
// and deciphers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr uint32_t kScrMagic = 0x0102FE04u;
constexpr size_t kScrHeaderSize = 48;
constexpr size_t kScrKeySize = 32;
constexpr uint32_t kScrKeyOffset = 16;  // the key material
constexpr uint32_t kScrWordsOffset = 8;  // A and B

struct ScrHeader {
    uint32_t magic = kScrMagic;
    uint32_t guard = 0;  // ~dword at offset 28
    uint32_t a = 0;
    uint32_t b = 0;
    uint8_t material[kScrKeySize] = {};

    // A XOR B: the password check value the editor compares; 0 never appears in a file the editor accepts.
    uint32_t CheckValue() const { return a ^ b; }
};

struct ScrKey {
    uint8_t bytes[kScrKeySize] = {};
};

enum class ScrStatus {
    Ok,
    Truncated,  // fewer than 48 bytes
    BadMagic,   // the first dword is not the magic
};

// Reads a header from the first bytes of a file. Only the size and the magic are checked (the guard word is not).
ScrStatus ScrReadHeader(const uint8_t* data, size_t size, ScrHeader* header);
// Writes the 48 header bytes.
void ScrWriteHeader(const ScrHeader& header, uint8_t out[kScrHeaderSize]);

// The key: each little-endian dword of the material XORed with the check value.
ScrKey ScrDeriveKey(const uint8_t material[kScrKeySize], uint32_t checkValue);
// The key a reader uses: the header's material with A XOR B.
ScrKey ScrKeyFromWords(const uint8_t material[kScrKeySize], uint32_t a, uint32_t b);

// XORs `count` bytes that stand at file offset `offset` onward with the keystream (enciphers and deciphers).
void ScrApplyKeystream(const ScrKey& key, uint64_t offset, uint8_t* data, size_t count);

// A 16-bit random value source; the editor seeds it from the time, tests pass a fixed sequence.
using ScrRandom16 = std::function<uint16_t()>;

// A header for a check value: bytes 12-47 from 18 random 16-bit values, then the guard and A.
ScrHeader ScrMakeHeader(uint32_t checkValue, const ScrRandom16& random16);

// Enciphers a whole file: header plus body. A check value of 0 means a plain file and is refused (false).
bool ScrEncode(const uint8_t* body, size_t size, uint32_t checkValue, const ScrRandom16& random16,
               std::vector<uint8_t>* file);
// Deciphers a whole file after validating its header and size. `header` may be null.
ScrStatus ScrDecode(const uint8_t* file, size_t size, std::vector<uint8_t>* body, ScrHeader* header = nullptr);
