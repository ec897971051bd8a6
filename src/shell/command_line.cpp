/*
 * Reads the argument list in two passes, the file first and then the mode, asking the file system
 * where an argument could be either a path or a switch.
 */
#include "shell/command_line.h"

#include <sys/stat.h>

#include "platform/ascii.h"

namespace {

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool AppArgIsSwitch(const std::string& arg)
{
    if (arg.size() < 2)
        return false;
    if (arg[0] == '-')
        return true;
    // "/tmp/x.asm" is a path by its second slash; "/a" is a switch unless something of that name
    // exists in the root directory.
    return arg[0] == '/' && arg.find('/', 1) == std::string::npos && !PathExists(arg);
}

CommandLine AppParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    for (const std::string& arg : args) {
        if (!AppArgIsSwitch(arg)) {
            cl.file = arg;
            break;
        }
    }
    if (cl.file.empty())
        return cl;
    for (const std::string& arg : args) {
        if (!AppArgIsSwitch(arg) || arg.size() != 2)
            continue;
        const char letter = AsciiToLower(arg[1]);
        if (letter == 'a' || letter == 'r') {
            cl.mode = letter;
            break;
        }
    }
    return cl;
}
