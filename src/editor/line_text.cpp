/*
 * Holds the bytes of one line in one of two ways: borrowed, pointing into memory that someone else
 * keeps alive, or owned, in a heap block made of a 4-byte capacity, the bytes and a closing NUL.
 * The kOwned bit in m_size tells which, and only owned blocks are freed. Insertions and
 * assignments of a view lead to replace, which has Own provide a private block before any byte
 * changes. The + and << operators only read the line, through its view.
 */
#include "editor/line_text.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

// A released line points here, so it needs no heap block and its m_data can still be read.
const char LineText::kEmpty[1] = {'\0'};

LineText::LineText(LineText&& other) noexcept : m_data(other.m_data), m_size(other.m_size)
{
    // The source has to let go of the block, or two lines would free it. Borrowed text stays
    // borrowed after the move.
    other.m_data = kEmpty;
    other.m_size = 0;
}

LineText& LineText::operator=(const LineText& other)
{
    if (this != &other)
        assign(other.view());
    return *this;
}

LineText& LineText::operator=(LineText&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = kEmpty;
        other.m_size = 0;
    }
    return *this;
}

// Copies nothing: the caller keeps the bytes alive and unchanged for as long as the line refers to
// them. They need no closing NUL.
LineText LineText::Borrow(const char* text, std::size_t length)
{
    if (length > kSizeMask - 1)
        throw std::length_error("line too long");
    LineText line;
    if (length != 0) {
        line.m_data = text;
        line.m_size = static_cast<uint32_t>(length);
    }
    return line;
}

// Valid for an owned line only; borrowed text and kEmpty have no capacity word in front of them.
uint32_t LineText::Capacity() const
{
    uint32_t capacity;
    std::memcpy(&capacity, m_data - sizeof capacity, sizeof capacity);
    return capacity;
}

void LineText::Release() noexcept
{
    if (Owned())
        delete[] (m_data - sizeof(uint32_t));
    m_data = kEmpty;
    m_size = 0;
}

// `text` must not lie in this line's own block, which Own may free before the copy. A length of 0
// leaves the line as it is.
void LineText::Assign(const char* text, std::size_t length)
{
    if (length == 0)
        return;
    Own(length);
    std::memcpy(const_cast<char*>(m_data), text, length);
    SetSize(length);
    const_cast<char*>(m_data)[length] = '\0';
}

void LineText::Own(std::size_t capacity)
{
    if (capacity > kSizeMask - 1)
        throw std::length_error("line too long");
    const bool owned = Owned();
    if (owned && capacity <= Capacity())
        return;
    // An owned block at least doubles, so that typing does not reallocate at each character:
    // needing 12 with a capacity of 11 gives 22. The minimum of 11 makes a 16-byte block with the
    // capacity word and the NUL.
    std::size_t grown = owned ? std::max<std::size_t>(capacity, std::size_t{Capacity()} * 2) : capacity;
    grown = std::min<std::size_t>(std::max<std::size_t>(grown, 11), kSizeMask - 1);
    char* block = new char[sizeof(uint32_t) + grown + 1];
    const uint32_t stored = static_cast<uint32_t>(grown);
    std::memcpy(block, &stored, sizeof stored);
    char* bytes = block + sizeof(uint32_t);
    const std::size_t n = size();
    std::memcpy(bytes, m_data, n);
    bytes[n] = '\0';
    if (owned)
        delete[] (m_data - sizeof(uint32_t));
    m_data = bytes;
    m_size = static_cast<uint32_t>(n) | kOwned;
}

LineText& LineText::assign(std::string_view text)
{
    return replace(0, npos, text);
}

LineText& LineText::assign(std::size_t count, char c)
{
    clear();
    return insert(0, count, c);
}

LineText& LineText::replace(std::size_t pos, std::size_t n, std::string_view text)
{
    const std::size_t old = size();
    if (pos > old)
        throw std::out_of_range("LineText::replace");
    // A count of npos is cut here to mean "up to the end"; the check above keeps old - pos from
    // wrapping.
    n = std::min(n, old - pos);
    if (n == 0 && text.empty())
        return *this;
    // The text may lie in this line's own bytes, which growing or moving would spoil: take it aside first.
    std::string aside;
    if (!text.empty() && text.data() >= m_data && text.data() <= m_data + old) {
        aside.assign(text);
        text = aside;
    }
    const std::size_t grown = old - n + text.size();
    if (grown == 0) {
        Release();
        return *this;
    }
    Own(grown);
    char* bytes = const_cast<char*>(m_data);
    // The tail moves before the new text goes in, which would otherwise overwrite it: replacing 2
    // bytes at 1 of "abcdef" with "WXYZ" shifts "def" from 3 to 5 and gives "aWXYZdef".
    std::memmove(bytes + pos + text.size(), bytes + pos + n, old - pos - n);
    if (!text.empty())
        std::memcpy(bytes + pos, text.data(), text.size());
    SetSize(grown);
    bytes[grown] = '\0';
    return *this;
}

LineText& LineText::insert(std::size_t pos, std::size_t count, char c)
{
    return replace(pos, 0, std::string(count, c));
}

void LineText::resize(std::size_t count, char c)
{
    if (count <= size())
        erase(count);
    else
        append(count - size(), c);
}

char& LineText::at_mutable(std::size_t i)
{
    // Borrowed text is copied first, so the write never reaches the lender's memory. i must be
    // below size(), and the reference lasts only until the block is replaced or released.
    Own(size());
    return const_cast<char*>(m_data)[i];
}

std::string operator+(const LineText& a, std::string_view b)
{
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a.view()).append(b);
    return out;
}

std::string operator+(std::string_view a, const LineText& b)
{
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b.view());
    return out;
}

std::string operator+(const LineText& a, const std::string& b)
{
    return a + std::string_view(b);
}

std::string operator+(const std::string& a, const LineText& b)
{
    return std::string_view(a) + b;
}

std::string operator+(const LineText& a, const char* b)
{
    // b must be a NUL-terminated string, not null, since the view measures its length.
    return a + std::string_view(b);
}

std::string operator+(const char* a, const LineText& b)
{
    return std::string_view(a) + b;
}

std::string operator+(const LineText& a, char b)
{
    return a + std::string_view(&b, 1);
}

std::ostream& operator<<(std::ostream& out, const LineText& text)
{
    return out << text.view();
}
