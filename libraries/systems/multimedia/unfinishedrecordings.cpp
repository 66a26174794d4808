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
#include <sys/stat.h>
#include <unistd.h>

namespace Ryn {
namespace Multimedia {

using Quelto::Logging::CLogger;

namespace {

const QString kCategory = QStringLiteral("UnfinishedRecordings");
const QString kMarkSuffix = QStringLiteral(".mark");
// A mark holds one path; anything longer is not a mark of ours.
constexpr qint64 kMaxMarkSize = 64 * 1024;
// Between the path and the device it was written to: no path holds it, and earlier versions,
// which read the path alone, stop there.
constexpr char kMarkSeparator = '\0';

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

// The device of the file system the file is on, or would be on: that of the nearest folder on its
// path that is there (a card's mount point left behind is on the device of the folder it is in).
bool deviceOf(const QString &path, dev_t &device)
{
    QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        struct stat info;
        if (::stat(QFile::encodeName(folder).constData(), &info) == 0) {
            device = info.st_dev;
            return true;
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return false;
        folder = parent;
    }
}

struct Mark
{
    QString recording;
    // The device the recording was written to; unknown in marks of earlier versions.
    bool deviceKnown = false;
    dev_t device = 0;
};

Mark readMark(const QByteArray &content)
{
    Mark mark;
    const int separator = content.indexOf(kMarkSeparator);
    mark.recording = QString::fromUtf8(separator < 0 ? content : content.left(separator));
    if (separator >= 0)
        mark.device = dev_t(content.mid(separator + 1).toULongLong(&mark.deviceKnown));
    return mark;
}

// Whether the folder the recording was written to is there: the device it was written to holds the
// nearest folder on its path. A card pulled leaves the path to the device its mount point is on.
bool writtenToADeviceThatIsThere(const Mark &mark)
{
    dev_t device = 0;
    return mark.deviceKnown && deviceOf(mark.recording, device) && device == mark.device;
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
    QByteArray content = absolutePath.toUtf8();
    dev_t device = 0;
    if (deviceOf(absolutePath, device))
        content += kMarkSeparator + QByteArray::number(quint64(device));
    QSaveFile mark(markPath);
    if (!QDir().mkpath(markDirectory) || !mark.open(QIODevice::WriteOnly) || mark.write(content) < 0 ||
        !mark.commit()) {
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
        const Mark written = readMark(mark.readAll());
        const QString &recording = written.recording;
        const QFileInfo info(recording);
        if (recording.isEmpty() || !info.isAbsolute()) {
            removeMark(markPath);
            continue;
        }
        if (!info.exists() || (info.isFile() && info.size() == 0)) {
            // Missing or empty while its card is away, with the folder it is mounted on left
            // behind (and perhaps an empty file in it): repaired once the card is back. Gone from
            // the card (deleted), or never written to (killed before its first byte), there is
            // nothing to repair; an empty file is left as it is.
            if (!writtenToADeviceThatIsThere(written))
                continue;
            CLogger::logMessage(CLogger::LogLevelInformation, kCategory,
                                QStringLiteral("The unfinished recording is not there to repair any more."),
                                {QVariant(recording)});
            removeMark(markPath);
            continue;
        }
        if (!info.isFile()) {
            removeMark(markPath);
            continue;
        }
        // A file that cannot be mended now is left as it is and keeps its mark: a read that
        // failed may succeed later.
        if (repairUnfinishedRecording(recording)) {
            ++repaired;
            removeMark(markPath);
        }
    }
    return repaired;
}

} // namespace Multimedia
} // namespace Ryn
