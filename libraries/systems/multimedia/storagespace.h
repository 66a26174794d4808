#pragma once

#include <QString>
#include <QtGlobal>

namespace Ryn {
namespace Multimedia {

// After a write into filePath failed: true when its volume has no room for needed more bytes (with a
// margin of a megabyte, since not every writer tells a full disk apart from other write failures).
bool storageIsFull(const QString &filePath, qint64 needed = 0);

} // namespace Multimedia
} // namespace Ryn
