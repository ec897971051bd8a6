/*
 * Reads the tools' input files whole, cuts a program file's header off, writes their outputs and
 * does the sums and string formatting they share. A tool passes the picked path through
 * ToolReadInput, hands the bytes to ToolCodeBytes and gives its result to ToolWriteOutput or
 * ToolWriteOutputSet. Apart from ToolReadFile, these functions show their own failure message, so
 * a caller just stops on an empty optional or on false. No state is kept between calls.
 */
#include "tools/image_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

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

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Up to `limit` bytes of the stream; nothing when a read fails.
std::optional<ByteVector> ReadAtMost(std::FILE* f, std::size_t limit)
{
    ByteVector bytes;
    uint8_t chunk[65536];
    // A short read does not end the loop; only a read of 0 bytes or reaching the limit does. With
    // the limit of 1,048,577 that ToolReadInput passes, 16 full chunks give 1,048,576 bytes and
    // the next read asks for the single byte left.
    while (bytes.size() < limit) {
        const std::size_t n = std::fread(chunk, 1, std::min(sizeof chunk, limit - bytes.size()), f);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n == 0)
            break;
    }
    // fread returns 0 both at the end of the file and on an error, so the stream's error flag
    // decides; bytes read before an error are dropped rather than passed off as the whole file.
    if (std::ferror(f))
        return std::nullopt;
    return bytes;
}

void SayTooLarge(const std::string& path, std::uintmax_t size)
{
    AppMessageBox(ToolFormat("%s is too large (%ju bytes): the tools read files of at most %zu bytes !!!",
                             path.c_str(), size, kToolMaxInputBytes),
                  kMbOk | kMbIconQuestion);
}

}  // namespace

std::optional<ByteVector> ToolReadFile(const std::string& path)
{
    FilePtr f(AppOpenRegularFile(path, "rb"), std::fclose);
    if (!f)
        return std::nullopt;
    return ReadAtMost(f.get(), SIZE_MAX);
}

std::optional<ByteVector> ToolReadInput(const std::string& path, bool quietWhenUnreadable)
{
    FilePtr f(AppOpenRegularFile(path, "rb"), std::fclose);
    struct stat st {};
    // Stays empty when the open, the fstat or the read fails, so that all three end in the same
    // "Can't open" branch below.
    std::optional<ByteVector> bytes;
    if (f && fstat(fileno(f.get()), &st) == 0) {
        // The size is checked before anything is read: a file no program image could be is never loaded.
        if (static_cast<std::uintmax_t>(st.st_size) > kToolMaxInputBytes) {
            SayTooLarge(path, static_cast<std::uintmax_t>(st.st_size));
            return std::nullopt;
        }
        // One byte past the limit tells a file that grew since the check.
        bytes = ReadAtMost(f.get(), kToolMaxInputBytes + 1);
    }
    if (!bytes) {
        if (!quietWhenUnreadable)
            AppMessageBox("Can't open the file " + path + " !!!", kMbOk | kMbIconQuestion);
        return std::nullopt;
    }
    if (bytes->size() > kToolMaxInputBytes) {
        SayTooLarge(path, bytes->size());
        return std::nullopt;
    }
    if (bytes->empty()) {
        AppMessageBox(path + " is empty !!!", kMbOk | kMbIconQuestion);
        return std::nullopt;
    }
    return bytes;
}

// The extension alone decides whether a header is cut off; the header's content is not looked at
// here. A program file of exactly the header's size passes and gives an empty vector, so callers
// must cope with no code bytes.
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

bool ToolWriteOutputSet(const std::vector<ToolOutput>& outputs)
{
    // The writers stay alive until every output is complete. Returning early from the loop
    // destroys them all before any commit.
    std::vector<std::unique_ptr<AtomicFileWriter>> writers;
    for (const ToolOutput& output : outputs) {
        auto writer = std::make_unique<AtomicFileWriter>(output.path, AtomicSync::kReplaceOnly);
        // Flushed here, so that a full disk shows before any old file is replaced.
        if (!writer->Open() || !writer->Write(output.bytes) || std::fflush(writer->file()) != 0 ||
            std::ferror(writer->file())) {
            AppMessageBox("Can't create the file " + output.path + " !!!", kMbOk | kMbIconQuestion);
            return false;  // the temporaries written so far go with their writers
        }
        writers.push_back(std::move(writer));
    }
    std::vector<AtomicFileWriter*> set;
    for (const auto& writer : writers)
        set.push_back(writer.get());
    // An index into set, which has the same order as outputs; it is used only when CommitSet
    // fails.
    std::size_t failed = 0;
    if (AtomicFileWriter::CommitSet(set, &failed))
        return true;
    // An old file that could not be put back is not lost: the message says where it stays.
    std::string text = "Can't create the file " + set[failed]->path() + " !!!";
    for (const AtomicFileWriter* writer : set)
        if (!writer->keptOld().empty())
            text += "\nThe old content of " + writer->path() + " is kept in " + writer->keptOld() + ".";
    AppMessageBox(text, kMbOk | kMbIconQuestion);
    return false;
}

uint16_t ToolByteSum(const uint8_t* bytes, long count, long from, long to)
{
    unsigned sum = 0;
    // Both ends are clamped to the image: with count 100, from -28 and to 67, bytes 0 to 67 are
    // added. A range that lies outside the image, or whose end comes before its start, gives 0.
    for (long i = std::max(from, 0L); i <= to && i < count; ++i)
        sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

uint16_t ToolEpromSum(const uint8_t* bytes, long count, bool newCodeOption, bool smallCore)
{
    unsigned sum = ToolByteSum(bytes, count, 0, count - 1);
    if (newCodeOption) {
        // In an image of 256 bytes this takes out bytes 224 to 247, and the small core also loses
        // 128 to 223; the last 8 bytes stay in the sum. The partial sums are already cut to 16
        // bits, so the difference may wrap below zero, but its low 16 bits are still right.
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
    // The measuring call uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    // The extra byte is for the terminator, which lands on the string's own. After a formatting
    // error the string has length 0 and only that terminator is written.
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}
