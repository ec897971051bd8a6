/*
 * Loads a source file whole, judges it by its first bytes and words the messages for files that
 * cannot be read. The read fills the caller's SourceText, looks for byte-order marks, then offers
 * an include file to the decoder, whose plain text replaces the bytes read. The failure texts
 * share one wording.
 */
#include "asm/base/source_text.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/ascii.h"
#include "platform/file_errors.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsIncludeFile(std::string_view path)
{
    constexpr std::string_view kInc = ".INC";
    return path.size() >= kInc.size() && AsciiEqualNoCase(path.substr(path.size() - kInc.size()), kInc);
}

}  // namespace

SourceTextStatus AsmReadSourceText(const std::string& path, AsmScrambleDecoder decoder, SourceText* out)
{
    out->start = 0;
    out->reason.clear();
    if (!ReadWholeFileBytes(path, &out->bytes)) {
        // The error number is used before Release, which could change it.
        out->reason = AppFileErrorText(path, errno);
        out->bytes.Release();
        return SourceTextStatus::CannotOpen;
    }
    const std::string_view text(out->bytes.data(), out->bytes.size());
    // The bytes stay loaded on this path and the reason stays empty.
    if (StartsWith(text, kUtf16LeMark) || StartsWith(text, kUtf16BeMark))
        return SourceTextStatus::Utf16;
    if (StartsWith(text, kUtf8Mark))
        out->start = kUtf8Mark.size();
    // The decoder reads a view into out->bytes, so its result goes to a separate string first.
    std::string plain;
    if (decoder != nullptr && IsIncludeFile(path) && decoder(path, out->Text(), &plain)) {
        if (!out->bytes.Assign(plain)) {
            out->reason = std::strerror(ENOMEM);
            out->bytes.Release();
            return SourceTextStatus::CannotOpen;
        }
        // A skipped mark belonged to the replaced bytes; keeping 3 here would cut three characters
        // off the plain text.
        out->start = 0;
    }
    return SourceTextStatus::Read;
}

std::string AsmOpenFailureText(const std::string& path, const std::string& reason)
{
    return "Failed to open file (" + path + "): " + reason;
}

std::string AsmOpenFailureNaming(const std::string& written, const std::string& searched, const std::string& reason)
{
    // For "a.inc" searched as "/src/a.inc" this gives "a.inc, searched as /src/a.inc".
    const std::string names = searched.empty() || searched == written ? written : written + ", searched as " + searched;
    return " " + AsmOpenFailureText(names, reason);
}

std::string AsmOpenFailureDetail(const std::string& path)
{
    const std::string reason = AppOpenFailureReason(path);
    return AsmOpenFailureNaming(path, AppFullPath(path).value_or(path), reason);
}

std::string AsmUtf16SourceText(const std::string& path)
{
    return AsmOpenFailureText(path, "the file is UTF-16 text; the assembler reads 8-bit text (save it as ANSI or "
                                    "UTF-8)");
}
