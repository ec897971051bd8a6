#include "tools/image_file.h"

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
