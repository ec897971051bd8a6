// Loaded into a windowed program with LD_PRELOAD: at the program's first image sent to the X server (the first
// paint of any of its windows reaching the screen) it notes how long the program has run and ends it.
//
// The line it appends to K7_OPEN_OUT (standard error when unset):
//   first_image via=<call> wall_ms=<since K7_OPEN_T0> cpu_ms=<user+system> minor_faults=<n> major_faults=<n>
// K7_OPEN_T0 is the wall clock (CLOCK_REALTIME, nanoseconds) that the launcher reads just before it starts the
// program, so that the time includes loading the program and its libraries. K7_OPEN_NTH=<n> waits for the n-th
// image rather than the first; K7_OPEN_KEEP=1 lets the program run on.
//
// The program does not link the X client library itself (the toolkit loads it as a plugin), so each call is found
// in that library when first made.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int g_images = 0;

void* RealCall(const char* library, const char* name)
{
    if (void* call = dlsym(RTLD_NEXT, name))
        return call;
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        handle = dlopen(library, RTLD_LAZY);
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

double Ms(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

void NoteImage(const char* via)
{
    const char* nth = std::getenv("K7_OPEN_NTH");
    if (++g_images < (nth != nullptr ? std::atoi(nth) : 1))
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const char* t0 = std::getenv("K7_OPEN_T0");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const char* out = std::getenv("K7_OPEN_OUT");
    FILE* file = out != nullptr ? std::fopen(out, "a") : stderr;
    if (file != nullptr) {
        std::fprintf(file, "first_image via=%s wall_ms=%.1f cpu_ms=%.1f minor_faults=%ld major_faults=%ld\n", via,
                     t0 != nullptr ? static_cast<double>(nowNs - std::atoll(t0)) / 1e6 : -1.0,
                     Ms(usage.ru_utime) + Ms(usage.ru_stime), usage.ru_minflt, usage.ru_majflt);
        if (file != stderr)
            std::fclose(file);
    }
    if (std::getenv("K7_OPEN_KEEP") == nullptr)
        _exit(0);
}

struct Cookie {
    unsigned int sequence;
};

// Calls the library's own `name` with the hook's arguments (of the same types), then notes the image.
template <class... Args>
Cookie Forward(const char* library, const char* name, void*& real, Args... args)
{
    if (real == nullptr)
        real = RealCall(library, name);
    const Cookie cookie = reinterpret_cast<Cookie (*)(Args...)>(real)(args...);
    NoteImage(name);
    return cookie;
}

}  // namespace

// The X client library's calls that send an image, with its parameter lists (the connection as an opaque pointer).
extern "C" {

__attribute__((visibility("default"))) Cookie xcb_put_image(void* c, std::uint8_t format, std::uint32_t drawable,
                                                             std::uint32_t gc, std::uint16_t width,
                                                             std::uint16_t height, std::int16_t x, std::int16_t y,
                                                             std::uint8_t leftPad, std::uint8_t depth,
                                                             std::uint32_t length, const std::uint8_t* data)
{
    static void* real;
    return Forward("libxcb.so.1", "xcb_put_image", real, c, format, drawable, gc, width, height, x, y, leftPad, depth,
                   length, data);
}

__attribute__((visibility("default"))) Cookie xcb_put_image_checked(void* c, std::uint8_t format,
                                                                     std::uint32_t drawable, std::uint32_t gc,
                                                                     std::uint16_t width, std::uint16_t height,
                                                                     std::int16_t x, std::int16_t y,
                                                                     std::uint8_t leftPad, std::uint8_t depth,
                                                                     std::uint32_t length, const std::uint8_t* data)
{
    static void* real;
    return Forward("libxcb.so.1", "xcb_put_image_checked", real, c, format, drawable, gc, width, height, x, y,
                   leftPad, depth, length, data);
}

// The shared-memory form, which the toolkit uses when the server offers it.
__attribute__((visibility("default"))) Cookie xcb_shm_put_image(
    void* c, std::uint32_t drawable, std::uint32_t gc, std::uint16_t totalWidth, std::uint16_t totalHeight,
    std::uint16_t srcX, std::uint16_t srcY, std::uint16_t srcWidth, std::uint16_t srcHeight, std::int16_t dstX,
    std::int16_t dstY, std::uint8_t depth, std::uint8_t format, std::uint8_t sendEvent, std::uint32_t segment,
    std::uint32_t offset)
{
    static void* real;
    return Forward("libxcb-shm.so.0", "xcb_shm_put_image", real, c, drawable, gc, totalWidth, totalHeight, srcX, srcY,
                   srcWidth, srcHeight, dstX, dstY, depth, format, sendEvent, segment, offset);
}

}  // extern "C"
