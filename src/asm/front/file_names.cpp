#include "asm/front/file_names.h"

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"
#include "platform/paths.h"

namespace {

// A name in double quotes: everything up to the closing quote, blanks included. False when the line or the
// input ends first.
bool ScanQuotedName(std::string& name)
{
    std::string text;
    AsmReadChar();
    while (g_Reader.curChar != '"') {
        if (g_Reader.curChar == 10 || g_Reader.curChar == 13 || g_Reader.curChar == -1)
            return false;
        text += static_cast<char>(g_Reader.curChar);
        AsmReadChar();
    }
    AsmReadChar();
    if (text.empty())
        return false;
    name = AsmExpandProgramPrefix(text);
    return true;
}

}  // namespace

bool AsmScanFileNameWord(std::string& name)
{
    // Sources written for other tools commonly quote their file names.
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    if (g_Reader.curChar == '"')
        return ScanQuotedName(name);
    if (AsmScanName(kScanWord)) {
        if (!g_NameStart || *g_NameStart == '\0')
            return false;
        name = AsmExpandProgramPrefix(g_NameStart);
        return true;
    }
    // The name scanner gives back a '/' that starts no comment as a token of its own, with the character after it
    // current. Followed directly by a word, that '/' begins a path from the root.
    if (!AsmTokenIsChar('/'))
        return false;
    const int next = g_Reader.curChar;
    if (next == 10 || next == 13 || next == -1 || next == ',' || next == ';' ||
        (AsmCharClass(next) & (kCharBlank | kCharBracket)))
        return false;
    if (!AsmScanName(kScanWord) || !g_NameStart)
        return false;
    name = std::string("/") + g_NameStart;
    return true;
}

bool AsmScanFileName(std::string& name)
{
    if (!AsmScanFileNameWord(name)) {
        AsmFatal(msg::Source_Error);
        return false;
    }
    return true;
}

std::string AsmExpandProgramPrefix(const std::string& name)
{
    if (name.size() >= 2 && name[0] == '$' && name[1] == ':')
        return AppProgramRelPath(std::string_view(name).substr(2));
    return name;
}

uint32_t AsmRegisterSourceFile(const std::string& path)
{
    for (size_t i = 0; i < g_AsmSourceFiles.size(); ++i)
        if (AsciiEqualNoCase(g_AsmSourceFiles[i], path))
            return static_cast<uint32_t>(i);
    g_AsmSourceFiles.push_back(path);
    return static_cast<uint32_t>(g_AsmSourceFiles.size() - 1);
}
