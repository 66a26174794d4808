// The cloud client's facade without a server: ids and their counters, refused arguments and their log
// lines, the ZK project id, ids that name no transfer, the login state at start, and the rules that
// turn names into paths and files into object keys.
#include "downloadpaths.h"
#include "projectupload.h"
#include "queltowebapi.h"
#include "queltowebapi_p.h"
#include "queltowebapiworker.h"
#include "queltoweblibrary.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Quelto::Web;

// Each test gets a fresh facade from init(), so its id counters begin anew and expected ids can be
// written as plain numbers. Calls return an id at once, while errors come later as signals, so the
// tests read the return value first and then let a QSignalSpy run the event loop. The path, key
// and role rules are static functions and are called directly, without the facade. Tests with a
// _data() partner run once for each row.
class TstWebApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstIdsAreOneAndCountSeparately();
    void refusedCallsLogAndKeepTheCounter_data();
    void refusedCallsLogAndKeepTheCounter();
    void specialUploadsTakeAnyArguments();
    void zkProjectIdFromName_data();
    void zkProjectIdFromName();
    void unknownIdsAreReported_data();
    void unknownIdsAreReported();
    void loggedOutAtStart();
    void signalsArriveInTheCallersThread();
    void roleFromText_data();
    void roleFromText();

    void keysBecomeRelativePaths_data();
    void keysBecomeRelativePaths();
    void pathsStayInsideTheFolder();
    void mediaLinkComponents_data();
    void mediaLinkComponents();
    void objectKeys_data();
    void objectKeys();
    void projectFolderCheck_data();
    void projectFolderCheck();

private:
    // Members are destroyed in reverse order, which would take the log before the facade.
    // cleanup() resets both by hand in the order that is needed.
    std::unique_ptr<QueltoWebApi> m_api;
    std::unique_ptr<GvTest::LogCapture> m_log;
    // One folder serves all tests that need a download target. It lives as long as the test object
    // and is then removed, so tests must not count on finding it empty.
    QTemporaryDir m_dir;
};

void TstWebApi::initTestCase()
{
    // Whatever gets sent goes to a closed port of this machine.
    qputenv("GV_CLOUD_WEB_URL", "https://127.0.0.1:9/");
    // When a check fails in initTestCase(), Qt Test skips the test functions, so none of them has
    // to ask again whether this folder exists.
    QVERIFY(m_dir.isValid());
    QueltoWebLibrary::initialize();
}

void TstWebApi::init()
{
    // The capture is made before the facade, so lines logged while the facade starts up fall
    // within its lifetime.
    m_log = std::make_unique<GvTest::LogCapture>();
    m_api = std::make_unique<QueltoWebApi>();
}

void TstWebApi::cleanup()
{
    // The facade goes first, so whatever it logs while shutting down still finds the capture
    // alive.
    m_api.reset();
    m_log.reset();
}

void TstWebApi::firstIdsAreOneAndCountSeparately()
{
    // This is only a path below the temporary folder. The test creates nothing there, because the
    // ids are returned without waiting for a transfer.
    const QString folder = m_dir.filePath(QStringLiteral("unused"));
    QCOMPARE(m_api->downloadProject(QStringLiteral("p"), QStringLiteral("b"), folder), 1u);
    // The upload comes between two downloads on purpose. With one shared counter it would return 2
    // and the next download 3, whereas two counters give 1 here and 2 on the next line.
    QCOMPARE(m_api->uploadZKProject(QStringLiteral("n"), QString(), QDateTime()), 1u);
    QCOMPARE(m_api->downloadSingleProjectFile(folder + QStringLiteral("/a"), QStringLiteral("https://127.0.0.1:1/a")), 2u);
    // Whole projects, single files and data documents draw from the same download counter, so the
    // third download of any of these kinds gets 3.
    QCOMPARE(m_api->downloadPeerscopeSurveyData(QStringLiteral("p"), folder + QStringLiteral("/b")), 3u);
    // The folder does not exist, yet the call gets an id. A missing folder does not make the call
    // itself refuse, unlike the arguments in refusedCallsLogAndKeepTheCounter().
    QCOMPARE(m_api->uploadProject(QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("/nowhere"),
                                  QDateTime::currentDateTime()),
             2u);
}

void TstWebApi::refusedCallsLogAndKeepTheCounter_data()
{
    // The first column names the branch to run in the test function, not always a method:
    // "downloadProjectZero" and "uploadProjectNoDate" are further cases of downloadProject() and
    // uploadProject().
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    QTest::newRow("download without project id")
        << "downloadProject" << "Invalid parameter. Values passed in:\nprojectId: \nwebProjectFolderName: bucket\n"
                                "downloadPath: /tmp/x\nmaxSimultaneousDownloads: 2\n";
    QTest::newRow("download of nothing at once")
        << "downloadProjectZero" << "Invalid parameter. Values passed in:\nprojectId: p\nwebProjectFolderName: bucket\n"
                                    "downloadPath: /tmp/x\nmaxSimultaneousDownloads: 0\n";
    QTest::newRow("single file without url")
        << "downloadSingleProjectFile" << "Invalid parameter. Values passed in:\nurl: \nfilePath: /tmp/x/a.jpg\n";
    QTest::newRow("data document without path")
        << "downloadPeerscopeManholeData" << "Invalid parameter. Values passed in:\nprojectId: p\noutputFilePath: \n";
    QTest::newRow("upload of nothing at once")
        << "uploadProject" << "Invalid parameter(s). Values passed in: \nprojectId: p\nprojectName: n\n"
                              "projectPath: /tmp/x\nprojectCreationDate: 2024-03-05T14:03:09.000\n"
                              "maxSimultaneousUploads: 0\n";
    // The call for this row passes no limit, so the 1 in the expected text is the default of that
    // parameter. An invalid date is logged as empty text.
    QTest::newRow("upload without date")
        << "uploadProjectNoDate" << "Invalid parameter(s). Values passed in: \nprojectId: p\nprojectName: n\n"
                                    "projectPath: /tmp/x\nprojectCreationDate: \nmaxSimultaneousUploads: 1\n";
}

void TstWebApi::refusedCallsLogAndKeepTheCounter()
{
    QFETCH(QString, call);
    QFETCH(QString, message);
    // The spy is connected before the call. It has to exist by then, both to catch the error and
    // to show that none was emitted during the call.
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 3, 9));
    // The start value 99 is neither 0 nor a plausible id, so the compare with 0 below can succeed
    // only if the call really returned it.
    uint id = 99;
    // Uploads and downloads count separately. This flag picks a follow-up call from the family
    // that was refused, since the other family's counter would give 1 even if the refusal had used
    // up a number.
    const bool upload = call.startsWith(QLatin1String("upload"));
    if (call == QLatin1String("downloadProject"))
        id = m_api->downloadProject(QString(), QStringLiteral("bucket"), QStringLiteral("/tmp/x"), 2);
    else if (call == QLatin1String("downloadProjectZero"))
        id = m_api->downloadProject(QStringLiteral("p"), QStringLiteral("bucket"), QStringLiteral("/tmp/x"), 0);
    else if (call == QLatin1String("downloadSingleProjectFile"))
        id = m_api->downloadSingleProjectFile(QStringLiteral("/tmp/x/a.jpg"), QString());
    else if (call == QLatin1String("downloadPeerscopeManholeData"))
        id = m_api->downloadPeerscopeManholeData(QStringLiteral("p"), QString());
    else if (call == QLatin1String("uploadProject"))
        id = m_api->uploadProject(QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("/tmp/x"), date, 0);
    else
        id = m_api->uploadProject(QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("/tmp/x"), QDateTime());
    // The id 0 stands for a refused call, which is why accepted ids begin at 1.
    QCOMPARE(id, 0u);
    // The error comes after the call has returned.
    QCOMPARE(errors.count(), 0);
    QVERIFY(errors.wait(5000));
    QCOMPARE(errors.first().first().value<Quelto::Web::Error>(), ErrorInvalidParameter);
    // A string list's contains() compares whole entries, so the logged text must match to the last
    // line break, including the space after "in:" in the upload messages. On failure, all captured
    // entries are printed, separated by dashes.
    QVERIFY2(m_log->messages().contains(message), qPrintable(m_log->messages().join(QLatin1String("\n---\n"))));
    // The next accepted call gets the first number.
    const uint next = upload ? m_api->uploadZKProject(QStringLiteral("n"), QString(), QDateTime())
                             : m_api->downloadPeerscopeProjectData(QStringLiteral("p"), m_dir.filePath(QStringLiteral("doc")));
    QCOMPARE(next, 1u);
}

void TstWebApi::specialUploadsTakeAnyArguments()
{
    // These two calls do not check their arguments before giving out an id, so even empty ones
    // count: 1 and then 2 from the shared upload counter.
    QCOMPARE(m_api->uploadZKProject(QString(), QString(), QDateTime()), 1u);
    QCOMPARE(m_api->uploadPeerscopeProject(QUuid(), QString(), QString(), QDateTime(), MediaNamesList()), 2u);
    // The empty path is refused on the worker, before anything is sent or walked.
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    // The spy is made after the calls and still misses nothing, because the errors reach this
    // thread through its event loop, which first runs here. QTRY_COMPARE keeps polling until both
    // have come, while a single wait() would end at the first.
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(errors.at(0).first().value<Quelto::Web::Error>(), ErrorInvalidParameter);
    QCOMPARE(errors.at(1).first().value<Quelto::Web::Error>(), ErrorInvalidParameter);
    // A failed upload must also leave the set of active ones. That may come after its error
    // signal, so this is polled as well.
    QTRY_VERIFY(!m_api->anyUploadActive());
}

void TstWebApi::zkProjectIdFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    // The name is not hashed as it stands: the plain MD5 of "abc" begins with 90015098. Its bytes
    // are first written as hexadecimal text, and the digest of that text is cut into groups of 8,
    // 4, 4, 4 and 12 digits.
    QTest::newRow("abc") << "abc" << "0e040499-1277-2820-0008-27e2da893ae2";
    // MD5 of the hexadecimal text "" and of "c3a4" (the UTF-8 bytes of "ä").
    QTest::newRow("empty") << "" << "d41d8cd9-8f00-b204-e980-0998ecf8427e";
    QTest::newRow("umlaut") << QString::fromUtf8("\xc3\xa4") << "1677cce6-4af5-d71f-4f0a-7f0905325f5f";
}

void TstWebApi::zkProjectIdFromName()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    // The digest goes into the id unchanged, with no UUID version bits set. The same name
    // therefore gives the same id each time, and changing the rule would give known projects new
    // ids.
    QCOMPARE(QueltoWebApiPrivate::projectIdFromName(name), id);
}

void TstWebApi::unknownIdsAreReported_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    // The 7 at the end is the id passed by the test. The facade is new and has started nothing, so
    // no id is known to it.
    QTest::newRow("pause upload") << "pauseUpload" << "Cannot pause upload. Invalid id, project upload not found. 7";
    QTest::newRow("resume upload") << "resumeUpload" << "Cannot resume upload. Invalid id, project upload not found. 7";
    QTest::newRow("abort upload") << "abortUpload" << "Cannot abort upload. Invalid id, project upload not found. 7";
    QTest::newRow("pause download") << "pauseDownload"
                                    << "Cannot pause download. Invalid id, project download not found. 7";
    QTest::newRow("resume download") << "resumeDownload"
                                     << "Cannot resume download. Invalid id, project download not found. 7";
    QTest::newRow("abort download") << "abortDownload" << "Invalid id, project download not found. 7";
}

void TstWebApi::unknownIdsAreReported()
{
    QFETCH(QString, call);
    QFETCH(QString, message);
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    // The method is looked up by name at run time, so it must be a slot or invokable and take
    // exactly a uint. With another parameter type invokeMethod() returns false and the test stops
    // here.
    QVERIFY(QMetaObject::invokeMethod(m_api.get(), call.toLatin1().constData(), Q_ARG(uint, 7u)));
    QVERIFY(errors.wait(5000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<Quelto::Web::Error>(), ErrorInvalidParameter);
    QVERIFY2(m_log->messages().contains(message), qPrintable(m_log->messages().join(QLatin1Char('\n'))));
}

void TstWebApi::loggedOutAtStart()
{
    QCOMPARE(m_api->loginStatus(), QueltoWebApi::LoginStatus::LoginStatusLoggedOut);
    QCOMPARE(m_api->currentUser(), QString());
    QCOMPARE(m_api->currentUserRole(), QueltoWebApi::UserRole::Guest);
    QVERIFY(!m_api->anyUploadActive());
    QVERIFY(!m_api->anyDownloadActive());
    // Reading the status through the property system as well checks that the property is declared
    // and that its enum type can be carried in a QVariant, which the direct getter does not show.
    QCOMPARE(m_api->property("loginStatus").value<QueltoWebApi::LoginStatus>(),
             QueltoWebApi::LoginStatus::LoginStatusLoggedOut);
}

void TstWebApi::signalsArriveInTheCallersThread()
{
    QThread *signalThread = nullptr;
    connect(m_api.get(), &QueltoWebApi::errorOccurred, this, [&signalThread] { signalThread = QThread::currentThread(); });
    QSignalSpy errors(m_api.get(), &QueltoWebApi::errorOccurred);
    // No upload has been started on this facade, so id 1 is unknown and the call is answered with
    // errorOccurred.
    m_api->pauseUpload(1);
    QVERIFY(errors.wait(5000));
    QCOMPARE(signalThread, QThread::currentThread());
}

void TstWebApi::roleFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("role");
    // Roles are compared as int, so these numbers pin the values of the enum too. Reordering the
    // enumerators would break this test.
    QTest::newRow("rq operator") << "RQ_OPERATOR" << 1;
    QTest::newRow("company operator") << "COMPANY_OPERATOR" << 2;
    QTest::newRow("system administrator") << "SYSTEM_ADMINISTRATOR" << 3;
    QTest::newRow("company administrator") << "COMPANY_ADMINISTRATOR" << 4;
    QTest::newRow("end user") << "END_USER" << 5;
    // The match is case-sensitive. Text that matches no role, here "end_user" and the empty text,
    // gives 0 rather than an error.
    QTest::newRow("lower case") << "end_user" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstWebApi::roleFromText()
{
    QFETCH(QString, text);
    QFETCH(int, role);
    QCOMPARE(int(QueltoWebApiWorker::roleFromText(text)), role);
}

void TstWebApi::keysBecomeRelativePaths_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("dropWeb");
    QTest::addColumn<QString>("path");
    QTest::newRow("picture") << "Picture/Sec/a.jpg" << true << "Picture/Sec/a.jpg";
    // With dropWeb set, a folder named exactly "web" is taken out of the path. The next rows set
    // the limits: the flag must be on, "website.pdf" only begins with the word, and a last part
    // named "web" is the file itself.
    QTest::newRow("picture copy") << "Picture/Nod/web/x.jpg" << true << "Picture/Nod/x.jpg";
    QTest::newRow("picture copy kept") << "Picture/Nod/web/x.jpg" << false << "Picture/Nod/web/x.jpg";
    QTest::newRow("name with web in it") << "Docs/website.pdf" << true << "Docs/website.pdf";
    QTest::newRow("file named web") << "Docs/web" << true << "Docs/web";
    QTest::newRow("doubled slash") << "Docs//a.txt" << true << "Docs/a.txt";
    QTest::newRow("plain") << "project.xml" << true << "project.xml";
    // An empty result means the key is refused. Keys with "." or ".." steps, a leading slash or a
    // back-slash are turned down as a whole instead of being cleaned up, whereas a doubled slash
    // is merely joined.
    QTest::newRow("parent step") << "../../escape.txt" << true << "";
    QTest::newRow("parent step inside") << "Picture/Sec/../../../x" << true << "";
    QTest::newRow("dot step") << "./a" << true << "";
    QTest::newRow("absolute") << "/etc/passwd" << true << "";
    QTest::newRow("back-slash") << "Docs\\..\\x" << true << "";
    QTest::newRow("empty") << "" << true << "";
}

void TstWebApi::keysBecomeRelativePaths()
{
    QFETCH(QString, key);
    QFETCH(bool, dropWeb);
    QFETCH(QString, path);
    QCOMPARE(DownloadPaths::relativePathFromKey(key, dropWeb), path);
}

void TstWebApi::pathsStayInsideTheFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("download"));
    // This folder lies beside the download folder, so it can be reached by a ".." step, by its
    // absolute path or through a link, and each way is tried below.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Photos")));
    QVERIFY(QDir().mkpath(outside));
    // A link that already exists below the folder leads out of it.
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/Escape")));
    QCOMPARE(DownloadPaths::pathBelow(folder, QStringLiteral("Photos/a.jpg")), folder + QStringLiteral("/Photos/a.jpg"));
    // Folders that do not exist yet are accepted, since a download may have to create them. The
    // trailing separator on the base folder must not show up doubled in the result.
    QCOMPARE(DownloadPaths::pathBelow(folder + QLatin1Char('/'), QStringLiteral("New/Deeper/a.jpg")),
             folder + QStringLiteral("/New/Deeper/a.jpg"));
    // The text "Escape/a.jpg" has no ".." step and looks harmless. It can be refused only by
    // finding out where the existing folders on the disk really lead.
    QCOMPARE(DownloadPaths::pathBelow(folder, QStringLiteral("Escape/a.jpg")), QString());
    // Here the last folder is missing, but the link above it exists. A check that gave up at the
    // missing folder would let this path through.
    QCOMPARE(DownloadPaths::pathBelow(folder, QStringLiteral("Escape/New/a.jpg")), QString());
    QCOMPARE(DownloadPaths::pathBelow(folder, QStringLiteral("../outside/a.jpg")), QString());
    QCOMPARE(DownloadPaths::pathBelow(folder, outside + QStringLiteral("/a.jpg")), QString());
    // The base folder itself must exist. Without it even a plain file name gets the empty path.
    QCOMPARE(DownloadPaths::pathBelow(dir.filePath(QStringLiteral("missing")), QStringLiteral("a.jpg")), QString());
}

void TstWebApi::mediaLinkComponents_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("photo") << "Photos" << "img 1.jpg" << true;
    QTest::newRow("video") << "Videos" << "clip.mp4" << true;
    QTest::newRow("type climbs out") << "../../.config/autostart" << "x.desktop" << false;
    QTest::newRow("name climbs out") << "Photos" << "../x.jpg" << false;
    // "a/b.jpg" would stay inside the folder but is refused all the same, because each component
    // must be one name and may not bring further levels with it.
    QTest::newRow("name is a path") << "Photos" << "a/b.jpg" << false;
    QTest::newRow("name is parent") << "Photos" << ".." << false;
    QTest::newRow("absolute name") << "Photos" << "/etc/x" << false;
    QTest::newRow("back-slash") << "Photos" << "..\\x.jpg" << false;
    QTest::newRow("empty type") << "" << "a.jpg" << false;
}

void TstWebApi::mediaLinkComponents()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    // Type and name are passed as separate components, so each can be judged before they are
    // joined. The type's folder need not exist: the new temporary folder has no "Photos" in it.
    const QString path = DownloadPaths::childPath(dir.path(), {type, name});
    QCOMPARE(!path.isEmpty(), accepted);
    if (accepted)
        QCOMPARE(path, dir.path() + QLatin1Char('/') + type + QLatin1Char('/') + name);
}

void TstWebApi::objectKeys_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QStringList>("manholesMedia");
    QTest::addColumn<QString>("key");
    // The top folder is exchanged for the one used in the store, and the file name keeps its case,
    // so "Photos/img.JPG" becomes "Picture/Sec/img.JPG".
    QTest::newRow("picture") << "Photos/img.JPG" << QStringList() << "Picture/Sec/img.JPG";
    QTest::newRow("manhole picture") << "Photos/img.JPG" << QStringList{"Photos/img.JPG"} << "Picture/Nod/img.JPG";
    // The manhole list decides between "Nod" and "Sec" by an exact compare. "photos/img.jpg" does
    // not stand for "Photos/img.JPG", so the picture is filed under "Sec".
    QTest::newRow("listing in other case") << "Photos/img.JPG" << QStringList{"photos/img.jpg"} << "Picture/Sec/img.JPG";
    QTest::newRow("video") << "Videos/a.mp4" << QStringList() << "Video/Sec/a.mp4";
    QTest::newRow("manhole video") << "Videos/a.MOV" << QStringList{"Videos/a.MOV"} << "Video/Nod/a.MOV";
    QTest::newRow("other file") << "Docs/readme.txt" << QStringList() << "Docs/readme.txt";
    QTest::newRow("no suffix") << "Docs/jpg" << QStringList() << "Docs/jpg";
    QTest::newRow("project file") << "project.xml" << QStringList() << "project.xml";
}

void TstWebApi::objectKeys()
{
    QFETCH(QString, relativePath);
    QFETCH(QStringList, manholesMedia);
    QFETCH(QString, key);
    // The local path names no real file. The key is worked out from the names alone, without
    // touching the disk.
    const UploadFileEntry entry(QStringLiteral("/p/") + relativePath, relativePath, 1, QDateTime::currentDateTime());
    QCOMPARE(ProjectUpload::remoteFilePath(entry, MediaNamesList(manholesMedia.begin(), manholesMedia.end())), key);
}

void TstWebApi::projectFolderCheck_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    // Paths that are wrong by their text give ErrorInvalidParameter, and well-formed ones that are
    // no folder on the disk give ErrorFileAccess. The root is an existing absolute folder but
    // belongs to the first group, since it would stand for the whole file system.
    QTest::newRow("empty") << "" << int(ErrorInvalidParameter);
    QTest::newRow("relative") << "Gullyvane-Projects/North" << int(ErrorInvalidParameter);
    QTest::newRow("dot") << "." << int(ErrorInvalidParameter);
    QTest::newRow("root") << "/" << int(ErrorInvalidParameter);
    QTest::newRow("missing") << "<dir>/missing" << int(ErrorFileAccess);
    QTest::newRow("a file") << "<dir>/file.txt" << int(ErrorFileAccess);
    QTest::newRow("folder") << "<dir>" << int(ErrorNone);
    QTest::newRow("folder with separator") << "<dir>/" << int(ErrorNone);
}

void TstWebApi::projectFolderCheck()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(GvTest::writeFile(dir.filePath(QStringLiteral("file.txt")), "x"));
    // The rows are built before this run's temporary folder exists, so they hold the mark "<dir>",
    // which is replaced by the real path here. Rows without the mark stay as they are.
    path.replace(QLatin1String("<dir>"), dir.path());
    QCOMPARE(int(ProjectUpload::checkProjectFolder(path)), error);
}

// The class with Q_OBJECT is declared in this .cpp file, so the generated .moc file has to be
// included after it.
QTEST_MAIN(TstWebApi)
#include "tst_webapi.moc"
