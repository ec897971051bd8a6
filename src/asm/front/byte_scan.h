// Finding the first of a few stop bytes in a run of bytes: every line of a source passes through such a scan (the
// skippers look for its end, the listing's flush for the end of each copied line), so the bytes are looked at
// sixteen at a time where the processor allows and eight at a time otherwise.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The number of bytes at the start of [begin, end) before the first byte equal to one of Stops; end - begin when
// there is none.
template <uint8_t... Stops>
inline uint32_t AsmBytesBefore(const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* p = begin;
#if defined(__SSE2__)
    auto stopMask = [](const uint8_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Stops))))), ...);
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    while (end - p >= 16) {
        if (const unsigned mask = stopMask(p); mask != 0)
            return static_cast<uint32_t>(p - begin) + static_cast<uint32_t>(std::countr_zero(mask));
        p += 16;
    }
    if (p < end && end - begin >= 16) {
        // The last sixteen bytes, of which those already looked at are left out of the mask.
        const unsigned mask = stopMask(end - 16) >> (16 - (end - p));
        return mask != 0 ? static_cast<uint32_t>(p - begin) + static_cast<uint32_t>(std::countr_zero(mask))
                         : static_cast<uint32_t>(end - begin);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: a byte equal to b becomes 0 in word ^ b, and a 0 byte is the lowest byte whose
        // top bit the test below sets (a borrow only ever reaches the bytes above it).
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            const uint64_t stops = (zeroBytes(word ^ (kOnes * Stops)) | ...);
            if (stops != 0)
                return static_cast<uint32_t>(p - begin) + static_cast<uint32_t>(std::countr_zero(stops) / 8);
            p += 8;
        }
    }
    while (p < end && ((*p != Stops) && ...))
        ++p;
    return static_cast<uint32_t>(p - begin);
}

// Where the run of spaces from p on ends (at end at the latest). Blanks in a source are mostly runs of spaces, which
// go eight at a time; the caller takes the tabs and other blanks of its own rules after them.
inline const uint8_t* AsmSpacesEnd(const uint8_t* p, const uint8_t* end)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kSpaces = 0x2020202020202020ull;
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (const uint64_t other = word ^ kSpaces; other != 0)
                return p + std::countr_zero(other) / 8;  // the first byte in memory is the lowest
            p += 8;
        }
    }
    while (p < end && *p == ' ')
        ++p;
    return p;
}
