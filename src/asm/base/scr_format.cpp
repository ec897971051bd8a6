/*
 * Turns a source body into a headered, XOR-enciphered byte image and back. Encoding draws a
 * header, writes it, copies the body behind it and enciphers that copy in place. Decoding checks
 * the header first, then rebuilds the same key from its words, so the file alone is enough to
 * recover the body. No state is kept between calls.
 */
#include "asm/base/scr_format.h"

#include <cstring>

namespace {

uint32_t GetLe32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

ScrStatus ScrReadHeader(const uint8_t* data, size_t size, ScrHeader* header)
{
    if (data == nullptr || size < kScrHeaderSize)
        return ScrStatus::Truncated;
    if (GetLe32(data) != kScrMagic)
        return ScrStatus::BadMagic;
    if (header != nullptr) {
        header->magic = kScrMagic;
        header->guard = GetLe32(data + 4);
        header->a = GetLe32(data + 8);
        header->b = GetLe32(data + 12);
        std::memcpy(header->material, data + kScrKeyOffset, kScrKeySize);
    }
    return ScrStatus::Ok;
}

void ScrWriteHeader(const ScrHeader& header, uint8_t out[kScrHeaderSize])
{
    PutLe32(out, header.magic);
    PutLe32(out + 4, header.guard);
    PutLe32(out + 8, header.a);
    PutLe32(out + 12, header.b);
    std::memcpy(out + kScrKeyOffset, header.material, kScrKeySize);
}

ScrKey ScrDeriveKey(const uint8_t material[kScrKeySize], uint32_t checkValue)
{
    ScrKey key;
    for (size_t i = 0; i < kScrKeySize; i += 4)
        PutLe32(key.bytes + i, GetLe32(material + i) ^ checkValue);
    return key;
}

ScrKey ScrKeyFromWords(const uint8_t material[kScrKeySize], uint32_t a, uint32_t b)
{
    return ScrDeriveKey(material, a ^ b);
}

void ScrApplyKeystream(const ScrKey& key, uint64_t offset, uint8_t* data, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // The position counts from the start of the file, not of the body: the first body byte, at
        // 48, takes key byte 16 and mask 24.
        const uint64_t p = offset + i;
        data[i] ^= static_cast<uint8_t>(key.bytes[p & 31] ^ ((p >> 1) & 0xFF));
    }
}

ScrHeader ScrMakeHeader(uint32_t checkValue, const ScrRandom16& random16)
{
    uint8_t raw[kScrHeaderSize] = {};
    for (size_t off = 12; off < kScrHeaderSize; off += 2) {
        // An empty source yields zeros, so B becomes 0 and A equals the check value.
        const uint16_t r = random16 ? random16() : 0;
        raw[off] = static_cast<uint8_t>(r);
        raw[off + 1] = static_cast<uint8_t>(r >> 8);
    }
    ScrHeader header;
    header.magic = kScrMagic;
    header.b = GetLe32(raw + 12);
    header.a = checkValue ^ header.b;
    // Offset 28 is byte 12 of the key material, so the guard follows the drawn bytes, not the
    // check value.
    header.guard = ~GetLe32(raw + 28);
    std::memcpy(header.material, raw + kScrKeyOffset, kScrKeySize);
    return header;
}

bool ScrEncode(const uint8_t* body, size_t size, uint32_t checkValue, const ScrRandom16& random16,
               std::vector<uint8_t>* file)
{
    // A null body is accepted only with size 0, which gives a bare header.
    if (file == nullptr || checkValue == 0 || (body == nullptr && size != 0))
        return false;
    const ScrHeader header = ScrMakeHeader(checkValue, random16);
    // This overwrites *file, so body must not point into it.
    file->assign(kScrHeaderSize + size, 0);
    ScrWriteHeader(header, file->data());
    if (size != 0)
        std::memcpy(file->data() + kScrHeaderSize, body, size);
    const ScrKey key = ScrDeriveKey(header.material, checkValue);
    ScrApplyKeystream(key, kScrHeaderSize, file->data() + kScrHeaderSize, size);
    return true;
}

ScrStatus ScrDecode(const uint8_t* file, size_t size, std::vector<uint8_t>* body, ScrHeader* header)
{
    ScrHeader h;
    const ScrStatus status = ScrReadHeader(file, size, &h);
    if (status != ScrStatus::Ok)
        return status;
    if (header != nullptr)
        *header = h;
    if (body != nullptr) {
        // The accepted header guarantees at least 48 bytes, so this range cannot run backwards;
        // exactly 48 gives an empty body.
        body->assign(file + kScrHeaderSize, file + size);
        ScrApplyKeystream(ScrKeyFromWords(h.material, h.a, h.b), kScrHeaderSize, body->data(), body->size());
    }
    return ScrStatus::Ok;
}
