#pragma once

#include "qzqueltoweb_global.h"

#include <QString>
#include <QStringList>

namespace Quelto {
namespace Web {

// Turns names that come from the service (bucket keys, the folder word and file name of a media link)
// into local paths that stay inside the folder a download writes to: no absolute paths, no "." or ".."
// steps, no back-slashes, and no way out through a link that already exists below the folder.
class QZQUELTOWEB_EXPORT DownloadPaths
{
public:
    // A name usable as one path component.
    static bool isSingleComponent(const QString &name);
    // The relative path a bucket key stands for: its components joined by "/", empty steps collapsed;
    // with dropWebSteps, folder steps named "web" (the service's derived copies) are left out. Empty
    // when the key is absolute or a component is not usable.
    static QString relativePathFromKey(const QString &key, bool dropWebSteps);
    // folder + relativePath when the result, with the links of its existing part resolved, is inside
    // the existing folder; empty otherwise.
    static QString pathBelow(const QString &folder, const QString &relativePath);
    // folder + the components, each a single component (for a media link: its folder word and name);
    // empty when one is not usable or the result leaves the folder.
    static QString childPath(const QString &folder, const QStringList &components);

    DownloadPaths() = delete;
};

} // namespace Web
} // namespace Quelto
