// The text of a source file as a pass reads it: the whole file read once, into a buffer sized from its length; a
// UTF-8 byte-order mark at its start left out (editors write it in front of 8-bit text; it is no part of the
// source); for an include file (a name ending in ".INC") the plain text of its scrambled blocks. A UTF-16 file is
// refused: the assembler reads 8-bit text, and a UTF-16 source would only give syntax errors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/paths.h"

enum class SourceTextStatus {
    Read,
    CannotOpen,  // missing, no regular file, no permission, ...: SourceText::reason says why
    Utf16,       // starts with a UTF-16 byte-order mark
};

struct SourceText {
    AppFileBytes bytes;  // the file's bytes, or the decoded plain text
    size_t start = 0;    // where the source starts in `bytes` (behind a byte-order mark)
    std::string reason;  // why the file cannot be read

    std::string_view Text() const
    {
        return bytes.size() > start ? std::string_view(bytes.data() + start, bytes.size() - start) : std::string_view();
    }
};

// The scrambled-include decoder that a pass uses: true with the plain text in *plain when `text` (the file at
// `path`) holds a scrambled block; false when the file is read as it stands.
using AsmScrambleDecoder = bool (*)(const std::string& path, std::string_view text, std::string* plain);

// Reads the source file at `path` (the name as found on disk). The decoder is asked only for ".INC" files and may
// be null.
SourceTextStatus AsmReadSourceText(const std::string& path, AsmScrambleDecoder decoder, SourceText* out);

// "Failed to open file (path): reason", the text that says why a file cannot be read.
std::string AsmOpenFailureText(const std::string& path, const std::string& reason);
// The detail of message 68 and the other reports of a file that a source names: " Failed to open file (written,
// searched as full): reason", the name as the source wrote it and the full path it was looked for under (just
// "(written)" when the two are the same text).
std::string AsmOpenFailureNaming(const std::string& written, const std::string& searched, const std::string& reason);
// That detail after an open of `path` (as the source wrote it) failed, the reason taken from the failure.
std::string AsmOpenFailureDetail(const std::string& path);
// The text for a UTF-16 source.
std::string AsmUtf16SourceText(const std::string& path);
