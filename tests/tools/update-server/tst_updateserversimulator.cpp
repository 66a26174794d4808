/*
 * Tests a simulated update server over HTTPS, asking for its version file and package and
 * comparing the answers with what the simulator says about itself. One simulator runs for the
 * whole class. Before each test its settings are reset and a new network manager is made, so tests
 * do not depend on their order. A test changes settings with a JSON patch, sends a request that
 * blocks until the reply is finished, and checks the copied answer and often the request log. The
 * last test repeats the essentials against a server in a child process.
 */
#include "updateserverprocess.h"
#include "testsupport.h"
#include "updateserversimulator.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Gv::Simulators::UpdateRequestRecord;
using Gv::Simulators::UpdateServerProcess;
using Gv::Simulators::UpdateServerSimulator;

namespace {

// Copy of one reply, so that the reply itself can be deleted. A status of 0 means that no HTTP
// answer came. contentLength is a QVariant because a missing header, which leaves it invalid, must
// differ from a length of 0.
struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QVariant contentLength;
    QByteArray challenge;
    qint64 elapsedMs = 0;
};

// Builds the value of an Authorization header: user "a" and password "b" become "a:b" and then
// "Basic YTpi".
QByteArray basic(const QString &user, const QString &password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

// Single quotes spare the escaping in C++ strings, but a value can then not contain an apostrophe.
// Text that does not parse gives an empty object, not an error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// Gives 64 lower-case hex digits, the form in which the simulator's sum is compared.
QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The value of key in group as a plain reading of the file's lines gives it (CR LF taken as LF).
QString groupValue(const QByteArray &file, const QString &group, const QString &key)
{
    QString current;
    QString value;
    // Reading stops at the first NUL, as a reader of C strings would. Without a NUL the whole file
    // is used.
    for (QString line : QString::fromUtf8(file.left(file.indexOf('\0') < 0 ? file.size() : file.indexOf('\0')))
                            .split(QLatin1Char('\n'))) {
        // The CR has to go first, or "[Linux]" followed by CR would not end in a bracket and the
        // group would be missed.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Group names must match in full, so "Linux" does not pick up keys of "Linux.Halvorstead".
        // If a key occurs twice the later one wins, and an absent key gives an empty string.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2);
        else if (current == group && line.startsWith(key + QLatin1Char('=')))
            value = line.mid(key.size() + 1);
    }
    return value;
}

} // namespace

class TestUpdateServerSimulator : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase() and shared by the tests, which rely on init() to undo their
    // changes.
    UpdateServerSimulator m_sim;
    // Lives for one test only. A manager keeps connections and credentials for reuse, and these
    // must not pass from one test to the next.
    QNetworkAccessManager *m_manager = nullptr;

    // Sends one GET and waits for it to finish. If timeoutMs runs out first, the answer holds
    // whatever had arrived by then.
    Answer get(const QString &path, const QByteArray &authorization = QByteArray(), int timeoutMs = 20000)
    {
        QNetworkRequest request(QUrl(m_sim.baseUrl() + path));
        // The simulator supplies the TLS settings for reaching it, and they must be in place
        // before the request is sent.
        request.setSslConfiguration(m_sim.sslConfiguration());
        // The header is set raw so that tests can send malformed values. As nothing supplies
        // credentials on demand, a 401 is final and the request is not repeated.
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = m_manager->get(request);
        Answer answer;
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Waiting for a signal that has already been sent would use up the whole timeout, so the
        // state is checked first.
        if (!reply->isFinished())
            finished.wait(timeoutMs);
        // Taken before the body is read, so that it measures the transfer alone.
        answer.elapsedMs = timer.elapsed();
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.error = reply->error();
        answer.body = reply->readAll();
        answer.contentLength = reply->header(QNetworkRequest::ContentLengthHeader);
        answer.challenge = reply->rawHeader("WWW-Authenticate");
        // The wait is over and the signal has been delivered, so the reply can be deleted
        // directly.
        delete reply;
        return answer;
    }

    // Reads the credentials at each call, so it still fits after a test has changed them.
    Answer authorizedGet(const QString &path) { return get(path, basic(m_sim.userName(), m_sim.password())); }

    // Built from the current configuration, so it follows a change of packageName.
    QString packagePath() const
    {
        return QStringLiteral("/gullyvane/") + m_sim.config().value(QStringLiteral("packageName")).toString();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sim.start({}, &error), qPrintable(error));
        QVERIFY(m_sim.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));
        // Paths are appended with their own leading slash, so one here would double it.
        QVERIFY(!m_sim.baseUrl().endsWith(QLatin1Char('/')));
    }

    void init()
    {
        m_sim.reset();
        m_manager = new QNetworkAccessManager(this);
    }

    void cleanup()
    {
        delete m_manager;
        m_manager = nullptr;
    }

    void basicAuthentication_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("none") << QByteArray() << 401 << "none";
        // The right and the wrong password both begin with "simupdate", the text that the log is
        // searched for.
        QTest::newRow("right") << basic(QStringLiteral("gullyvane"), QStringLiteral("simupdate1")) << 200 << "valid";
        QTest::newRow("wrong password") << basic(QStringLiteral("gullyvane"), QStringLiteral("simupdate2")) << 401
                                        << "wrong";
        // The right name without its last letter, which would pass if only the beginning were
        // compared.
        QTest::newRow("wrong user") << basic(QStringLiteral("gullyvan"), QStringLiteral("simupdate1")) << 401 << "wrong";
        QTest::newRow("not basic") << QByteArray("Bearer abc") << 401 << "malformed";
        // Decodes properly but has no colon between user and password, so it counts as malformed
        // and not as wrong.
        QTest::newRow("no colon") << QByteArray("Basic " + QByteArray("gullyvane").toBase64()) << 401 << "malformed";
        QTest::newRow("not base64") << QByteArray("Basic ***") << 401 << "malformed";
    }

    void basicAuthentication()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QFETCH(QString, verdict);
        for (const QString &path : {QStringLiteral("/version.conf"), packagePath()}) {
            // Cleared for each path, so that exactly one entry is expected below.
            m_sim.clearRequests();
            const Answer answer = get(path, authorization);
            QCOMPARE(answer.status, status);
            // A client learns from this header which kind of login is wanted, so a 401 has to
            // carry it.
            if (status == 401)
                QCOMPARE(answer.challenge, QByteArray("Basic realm=\"Gullyvane updates\""));
            const QList<UpdateRequestRecord> log = m_sim.requests();
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first().authorization, verdict);
            QCOMPARE(log.first().status, status);
            // The log keeps who asked, never the password.
            QVERIFY(!QJsonDocument(log.first().toJson()).toJson().contains("simupdate"));
        }
    }

    void credentialsAreAKnob()
    {
        QVERIFY(m_sim.setConfig(json("{'userName': 'vendor', 'password': 'another-10'}")));
        // The default pair must stop working once another is set.
        QCOMPARE(get(QStringLiteral("/version.conf"), basic(QStringLiteral("gullyvane"), QStringLiteral("simupdate1"))).status,
                 401);
        QCOMPARE(get(QStringLiteral("/version.conf"), basic(QStringLiteral("vendor"), QStringLiteral("another-10"))).status,
                 200);
    }

    void versionFileVariants_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("version"); // in the asked group; empty: the group is missing
        QTest::addColumn<QString>("sum"); // "right", "wrong" or "" (no key)
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("nul");
        QTest::newRow("newer") << "newer" << "Linux.Halvorstead" << "1.7.0" << "" << false << false;
        QTest::newRow("newer, right sum") << "newerSha256" << "Linux.Halvorstead" << "1.7.0" << "right" << false << false;
        QTest::newRow("newer, wrong sum") << "newerWrongSha256" << "Linux.Halvorstead" << "1.7.0" << "wrong" << false
                                          << false;
        QTest::newRow("equal") << "equal" << "Linux.Halvorstead" << "1.6.13" << "right" << false << false;
        QTest::newRow("v2") << "v2" << "Linux.Halvorstead" << "v2" << "right" << false << false;
        QTest::newRow("crlf") << "crlf" << "Linux.Halvorstead" << "1.7.0" << "right" << true << false;
        // Asked for with two groups, because the file then has to offer a different neighbouring
        // group each time.
        QTest::newRow("missing group") << "missingGroup" << "Linux.Halvorstead" << "" << "" << false << false;
        QTest::newRow("missing plain group") << "missingGroup" << "Linux" << "" << "" << false << false;
        QTest::newRow("nul") << "nul" << "Linux.Halvorstead" << "1.6.13" << "right" << false << true;
        QTest::newRow("other vendor") << "newerSha256" << "Linux.Udal" << "1.7.0" << "right" << false << false;
        QTest::newRow("plain group") << "newerSha256" << "Linux" << "1.7.0" << "right" << false << false;
    }

    void versionFileVariants()
    {
        QFETCH(QString, variant);
        QFETCH(QString, group);
        QFETCH(QString, version);
        QFETCH(QString, sum);
        QFETCH(bool, crlf);
        QFETCH(bool, nul);
        // The group setting names the group that the file is written for. The same name is used
        // below to read the file back.
        QJsonObject patch{{QStringLiteral("versionFile"), variant}, {QStringLiteral("group"), group}};
        QVERIFY(m_sim.setConfig(patch));
        const Answer answer = authorizedGet(QStringLiteral("/version.conf"));
        QCOMPARE(answer.status, 200);
        // The served bytes must equal the simulator's own copy, line ends and NUL included.
        QCOMPARE(answer.body, m_sim.versionFile());
        QCOMPARE(answer.body.contains("\r\n"), crlf);
        QCOMPARE(answer.body.contains('\0'), nul);
        // Where no CR LF is wanted, a lone CR must not appear either.
        if (!crlf)
            QVERIFY(!answer.body.contains('\r'));

        QCOMPARE(groupValue(answer.body, group, QStringLiteral("Version")), version);
        const QString file = groupValue(answer.body, group, QStringLiteral("File"));
        // File and Version have to be present together or missing together.
        QCOMPARE(file.isEmpty(), version.isEmpty());
        // The file gives a bare name, which a client completes with the directory to get the
        // download path.
        if (!file.isEmpty())
            QCOMPARE(QStringLiteral("/gullyvane/") + file, packagePath());
        const QString announced = groupValue(answer.body, group, QStringLiteral("Sha256"));
        // Worked out here from the package bytes, so the simulator's own sum is tested before the
        // announced one is compared with it.
        const QString right = sha256(m_sim.package());
        QCOMPARE(m_sim.packageSha256(), right);
        // A wrong sum still has 64 characters, so a client has to reject it by comparing and not
        // because of its form.
        if (sum == QLatin1String("right"))
            QCOMPARE(announced, right);
        else if (sum == QLatin1String("wrong"))
            QVERIFY(announced.size() == 64 && announced != right);
        else
            QVERIFY(announced.isEmpty());

        // Every variant carries a group of another platform with a far newer version, and the missing
        // group variants still offer the near group, so a reader of the wrong group is caught.
        QVERIFY(answer.body.contains("[Windows."));
        if (version.isEmpty())
            QVERIFY(answer.body.contains("Version=1.7.0"));
        // What follows a NUL would announce 9.9.9 in the asked group.
        if (nul)
            QCOMPARE(groupValue(answer.body.mid(answer.body.indexOf('\0') + 1), group, QStringLiteral("Version")),
                     QStringLiteral("9.9.9"));
    }

    void customVersionFile()
    {
        // The doubled backslash leaves \n for the JSON parser, which turns it into a line feed.
        // The text is then served unchanged.
        QVERIFY(m_sim.setConfig(json("{'versionFile': 'custom', 'versionFileText': '[Linux]\\nVersion=3\\n'}")));
        QCOMPARE(authorizedGet(QStringLiteral("/version.conf")).body, QByteArray("[Linux]\nVersion=3\n"));
    }

    void downloads_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hasLength");
        QTest::addColumn<bool>("transportError");
        QTest::addColumn<bool>("whole");
        QTest::newRow("with length") << "length" << true << false << true;
        QTest::newRow("without length") << "noLength" << false << false << true;
        QTest::newRow("drops mid-body") << "dropMidBody" << true << true << false;
        // Without a length a closed connection looks like the end of the body: only a checksum tells.
        QTest::newRow("drops mid-body, no length") << "dropMidBodyNoLength" << false << false << false;
        QTest::newRow("slow") << "slow" << true << false << true;
        QTest::newRow("slow, no length") << "slowNoLength" << false << false << true;
    }

    void downloads()
    {
        QFETCH(QString, mode);
        QFETCH(bool, hasLength);
        QFETCH(bool, transportError);
        QFETCH(bool, whole);
        // 96 KiB in pieces of 16 KiB make six pieces, which the time check for the slow modes
        // relies on.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("download"), mode},
                                            {QStringLiteral("packageSize"), 96 * 1024},
                                            {QStringLiteral("slowChunkBytes"), 16 * 1024},
                                            {QStringLiteral("slowIntervalMs"), 40}}));
        // Fetched after the change, since the size setting alters the package.
        const QByteArray package = m_sim.package();
        QCOMPARE(package.size(), 96 * 1024);
        const Answer answer = authorizedGet(packagePath());
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.contentLength.isValid(), hasLength);
        // The header gives the full size even when the transfer breaks off, which is how a client
        // notices the missing bytes.
        if (hasLength)
            QCOMPARE(answer.contentLength.toLongLong(), qint64(package.size()));
        QCOMPARE(answer.error != QNetworkReply::NoError, transportError);
        if (whole) {
            QCOMPARE(answer.body, package);
        } else {
            // No drop point is set here, so the break comes at half: 49152 of 98304 bytes, which
            // must be the package's beginning.
            QCOMPARE(answer.body.size(), package.size() / 2);
            QVERIFY(package.startsWith(answer.body));
        }
        if (mode.startsWith(QLatin1String("slow"))) {
            // Six pieces, five pauses of 40 ms between them.
            QVERIFY2(answer.elapsedMs >= 190, qPrintable(QString::number(answer.elapsedMs)));
        }
        // Looks only at requests for the package, and expects the entry to name the mode it was
        // served in.
        const QList<UpdateRequestRecord> log = m_sim.requestsFor(QStringLiteral("package"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().download, mode);
    }

    void slowDownloadCanBeAbandoned()
    {
        // The default package of 256 KiB makes 256 pieces of 1 KiB. At 50 ms apart they take
        // almost 13 s, so the abort comes long before the end.
        QVERIFY(m_sim.setConfig(json("{'download': 'slow', 'slowChunkBytes': 1024, 'slowIntervalMs': 50}")));
        QNetworkRequest request(QUrl(m_sim.baseUrl() + packagePath()));
        request.setSslConfiguration(m_sim.sslConfiguration());
        request.setRawHeader("Authorization", basic(m_sim.userName(), m_sim.password()));
        QNetworkReply *reply = m_manager->get(request);
        QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
        // Progress shows that the transfer is under way, so the abort hits the server while it is
        // sending.
        QVERIFY(progress.wait(10000));
        reply->abort();
        delete reply;
        // The server carries on serving others.
        QVERIFY(m_sim.setConfig(json("{'download': 'length'}")));
        QCOMPARE(authorizedGet(packagePath()).body, m_sim.package());
    }

    void dropPointAndStatusesAreKnobs()
    {
        // An explicit drop point replaces the default of half the package.
        QVERIFY(m_sim.setConfig(json("{'download': 'dropMidBody', 'dropAfterBytes': 1000}")));
        QCOMPARE(authorizedGet(packagePath()).body.size(), 1000);
        // Each of the two routes has its own status, so different codes show that they are not
        // mixed up.
        QVERIFY(m_sim.setConfig(json("{'versionFileStatus': 500, 'packageStatus': 503}")));
        QCOMPARE(authorizedGet(QStringLiteral("/version.conf")).status, 500);
        QCOMPARE(authorizedGet(packagePath()).status, 503);
        // Another name in the same directory gets 404 and not 503: the package status applies to
        // the package's own path.
        QCOMPARE(authorizedGet(QStringLiteral("/gullyvane/other.deb")).status, 404);
        QCOMPARE(authorizedGet(QStringLiteral("/elsewhere")).status, 404);
    }

    void packageIsDeterministic()
    {
        const QByteArray first = m_sim.package();
        // A new seed must change the bytes and the old one must bring them back, so the content
        // depends on the settings and not on earlier calls.
        QVERIFY(m_sim.setConfig(json("{'packageSeed': 2}")));
        QVERIFY(m_sim.package() != first);
        QVERIFY(m_sim.setConfig(json("{'packageSeed': 1}")));
        QCOMPARE(m_sim.package(), first);
    }

    // A real package is served as it stands, its SHA-256 announced; a file that cannot be read is refused.
    void packageFromAFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("gullyvane_9.0.0_amd64.deb"));
        // Not a complete package, which does not matter because the bytes are served without being
        // interpreted.
        const QByteArray bytes = "!<arch>\ndebian-binary   a package of the build";
        QVERIFY(GvTest::writeFile(path, bytes));
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("packageFile"), path}}));
        QCOMPARE(m_sim.package(), bytes);
        QCOMPARE(authorizedGet(packagePath()).body, bytes);
        QCOMPARE(m_sim.packageSha256(), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        // The version file in force after a reset carries a checksum, which now has to be that of
        // the file's bytes.
        QVERIFY(authorizedGet(QStringLiteral("/version.conf")).body.contains(m_sim.packageSha256().toLatin1()));

        // Kept to show that a failed change leaves the settings as they were. The package loaded
        // earlier must survive it too.
        const QJsonObject before = m_sim.config();
        QString error;
        QVERIFY(!m_sim.setConfig(QJsonObject{{QStringLiteral("packageFile"), dir.filePath(QStringLiteral("missing.deb"))}},
                                 &error));
        QVERIFY(error.contains(QStringLiteral("missing.deb")));
        QCOMPARE(m_sim.config(), before);
        QCOMPARE(m_sim.package(), bytes);
        // Back to the made-up one.
        QVERIFY(m_sim.setConfig(QJsonObject{{QStringLiteral("packageFile"), QString()}}));
        // 256 KiB is the default size of the generated package.
        QCOMPARE(m_sim.package().size(), 256 * 1024);
    }

    void refusedKnobsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("patch");
        // A misspelled key has to be reported, otherwise a test could believe that it had changed
        // something.
        QTest::newRow("unknown") << QByteArray("{'pasword': 'x'}");
        QTest::newRow("variant") << QByteArray("{'versionFile': 'newest'}");
        QTest::newRow("mode") << QByteArray("{'download': 'fast'}");
        QTest::newRow("size") << QByteArray("{'packageSize': -1}");
        QTest::newRow("status") << QByteArray("{'packageStatus': 99}");
        // A number of the right kind but not a whole one, which must be refused and not rounded.
        QTest::newRow("fraction") << QByteArray("{'slowIntervalMs': 1.5}");
        QTest::newRow("type") << QByteArray("{'userName': 3}");
        // The user name alone would be accepted. A patch applies as a whole or not at all, so it
        // must not be changed either.
        QTest::newRow("one bad of two") << QByteArray("{'userName': 'x', 'download': 'fast'}");
    }

    void refusedKnobsChangeNothing()
    {
        QFETCH(QByteArray, patch);
        const QJsonObject before = m_sim.config();
        QString error;
        QVERIFY(!m_sim.setConfig(json(patch.constData()), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(m_sim.config(), before);
    }

    void adminRoutes()
    {
        // The administrative routes are asked without credentials and must answer all the same.
        QCOMPARE(get(QStringLiteral("/_sim/ca")).body, m_sim.caCertificatePem());
        QCOMPARE(get(QStringLiteral("/_sim/package")).body, m_sim.package());
        // The one request that the log may show, although others are made before and after it.
        authorizedGet(QStringLiteral("/version.conf"));
        const QJsonArray log = QJsonDocument::fromJson(get(QStringLiteral("/_sim/log?since=0")).body).array();
        QCOMPARE(log.size(), 1); // admin routes are not logged
        QCOMPARE(log.first()[QStringLiteral("route")].toString(), QStringLiteral("versionFile"));
        QCOMPARE(log.first()[QStringLiteral("authorization")].toString(), QStringLiteral("valid"));
    }

    void requestHandledSignal()
    {
        // Connected before the request, or the signal could be missed.
        QSignalSpy handled(&m_sim, &UpdateServerSimulator::requestHandled);
        get(QStringLiteral("/version.conf"));
        // The signal may come slightly after the reply, so the count is polled. Its arguments 1
        // and 2 are the route and the status, 401 here because no credentials were sent.
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(handled.first().at(1).toString(), QStringLiteral("versionFile"));
        QCOMPARE(handled.first().at(2).toInt(), 401);
    }

    void hostOverride()
    {
        // A program started with this environment finds the simulator's address in the variable.
        QCOMPARE(m_sim.hostOverrideEnvironment().value(QStringLiteral("GV_UPDATE_URL")), m_sim.baseUrl());
    }

    void childProcess()
    {
        // Has settings and a log of its own, separate from m_sim.
        UpdateServerProcess child;
        QString error;
        QVERIFY2(child.start({}, 20000, &error), qPrintable(error));
        QVERIFY(child.port() != 0);
        QVERIFY(child.setConfig(json("{'versionFile': 'v2', 'userName': 'kid', 'password': 'kidpass123'}"), &error));
        // The refusal and its reason have to come back from the other process, with the key named.
        // The earlier patch stays in force, as the request below still reads v2.
        QVERIFY(!child.setConfig(json("{'versionFile': 'v3'}"), &error));
        QVERIFY(error.contains(QLatin1String("versionFile")));

        // get() is tied to m_sim, so this request is put together by hand with the child's address
        // and TLS settings.
        QNetworkRequest request(QUrl(child.baseUrl() + QStringLiteral("/version.conf")));
        request.setSslConfiguration(child.sslConfiguration());
        request.setRawHeader("Authorization", basic(QStringLiteral("kid"), QStringLiteral("kidpass123")));
        QNetworkReply *reply = m_manager->get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QVERIFY(reply->readAll().contains("Version=v2"));
        delete reply;

        // Just one entry, since the changes of settings made before it are not logged.
        const QJsonArray log = child.requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first()[QStringLiteral("userName")].toString(), QStringLiteral("kid"));
        QVERIFY(child.package().size() == 256 * 1024);
        // Undoes the patch made above, so the variant goes back from v2 to the default.
        QVERIFY(child.reset());
        QCOMPARE(child.config()[QStringLiteral("versionFile")].toString(), QStringLiteral("newerSha256"));
        child.stop();
        QVERIFY(!child.isRunning());
    }
};

// Provides a main() with an event loop but no GUI, which is enough for the network classes and
// signal spies.
QTEST_GUILESS_MAIN(TestUpdateServerSimulator)
#include "tst_updateserversimulator.moc"
