// Binary blocks kept as one profile key (WritePrivateProfileStruct, GetPrivateProfileStruct): each byte as two
// upper-case hexadecimal digits, followed by a check byte, the low 8 bits of the sum of the bytes, written the
// same way. A block of n bytes is therefore a value of 2n + 2 digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The value text of a block.
std::string ProfileEncodeStruct(const void* data, std::size_t size);
// Decodes a value text into exactly `size` bytes: false (and `data` untouched) unless the text has 2 * size + 2
// hexadecimal digits (either letter case) and its check byte matches.
bool ProfileDecodeStruct(std::string_view text, void* data, std::size_t size);

// Stores the block under the key; data nullptr deletes the key. False when the file could not be written.
bool ProfileWriteStruct(const std::string& file, std::string_view section, std::string_view key, const void* data,
                        std::size_t size);
// Reads the key's block: false when the key is missing or its value is not a block of `size` bytes.
bool ProfileGetStruct(const std::string& file, std::string_view section, std::string_view key, void* data,
                      std::size_t size);
