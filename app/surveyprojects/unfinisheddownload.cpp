/*
 * Recognises the folder of an interrupted download by the documents in it and reads the project id
 * from the one left behind. folderOf turns a bare name into a checked path, which projectIdOf can
 * then take. Both only read the disk, and report failure by an empty path or a null id.
 */
#include "unfinisheddownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace UnfinishedDownload {

const QString DocumentName = QStringLiteral("project.xml.download");

namespace {

const QString ProjectDocument = QStringLiteral("project.xml");

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString folderOf(const QString &root, const QString &folderName)
{
    QString name = folderName;
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (root.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        return QString();
    // The name that blocked a new project may differ from the folder's in case only.
    const QDir parent(root);
    QString actual = name;
    // The folder list is searched only when the name as given is no folder; the spelling found on
    // disk then replaces it in the returned path.
    if (!QFileInfo(parent.filePath(name)).isDir()) {
        actual.clear();
        for (const QString &entry : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (QString::compare(entry, name, Qt::CaseInsensitive) == 0) {
                actual = entry;
                break;
            }
        }
        if (actual.isEmpty())
            return QString();
    }
    const QString folder = withSlash(root) + actual + QLatin1Char('/');
    const QFileInfo info(folder);
    // A folder that already has project.xml is a finished project, even if the download document
    // is still there.
    if (!info.isDir() || info.isSymLink() || QFileInfo::exists(folder + ProjectDocument)
        || !QFileInfo(folder + DocumentName).isFile())
        return QString();
    return folder;
}

QUuid projectIdOf(const QString &folder)
{
    QFile file(withSlash(folder) + DocumentName);
    if (!file.open(QIODevice::ReadOnly))
        return QUuid();
    QXmlStreamReader reader(&file);
    // The id is among the first elements of the document: nothing beyond the project's own fields is read.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("project"))
        return QUuid();
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("project-id"))
            return QUuid::fromString(reader.readElementText().trimmed());
        // Stops before the surveys, so an id placed after them is not found.
        if (reader.name() == QLatin1String("surveys"))
            break;
        // Moves past the element's children; otherwise the next call would step into them instead
        // of on to the next sibling.
        reader.skipCurrentElement();
    }
    return QUuid();
}

} // namespace UnfinishedDownload
