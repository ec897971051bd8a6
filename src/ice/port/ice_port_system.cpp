#include "ice/port/ice_port_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace {

int SysOpen(const char* path, int flags) { return ::open(path, flags | O_CLOEXEC); }
int SysIoctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
long SysRead(int fd, void* data, size_t size) { return ::read(fd, data, size); }
long SysWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SysClose(int fd) { return ::close(fd); }

bool SysReadText(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The kernel's files are a line or two; anything larger is not one of them.
    constexpr size_t kMaxText = 4096;
    text->clear();
    char c;
    while (text->size() < kMaxText && in.get(c))
        text->push_back(c);
    return !in.bad();
}

int SysIoperm(unsigned long from, unsigned long count, int on)
{
#if defined(__x86_64__) || defined(__i386__)
    return ::ioperm(from, count, on);
#else
    errno = ENOSYS;
    return -1;
#endif
}

// The signal that interrupts a blocked claim. Its handler does nothing: the point is the ioctl's EINTR, which the
// handler gets because it is installed without SA_RESTART. It stays installed, so that a signal still under way
// when the timer is deleted finds a handler and not the default action.
int InterruptSignal() { return SIGRTMIN + 2; }

void OnInterrupt(int) {}

void InstallInterruptHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(InterruptSignal(), &action, nullptr);
    });
}

}  // namespace

const IcePortSystem k_IcePortSystemCalls = {SysOpen, SysIoctl, SysRead, SysWrite, SysClose, SysReadText, SysIoperm};
IcePortSystem g_IcePortSystem = k_IcePortSystemCalls;

int IceIoctlWithin(int fd, unsigned long request, void* arg, int milliseconds)
{
    InstallInterruptHandler();
    // The timer signals this thread only: another thread's system call must not see the interruption.
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = InterruptSignal();
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    timer_t timer;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return g_IcePortSystem.ioctl(fd, request, arg);
    itimerspec when = {};
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timer_settime(timer, 0, &when, nullptr);
    const int result = g_IcePortSystem.ioctl(fd, request, arg);
    const int error = errno;
    timer_delete(timer);
    errno = error;
    return result;
}
