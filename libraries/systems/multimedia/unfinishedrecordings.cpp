#include "multimedia/unfinishedrecordings.h"

#include "logger.h"
#include "mp4recordingrepair.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Ryn {
namespace Multimedia {

using Quelto::Logging::CLogger;

namespace {

const QString kCategory = QStringLiteral("UnfinishedRecordings");
const QString kMarkSuffix = QStringLiteral(".mark");
// A mark holds one path; anything longer is not a mark of ours.
constexpr qint64 kMaxMarkSize = 64 * 1024;

QString markPathFor(const QString &markDirectory, const QString &recordingPath)
{
    const QByteArray name =
        QCryptographicHash::hash(QFileInfo(recordingPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    return markDirectory + QLatin1Char('/') + QString::fromLatin1(name) + kMarkSuffix;
}

// The marks this process holds, with the descriptor that carries the lock (-1 while the mark is
// being written, or where the file system has no locks). Another thread's repair looks here first:
// a lock does not keep out a second descriptor of the same process on every file system.
class HeldMarks
{
public:
    void reserve(const QString &markPath)
    {
        QMutexLocker locker(&m_mutex);
        closeDescriptor(m_marks.value(key(markPath), -1));
        m_marks.insert(key(markPath), -1);
    }
    void setDescriptor(const QString &markPath, int descriptor)
    {
        QMutexLocker locker(&m_mutex);
        if (m_marks.contains(key(markPath)))
            m_marks.insert(key(markPath), descriptor);
        else
            closeDescriptor(descriptor);
    }
    bool contains(const QString &markPath) const
    {
        QMutexLocker locker(&m_mutex);
        return m_marks.contains(key(markPath));
    }
    void release(const QString &markPath)
    {
        QMutexLocker locker(&m_mutex);
        const auto held = m_marks.find(key(markPath));
        if (held == m_marks.end())
            return;
        closeDescriptor(*held);
        m_marks.erase(held);
    }

private:
    // The mark folder as the recorder and as a repair name it may differ in form.
    static QString key(const QString &markPath) { return QDir::cleanPath(QFileInfo(markPath).absoluteFilePath()); }

    static void closeDescriptor(int descriptor)
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    mutable QMutex m_mutex;
    QHash<QString, int> m_marks;
};

HeldMarks &heldMarks()
{
    static HeldMarks marks;
    return marks;
}

// A lock another process holds on the mark: the program that writes its recording is running.
bool lockedByAnotherProcess(QFile &mark)
{
    return ::flock(mark.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace

QString CUnfinishedRecordings::defaultMarkDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/unfinished-recordings");
}

QString CUnfinishedRecordings::writeMark(const QString &markDirectory, const QString &recordingPath)
{
    const QString absolutePath = QFileInfo(recordingPath).absoluteFilePath();
    const QString markPath = markPathFor(markDirectory, recordingPath);
    // The mark must outlive a power loss: QSaveFile syncs it before it takes its name.
    QSaveFile mark(markPath);
    if (!QDir().mkpath(markDirectory) || !mark.open(QIODevice::WriteOnly) ||
        mark.write(absolutePath.toUtf8()) < 0 || !mark.commit()) {
        CLogger::logMessage(CLogger::LogLevelWarning, kCategory,
                            QStringLiteral("Could not mark the recording as unfinished."),
                            {QVariant(markPath), QVariant(mark.errorString())});
        return QString();
    }
    return markPath;
}

QString CUnfinishedRecordings::holdMark(const QString &markDirectory, const QString &recordingPath)
{
    // Held before it is there, so that no repair of this process finds it unheld.
    const QString reserved = markPathFor(markDirectory, recordingPath);
    heldMarks().reserve(reserved);
    const QString markPath = writeMark(markDirectory, recordingPath);
    if (markPath.isEmpty()) {
        heldMarks().release(reserved);
        return QString();
    }
    // Not inherited by programs this one starts: the lock must end with this process.
    const int descriptor = ::open(QFile::encodeName(markPath).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        CLogger::logMessage(CLogger::LogLevelWarning, kCategory,
                            QStringLiteral("Could not lock the mark of the recording."),
                            {QVariant(markPath), QVariant(QString::fromLocal8Bit(std::strerror(errno)))});
    }
    heldMarks().setDescriptor(markPath, descriptor);
    return markPath;
}

void CUnfinishedRecordings::releaseMark(const QString &markPath)
{
    if (!markPath.isEmpty())
        heldMarks().release(markPath);
}

void CUnfinishedRecordings::removeMark(const QString &markPath)
{
    if (markPath.isEmpty())
        return;
    QFile::remove(markPath);
    heldMarks().release(markPath);
}

bool CUnfinishedRecordings::repairUnfinishedRecording(const QString &path)
{
    // Unbuffered: the repair reads a few bytes at the start of each fragment, not whole blocks.
    // Never created: a file missing here may be on a card whose mount point is left behind, and an
    // empty file made there would stand for the recording.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly)) {
        CLogger::logMessage(CLogger::LogLevelWarning, kCategory,
                            QStringLiteral("Could not open the unfinished recording."),
                            {QVariant(path), QVariant(file.errorString())});
        return false;
    }
    CMP4RecordingRepair repair(file);
    const CMP4RecordingRepair::Result result = repair.run();
    switch (result) {
    case CMP4RecordingRepair::Repaired:
        CLogger::logMessage(CLogger::LogLevelInformation, kCategory,
                            QStringLiteral("Repaired the length of an unfinished recording."),
                            {QVariant(path), QVariant(repair.durationMs())});
        return true;
    case CMP4RecordingRepair::NothingToRepair:
        return true;
    case CMP4RecordingRepair::NotRepairable:
        break;
    }
    CLogger::logMessage(CLogger::LogLevelWarning, kCategory,
                        QStringLiteral("Could not repair the unfinished recording."), {QVariant(path)});
    return false;
}

int CUnfinishedRecordings::repairMarkedRecordings(const QString &markDirectory)
{
    int repaired = 0;
    const QDir directory(markDirectory);
    const QStringList marks =
        directory.entryList({QStringLiteral("*") + kMarkSuffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : marks) {
        const QString markPath = directory.filePath(name);
        // A recording this process writes.
        if (heldMarks().contains(markPath))
            continue;
        QFile mark(markPath);
        if (!mark.open(QIODevice::ReadOnly) || mark.size() > kMaxMarkSize) {
            removeMark(markPath);
            continue;
        }
        // A recording another program writes; otherwise the lock is ours until the mark is gone.
        if (lockedByAnotherProcess(mark))
            continue;
        const QString recording = QString::fromUtf8(mark.readAll());
        const QFileInfo info(recording);
        if (recording.isEmpty() || !info.isAbsolute()) {
            removeMark(markPath);
            continue;
        }
        // Missing or empty: its card may be away, with the folder it is mounted on left behind
        // (and perhaps an empty file in it). Repaired once the card is back.
        if (!info.exists() || (info.isFile() && info.size() == 0))
            continue;
        if (info.isFile() && repairUnfinishedRecording(recording))
            ++repaired;
        removeMark(markPath);
    }
    return repaired;
}

} // namespace Multimedia
} // namespace Ryn
