// Paths and files: the program folder, the path helpers under the names the system uses,
// the case-insensitive lookup of files named by sources and data files, and atomic whole-file writes.
//
// Conventions of this layer, in place of the Windows ones:
// - Both '\' and '/' are accepted as separators on input; every path these helpers return uses '/'.
//   A "trailing backslash" of the original is a trailing '/'.
// - Drive letters: Linux has none. A leading "X:" (an ASCII letter and a colon) on input is dropped, so
//   "D:\TOOLS\IDE\X.ASM" becomes "/TOOLS/IDE/X.ASM" and the drive-relative "D:X.ASM" becomes "X.ASM". The
//   program-folder marker "$:" is not a drive: the callers that know it (project reader, assembler file names)
//   take it off and hand the rest to AppProgramRelPath; these helpers leave a leading "$:" alone.
// - The original returns most results in one shared static buffer; here every helper returns its own
//   std::string, so results need not be copied at once and the helpers are safe to call from any thread
//   (apart from g_ProgramFolder, which is set once at start-up).
// - No MAX_PATH (260) limit is imposed: it is a limit of the old platform, not behaviour of the system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program folder: the folder that holds the running executable, with a trailing '/' (empty until
// AppInitProgramFolder or AppSetProgramFolder has run; program-folder paths are then relative to the current
// folder, as the system does for a program path that cannot be read).
extern std::string g_ProgramFolder;

// Sets the program folder from /proc/self/exe: the executable's folder, or the installed data folder (see
// AppInstalledDataFolder). When the executable's path cannot be read it shows
// "Can't find K7ASM.EXE path, please contact Quelt for HELP !!!" (question icon), leaves both globals empty and
// returns false.
bool AppInitProgramFolder();
// The data folder of an installed program for the folder that holds its executable: <prefix>/share/k7asm/ when the
// executable lies in <prefix>/bin/ without a USE_INC2 folder beside it and that data folder exists; else empty.
std::string AppInstalledDataFolder(std::string_view exeFolder);
// Whether AppInitProgramFolder found the installed layout: the program folder is then the installed data folder,
// which the program only reads.
bool AppProgramFolderIsInstalled();
// Sets the program folder to the given folder (normalised; a trailing '/' is added; not an installed one). Tests that run in their own
// copy of a program folder use it; an empty folder empties both globals.
void AppSetProgramFolder(std::string_view folder);

// --- Normalisation and splitting ----------------------------------------------------------------------------------

// '\' becomes '/', a leading drive "X:" is dropped. Nothing else changes (no folding of "." or "..").
std::string AppNormalizePath(std::string_view path);

// A path split the way the run-time library's _splitpath splits it (drive dropped): the folder keeps its
// trailing '/', the extension keeps its dot; the extension is the text from the last '.' of the last component.
struct PathParts {
    std::string dir;
    std::string name;
    std::string ext;
};
PathParts AppSplitPath(std::string_view path);
// Joins like _makepath: a '/' is inserted after a non-empty folder that lacks one, a '.' before a non-empty
// extension that lacks one.
std::string AppMakePath(std::string_view dir, std::string_view name, std::string_view ext);

// Makes a path absolute against the current folder and folds ".", ".." and repeated separators (lexically, like
// Windows' full-path conversion; the file need not exist). Empty when the current folder cannot be read.
std::optional<std::string> AppFullPath(std::string_view path);

// --- Path editors ------------------------------------------------------------------------------------

// The text after the last separator; the whole path when it has none ("D:\A\" gives "").
std::string AppPathFileName(std::string_view path);
// The path with its extension replaced; ext nullptr (or "") removes it; "LST" and ".LST" give the same.
std::string AppPathWithExt(std::string_view path, const char* ext);
// The same, for the callers that wrote into their own buffer.
std::string AppPathChangeExtTo(std::string_view path, const char* ext);
// Folder of the path + subfolder + '/' + the path's name + ext ("/A/B.ASM", "OBJ", ".OBJ" gives "/A/OBJ/B.OBJ").
std::string AppPathToSubfolderExt(std::string_view path, std::string_view subfolder, const char* ext);
// 1 when the path's extension (with its dot) equals one of the listed ones ignoring case; a path without an
// extension matches only an empty entry.
int AppPathHasExt(std::string_view path, std::initializer_list<std::string_view> exts);
// a followed by b.
std::string AppPathConcat(std::string_view a, std::string_view b);
// The path's folder followed by name (the old name and extension are dropped).
std::string AppPathReplaceName(std::string_view path, std::string_view name);
// The path's folder with a trailing '/' for n = 0, else the folder n levels further up. Callers keep n
// smaller than the number of folder levels; past the top an absolute path stops at "/", a relative one goes
// on with "../" (a relative path's own folder may be "", the current folder).
std::string AppPathFolderUp(std::string_view path, int n);
// Whether the path lies in the folder: it begins with the folder (ignoring case) and the folder ends at a folder
// boundary in the path; *rest gets what follows the folder. Both are normalised first.
bool AppPathInFolder(std::string_view path, std::string_view folder, std::string* rest);
// When the path begins with the base folder (ignoring case): the rest after it; else when it begins with the
// program folder: the byte 0x01 followed by the rest; else the path itself. The base must end at a folder
// boundary in the path ("/a/bc/x" is not inside "/a/b"; the original compared over the base's length only).
std::string AppPathEncodeRelative(std::string_view path, std::string_view baseFolder);
// Makes the path absolute; when that fails shows "<path> not found in the path" (question icon) and leaves the
// path as it is. When the absolute path begins with the base folder (ignoring case, at a folder boundary) the
// path becomes the rest after it (an empty base: the absolute path, as in the original); otherwise it stays as
// given (not made absolute).
void AppMakePathRelativeTo(std::string& path, std::string_view baseFolder);

// --- Program-folder builders ----------------------------------------------------------------------------------------

// g_ProgramFolder followed by the text (the text after a "$:" marker; leading separators are dropped).
std::string AppProgramRelPath(std::string_view relative);
// Program folder + subfolder + '/' + name + extension; the parts given (subfolder or ext may be nullptr).
std::string AppProgramFilePath(const char* subfolder, std::string_view name, const char* ext);
// Program folder + the path's name and extension (its own folder is dropped).
std::string AppPathInProgramFolder(std::string_view path);
// Program folder + the path's folder part (drive dropped) + name + extension.
std::string AppPathUnderProgramFolder(std::string_view relative);
// The AppPathUnderProgramFolder path when that file can be opened for reading (found by AppFindFileNoCase, so
// the returned path is the name on disk), else the empty text.
std::string AppFindUnderProgramFolder(std::string_view relative);
// Program folder + subfolder + '/' + the path's folder part + name + extension.
std::string AppPathInProgramSubfolder(std::string_view path, std::string_view subfolder);
// The same for AppPathInProgramSubfolder: the name on disk, or the empty text.
std::string AppFindInProgramSubfolder(std::string_view path, std::string_view subfolder);
// A configuration file in the BIT subfolder.
std::string AppBitFilePath(std::string_view name);

// --- Folder and file operations ---------------------------------------------------------------------------------

// Makes the path's folder the current folder: non-zero on success, 0 when it cannot be entered. A path without a
// folder part keeps the current folder (success). A folder that does not exist as written is also looked for
// without regard to case.
int AppChdirToFileFolder(std::string_view path);
// Creates the folder that holds the file: 0 when created, -1 when it exists or cannot be made.
int AppMakeFileFolder(std::string_view path);
// Creates the path's folder + subfolder (one level); stores that folder (with a trailing '/') into out when
// given, whether or not it was created; 0 when created, -1 when it exists or cannot be made.
int AppMakeSubfolder(std::string_view path, std::string_view subfolder, std::string* out = nullptr);
// 1 when the file can be opened for reading and is a regular file (a folder, a FIFO or a device is not), else 0.
// The name is taken exactly.
int AppFileExists(std::string_view path);
// 1 when the file's modification time is not earlier than the other's, or when either cannot be examined;
// 0 when the file is older. Times are compared with the file system's full (nanosecond) resolution.
int AppFileNotOlder(std::string_view file, std::string_view other);

// --- Case-insensitive lookup -------------------------------------------------------------------------------------

// The name on disk of a file named by a source or data file: the path exactly as given when it exists; else each
// component is matched in its folder, exactly first and then ignoring (ASCII) case, and the path made of the
// names found is returned (when several names match ignoring case, the one first in byte order is taken).
// Nothing when some component has no match. The path is normalised first; "." and ".." are kept as they are.
std::optional<std::string> AppFindFileNoCase(std::string_view path);
// Opens a file for reading (mode "r" or "rb") by its exact name, only when it is a regular file (also through a
// symbolic link): a folder, a FIFO or a device gives nullptr (errno EISDIR for a folder, EINVAL otherwise) without
// waiting for a writer.
std::FILE* AppOpenRegularFile(std::string_view path, const char* mode);
// Opens a file for reading (mode "r" or "rb") through AppFindFileNoCase; stores the name on disk in actualPath
// when given. nullptr when it cannot be found or opened, or when it is no regular file (AppOpenRegularFile).
std::FILE* AppOpenFileNoCase(std::string_view path, const char* mode, std::string* actualPath = nullptr);

// --- Atomic writes --------------------------------------------------------------------------------------------------

// Whether a write of a name that is a symbolic link goes to the file that the link names. In a folder that
// everybody may write and that has the sticky bit (/tmp and the like) a link is followed only when it is the
// writer's own or the folder owner's: a link planted there by another user must not send a build's outputs or
// logs into a file of the writer's choosing (the write then replaces the name itself, which the sticky bit
// refuses for another user's link). Elsewhere a link is the user's own arrangement and is followed. (The kernel
// applies the same rule to opens when fs.protected_symlinks is set; the writes here resolve links themselves.)
bool AppWriteFollowsLink(unsigned linkOwner, unsigned folderOwner, unsigned folderMode, unsigned writer);

// Opens a log for writing (emptied, or appended to), through a link only as AppWriteFollowsLink allows: a link
// that may not be followed gives nullptr (errno ELOOP, or EACCES where the kernel refuses it first). Only a regular file is opened (a FIFO or a device is
// refused: EINVAL, a folder EISDIR). nullptr and errno on failure.
std::FILE* AppOpenLogFile(std::string_view path, bool append);

// Writes a file the safe way: the bytes go into a temporary file in the same folder, which is flushed to disk
// and then renamed over the target. On any failure the temporary file is removed, the old file is left as it
// was and the result is false (and errno tells why). A target that is a symbolic link is written through the
// link when AppWriteFollowsLink allows, else the name itself is replaced (the temporary file is created with
// O_EXCL and O_NOFOLLOW, so it is never a link either). An existing target that is read-only (no write permission
// bits, or not writable by us) is not replaced.
// A new file gets the mode 0666 less the umask; a replaced file keeps its mode.
//
// A file the user owns (a source, the project, the settings) is also forced to disk before the rename, and the
// rename after it, so that a power failure never leaves it empty. A file that a build regenerates (the program
// file, the listing, the message file, a module file, a compiled .BOL) is only replaced atomically: losing it to
// a power failure costs a rebuild, and forcing it to disk would cost more than the build itself.
enum class AtomicSync { kToDisk, kReplaceOnly };

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path, AtomicSync sync = AtomicSync::kToDisk);
    ~AtomicFileWriter();  // removes the temporary file when Commit did not succeed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false (errno set) when it cannot be made or the target may not be replaced.
    bool Open();
    // The stream to write through while open (nullptr otherwise).
    std::FILE* file() const { return m_file; }
    // Writes bytes; false when the stream is not open or the write failed (the failure also fails Commit).
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes, syncs (kToDisk), closes and renames the temporary file over the target. false when any step failed (or
    // any earlier write through the stream did); the old file is then untouched and the temporary one removed.
    bool Commit();
    // Gives up: closes and removes the temporary file.
    void Abandon();

    // Commits open writers whose files belong together (a split pair, a set of pattern files) as one: every
    // temporary file is finished first; then each old file is kept aside (".NAME.old<pid>-...") while the new one is
    // renamed over it, and the kept files are removed only when every rename succeeded. When a step fails, each
    // file already replaced gets its old content back (a file that did not exist goes again), every temporary
    // file is removed, and the result is false with *failed the index of the writer that failed (its error() says
    // why). An old file that cannot be put back (only a folder that refuses renames it has just allowed would do
    // that) stays under its kept name, which no later write of the target takes for a stale temporary file, and
    // keptOld() of its writer gives that name.
    static bool CommitSet(const std::vector<AtomicFileWriter*>& writers, std::size_t* failed = nullptr);

    const std::string& path() const { return m_path; }        // the target as given
    const std::string& tempPath() const { return m_tempPath; }
    bool committed() const { return m_committed; }
    int error() const { return m_error; }  // errno of the first failure, 0 when none
    // Where the target's old content stays when a failed CommitSet could not put it back; empty otherwise.
    const std::string& keptOld() const { return m_keptOld; }

private:
    bool Fail(int err);
    // Flushes, syncs (kToDisk) and closes the temporary file: 0, or the errno of the first failure of that or of an
    // earlier write.
    int Finish();
    void SyncFolder() const;
    // A fresh name beside the target for its old file kept aside during CommitSet (".NAME.old<pid>-..."): named
    // apart from the temporary files, which a later write removes as stale, so an old file never goes that way.
    std::string NewSiblingName() const;

    std::string m_path;
    std::string m_target;  // the file actually replaced (the link's target for a symbolic link)
    std::string m_tempPath;
    std::FILE* m_file = nullptr;
    bool m_committed = false;
    AtomicSync m_sync;
    bool m_haveMode = false;
    unsigned m_mode = 0;
    int m_error = 0;
    std::string m_keptOld;
};

// Removes the temporary files that an AtomicFileWriter of this path (or of the file its link names) left in a
// process that no longer runs, a program killed while it wrote; their names hold that process's id. Returns the
// number of files removed. Every AtomicFileWriter::Open does this for its own target.
int AppRemoveStaleTempFiles(std::string_view path);

// The rename with which a set of files replaces its targets (AtomicFileWriter::CommitSet): the system's rename
// unless a test installs one that fails for a chosen target, to see what a failure in the middle of a set leaves.
// Returns the one it replaces; nullptr restores the system's.
using AppRenameFn = int (*)(const char* from, const char* to);
AppRenameFn AppSetSetRenameForTests(AppRenameFn rename);

// The whole file at once through AtomicFileWriter.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, AtomicSync sync = AtomicSync::kToDisk);

// The number of times the atomic writes of this process forced a file or a folder to disk.
unsigned long AppAtomicSyncCount();

// A temporary file without a name, in the given folder, opened for reading and writing ("w+b"): it follows no link,
// replaces or truncates nothing, and leaves nothing behind, whatever way the program ends. nullptr (errno set)
// when the folder cannot take one.
std::FILE* AppOpenUnnamedTempFile(std::string_view folder);

// Reads a whole regular file. Nothing when it cannot be opened or read, or is no regular file (errno set; ENOENT
// for a missing file, EISDIR for a folder, EINVAL for a FIFO or a device).
std::optional<std::string> ReadWholeFile(const std::string& path);

// The bytes of a whole file in a buffer of their own, read straight into it: nothing is cleared first.
class AppFileBytes {
public:
    AppFileBytes() = default;
    AppFileBytes(const AppFileBytes&) = delete;
    AppFileBytes& operator=(const AppFileBytes&) = delete;
    AppFileBytes(AppFileBytes&& other) noexcept { Swap(other); }
    AppFileBytes& operator=(AppFileBytes&& other) noexcept
    {
        AppFileBytes moved(std::move(other));
        Swap(moved);
        return *this;
    }
    ~AppFileBytes() { Release(); }

    const char* data() const { return data_; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    // Room for `capacity` bytes; the first `keep` bytes stay. False when no memory is to be had. `filledWhole`: the
    // caller fills all of it (a file read whole), so a large buffer may come in large pages.
    bool Reserve(std::size_t capacity, std::size_t keep, bool filledWhole = false);
    void SetSize(std::size_t size) { size_ = size; }
    // The bytes of a text made in memory.
    bool Assign(std::string_view text);
    void Release();

private:
    void Swap(AppFileBytes& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// ReadWholeFile into *out: false (errno set) as ReadWholeFile gives nothing.
bool ReadWholeFileBytes(const std::string& path, AppFileBytes* out);
