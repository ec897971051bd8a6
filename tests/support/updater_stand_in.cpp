// A stand-in for the live-update program, for the launcher's tests: each run appends one line to
// "updater_calls.txt" beside the program, holding its argument count and then each argument after a '|'. The line
// goes out in one append, so runs that overlap never mix their lines.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "stand_in_folder.h"

int main(int argc, char** argv)
{
    const std::string folder = StandInFolder();
    if (folder.empty())
        return 2;

    std::string line = std::to_string(argc - 1);
    for (int i = 1; i < argc; ++i)
        line += std::string("|") + argv[i];
    line += '\n';

    const int fd = ::open((folder + "updater_calls.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return 3;
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? 0 : 4;
}
