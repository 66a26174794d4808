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
class RYNSYSTEMS_EXPORT CRemoteFileInfo
{
public:
    CRemoteFileInfo();
    CRemoteFileInfo(const QString &fileName, const QString &fileUrl, const QDateTime &creationTime, qint64 fileSize,
                    RemoteMediaTypes::FileType fileType);

    QString fileName() const { return m_fileName; }
    QString fileUrl() const { return m_fileUrl; }
    QDateTime creationTime() const { return m_creationTime; }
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
