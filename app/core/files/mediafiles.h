#pragma once

#include <QString>
#include <QStringList>

// Media type of a file, told by its suffix.
enum MediaFileType {
    MediaFileTypeUnknown = 0,
    MediaFileTypePng = 1,
    MediaFileTypeJpeg = 2,
    MediaFileTypeMp4 = 3,
};

int mediaFileType(const QString &filePathOrUrl);
bool isPhotoFile(const QString &filePathOrUrl);
bool isVideoFile(const QString &filePathOrUrl);
QString fileSuffixForMediaType(int mediaType);
QStringList mediaNameFilters(bool photos, bool videos);
