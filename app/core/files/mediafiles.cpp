/*
 * Maps between file suffixes, media types and name filters. mediaFileType makes the decision that
 * isPhotoFile and isVideoFile rely on, and the suffix constants shared with the file-system
 * helpers keep the directions consistent.
 */
#include "files/mediafiles.h"

#include "files/filesystemhelpers.h"

#include <QFileInfo>

using namespace FileSystemConstants;

int mediaFileType(const QString &filePathOrUrl)
{
    // Takes the text after the last dot of the last path element. The file is not opened, so it
    // need not exist and its content plays no part.
    const QString suffix = QFileInfo(filePathOrUrl).suffix();
    if (suffix.compare(SuffixPng, Qt::CaseInsensitive) == 0)
        return MediaFileTypePng;
    if (suffix.compare(SuffixJpg, Qt::CaseInsensitive) == 0 || suffix.compare(SuffixJpeg, Qt::CaseInsensitive) == 0)
        return MediaFileTypeJpeg;
    if (suffix.compare(SuffixMp4, Qt::CaseInsensitive) == 0)
        return MediaFileTypeMp4;
    return MediaFileTypeUnknown;
}

bool isPhotoFile(const QString &filePathOrUrl)
{
    const int type = mediaFileType(filePathOrUrl);
    return type == MediaFileTypePng || type == MediaFileTypeJpeg;
}

bool isVideoFile(const QString &filePathOrUrl)
{
    return mediaFileType(filePathOrUrl) == MediaFileTypeMp4;
}

QString fileSuffixForMediaType(int mediaType)
{
    switch (mediaType) {
    case MediaFileTypePng:
        return SuffixPng;
    // Both "jpg" and "jpeg" are read as this type, but only "jpg" is given back, so a suffix can
    // change on the way through the type.
    case MediaFileTypeJpeg:
        return SuffixJpg;
    case MediaFileTypeMp4:
        return SuffixMp4;
    default:
        return QString();
    }
}

QStringList mediaNameFilters(bool photos, bool videos)
{
    // With both flags false the list stays empty, which a QDir listing takes as no restriction by
    // name, not as "no files".
    QStringList filters;
    if (photos)
        filters << NameFilterPrefix + SuffixJpg << NameFilterPrefix + SuffixJpeg << NameFilterPrefix + SuffixPng;
    if (videos)
        filters << NameFilterPrefix + SuffixMp4;
    return filters;
}
