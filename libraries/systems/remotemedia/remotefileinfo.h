#pragma once

#include "remotemedia/remotemediatypes.h"
#include "rynsystems_global.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace Ryn {
namespace Multimedia {

// One file on the camera's storage. Its URL is its identity for thumbnails, deletion and download.
// The camera's clock has no zone: the creation time keeps the date and time the camera gave, carried
// as UTC so that no zone of the tablet shifts or drops them (a time of its spring-forward hour).
class RYNSYSTEMS_EXPORT CRemoteFileInfo
{
public:
    CRemoteFileInfo();
    // The creation time's date and time are kept as they are, whatever its zone.
    CRemoteFileInfo(const QString &fileName, const QString &fileUrl, const QDateTime &creationTime, qint64 fileSize,
                    RemoteMediaTypes::FileType fileType);

    // The camera's date and time as a creation time.
    static QDateTime cameraTime(const QDate &date, const QTime &time);

    QString fileName() const { return m_fileName; }
    QString fileUrl() const { return m_fileUrl; }
    QDateTime creationTime() const { return m_creationTime; }
    // When the tablet's clock showed the creation time: the time a copy of the file carries. A time
    // the tablet's zone skips is read with the offset in force before the skip. Invalid without one.
    QDateTime localCreationTime() const;
    qint64 fileSize() const { return m_fileSize; }
    RemoteMediaTypes::FileType fileType() const { return m_fileType; }

    bool operator==(const CRemoteFileInfo &other) const;
    bool operator!=(const CRemoteFileInfo &other) const { return !(*this == other); }

private:
    QString m_fileName;
    QString m_fileUrl;
    QDateTime m_creationTime;
    qint64 m_fileSize = 0;
    RemoteMediaTypes::FileType m_fileType = RemoteMediaTypes::FileTypeUnknown;
};

using CRemoteFileInfoList = QVector<CRemoteFileInfo>;

} // namespace Multimedia
} // namespace Ryn

Q_DECLARE_METATYPE(Ryn::Multimedia::CRemoteFileInfo)
