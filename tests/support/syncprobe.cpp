/*
 * Records syncs and renames by defining fdatasync, fsync and rename ahead of the C library's own.
 * Each wrapper forwards to the real function and appends an event to one list guarded by a mutex.
 * syncedBeforeRename searches a copy of that list, taking its order as the order of events and
 * matching files by device and inode, because a rename changes the name but not those.
 */
#include "syncprobe.h"

#include <QFile>

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

std::mutex &eventMutex()
{
    // Never deleted, like the list it guards, so that calls made during program exit can still
    // lock it.
    static auto *mutex = new std::mutex;
    return *mutex;
}

// Never destroyed: a file may be renamed while the program ends.
std::vector<GvTest::FileEvent> &events()
{
    static auto *list = new std::vector<GvTest::FileEvent>;
    return *list;
}

void record(GvTest::FileEvent event)
{
    std::lock_guard<std::mutex> lock(eventMutex());
    events().push_back(std::move(event));
}

void recordSync(int fd)
{
    struct stat info;
    // A descriptor that cannot be examined leaves no event; the wrapper still makes the real call,
    // which reports the error.
    if (::fstat(fd, &info) != 0)
        return;
    GvTest::FileEvent event;
    event.kind = GvTest::FileEvent::Sync;
    event.device = info.st_dev;
    event.inode = info.st_ino;
    record(event);
}

template<typename Function>
Function next(const char *name)
{
    // RTLD_NEXT searches the libraries after this one. Calling the function by its plain name
    // would enter the wrapper again without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    recordSync(fd);
    return real(fd);
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    recordSync(fd);
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    struct stat info;
    // Looked up before the move, because the old name is gone afterwards. lstat is used because
    // rename moves a symbolic link itself, not its target.
    const bool known = ::lstat(from, &info) == 0;
    const int result = real(from, to);
    if (result == 0 && known) {
        GvTest::FileEvent event;
        event.kind = GvTest::FileEvent::Rename;
        event.device = info.st_dev;
        event.inode = info.st_ino;
        event.from = from;
        event.to = to;
        record(event);
    }
    return result;
}

namespace GvTest {

QList<FileEvent> fileEvents()
{
    std::lock_guard<std::mutex> lock(eventMutex());
    // A copy made under the lock, so the caller can walk it while other threads go on recording.
    return QList<FileEvent>(events().begin(), events().end());
}

void clearFileEvents()
{
    std::lock_guard<std::mutex> lock(eventMutex());
    events().clear();
}

bool syncedBeforeRename(const QString &path)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return false;
    const QList<FileEvent> list = fileEvents();
    // Index of the newest rename that gave this inode this name. It stays -1 when there is none,
    // and then the second loop does not run and the result is false.
    int renamed = -1;
    for (int i = list.size() - 1; i >= 0 && renamed < 0; --i) {
        const FileEvent &event = list.at(i);
        // Names are compared byte for byte, so path must be spelled as it was passed to rename; a
        // relative and an absolute form do not match.
        if (event.kind == FileEvent::Rename && event.to == name && event.inode == quint64(info.st_ino)
            && event.device == quint64(info.st_dev))
            renamed = i;
    }
    // With a sync of inode 7 at index 0 and its rename at index 1, renamed is 1 and the sync is
    // found. In the opposite order renamed is 0 and nothing is searched.
    for (int i = 0; i < renamed; ++i) {
        const FileEvent &event = list.at(i);
        if (event.kind == FileEvent::Sync && event.inode == quint64(info.st_ino) && event.device == quint64(info.st_dev))
            return true;
    }
    return false;
}

} // namespace GvTest
