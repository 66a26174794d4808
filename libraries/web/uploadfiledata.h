#pragma once

#include "qzqueltoweb_global.h"

#include <QString>

namespace Quelto {
namespace Web {

// One local file on its way into the storage bucket of a project upload.
class QZQUELTOWEB_EXPORT UploadFileData
{
public:
    UploadFileData() = default;
    // The arguments come in another order than the fields.
    UploadFileData(const QString &bucketName, const QString &url, const QString &projectFolderName,
                   const QString &outputFilePath, bool isVideo);

    QString projectFolderName() const { return m_projectFolderName; }
    // The local path of the file to send.
    QString url() const { return m_url; }
    // The object key inside the bucket.
    QString outputFilePath() const { return m_outputFilePath; }
    QString bucketName() const { return m_bucketName; }
    bool isVideo() const { return m_isVideo; }

    // Files below a "Misc/Docu" folder (any case) are documentation and are not transcoded.
    bool isInDocumentationFolder() const;
    // The key, without suffix, under which the storage service puts the transcoded version of a video.
    QString transcodingOutputKey() const;

private:
    QString m_projectFolderName;
    QString m_url;
    QString m_outputFilePath;
    QString m_bucketName;
    bool m_isVideo = false;
};

} // namespace Web
} // namespace Quelto
