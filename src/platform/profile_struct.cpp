/*
 * Turns a block of bytes into hexadecimal text with a trailing sum and back, and keeps that text
 * under one profile key. Writing encodes first and hands the text to ProfileWriteString; reading
 * fetches the text and decodes it into a scratch buffer, so the caller's memory changes only after
 * the digits and the sum have passed.
 */
#include "platform/profile_struct.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ascii.h"
#include "platform/profile.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendByte(std::string& text, uint8_t byte)
{
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::string ProfileEncodeStruct(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(2 * size + 2);
    // The sum wraps at 256: the bytes FF 02 add up to 0x101, keep 01 and give "FF0201".
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        AppendByte(text, bytes[i]);
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    AppendByte(text, sum);
    return text;
}

bool ProfileDecodeStruct(std::string_view text, void* data, std::size_t size)
{
    // The halved length is compared first because 2 * size + 2 can wrap: the largest size_t would
    // give 0 and match an empty text.
    if (size > (text.size() / 2) || text.size() != 2 * size + 2)
        return false;
    std::vector<uint8_t> bytes(size + 1);
    for (std::size_t i = 0; i <= size; ++i) {
        const int high = AsciiHexDigit(text[2 * i]);
        const int low = AsciiHexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    if (sum != bytes[size])
        return false;
    if (size != 0)
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), static_cast<uint8_t*>(data));
    return true;
}

bool ProfileWriteStruct(const std::string& file, std::string_view section, std::string_view key, const void* data,
                        std::size_t size)
{
    const std::string keyText(key);
    // Null deletes whatever the size; an empty block needs a non-null pointer and is stored as
    // "00".
    if (data == nullptr)
        return ProfileWriteString(file, section, keyText.c_str(), nullptr);
    const std::string value = ProfileEncodeStruct(data, size);
    return ProfileWriteString(file, section, keyText.c_str(), value.c_str());
}

bool ProfileGetStruct(const std::string& file, std::string_view section, std::string_view key, void* data,
                      std::size_t size)
{
    // A missing key reads as the empty text, which is no block.
    return ProfileDecodeStruct(ProfileGetString(file, section, key), data, size);
}
