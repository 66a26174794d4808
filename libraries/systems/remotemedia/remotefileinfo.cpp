/*
 * Carries one camera file's data as a value and turns the camera's zoneless time into a moment on
 * the tablet's clock.
 */
#include "remotemedia/remotefileinfo.h"

namespace Ryn {
namespace Multimedia {

CRemoteFileInfo::CRemoteFileInfo() = default;

// A null time stays null; another is rebuilt from its parts, so 14:00 at UTC+2 becomes 14:00 UTC.
CRemoteFileInfo::CRemoteFileInfo(const QString &fileName, const QString &fileUrl, const QDateTime &creationTime,
                                 qint64 fileSize, RemoteMediaTypes::FileType fileType)
    : m_fileName(fileName)
    , m_fileUrl(fileUrl)
    , m_creationTime(creationTime.isNull() ? QDateTime() : cameraTime(creationTime.date(), creationTime.time()))
    , m_fileSize(fileSize)
    , m_fileType(fileType)
{
}

QDateTime CRemoteFileInfo::cameraTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime CRemoteFileInfo::localCreationTime() const
{
    if (!m_creationTime.isValid())
        return QDateTime();
    const QDateTime local(m_creationTime.date(), m_creationTime.time(), Qt::LocalTime);
    if (local.isValid())
        return local;
    // In the hour the clocks skip, as a clock not yet put forward would read it.
    const int offsetBefore = m_creationTime.addDays(-1).toLocalTime().offsetFromUtc();
    // With clocks going from UTC+1 to UTC+2 at 02:00, a camera time of 02:30 takes the previous
    // day's offset of 3600 s, becomes 01:30 UTC and shows as 03:30.
    return m_creationTime.addSecs(-offsetBefore).toLocalTime();
}

bool CRemoteFileInfo::operator==(const CRemoteFileInfo &other) const
{
    return m_fileName == other.m_fileName && m_fileUrl == other.m_fileUrl && m_creationTime == other.m_creationTime
        && m_fileSize == other.m_fileSize && m_fileType == other.m_fileType;
}

} // namespace Multimedia
} // namespace Ryn
