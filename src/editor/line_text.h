// The bytes of one line. A line as it was loaded borrows its text from the arena of its list (no block of its own
// for each of a large file's lines); the first change gives it a copy of its own. Reading works as with a string;
// the text is always followed by a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// Packed to 12 bytes, so that a line's record and its list node take 40 bytes rather than 48 (a large file has a
// great many of them).
#pragma pack(push, 4)
class LineText {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    LineText() noexcept = default;
    LineText(std::string_view text) { Assign(text.data(), text.size()); }
    LineText(const std::string& text) { Assign(text.data(), text.size()); }
    LineText(const char* text) : LineText(std::string_view(text)) {}
    // A copy owns its bytes, so that it may outlive the list it came from.
    LineText(const LineText& other) { Assign(other.m_data, other.m_size); }
    LineText(LineText&& other) noexcept;
    LineText& operator=(const LineText& other);
    LineText& operator=(LineText&& other) noexcept;
    ~LineText() { Release(); }

    // Text that stays where it is for as long as this line may point to it (a list's arena), with a NUL behind.
    static LineText Borrow(const char* text, std::size_t length);

    // ---- reading ----
    std::size_t size() const { return m_size & kSizeMask; }
    std::size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    const char* data() const { return m_data; }
    const char* c_str() const { return m_data; }
    std::string_view view() const { return {m_data, size()}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(m_data, size()); }
    const char& operator[](std::size_t i) const { return m_data[i]; }
    const char* begin() const { return m_data; }
    const char* end() const { return m_data + size(); }
    char front() const { return m_data[0]; }
    char back() const { return m_data[size() - 1]; }
    std::string substr(std::size_t pos = 0, std::size_t n = npos) const { return std::string(view().substr(pos, n)); }
    std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }
    std::size_t find(char c, std::size_t pos = 0) const { return view().find(c, pos); }
    std::size_t find(const char* s, std::size_t pos = 0) const { return view().find(s, pos); }
    std::size_t rfind(std::string_view s, std::size_t pos = npos) const { return view().rfind(s, pos); }
    std::size_t rfind(char c, std::size_t pos = npos) const { return view().rfind(c, pos); }
    std::size_t rfind(const char* s, std::size_t pos = npos) const { return view().rfind(s, pos); }
    std::size_t find_first_of(std::string_view s, std::size_t pos = 0) const { return view().find_first_of(s, pos); }
    std::size_t find_first_not_of(std::string_view s, std::size_t pos = 0) const
    {
        return view().find_first_not_of(s, pos);
    }
    std::size_t find_last_not_of(std::string_view s, std::size_t pos = npos) const
    {
        return view().find_last_not_of(s, pos);
    }
    int compare(std::string_view s) const { return view().compare(s); }
    int compare(std::size_t pos, std::size_t n, std::string_view s) const { return view().compare(pos, n, s); }

    // ---- changing ----
    LineText& operator=(std::string_view text) { return assign(text); }
    LineText& operator=(const std::string& text) { return assign(text); }
    LineText& operator=(const char* text) { return assign(std::string_view(text)); }
    LineText& assign(std::string_view text);
    LineText& assign(const char* text, std::size_t length) { return assign(std::string_view(text, length)); }
    LineText& assign(std::size_t count, char c);
    LineText& append(std::string_view text) { return replace(size(), 0, text); }
    LineText& append(const char* text, std::size_t length) { return append(std::string_view(text, length)); }
    LineText& append(std::size_t count, char c) { return insert(size(), count, c); }
    LineText& operator+=(std::string_view text) { return append(text); }
    LineText& operator+=(const std::string& text) { return append(text); }
    LineText& operator+=(const char* text) { return append(std::string_view(text)); }
    LineText& operator+=(char c) { return append(1, c); }
    void push_back(char c) { append(1, c); }
    void pop_back() { erase(size() - 1, 1); }
    LineText& insert(std::size_t pos, std::string_view text) { return replace(pos, 0, text); }
    LineText& insert(std::size_t pos, std::size_t count, char c);
    LineText& erase(std::size_t pos = 0, std::size_t n = npos) { return replace(pos, n, std::string_view()); }
    // Replaces up to n bytes from pos (pos at most size()) with the text, which may lie inside this line's own.
    LineText& replace(std::size_t pos, std::size_t n, std::string_view text);
    void clear() { erase(0, npos); }
    void resize(std::size_t size, char c = '\0');
    // A byte to write to (the line takes a copy of its own first).
    char& at_mutable(std::size_t i);

    friend bool operator==(const LineText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const LineText& a, const LineText& b) { return a.view() == b.view(); }
    friend bool operator==(const LineText& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend bool operator==(const LineText& a, const char* b) { return a.view() == std::string_view(b); }

private:
    // Set in m_size when the bytes are the line's own: a block from the heap whose first four bytes hold its
    // capacity (without the NUL), the text behind them.
    static constexpr uint32_t kOwned = 0x80000000u;
    static constexpr uint32_t kSizeMask = 0x7FFFFFFFu;

    void Assign(const char* text, std::size_t length);
    void Release() noexcept;
    bool Owned() const { return (m_size & kOwned) != 0; }
    uint32_t Capacity() const;
    // Makes the line's bytes its own with room for at least `capacity` bytes and the NUL.
    void Own(std::size_t capacity);
    void SetSize(std::size_t size) { m_size = static_cast<uint32_t>(size) | (m_size & kOwned); }

    static const char kEmpty[1];
    const char* m_data = kEmpty;
    uint32_t m_size = 0;
};
#pragma pack(pop)

std::string operator+(const LineText& a, std::string_view b);
std::string operator+(std::string_view a, const LineText& b);
std::string operator+(const LineText& a, const std::string& b);
std::string operator+(const std::string& a, const LineText& b);
std::string operator+(const LineText& a, const char* b);
std::string operator+(const char* a, const LineText& b);
std::string operator+(const LineText& a, char b);
std::ostream& operator<<(std::ostream& out, const LineText& text);
