// A picture saved as a PNG file, so that a person can look at what a test drew (the layers below the user
// interface have no image library). 8-bit RGB, the image data in stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels 0xRRGGBB, rows top to bottom. False when the file cannot be written.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
