/*
 * Builds and splits paths, cleans names, picks unused file names, and measures or changes folders
 * on disk. The path functions work mostly on text, with withTrailingSlash keeping the rule that
 * folder paths end in "/" so that callers can append a name directly. Both unique-name functions
 * list the folder once, skip names found there and pass the rest to takeCandidate, which reserves
 * a file when a full path is wanted. The free-space check adds up sizes per volume, and its volume
 * lookup is passed in as a function. No state is kept between calls, so answers about the disk
 * hold only for the moment of asking.
 */
#include "files/filesystemhelpers.h"
#include "files/filesystemhelpers_p.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>

namespace {
constexpr char MovingPrefix[] = ".gv-moving-";
constexpr int NameMaximumBytes = 255;
} // namespace

namespace FileSystemConstants {
const QString ProjectsFolderName = QStringLiteral("Gullyvane-Projects/");
const QString TemplatesFolderName = QStringLiteral("DrawingTemplates/");
const QString PhotoSubdirectory = QStringLiteral("Photos/");
const QString VideoSubdirectory = QStringLiteral("Videos/");
const QString UniqueNameDateFormat = QStringLiteral("yyyy-MM-dd");
const QString UniqueNameTimeFormat = QStringLiteral("HH-mm");
const QString UniqueNameSeparator = QStringLiteral("_");
const QString UniqueNameCounter = QStringLiteral("%1");
const QString SuffixPng = QStringLiteral("png");
const QString SuffixJpg = QStringLiteral("jpg");
const QString SuffixJpeg = QStringLiteral("jpeg");
const QString SuffixMp4 = QStringLiteral("mp4");
const QString NameFilterPrefix = QStringLiteral("*.");
const QString MovingFolderPrefix = QString::fromLatin1(MovingPrefix);
// sizeof counts the terminating zero, hence the 1 taken off: the prefix has 11 characters, which
// leaves 255 - 11 = 244 bytes for the folder name.
const int MaximumProjectFolderNameBytes = NameMaximumBytes - int(sizeof(MovingPrefix) - 1);
} // namespace FileSystemConstants

using namespace FileSystemConstants;

namespace {

// Keeps the counter within the four digits it is padded to, and bounds the loops when every
// candidate is taken.
const int MaximumUniqueNameAttempts = 9998;

// Accepts a suffix with or without its dot: "png" and ".png" both give ".png". An empty suffix
// stays empty, so the name gets no dangling dot.
QString extensionFor(const QString &suffix)
{
    if (suffix.isEmpty() || suffix.startsWith(QLatin1Char('.')))
        return suffix;
    return QLatin1Char('.') + suffix;
}

// Names of the folder's files matching "*<extension>", taken once.
QStringList listFileNames(const QString &directory, const QString &extension)
{
    return QDir(directory).entryList(QStringList(QLatin1Char('*') + extension), QDir::Files | QDir::Hidden,
                                     QDir::Unsorted);
}

// Ignores case because some file systems, FAT among them, treat "A.png" and "a.png" as the same
// file.
bool containsIgnoringCase(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

enum class Reservation { Reserved, Taken, NotPossible };

// Creates an empty file of that name unless one exists. NewOnly fails when the name is taken,
// also when another process created it a moment ago.
Reservation reserveFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.close();
        return Reservation::Reserved;
    }
    // exists() follows links and reports false for one whose target is gone, yet NewOnly still
    // fails on it. The isSymLink test makes such a name count as taken, so that the caller tries
    // the next one.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return Reservation::Taken;
    return Reservation::NotPossible;
}

// Returns the result for candidate, or an empty string when the candidate is taken.
QString takeCandidate(const QString &directory, const QString &candidate, bool includePath, bool *taken)
{
    *taken = false;
    // A bare name is returned without touching the disk: nothing is reserved, and a later call may
    // return the same name until the caller creates the file.
    if (!includePath)
        return candidate;
    const QString path = QDir(directory).absoluteFilePath(candidate);
    // Only Taken sends the caller on to another name. Trying more names in a missing or read-only
    // folder would fail just the same, so NotPossible still yields the path.
    if (reserveFile(path) == Reservation::Taken) {
        *taken = true;
        return QString();
    }
    // Reserved, or the folder cannot hold it (missing or read-only): the caller's write reports that.
    return path;
}

bool isControlCharacter(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

} // namespace

QString homePath()
{
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

QString projectRootPath()
{
    return homePath() + ProjectsFolderName;
}

QString deprecatedProjectRootPath()
{
    return homePath() + ProjectsFolderName;
}

QString drawingTemplatesPath()
{
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)) +
           TemplatesFolderName;
}

QString externalStoragePath()
{
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // Runs from the end of the list, so among several matching volumes the one listed last is
    // chosen. Without a match the home folder is returned.
    for (int i = volumes.size() - 1; i >= 0; --i) {
        const QStorageInfo &volume = volumes.at(i);
        // Only folders on block devices: containers list bind-mounted files (/etc/hosts) and
        // pseudo file systems as volumes too.
        if (volume.isValid() && volume.isReady() && volume.device().startsWith("/dev/") &&
            QFileInfo(volume.rootPath()).isDir())
            return withTrailingSlash(volume.rootPath());
    }
    return homePath();
}

QString photoSubdirectoryName()
{
    return PhotoSubdirectory;
}

QString videoSubdirectoryName()
{
    return VideoSubdirectory;
}

QString withTrailingSlash(const QString &path)
{
    // An empty path stays empty. Adding the slash would turn "no folder" into "/", the root of the
    // file system.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString buildDirectoryPath(const QString &baseDirectory, const QString &subdirectory)
{
    // An empty part gives an empty result, not the other part alone, so a missing subdirectory
    // never makes a caller work in the base folder by mistake.
    if (baseDirectory.isEmpty() || subdirectory.isEmpty())
        return QString();
    return withTrailingSlash(baseDirectory) + withTrailingSlash(subdirectory);
}

QString photoDirectoryPath(const QString &directory)
{
    return buildDirectoryPath(directory, PhotoSubdirectory);
}

QString videoDirectoryPath(const QString &directory)
{
    return buildDirectoryPath(directory, VideoSubdirectory);
}

QString buildFilePath(const QString &directory, const QString &fileName)
{
    if (directory.isEmpty() || fileName.isEmpty())
        return QString();
    return withTrailingSlash(directory) + fileName;
}

QString buildFileName(const QString &fileName, const QString &suffix)
{
    // An existing folder keeps its name unchanged. A relative name is looked up from the current
    // working directory.
    if (suffix.isEmpty() || QFileInfo(fileName).isDir())
        return fileName;
    QString result = fileName;
    const int lastDot = result.lastIndexOf(QLatin1Char('.'));
    // The suffix test looks at the last path element only, so a dot in a folder name is not cut
    // at: "/a.b/file" with "png" becomes "/a.b/file.png", while "/a.b/file.jpg" becomes
    // "/a.b/file.png".
    if (lastDot >= 0 && !QFileInfo(fileName).suffix().isEmpty())
        result.truncate(lastDot);
    return result + QLatin1Char('.') + suffix;
}

QString extractFilePath(const QString &filePath)
{
    // A relative path is made absolute against the current working directory. A path that already
    // ends in "/" counts as a folder and is returned whole, not shortened to its parent.
    return withTrailingSlash(QFileInfo(filePath).absolutePath());
}

QString fileNameFromPath(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QStringList fileNamesFromPaths(const QStringList &paths)
{
    QStringList names;
    names.reserve(paths.size());
    for (const QString &path : paths)
        names.append(fileNameFromPath(path));
    return names;
}

QString fileNameFromUrl(const QString &url)
{
    const QString name = QUrl(url, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    // "." and ".." name no file; as a name they would lead out of the target folder.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString relativePath(const QString &path, const QString &basePath)
{
    // Compares text only, so "..", links and doubled slashes are not resolved. "/data/x/y" with
    // base "/data/x" or "/data/x/" gives "y". A path equal to its base gives an empty string, the
    // same answer as for a path outside it.
    if (!path.startsWith(basePath, Qt::CaseSensitive))
        return QString();
    QString rest = path.mid(basePath.size());
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    else if (!rest.isEmpty() && !basePath.isEmpty() && !basePath.endsWith(QLatin1Char('/')))
        return QString(); // "/data" is no base of "/database/x"
    return rest;
}

QString relativePathFromUrl(const QString &url, const QString &basePath)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isLocalFile())
        return QString();
    return relativePath(parsed.toLocalFile(), basePath);
}

QString sanitizeFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("\"<>|:*?\\/");
    QString result = name;
    // False from the start for an empty name, which is therefore returned empty.
    bool onlyDots = !result.isEmpty();
    for (QChar &c : result) {
        if (forbidden.contains(c) || isControlCharacter(c))
            c = QLatin1Char('_');
        // Tests the character after its replacement, so a name such as ".:" becomes "._" and no
        // longer counts as only dots. Each character is replaced by exactly one other, which keeps
        // the length.
        if (c != QLatin1Char('.'))
            onlyDots = false;
    }
    // ".", ".." (and longer runs) would name the folder itself or its parent.
    if (onlyDots)
        result.fill(QLatin1Char('_'));
    return result;
}

QString sanitizeDirectoryName(const QString &name)
{
    // Trimming comes first, so a name of blanks becomes empty and stays so, without a "/" that
    // would make it look like the root.
    return withTrailingSlash(sanitizeFileName(name.trimmed()));
}

bool fitsProjectFolderName(const QString &name)
{
    // leftRef(-1) refers to the whole string. The slash is left out because it is no part of the
    // name stored on disk.
    const QStringRef folder = name.endsWith(QLatin1Char('/')) ? name.leftRef(name.size() - 1) : name.leftRef(-1);
    // Measured in bytes, not characters: 244 plain ASCII letters fit, but only 122 letters such as
    // "ü", which take two bytes each.
    return folder.toUtf8().size() <= MaximumProjectFolderNameBytes;
}

QString createUniqueFileName(const QString &directory, const QString &suffix, bool includePath)
{
    // Read once, so date and time belong to the same moment even when the call runs across
    // midnight, and the prefix stays the same for all attempts.
    const QDateTime now = QDateTime::currentDateTime();
    const QString extension = extensionFor(suffix);
    const QStringList taken = listFileNames(directory, extension);
    const QString prefix = now.date().toString(UniqueNameDateFormat) + UniqueNameSeparator +
                           now.time().toString(UniqueNameTimeFormat) + UniqueNameSeparator;
    for (int n = 1; n <= MaximumUniqueNameAttempts; ++n) {
        // With the suffix "png" at 14:07 on 5 March 2024, the first candidate is
        // "2024-03-05_14-07_0001.png".
        const QString candidate = prefix + UniqueNameCounter.arg(n, 4, 10, QLatin1Char('0')) + extension;
        if (containsIgnoringCase(taken, candidate))
            continue;
        // Set when the file appeared after the folder was listed. The loop then moves on to the
        // next number instead of listing again.
        bool raced = false;
        const QString result = takeCandidate(directory, candidate, includePath, &raced);
        if (!raced)
            return result;
    }
    return QString();
}

QString createUniqueUuidFileName(const QString &directory, const QString &suffix, bool includePath)
{
    const QString extension = extensionFor(suffix);
    const QStringList taken = listFileNames(directory, extension);
    for (int n = 1; n <= MaximumUniqueNameAttempts; ++n) {
        const QString candidate = QUuid::createUuid().toString(QUuid::WithoutBraces) + extension;
        if (containsIgnoringCase(taken, candidate))
            continue;
        bool raced = false;
        const QString result = takeCandidate(directory, candidate, includePath, &raced);
        if (!raced)
            return result;
    }
    return QString();
}

bool createMediaDirectories(const QString &directory)
{
    if (directory.isEmpty())
        return false;
    QDir dir;
    // mkpath also makes missing parent folders and succeeds for a folder that is already there.
    // The chain stops at the first failure and leaves in place what it has made.
    return dir.mkpath(directory) && dir.mkpath(photoDirectoryPath(directory)) &&
           dir.mkpath(videoDirectoryPath(directory));
}

bool createMediaSubdirectories(const QString &directory)
{
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return false;
    QDir dir;
    const QString photos = photoDirectoryPath(directory);
    const QString videos = videoDirectoryPath(directory);
    // mkdir makes a single level and fails when the folder exists, hence the isDir test before
    // each call.
    return (QFileInfo(photos).isDir() || dir.mkdir(photos)) && (QFileInfo(videos).isDir() || dir.mkdir(videos));
}

void removeEmptyMediaDirectories(const QString &directory)
{
    if (directory.isEmpty())
        return;
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QString photos = photoDirectoryPath(directory);
    const QString videos = videoDirectoryPath(directory);
    if (!QDir(photos).entryList(all).isEmpty() || !QDir(videos).entryList(all).isEmpty())
        return;
    // Exactly two entries are expected, the photo and video folders. A third one, hidden or not,
    // means the project folder holds something else, and then nothing is removed.
    if (QDir(directory).entryList(all).size() != 2)
        return;
    QDir dir;
    // The inner folders must go first, since rmdir removes only an empty folder. This also spares
    // a file that arrives after the checks above.
    dir.rmdir(photos);
    dir.rmdir(videos);
    dir.rmdir(directory);
}

bool subdirectoryExists(const QString &parentDirectory, const QString &name)
{
    const QDir parent(parentDirectory);
    // A plain file of that name counts as well, since it would equally block making the folder.
    // The listing below then catches names that differ only in case.
    if (!name.isEmpty() && QFileInfo::exists(parent.filePath(name)))
        return true;
    QString plainName = name;
    if (plainName.endsWith(QLatin1Char('/')))
        plainName.chop(1);
    // Listed names carry no slash, which is why it was taken off the name before comparing.
    const QStringList subdirectories = parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return containsIgnoringCase(subdirectories, plainName);
}

bool fileExists(const QString &filePath)
{
    if (filePath.isEmpty())
        return false;
    if (QFileInfo::exists(filePath))
        return true;
    const QStringList names =
        QDir(extractFilePath(filePath)).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    return containsIgnoringCase(names, fileNameFromPath(filePath));
}

qint64 directorySize(const QString &directory)
{
    // The recursion appends names directly to its argument, so the slash has to be there before
    // the first call. A missing folder gives 0.
    return directorySizeRecursive(withTrailingSlash(directory));
}

qint64 directorySizeRecursive(const QString &directory)
{
    qint64 total = 0;
    const QDir dir(directory);
    // Links are left out here and among the subfolders: a link's target is not counted, and a link
    // back to a parent cannot make the recursion endless.
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &file : files)
        total += file.size();
    const QStringList subdirectories =
        dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &subdirectory : subdirectories)
        total += directorySizeRecursive(directory + subdirectory + QLatin1Char('/'));
    return total;
}

namespace FileSystemHelpersPrivate {

VolumeInfo volumeOf(const QString &path)
{
    // QStorageInfo needs an existing path: walk up to the nearest existing folder.
    QFileInfo info(path);
    QString existing = info.absoluteFilePath();
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        // The root is its own parent, so this ends the walk when nothing on the way up exists.
        if (parent == existing)
            break;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    VolumeInfo volume;
    volume.key = storage.rootPath() + QString::fromLocal8Bit(storage.device());
    // An unknown volume reports 0 free bytes, so a copy to it passes only as far as overwritten
    // files make room.
    volume.bytesAvailable = storage.isValid() ? storage.bytesAvailable() : 0;
    return volume;
}

bool hasEnoughFreeSpace(const QStringList &sourceFiles, const QStringList &destinationFiles,
                        const QStringList &overwrittenFiles, const VolumeLookup &lookup)
{
    QHash<QString, qint64> freed;
    QHash<QString, qint64> needed;
    QHash<QString, qint64> available;
    for (const QString &path : overwrittenFiles) {
        const VolumeInfo volume = lookup(path);
        freed[volume.key] += QFileInfo(path).size();
        // Inserted, not added: the free space belongs to the volume and must count once, however
        // many files lie on it.
        available.insert(volume.key, volume.bytesAvailable);
    }
    // Sources and destinations are paired by index; entries beyond the shorter list are ignored.
    const int count = qMin(sourceFiles.size(), destinationFiles.size());
    for (int i = 0; i < count; ++i) {
        const VolumeInfo volume = lookup(extractFilePath(destinationFiles.at(i)));
        needed[volume.key] += QFileInfo(sourceFiles.at(i)).size();
        available.insert(volume.key, volume.bytesAvailable);
    }
    for (auto it = needed.constBegin(); it != needed.constEnd(); ++it) {
        // Each volume must hold its own share. With 100 bytes free and 200 bytes overwritten, 300
        // new bytes still fit and 301 do not. Room on one volume never helps another, and with
        // nothing to copy the answer is true.
        if (freed.value(it.key(), 0) + available.value(it.key(), 0) < it.value())
            return false;
    }
    return true;
}

} // namespace FileSystemHelpersPrivate

bool hasEnoughFreeSpace(const QStringList &sourceFiles, const QStringList &destinationFiles,
                        const QStringList &overwrittenFiles)
{
    return FileSystemHelpersPrivate::hasEnoughFreeSpace(sourceFiles, destinationFiles, overwrittenFiles,
                                                        &FileSystemHelpersPrivate::volumeOf);
}
