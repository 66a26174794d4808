/*
 * Decides which image sources a template may keep. setFolders stores each folder as written and
 * with its links resolved; isAllowed checks the written path of a source against the first form
 * and the real path of an existing file against the second. apply clears the image sources that
 * fail.
 */
#include "drawingimagesources.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString folderPrefix(const QString &folder)
{
    // The closing slash keeps a prefix from matching a sibling: "/logos/" does not match
    // "/logos2/a.png". The root already ends with one.
    QString cleaned = QDir::cleanPath(folder);
    if (!cleaned.endsWith(QLatin1Char('/')))
        cleaned += QLatin1Char('/');
    return cleaned;
}

bool isInside(const QString &path, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

CDrawingImageSourcePolicy::CDrawingImageSourcePolicy(const QStringList &folders)
{
    setFolders(folders);
}

void CDrawingImageSourcePolicy::setFolders(const QStringList &folders)
{
    m_folders.clear();
    m_canonicalFolders.clear();
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
            continue;
        m_folders.append(folderPrefix(folder));
        // Empty when the folder does not exist. Existing files are then refused under it until
        // setFolders runs again.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            m_canonicalFolders.append(folderPrefix(canonical));
    }
}

bool CDrawingImageSourcePolicy::isAllowed(const QString &source) const
{
    if (source.isEmpty() || source.startsWith(QLatin1Char(':')))
        return true;
    if (!QDir::isAbsolutePath(source))
        return false;
    const QFileInfo info(source);
    // Cleaning resolves ".." first, so "/logos/../a.png" is compared as "/a.png".
    if (!isInside(QDir::cleanPath(info.absoluteFilePath()), m_folders))
        return false;
    // A missing logo stays named (it may come back); one that exists must be a plain file that
    // really lies inside, not a link out of the folder.
    if (!info.exists())
        return !info.isSymLink();
    return info.isFile() && isInside(info.canonicalFilePath(), m_canonicalFolders);
}

void CDrawingImageSourcePolicy::apply(CDrawingTemplateData &drawingTemplate) const
{
    for (CDrawingObjectData &object : drawingTemplate.objects) {
        if (object.type == CDrawingObject::Image && !isAllowed(object.source))
            object.source.clear();
    }
}
