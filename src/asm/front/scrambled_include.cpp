#include "asm/front/scrambled_include.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/paths.h"

namespace {

// A stored line decoded: groups of 8 characters become bytes; the line end passes through.
std::string DecodeLine(const std::string& stored)
{
    std::string out;
    size_t bits = 0;
    int byte = 0;
    for (char ch : stored) {
        if (ch == '\r' || ch == '\n') {
            out.push_back(ch);
            continue;
        }
        byte |= (AsmHexDigitValue(static_cast<unsigned char>(ch)) & 1) << bits;
        if (++bits == 8) {
            out.push_back(static_cast<char>(byte));
            bits = 0;
            byte = 0;
        }
    }
    return out;
}

}  // namespace

std::string_view AsmLineFirstWord(std::string_view line)
{
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    size_t end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '\n')
        ++end;
    return line.substr(start, end - start);
}

int AsmHexDigitValue(int c)
{
    const int value = AsciiHexDigit(c);
    return value < 0 ? 0 : value;
}

void AsmRotateLineRight(std::string& line, uint64_t n)
{
    if (line.size() < 4)
        return;
    const size_t m = line.size() - 2;
    const size_t k = static_cast<size_t>(n % m);
    std::rotate(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(m - k),
                line.begin() + static_cast<std::ptrdiff_t>(m));
}

namespace {

// Whether ".EnCode" appears anywhere in the bytes, in any letter case and with the carriage returns left out (as
// the lines are read): a file without it has no scrambled block, which spares the usual plain description its
// split into lines.
bool MentionsEncode(const uint8_t* data, size_t size)
{
    constexpr std::string_view kRest = "ENCODE";
    const uint8_t* const end = data + size;
    for (const uint8_t* p = data; p < end;) {
        const auto* dot = static_cast<const uint8_t*>(std::memchr(p, '.', static_cast<size_t>(end - p)));
        if (dot == nullptr)
            return false;
        p = dot + 1;
        size_t matched = 0;
        for (const uint8_t* q = p; q < end && matched < kRest.size(); ++q) {
            if (*q == '\r')
                continue;
            if (AsciiToUpper(static_cast<char>(*q)) != kRest[matched])
                break;
            ++matched;
        }
        if (matched == kRest.size())
            return true;
    }
    return false;
}

}  // namespace

bool AsmDecodeScrambledText(const uint8_t* data, size_t size, std::string* plain)
{
    if (!MentionsEncode(data, size))
        return false;
    // Lines with CR LF ends (CR bytes dropped); a last line without LF stays as it is.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\r')
            continue;
        if (c == '\n') {
            line += "\r\n";
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line.push_back(c);
    }
    if (!line.empty())
        lines.push_back(std::move(line));

    std::string out;
    bool inBlock = false;
    bool found = false;
    uint64_t n = 0;
    for (std::string& l : lines) {
        const std::string_view word = AsmLineFirstWord(l);
        if (!inBlock && AsciiEqualNoCase(word, ".EnCode")) {
            inBlock = true;
            found = true;
            n = 1;
            out += l;
            continue;
        }
        if (inBlock && AsciiEqualNoCase(word, ".NoEnCode")) {
            inBlock = false;
            out += l;
            continue;
        }
        if (!inBlock) {
            out += l;
            continue;
        }
        ++n;
        AsmRotateLineRight(l, n % l.size());
        out += DecodeLine(l);
    }
    if (!found || out.empty())
        return false;
    *plain = std::move(out);
    return true;
}

bool AsmDecodeScrambledFile(const std::string& path, std::string* plain)
{
    const std::optional<std::string> bytes = ReadWholeFile(AppFindFileNoCase(path).value_or(path));
    return bytes && AsmDecodeScrambledSource(path, *bytes, plain);
}

bool AsmDecodeScrambledSource(const std::string&, std::string_view text, std::string* plain)
{
    return AsmDecodeScrambledText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), plain);
}

std::string AsmScrambleLine(const std::string& plain, uint32_t n)
{
    std::string content;
    for (unsigned char b : plain)
        for (int bit = 0; bit < 8; ++bit)
            content.push_back(((b >> bit) & 1) ? '1' : '0');
    const size_t length = content.size() + 2;  // with the line end
    const size_t m = content.size();
    if (length >= 4) {
        const size_t k = (n % length) % m;
        std::rotate(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(k), content.end());
    }
    return content;
}
