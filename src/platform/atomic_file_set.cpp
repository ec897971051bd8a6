// Several atomic writes committed as one: the old files are kept aside until every new one is in place, so that a
// failure in the middle of the renames can put each old file back.
#include <cerrno>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

AppRenameFn g_setRename = nullptr;

int SetRename(const char* from, const char* to)
{
    return g_setRename ? g_setRename(from, to) : std::rename(from, to);
}

// How an old file was kept aside: a second link to it (the target still names it), or the target itself moved
// away where the file system has no hard links.
struct Kept {
    std::string name;
    bool moved = false;
    bool replaced = false;  // the new file is in place
};

// Keeps the target's old file under a fresh temporary name; 0 or the errno of the failure.
int KeepOld(const std::string& target, const std::function<std::string()>& freshName, Kept* kept)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = freshName();
        if (link(target.c_str(), name.c_str()) == 0) {
            kept->name = name;
            return 0;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return errno;
        if (access(name.c_str(), F_OK) == 0)
            continue;
        if (std::rename(target.c_str(), name.c_str()) != 0)
            return errno;
        kept->name = name;
        kept->moved = true;
        return 0;
    }
    return EEXIST;
}

// Whether the kept name holds the only copy of the old file: the new file took the target's name, or the target
// was moved away to keep it.
bool KeptAlone(const Kept& kept)
{
    return !kept.name.empty() && (kept.replaced || kept.moved);
}

// Puts the old file back (or removes a new file that had no old one); false when that fails.
bool PutBack(const std::string& target, const Kept& kept)
{
    if (kept.name.empty())
        return !kept.replaced || unlink(target.c_str()) == 0;
    if (KeptAlone(kept))
        return SetRename(kept.name.c_str(), target.c_str()) == 0;
    // A second link to a file still in place: only the link goes.
    return unlink(kept.name.c_str()) == 0;
}

}  // namespace

AppRenameFn AppSetSetRenameForTests(AppRenameFn rename)
{
    const AppRenameFn before = g_setRename;
    g_setRename = rename;
    return before;
}

bool AtomicFileWriter::CommitSet(const std::vector<AtomicFileWriter*>& writers, std::size_t* failed)
{
    const std::size_t n = writers.size();
    std::size_t bad = n;
    int err = 0;
    // Every temporary file whole first: no old file is touched while any new one may still be short.
    for (std::size_t i = 0; i < n && !err; ++i) {
        AtomicFileWriter& w = *writers[i];
        err = w.m_committed || !w.m_file ? EBADF : w.Finish();
        if (err)
            bad = i;
    }
    std::vector<Kept> kept(n);
    for (std::size_t i = 0; i < n && !err; ++i) {
        AtomicFileWriter& w = *writers[i];
        struct stat st;
        if (lstat(w.m_target.c_str(), &st) == 0)
            err = KeepOld(w.m_target, [&w] { return w.NewSiblingName(); }, &kept[i]);
        else if (errno != ENOENT)
            err = errno;
        if (!err && SetRename(w.m_tempPath.c_str(), w.m_target.c_str()) != 0)
            err = errno ? errno : EIO;
        if (err) {
            bad = i;
            break;
        }
        w.m_tempPath.clear();
        kept[i].replaced = true;
    }
    if (!err) {
        for (std::size_t i = 0; i < n; ++i) {
            AtomicFileWriter& w = *writers[i];
            if (!kept[i].name.empty())
                unlink(kept[i].name.c_str());
            w.m_committed = true;
            if (w.m_sync == AtomicSync::kToDisk)
                w.SyncFolder();
        }
        return true;
    }
    // Back to the old set, newest first.
    for (std::size_t i = n; i-- > 0;) {
        if (PutBack(writers[i]->m_target, kept[i]))
            continue;
        writers[i]->Fail(errno ? errno : EIO);
        if (KeptAlone(kept[i]))
            writers[i]->m_keptOld = kept[i].name;
    }
    for (AtomicFileWriter* w : writers)
        w->Abandon();
    writers[bad]->Fail(err);
    if (failed)
        *failed = bad;
    errno = err;
    return false;
}
