/*
 * Makes a copy of a source file in which the lines between .EnCode and .NoEnCode are scrambled
 * while the rest, both directives included, stays readable. The file function reads the source
 * whole, passes it to the text function, and opens the target only once a block was found and the
 * target was compared with the source. Each failure there shows a message and returns false;
 * g_EncodeToolQuiet drops the message box but not the result.
 */
#include "asm/front/encode_tool.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "asm/front/scrambled_include.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/paths.h"

int g_EncodeToolQuiet = 0;

namespace {

bool ReadWholeFile(const std::string& path, std::string* text)
{
    std::FILE* f = AppOpenFileNoCase(path, "rb");
    if (f == nullptr)
        return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text->append(buffer, got);
    // fread returns 0 at the end of the file and on an error alike, so ferror decides; after an
    // error *text keeps the part already read.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // A target that does not exist yet gives false, so a new file passes the caller's check.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

int AsmMessageBoxQuiet(const std::string& text, unsigned type)
{
    if (g_EncodeToolQuiet)
        return static_cast<int>(type);
    return AppMessageBoxCaption(text, "QUElT", type);
}

bool AsmEncodeScrambledText(const std::string& text, std::string* scrambled)
{
    std::string out;
    bool inBlock = false;
    bool found = false;
    uint32_t n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool hasEnd = end != std::string::npos;
        if (!hasEnd)
            end = text.size();
        // The line without its CR bytes, as the decoder reads it.
        std::string line;
        line.reserve(end - start);
        for (size_t i = start; i < end; ++i)
            if (text[i] != '\r')
                line.push_back(text[i]);
        // After a last line without a line feed this is size + 1, which ends the loop.
        start = end + 1;

        const std::string_view word = AsmLineFirstWord(line);
        if (!inBlock && AsciiEqualNoCase(word, ".EnCode")) {
            inBlock = true;
            found = true;
            // The .EnCode line counts as 1, so the line after it is scrambled with 2, the next
            // with 3; every block starts over.
            n = 1;
        } else if (inBlock && AsciiEqualNoCase(word, ".NoEnCode")) {
            inBlock = false;
        } else if (inBlock) {
            // A scrambled line always has its line end: the rotation counts it.
            out += AsmScrambleLine(line, ++n);
            out += "\r\n";
            continue;
        }
        out += line;
        if (hasEnd)
            out += "\r\n";
    }
    if (!found)
        return false;
    *scrambled = std::move(out);
    return true;
}

bool AsmEncodeScrambledFile(const std::string& source, const std::string& target)
{
    std::string text;
    if (!ReadWholeFile(source, &text)) {
        AsmMessageBoxQuiet("Cannot open file " + source, kMbOk | kMbIconWarning);
        return false;
    }
    std::string scrambled;
    if (!AsmEncodeScrambledText(text, &scrambled)) {
        AsmMessageBoxQuiet("No .EnCode block in " + source, kMbOk | kMbIconWarning);
        return false;
    }
    // The plain text would be lost if its own file took the scrambled copy.
    if (SameFile(source, target)) {
        AsmMessageBoxQuiet("The scrambled copy of " + source + " needs a file of its own", kMbOk | kMbIconWarning);
        return false;
    }
    AtomicFileWriter writer(target);
    if (!writer.Open() || !writer.Write(scrambled) || !writer.Commit()) {
        writer.Abandon();
        AsmMessageBoxQuiet("Cannot write file " + target, kMbOk | kMbIconWarning);
        return false;
    }
    return true;
}
