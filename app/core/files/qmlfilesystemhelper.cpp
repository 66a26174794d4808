/*
 * Gives QML the program's path and file-name rules, mostly by forwarding to free functions, so
 * that names built in QML and in C++ come out alike. Photo names take their suffix from the format
 * number, video names the MP4 suffix. Creating a folder, checking a folder name and picking out
 * photos are worked out here. The object keeps no state of its own, so the calls need no order.
 */
#include "files/qmlfilesystemhelper.h"

#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"

#include <QDir>
#include <QFileInfo>

CQmlFileSystemHelper::CQmlFileSystemHelper(QObject *parent)
    : QObject(parent)
{
}

QString CQmlFileSystemHelper::createUniquePhotoFileName(QString path, int photoFileFormat, bool includePath) const
{
    return ::createUniqueFileName(path, fileSuffixForPhotoFormat(photoFileFormat), includePath);
}

QString CQmlFileSystemHelper::createUniqueVideoFileName(QString path, bool includePath) const
{
    return ::createUniqueFileName(path, FileSystemConstants::SuffixMp4, includePath);
}

QString CQmlFileSystemHelper::fileSuffixForPhotoFormat(int photoFileFormat) const
{
    // 1 is JPEG; everything else is PNG.
    return fileSuffixForMediaType(photoFileFormat == 1 ? MediaFileTypeJpeg : MediaFileTypePng);
}

QString CQmlFileSystemHelper::sanitizePictureFileName(QString fileName, int photoFileFormat) const
{
    const QString trimmed = fileName.trimmed();
    // A name of blanks alone comes back empty and never reaches buildFileName, so the caller can
    // test for it.
    if (trimmed.isEmpty())
        return trimmed;
    return ::buildFileName(trimmed, fileSuffixForPhotoFormat(photoFileFormat));
}

QString CQmlFileSystemHelper::sanitizeVideoFileName(QString fileName) const
{
    const QString trimmed = fileName.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    return ::buildFileName(trimmed, FileSystemConstants::SuffixMp4);
}

QString CQmlFileSystemHelper::fileNameFromUrl(QString fileUrl) const
{
    // The leading :: picks the free function; the plain name would find this member first and call
    // itself without end.
    return ::fileNameFromUrl(fileUrl);
}

QString CQmlFileSystemHelper::fileNameFromPath(QString fullFileName) const
{
    return ::fileNameFromPath(fullFileName);
}

QString CQmlFileSystemHelper::extractFilePath(QString fullFileName) const
{
    return ::extractFilePath(fullFileName);
}

bool CQmlFileSystemHelper::createDirectory(QString path) const
{
    if (path.isEmpty())
        return false;
    // mkpath also makes missing parents. Its result is dropped because the check below decides: a
    // folder that was already there counts as success, a file of that name as failure.
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

bool CQmlFileSystemHelper::isValidFolderName(QString name) const
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Both separators are refused whatever the system, as are control characters such as tab
        // (0x09); the space (0x20) is the first code let through.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString CQmlFileSystemHelper::queryExternalStoragePath() const
{
    return externalStoragePath();
}

QString CQmlFileSystemHelper::queryProjectRootPath() const
{
    return projectRootPath();
}

QString CQmlFileSystemHelper::queryBrowsableRootPath() const
{
    return QString();
}

QString CQmlFileSystemHelper::queryDeprecatedProjectRootPath() const
{
    return QString();
}

QString CQmlFileSystemHelper::queryDisplayedStoragePath(QString path) const
{
    return path;
}

QStringList CQmlFileSystemHelper::getPhotosFromFileNames(QStringList fileNames) const
{
    QStringList photos;
    for (const QString &name : fileNames) {
        // Names are kept or dropped one by one, so order and duplicates stay as given.
        if (isPhotoFile(name))
            photos.append(name);
    }
    return photos;
}

QString CQmlFileSystemHelper::fileUrlToLocalFile(QUrl fileUrl) const
{
    // A URL that is not a file URL gives an empty string.
    return fileUrl.toLocalFile();
}

bool CQmlFileSystemHelper::fileExists(QString absoluteFilePath) const
{
    return ::fileExists(absoluteFilePath);
}

QString CQmlFileSystemHelper::buildFileName(QString fileName, QString suffix) const
{
    return ::buildFileName(fileName, suffix);
}
