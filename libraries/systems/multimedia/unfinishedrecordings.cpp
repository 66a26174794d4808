#include "multimedia/unfinishedrecordings.h"

#include "logger.h"
#include "mp4recordingrepair.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Ryn {
namespace Multimedia {

using Quelto::Logging::CLogger;

namespace {

const QString kCategory = QStringLiteral("UnfinishedRecordings");
const QString kMarkSuffix = QStringLiteral(".mark");
// A mark holds one path; anything longer is not a mark of ours.
constexpr qint64 kMaxMarkSize = 64 * 1024;

} // namespace

QString CUnfinishedRecordings::defaultMarkDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/unfinished-recordings");
}

QString CUnfinishedRecordings::writeMark(const QString &markDirectory, const QString &recordingPath)
{
    const QString absolutePath = QFileInfo(recordingPath).absoluteFilePath();
    const QByteArray name =
        QCryptographicHash::hash(absolutePath.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString markPath = markDirectory + QLatin1Char('/') + QString::fromLatin1(name) + kMarkSuffix;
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

void CUnfinishedRecordings::removeMark(const QString &markPath)
{
    if (!markPath.isEmpty())
        QFile::remove(markPath);
}

bool CUnfinishedRecordings::repairUnfinishedRecording(const QString &path)
{
    // Unbuffered: the repair reads a few bytes at the start of each fragment, not whole blocks.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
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
        QFile mark(markPath);
        if (!mark.open(QIODevice::ReadOnly) || mark.size() > kMaxMarkSize) {
            removeMark(markPath);
            continue;
        }
        const QString recording = QString::fromUtf8(mark.readAll());
        mark.close();
        const QFileInfo info(recording);
        if (recording.isEmpty() || !info.isAbsolute()) {
            removeMark(markPath);
            continue;
        }
        if (!info.exists()) {
            // Its card may come back for a later start; a file gone from a folder that is there
            // was deleted.
            if (!info.absoluteDir().exists())
                continue;
            removeMark(markPath);
            continue;
        }
        if (repairUnfinishedRecording(recording))
            ++repaired;
        removeMark(markPath);
    }
    return repaired;
}

} // namespace Multimedia
} // namespace Ryn
