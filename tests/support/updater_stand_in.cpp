// A stand-in for the live-update program, for the launcher's tests: each run appends one line to
// "updater_calls.txt" beside the program, holding its argument count and then each argument after a '|'. The line
// goes out in one append, so runs that overlap never mix their lines.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<char> exe(4096);
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0)
        return 2;
    std::string folder(exe.data(), static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);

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
