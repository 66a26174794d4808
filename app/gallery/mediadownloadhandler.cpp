/*
 * Turns a choice of camera files into a download to the tablet's photo and video folders.
 * destinationPath gives a file its path, copyOnTablet finds a copy fetched earlier,
 * queryReplacements collects what the user must be asked about, and startDownload takes the answer
 * as lists of overwritable and skipped addresses. The plan handed through these calls carries the
 * recorded origins of downloaded paths, the paths listed for camera addresses and the paths
 * already in use. Refusals reach the screen through queued signals, after startDownload has
 * returned.
 */
#include "mediadownloadhandler.h"

#include "files/filesystemhelpers.h"
#include "files/mediafiles.h"
#include "frame/rynsystemslibrary.h"
#include "messages/errorcode.h"
#include "projectservice.h"
#include "remotemedia/abstractmediadownload.h"
#include "remotemedia/remotemediastorage.h"
#include "runtime/appruntimedata.h"
#include "translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>

using Ryn::Multimedia::CRemoteMediaStorage;
namespace RemoteMediaTypes = Ryn::RemoteMediaTypes;

namespace {

// One translatable message: the error code it is chosen by, its lookup key and its English text,
// where {0} marks the place of a parameter. The entries outside the error table carry the value 0,
// which is not read.
struct MessageEntry
{
    int value;
    const char *key;
    const char *text;
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry MediaDownloadErrors[] = {
    {MediaDownloadErrorInternal, "MediaDownloadErrorInternal",
     "An unknown internal error related to the media download occurred.\n\n"
     "Please notify your service station about this error."},
    {MediaDownloadErrorInsufficientFreeSpace, "MediaDownloadErrorInsufficientFreeSpace",
     "The download could not be started because there is insufficient free space on your tablet.\n\n"
     "Please free up some space and try again."},
    {MediaDownloadErrorOverwriteFileFailed, "MediaDownloadErrorOverwriteFileFailed",
     "The download could not be started because the file {0} on your tablet could not be overwritten.\n\n"
     "Please remove the file manually and try again."},
    {MediaDownloadErrorTransmissionFailed, "MediaDownloadErrorTransmissionFailed",
     "Failed to download the file {0} from the camera.\n\n"
     "Please check the Wi-Fi connectivity to the camera and try again."},
    {MediaDownloadErrorFileWriteFailed, "MediaDownloadErrorFileWriteFailed",
     "Failed to save the file {0} to your tablet.\n\n"
     "Please verify that the file download folder is not write-protected and try again."},
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry LeftOutFiles = {
    0, "MediaDownloadFilesLeftOut",
    "These files stay on the camera and were not downloaded: their names cannot be used for files on "
    "the tablet (a hidden name, a path, a character that is not allowed, or too long a name).\n\n{0}"};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry KeptBothFiles = {
    0, "MediaDownloadFilesKeptBoth",
    "The tablet already has different files with the names of these camera files. Both are kept: the "
    "camera's files are saved under new names.\n\n{0}"};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry KeptBothFile = {
    0, "MediaDownloadFilesKeptBothOne",
    "The tablet already has a different file with the name of this camera file. Both are kept: the "
    "camera's file is saved under a new name.\n\n{0}"};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry NothingFetched = {
    0, "MediaDownloadNothingFetched",
    "Nothing was downloaded: the selected files are on the tablet already."};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry NothingFetchedOne = {
    0, "MediaDownloadNothingFetchedOne",
    "Nothing was downloaded: the selected file is on the tablet already."};

// How far a copy's time may lie before the camera's: a FAT card keeps times in steps of 2 s.
constexpr qint64 TimeToleranceMs = 2000;
// Kept-both names tried for one file before it is left on the camera.
constexpr int MaxKeptBothNumber = 9999;

bool isCameraMedia(const Ryn::Multimedia::CRemoteFileInfo &file)
{
    return file.fileType() == RemoteMediaTypes::FileTypePhoto || file.fileType() == RemoteMediaTypes::FileTypeVideo;
}

// A file that a rename can replace: a plain file in a folder this user may write.
bool isReplaceable(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    // A rename changes the folder's entries, so the folder's write permission decides and the
    // file's own is not looked at.
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() && folder.isWritable();
}

} // namespace

// Finds the code in the table, translates its text, fills in the file name and appends the error
// code. A code that the table lacks gives an empty string.
QString mediaDownloadErrorMessage(int error, const QString &fileName)
{
    for (const MessageEntry &entry : MediaDownloadErrors) {
        if (entry.value != error)
            continue;
        QString text = translatedErrorMessage(QString::fromLatin1(entry.key), QString::fromLatin1(entry.text));
        Quelto::Translation::CTranslator::processParameters(text, {fileName});
        return appendErrorCode(text, ErrorCategoryMediaDownload, quint32(error));
    }
    return QString();
}

QString CMediaDownloadHandler::leftOutFilesMessage(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    // Control characters would not show: the user sees where they are. An overlong name keeps
    // its beginning and end.
    constexpr int Longest = 64;
    QStringList shown;
    for (const QString &name : names) {
        QString visible;
        for (const QChar c : name)
            visible += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(0xfffd) : c;
        // A name of 65 characters or more becomes its first 31, an ellipsis and its last 31, 63 in
        // all. The end is kept because it holds the suffix.
        if (visible.size() > Longest)
            visible = visible.left(Longest / 2 - 1) + QChar(0x2026) + visible.right(Longest / 2 - 1);
        shown << visible;
    }
    QString text = translatedErrorMessage(QString::fromLatin1(LeftOutFiles.key), QString::fromLatin1(LeftOutFiles.text));
    Quelto::Translation::CTranslator::processParameters(text, {shown.join(QLatin1Char('\n'))});
    return text;
}

// Each line pairs a camera name with the name it was saved under, as startDownload builds them;
// one line selects the singular text.
QString CMediaDownloadHandler::keptBothMessage(const QStringList &lines)
{
    if (lines.isEmpty())
        return QString();
    const MessageEntry &entry = lines.size() == 1 ? KeptBothFile : KeptBothFiles;
    QString text = translatedErrorMessage(QString::fromLatin1(entry.key), QString::fromLatin1(entry.text));
    Quelto::Translation::CTranslator::processParameters(text, {lines.join(QLatin1Char('\n'))});
    return text;
}

// Takes the count of chosen files that were left as they are; zero or less gives an empty string.
QString CMediaDownloadHandler::nothingFetchedMessage(int filesOnTablet)
{
    if (filesOnTablet <= 0)
        return QString();
    const MessageEntry &entry = filesOnTablet == 1 ? NothingFetchedOne : NothingFetched;
    return translatedErrorMessage(QString::fromLatin1(entry.key), QString::fromLatin1(entry.text));
}

CMediaDownloadHandler::CMediaDownloadHandler(QObject *parent)
    : QObject(parent)
    , m_volumeLookup(&FileSystemHelpersPrivate::volumeOf)
{
}

CMediaDownloadHandler::~CMediaDownloadHandler() = default;

CRemoteMediaStorage *CMediaDownloadHandler::storage() const
{
    // A storage set on this handler goes before the library's, which is asked for again on each
    // call. Callers check the result for null.
    return m_storage ? m_storage : Ryn::CRynSystemsLibrary::remoteMediaStorage();
}

// The name is joined to a folder path as it stands, so separators, control characters and a
// leading dot, which covers "." and "..", are refused. Length is measured in UTF-8: 128 letters of
// two bytes each make 256 bytes and are too long.
bool CMediaDownloadHandler::isPlainFileName(const QString &name)
{
    // 255 bytes is what a name may take on the tablet's file systems.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// Gives the path a camera file is stored under, or an empty string when it has to stay on the
// camera. The type read from the name picks the folder. Folder and name are joined without a
// separator, so both directories must end with one.
QString CMediaDownloadHandler::destinationPath(const QString &fileUrl, const QString &photoDirectory,
                                               const QString &videoDirectory)
{
    // The camera names its files: a name that is no plain name in the folder, or a file whose
    // address leaves its own folder, is not taken.
    const QUrl url(fileUrl, QUrl::StrictMode);
    // Fully decoded, so that a percent-encoded separator or dot is judged as the character it
    // stands for.
    const QString path = url.path(QUrl::FullyDecoded);
    // A path that cleaning would alter is refused: /media/../a.jpg cleans to /a.jpg and so
    // differs.
    if (!url.isValid() || !path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return QString();
    const QString name = fileNameFromUrl(fileUrl);
    if (!isPlainFileName(name))
        return QString();
    switch (mediaFileType(name)) {
    case MediaFileTypePng:
    case MediaFileTypeJpeg:
        return photoDirectory + name;
    case MediaFileTypeMp4:
        return videoDirectory + name;
    default:
        return QString();
    }
}

// Judges by size and time without reading the contents. The copy may be at most 2 s older than the
// camera's time: for 10:00:00, a copy dated 09:59:58 passes and one dated 09:59:57 does not. There
// is no upper limit, so a copy of the same size changed later still counts; isUntouchedCopy looks
// at that side. Without a valid camera time the size alone decides.
bool CMediaDownloadHandler::isCopyOf(const QString &path, const CRemoteFileInfo &file)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != file.fileSize())
        return false;
    const QDateTime cameraTime = file.localCreationTime();
    return !cameraTime.isValid()
           || info.lastModified().toMSecsSinceEpoch() >= cameraTime.toMSecsSinceEpoch() - TimeToleranceMs;
}

// A recorded origin for this path outweighs size and time. A recorded copy still counts after an
// edit has changed its size, while a record of another camera file rules the path out even if size
// and time happen to fit.
bool CMediaDownloadHandler::isCopyOf(const QString &path, const CRemoteFileInfo &file, const CCameraDownloadPlan &plan)
{
    const auto recorded = plan.downloads.constFind(path);
    if (recorded == plan.downloads.cend())
        return isCopyOf(path, file);
    return QFileInfo(path).isFile() && *recorded == CCameraFileMatcher::originOf(file);
}

QString CMediaDownloadHandler::keptBothName(const QString &name, int number)
{
    return numberedFileName(name, number);
}

// Accepts the camera's name itself, or that name with an underscore and a number before the
// suffix. For IMG_1.JPG the stem is IMG_1 and the suffix .JPG, so IMG_1_2.JPG is accepted while
// IMG_1_02.JPG and IMG_1_x.JPG are not. The comparison respects case.
bool CMediaDownloadHandler::isNameOrKeptBothName(const QString &name, const QString &cameraName)
{
    if (name == cameraName)
        return true;
    const int dot = cameraName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no suffix; such a name is all stem.
    const QString stem = dot > 0 ? cameraName.left(dot) : cameraName;
    const QString suffix = dot > 0 ? cameraName.mid(dot) : QString();
    // The length test demands at least one character between stem and suffix. Without it the two
    // could overlap in a short name, and the length taken for the number below could fall to zero
    // or less.
    if (name.size() <= stem.size() + 1 + suffix.size() || !name.startsWith(stem + QLatin1Char('_'))
        || !name.endsWith(suffix))
        return false;
    const QStringRef number = name.midRef(stem.size() + 1, name.size() - stem.size() - 1 - suffix.size());
    // Kept-both numbers count from 1, so a leading zero belongs to some other name.
    if (number.startsWith(QLatin1Char('0')))
        return false;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Finds the tablet's copy of a camera file, or gives an empty string. The path listed in the plan
// decides when there is one; otherwise the camera's own name is tried, then the numbered ones. If
// IMG.JPG is a different photo and IMG_1.JPG matches, the result is IMG_1.JPG.
QString CMediaDownloadHandler::copyOnTablet(const CRemoteFileInfo &file, const QString &photoDirectory,
                                            const QString &videoDirectory, const CCameraDownloadPlan &plan)
{
    const QString destination = destinationPath(file.fileUrl(), photoDirectory, videoDirectory);
    if (destination.isEmpty())
        return QString();
    const auto target = plan.targets.constFind(file.fileUrl());
    // A listed path ends the search even when its file is missing or is no copy; no other name is
    // tried in its place.
    if (target != plan.targets.cend())
        return isCopyOf(*target, file, plan) ? *target : QString();
    // A free plain name ends the search too: the file can be stored there, so numbered names are
    // not looked at.
    if (!QFileInfo::exists(destination))
        return QString();
    if (isCopyOf(destination, file, plan))
        return destination;
    // Kept-both names are given in order, so the first free one ends the search.
    const QString name = fileNameFromPath(destination);
    // The folder keeps its trailing separator, so the numbered names can be joined to it directly.
    const QString folder = destination.left(destination.size() - name.size());
    for (int number = 1; number <= MaxKeptBothNumber; ++number) {
        const QString path = folder + keptBothName(name, number);
        if (!QFileInfo::exists(path))
            break;
        if (isCopyOf(path, file, plan))
            return path;
    }
    return QString();
}

// Lists what startDownload needs the user's consent for: a copy that is on the tablet already, or
// something at the target that is no regular file. A different file with the same name is not
// listed, because startDownload keeps both.
QVector<CMediaDownloadHandler::Replacement> CMediaDownloadHandler::queryReplacements(
    const QVector<CRemoteFileInfo> &files, const QString &photoDirectory, const QString &videoDirectory,
    const CCameraDownloadPlan &plan)
{
    QVector<Replacement> replacements;
    for (const CRemoteFileInfo &file : files) {
        const QString path = destinationPath(file.fileUrl(), photoDirectory, videoDirectory);
        if (path.isEmpty())
            continue;
        const QString copy = copyOnTablet(file, photoDirectory, videoDirectory, plan);
        if (!copy.isEmpty()) {
            // A copy whose size or time no longer fits the camera's is marked, and
            // replacementQuestion then lists it as unchecked.
            replacements << Replacement{file.fileUrl(), copy, true, !isUntouchedCopy(copy, file)};
            continue;
        }
        // A folder in the way is asked about as before; its replacement fails and says so.
        const QFileInfo destination(plan.targets.value(file.fileUrl(), path));
        if (destination.exists() && !destination.isFile())
            replacements << Replacement{file.fileUrl(), destination.filePath(), false, false};
    }
    return replacements;
}

QStringList CMediaDownloadHandler::queryFilesToBeOverwritten(const QVector<CRemoteFileInfo> &files,
                                                             const QString &photoDirectory,
                                                             const QString &videoDirectory,
                                                             const CCameraDownloadPlan &plan)
{
    return fileUrlsOf(queryReplacements(files, photoDirectory, videoDirectory, plan));
}

QStringList CMediaDownloadHandler::fileUrlsOf(const QVector<Replacement> &replacements)
{
    QStringList urls;
    for (const Replacement &replacement : replacements)
        urls << replacement.fileUrl;
    return urls;
}

// Builds the values for the question to the user. fileList and shownNames run in step, entry by
// entry, and the shown name is the tablet's, which may be a numbered one. uncheckedFiles repeats
// the addresses of the copies marked as changed.
QVariantMap CMediaDownloadHandler::replacementQuestion(const QVector<Replacement> &replacements)
{
    QStringList urls;
    QStringList names;
    QStringList unchecked;
    for (const Replacement &replacement : replacements) {
        urls << replacement.fileUrl;
        names << fileNameFromPath(replacement.path);
        if (replacement.changed)
            unchecked << replacement.fileUrl;
    }
    return {{QStringLiteral("fileList"), urls},
            {QStringLiteral("shownNames"), names},
            {QStringLiteral("uncheckedFiles"), unchecked}};
}

// Stricter than isCopyOf: the time may differ by at most 2 s in either direction. A copy of the
// right size dated a minute after the camera's time is therefore still found as the camera's file,
// but marked as changed.
bool CMediaDownloadHandler::isUntouchedCopy(const QString &path, const CRemoteFileInfo &file)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != file.fileSize())
        return false;
    // A download gives its copy the camera's time as the tablet's clock read it; a stamp or an edit
    // gives it the time it was made.
    const QDateTime cameraTime = file.localCreationTime();
    return !cameraTime.isValid()
           || qAbs(info.lastModified().toMSecsSinceEpoch() - cameraTime.toMSecsSinceEpoch()) <= TimeToleranceMs;
}

// Has only addresses to go by, with no size, time or plan to compare. Whatever stands under the
// camera's own name counts, a different file or a folder included, and numbered names are not
// looked at.
QStringList CMediaDownloadHandler::queryFilesToBeOverwritten(const QStringList &fileUrls,
                                                             const QString &photoDirectory,
                                                             const QString &videoDirectory)
{
    QStringList existing;
    for (const QString &url : fileUrls) {
        const QString path = destinationPath(url, photoDirectory, videoDirectory);
        if (!path.isEmpty() && QFileInfo::exists(path))
            existing << url;
    }
    return existing;
}

// Replays the downloads in order to find the peak need of each volume, then compares it with that
// volume's free space. Replacing a 100 MB file by one of 120 MB needs 120 MB, although it leaves
// the volume only 20 MB fuller; a new 50 MB file after it reaches 70 MB, so the peak stays at 120
// MB. Photos and videos on separate volumes are counted apart.
bool CMediaDownloadHandler::hasEnoughFreeSpaceForDownload(const QVector<CRemoteFileInfo> &files,
                                                          const QStringList &destinations,
                                                          const QStringList &replaced,
                                                          const FileSystemHelpersPrivate::VolumeLookup &lookup)
{
    const QSet<QString> replacedPaths(replaced.cbegin(), replaced.cend());
    QHash<QString, qint64> available;
    QHash<QString, qint64> used;
    QHash<QString, qint64> peak;
    const int count = qMin(files.size(), destinations.size());
    for (int i = 0; i < count; ++i) {
        const QString &destination = destinations.at(i);
        const FileSystemHelpersPrivate::VolumeInfo volume = lookup(QFileInfo(destination).absolutePath());
        available.insert(volume.key, volume.bytesAvailable);
        // A negative size counts as zero, so that it cannot lower the need of the other files.
        const qint64 size = qMax<qint64>(0, files.at(i).fileSize());
        // While the new file is written the old one is still there.
        qint64 &current = used[volume.key];
        peak[volume.key] = qMax(peak.value(volume.key), current + size);
        current += size;
        if (replacedPaths.contains(destination))
            current -= QFileInfo(destination).size();
    }
    for (auto it = peak.constBegin(); it != peak.constEnd(); ++it) {
        // Free space equal to the peak is enough.
        if (available.value(it.key()) < it.value())
            return false;
    }
    return true;
}

// A given path serves photos and videos alike; without one the runtime's two folders are used, and
// without a runtime the result is empty.
CMediaDownloadHandler::Folders CMediaDownloadHandler::destinationFolders(const QString &destPath,
                                                                        const CAppRuntimeData *runtime)
{
    if (!destPath.isEmpty())
        return {destPath, destPath};
    if (!runtime)
        return {};
    return {runtime->photoDirectory(), runtime->videoDirectory()};
}

// Decides for each file whether it is dropped, left out, kept as it is, replaced or saved under a
// new name, and only then checks the space and the replaced paths and calls the storage. chosen
// and destinations grow together and are matched by index up to the recording of origins, so an
// entry must go into both or neither. The result is null when nothing is to be fetched, a check
// fails or no download comes from the storage.
CMediaDownloadHandler::DownloadPtr CMediaDownloadHandler::startDownload(const QVector<CRemoteFileInfo> &files,
                                                                        const QStringList &overwritableFileUrls,
                                                                        const QStringList &skippedFileUrls,
                                                                        const QString &photoDirectory,
                                                                        const QString &videoDirectory,
                                                                        const CCameraDownloadPlan &plan)
{
    QVector<CRemoteFileInfo> remaining = files;
    // Each skipped address removes one entry, the first that matches.
    for (const QString &url : skippedFileUrls) {
        for (int i = 0; i < remaining.size(); ++i) {
            if (remaining.at(i).fileUrl() == url) {
                remaining.removeAt(i);
                break;
            }
        }
    }
    QVector<CRemoteFileInfo> chosen;
    QStringList destinations;
    // Every path put here also goes into destinations, which lets the space check subtract the
    // size of the old file.
    QStringList replaced;
    QStringList leftOut;
    QStringList keptBothLines;
    // Runs in step with keptBothLines: the path at an index belongs to the line at the same index.
    QStringList keptBothPaths;
    int keptOnTablet = 0;
    const QSet<QString> overwritable(overwritableFileUrls.cbegin(), overwritableFileUrls.cend());
    for (const CRemoteFileInfo &file : remaining) {
        // Other kinds of file are passed over without being counted as left out.
        if (!isCameraMedia(file))
            continue;
        QString destination = destinationPath(file.fileUrl(), photoDirectory, videoDirectory);
        if (destination.isEmpty()) {
            leftOut << file.fileName();
            continue;
        }
        // The project lists the camera file under this path (beside a file of its name).
        const QString listed = plan.targets.value(file.fileUrl());
        if (!listed.isEmpty()) {
            if (destinations.contains(listed))
                continue;
            const QFileInfo there(listed);
            // A listed path with nothing there passes this block and is fetched again without
            // consent, as no file is lost.
            if (there.exists()) {
                // Its copy: replaced only when the user agreed.
                if (!overwritable.contains(file.fileUrl())) {
                    // Counted so that the user can be told why nothing comes when no file remains
                    // to be fetched.
                    ++keptOnTablet;
                    continue;
                }
                replaced << listed;
            }
            chosen << file;
            destinations << listed;
            continue;
        }
        const QFileInfo existing(destination);
        if (existing.exists() && !existing.isFile()) {
            // No file, so no photo of the user's: replaced, when agreed, if a rename can.
            if (!overwritable.contains(file.fileUrl()) || destinations.contains(destination))
                continue;
            // A folder passes here but is refused by isReplaceable below, which ends the whole
            // download with an error naming it.
            replaced << destination;
        } else if (existing.exists() || destinations.contains(destination)) {
            const QString copy = copyOnTablet(file, photoDirectory, videoDirectory, plan);
            // An earlier entry of this download already writes to that copy, so a second fetch to
            // the same path is dropped.
            if (!copy.isEmpty() && destinations.contains(copy))
                continue;
            if (!copy.isEmpty()) {
                // The camera's file is there: replaced only when the user agreed.
                if (!overwritable.contains(file.fileUrl())) {
                    ++keptOnTablet;
                    continue;
                }
                // The copy may have a numbered name; that file is replaced, and the different one
                // under the camera's name stays.
                destination = copy;
                replaced << destination;
            } else {
                // A different file has the name (a camera whose counter started again, another
                // file of this download): both are kept, the camera's under the first free
                // kept-both name.
                const QString taken = fileNameFromPath(destination);
                const QString folder = destination.left(destination.size() - taken.size());
                QString free;
                // With IMG.JPG and IMG_1.JPG on the tablet and IMG_2.JPG given to an earlier file
                // of this download, the result is IMG_3.JPG. A path that the plan has as listed is
                // passed over even when no file is there.
                for (int number = 1; number <= MaxKeptBothNumber && free.isEmpty(); ++number) {
                    const QString name = keptBothName(taken, number);
                    const QString path = folder + name;
                    // The number lengthens the name, so the limit is tested again: 254 bytes are
                    // allowed, but with "_1" added they become 256.
                    if (isPlainFileName(name) && !QFileInfo::exists(path) && !destinations.contains(path)
                        && !plan.listed.contains(path))
                        free = path;
                }
                if (free.isEmpty()) {
                    leftOut << file.fileName();
                    continue;
                }
                destination = free;
                keptBothLines << taken + QStringLiteral(" \u2192 ") + fileNameFromPath(destination);
                keptBothPaths << destination;
            }
        }
        chosen << file;
        destinations << destination;
    }
    if (!leftOut.isEmpty()) {
        // Told before the download of the others starts, so that the message waits under its screen.
        QMetaObject::invokeMethod(this, "filesLeftOut", Qt::QueuedConnection,
                                  Q_ARG(QString, leftOutFilesMessage(leftOut)));
    }
    // When files were left out, their message is the one the user gets; the notice about files
    // already on the tablet is for the case where none were.
    if (chosen.isEmpty()) {
        // Tapping Download did something: the user hears why nothing comes.
        if (leftOut.isEmpty() && keptOnTablet > 0)
            QMetaObject::invokeMethod(this, "filesLeftOut", Qt::QueuedConnection,
                                      Q_ARG(QString, nothingFetchedMessage(keptOnTablet)));
        return {};
    }

    // The checks run before the storage is called, so a refusal here leaves the tablet's files as
    // they were.
    if (!hasEnoughFreeSpaceForDownload(chosen, destinations, replaced, m_volumeLookup)) {
        queueError(MediaDownloadErrorInsufficientFreeSpace);
        return {};
    }
    // One path that cannot be replaced stops the whole download, the other files included.
    for (const QString &path : replaced) {
        if (!isReplaceable(path)) {
            queueError(MediaDownloadErrorOverwriteFileFailed, fileNameFromPath(path));
            return {};
        }
    }

    CRemoteMediaStorage *cameraStorage = storage();
    DownloadPtr download = cameraStorage ? cameraStorage->downloadFiles(chosen, destinations.toVector()) : DownloadPtr();
    if (download) {
        // The storage lets go of its download when it ends, before the later receivers of its end
        // hear of it: held here until they have.
        m_running.push_back(download);
        // The lambdas capture a plain pointer. A shared one, held by a connection of the download
        // itself, would keep the download alive for as long as that connection lasts.
        Ryn::Multimedia::CAbstractMediaDownload *ended = download.get();
        connect(ended, &Ryn::Multimedia::CAbstractMediaDownload::finished, this, [this, ended] {
            // Queued, so that the entry goes only after the direct receivers of the signal have
            // run. Erasing it at once could destroy the download while it is still emitting.
            QMetaObject::invokeMethod(
                this,
                [this, ended] {
                    m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                                   [ended](const DownloadPtr &held) { return held.get() == ended; }),
                                    m_running.end());
                },
                Qt::QueuedConnection);
        });
        recordWhenFinished(download, chosen, destinations);
        if (!keptBothLines.isEmpty()) {
            // Told for the files that came, once the download has ended.
            Ryn::Multimedia::CAbstractMediaDownload *running = download.get();
            connect(running, &Ryn::Multimedia::CAbstractMediaDownload::finished, this,
                    [this, running, keptBothLines, keptBothPaths] {
                        const QVector<QString> arrived = running->downloadedFiles();
                        // Only files that arrived are reported: if one of three renamed files
                        // fails, the message has two lines, and if all fail there is no message.
                        QStringList lines;
                        for (int i = 0; i < keptBothLines.size(); ++i) {
                            if (arrived.contains(keptBothPaths.at(i)))
                                lines << keptBothLines.at(i);
                        }
                        if (!lines.isEmpty())
                            emit filesKeptBoth(keptBothMessage(lines));
                    });
        }
        // Queued, so that the caller holds the returned download before it hears of the start.
        QMetaObject::invokeMethod(this, "downloadStarted", Qt::QueuedConnection);
    } else {
        // Reached both without a storage and when the storage returns no download.
        queueError(MediaDownloadErrorInternal);
    }
    return download;
}

// Looks up one camera file by address or by name and passes it to the list overload. The address
// is tried first; only when none matches is the first file of that name taken. Without a storage
// or a match the list stays empty and the result is null.
CMediaDownloadHandler::DownloadPtr CMediaDownloadHandler::startDownload(const QString &cameraFile,
                                                                        const QStringList &overwritableFileUrls,
                                                                        const QStringList &skippedFileUrls,
                                                                        const QString &photoDirectory,
                                                                        const QString &videoDirectory,
                                                                        const CCameraDownloadPlan &plan)
{
    QVector<CRemoteFileInfo> files;
    if (CRemoteMediaStorage *cameraStorage = storage()) {
        // Kept in a local because match points into it until the entry is copied.
        const QVector<CRemoteFileInfo> list = cameraStorage->fileList();
        const QUrl address(cameraFile, QUrl::TolerantMode);
        auto match = std::find_if(list.cbegin(), list.cend(), [&](const CRemoteFileInfo &file) {
            // A bare name such as IMG.JPG parses as a relative address and is left to the search
            // by name. Parsed addresses are compared, so the case of scheme and host makes no
            // difference.
            return !address.isRelative() && QUrl(file.fileUrl(), QUrl::TolerantMode) == address;
        });
        if (match == list.cend())
            match = std::find_if(list.cbegin(), list.cend(),
                                 [&](const CRemoteFileInfo &file) { return file.fileName() == cameraFile; });
        if (match != list.cend())
            files << *match;
    }
    return startDownload(files, overwritableFileUrls, skippedFileUrls, photoDirectory, videoDirectory, plan);
}

// Hands the project service the camera origin of each file that arrived, keyed by its path within
// the project, once the download has ended. Nothing is recorded without a runtime, an open project
// or the service.
void CMediaDownloadHandler::recordWhenFinished(const DownloadPtr &download, const QVector<CRemoteFileInfo> &files,
                                               const QStringList &destinations)
{
    CAppRuntimeData *runtime = m_services.appRuntimeData;
    CProjectService *projects = m_services.projectService;
    if (!runtime || !runtime->currentProject() || !projects)
        return;
    // The project the files are filed into, whether it is still open when they have come or not.
    const QString projectPath = runtime->currentProjectPath();
    // The download may outlive the screen that started it: the service stays.
    Ryn::Multimedia::CAbstractMediaDownload *running = download.get();
    // The service is the context object, so the connection lives on when this handler is gone. The
    // lambda must therefore not capture this; it works on its own copies of the lists and the
    // project path.
    connect(running, &Ryn::Multimedia::CAbstractMediaDownload::finished, projects,
            [running, files, destinations, projectPath, projects] {
                const QVector<QString> arrived = running->downloadedFiles();
                CameraOrigins origins;
                for (int i = 0; i < files.size() && i < destinations.size(); ++i) {
                    const QString relative = relativePath(destinations.at(i), projectPath);
                    // A file that did not arrive, or that has no relative path in the project,
                    // gets no record.
                    if (!relative.isEmpty() && arrived.contains(destinations.at(i)))
                        origins.insert(relative, CCameraFileMatcher::originOf(files.at(i)));
                }
                if (!origins.isEmpty())
                    projects->recordCameraOrigins(projectPath, origins);
            });
}

// Queued, so that startDownload has returned its null result before a receiver reacts. The signal
// is called by name, so renaming it means changing the string as well, which the compiler does not
// check.
void CMediaDownloadHandler::queueError(int error, const QString &fileName)
{
    QMetaObject::invokeMethod(this, "errorOccurred", Qt::QueuedConnection,
                              Q_ARG(QString, mediaDownloadErrorMessage(error, fileName)));
}
