#include "tools/image_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "chip/ql3_header.h"
#include "platform/message_box.h"
#include "platform/paths.h"

const char* const kToolOpenImageTitle = "Open .BIN / .QL3 file";
const char* const kToolOpenImageFilter = "BIN File (*.bin;*.ql3)|*.bin;*.ql3||";
const char* const kToolOpenReportTitle = "Open .BIN / .MSK / .QL3 file";
const char* const kToolOpenReportFilter = "BIN File (*.bin;*.msk;*.ql3)|*.bin;*.msk;*.ql3||";

bool ToolIsQl3(const std::string& path)
{
    return AppPathHasExt(path, {".QL3"}) != 0;
}

bool ToolIsMsk(const std::string& path)
{
    return AppPathHasExt(path, {".MSK"}) != 0;
}

std::optional<ByteVector> ToolReadFile(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(AppOpenRegularFile(path, "rb"), std::fclose);
    if (!f)
        return std::nullopt;
    ByteVector bytes;
    uint8_t chunk[65536];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk)
            break;
    }
    if (std::ferror(f.get()))
        return std::nullopt;
    return bytes;
}

std::optional<ByteVector> ToolReadInput(const std::string& path)
{
    auto bytes = ToolReadFile(path);
    if (!bytes)
        AppMessageBox("Can't open the file " + path + " !!!", kMbOk | kMbIconQuestion);
    return bytes;
}

std::optional<ByteVector> ToolCodeBytes(const std::string& path, const ByteVector& file)
{
    if (!ToolIsQl3(path))
        return file;
    if (file.size() < kQl3HeaderSize) {
        AppMessageBox("The file format is unknown !!!", kMbOk | kMbIconQuestion);
        return std::nullopt;
    }
    return ByteVector(file.begin() + kQl3HeaderSize, file.end());
}

bool ToolWriteOutput(const std::string& path, const void* data, std::size_t size)
{
    AtomicFileWriter writer(path, AtomicSync::kReplaceOnly);
    if (writer.Open() && writer.Write(data, size) && writer.Commit())
        return true;
    AppMessageBox("Can't create the file " + path + " !!!", kMbOk | kMbIconQuestion);
    return false;
}

uint16_t ToolByteSum(const uint8_t* bytes, long count, long from, long to)
{
    unsigned sum = 0;
    for (long i = std::max(from, 0L); i <= to && i < count; ++i)
        sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

uint16_t ToolEpromSum(const uint8_t* bytes, long count, bool newCodeOption, bool smallCore)
{
    unsigned sum = ToolByteSum(bytes, count, 0, count - 1);
    if (newCodeOption) {
        sum -= ToolByteSum(bytes, count, count - 32, count - 9);
        if (smallCore)
            sum -= ToolByteSum(bytes, count, count - 128, count - 33);
    }
    return static_cast<uint16_t>(sum);
}

std::string ToolFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}
