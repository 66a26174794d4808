/*
 * Declares a QObject whose invokable methods are all const, so QML can call them on one instance
 * in any order. Photo formats arrive as plain integers, and a refused folder or name is reported
 * by false, not by an exception.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// QML's access to the path and file-name helpers (context property "fileSystemHelper",
// uncreatable type "FileSystemHelper" of "Gullyvane.Utils" 1.0).
class CQmlFileSystemHelper : public QObject
{
    Q_OBJECT

public:
    explicit CQmlFileSystemHelper(QObject *parent = nullptr);

    Q_INVOKABLE QString createUniquePhotoFileName(QString path, int photoFileFormat, bool includePath) const;
    Q_INVOKABLE QString createUniqueVideoFileName(QString path, bool includePath) const;
    // Format 1 gives the JPEG suffix; any other number, such as 0 or 7, gives the PNG one.
    Q_INVOKABLE QString fileSuffixForPhotoFormat(int photoFileFormat) const;
    // Blanks around the name are cut off before the suffix is dealt with; a blank name stays
    // empty.
    Q_INVOKABLE QString sanitizePictureFileName(QString fileName, int photoFileFormat) const;
    Q_INVOKABLE QString sanitizeVideoFileName(QString fileName) const;
    Q_INVOKABLE QString fileNameFromUrl(QString fileUrl) const;
    Q_INVOKABLE QString fileNameFromPath(QString fullFileName) const;
    Q_INVOKABLE QString extractFilePath(QString fullFileName) const;
    // True also when the folder existed before; false for an empty path.
    Q_INVOKABLE bool createDirectory(QString path) const;
    // A name for one new folder inside another: not empty, not "." or "..", no "/" or "\\".
    Q_INVOKABLE bool isValidFolderName(QString name) const;
    Q_INVOKABLE QString queryExternalStoragePath() const;
    Q_INVOKABLE QString queryProjectRootPath() const;
    Q_INVOKABLE QString queryBrowsableRootPath() const;
    Q_INVOKABLE QString queryDeprecatedProjectRootPath() const;
    Q_INVOKABLE QString queryDisplayedStoragePath(QString path) const;
    Q_INVOKABLE QStringList getPhotosFromFileNames(QStringList fileNames) const;
    Q_INVOKABLE QString fileUrlToLocalFile(QUrl fileUrl) const;
    Q_INVOKABLE bool fileExists(QString absoluteFilePath) const;
    Q_INVOKABLE QString buildFileName(QString fileName, QString suffix) const;
};
