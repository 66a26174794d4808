/*
 * Describes one file of an upload and derives from its object key whether it is documentation and
 * where its transcoded version goes.
 */
#include "uploadfiledata.h"

namespace Quelto {
namespace Web {

UploadFileData::UploadFileData(const QString &bucketName, const QString &url, const QString &projectFolderName,
                               const QString &outputFilePath, bool isVideo)
    : m_projectFolderName(projectFolderName)
    , m_url(url)
    , m_outputFilePath(outputFilePath)
    , m_bucketName(bucketName)
    , m_isVideo(isVideo)
{
}

bool UploadFileData::isInDocumentationFolder() const
{
    return m_outputFilePath.contains(QLatin1String("Misc/Docu"), Qt::CaseInsensitive);
}

QString UploadFileData::transcodingOutputKey() const
{
    // Cut at the first dot, even one in a folder name.
    QString key = m_outputFilePath.section(QLatin1Char('.'), 0, 0);
    // The match ignores case but the replacement is lower case: "Sec/clip.mp4" is cut to
    // "Sec/clip" and becomes "sec/web/clip".
    key.replace(QLatin1String("sec"), QLatin1String("sec/web"), Qt::CaseInsensitive);
    return key;
}

} // namespace Web
} // namespace Quelto
