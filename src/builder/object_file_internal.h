// What the module file's format, writer and reader share (object_file.cpp, object_file_write.cpp,
// object_file_read.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace objfile {

// A little-endian 32-bit word.
uint32_t LoadLE32(const uint8_t* p);
// The project folder with its trailing separator ("" without a project folder).
std::string ProjectFolder();

}  // namespace objfile
