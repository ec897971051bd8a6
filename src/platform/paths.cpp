#include "platform/file_errors.h"
#include "platform/paths.h"

#include "platform/ascii.h"
#include "platform/memory_pages.h"
#include "platform/message_box.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

std::string g_ProgramFolder;

namespace {

// Separators only: '\' becomes '/'. For parts that are appended as text (a subfolder, a name).
std::string Slashes(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string_view StripLeadingSlashes(std::string_view s)
{
    while (!s.empty() && s.front() == '/')
        s.remove_prefix(1);
    return s;
}

std::string FolderOf(std::string_view normalized)
{
    std::size_t sep = normalized.rfind('/');
    return sep == std::string_view::npos ? std::string() : std::string(normalized.substr(0, sep + 1));
}

// A folder path for mkdir/chdir: the trailing separators dropped, except for the root.
std::string WithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Whether `path` lies in `base` (ASCII case ignored) at a folder boundary; the rest after the base goes to rest.
bool InFolderNoCase(std::string_view path, std::string_view base, std::string_view* rest)
{
    if (!AsciiStartsWithNoCase(path, base))
        return false;
    if (!base.empty() && base.back() != '/' && path.size() > base.size() && path[base.size()] != '/')
        return false;
    *rest = path.substr(base.size());
    return true;
}

// Opens a file for reading only when it is a regular file. A FIFO would block the open (or every read) until
// someone writes, a device such as /dev/zero never ends, and a folder is no file: none of them is taken for one,
// also not through a symbolic link. -1 with errno EISDIR for a folder, EINVAL for anything else that is no
// regular file.
// The file's status goes to *status when given. The descriptor keeps O_NONBLOCK: a regular file's reads never wait
// whatever the flag says, and clearing it would cost two more calls into the system for every file read.
int OpenRegularFd(const std::string& path, struct stat* status = nullptr)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err) {
        close(fd);
        errno = err;
        return -1;
    }
    if (status != nullptr)
        *status = st;
    return fd;
}

bool IsReadableFile(const std::string& path)
{
    int fd = OpenRegularFd(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::string FindReadable(const std::string& path)
{
    std::optional<std::string> found = AppFindFileNoCase(path);
    if (found && IsReadableFile(*found))
        return *found;
    return std::string();
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// --- Program folder -------------------------------------------------------------------------------------------------

namespace {
bool g_ProgramFolderInstalled = false;
}

bool AppInitProgramFolder()
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n <= 0) {
            g_ProgramFolder.clear();
            AppSupportMessage("Can't find K7ASM.EXE path");
            return false;
        }
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string exe(buf.data(), static_cast<std::size_t>(n));
            g_ProgramFolder = AppInstalledDataFolder(FolderOf(exe));
            g_ProgramFolderInstalled = !g_ProgramFolder.empty();
            if (!g_ProgramFolderInstalled)
                g_ProgramFolder = FolderOf(exe);
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string AppInstalledDataFolder(std::string_view exeFolder)
{
    std::string bin = WithoutTrailingSlash(AppNormalizePath(exeFolder));
    const std::size_t slash = bin.find_last_of('/');
    if (slash == std::string::npos || bin.substr(slash + 1) != "bin")
        return {};
    // A folder laid out as a program folder (a build tree, a portable copy) stays the program folder.
    if (AppFindFileNoCase(bin + "/USE_INC2"))
        return {};
    const std::string data = bin.substr(0, slash) + "/share/k7asm";
    return IsDirectory(data) ? data + "/" : std::string();
}

bool AppProgramFolderIsInstalled()
{
    return g_ProgramFolderInstalled;
}

void AppSetProgramFolder(std::string_view folder)
{
    g_ProgramFolderInstalled = false;
    std::string f = AppNormalizePath(folder);
    if (!f.empty() && f.back() != '/')
        f += '/';
    g_ProgramFolder = f;
}

// --- Normalisation and splitting ----------------------------------------------------------------------------------

std::string AppNormalizePath(std::string_view path)
{
    // A drive "X:" (an ASCII letter and a colon) at the start is dropped: Linux has no drives. "$:" is kept.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.remove_prefix(2);
    return Slashes(path);
}

PathParts AppSplitPath(std::string_view path)
{
    std::string n = AppNormalizePath(path);
    PathParts parts;
    std::size_t sep = n.rfind('/');
    std::size_t fileStart = sep == std::string::npos ? 0 : sep + 1;
    parts.dir = n.substr(0, fileStart);
    std::string file = n.substr(fileStart);
    std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        parts.ext = file.substr(dot);
    }
    return parts;
}

std::string AppMakePath(std::string_view dir, std::string_view name, std::string_view ext)
{
    std::string out = Slashes(dir);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += Slashes(name);
    if (!ext.empty()) {
        if (ext.front() != '.')
            out += '.';
        out += ext;
    }
    return out;
}

std::optional<std::string> AppFullPath(std::string_view path)
{
    std::string n = AppNormalizePath(path);
    if (n.empty())
        return std::nullopt;
    std::string joined;
    if (n.front() == '/') {
        joined = n;
    } else {
        std::vector<char> buf(PATH_MAX);
        if (!getcwd(buf.data(), buf.size()))
            return std::nullopt;
        joined = std::string(buf.data()) + "/" + n;
    }
    bool folderForm = joined.back() == '/';
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        std::size_t sep = rest.find('/');
        std::string_view part = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    if (out.empty() || folderForm)
        out += '/';
    return out;
}

// --- Path editors ---------------------------------------------------------------------------------------------------

std::string AppPathFileName(std::string_view path)
{
    std::string n = AppNormalizePath(path);
    std::size_t sep = n.rfind('/');
    return sep == std::string::npos ? n : n.substr(sep + 1);
}

std::string AppPathWithExt(std::string_view path, const char* ext)
{
    PathParts p = AppSplitPath(path);
    return AppMakePath(p.dir, p.name, ext ? ext : "");
}

std::string AppPathChangeExtTo(std::string_view path, const char* ext)
{
    return AppPathWithExt(path, ext);
}

std::string AppPathToSubfolderExt(std::string_view path, std::string_view subfolder, const char* ext)
{
    PathParts p = AppSplitPath(path);
    return AppMakePath(p.dir + Slashes(subfolder), p.name, ext ? ext : "");
}

int AppPathHasExt(std::string_view path, std::initializer_list<std::string_view> exts)
{
    std::string ext = AppSplitPath(path).ext;
    for (std::string_view e : exts)
        if (AsciiEqualNoCase(ext, e))
            return 1;
    return 0;
}

std::string AppPathConcat(std::string_view a, std::string_view b)
{
    std::string joined(a);
    joined += b;
    return AppNormalizePath(joined);
}

std::string AppPathReplaceName(std::string_view path, std::string_view name)
{
    return AppSplitPath(path).dir + Slashes(name);
}

namespace {

// One folder level up from a folder path ("" or ending with '/').
std::string FolderUpOnce(std::string dir)
{
    bool absolute = !dir.empty() && dir.front() == '/';
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    if (dir.empty())
        return absolute ? "/" : "../";
    std::size_t sep = dir.rfind('/');
    std::string last = sep == std::string::npos ? dir : dir.substr(sep + 1);
    std::string parent = sep == std::string::npos ? std::string() : dir.substr(0, sep + 1);
    if (last == "..")
        return dir + "/../";
    if (last == ".")
        return FolderUpOnce(parent);
    return parent;
}

}  // namespace

std::string AppPathFolderUp(std::string_view path, int n)
{
    std::string dir = AppSplitPath(path).dir;
    for (int i = 0; i < n; ++i)
        dir = FolderUpOnce(dir);
    return dir;
}

bool AppPathInFolder(std::string_view path, std::string_view folder, std::string* rest)
{
    const std::string p = AppNormalizePath(path);
    std::string_view after;
    if (!InFolderNoCase(p, AppNormalizePath(folder), &after))
        return false;
    *rest = after;
    return true;
}

std::string AppPathEncodeRelative(std::string_view path, std::string_view baseFolder)
{
    std::string p = AppNormalizePath(path);
    std::string base = AppNormalizePath(baseFolder);
    std::string_view rest;
    if (InFolderNoCase(p, base, &rest))
        return std::string(rest);
    if (!g_ProgramFolder.empty() && InFolderNoCase(p, g_ProgramFolder, &rest))
        return std::string("\x01").append(rest);
    return p;
}

void AppMakePathRelativeTo(std::string& path, std::string_view baseFolder)
{
    std::optional<std::string> full = AppFullPath(path);
    if (!full) {
        AppMessageBox(path + " not found in the path", kMbIconQuestion);
        return;
    }
    std::string base = AppNormalizePath(baseFolder);
    std::string_view rest;
    if (InFolderNoCase(*full, base, &rest))
        path = std::string(rest);
}

// --- Program-folder builders ----------------------------------------------------------------------------------------

std::string AppProgramRelPath(std::string_view relative)
{
    return g_ProgramFolder + std::string(StripLeadingSlashes(Slashes(relative)));
}

std::string AppProgramFilePath(const char* subfolder, std::string_view name, const char* ext)
{
    std::string out = g_ProgramFolder;
    if (subfolder) {
        out += StripLeadingSlashes(Slashes(subfolder));
        if (out.empty() || out.back() != '/')
            out += '/';
    }
    out += Slashes(name);
    if (ext)
        out += ext;
    return out;
}

std::string AppPathInProgramFolder(std::string_view path)
{
    PathParts p = AppSplitPath(path);
    return g_ProgramFolder + p.name + p.ext;
}

std::string AppPathUnderProgramFolder(std::string_view relative)
{
    std::string n = AppNormalizePath(relative);
    return g_ProgramFolder + std::string(StripLeadingSlashes(n));
}

std::string AppFindUnderProgramFolder(std::string_view relative)
{
    return FindReadable(AppPathUnderProgramFolder(relative));
}

std::string AppPathInProgramSubfolder(std::string_view path, std::string_view subfolder)
{
    std::string out = g_ProgramFolder + std::string(StripLeadingSlashes(Slashes(subfolder)));
    if (out.empty() || out.back() != '/')
        out += '/';
    std::string n = AppNormalizePath(path);
    out += StripLeadingSlashes(n);
    return out;
}

std::string AppFindInProgramSubfolder(std::string_view path, std::string_view subfolder)
{
    return FindReadable(AppPathInProgramSubfolder(path, subfolder));
}

std::string AppBitFilePath(std::string_view name)
{
    return AppProgramFilePath("BIT", name, nullptr);
}

// --- Folder and file operations ---------------------------------------------------------------------------------

int AppChdirToFileFolder(std::string_view path)
{
    std::string dir = AppSplitPath(path).dir;
    if (dir.empty())
        return 1;
    if (chdir(dir.c_str()) == 0)
        return 1;
    std::optional<std::string> found = AppFindFileNoCase(dir);
    if (found && chdir(found->c_str()) == 0)
        return 1;
    return 0;
}

int AppMakeFileFolder(std::string_view path)
{
    std::string dir = WithoutTrailingSlash(AppSplitPath(path).dir);
    if (dir.empty())
        return -1;
    return mkdir(dir.c_str(), 0777) == 0 ? 0 : -1;
}

int AppMakeSubfolder(std::string_view path, std::string_view subfolder, std::string* out)
{
    std::string folder = WithoutTrailingSlash(AppSplitPath(path).dir + Slashes(subfolder));
    if (out) {
        *out = folder;
        if (out->empty() || out->back() != '/')
            *out += '/';
    }
    if (folder.empty())
        return -1;
    return mkdir(folder.c_str(), 0777) == 0 ? 0 : -1;
}

int AppFileExists(std::string_view path)
{
    return IsReadableFile(AppNormalizePath(path)) ? 1 : 0;
}

int AppFileNotOlder(std::string_view file, std::string_view other)
{
    struct stat a, b;
    if (stat(AppNormalizePath(file).c_str(), &a) != 0 || stat(AppNormalizePath(other).c_str(), &b) != 0)
        return 1;
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
        return a.st_mtim.tv_sec > b.st_mtim.tv_sec ? 1 : 0;
    return a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec ? 1 : 0;
}

// --- Case-insensitive lookup -------------------------------------------------------------------------------------

std::optional<std::string> AppFindFileNoCase(std::string_view path)
{
    std::string n = AppNormalizePath(path);
    if (n.empty())
        return std::nullopt;
    struct stat st;
    if (lstat(n.c_str(), &st) == 0)
        return n;

    std::vector<std::string_view> parts;
    std::string_view rest(n);
    while (!rest.empty()) {
        std::size_t sep = rest.find('/');
        std::string_view part = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
        if (!part.empty())
            parts.push_back(part);
    }

    std::string cur = n.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        bool last = i + 1 == parts.size();
        std::string chosen;
        std::string exact = cur + std::string(part);
        if (part == "." || part == ".." || (last ? lstat(exact.c_str(), &st) == 0 : IsDirectory(exact))) {
            chosen = part;
        } else {
            DIR* d = opendir(cur.empty() ? "." : cur.c_str());
            if (!d)
                return std::nullopt;
            while (struct dirent* e = readdir(d)) {
                std::string_view name(e->d_name);
                if (!AsciiEqualNoCase(name, part))
                    continue;
                if (!last && !IsDirectory(cur + std::string(name)))
                    continue;
                if (chosen.empty() || name < chosen)
                    chosen = name;
            }
            closedir(d);
            if (chosen.empty())
                return std::nullopt;
        }
        cur += chosen;
        if (!last)
            cur += '/';
    }
    if (n.back() == '/' && !cur.empty() && cur.back() != '/')
        cur += '/';
    return cur;
}

std::FILE* AppOpenRegularFile(std::string_view path, const char* mode)
{
    int fd = OpenRegularFd(AppNormalizePath(path));
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, mode);
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

std::FILE* AppOpenFileNoCase(std::string_view path, const char* mode, std::string* actualPath)
{
    if (!mode || mode[0] != 'r') {
        errno = EINVAL;
        return nullptr;
    }
    std::optional<std::string> found = AppFindFileNoCase(path);
    if (!found) {
        errno = ENOENT;
        return nullptr;
    }
    std::FILE* f = AppOpenRegularFile(*found, mode);
    if (!f)
        return nullptr;
    if (actualPath)
        *actualPath = *found;
    return f;
}

// --- Atomic writes --------------------------------------------------------------------------------------------------

bool AppWriteFollowsLink(unsigned linkOwner, unsigned folderOwner, unsigned folderMode, unsigned writer)
{
    const bool sharedFolder = (folderMode & S_ISVTX) != 0 && (folderMode & S_IWOTH) != 0;
    return !sharedFolder || linkOwner == writer || linkOwner == folderOwner;
}


namespace {

// The file that a write of `path` replaces: the path itself, or the file a symbolic link names when the link may
// be followed (AppWriteFollowsLink); a link that may not is replaced itself.
std::string WriteTargetOf(std::string_view path)
{
    std::string target = AppNormalizePath(path);
    struct stat st;
    if (!target.empty() && lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::string folder = FolderOf(target);
        struct stat dir;
        if (stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 ||
            !AppWriteFollowsLink(st.st_uid, dir.st_uid, dir.st_mode, geteuid()))
            return target;
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

// The two kinds of file a writer keeps beside its target for a while: the new content being written, and the
// old file kept aside while a set of files is put in place.
enum class TempKind { kNew, kOld };

// The start of the names of a target's files of a kind (".NAME.tmp" for new content, ".NAME.old" for an old file
// kept aside), followed by the writer's process id, '-', a counter, '-' and a stamp. The name part is cut so that
// the whole name stays within NAME_MAX.
std::string TempPrefixOf(const std::string& dir, const std::string& target, TempKind kind)
{
    std::string base = target.substr(dir.size());
    if (base.size() > 150)
        base.resize(150);
    return "." + base + (kind == TempKind::kOld ? ".old" : ".tmp");
}

// A fresh name for a temporary file of the target whose folder and prefix are given (one that may already exist:
// the caller creates it exclusively and asks again).
std::string NewTempName(const std::string& dir, const std::string& prefix)
{
    static std::atomic<unsigned> counter{0};
    const unsigned long stamp =
        static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);
    return dir + prefix + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
           std::to_string(stamp);
}

// Whether the rest of a temporary file's name after its prefix is "<pid>-<counter>-<stamp>"; *pid gets the pid.
bool ParseTempSuffix(std::string_view rest, long* pid)
{
    int fields = 0;
    size_t digits = 0;
    long first = 0;
    for (char c : rest) {
        if (c >= '0' && c <= '9') {
            if (fields == 0 && first < 100000000)
                first = first * 10 + (c - '0');
            ++digits;
        } else if (c == '-' && digits > 0 && fields < 2) {
            ++fields;
            digits = 0;
        } else {
            return false;
        }
    }
    if (fields != 2 || digits == 0 || first <= 0)
        return false;
    *pid = first;
    return true;
}

// Whether a process of that id runs (or may run: one we cannot signal exists all the same).
bool ProcessRuns(long pid)
{
    if (pid == static_cast<long>(getpid()))
        return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

std::FILE* AppOpenLogFile(std::string_view path, bool append)
{
    const std::string target = WriteTargetOf(path);
    if (target.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // O_NOFOLLOW: a link that may not be followed (or one planted after the look above) fails with ELOOP.
    const int fd = open(target.c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : O_TRUNC),
                        0666);
    if (fd < 0)
        return nullptr;
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = err;
        return nullptr;
    }
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, append ? "ab" : "wb");
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

int AppRemoveStaleTempFiles(std::string_view path)
{
    const std::string target = WriteTargetOf(path);
    if (target.empty() || target.back() == '/')
        return 0;
    const std::string dir = FolderOf(target);
    const std::string prefix = TempPrefixOf(dir, target, TempKind::kNew);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return 0;
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        long pid = 0;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            ParseTempSuffix(name.substr(prefix.size()), &pid) && !ProcessRuns(pid))
            stale.emplace_back(name);
    }
    closedir(d);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string full = dir + name;
        struct stat st;
        // Only a file: a folder or a link of such a name is nobody's temporary file.
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(full.c_str()) == 0)
            ++removed;
    }
    return removed;
}

namespace {
std::atomic<unsigned long> s_syncCount{0};
}  // namespace

unsigned long AppAtomicSyncCount()
{
    return s_syncCount.load();
}

AtomicFileWriter::AtomicFileWriter(std::string path, AtomicSync sync) : m_path(std::move(path)), m_sync(sync) {}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!m_committed)
        Abandon();
}

bool AtomicFileWriter::Fail(int err)
{
    if (!m_error)
        m_error = err ? err : EIO;
    errno = m_error;
    return false;
}

bool AtomicFileWriter::Open()
{
    if (m_file || m_committed)
        return Fail(EINVAL);
    // Write through a symbolic link to the file it names where that is safe (a dangling link is replaced).
    m_target = WriteTargetOf(m_path);
    if (m_target.empty() || m_target.back() == '/')
        return Fail(EISDIR);

    struct stat st;
    uid_t uid = 0;
    gid_t gid = 0;
    bool haveOwner = false;
    // A link that is not followed is replaced as it stands: nothing is taken from the file it names.
    const bool linkReplaced = lstat(m_target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (linkReplaced) {
        // (nothing to keep)
    } else if (stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        // A read-only file is not replaced, even where the folder would allow the rename (or we are root).
        if ((st.st_mode & 0222) == 0 || access(m_target.c_str(), W_OK) != 0)
            return Fail(EACCES);
        m_haveMode = true;
        m_mode = st.st_mode & 07777;
        uid = st.st_uid;
        gid = st.st_gid;
        haveOwner = true;
    } else if (errno != ENOENT) {
        return Fail(errno);
    }

    std::string dir = FolderOf(m_target);
    const std::string prefix = TempPrefixOf(dir, m_target, TempKind::kNew);
    // What a writer of this file left when its program was killed goes now; nothing else would ever remove it.
    AppRemoveStaleTempFiles(m_target);

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = NewTempName(dir, prefix);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(errno);
        }
        if (m_haveMode) {
            if (haveOwner && geteuid() == 0 && fchown(fd, uid, gid) != 0) {
                // Best effort: the new file stays ours.
            }
            (void)fchmod(fd, static_cast<mode_t>(m_mode));
        }
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            int err = errno;
            close(fd);
            unlink(temp.c_str());
            return Fail(err);
        }
        m_tempPath = temp;
        return true;
    }
    return Fail(EEXIST);
}

bool AtomicFileWriter::Write(const void* data, std::size_t size)
{
    if (!m_file)
        return Fail(EBADF);
    if (size == 0)
        return true;
    if (std::fwrite(data, 1, size, m_file) != size)
        return Fail(errno);
    return true;
}

std::string AtomicFileWriter::NewSiblingName() const
{
    const std::string dir = FolderOf(m_target);
    return NewTempName(dir, TempPrefixOf(dir, m_target, TempKind::kOld));
}

int AtomicFileWriter::Finish()
{
    int err = 0;
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        err = errno ? errno : EIO;
    const bool toDisk = m_sync == AtomicSync::kToDisk;
    if (!err && toDisk) {
        ++s_syncCount;
        if (fsync(fileno(m_file)) != 0 && errno != EINVAL && errno != ENOTSUP)
            err = errno;
    }
    if (std::fclose(m_file) != 0 && !err)
        err = errno ? errno : EIO;
    m_file = nullptr;
    if (!err && m_error)
        err = m_error;  // an earlier Write failed
    return err;
}

void AtomicFileWriter::SyncFolder() const
{
    ++s_syncCount;
    std::string dir = FolderOf(m_target);
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)fsync(dfd);
        close(dfd);
    }
}

bool AtomicFileWriter::Commit()
{
    if (m_committed)
        return true;
    if (!m_file)
        return Fail(EBADF);
    int err = Finish();
    if (!err && rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        err = errno;
    if (err) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return Fail(err);
    }
    m_tempPath.clear();
    m_committed = true;
    // Best effort: make the rename itself durable.
    if (m_sync == AtomicSync::kToDisk)
        SyncFolder();
    return true;
}

void AtomicFileWriter::Abandon()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, AtomicSync sync)
{
    AtomicFileWriter writer(path, sync);
    if (!writer.Open())
        return false;
    if (!writer.Write(bytes)) {
        writer.Abandon();
        errno = writer.error();
        return false;
    }
    return writer.Commit();
}

std::FILE* AppOpenUnnamedTempFile(std::string_view folder)
{
    std::string dir = AppNormalizePath(folder);
    if (dir.empty())
        dir = ".";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a new file of a unique name (never an existing one), whose name
        // goes again at once.
        std::string name = dir + (dir.back() == '/' ? "" : "/") + ".k7tmp.XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(name.c_str());
    }
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, "w+b");
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

bool ReadWholeFileBytes(const std::string& path, AppFileBytes* out)
{
    out->SetSize(0);
    struct stat st;
    int fd = OpenRegularFd(AppNormalizePath(path), &st);
    if (fd < 0)
        return false;
    // The file is read into a buffer of its length, in place; a file that grew meanwhile is read on to its end.
    std::size_t filled = 0;
    std::size_t room = (st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0) + 1;  // the end seen at once
    if (!out->Reserve(room, 0, true)) {
        close(fd);
        errno = ENOMEM;
        return false;
    }
    // What a program reads is what it works on next (a source, a chip description): the heap that the work is
    // about to grow into is made present beforehand, where a build from the command line keeps its heap present.
    AppKeepHeapPresent();
    for (;;) {
        if (filled == room) {
            room += room / 2 + 4096;
            out->SetSize(filled);
            if (!out->Reserve(room, filled, true)) {
                close(fd);
                errno = ENOMEM;
                return false;
            }
        }
        ssize_t n = read(fd, out->data() + filled, room - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            close(fd);
            out->SetSize(0);
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    close(fd);
    out->SetSize(filled);
    return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    AppFileBytes bytes;
    if (!ReadWholeFileBytes(path, &bytes))
        return std::nullopt;
    return std::string(bytes.data(), bytes.size());
}

std::string AppOpenFailureReason(std::string_view path)
{
    const std::string name = AppFindFileNoCase(path).value_or(std::string(path));
    const int fd = OpenRegularFd(AppNormalizePath(name));
    if (fd < 0)
        return AppFileErrorText(name, errno);
    close(fd);
    return "it could not be read";
}

std::string AppFileErrorText(const std::string& path, int err)
{
    if (err == EINVAL) {
        struct stat st;
        if (stat(AppNormalizePath(path).c_str(), &st) == 0) {
            if (S_ISFIFO(st.st_mode))
                return "it is a FIFO, not a file";
            if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
                return "it is a device, not a file";
            if (S_ISSOCK(st.st_mode))
                return "it is a socket, not a file";
        }
        return "it is not a regular file";
    }
    return std::strerror(err != 0 ? err : EIO);
}
