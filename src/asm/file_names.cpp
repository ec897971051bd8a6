#include "asm/file_names.h"

#include "asm/asm_globals.h"
#include "asm/messages.h"
#include "asm/report.h"
#include "asm/tokenizer.h"
#include "platform/paths.h"

bool AsmScanFileNameWord(std::string& name)
{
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
    const int next = g_CurChar;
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
