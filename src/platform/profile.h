// Profile (INI) files with the semantics of the Windows profile functions that the program relies on
// (GetPrivateProfileString, GetPrivateProfileInt, WritePrivateProfileString, GetPrivateProfileSection,
// WritePrivateProfileSection). Used for K7ASM.INI, K7ASM.IN2, the project file .PRJ, NAME.INI, NAME.UNI and the
// rest.
//
// Reading:
// - A line whose first non-blank byte is '[' and that holds a ']' starts a section; its name is the text between
//   them, trimmed (text after the ']' is ignored). Other lines belong to the section above them: "key=value"
//   splits at the first '='; a line whose first non-blank byte is ';' is a comment; a line without '=' is a key
//   without a value (listed among the keys, but reading it gives the default). Lines before the first section
//   belong to no section.
// - Section and key names match without regard to ASCII case. Names and values are trimmed of blanks; a value
//   enclosed in a pair of the same quotes (' or ") loses them, as Windows does.
// - Duplicates: the first section of a name is the section (a later section of the same name is not read), and
//   the first key of a name in it wins.
// - LF and CR LF line ends and a missing final line end are accepted; a UTF-8 byte-order mark at the start is
//   skipped (and kept on writing). Lines have no length limit.
// - A missing file, section or key gives the default. Text is bytes; nothing depends on the locale.
//
// Writing:
// - Writes create the file, the section (appended at the end of the file) or the key (after the last non-blank
//   line of the section) and keep every other line of the file as it was, in its order: comments, blank lines,
//   other sections, unknown lines. A changed key keeps its spelling and gets "key=value". Line ends written are
//   LF (the whole file is written back with LF).
// - A file is replaced atomically (temporary file in the same folder, renamed over the old one). A write that
//   cannot be done returns false and leaves the old file as it was; it is never reported as success. A write that
//   changes nothing does not touch the file.
// - Names or values holding a line break, a section name holding ']' and a key holding '=' or starting with '['
//   or ';' cannot be stored so that they read back; such writes are refused (false, file untouched).
// - Deleting a section removes every section of that name with all its lines (comments in it included), so that
//   no stale duplicate shows up in its place. Deleting a key removes every line of that key in the section.
//
// All calls are safe from any thread; writes of this process are serialised, so two threads updating one file
// do not lose each other's keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// GetPrivateProfileString: the value of the key, else the default (trailing blanks of the default are dropped,
// as Windows does).
std::string ProfileGetString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view def = {});

// The same into a caller's buffer of `size` bytes (callers read into 260-character buffers): at most size - 1
// bytes are copied and a terminating 0 is always written when size > 0; returns the number of bytes copied.
std::size_t ProfileGetStringBuf(const std::string& file, std::string_view section, std::string_view key,
                                std::string_view def, char* out, std::size_t size);

// GetPrivateProfileInt: the default when the key is missing or its value is empty; otherwise the leading number of
// the value: an optional sign, then decimal digits, or hexadecimal after "0x", octal after "0o", binary after
// "0b" (either letter case); the number ends at the first byte that is not a digit, and a value that does not
// start with a number gives 0 (not the default), as on Windows. The number wraps at 32 bits.
int ProfileGetInt(const std::string& file, std::string_view section, std::string_view key, int def);

// The leading-number parse of ProfileGetInt on a text (0 when it does not start with a number).
int ProfileParseInt(std::string_view text);

// WritePrivateProfileString: key nullptr deletes the whole section; value nullptr deletes the key; otherwise
// the key is set. True when the file holds the result (also when there was nothing to delete), false when the
// file could not be read or written or the names cannot be stored.
bool ProfileWriteString(const std::string& file, std::string_view section, const char* key, const char* value);

// Shorthands of the two deletions.
bool ProfileDeleteKey(const std::string& file, std::string_view section, std::string_view key);
bool ProfileDeleteSection(const std::string& file, std::string_view section);

// The key names of a section, in file order, each once (first spelling); comments and blank lines are not keys.
std::vector<std::string> ProfileGetSectionKeys(const std::string& file, std::string_view section);

// The section names of the file, in file order, each once (first spelling).
std::vector<std::string> ProfileGetSectionNames(const std::string& file);

// GetPrivateProfileSection: the entries of a section in file order, as (key, value) pairs (a key without '='
// has an empty value); comments and blank lines left out; duplicates kept.
std::vector<std::pair<std::string, std::string>> ProfileGetSection(const std::string& file,
                                                                   std::string_view section);

// WritePrivateProfileSection: replaces the lines of the section by the given "key=value" lines (creating the
// section when missing). Lines are written as given (trimmed); a line with a line break is refused.
bool ProfileWriteSection(const std::string& file, std::string_view section, const std::vector<std::string>& lines);

// What deleting a section and then writing its keys gives, in one rewrite of the file: every section of the name is
// removed and, when there are lines, the section is written anew at the end of the file with the given "key=value"
// lines (trimmed; a line with a line break is refused and nothing changes). Nothing is left half done: a failed
// write keeps the old file whole.
// With kTrailingBlanksKept a line keeps the blanks at its end (a reader trims them; the stored bytes keep them).
enum class ProfileLineEnds { kTrimmed, kTrailingBlanksKept };
bool ProfileRewriteSectionAtEnd(const std::string& file, std::string_view section,
                                const std::vector<std::string>& lines,
                                ProfileLineEnds ends = ProfileLineEnds::kTrimmed);

// The writes of this thread to one file gathered into one: while a batch lives, every write above to its file
// changes only the batch's copy (and reads of the file see that copy); Commit then replaces the file once. A write
// refused inside the batch fails it: Commit writes nothing and returns false, so that the file never holds part
// of the changes. A batch that is not committed writes nothing. A batch opened inside another batch of the thread
// adds its writes to the outer one.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string file);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;
    bool Commit();

private:
    void* m_state;
};

// A value as a writer stores it so that ProfileGetString reads the same bytes back (the reader trims, and unquotes
// once): a value itself enclosed in a pair of the same quotes gets one more pair of them, and one with a blank at
// either end is enclosed in double quotes. A line can hold no line break: the value ends before its first one (so
// that one such value never makes a whole save fail).
std::string ProfileQuotedValue(std::string_view value);

// A value as the readers with a C buffer of `size` bytes (size >= 1) take it: up to its first NUL byte or CR (a
// lone CR inside the line, which no writer can store) and at most size - 1 bytes.
std::string ProfileBufferValue(std::string_view value, std::size_t size);

// The keys of one section read at once, for a reader that asks for many keys of it (each ProfileGetString reads
// the whole file). Get gives what ProfileGetString would: the first key of the name (any ASCII case), unquoted;
// the default when it is missing or has no '='.
class ProfileSectionReader {
public:
    ProfileSectionReader(const std::string& file, std::string_view section);
    std::string Get(std::string_view key, std::string_view def = {}) const;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_sorted;  // lower-case key, value
};
