/*
 * Turns storage keys and names into local paths that stay below a given folder. Names are first
 * checked as text, then pathBelow() compares the result with the folders and links on disk. A
 * refusal is an empty string, which callers must test for.
 */
#include "downloadpaths.h"

#include <QDir>
#include <QFileInfo>

namespace Quelto {
namespace Web {

bool DownloadPaths::isSingleComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// With dropWebSteps, "app//web/js/web" gives "app/js/web": empty steps vanish and a final "web"
// stays as the file name.
QString DownloadPaths::relativePathFromKey(const QString &key, bool dropWebSteps)
{
    // Checked before the split, which would silently turn "/a" into "a".
    if (key.startsWith(QLatin1Char('/')) || key.startsWith(QLatin1Char('\\')))
        return QString();
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList kept;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (!isSingleComponent(part))
            return QString();
        if (dropWebSteps && i + 1 < parts.size() && part == QLatin1String("web"))
            continue;
        kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

QString DownloadPaths::pathBelow(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath))
        return QString();
    // Empty when the folder does not exist, so it must be created first.
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(relativePath));
    // The part of the path that exists already decides where the rest lands.
    QString existing = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    // The closing slash keeps "/data/dl2" from passing as below "/data/dl".
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (resolved != base && !resolved.startsWith(prefix))
        return QString();
    // Also refuses a way out and back in, such as "../link/x" where link leads into the folder.
    const QString lexicalBase = QDir::cleanPath(QDir(folder).absolutePath());
    if (!path.startsWith(lexicalBase + QLatin1Char('/')))
        return QString();
    return path;
}

QString DownloadPaths::childPath(const QString &folder, const QStringList &components)
{
    for (const QString &component : components) {
        if (!isSingleComponent(component))
            return QString();
    }
    return pathBelow(folder, components.join(QLatin1Char('/')));
}

} // namespace Web
} // namespace Quelto
