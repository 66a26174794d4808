/*
 * Writes a new file beside the target and swaps it in by rename. open() first tries an unnamed
 * file and falls back to a random name, unless a fixed suffix was given; write() and restart()
 * then work on m_file, and commit() syncs, names, closes and renames. m_temporaryPath records the
 * name this object has to clean up, and is empty while there is none. Failures inside these steps
 * go through failWith(), which stores the message and discards the new file, so a new attempt has
 * to begin with open().
 */
#include "replacingfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Quelto {
namespace Transfer {

namespace {

const int NameAttempts = 16;

// Gives a dot and six random characters, such as ".aB3xY9". The array's terminating null is left
// out of the range: 62 characters make sizeof 63, and bounded(62) yields 0 to 61.
QString randomSuffix()
{
    static const char Characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(7, QLatin1Char('.'));
    for (int i = 1; i < suffix.size(); ++i)
        suffix[i] = QLatin1Char(Characters[QRandomGenerator::global()->bounded(int(sizeof(Characters) - 1))]);
    return suffix;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ReplacingFile::ReplacingFile(const QString &target, const QString &temporarySuffix)
    : m_target(target)
    , m_suffix(temporarySuffix)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::open()
{
    discard();
    m_error.clear();
    m_written = 0;
    if (!m_suffix.isEmpty()) {
        // A stale file of an earlier attempt, or a link in its place, is not written through.
        const QString path = m_target + m_suffix;
        QFile::remove(path);
        return openNamed(path);
    }
    if (openUnnamed())
        return true;
    // openUnnamed() returns false in two cases: with m_error empty the file system lacks the
    // feature and a named file is tried; with m_error set the failure is a real one and ends the
    // attempt.
    if (!m_error.isEmpty())
        return false;
    // A file system without unnamed files: a fresh name of its own.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString path = m_target + randomSuffix();
        if (openNamed(path))
            return true;
        // Only a taken name is worth another try. exists() follows links and is false for a
        // dangling one, hence the separate link check. If nothing is there, the cause is something
        // else, such as a folder without write permission, and its message is kept.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return false;
        m_error.clear();
    }
    return failWith(QStringLiteral("Cannot create a file beside"), QStringLiteral("every name taken"));
}

bool ReplacingFile::openUnnamed()
{
#ifdef O_TMPFILE
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // Only a file system that cannot make unnamed files is left to the named way.
        if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)
            return false;
        return fail(QStringLiteral("Cannot create a file beside"), error);
    }
    // AutoCloseHandle gives the descriptor to m_file, so closing m_file also frees the unnamed
    // file. Only when this open fails does the descriptor have to be closed by hand.
    if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith(QStringLiteral("Cannot open a file beside"), m_file.errorString());
    }
    return true;
#else
    return false;
#endif
}

bool ReplacingFile::openNamed(const QString &path)
{
    m_file.setFileName(path);
    // NewOnly: never an existing file or a link's target.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
        return failWith(QStringLiteral("Cannot create a file beside"), m_file.errorString());
    // Set only after the file was created here: were it set earlier, the discard() in failWith()
    // would delete somebody else's file of that name.
    m_temporaryPath = path;
    return true;
}

bool ReplacingFile::write(const char *data, qint64 size)
{
    // After a failure the file is closed, so later writes end here and errorString() still tells
    // the first cause.
    if (!m_file.isOpen())
        return false;
    for (qint64 done = 0; done < size;) {
        // A write may take only part of the data: if 6 of 10 bytes go through, the next round
        // offers the remaining 4 from data + 6.
        const qint64 count = m_file.write(data + done, size - done);
        if (count <= 0)
            return failWith(QStringLiteral("Cannot write the file for"), m_file.errorString());
        done += count;
    }
    m_written += size;
    return true;
}

bool ReplacingFile::restart()
{
    if (!m_file.isOpen())
        return false;
    if (!m_file.resize(0) || !m_file.seek(0))
        return failWith(QStringLiteral("Cannot empty the file for"), m_file.errorString());
    m_written = 0;
    return true;
}

bool ReplacingFile::commit(qint64 expectedSize)
{
    if (!m_file.isOpen())
        return false;
    // Asks the file itself rather than m_written, because changes made through file() are not
    // counted there. An expectedSize of 0 demands an empty file; a negative one skips the check.
    const qint64 size = m_file.size();
    if (expectedSize >= 0 && size != expectedSize)
        return failWith(QStringLiteral("Incomplete file for"),
                        QStringLiteral("%1 bytes of %2").arg(size).arg(expectedSize));
    // The target is replaced by the rename: the new bytes must be on the disk before.
    if (::fdatasync(m_file.handle()) != 0)
        return fail(QStringLiteral("Cannot sync the file for"), errno);
    // Must come before close(): an unnamed file vanishes with its last descriptor. From here on
    // the file has a name, so a later failure removes it through m_temporaryPath.
    if (m_temporaryPath.isEmpty() && !linkUnnamed(&m_temporaryPath))
        return false;
    // Clears any earlier error so that the check below sees only what close() reports.
    m_file.unsetError();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return failWith(QStringLiteral("Cannot close the file for"), m_file.errorString());
    if (std::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(QStringLiteral("Cannot rename the file to"), errno);
    // The name no longer belongs to this object, so the destructor must not remove a file there.
    m_temporaryPath.clear();
    return true;
}

bool ReplacingFile::linkUnnamed(QString *linkedPath)
{
    const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(m_file.handle());
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString path = m_target + randomSuffix();
        // linkat() never replaces an existing file, so the unnamed file cannot go straight to the
        // target's name; it gets a random one first and the rename does the replacing. A name
        // already taken gives EEXIST and another round.
        if (::linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                     AT_SYMLINK_FOLLOW)
            == 0) {
            *linkedPath = path;
            return true;
        }
        if (errno != EEXIST)
            return fail(QStringLiteral("Cannot name the file for"), errno);
    }
    return failWith(QStringLiteral("Cannot name the file for"), QStringLiteral("every name taken"));
}

void ReplacingFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporaryPath.isEmpty()) {
        QFile::remove(m_temporaryPath);
        m_temporaryPath.clear();
    }
}

bool ReplacingFile::fail(const QString &what, int error)
{
    return failWith(what, errnoText(error));
}

bool ReplacingFile::failWith(const QString &what, const QString &detail)
{
    // The message is built before discard() closes the file. The result is always false, so
    // callers can return it directly.
    m_error = what + QStringLiteral(" \"") + m_target + QStringLiteral("\": ") + detail;
    discard();
    return false;
}

} // namespace Transfer
} // namespace Quelto
