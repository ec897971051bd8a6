// What every file tool shares: the kinds of input image told apart by the extension, the whole input read at
// once, the code bytes after a program file's header, and an output written whole (to a temporary file renamed
// over the old one) with a failure reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ByteVector = std::vector<uint8_t>;

// The title and filter of the conversions' file dialog, and of the report's and the test image's.
extern const char* const kToolOpenImageTitle;
extern const char* const kToolOpenImageFilter;
extern const char* const kToolOpenReportTitle;
extern const char* const kToolOpenReportFilter;

bool ToolIsQl3(const std::string& path);
bool ToolIsMsk(const std::string& path);

// The largest input file the image tools read: a program image is at most 65,536 words (128 KiB) after a program
// file's 256-byte header; eight times that leaves room for padded images while every output of the largest input
// (ten text bytes per byte for the test patterns) stays a few MB and every conversion takes well under a second.
inline constexpr std::size_t kToolMaxInputBytes = 1024 * 1024;

// The file's bytes; nothing when it cannot be opened or read (no message).
std::optional<ByteVector> ToolReadFile(const std::string& path);
// The bytes of an image tool's input: nothing after "Can't open the file %s !!!" (question icon) when it cannot be
// read, unless quiet. Whether quiet or not, an input larger than kToolMaxInputBytes is refused before it is read
// ("%s is too large ..."), and an empty one gives "%s is empty !!!": nothing is written from either.
std::optional<ByteVector> ToolReadInput(const std::string& path, bool quietWhenUnreadable = false);
// The code bytes of an input: after the 256-byte header of a program file, the whole of any other file. Nothing,
// after "The file format is unknown !!!", for a program file shorter than its header.
std::optional<ByteVector> ToolCodeBytes(const std::string& path, const ByteVector& file);

// Writes the output whole; false after "Can't create the file %s !!!" (question icon) when it cannot be written
// (the old file is then left as it was).
bool ToolWriteOutput(const std::string& path, const void* data, std::size_t size);
inline bool ToolWriteOutput(const std::string& path, const std::string& text)
{
    return ToolWriteOutput(path, text.data(), text.size());
}
inline bool ToolWriteOutput(const std::string& path, const ByteVector& bytes)
{
    return ToolWriteOutput(path, bytes.data(), bytes.size());
}

// One file of a set of outputs: its path and its whole content.
struct ToolOutput {
    std::string path;
    std::string bytes;
};
// Writes outputs that belong together (a split pair, the test pattern files) as a set: every file is written to
// its temporary first and replaces the old one only when all were written, and a rename that fails puts back the
// old files already replaced (AtomicFileWriter::CommitSet), so that a full disk or a file that may not be replaced
// leaves every old file as it was. False after "Can't create the file %s !!!" for the first file that could not be
// written or renamed; an old file that could not be put back is named there with the file that now holds it.
bool ToolWriteOutputSet(const std::vector<ToolOutput>& outputs);

// The 16-bit sum of the bytes from..to (both included) that lie in the first `count` bytes.
uint16_t ToolByteSum(const uint8_t* bytes, long count, long from, long to);

// The EPROM sum of an image of `count` bytes: the 16-bit sum of its bytes, with the new option layout less the
// bytes count-32 .. count-9, and on the small core also less count-128 .. count-33.
uint16_t ToolEpromSum(const uint8_t* bytes, long count, bool newCodeOption, bool smallCore);

// printf-style formatting into a string.
std::string ToolFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The 16-bit little-endian word at a byte offset (the caller keeps offset + 1 inside the buffer).
inline uint16_t ToolWordAt(const uint8_t* bytes, std::size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
inline void ToolSetWordAt(uint8_t* bytes, std::size_t offset, uint16_t word)
{
    bytes[offset] = static_cast<uint8_t>(word);
    bytes[offset + 1] = static_cast<uint8_t>(word >> 8);
}
