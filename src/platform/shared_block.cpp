#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Opens the name exclusively, or the existing block when nobody holds its lock; -1 with `inUse` set when another
// holder has it, with `foreign` set when the existing block is not this user's alone.
int OpenLocked(const std::string& name, bool& inUse, bool& foreign)
{
    inUse = false;
    foreign = false;
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = ::shm_open(name.c_str(), O_RDWR | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // The names are one space for every user of the machine: a block that another user made (or that others may
    // read or write) would let them put text into this user's editor, or read it; it is not used.
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        foreign = true;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        inUse = true;
        return -1;
    }
    return fd;
}

}  // namespace

NamedSharedBlock::OpenResult NamedSharedBlock::Open(const std::string& name, std::size_t size)
{
    Close();
    bool inUse = false;
    bool foreign = false;
    const int fd = OpenLocked(name, inUse, foreign);
    if (fd < 0)
        return foreign ? OpenResult::Foreign : inUse ? OpenResult::InUse : OpenResult::CreateFailed;
    m_fd = fd;
    m_name = name;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        Close();
        return OpenResult::CreateFailed;
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        Close();
        return OpenResult::MapFailed;
    }
    m_data = static_cast<unsigned char*>(view);
    m_size = size;
    return OpenResult::Ok;
}

void NamedSharedBlock::Close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
    if (m_fd >= 0) {
        // The name goes while the lock is still held, so that no other instance takes over a block being removed.
        ::shm_unlink(m_name.c_str());
        ::close(m_fd);
    }
    m_fd = -1;
    m_name.clear();
}

std::string SharedBlockText(const unsigned char* data, std::size_t size)
{
    if (!data)
        return {};
    const void* end = std::memchr(data, 0, size);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - data) : size;
    return std::string(reinterpret_cast<const char*>(data), length);
}
