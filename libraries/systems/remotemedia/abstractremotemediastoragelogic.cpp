/*
 * Answers storage requests at once with a refusal, so that a caller without a connected session is
 * not left waiting.
 */
#include "remotemedia/abstractremotemediastoragelogic.h"

#include "remotemedia/abstractmediadownload.h"

namespace Ryn {
namespace Multimedia {

CAbstractRemoteMediaStorageLogic::CAbstractRemoteMediaStorageLogic(QObject *parent)
    : QObject(parent)
{
}

CAbstractRemoteMediaStorageLogic::~CAbstractRemoteMediaStorageLogic() = default;

CDefaultRemoteMediaStorageLogic::CDefaultRemoteMediaStorageLogic(QObject *parent)
    : CAbstractRemoteMediaStorageLogic(parent)
{
}

void CDefaultRemoteMediaStorageLogic::requestFileThumbnail(const QString &fileUrl)
{
    // Emitted before the call returns, so a directly connected slot runs inside the request.
    emit thumbnailRequestFailed(fileUrl);
}

std::shared_ptr<CAbstractMediaDownload> CDefaultRemoteMediaStorageLogic::downloadFiles(
    const QVector<CRemoteFileInfo> &, const QVector<QString> &)
{
    // A null pointer; test it before use.
    return {};
}

bool CDefaultRemoteMediaStorageLogic::deleteFiles(const QStringList &)
{
    return false;
}

} // namespace Multimedia
} // namespace Ryn
