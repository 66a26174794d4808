// Every download path of the program over a file that is already there, run in a child process whose
// file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) falls in the middle of the new file or in its last
// KiB, as a full disk would: the cloud data document, a single cloud media file, a file of a cloud
// project's bucket, and a camera file. Each must report the failure and keep the old bytes, with no
// partial file beside them. Without a limit each must replace the file with the new bytes, synced
// before the rename, with the mode the umask gives.
#include "camerasimulator.h"
#include "cloudsimulator.h"
#include "communication/peeraddress.h"
#include "families/rillcam/vexatables.h"
#include "families/rillcam/xwmediadownload.h"
#include "queltowebapi.h"
#include "queltoweblibrary.h"
#include "syncprobe.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Quelto::Web;
using Gv::Simulators::CameraSimulator;
using Gv::Simulators::CloudSimulator;
using Ryn::Multimedia::CAbstractMediaDownload;
using Ryn::Multimedia::CRemoteFileInfo;
using Ryn::Multimedia::CXWMediaDownload;

namespace {

const QString User = QStringLiteral("inspector@example.com");
const QString Password = QStringLiteral("inspector");
const QString ProjectId = QStringLiteral("5c3e1a2b-9d4f-4e6a-8b7c-0d1e2f3a4b5c");
const QString Bucket = QStringLiteral("north-sewer");
const QString CopyBucket = QStringLiteral("north-sewer-copy");
const QString PhotoName = QStringLiteral("IMG_0001.jpg");
const QString CopyKey = QStringLiteral("Picture/Sec/IMG_0002.jpg");
// Size of each cloud object and lower bound for the camera photo, so both limits fall well inside
// any of the files.
const int CloudFileBytes = 1000000;
// 29 bytes repeated 100 times make 2900, far below either limit. Old content can thus not be
// confused with a cut-off new file.
const QByteArray OldBytes = QByteArray("the copy the user had before\n").repeated(100);
// The longest chain of waits in the child is 30 seconds for the login, 30 for the link and 60 for
// the download. The parent waits as long as their sum, so a stuck step is normally reported by the
// child itself.
const int ChildTimeoutMs = 120000;

// Pseudo-random bytes that depend only on seed and size. initTestCase and the test can therefore
// make the same content independently, and different seeds expose one file delivered in place of
// another.
QByteArray content(int seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 2166136261u ^ quint32(seed);
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps. The state wraps at 32 bits by design.
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

// A missing file yields a marker text instead of an empty array, so it cannot pass for an empty
// file in a comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Permission bits without the file type, or -1 if there is no such entry. lstat reports on a link
// itself rather than on what it points to.
int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Forks the child with the file size limit in place before it runs the program.
class LimitedProcess : public QProcess
{
public:
    // The limit is in bytes; RLIM_INFINITY leaves the inherited limit as it is.
    explicit LimitedProcess(rlim_t limit)
        : m_limit(limit)
    {
    }

protected:
    // Runs in the forked child before the program is executed, so the test process keeps its own
    // limit. An ignored signal stays ignored across exec: a write past the limit then fails with
    // an error instead of killing the child.
    void setupChildProcess() override
    {
        ::signal(SIGXFSZ, SIG_IGN);
        if (m_limit != RLIM_INFINITY) {
            // The current limits are read first so that only the soft one changes and the hard one
            // is passed back as it was.
            rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = m_limit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }

private:
    rlim_t m_limit;
};

// ---- The child: one download, its outcome on standard output.

void report(const QString &line)
{
    // The parent takes the last line of standard output as the outcome. Nothing may be printed
    // after it, and the flush gets it out at once.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Gives "error N" or "ok synced 0/1", the texts the parent compares. The order of sync and rename
// is asked here because the download ran in this process.
QString outcomeLine(bool ok, int error, const QString &target)
{
    if (!ok)
        return QStringLiteral("error %1").arg(error);
    return QStringLiteral("ok synced %1").arg(GvTest::syncedBeforeRename(target) ? 1 : 0);
}

// Exit code 0 means downloaded, 1 a failed download and 2 a failed preparation. The parent
// compares only the printed line, so a "setup ..." text fails the test and says which step was to
// blame.
int runCloudChild(const QString &path, const QString &target)
{
    QueltoWebLibrary::initialize();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The simulator's certificate authority is added to the existing ones, and the result becomes
    // the default before the client is created, so its connections accept the simulator.
    ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(qEnvironmentVariable("GV_CLOUD_CA_FILE")));
    QSslConfiguration::setDefaultConfiguration(ssl);
    int result = 2;
    {
        // The inner block destroys the client and its spies before finalize() is called below.
        QueltoWebApi api;
        QSignalSpy login(&api, &QueltoWebApi::loginResult);
        api.login(User, Password);
        if (!login.wait(30000)
            || login.first().at(1).value<QueltoWebApi::LoginResult>() != QueltoWebApi::LoginResult::LoginResultSuccess) {
            report(QStringLiteral("setup login failed"));
            return 2;
        }
        QSignalSpy finished(&api, &QueltoWebApi::downloadFinished);
        QSignalSpy errors(&api, &QueltoWebApi::errorOccurred);
        uint id = 0;
        if (path == QLatin1String("document")) {
            id = api.downloadPeerscopeSurveyData(ProjectId, target);
        } else if (path == QLatin1String("media")) {
            // This path takes two steps: the client first asks for a link, then downloads from the
            // address in it. The spy is connected before the request so that the answer cannot be
            // missed.
            QSignalSpy links(&api, &QueltoWebApi::singleFileDownloadLinkReceived);
            api.startSingleProjectFileDownload(QUuid(ProjectId), PhotoName);
            if (!links.wait(30000)) {
                report(QStringLiteral("setup no link"));
                return 2;
            }
            id = api.downloadSingleProjectFile(target, links.first().first().value<SingleMediaFileLinkData>().url);
        } else {
            // The bucket copy holds each object under its key.
            const QString folder = QDir::cleanPath(QFileInfo(target).absolutePath() + QStringLiteral("/../.."));
            // The key is two folders deep: from <dir>/copy/Picture/Sec two steps up lead to
            // <dir>/copy, and the download adds Picture/Sec/IMG_0002.jpg to that again.
            id = api.downloadProject(ProjectId, CopyBucket, folder, 1);
        }
        // True once this download's own id has been reported as finished; other ids do not count.
        auto done = [&] {
            for (const QList<QVariant> &arguments : qAsConst(finished)) {
                if (arguments.first().toUInt() == id)
                    return true;
            }
            return false;
        };
        // An error ends the wait as well, since a failed download may never be reported as
        // finished.
        if (!GvTest::waitUntil([&] { return done() || !errors.isEmpty(); }, 60000)) {
            report(QStringLiteral("setup no end"));
            return 2;
        }
        // An error outweighs a finished signal, should both have arrived.
        const bool ok = errors.isEmpty();
        report(outcomeLine(ok, ok ? 0 : int(errors.first().first().value<Error>()), target));
        result = ok ? 0 : 1;
    }
    QueltoWebLibrary::finalize();
    return result;
}

// The counterpart for the camera, with the same exit codes and outcome line. The size is the one
// the camera announces for the file.
int runCameraChild(const QString &url, qint64 size, const QString &target)
{
    CXWMediaDownload download({CRemoteFileInfo(QFileInfo(target).fileName(), url, QDateTime::currentDateTime(), size,
                                               Ryn::RemoteMediaTypes::FileTypePhoto)},
                              {target});
    QSignalSpy finished(&download, &CAbstractMediaDownload::finished);
    download.start();
    // The signal comes after a failure too, so result() has to tell the two apart.
    if (!finished.wait(60000)) {
        report(QStringLiteral("setup no end"));
        return 2;
    }
    const bool ok = download.result() == CAbstractMediaDownload::ResultSuccess;
    report(outcomeLine(ok, download.result(), target));
    return ok ? 0 : 1;
}

// Entry point of the child process. Arguments 2 and 3 are the path under test and the target; the
// camera path also needs the file's address and size as 4 and 5.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    const QString path = arguments.at(2);
    const QString target = arguments.at(3);
    if (path == QLatin1String("camera"))
        return runCameraChild(arguments.value(4), arguments.value(5).toLongLong(), target);
    return runCloudChild(path, target);
}

} // namespace

class TstDownloadTargets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void failureKeepsTheFileThatWasThere_data();
    void failureKeepsTheFileThatWasThere();

private:
    // Starts this same program as a child and returns its outcome line, while the free function of
    // the same name is what runs inside that child.
    QString runChild(const QStringList &arguments, rlim_t limit, const QProcessEnvironment &environment);

    CloudSimulator m_cloud;
    std::unique_ptr<CameraSimulator> m_camera;
    std::unique_ptr<QTemporaryDir> m_dir;
    mode_t m_savedUmask = 0;
};

void TstDownloadTargets::initTestCase()
{
    QString error;
    QVERIFY2(m_cloud.start(CloudSimulator::Options(), &error), qPrintable(error));
    const QJsonObject project{{QStringLiteral("projectId"), ProjectId},
                              {QStringLiteral("projectName"), QStringLiteral("North Sewer")},
                              {QStringLiteral("projectDate"), QStringLiteral("2024-03-05T14:03:09")},
                              {QStringLiteral("projectFolderName"), Bucket}};
    QVERIFY(m_cloud.setConfig({{QStringLiteral("projects"), QJsonArray{project}}}, &error));
    // The seeds 1, 2 and 3 are used again in the test to build the expected bytes, so both places
    // must change together.
    QVERIFY(m_cloud.putObject(Bucket, QStringLiteral("project.xml"), content(1, CloudFileBytes)));
    QVERIFY(m_cloud.putObject(Bucket, QStringLiteral("Picture/Sec/") + PhotoName, content(2, CloudFileBytes)));
    // This bucket is not the one in the project's entry; the child names it explicitly when it
    // downloads the project.
    QVERIFY(m_cloud.putObject(CopyBucket, CopyKey, content(3, CloudFileBytes)));

    CameraSimulator::Options options;
    options.photos = 1;
    options.videos = 0;
    // Without this minimum the photo might be too small for the limits to fall where the rows say.
    options.media.minimumFileBytes = CloudFileBytes;
    m_camera = std::make_unique<CameraSimulator>(options);
    QVERIFY2(m_camera->start(&error), qPrintable(error));
}

void TstDownloadTargets::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The child inherits this mask, which makes the expected mode 0666 & ~022 = 0644 whatever the
    // caller's setting.
    m_savedUmask = ::umask(022);
}

void TstDownloadTargets::cleanup()
{
    ::umask(m_savedUmask);
    m_dir.reset();
}

QString TstDownloadTargets::runChild(const QStringList &arguments, rlim_t limit, const QProcessEnvironment &environment)
{
    LimitedProcess child(limit);
    child.setProcessEnvironment(environment);
    // Kept apart so that log output on standard error cannot end up in the outcome line.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Connected before the start, so that a child that ends at once is still counted.
    QSignalSpy finished(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--download-child")} + arguments);
    // The camera simulator answers on this thread: the loop runs while the child waits for it.
    if (!child.waitForStarted(10000) || !(finished.count() > 0 || finished.wait(ChildTimeoutMs))) {
        child.kill();
        child.waitForFinished(5000);
        return QStringLiteral("child did not finish");
    }
    const QByteArray errors = child.readAllStandardError();
    if (!errors.isEmpty())
        qDebug("child: %s", errors.right(4000).constData());
    // Earlier lines are dropped: "some note\nok synced 1\n" becomes "ok synced 1".
    return QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), -1);
}

void TstDownloadTargets::failureKeepsTheFileThatWasThere_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("limit"); // where the file size limit falls, or "none"
    // Four paths by three limits give twelve rows.
    for (const char *path : {"document", "media", "bucket", "camera"}) {
        for (const char *limit : {"mid-file", "last KiB", "none"})
            QTest::addRow("%s, limit %s", path, limit) << QString::fromLatin1(path) << QString::fromLatin1(limit);
    }
}

void TstDownloadTargets::failureKeepsTheFileThatWasThere()
{
    QFETCH(QString, path);
    QFETCH(QString, limit);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments{path};
    QString target;
    QByteArray expected;
    // The camera and the cloud classes number their errors separately, so each branch sets the
    // value its child should print.
    int fileError = 0;
    if (path == QLatin1String("camera")) {
        const CameraSimulator::FileInfo file = m_camera->files().first();
        target = m_dir->filePath(file.name);
        expected = m_camera->fileData(file.path);
        // The order must match what the child reads: target, address, size.
        arguments << target << Ryn::Communication::vexaFileUrl(file.path) << QString::number(file.size);
        environment.insert(QStringLiteral("GV_PEER_MAP"), m_camera->peerMap());
        fileError = CAbstractMediaDownload::ResultFileError;
    } else {
        if (path == QLatin1String("document")) {
            target = m_dir->filePath(QStringLiteral("North Sewer/project.xml.download"));
            expected = content(1, CloudFileBytes);
        } else if (path == QLatin1String("media")) {
            target = m_dir->filePath(QStringLiteral("North Sewer/Photos/") + PhotoName);
            expected = content(2, CloudFileBytes);
        } else {
            target = m_dir->filePath(QStringLiteral("copy/") + CopyKey);
            expected = content(3, CloudFileBytes);
        }
        arguments << target;
        environment.insert(m_cloud.hostOverrideEnvironment());
        environment.insert(QStringLiteral("GV_CLOUD_CA_FILE"), m_cloud.caCertificatePath());
        fileError = ErrorFileWrite;
    }
    QVERIFY(GvTest::writeFile(target, OldBytes));
    // Guards the arithmetic below: with a smaller file, subtracting 700 could miss the intended
    // place or go below zero.
    QVERIFY(expected.size() >= CloudFileBytes);

    // For 1000000 bytes the limit becomes 500000 or 999300. The second lets through everything but
    // the last 700 bytes, so the error may show only when the final buffered data is written out.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    if (limit == QLatin1String("mid-file"))
        fileSizeLimit = rlim_t(expected.size() / 2);
    else if (limit == QLatin1String("last KiB"))
        fileSizeLimit = rlim_t(expected.size() - 700);
    const QString outcome = runChild(arguments, fileSizeLimit, environment);

    // Hidden and system entries are included so that a temporary file with a leading dot, or a
    // dangling link, is noticed too.
    const QStringList besideTarget = QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (limit == QLatin1String("none")) {
        QCOMPARE(outcome, QStringLiteral("ok synced 1"));
        QVERIFY(readFile(target) == expected);
        QCOMPARE(modeOf(target), 0644);
    } else {
        QCOMPARE(outcome, QStringLiteral("error %1").arg(fileError));
        QVERIFY2(readFile(target) == OldBytes, qPrintable(QString::number(QFileInfo(target).size())));
    }
    // Checked for success and failure alike: the target must be the only file in its folder.
    QCOMPARE(besideTarget, QStringList{QFileInfo(target).fileName()});
}

int main(int argc, char **argv)
{
    // Decided before any test setup, because the child needs neither the simulators nor QtTest,
    // which would not know this option.
    if (argc > 1 && qstrcmp(argv[1], "--download-child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstDownloadTargets test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadtargets.moc"
