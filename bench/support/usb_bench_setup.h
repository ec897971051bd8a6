// What the USB benchmarks share: a 64K-word image of a fixed pattern, and a settings file of their own that names
// the USB device ids (the one that was in use is put back at the end of the scope).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "chip/program_image.h"
#include "platform/profile.h"
#include "platform/settings_files.h"

constexpr uint32_t kUsbBenchWords = 0x10000;

// Fills the image; false (and the benchmark skipped) when there is none.
inline bool UsbBenchFillImage(benchmark::State& state)
{
    if (!(ImgImageReady() || ImgAllocateImage())) {
        state.SkipWithError("no image");
        return false;
    }
    for (uint32_t i = 0; i < kUsbBenchWords; ++i)
        g_CodeWords[i] = static_cast<uint16_t>(i * 40503u ^ 0x9E37);
    return true;
}

class UsbBenchSettings {
public:
    UsbBenchSettings(const char* folder, const char* key, const char* value) : saved_(g_IdeIn2Path)
    {
        const std::string dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::create_directories(dir);
        g_IdeIn2Path = dir + "/K7ASM.IN2";
        ProfileWriteString(g_IdeIn2Path, "ICE", key, value);
    }
    ~UsbBenchSettings() { g_IdeIn2Path = saved_; }
    UsbBenchSettings(const UsbBenchSettings&) = delete;
    UsbBenchSettings& operator=(const UsbBenchSettings&) = delete;

private:
    std::string saved_;
};
