/*
 * Looks for a text inside one line, forwards or backwards, by trying start positions one after
 * another. The forward search jumps between positions with NextFirstByte, while the backward one
 * steps down through them; both leave the verdict on a position to IsCandidate, which checks the
 * word edges and then the bytes. Nothing is kept between calls, so a caller goes on with a search
 * by passing a new start or end.
 */
#include "editor/find_match.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned char Fold(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Reads text.size() bytes from `at`, so at + text.size() must not exceed line.size(); both
// searches bound `at` that way.
bool BytesMatchAt(std::string_view line, size_t at, std::string_view text, bool matchCase)
{
    if (matchCase)
        return std::memcmp(line.data() + at, text.data(), text.size()) == 0;
    for (size_t k = 0; k < text.size(); ++k)
        if (Fold(static_cast<unsigned char>(line[at + k])) != Fold(static_cast<unsigned char>(text[k])))
            return false;
    return true;
}

bool IsCandidate(std::string_view line, size_t at, std::string_view text, EditMatchOptions options)
{
    if (options.wholeWord) {
        if (at > 0 && EditIsSearchWordChar(static_cast<unsigned char>(line[at - 1])))
            return false;
        const size_t end = at + text.size();
        if (end < line.size() && EditIsSearchWordChar(static_cast<unsigned char>(line[end])))
            return false;
    }
    return BytesMatchAt(line, at, text, options.matchCase);
}

// The next position at or after `at` whose first byte can start a match (memchr for the one or two spellings).
size_t NextFirstByte(std::string_view line, size_t at, size_t last, unsigned char first, bool matchCase)
{
    const unsigned char upper = Fold(first);
    const unsigned char lower = upper >= 'A' && upper <= 'Z' ? static_cast<unsigned char>(upper - 'A' + 'a') : upper;
    if (matchCase || upper == lower) {
        // `last` is itself a valid start, hence the + 1: with at 2 and last 5 the four bytes 2 to
        // 5 are searched.
        const void* p = std::memchr(line.data() + at, first, last + 1 - at);
        return p ? static_cast<size_t>(static_cast<const char*>(p) - line.data()) : std::string_view::npos;
    }
    for (; at <= last; ++at) {
        const unsigned char c = static_cast<unsigned char>(line[at]);
        if (c == upper || c == lower)
            return at;
    }
    return std::string_view::npos;
}

}  // namespace

bool EditIsSearchWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '#' || c == '`' || c == '$' || c == '.' || c == '\'' || c == '"';
}

int EditFindInLine(std::string_view line, std::string_view text, int from, EditMatchOptions options)
{
    if (text.empty() || text.size() > line.size() || from < 0)
        return -1;
    // The last start at which the text still fits: 10 bytes of line and 3 of text give 7. The size
    // check above keeps this from wrapping.
    const size_t last = line.size() - text.size();
    const unsigned char first = static_cast<unsigned char>(text[0]);
    for (size_t at = static_cast<size_t>(from); at <= last; ++at) {
        at = NextFirstByte(line, at, last, first, options.matchCase);
        if (at == std::string_view::npos)
            return -1;
        if (IsCandidate(line, at, text, options))
            return static_cast<int>(at);
    }
    return -1;
}

int EditFindInLineBackward(std::string_view line, std::string_view text, int endLimit, EditMatchOptions options)
{
    if (text.empty() || endLimit < static_cast<int>(text.size()))
        return -1;
    const size_t limit = std::min(static_cast<size_t>(endLimit), line.size());
    if (limit < text.size())
        return -1;
    // Testing before the decrement lets the unsigned index reach 0 and stop there: limit 5 and a
    // text of 2 bytes try 3, 2, 1, 0.
    for (size_t at = limit - text.size() + 1; at-- > 0;)
        if (IsCandidate(line, at, text, options))
            return static_cast<int>(at);
    return -1;
}
