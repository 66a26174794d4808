#include "multimedia/storagespace.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace Ryn {
namespace Multimedia {

namespace {
// Less room than this beside what a write needs counts as a full storage.
constexpr qint64 kFullStorageMargin = 1048576;
} // namespace

bool storageIsFull(const QString &filePath, qint64 needed)
{
    const QStorageInfo volume(QFileInfo(filePath).absolutePath());
    return volume.isValid() && volume.isReady() && volume.bytesAvailable() < qMax<qint64>(needed, 0) + kFullStorageMargin;
}

} // namespace Multimedia
} // namespace Ryn
