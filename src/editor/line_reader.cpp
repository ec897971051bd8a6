/*
 * Cuts text into lines and hands them one by one to a callback, whether it comes from a memory
 * buffer or from a file read in blocks, with the keystream applied first when a key is given.
 * LineSplitter carries over what a block boundary can cut apart: the start of an unfinished line,
 * and a CR whose LF may open the next block. Blocks are fed in order, then Finish flushes the
 * rest, and Ends is read only after that because Finish sets the flag for a final line end. A
 * separate helper turns line ends into LF without the splitter.
 */
#include "editor/line_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Splits a stream of bytes that arrives in pieces. An unfinished line is held back and joined with what follows;
// a CR that ends one piece claims a LF that starts the next.
class LineSplitter {
public:
    LineSplitter(EditLineSink sink, void* user) : m_sink(sink), m_user(user) {}

    // For "a\r" followed by "\nb", the first piece delivers "a", records "\r" as the first line
    // end and leaves it open; the second skips its LF, corrects the record to "\r\n" and holds "b"
    // until Finish.
    void Feed(const char* data, size_t size)
    {
        if (size == 0)
            return;
        m_lastWasEnd = data[size - 1] == '\r' || data[size - 1] == '\n';
        size_t i = 0;
        if (m_skipLf) {
            if (data[0] == '\n') {
                i = 1;
                if (m_firstEndOpen)
                    m_ends.first = "\r\n";
            }
            m_skipLf = false;
        }
        // Only the byte right after the CR can complete it, so the chance is gone once a piece
        // with any bytes has come in.
        m_firstEndOpen = false;
        size_t start = i;
        // The next CR and the next LF, each searched for again only once it lies behind.
        auto find = [&](char c, size_t from) {
            const void* at = std::memchr(data + from, c, size - from);
            return at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - data) : size;
        };
        size_t nextCr = find('\r', i);
        size_t nextLf = find('\n', i);
        while (i < size) {
            // A position found ahead is kept until it is passed, so a piece with LF ends alone is
            // searched for a CR once, not once per line.
            if (nextCr < i)
                nextCr = find('\r', i);
            if (nextLf < i)
                nextLf = find('\n', i);
            i = std::min(nextCr, nextLf);
            if (i == size)
                break;
            const char c = data[i];
            Deliver(data + start, i - start);
            ++i;
            const bool first = !m_sawEnd;
            m_sawEnd = true;
            if (first)
                m_ends.first = c == '\r' ? "\r" : "\n";
            if (c == '\r') {
                if (i < size) {
                    if (data[i] == '\n') {
                        ++i;
                        if (first)
                            m_ends.first = "\r\n";
                    }
                } else {
                    m_skipLf = true;
                    m_firstEndOpen = first;  // a LF that starts the next piece completes it
                }
            }
            start = i;
        }
        // When the piece closes with a line end nothing is held, which is why a final line end
        // yields no extra empty line. Appending lets one line span several pieces.
        if (start < size)
            m_held.append(data + start, size - start);
    }

    void Finish()
    {
        if (!m_held.empty()) {
            m_sink(m_held.data(), m_held.size(), m_user);
            m_held.clear();
        }
        m_ends.last = m_lastWasEnd;
    }

    const EditLineEnds& Ends() const { return m_ends; }

private:
    void Deliver(const char* text, size_t length)
    {
        // A line that lies within one piece goes to the sink straight from the caller's buffer,
        // uncopied; a blank line arrives with length 0.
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
    EditLineEnds m_ends;
    bool m_sawEnd = false;        // a line end has been seen
    bool m_firstEndOpen = false;  // the first line end is a CR that ended the last piece
    bool m_lastWasEnd = false;    // the last byte fed was a CR or a LF
};

}  // namespace

bool EditReadTextLines(std::FILE* file, const uint8_t* keyOrBuffer, uint32_t startOrLength, EditLineSink sink,
                       void* user, EditLineEnds* ends)
{
    if (sink == nullptr)
        return false;
    LineSplitter splitter(sink, user);
    if (file == nullptr) {
        if (keyOrBuffer != nullptr && startOrLength != 0)
            splitter.Feed(reinterpret_cast<const char*>(keyOrBuffer), startOrLength);
        splitter.Finish();
        if (ends)
            *ends = splitter.Ends();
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
            // The offset must run on across blocks because the block size is no multiple of 32:
            // starting at 48 (key byte 16), a full first block puts the second at 65583, which is
            // key byte 15.
            position += got;
            splitter.Feed(reinterpret_cast<const char*>(block.data()), got);
        }
        if (got == 0)
            break;
    }
    // A short block does not end the loop, only a read of nothing does, and ferror then tells a
    // failure from the end of the file. Even after a failure the held rest is delivered as a line.
    const bool ok = std::ferror(file) == 0;
    splitter.Finish();
    if (ends)
        *ends = splitter.Ends();
    return ok;
}

std::string EditTextWithLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        // "a\r\nb\rc" becomes "a\nb\nc": the CR is written as LF and swallows a LF right behind
        // it.
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

bool EditReadFileLines(std::FILE* file, EditLineSink sink, void* user)
{
    return EditReadTextLines(file, nullptr, 0, sink, user);
}
