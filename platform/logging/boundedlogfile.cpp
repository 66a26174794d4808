#include "boundedlogfile.h"

#include <QDateTime>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/statvfs.h>
#else
#include <QStorageInfo>
#endif

namespace Quelto {
namespace Logging {

namespace {

// While stopped, free space is looked at again after this long at the latest (given something to write).
constexpr qint64 StoppedRecheckMs = 5000;

QByteArray now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
}

} // namespace

CBoundedLogFile::CBoundedLogFile(qint64 maximumFileSize, qint64 freeSpaceReserve)
    : m_maximumFileSize(qMax<qint64>(1, maximumFileSize))
    , m_freeSpaceReserve(qMax<qint64>(0, freeSpaceReserve))
{
}

CBoundedLogFile::~CBoundedLogFile() = default;

qint64 CBoundedLogFile::freeSpace(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
#if defined(Q_OS_UNIX)
    struct statvfs volume;
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        return -1;
    return qint64(volume.f_bavail) * qint64(volume.f_frsize);
#else
    const QStorageInfo volume(folder);
    return volume.isValid() && volume.isReady() ? volume.bytesAvailable() : -1;
#endif
}

bool CBoundedLogFile::open(const QString &path)
{
    close();
    if (path.isEmpty())
        return false;
    m_file.setFileName(path);
    if (!openFile(QIODevice::Append))
        return false;
    m_size = m_file.size();
    m_budget = 0;
    m_stopped = false;
    if (m_size >= m_maximumFileSize)
        startNewFile();
    return m_file.isOpen();
}

void CBoundedLogFile::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void CBoundedLogFile::setMaximumFileSize(qint64 bytes)
{
    m_maximumFileSize = qMax<qint64>(1, bytes);
}

bool CBoundedLogFile::openFile(QIODevice::OpenMode extra)
{
    // Unbuffered: each line is on the disk when written, and a failed write leaves nothing queued.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | extra);
}

void CBoundedLogFile::write(const QByteArray &lines)
{
    if (!m_file.isOpen() || lines.isEmpty())
        return;
    const qint64 size = lines.size();
    if (m_stopped) {
        m_sinceCheck += size;
        if (m_sinceCheck < FreeSpaceCheckInterval && m_stoppedFor.elapsed() < StoppedRecheckMs) {
            m_notWritten += size;
            return;
        }
        m_sinceCheck = 0;
        m_stoppedFor.restart();
        const QByteArray note = "--- log goes on at " + now() + " (" + QByteArray::number(m_notWritten)
                                + " bytes left out) ---\n";
        if (!roomFor(note.size() + size)) {
            m_notWritten += size;
            return;
        }
        m_stopped = false;
        if (m_file.write(note) > 0)
            m_size += note.size();
    } else if (size > m_budget && !roomFor(size)) {
        stop();
        m_notWritten += size;
        return;
    }
    const qint64 written = m_file.write(lines);
    if (written < 0) {
        // Not a full disk then (the reserve keeps it from that), but as little use to write on.
        stop();
        m_notWritten += size;
        return;
    }
    m_size += written;
    m_budget -= written;
    if (m_size >= m_maximumFileSize)
        startNewFile();
}

bool CBoundedLogFile::roomFor(qint64 bytes)
{
    const qint64 free = freeSpace(m_file.fileName());
    if (free < 0) {
        // Unknown: the log writes, as it would without the check.
        m_budget = qMax(FreeSpaceCheckInterval, bytes);
        return true;
    }
    const qint64 available = free - m_freeSpaceReserve;
    if (available < bytes) {
        m_budget = 0;
        return false;
    }
    m_budget = qMin(available, qMax(FreeSpaceCheckInterval, bytes));
    return true;
}

void CBoundedLogFile::stop()
{
    m_stopped = true;
    m_notWritten = 0;
    m_sinceCheck = 0;
    m_budget = 0;
    m_stoppedFor.start();
    // The one line beyond the reserve, so that a reader knows why the log ends here.
    const QByteArray note = "--- log stopped at " + now() + ": less than "
                            + QByteArray::number(m_freeSpaceReserve / (1024 * 1024)) + " MiB free on its disk ---\n";
    if (m_file.write(note) > 0)
        m_size += note.size();
}

// The full file becomes the one before.
void CBoundedLogFile::startNewFile()
{
    const QString path = m_file.fileName();
    m_file.close();
    const QString previous = path + QStringLiteral(".1");
    QFile::remove(previous);
    const bool moved = QFile::rename(path, previous);
    m_file.setFileName(path);
    // A file that cannot be put aside starts again empty, so that the bound holds; one that cannot
    // be opened leaves the log without a file.
    if (openFile(moved ? QIODevice::Append : QIODevice::Truncate))
        m_size = m_file.size();
    m_budget = 0;
}

} // namespace Logging
} // namespace Quelto
