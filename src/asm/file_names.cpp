#include "asm/file_names.h"

#include "asm/asm_globals.h"
#include "asm/messages.h"
#include "asm/report.h"
#include "asm/tokenizer.h"
#include "platform/paths.h"

bool AsmScanFileName(std::string& name)
{
    if (!AsmScanFileWord(name)) {
        AsmFatal(msg::Source_Error);
        return false;
    }
    return true;
}

bool AsmScanFileWord(std::string& name)
{
    if (!AsmScanName(kScanWord) || !g_NameStart || *g_NameStart == '\0')
        return false;
    name = AsmExpandProgramPrefix(g_NameStart);
    return true;
}

std::string AsmExpandProgramPrefix(const std::string& name)
{
    if (name.size() >= 2 && name[0] == '$' && name[1] == ':')
        return AppProgramRelPath(std::string_view(name).substr(2));
    return name;
}
