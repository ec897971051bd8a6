// The operating-system calls through which the printer-port transports reach the port: the kernel's
// parallel-port device (open, ioctl, read, write, close), the text files that tell which device serves which port
// base, and the grant of the port instructions. The program uses the system's own calls; the tests install a fake
// kernel here, so that the code that talks to /dev/parportN runs unchanged against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IcePortSystem {
    int (*open)(const char* path, int flags);             // -1 with errno on failure
    int (*ioctl)(int fd, unsigned long request, void* arg);
    long (*read)(int fd, void* data, size_t size);
    long (*write)(int fd, const void* data, size_t size);
    int (*close)(int fd);
    // The whole text of a small file (the kernel's /proc files); false when it cannot be read.
    bool (*readText)(const char* path, std::string* text);
    // Grants (or takes back) the port instructions for `count` ports from `from`; 0 on success.
    int (*ioperm)(unsigned long from, unsigned long count, int on);
};

// The system's own calls.
extern const IcePortSystem k_IcePortSystemCalls;
// The calls in use (initially the system's).
extern IcePortSystem g_IcePortSystem;

// Runs ioctl(fd, request, arg) through g_IcePortSystem, interrupted after `milliseconds` when it blocks: the
// kernel blocks a claim for as long as another driver holds the port. Returns the ioctl's result; -1 with errno
// EINTR when the time ran out.
int IceIoctlWithin(int fd, unsigned long request, void* arg, int milliseconds);
