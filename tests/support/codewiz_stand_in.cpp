// A stand-in for the code generator, for the source view's tests. It reads "codewiz_mode.txt" beside the program:
// the first line names what to do, the second the shared block's name. The modes:
//   nop   writes "NOP\r\n" and its end byte into the block
//   none  writes nothing
//   fill  fills all 4096 bytes with 'A', without an end byte
//   hang  writes its process id into "codewiz.pid" beside the program, then waits until it is killed
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "stand_in_folder.h"

int main()
{
    const std::string folder = StandInFolder();
    if (folder.empty())
        return 2;

    std::ifstream in(folder + "codewiz_mode.txt");
    std::string mode, name;
    std::getline(in, mode);
    std::getline(in, name);
    if (mode == "hang") {
        std::ofstream(folder + "codewiz.pid.tmp") << ::getpid() << '\n';
        ::rename((folder + "codewiz.pid.tmp").c_str(), (folder + "codewiz.pid").c_str());
        for (;;)
            ::pause();
    }
    if (mode == "none")
        return 0;

    const int fd = ::shm_open(name.c_str(), O_RDWR, 0);
    if (fd < 0)
        return 3;
    void* view = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return 4;
    auto* block = static_cast<char*>(view);
    if (mode == "nop")
        std::memcpy(block, "NOP\r\n", 6);
    else if (mode == "fill")
        std::memset(block, 'A', 4096);
    ::munmap(view, 4096);
    return 0;
}
