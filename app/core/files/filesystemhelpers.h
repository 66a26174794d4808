#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The program's small file-system toolkit. Every function is stateless and reentrant.
// Paths use "/" as separator; a folder path a function returns ends with "/".
// A function that cannot produce its result returns an empty string.

namespace FileSystemConstants {
extern const QString ProjectsFolderName;    // "Gullyvane-Projects/"
extern const QString TemplatesFolderName;   // "DrawingTemplates/"
extern const QString PhotoSubdirectory;     // "Photos/"
extern const QString VideoSubdirectory;     // "Videos/"
extern const QString UniqueNameDateFormat;  // "yyyy-MM-dd"
extern const QString UniqueNameTimeFormat;  // "HH-mm"
extern const QString UniqueNameSeparator;   // "_"
extern const QString UniqueNameCounter;     // "%1"
extern const QString SuffixPng;             // "png"
extern const QString SuffixJpg;             // "jpg"
extern const QString SuffixJpeg;            // "jpeg"
extern const QString SuffixMp4;             // "mp4"
extern const QString NameFilterPrefix;      // "*."
extern const QString MovingFolderPrefix;    // ".gv-moving-"
// The longest name of a project folder, in UTF-8 bytes: a file or folder name holds 255 bytes on the
// tablet's file systems (ext4 counts UTF-8 bytes; FAT and exFAT cards count UTF-16 units, which are
// never more than the bytes), less MovingFolderPrefix, under which a project moved to another drive is
// copied first.
extern const int MaximumProjectFolderNameBytes;
} // namespace FileSystemConstants

// Standard folders.
QString homePath();
QString projectRootPath();
QString deprecatedProjectRootPath();
QString drawingTemplatesPath();
QString externalStoragePath();
QString photoSubdirectoryName();
QString videoSubdirectoryName();

// Composing and splitting paths.
QString withTrailingSlash(const QString &path);
QString buildDirectoryPath(const QString &baseDirectory, const QString &subdirectory);
QString photoDirectoryPath(const QString &directory);
QString videoDirectoryPath(const QString &directory);
QString buildFilePath(const QString &directory, const QString &fileName);
QString buildFileName(const QString &fileName, const QString &suffix);
QString extractFilePath(const QString &filePath);
QString fileNameFromPath(const QString &path);
QStringList fileNamesFromPaths(const QStringList &paths);
QString fileNameFromUrl(const QString &url);
QString relativePath(const QString &path, const QString &basePath);
QString relativePathFromUrl(const QString &url, const QString &basePath);

// File names. The sanitizers make a name from outside safe to use as one path element:
// separators and control characters become "_", and so does a name made only of dots.
QString sanitizeFileName(const QString &name);
QString sanitizeDirectoryName(const QString &name);
// Whether a project folder of that name (a "/" at the end aside) can be made: at most
// MaximumProjectFolderNameBytes in UTF-8. A project name fits when it does: the sanitizers never make
// a name longer.
bool fitsProjectFolderName(const QString &name);

// A name "yyyy-MM-dd_HH-mm_NNNN.suffix" that no file in the folder has yet; empty after
// 9,998 taken names. With includePath the name is reserved: an empty file of that name is
// created (never replacing an existing one), so two captures at once never get the same file.
QString createUniqueFileName(const QString &directory, const QString &suffix, bool includePath);
// A random UUID with the suffix; reserved like createUniqueFileName when includePath is set.
QString createUniqueUuidFileName(const QString &directory, const QString &suffix, bool includePath);

// Folders and files on disk.
bool createMediaDirectories(const QString &directory);
// The Photos and Videos folders inside a project folder that is there; never the project folder
// or a folder above it (on a card that was pulled they would be made on the tablet's own disk).
bool createMediaSubdirectories(const QString &directory);
void removeEmptyMediaDirectories(const QString &directory);
bool subdirectoryExists(const QString &parentDirectory, const QString &name);
bool fileExists(const QString &filePath);
qint64 directorySize(const QString &directory);
qint64 directorySizeRecursive(const QString &directory);
bool hasEnoughFreeSpace(const QStringList &sourceFiles, const QStringList &destinationFiles,
                        const QStringList &overwrittenFiles);
