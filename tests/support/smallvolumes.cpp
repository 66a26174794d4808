/*
 * Gives a test process small and read-only disks by mounting tmpfs volumes where only it can see
 * them. enterPrivateMountNamespace has to succeed first, since it supplies the right to mount and
 * stops mounts from spreading outside; the other functions then work by path inside that
 * namespace. Failed system calls are reported through fail, which adds the errno text.
 */
#include "smallvolumes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace GvTest {

namespace {

// Reads errno, so call it straight after the failing system call. It returns false in every case,
// which lets callers return its result directly.
bool fail(QString *error, const QString &what)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool writeProcFile(const char *path, const QByteArray &text)
{
    // The file closes on return, so one entry has reached the kernel before the next is written.
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool enterPrivateMountNamespace(QString *error)
{
    // Taken before unshare: in a new user namespace without a mapping, these calls would return
    // the overflow id instead.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return fail(error, QStringLiteral("unshare(CLONE_NEWNS)"));
    } else {
        // Root of a user namespace of our own may mount there; outside, we stay who we are.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return fail(error, QStringLiteral("unshare(CLONE_NEWUSER | CLONE_NEWNS)"));
        // setgroups must be denied first, or the kernel refuses gid_map from an unprivileged
        // process. For user 1000 the uid line is "0 1000 1": id 0 inside stands for 1000 outside,
        // for one id.
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return fail(error, QStringLiteral("user namespace mapping"));
    }
    // Mounts made here stay here.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail(error, QStringLiteral("making / private"));
    return true;
}

bool mountSmallVolume(const QString &path, qint64 bytes, QString *error)
{
    // mkpath also succeeds for a folder that already exists.
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(path);
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (mount("gvtest", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        return fail(error, QStringLiteral("mounting a tmpfs at %1").arg(path));
    return true;
}

bool setVolumeReadOnly(const QString &path, bool readOnly, QString *error)
{
    // A remount sets these flags anew, so nosuid and nodev are repeated to keep them. Turning
    // read-only fails as busy while a file on the volume is open for writing.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (mount(nullptr, QFile::encodeName(path).constData(), nullptr, flags, nullptr) != 0)
        return fail(error, QStringLiteral("remounting %1").arg(path));
    return true;
}

bool unmountVolume(const QString &path, QString *error)
{
    // MNT_DETACH takes the volume out of the tree even while files on it are open; its memory is
    // freed once the last of them closes.
    if (umount2(QFile::encodeName(path).constData(), MNT_DETACH) != 0)
        return fail(error, QStringLiteral("unmounting %1").arg(path));
    return true;
}

} // namespace GvTest
