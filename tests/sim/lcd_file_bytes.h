// Builds the bytes of an .LCD file field by field (little-endian), for the tests that compare or feed them.
#pragma once

#include <cstdint>
#include <string>

namespace lcdfile {

class Bytes {
public:
    Bytes& U8(uint8_t v, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_bytes += static_cast<char>(v);
        return *this;
    }
    Bytes& U16(uint16_t v)
    {
        m_bytes += static_cast<char>(v & 0xFF);
        m_bytes += static_cast<char>(v >> 8);
        return *this;
    }
    Bytes& U32(uint32_t v, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                m_bytes += static_cast<char>((v >> shift) & 0xFF);
        return *this;
    }
    Bytes& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    std::string str() const { return m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace lcdfile
