#include "editor/line_reader.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Splits a stream of bytes that arrives in pieces. An unfinished line is held back and joined with what follows;
// a CR that ends one piece claims a LF that starts the next.
class LineSplitter {
public:
    LineSplitter(EditLineSink sink, void* user) : m_sink(sink), m_user(user) {}

    void Feed(const char* data, size_t size)
    {
        size_t i = 0;
        if (m_skipLf && size != 0) {
            if (data[0] == '\n')
                i = 1;
            m_skipLf = false;
        }
        size_t start = i;
        while (i < size) {
            const char c = data[i];
            if (c != '\r' && c != '\n') {
                ++i;
                continue;
            }
            Deliver(data + start, i - start);
            ++i;
            if (c == '\r') {
                if (i < size) {
                    if (data[i] == '\n')
                        ++i;
                } else {
                    m_skipLf = true;
                }
            }
            start = i;
        }
        if (start < size)
            m_held.append(data + start, size - start);
    }

    void Finish()
    {
        if (!m_held.empty()) {
            m_sink(m_held.data(), m_held.size(), m_user);
            m_held.clear();
        }
    }

private:
    void Deliver(const char* text, size_t length)
    {
        if (m_held.empty()) {
            m_sink(text, length, m_user);
            return;
        }
        m_held.append(text, length);
        m_sink(m_held.data(), m_held.size(), m_user);
        m_held.clear();
    }

    EditLineSink m_sink;
    void* m_user;
    std::string m_held;
    bool m_skipLf = false;
};

}  // namespace

bool EditReadTextLines(std::FILE* file, const uint8_t* keyOrBuffer, uint32_t startOrLength, EditLineSink sink,
                       void* user)
{
    if (sink == nullptr)
        return false;
    LineSplitter splitter(sink, user);
    if (file == nullptr) {
        if (keyOrBuffer != nullptr && startOrLength != 0)
            splitter.Feed(reinterpret_cast<const char*>(keyOrBuffer), startOrLength);
        splitter.Finish();
        return true;
    }
    ScrKey key;
    if (keyOrBuffer != nullptr)
        std::memcpy(key.bytes, keyOrBuffer, kScrKeySize);
    std::vector<uint8_t> block(kEditReadBlockSize);
    uint64_t position = startOrLength;
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got != 0) {
            if (keyOrBuffer != nullptr)
                ScrApplyKeystream(key, position, block.data(), got);
            position += got;
            splitter.Feed(reinterpret_cast<const char*>(block.data()), got);
        }
        if (got == 0)
            break;
    }
    const bool ok = std::ferror(file) == 0;
    splitter.Finish();
    return ok;
}

bool EditReadFileLines(std::FILE* file, EditLineSink sink, void* user)
{
    return EditReadTextLines(file, nullptr, 0, sink, user);
}
