/*
 * Drives a simulated camera over real HTTP and checks its replies, its file store, its switchable
 * faults and its request log. A typical test builds a fresh in-process camera with startCamera(),
 * points a Client at its baseUrl(), logs in and then sends commands, comparing the replies with
 * what the camera object reports about itself. The client's cookie jar carries the session from
 * login() to the later requests, so commands sent before it are answered 712 under the default
 * login mode. Faults are switched through the start options, setFault() or the /_sim/ routes, and
 * those routes need no session. One test runs the simulator as a child process instead and also
 * speaks RTSP to it.
 */
#include "camerasimulator.h"
#include "camerasimulatorprocess.h"
#include "testsupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using Gv::Simulators::CameraSimulator;
using Gv::Simulators::CameraSimulatorProcess;

namespace {

// Upper limit for one reply; Client::get() then returns with finished still false rather than
// blocking the run. Tests that expect silence pass a transfer timeout of 300 or 500 ms, so they
// end long before this.
constexpr int ReplyTimeoutMs = 15000;

// The camera's property names, as the tablet knows them.
const QStringList PropertyNames = {
    "Camera.Battery.Level", "Buzzer", "Camera.Menu.Alert", "Camera.Total.File.Number", "Camera.FWupdate.Progress",
    "Camera.FWUpload.Progress", "Camera.Record.TheLastFileName", "Camera.Record.Total", "Camera.MBytes.Remaining",
    "Camera.Timestamp.Enable", "Net.WIFI_AP.CryptoKey", "Net.WIFI_AP.SSID", "Camera.Menu.AWB", "Camera.Menu.DefMode",
    "Camera.Menu.EV", "Camera.Menu.Flicker", "Camera.Menu.FWversion", "Camera.Menu.HDR", "Camera.Menu.ImageRes",
    "Camera.Menu.IsStreaming", "Camera.Menu.LoopingVideo", "Camera.Menu.MTD", "Camera.Menu.PhotoBurst",
    "Camera.Menu.PowerSaving", "Camera.Menu.Q-SHOT", "Camera.Menu.SD0", "Camera.Menu.SoundIndicator",
    "Camera.Menu.SpotMeter", "Camera.Menu.StatusLights", "Camera.Menu.Timelapse", "Camera.Menu.TV",
    "Camera.Menu.TVSystem", "Camera.Menu.UIMode", "Camera.Menu.UpsideDown", "Camera.Menu.VideoClipTime",
    "Camera.Menu.VideoRes"};

// A copy of what one reply held, taken before the QNetworkReply is deleted, so tests can compare
// replies long after their requests.
struct Result
{
    // Stays false when ReplyTimeoutMs passes without the finished signal. A reply that ends in an
    // error still counts as finished.
    bool finished = false;
    // Qt's own verdict on the exchange. It can be NoError even for a body that was cut short, so
    // cutMidFile() compares byte counts as well.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // 0 when no status line arrived, as with a hung request.
    int http = 0;
    QByteArray body;
    // Keys are stored in lower case, because header names are case-insensitive; header() lowers
    // the name it is asked for to match.
    QHash<QByteArray, QByteArray> headers;
    // Measured from just before the request is issued, so it includes the connection set-up.
    qint64 elapsedMs = 0;

    // The lines of a text reply, split at LF as the tablet does.
    QList<QByteArray> lines() const
    {
        // "0\nOK\n" splits into "0", "OK" and an empty tail, and the tail is dropped to leave two
        // lines. With CR LF line ends the CR stays on each line.
        QList<QByteArray> parts = body.split('\n');
        // An empty body also splits into one empty part, so removing it makes lines() empty. Just
        // one trailing part is removed; empty lines inside the text are kept and counted.
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        return parts;
    }
    // value(0) yields an empty array when there is no line at all, so a timed-out reply fails a
    // comparison with "0" instead of asserting inside at().
    QByteArray status() const { return lines().value(0); }
    // A header that is absent reads as empty, which is how rangeDownload() checks that no
    // Content-Range was sent.
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// A plain Qt HTTP client, as the tablet's own: one cookie store, GET only.
class Client
{
public:
    // Targets bring their own leading slash and are appended unchanged, so the base must not end
    // in one.
    explicit Client(const QString &baseUrl)
        : m_base(baseUrl.toUtf8())
    {
    }

    // target: path and query, already percent-encoded where needed.
    Result get(const QByteArray &target, const QByteArray &range = QByteArray(), int transferTimeoutMs = 0,
               bool withoutCookies = false)
    {
        // Strict parsing takes the bytes as already encoded. Tolerant mode would repair a stray
        // percent sign, and the camera would then be asked for something other than what the test
        // wrote.
        QNetworkRequest request(QUrl::fromEncoded(m_base + target, QUrl::StrictMode));
        // An empty range sends no Range header at all, which is a different request from one with
        // an empty value.
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        // Qt aborts the transfer once no bytes have moved for this long, so the clock restarts
        // with each arrival. 0 leaves the request without such a limit, and then just
        // ReplyTimeoutMs bounds the wait.
        if (transferTimeoutMs > 0)
            request.setTransferTimeout(transferTimeoutMs);
        // Manual loading stops stored cookies from being sent but does not affect saving. The
        // Set-Cookie of a login reply therefore still reaches the jar and serves the requests that
        // follow.
        if (withoutCookies)
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = manager.get(request);
        Result result;
        // The body is collected as it arrives rather than read once at the end. An abort by the
        // transfer timeout closes the reply and drops what is unread, and
        // stallMidFileFallsSilent() needs the 1000 bytes that came before the silence.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&result, reply] { result.body += reply->readAll(); });
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The wait runs an event loop, without which QNetworkAccessManager would deliver nothing.
        // wait() reports just a signal that arrives while it runs; the count covers one that was
        // recorded earlier.
        result.finished = finished.wait(ReplyTimeoutMs) || finished.count() > 0;
        result.elapsedMs = timer.elapsed();
        // Picks up bytes that came without a further readyRead. An aborted reply is already
        // closed, and reading from it would merely produce a warning.
        if (reply->isOpen())
            result.body += reply->readAll();
        result.error = reply->error();
        // Without a status line the attribute is invalid and toInt() gives 0.
        result.http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto &pair : reply->rawHeaderPairs())
            result.headers.insert(pair.first.toLower(), pair.second);
        // The manager is the reply's parent and would otherwise keep it until the Client itself is
        // destroyed.
        reply->deleteLater();
        return result;
    }

    // The defaults are the credentials that a camera started with default options accepts. Both
    // values are pasted into the query as they are, so a caller must percent-encode special
    // characters itself. After a successful login this client's later requests carry the session
    // cookie.
    Result login(const QByteArray &user = "admin", const QByteArray &password = "kelpo")
    {
        // The tablet sends no stored cookie with its login.
        return get("/cgi-bin/User.cgi?action=login&user=" + user + "&pass=" + password, {}, 0, true);
    }

    // Asks for several properties in one request by repeating the parameter: names A and B give
    // "&property=A&property=B". The reply lists them in the order asked and leaves out names the
    // camera does not know.
    Result info(const QStringList &names)
    {
        QByteArray target = "/cgi-bin/Config.cgi?action=get";
        for (const QString &name : names)
            target += "&property=" + name.toUtf8();
        return get(target);
    }

    // One value from a camera-info reply.
    QByteArray value(const QString &name)
    {
        // Each call sends a new request, so the value is current and shows up in the request log.
        // lines() returns a list of its own, which keeps the loop valid after the temporary Result
        // is gone.
        for (const QByteArray &line : info({name}).lines()) {
            // The "=" belongs to the match, so a name that is merely the beginning of a longer one
            // is not taken for it. Skipping name.size() + 1 bytes relies on ASCII names, where
            // characters and UTF-8 bytes count the same.
            if (line.startsWith(name.toUtf8() + '='))
                return line.mid(name.size() + 1);
        }
        // Empty stands both for a property without a line and for a refused request;
        // reply712AndExpiredSessions() uses this to see that nothing was revealed without a
        // session.
        return QByteArray();
    }

    // The value must already be percent-encoded. The same command starts actions: the property
    // "Video" takes record_start, record_stop and capture instead of a value to store.
    Result set(const QByteArray &property, const QByteArray &value)
    {
        return get("/cgi-bin/Config.cgi?action=set&property=" + property + "&value=" + value);
    }

    // The argument replaces the paging part and is appended unchecked, so a test can send a bad
    // count. A successful reply is bare XML, which makes status() of little use except for
    // spotting 712.
    Result list(const QByteArray &extra = "&count=100&from=0")
    {
        return get("/cgi-bin/Config.cgi?action=dir&property=DCIM&format=all&gmode=all" + extra);
    }

    // Talks to the routes meant for tests, which need no login and are not logged. Anything that
    // is not a JSON object becomes an empty one, so "ok" then reads as false and "error" as an
    // empty string; tests therefore check for the key they expect.
    QJsonObject admin(const QByteArray &routeAndQuery)
    {
        return QJsonDocument::fromJson(get("/_sim/" + routeAndQuery).body).object();
    }

    // Public because tests inspect its cookie jar and send a HEAD request through it, which get()
    // cannot do.
    QNetworkAccessManager manager;

private:
    QByteArray m_base;
};

// One entry of the camera's list, kept as text so that tests can check the exact form of the size
// and time. An element missing from the XML leaves its field empty.
struct ListedFile
{
    QString name;
    QString format;
    QString size;
    QString time;
};

// Reads the camera's XML list as the tablet does; false on an XML error.
bool readList(const QByteArray &xml, QVector<ListedFile> *files)
{
    QXmlStreamReader reader(xml);
    // Also fails for an empty body or for a plain text reply such as the 712 one, since neither
    // has a root element.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("DCIM"))
        return false;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("file")) {
            // Skips the unknown element with everything inside it. Without this the inner loop's
            // reading position would be wrong and its children could be taken for entries.
            reader.skipCurrentElement();
            continue;
        }
        ListedFile file;
        while (reader.readNextStartElement()) {
            // Copied before the text is read: name() merely refers to the reader's current token,
            // which readElementText() moves past.
            const QString element = reader.name().toString();
            // Reads up to the matching end tag, so the inner loop finds the next sibling. A child
            // element inside the text raises a reader error, which the final check reports.
            const QString text = reader.readElementText();
            if (element == QLatin1String("name"))
                file.name = text;
            else if (element == QLatin1String("format"))
                file.format = text;
            else if (element == QLatin1String("size"))
                file.size = text;
            else if (element == QLatin1String("time"))
                file.time = text;
        }
        // Entries are added to what the caller's list already holds, and those read before an
        // error stay in it. A list used twice has to be cleared in between.
        files->append(file);
    }
    // readNextStartElement() returns false both at the end of the root and on an error, so the
    // rest is read to tell them apart and to catch bad content after the root. atEnd() is also
    // true after an error, which ends the loop.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Builds the delete command, in which the path is written with "$" in place of "/":
// "/SD/DCIM/100MEDIA/IMG_0001.JPG" becomes "$SD$DCIM$100MEDIA$IMG_0001.JPG".
QByteArray deleteTarget(const QString &path)
{
    QString property = path;
    property.replace(QLatin1Char('/'), QLatin1Char('$'));
    // "$" is exempt from encoding and so arrives literally. The rest is encoded, because a raw "&"
    // or "#" would end the parameter: "GV #1&x=2?.JPG" is sent as "GV%20%231%26x%3D2%3F.JPG".
    return "/cgi-bin/Config.cgi?action=del&property=" + QUrl::toPercentEncoding(property, "$");
}

// Gives each caller a camera of its own, so files, sessions and faults do not leak between tests.
// Returns null when the start fails, which callers must check before use. Tests create the Client
// after the camera, so the client is destroyed first.
std::unique_ptr<CameraSimulator> startCamera(const CameraSimulator::Options &options = CameraSimulator::Options())
{
    auto camera = std::make_unique<CameraSimulator>(options);
    QString error;
    if (!camera->start(&error)) {
        // The reason goes to the test output, since a caller's QVERIFY(camera) can report no more
        // than that the pointer is null.
        qWarning("camera simulator does not start: %s", qPrintable(error));
        return nullptr;
    }
    return camera;
}

// Builds a switch that is turned on. A count of -1 sets no limit, while 1 lets the fault hit one
// matching request and then turns it off. match is a fragment of the request, such as "IMG_0002"
// or "action=login"; value is the fault's own parameter, such as a byte count.
CameraSimulator::FaultSwitch faultSwitch(int count = -1, const QString &match = QString(),
                                         const QString &value = QString())
{
    CameraSimulator::FaultSwitch state;
    state.on = true;
    state.remaining = count;
    state.match = match;
    state.value = value;
    return state;
}

// One RTSP request on a fresh connection; the status line and whatever followed.
QByteArray rtspRequest(quint16 port, const QByteArray &method, const QByteArray &path)
{
    // The blocking socket calls run no event loop of this thread. That works because the RTSP
    // server asked here lives in a child process.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An empty answer stands for "not connected"; the callers' startsWith() checks then fail.
    if (!socket.waitForConnected(5000))
        return QByteArray();
    // The request line names the full URL, CSeq is mandatory in RTSP, and the blank line at the
    // end completes the request.
    socket.write(method + " rtsp://127.0.0.1:" + QByteArray::number(port) + path
                 + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // The head, and the body its Content-Length announces.
    while (timer.elapsed() < 10000) {
        // Waits in slices of 200 ms, so the 10 s limit is checked regularly. A slice without data
        // is harmless, as readAll() then adds nothing.
        socket.waitForReadyRead(200);
        answer += socket.readAll();
        const int headEnd = answer.indexOf("\r\n\r\n");
        // The blank line has not arrived yet, so Content-Length may still be missing or cut in
        // half.
        if (headEnd < 0)
            continue;
        // Header names are case-insensitive in RTSP as in HTTP. The search covers the head alone,
        // so a similar text in the body cannot match.
        const QRegularExpression length(QStringLiteral("Content-Length: *(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = length.match(QString::fromLatin1(answer.left(headEnd)));
        // Without a Content-Length the answer ends at the blank line. Otherwise the 4 bytes of
        // that blank line and the body are added: a head ending at 120 with a length of 300 is
        // complete at 424 bytes.
        if (!match.hasMatch() || answer.size() >= headEnd + 4 + match.captured(1).toInt())
            break;
    }
    // After 10 s this may be a partial answer or an empty one.
    return answer;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of the slot with the same name plus _data. The tests share no members, so a new one can go
// anywhere and run alone.
class TestCameraSimulator : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests and makes the error type known by name to Qt's meta-type system,
    // which queued signal arguments need.
    void initTestCase() { qRegisterMetaType<QNetworkReply::NetworkError>(); }

    // Covers the three login modes. With Required, commandStatus follows the login's result; with
    // Optional, wrong credentials are still refused with 712 but commands are answered without a
    // session; with Unavailable, the login address itself gives 404.
    void loginAndSession_data()
    {
        // The mode travels as an int because the enum is not declared as a meta-type that a column
        // could hold. The test converts it back.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("loginStatus");
        QTest::addColumn<bool>("cookie");
        QTest::addColumn<QByteArray>("commandStatus");

        const int required = int(CameraSimulator::LoginMode::Required);
        QTest::newRow("right credentials") << required << QByteArray("admin") << QByteArray("kelpo") << 200
                                           << QByteArray("0") << true << QByteArray("0");
        // The password differs from the right one in its last character alone, so a comparison of
        // just the beginning would be noticed.
        QTest::newRow("wrong password") << required << QByteArray("admin") << QByteArray("kelp0") << 200
                                        << QByteArray("712") << false << QByteArray("712");
        // The user name differs in case alone, which pins down a case-sensitive comparison.
        QTest::newRow("wrong user") << required << QByteArray("Admin") << QByteArray("kelpo") << 200
                                    << QByteArray("712") << false << QByteArray("712");
        QTest::newRow("login optional") << int(CameraSimulator::LoginMode::Optional) << QByteArray("admin")
                                        << QByteArray("nope") << 200 << QByteArray("712") << false
                                        << QByteArray("0");
        // The empty loginStatus means "do not check": the body of a 404 is no camera status.
        QTest::newRow("camera without login") << int(CameraSimulator::LoginMode::Unavailable) << QByteArray("admin")
                                              << QByteArray("kelpo") << 404 << QByteArray() << false
                                              << QByteArray("0");
    }

    void loginAndSession()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(int, http);
        QFETCH(QByteArray, loginStatus);
        QFETCH(bool, cookie);
        QFETCH(QByteArray, commandStatus);

        CameraSimulator::Options options;
        options.loginMode = CameraSimulator::LoginMode(mode);
        auto camera = startCamera(options);
        QVERIFY(camera);
        Client client(camera->baseUrl());

        // Has to come before the commands at the end of the test, which depend on the cookie this
        // reply may set.
        const Result login = client.login(user, password);
        QVERIFY(login.finished);
        QCOMPARE(login.http, http);
        // The tablet tells "the camera has no login" by Qt's error for HTTP 404.
        QCOMPARE(login.error, http == 404 ? QNetworkReply::ContentNotFoundError : QNetworkReply::NoError);
        if (!loginStatus.isEmpty())
            QCOMPARE(login.status(), loginStatus);
        // A refused login must not hand out a cookie. Comparing the bool with the column checks
        // both directions in one line.
        QCOMPARE(login.header("Set-Cookie").startsWith("session="), cookie);
        // Asks the jar by URL, so this also proves that Qt accepted the cookie and would send it
        // to this address.
        QCOMPARE(client.manager.cookieJar()->cookiesForUrl(QUrl(camera->baseUrl())).size(), cookie ? 1 : 0);
        // The camera's own count shows that a refused login leaves no session behind on its side
        // either.
        QCOMPARE(camera->sessionCount(), cookie ? 1 : 0);

        QCOMPARE(client.info({QStringLiteral("Camera.Menu.UIMode")}).status(), commandStatus);
        QCOMPARE(client.get("/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert").status(), commandStatus);
        // A successful list has no status line, its first line being XML, so the two replies can
        // be compared just on whether they are 712.
        QCOMPARE(client.list().status() == "712", commandStatus == "712");
    }

    // One client and one command are used before and after the logout, so the change from 0 to 712
    // can come from nothing but the logout.
    void logoutEndsTheSession()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QCOMPARE(client.login().status(), QByteArray("0"));
        QCOMPARE(client.info({QStringLiteral("Camera.Menu.UIMode")}).status(), QByteArray("0"));
        const Result logout = client.get("/cgi-bin/User.cgi?action=logout");
        // Compares the whole body and so fixes the text after the status and the final line end
        // too.
        QCOMPARE(logout.body, QByteArray("0\nOK\n"));
        QCOMPARE(camera->sessionCount(), 0);
        QCOMPARE(client.info({QStringLiteral("Camera.Menu.UIMode")}).body, QByteArray("712\nLogin required\n"));
        // A logout without a session is fine too: the tablet starts every connection with one.
        QCOMPARE(client.get("/cgi-bin/User.cgi?action=logout").status(), QByteArray("0"));
    }

    // Checks the form of the info reply: a status line, "OK", then one "name=value" line for each
    // known property, in the order asked.
    void cameraInfoAnswersEveryProperty()
    {
        CameraSimulator::Options options;
        // Values given in the options must replace the defaults. The default resolution is
        // 1080P30, so 1080P60 can come from nowhere else.
        options.values.insert(QStringLiteral("Camera.Menu.VideoRes"), QStringLiteral("1080P60"));
        options.values.insert(QStringLiteral("Camera.Battery.Level"), QStringLiteral("42"));
        auto camera = startCamera(options);
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);

        // The unknown name sits in the middle on purpose. It gets no line, and the names after it
        // move up by one.
        const QStringList asked = {QStringLiteral("Camera.Record.Total"), QStringLiteral("Camera.MBytes.Remaining"),
                                   QStringLiteral("Bogus.Name"), QStringLiteral("Camera.Menu.UIMode"),
                                   QStringLiteral("Camera.Battery.Level"), QStringLiteral("Camera.Menu.VideoRes")};
        const QList<QByteArray> lines = client.info(asked).lines();
        // Two leading lines and five known names out of the six asked.
        QCOMPARE(lines.size(), 2 + 5);
        QCOMPARE(lines.at(0), QByteArray("0"));
        QCOMPARE(lines.at(1), QByteArray("OK"));
        QCOMPARE(lines.at(2), QByteArray("Camera.Record.Total=0"));
        // The free space is compared with the camera's own figure rather than a fixed number. The
        // check after it makes sure the two are not equal merely because both are 0.
        QCOMPARE(lines.at(3), QByteArray("Camera.MBytes.Remaining=") + camera->cameraValue(asked.at(1)).toUtf8());
        QVERIFY(camera->cameraValue(asked.at(1)).toLongLong() > 0);
        // Fourth name asked, yet third value line, because the unknown name before it was left
        // out.
        QCOMPARE(lines.at(4), QByteArray("Camera.Menu.UIMode=VIDEO"));
        QCOMPARE(lines.at(5), QByteArray("Camera.Battery.Level=42"));
        QCOMPARE(lines.at(6), QByteArray("Camera.Menu.VideoRes=1080P60"));

        // Every name of the vocabulary has exactly one line with exactly one "=".
        const QList<QByteArray> all = client.info(PropertyNames).lines();
        // 36 names give 38 lines. A missing line would shift the rest, so the size is checked
        // before at() is used on them.
        QCOMPARE(all.size(), 2 + PropertyNames.size());
        for (int i = 0; i < PropertyNames.size(); ++i) {
            const QByteArray line = all.at(2 + i);
            QVERIFY2(line.startsWith(PropertyNames.at(i).toUtf8() + '='), line.constData());
            // A second "=" would mean that a value contains one, which a reader splitting at "="
            // would misread.
            QCOMPARE(line.count('='), 1);
        }
        // The default card holds two photos and one video.
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("3"));
    }

    // setup is a query for the set route, and empty leaves the camera as started. alert is the
    // expected sum of bits: 18 is 16 + 2, that is 0x12.
    void alertReply_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<int>("alert");
        QTest::newRow("all well") << QByteArray() << 0;
        QTest::newRow("too hot") << QByteArray("Camera.Menu.Alert=2") << 0x02;
        QTest::newRow("no card and too hot") << QByteArray("Camera.Menu.Alert=18") << 0x12;
        // Here the alert itself is not set. The camera has to derive the bit 0x01 from the free
        // space being 0.
        QTest::newRow("card full when nothing remains") << QByteArray("Camera.MBytes.Remaining=0") << 0x01;
        QTest::newRow("almost full") << QByteArray("Camera.Menu.Alert=32") << 0x20;
    }

    void alertReply()
    {
        QFETCH(QByteArray, setup);
        QFETCH(int, alert);
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        // Applied before the alert is read; comparing "ok" makes a refused setup fail here and not
        // as a puzzling alert value later.
        if (!setup.isEmpty())
            QCOMPARE(client.admin("set?" + setup).value("ok").toBool(), true);
        const QList<QByteArray> lines = client.get("/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert").lines();
        // A status line, a text line and the value line; the size is checked first because at()
        // asserts on a missing index.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QByteArray("0"));
        // The value is on the third line.
        QCOMPARE(lines.at(2), "Camera.Menu.Alert=" + QByteArray::number(alert));
    }

    // Settings are written under one name and often read under another: "Videores" is read back as
    // Camera.Menu.VideoRes. In the refused rows, stored is the camera's default, which proves that
    // the bad value did not replace it.
    void setCommands_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("infoName");
        QTest::addColumn<QString>("stored");

        QTest::newRow("flicker") << QByteArray("Flicker") << QByteArray("60Hz") << QByteArray("0")
                                 << "Camera.Menu.Flicker" << "60Hz";
        // 70Hz is refused and the default of 50Hz must still be there.
        QTest::newRow("flicker unknown") << QByteArray("Flicker") << QByteArray("70Hz") << QByteArray("-1")
                                         << "Camera.Menu.Flicker" << "50Hz";
        QTest::newRow("video resolution") << QByteArray("Videores") << QByteArray("1440P30") << QByteArray("0")
                                          << "Camera.Menu.VideoRes" << "1440P30";
        QTest::newRow("video resolution unknown") << QByteArray("Videores") << QByteArray("4K") << QByteArray("-1")
                                                  << "Camera.Menu.VideoRes" << "1080P30";
        // "720p30" fails on its lower-case p alone: values are matched with their case.
        QTest::newRow("video resolution case") << QByteArray("Videores") << QByteArray("720p30") << QByteArray("-1")
                                               << "Camera.Menu.VideoRes" << "1080P30";
        QTest::newRow("photo resolution") << QByteArray("Imageres") << QByteArray("8MP") << QByteArray("0")
                                          << "Camera.Menu.ImageRes" << "8MP";
        QTest::newRow("mode") << QByteArray("UIMode") << QByteArray("TIMELAPSE") << QByteArray("0")
                              << "Camera.Menu.UIMode" << "TIMELAPSE";
        QTest::newRow("mode unknown") << QByteArray("UIMode") << QByteArray("PHOTO") << QByteArray("-1")
                                      << "Camera.Menu.UIMode" << "VIDEO";
        QTest::newRow("interval") << QByteArray("Timelapse") << QByteArray("HalfSEC") << QByteArray("0")
                                  << "Camera.Menu.Timelapse" << "HalfSEC";
        QTest::newRow("clip length") << QByteArray("VideoClipTime") << QByteArray("5MIN") << QByteArray("0")
                                     << "Camera.Menu.VideoClipTime" << "5MIN";
        QTest::newRow("looping") << QByteArray("LoopingVideo") << QByteArray("10MIN") << QByteArray("0")
                                 << "Camera.Menu.LoopingVideo" << "10MIN";
        QTest::newRow("timestamp off") << QByteArray("Camera.Timestamp.Enable") << QByteArray("0") << QByteArray("0")
                                       << "Camera.Timestamp.Enable" << "0";
        QTest::newRow("buzzer") << QByteArray("Buzzer") << QByteArray("30") << QByteArray("0") << "Buzzer" << "30";
        // 300 is out of range, so the default of 50 stays, while 30 in the row before is stored.
        QTest::newRow("buzzer too loud") << QByteArray("Buzzer") << QByteArray("300") << QByteArray("-1") << "Buzzer"
                                         << "50";
        // %C3%BC is the UTF-8 form of "ü", and %26 keeps the "&" from ending the value. The stored
        // name is the decoded one.
        QTest::newRow("network name, encoded") << QByteArray("Net.WIFI_AP.SSID") << QByteArray("Cam%20%C3%BC%26Co")
                                               << QByteArray("0") << "Net.WIFI_AP.SSID"
                                               << QString::fromUtf8("Cam \xC3\xBC&Co");
        // A key of five characters is refused, and the camera keeps the key it started with.
        QTest::newRow("network key too short") << QByteArray("Net.WIFI_AP.CryptoKey") << QByteArray("short")
                                               << QByteArray("-1") << "Net.WIFI_AP.CryptoKey" << "7391046285";
        // Year, month, day, hour, minute and second are separated by "$". No info name is given,
        // as the effect is seen in the times of new files, which clockGivesNewFilesTheirTime()
        // checks.
        QTest::newRow("clock") << QByteArray("TimeSettings") << QByteArray("2021$03$02$14$05$09") << QByteArray("0")
                               << QString() << QString();
        QTest::newRow("clock unreadable") << QByteArray("TimeSettings") << QByteArray("2021-03-02") << QByteArray("-1")
                                          << QString() << QString();
        // An unknown property is refused with -1, not with an HTTP error.
        QTest::newRow("unknown setting") << QByteArray("Zoom") << QByteArray("2") << QByteArray("-1") << QString()
                                         << QString();
    }

    void setCommands()
    {
        QFETCH(QByteArray, property);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, status);
        QFETCH(QString, infoName);
        QFETCH(QString, stored);
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);

        const Result reply = client.set(property, value);
        QCOMPARE(reply.status(), status);
        // A refusal has two lines as well: -1 and a text. That text is not compared, so its
        // wording may change; for success the body is fixed.
        QCOMPARE(reply.lines().size(), 2);
        if (status == "0")
            QCOMPARE(reply.body, QByteArray("0\nOK\n"));
        // Read back through a second request, so the stored value is checked and not an echo in
        // the reply. Decoding from UTF-8 matters for the network name with "ü".
        if (!infoName.isEmpty())
            QCOMPARE(QString::fromUtf8(client.value(infoName)), stored);
    }

    // The camera's clock has no zone: also a time the machine's zone skips (Berlin's clocks go
    // from 02:00 to 03:00 that night) is set and listed as it is.
    void clockGivesNewFilesTheirTime_data()
    {
        // The expected time is held as UTC merely to carry its digits. As local time in Berlin,
        // 02:30 on that date does not exist, and QDateTime could not represent it.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QDateTime>("set");
        QTest::newRow("a winter afternoon") << QByteArray("UTC") << QByteArray("2021$03$02$14$05$09")
                                            << QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9), Qt::UTC);
        QTest::newRow("an hour the machine's zone skips") << QByteArray("Europe/Berlin") << QByteArray("2026$03$29$02$30$00")
                                                          << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    }

    void clockGivesNewFilesTheirTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, setting);
        QFETCH(QDateTime, set);
        // A named local, created before the camera, so it is in place when the camera starts and
        // is destroyed after it.
        const GvTest::TimeZone machineZone(zone);
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        // The clock is set before the photo is taken, because the file gets its time from the
        // clock at that moment.
        QCOMPARE(client.set("TimeSettings", setting).status(), QByteArray("0"));
        // A fresh camera is in VIDEO mode and would refuse the capture.
        QCOMPARE(client.set("UIMode", "CAMERA").status(), QByteArray("0"));
        QCOMPARE(client.set("Video", "capture").status(), QByteArray("0"));
        QVector<ListedFile> files;
        QVERIFY(readList(client.list().body, &files));
        // Three default files and the new photo, which is last in the list.
        QCOMPARE(files.size(), 4);
        // The text is cut by position: ten characters of date, one separator, then the time.
        // Building the value from these parts in UTC avoids a conversion through the machine's
        // zone, which would spoil the skipped hour.
        const QDateTime time(QDate::fromString(files.last().time.left(10), QStringLiteral("yyyy-MM-dd")),
                             QTime::fromString(files.last().time.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
        // The clock runs on after being set, so the file may be some seconds later than the
        // setting; a minute is allowed. 19 is the length of "yyyy-MM-dd HH:mm:ss".
        QVERIFY2(files.last().time.size() == 19 && time >= set && time < set.addSecs(60), qPrintable(files.last().time));
    }

    // A file added at a given time is listed with it, in the list's own form.
    void addedFileTakesTheGivenTime()
    {
        // 02:45:07 on the chosen date lies in the hour that Berlin skips, so any conversion
        // through local time would show.
        const GvTest::TimeZone zone("Europe/Berlin");
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        const QJsonObject added = client.admin("add-file?type=photo&time=2026-03-29%2002:45:07");
        QCOMPARE(added.value("time").toString(), QStringLiteral("2026-03-29 02:45:07"));
        const QByteArray xml = client.list().body;
        // Compares the raw text, indentation included, up to the size, whose number depends on the
        // picture.
        QVERIFY2(xml.contains("<name>" + added.value("path").toString().toUtf8()
                              + "</name>\n        <format>jpeg</format>\n        <size>"),
                 xml.constData());
        QVERIFY2(xml.contains("<attr>RW</attr>\n        <time>2026-03-29 02:45:07</time>\n    </file>"), xml.constData());
        // Both bad times must be refused: one has a "T" instead of a space, the other names 30
        // February.
        QVERIFY(client.admin("add-file?type=photo&time=2026-03-29T02:45:07").contains("error"));
        QVERIFY(client.admin("add-file?type=photo&time=2026-02-30%2002:45:07").contains("error"));
        // Three files and one added: the two refused requests left nothing on the card.
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("4"));
    }

    // Follows one camera through a recording and then a photo. The steps build on each other, from
    // the file numbers to the mode, so their order matters.
    void recordAndCapture()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        // Each call asks the camera again. value(2) is the third line, or empty if the reply is
        // shorter.
        const auto alert = [&client] { return client.get("/cgi-bin/Alert.cgi?action=get").lines().value(2); };

        QCOMPARE(client.set("Video", "record_start").status(), QByteArray("0"));
        QVERIFY(camera->recording());
        // Recording is itself reported as an alert, with the value 8, and this goes back to 0
        // after the stop.
        QCOMPARE(alert(), QByteArray("Camera.Menu.Alert=8"));
        // The file is named when the recording starts and listed once it has ended.
        QCOMPARE(client.value(QStringLiteral("Camera.Record.TheLastFileName")), QByteArray("100MEDIA/VID_0004.MP4"));
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("3"));
        // The macro repeats the whole request until the count reaches 300 or 10 s pass. This
        // proves that the count rises while recording, without relying on one fixed delay.
        QTRY_VERIFY_WITH_TIMEOUT(client.value(QStringLiteral("Camera.Record.Total")).toInt() >= 300, 10000);
        // Settings that shape the recording are refused while it runs.
        QCOMPARE(client.set("UIMode", "CAMERA").status(), QByteArray("-1"));
        QCOMPARE(client.set("Videores", "720P30").status(), QByteArray("-1"));
        QCOMPARE(client.set("Video", "record_start").status(), QByteArray("-1"));
        QCOMPARE(client.set("Video", "capture").status(), QByteArray("-1"));

        QCOMPARE(client.set("Video", "record_stop").status(), QByteArray("0"));
        QVERIFY(!camera->recording());
        QCOMPARE(alert(), QByteArray("Camera.Menu.Alert=0"));
        // The running count starts over once the recording has ended, while the number of files
        // goes up by one.
        QCOMPARE(client.value(QStringLiteral("Camera.Record.Total")), QByteArray("0"));
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("4"));
        const Result video = client.get("/SD/DCIM/100MEDIA/VID_0004.MP4");
        QCOMPARE(video.http, 200);
        QCOMPARE(video.header("Content-Type"), QByteArray("video/mp4"));
        // An MP4 file starts with a 4-byte box size followed by the box type, so bytes 4 to 7 must
        // read "ftyp".
        QCOMPARE(video.body.mid(4, 4), QByteArray("ftyp"));
        // The moov box holds the index a player needs; without it the file would download but not
        // play.
        QVERIFY(video.body.contains("moov"));

        // The same command was refused during the recording, so this also shows that the lock
        // ended with it.
        QCOMPARE(client.set("UIMode", "CAMERA").status(), QByteArray("0"));
        QCOMPARE(client.set("Video", "capture").status(), QByteArray("0"));
        // Photos and videos share one counter: the video took 0004, so the photo is 0005.
        QCOMPARE(client.value(QStringLiteral("Camera.Record.TheLastFileName")), QByteArray("100MEDIA/IMG_0005.JPG"));
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("5"));
        const Result photo = client.get("/SD/DCIM/100MEDIA/IMG_0005.JPG");
        QCOMPARE(photo.header("Content-Type"), QByteArray("image/jpeg"));
        // Decoding the JPEG proves that the bytes are a real picture; broken data would give an
        // empty size.
        QCOMPARE(QImage::fromData(photo.body, "JPG").size(), QSize(640, 480));

        // Each file is a picture of its own.
        QVERIFY(photo.body != client.get("/SD/DCIM/100MEDIA/IMG_0001.JPG").body);
        // The card's space shrinks by what was recorded.
        QVERIFY(client.value(QStringLiteral("Camera.MBytes.Remaining")).toLongLong() < 29000);
    }

    // Each row is one reason for refusing an action: the wrong mode, no running recording, the
    // state of the card or an unknown name. The two alert values 16 and 64 are set through the
    // test route to stand for a missing and a broken card.
    void actionRules_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("action");
        QTest::newRow("record in photo mode") << QByteArray() << QByteArray("CAMERA") << QByteArray("record_start");
        QTest::newRow("photo in video mode") << QByteArray() << QByteArray("VIDEO") << QByteArray("capture");
        QTest::newRow("stop without recording") << QByteArray() << QByteArray("VIDEO") << QByteArray("record_stop");
        QTest::newRow("photo without a card") << QByteArray("Camera.Menu.Alert=16") << QByteArray("CAMERA")
                                              << QByteArray("capture");
        // No alert is set here; the zero free space alone has to stop the recording.
        QTest::newRow("record on a full card") << QByteArray("Camera.MBytes.Remaining=0") << QByteArray("VIDEO")
                                               << QByteArray("record_start");
        QTest::newRow("photo on a broken card") << QByteArray("Camera.Menu.Alert=64") << QByteArray("CAMERA")
                                                << QByteArray("capture");
        QTest::newRow("unknown action") << QByteArray() << QByteArray("VIDEO") << QByteArray("zoom_in");
    }

    void actionRules()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, action);
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        if (!setup.isEmpty())
            QVERIFY(client.admin("set?" + setup).value("ok").toBool());
        // The mode change must succeed even with a card problem, so that the refusal below can be
        // put down to the action alone.
        QCOMPARE(client.set("UIMode", mode).status(), QByteArray("0"));
        const Result refused = client.set("Video", action);
        QCOMPARE(refused.status(), QByteArray("-1"));
        // A refusal has to give some text after the -1.
        QVERIFY(!refused.lines().value(1).isEmpty());
        // Being refused is not enough: no recording may have begun, and the three default files
        // must be unchanged.
        QVERIFY(!camera->recording());
        QCOMPARE(camera->files().size(), 3);
    }

    // Checks each listed entry against the file it names, then paging, filtering, HEAD and the
    // error cases.
    void fileListAndThumbnails()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);

        const Result reply = client.list();
        QCOMPARE(reply.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
        // No status line: the XML starts at once.
        QVERIFY(reply.body.startsWith("<?xml"));
        QVector<ListedFile> files;
        QVERIFY(readList(reply.body, &files));
        QCOMPARE(files.size(), 3);
        const QStringList names = {QStringLiteral("/SD/DCIM/100MEDIA/IMG_0001.JPG"),
                                   QStringLiteral("/SD/DCIM/100MEDIA/IMG_0002.JPG"),
                                   QStringLiteral("/SD/DCIM/100MEDIA/VID_0003.MP4")};
        // Starts out invalid, which lets the first entry skip the comparison. From then on each
        // time must be strictly later than the one before.
        QDateTime previous;
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(files.at(i).name, names.at(i));
            QCOMPARE(files.at(i).format, i < 2 ? QStringLiteral("jpeg") : QStringLiteral("MP4"));
            const QByteArray bytes = client.get(files.at(i).name.toUtf8()).body;
            // The listed size, the downloaded bytes and the camera's own data must agree, because
            // a client uses the listed size to judge whether a download is complete.
            QCOMPARE(files.at(i).size, QString::number(bytes.size()));
            QCOMPARE(bytes, camera->fileData(files.at(i).name));
            const QDateTime time = QDateTime::fromString(files.at(i).time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            QVERIFY(time.isValid());
            QVERIFY(!previous.isValid() || previous < time);
            previous = time;

            // The thumbnail's address is "/thumb" followed by the full path, for example
            // "/thumb/SD/DCIM/100MEDIA/IMG_0001.JPG". For the video it is a JPEG too.
            const Result thumbnail = client.get("/thumb" + files.at(i).name.toUtf8());
            QCOMPARE(thumbnail.header("Content-Type"), QByteArray("image/jpeg"));
            QCOMPARE(QImage::fromData(thumbnail.body, "JPG").size(), QSize(160, 120));
        }

        QVector<ListedFile> page;
        // from counts from zero: one entry from position 1 is the second file.
        QVERIFY(readList(client.list("&count=1&from=1").body, &page));
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.first().name, names.at(1));
        QVector<ListedFile> photos;
        // The filter leaves the two photos out of three files, although up to nine were asked for.
        QVERIFY(readList(client.get("/cgi-bin/Config.cgi?action=dir&property=DCIM&format=jpeg&count=9&from=0").body,
                         &photos));
        QCOMPARE(photos.size(), 2);

        // Sent through the manager itself, as Client offers GET alone. The path can be appended as
        // it is because these names need no encoding.
        QNetworkReply *head = client.manager.head(QNetworkRequest(QUrl(camera->baseUrl() + names.at(2))));
        QSignalSpy headDone(head, &QNetworkReply::finished);
        QVERIFY(headDone.wait(ReplyTimeoutMs));
        // A HEAD reply must announce the length of the full file and yet carry no body.
        QCOMPARE(head->header(QNetworkRequest::ContentLengthHeader).toLongLong(), camera->fileData(names.at(2)).size());
        QVERIFY(head->readAll().isEmpty());
        head->deleteLater();

        const Result missing = client.get("/thumb/SD/DCIM/100MEDIA/IMG_0099.JPG");
        // A missing thumbnail and a missing file are answered by HTTP 404, not by a status line in
        // the body.
        QCOMPARE(missing.http, 404);
        QCOMPARE(missing.error, QNetworkReply::ContentNotFoundError);
        QCOMPARE(client.get("/SD/DCIM/100MEDIA/IMG_0099.JPG").http, 404);
        // A count that is no number is refused with HTTP 400 instead of the camera's -1.
        QCOMPARE(client.list("&count=many").http, 400);
    }

    // first and last are the positions of the first and last byte expected, both included. Rows
    // with 200 expect the whole file, either because no range was sent or because it has to be
    // ignored.
    void rangeDownload_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("last");
        // SIZE stands for the file's size.
        QTest::newRow("no range") << QByteArray() << 200 << QByteArray("0") << QByteArray("SIZE-1");
        QTest::newRow("from an offset") << QByteArray("bytes=1000-") << 206 << QByteArray("1000") << QByteArray("SIZE-1");
        QTest::newRow("closed range") << QByteArray("bytes=1000-1999") << 206 << QByteArray("1000")
                                      << QByteArray("1999");
        // The end lies one byte past the file and must be cut back: for 5000 bytes, 1000-5000
        // yields bytes 1000 to 4999.
        QTest::newRow("to the listed size, as the tablet asks") << QByteArray("bytes=1000-SIZE") << 206
                                                                << QByteArray("1000") << QByteArray("SIZE-1");
        // A range without a start counts from the end: for 5000 bytes this gives bytes 4950 to
        // 4999.
        QTest::newRow("last bytes") << QByteArray("bytes=-50") << 206 << QByteArray("SIZE-50") << QByteArray("SIZE-1");
        QTest::newRow("the last byte only") << QByteArray("bytes=SIZE-1-") << 206 << QByteArray("SIZE-1")
                                            << QByteArray("SIZE-1");
        // Starts exactly at the file's size, where no byte is left, so the answer is 416. The test
        // returns before it would use first and last.
        QTest::newRow("beyond the end") << QByteArray("bytes=SIZE-") << 416 << QByteArray() << QByteArray();
        QTest::newRow("malformed") << QByteArray("bytes=ten-") << 200 << QByteArray("0") << QByteArray("SIZE-1");
        // Several ranges in one header are not served; the whole file comes with 200 instead.
        QTest::newRow("two ranges") << QByteArray("bytes=0-9,20-29") << 200 << QByteArray("0")
                                    << QByteArray("SIZE-1");
    }

    void rangeDownload()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, http);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, last);
        auto camera = startCamera();
        QVERIFY(camera);
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/VID_0003.MP4");
        const QByteArray data = camera->fileData(path);
        // The closed range ends at byte 1999, so a smaller file would make that row's expectation
        // wrong.
        QVERIFY(data.size() > 2000);
        const auto resolve = [&data](QByteArray text) {
            // The longer placeholders go first. Replacing SIZE at once would turn "SIZE-1" into
            // "5000-1" for a file of 5000 bytes, and not into 4999.
            text.replace("SIZE-1", QByteArray::number(data.size() - 1));
            text.replace("SIZE-50", QByteArray::number(data.size() - 50));
            text.replace("SIZE", QByteArray::number(data.size()));
            return text;
        };
        Client client(camera->baseUrl());
        // Downloads need no session: the tablet fetches files with a manager of their own.
        const Result reply = client.get(path.toUtf8(), resolve(range));
        QVERIFY(reply.finished);
        QCOMPARE(reply.http, http);
        // Checked before the 416 branch, so an error reply has to announce range support too.
        QCOMPARE(reply.header("Accept-Ranges"), QByteArray("bytes"));
        if (http == 416) {
            // With no part to describe, the header names just the total size, which tells a client
            // that it already has the whole file.
            QCOMPARE(reply.header("Content-Range"), "bytes */" + QByteArray::number(data.size()));
            QVERIFY(reply.body.isEmpty());
            return;
        }
        const qint64 from = resolve(first).toLongLong();
        const qint64 to = resolve(last).toLongLong();
        // Both ends are included, hence the + 1: 1000 to 1999 is 1000 bytes.
        QCOMPARE(reply.body, data.mid(int(from), int(to - from + 1)));
        QCOMPARE(reply.header("Content-Length"), QByteArray::number(to - from + 1));
        // For bytes 1000 to 1999 of 5000 this is "bytes 1000-1999/5000". A reply with the whole
        // file must not carry the header, since a client could take it for a part.
        if (http == 206)
            QCOMPARE(reply.header("Content-Range"), "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to)
                                                        + '/' + QByteArray::number(data.size()));
        else
            QVERIFY(reply.header("Content-Range").isEmpty());
    }

    void deleteFiles()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        const QString kept = QStringLiteral("/SD/DCIM/100MEDIA/IMG_0002.JPG");
        // Noted before any deletion, for the comparison after it.
        const qint64 remaining = client.value(QStringLiteral("Camera.MBytes.Remaining")).toLongLong();
        // Deleting three files of which one fails leaves that one.
        camera->setFault(CameraSimulator::FaultFailDelete, faultSwitch(-1, QStringLiteral("IMG_0002")));
        QCOMPARE(client.get(deleteTarget(QStringLiteral("/SD/DCIM/100MEDIA/IMG_0001.JPG"))).body, QByteArray("0\nOK\n"));
        // The fault's match names this file alone, so the deletions before and after this one go
        // through.
        const Result failed = client.get(deleteTarget(kept));
        QCOMPARE(failed.status(), QByteArray("-1"));
        QCOMPARE(client.get(deleteTarget(QStringLiteral("/SD/DCIM/100MEDIA/VID_0003.MP4"))).status(), QByteArray("0"));

        QVector<ListedFile> files;
        QVERIFY(readList(client.list().body, &files));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().name, kept);
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("1"));
        QCOMPARE(client.get("/SD/DCIM/100MEDIA/VID_0003.MP4").http, 404);
        // The space is given in whole megabytes, and small files may not free a full one; hence
        // "not less" rather than "more".
        QVERIFY(client.value(QStringLiteral("Camera.MBytes.Remaining")).toLongLong() >= remaining);

        camera->setFault(CameraSimulator::FaultFailDelete, false);
        QCOMPARE(client.get(deleteTarget(kept)).status(), QByteArray("0"));
        // Deleting the same file twice fails the second time, as does an empty path; neither is
        // silently accepted.
        QCOMPARE(client.get(deleteTarget(kept)).status(), QByteArray("-1"));
        QCOMPARE(client.get("/cgi-bin/Config.cgi?action=del&property=").status(), QByteArray("-1"));
        QVERIFY(camera->files().isEmpty());
    }

    // Switches the fault from outside through the test route first, then with a count from the
    // object, and checks that the camera recovers both times.
    void hangLeavesRequestsUnanswered()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        QVERIFY(client.admin("fault?name=hang&on=1").value("ok").toBool());

        // The limit of 300 ms ends the wait on the client's side. Without it the call would run
        // into ReplyTimeoutMs.
        const Result hungWithTimeout = client.get("/cgi-bin/Alert.cgi?action=get", {}, 300);
        QVERIFY(hungWithTimeout.finished);
        // Qt may report an expired transfer timeout under either of these two codes, so both are
        // accepted.
        QVERIFY2(hungWithTimeout.error == QNetworkReply::OperationCanceledError
                     || hungWithTimeout.error == QNetworkReply::TimeoutError,
                 qPrintable(QString::number(hungWithTimeout.error)));
        QVERIFY(hungWithTimeout.body.isEmpty());
        // The request is logged although no answer was sent, and a status of 0 marks that.
        QCOMPARE(camera->requestLog().last().httpStatus, 0);
        QCOMPARE(camera->requestLog().last().fault, QStringLiteral("hang"));

        // The routes for tests still answer, so the switch can be turned off between requests.
        QCOMPARE(client.admin("state").value("faults").toObject().value("hang").toObject().value("on").toBool(), true);
        QVERIFY(client.admin("fault?name=hang&on=0").value("ok").toBool());
        QCOMPARE(client.info({QStringLiteral("Camera.Battery.Level")}).status(), QByteArray("0"));

        // A count switches it off by itself.
        camera->setFault(CameraSimulator::FaultHang, faultSwitch(1, QStringLiteral("Alert.cgi")));
        // Does not match "Alert.cgi", so it is answered and does not use up the single count. The
        // alert request after it does, and the next one is answered again.
        QCOMPARE(client.info({QStringLiteral("Camera.Battery.Level")}).status(), QByteArray("0"));
        QVERIFY(client.get("/cgi-bin/Alert.cgi?action=get", {}, 300).error != QNetworkReply::NoError);
        QCOMPARE(client.get("/cgi-bin/Alert.cgi?action=get").status(), QByteArray("0"));
        QVERIFY(!camera->fault(CameraSimulator::FaultHang).on);
    }

    // Checks that the slowed reply is complete and correct, and not just late.
    void slowBodyKeepsItsPace()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/IMG_0002.JPG");
        const QByteArray data = camera->fileData(path);
        // Rounded up so that eight chunks hold the whole file: 8000 bytes give chunks of 1001,
        // seven full ones and a last one of 993.
        const int chunk = data.size() / 8 + 1;
        const int intervalMs = 40;
        Client client(camera->baseUrl());
        // The value is written as bytes per chunk, a slash and the interval in milliseconds, for
        // example "1001/40". The count of 1 leaves the second download at full speed.
        QVERIFY(client.admin("fault?name=slow-body&on=1&count=1&value=" + QByteArray::number(chunk) + "/"
                             + QByteArray::number(intervalMs))
                    .value("ok")
                    .toBool());
        const Result slow = client.get(path.toUtf8());
        QCOMPARE(slow.error, QNetworkReply::NoError);
        QCOMPARE(slow.body, data);
        // Eight chunks, each after the interval: never sooner than that.
        QVERIFY2(slow.elapsedMs >= 7 * intervalMs, qPrintable(QString::number(slow.elapsedMs)));
        QCOMPARE(camera->requestLog().last().fault, QStringLiteral("slow-body"));
        QCOMPARE(client.get(path.toUtf8()).body, data);
        // An empty fault in the log shows that the slow one was used up and did not touch this
        // request.
        QVERIFY(camera->requestLog().last().fault.isEmpty());

        // A value that does not fit the pattern has to be reported as an error and not be replaced
        // by a default.
        QCOMPARE(client.admin("fault?name=slow-body&value=fast").value("error").toString().isEmpty(), false);
    }

    // value is where the fault cuts, and empty leaves this to the camera, which then cuts at half.
    // The count applies to the body sent and not to the file: with a range from 2000 and a cut at
    // 500, bytes 2000 to 2499 arrive.
    void cutMidFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("expected"); // -1: half the body
        QTest::newRow("half the file") << QString() << QByteArray() << -1;
        QTest::newRow("after 1000 bytes") << QStringLiteral("1000") << QByteArray() << 1000;
        QTest::newRow("a resumed download") << QStringLiteral("500") << QByteArray("bytes=2000-") << 500;
    }

    void cutMidFile()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, range);
        QFETCH(int, expected);
        auto camera = startCamera();
        QVERIFY(camera);
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/VID_0003.MP4");
        const QByteArray whole = camera->fileData(path);
        // What a complete reply would carry for this request: the whole file, or its part from
        // byte 2000 on, matching the range in the data row.
        const QByteArray data = range.isEmpty() ? whole : whole.mid(2000);
        // Half can be worked out here alone, as the file's size is not known when the rows are
        // built. Integer division rounds down.
        if (expected < 0)
            expected = data.size() / 2;
        // Set directly and for one request, so the repeat below is served in full.
        camera->setFault(CameraSimulator::FaultCutMidFile, faultSwitch(1, QString(), value));
        Client client(camera->baseUrl());

        const Result cut = client.get(path.toUtf8(), range);
        QVERIFY(cut.finished);
        // Qt's HTTP client does not always call a connection closed before Content-Length an error:
        // at times it ends the reply as if it were complete. A client has to count the bytes.
        QVERIFY2(cut.error == QNetworkReply::RemoteHostClosedError
                     || (cut.error == QNetworkReply::NoError
                         && cut.header("Content-Length").toLongLong() == data.size()),
                 qPrintable(QString::number(cut.error)));
        // The size is checked before the content, which makes a failure easier to read.
        QCOMPARE(cut.body.size(), expected);
        QCOMPARE(cut.body, data.left(expected));
        // (Qt may also have sent the request again on its own, so the cut one is the first.)
        QCOMPARE(camera->requestLog().first().bodyBytes, qint64(expected));
        QCOMPARE(camera->requestLog().first().fault, QStringLiteral("cut-mid-file"));

        // The same request again has to succeed, as a client would retry it after a lost
        // connection.
        const Result next = client.get(path.toUtf8(), range);
        QCOMPARE(next.error, QNetworkReply::NoError);
        QCOMPARE(next.body, data);
    }

    // A lost link: part of the file, then nothing, the connection open until the client gives up.
    void stallMidFileFallsSilent()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/VID_0003.MP4");
        const QByteArray data = camera->fileData(path);
        Client client(camera->baseUrl());
        // Sends 1000 bytes and then nothing. The test route takes the same fields that
        // faultSwitch() sets.
        QVERIFY(client.admin("fault?name=stall-mid-file&on=1&count=1&value=1000").value("ok").toBool());
        // The timeout restarts with arriving bytes, so it fires 500 ms after the last of them.
        const Result stalled = client.get(path.toUtf8(), {}, 500);
        QVERIFY(stalled.finished);
        QVERIFY2(stalled.error == QNetworkReply::OperationCanceledError || stalled.error == QNetworkReply::TimeoutError,
                 qPrintable(QString::number(stalled.error)));
        // The bytes from before the silence are still there because Client::get() collects them as
        // they arrive.
        QCOMPARE(stalled.body, data.left(1000));
        QCOMPARE(camera->requestLog().first().bodyBytes, qint64(1000));
        QCOMPARE(camera->requestLog().first().fault, QStringLiteral("stall-mid-file"));
        QCOMPARE(client.get(path.toUtf8()).body, data);
        // For this fault the value must be a number; a word is refused with an error.
        QVERIFY(!client.admin("fault?name=stall-mid-file&value=half").value("error").toString().isEmpty());
    }

    void reply712AndExpiredSessions()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);

        // 712 with a valid session, for the matching command only, once.
        camera->setFault(CameraSimulator::FaultReply712, faultSwitch(1, QStringLiteral("Camera.Menu.Alert")));
        QCOMPARE(client.info({QStringLiteral("Camera.Battery.Level")}).status(), QByteArray("0"));
        QCOMPARE(client.get("/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert").status(), QByteArray("712"));
        QCOMPARE(client.get("/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert").status(), QByteArray("0"));

        // A login answered 712, as when the login of a repeat fails too.
        camera->setFault(CameraSimulator::FaultReply712, faultSwitch(1, QStringLiteral("action=login")));
        // The credentials are right; the 712 comes from the fault alone.
        QCOMPARE(client.login().status(), QByteArray("712"));

        // 712 until the client logs in again.
        QVERIFY(client.admin("expire-sessions").value("ok").toBool());
        QCOMPARE(camera->sessionCount(), 0);
        QCOMPARE(client.info({QStringLiteral("Camera.Battery.Level")}).status(), QByteArray("712"));
        QCOMPARE(client.set("Flicker", "60Hz").status(), QByteArray("712"));
        // Empty, because a 712 reply has no "name=value" line for value() to find.
        QCOMPARE(client.value(QStringLiteral("Camera.Menu.Flicker")), QByteArray());
        QCOMPARE(client.login().status(), QByteArray("0"));
        // The setting that was refused a moment ago works after the new login, with no other
        // change.
        QCOMPARE(client.set("Flicker", "60Hz").status(), QByteArray("0"));
    }

    void invalidXml()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        // No "on" is given: naming the fault with a count is enough to switch it on.
        QVERIFY(client.admin("fault?name=invalid-xml&count=1").value("ok").toBool());
        QVector<ListedFile> files;
        QVERIFY(!readList(client.list().body, &files));
        // readList() keeps the entries it read before the error, and they would otherwise be
        // counted with the three below.
        files.clear();
        QVERIFY(readList(client.list().body, &files));
        QCOMPARE(files.size(), 3);
    }

    void lineEnds_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("LF") << false;
        QTest::newRow("CR LF") << true;
    }

    void lineEnds()
    {
        QFETCH(bool, crlf);
        CameraSimulator::Options options;
        // Given in the options and therefore active from the first request on, including the
        // login.
        if (crlf)
            options.faults.insert(CameraSimulator::FaultCrlf, faultSwitch());
        auto camera = startCamera(options);
        QVERIFY(camera);
        Client client(camera->baseUrl());
        // A braced list is evaluated from left to right, so the first request really goes out
        // before the login and those after it have a session. Together they cover refusals,
        // successes and the XML list.
        const QList<QByteArray> bodies = {
            client.info({QStringLiteral("Camera.Battery.Level")}).body, // 712 before the login
            client.login().body,
            client.info({QStringLiteral("Camera.Battery.Level"), QStringLiteral("Camera.Menu.UIMode")}).body,
            client.get("/cgi-bin/Alert.cgi?action=get").body,
            client.set("Flicker", "99Hz").body,
            client.list().body,
        };
        for (const QByteArray &body : bodies) {
            QVERIFY(body.count('\n') >= 2);
            // Three equal counts mean that each LF has a CR before it and that no CR stands alone.
            // In the LF row the expected number of CRs is 0.
            QCOMPARE(body.count("\r\n"), crlf ? body.count('\n') : 0);
            QCOMPARE(body.count('\r'), crlf ? body.count('\n') : 0);
        }
        // With CR LF a reader that splits at LF alone keeps a CR at the end of every line.
        QCOMPARE(bodies.at(2).split('\n').value(2), crlf ? QByteArray("Camera.Battery.Level=87\r")
                                                         : QByteArray("Camera.Battery.Level=87"));
    }

    // With this fault the card gains files whose names would do harm if a client used them as
    // local paths without checking. The list itself must remain well-formed XML.
    void hostileNames()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        QVERIFY(client.admin("fault?name=hostile-names&on=1").value("ok").toBool());

        QVector<ListedFile> files;
        QVERIFY(readList(client.list().body, &files));
        QVERIFY(files.size() > 3);
        // The extra files have to be counted as well, or the number and the list would contradict
        // each other.
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray::number(files.size()));
        // Counts the listed paths that fit a test. It looks at files by reference, so it reflects
        // the list's content at the time of the call.
        const auto listed = [&files](const std::function<bool(const QString &)> &hostile) {
            return std::count_if(files.cbegin(), files.cend(),
                                 [&hostile](const ListedFile &file) { return hostile(file.name); });
        };
        // The part after the last slash. Without any slash lastIndexOf() gives -1, and adding 1
        // returns the whole text.
        const auto fileName = [](const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); };
        QVERIFY(listed([](const QString &path) { return path.contains(QLatin1String("/../")); }) >= 1);
        QVERIFY(listed([&fileName](const QString &path) { return fileName(path) == QLatin1String(".."); }) == 1);
        QVERIFY(listed([&fileName](const QString &path) { return fileName(path) == QLatin1String("."); }) == 1);
        QVERIFY(listed([](const QString &path) { return path.startsWith(QLatin1String("/tmp/")); }) == 1);
        QVERIFY(listed([](const QString &path) { return path.contains(QLatin1Char('\\')); }) >= 2);
        // The three characters "%00", not a null character: a client that decodes the name once
        // more would create one.
        QVERIFY(listed([](const QString &path) { return path.contains(QLatin1String("%00")); }) == 1);
        // U+2400 is the visible symbol for the null character, an ordinary character that merely
        // looks like one.
        QVERIFY(listed([](const QString &path) { return path.contains(QChar(0x2400)); }) == 1);
        // Measured in UTF-8 bytes, because common file systems limit a name to 255 bytes and not
        // 255 characters.
        QVERIFY(listed([&fileName](const QString &path) { return fileName(path).toUtf8().size() > 255; }) == 1);
        QVERIFY(listed([](const QString &path) { return path.contains(QLatin1Char('#')); }) == 1);
        QVERIFY(listed([](const QString &path) { return !path.startsWith(QLatin1Char('/')); }) == 1);
        // Every entry would pass the tablet's reader: a "/", a known format, a valid time.
        for (const ListedFile &file : files) {
            QVERIFY(file.name.contains(QLatin1Char('/')));
            QVERIFY(file.format == QLatin1String("jpeg") || file.format == QLatin1String("MP4"));
            QVERIFY(QDateTime::fromString(file.time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
        }

        // They are real files: a careful client can fetch and delete them by their exact path.
        const QString awkward = QStringLiteral("/SD/DCIM/100MEDIA/GV #1&x=2?.JPG");
        // The slashes stay, and the rest is encoded. A raw "?" or "#" would start the query or the
        // fragment, and the camera would be asked for a shorter path.
        const Result fetched = client.get(QUrl::toPercentEncoding(awkward, "/"));
        QCOMPARE(fetched.http, 200);
        QCOMPARE(fetched.body, camera->fileData(awkward));
        QCOMPARE(client.get(deleteTarget(awkward)).status(), QByteArray("0"));
        // fileData() gives an empty array for a path that no longer exists.
        QVERIFY(camera->fileData(awkward).isEmpty());

        camera->setFault(CameraSimulator::FaultHostileNames, false);
        files.clear();
        QVERIFY(readList(client.list().body, &files));
        // Turning the fault off removes its files from the list and leaves the three ordinary
        // ones.
        QCOMPARE(files.size(), 3);
    }

    // A server that answers a range with 200 sends the file from its first byte. A client that
    // resumes must look at the status, or it would append the whole file to its part.
    void ignoreRange()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/VID_0003.MP4");
        camera->setFault(CameraSimulator::FaultIgnoreRange, true);
        Client client(camera->baseUrl());
        const Result reply = client.get(path.toUtf8(), "bytes=1000-");
        QCOMPARE(reply.http, 200);
        QCOMPARE(reply.body, camera->fileData(path));
        QVERIFY(reply.header("Content-Range").isEmpty());
    }

    void requestLog()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        // Created before the first request, since a spy records just what is emitted after it
        // exists.
        QSignalSpy handled(camera.get(), &CameraSimulator::requestHandled);
        Client client(camera->baseUrl());
        // Sent without a session on purpose, so that the log holds one refused request.
        QCOMPARE(client.info({QStringLiteral("Camera.Menu.UIMode")}).status(), QByteArray("712"));
        QCOMPARE(client.login().status(), QByteArray("0"));
        QCOMPARE(client.set("Net.WIFI_AP.CryptoKey", "supersecret9").status(), QByteArray("0"));
        QCOMPARE(client.get("/SD/DCIM/100MEDIA/IMG_0001.JPG", "bytes=10-").http, 206);
        client.admin("state");

        const QVector<CameraSimulator::RequestRecord> log = camera->requestLog();
        // Four requests came before the admin call, and that one neither emits the signal nor
        // enters the log.
        QCOMPARE(handled.count(), 4);
        QCOMPARE(log.size(), 4); // the routes for tests are not logged
        // Entries are numbered from 1, not from 0.
        QCOMPARE(log.at(0).index, 1);
        QCOMPARE(log.at(0).session, false);
        QCOMPARE(log.at(0).cameraStatus, QStringLiteral("712"));
        // The password is masked while the rest of the target stays readable.
        QCOMPARE(log.at(1).target, QStringLiteral("/cgi-bin/User.cgi?action=login&user=admin&pass=***"));
        QCOMPARE(log.at(2).session, true);
        // The new network key must not be in the log either; its value is masked at the end of the
        // target.
        QVERIFY(!log.at(2).target.contains(QLatin1String("supersecret")));
        QVERIFY(log.at(2).target.endsWith(QLatin1String("value=***")));
        QCOMPARE(log.at(3).path, QStringLiteral("/SD/DCIM/100MEDIA/IMG_0001.JPG"));
        QCOMPARE(log.at(3).range, QByteArray("bytes=10-"));
        QCOMPARE(log.at(3).httpStatus, 206);
        // A range from byte 10 leaves out the first ten, so the logged count is the size less 10.
        // It counts what was sent and not the size of the file.
        QCOMPARE(log.at(3).bodyBytes, qint64(camera->fileData(log.at(3).path).size() - 10));
        // The times are measured from one common start and so must not decrease from entry to
        // entry.
        for (int i = 1; i < log.size(); ++i)
            QVERIFY(log.at(i).elapsedMs >= log.at(i - 1).elapsedMs);

        // since is the number of the last entry already known: 2 returns entries 3 and 4, and
        // "last" is the number to ask with next time.
        const QJsonObject since = client.admin("log?since=2");
        QCOMPARE(since.value("last").toInt(), 4);
        const QJsonArray requests = since.value("requests").toArray();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).toObject().value("httpStatus").toInt(), 206);
        // The masking has to hold for the JSON form of the log as well.
        QVERIFY(!QJsonDocument(since).toJson().contains("supersecret"));
        QVERIFY(client.admin("clear-log").value("ok").toBool());
        QVERIFY(camera->requestLog().isEmpty());
    }

    // Covers the routes' effects and, just as much, that wrong requests give an "error" text and
    // are not ignored.
    void adminRoutes()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        // One call may set several values, each under its full property name.
        QVERIFY(client.admin("set?Camera.Battery.Level=12&Camera.Menu.UIMode=SETTING").value("ok").toBool());
        QCOMPARE(client.value(QStringLiteral("Camera.Battery.Level")), QByteArray("12"));
        QCOMPARE(client.value(QStringLiteral("Camera.Menu.UIMode")), QByteArray("SETTING"));
        // The number of files follows from the card's content and cannot be set.
        QVERIFY(!client.admin("set?Camera.Total.File.Number=9").value("error").toString().isEmpty());
        QVERIFY(!client.admin("set?No.Such.Name=1").value("error").toString().isEmpty());
        QVERIFY(!client.admin("fault?name=melt").value("error").toString().isEmpty());
        // -1 stands for "no limit", but other negative counts are refused.
        QVERIFY(!client.admin("fault?name=hang&count=-5").value("error").toString().isEmpty());
        QVERIFY(!client.admin("nothing-here").value("error").toString().isEmpty());

        const QJsonObject added = client.admin("add-file?type=video");
        QCOMPARE(added.value("format").toString(), QStringLiteral("MP4"));
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("4"));
        // The size in the answer must be that of the bytes a client then downloads.
        QCOMPARE(client.get(added.value("path").toString().toUtf8()).body.size(), added.value("size").toInt());

        const QJsonObject state = client.admin("state");
        QCOMPARE(state.value("files").toArray().size(), 4);
        QCOMPARE(state.value("sessions").toInt(), 1);
        QCOMPARE(state.value("loginMode").toString(), QStringLiteral("required"));
        // The state names each property and each fault, whether or not it was ever changed, so a
        // tool can read the full vocabulary from it.
        QCOMPARE(state.value("values").toObject().size(), PropertyNames.size());
        QCOMPARE(state.value("faults").toObject().size(), CameraSimulator::FaultCount);

        // The login mode can change while the camera runs; login and logout then both answer 404,
        // as on a camera started that way.
        QVERIFY(client.admin("login?mode=unavailable").value("ok").toBool());
        QCOMPARE(client.login().http, 404);
        QCOMPARE(client.get("/cgi-bin/User.cgi?action=logout").http, 404);
        QVERIFY(client.admin("clear-faults").value("ok").toBool());
    }

    // A formatted card: empty, and the next file takes the first name again with another picture.
    void formatCardStartsTheNamesAgain()
    {
        auto camera = startCamera();
        QVERIFY(camera);
        Client client(camera->baseUrl());
        QVERIFY(client.login().finished);
        // Copied before the card is formatted, since the test needs the old path and picture for
        // comparison afterwards.
        const CameraSimulator::FileInfo first = camera->files().first();
        const QByteArray firstData = camera->fileData(first.path);
        QVERIFY(client.admin("format-card").value("ok").toBool());
        QVERIFY(camera->files().isEmpty());
        QCOMPARE(client.value(QStringLiteral("Camera.Total.File.Number")), QByteArray("0"));
        const QJsonObject added = client.admin("add-file?type=photo");
        // The numbering starts over, so the old path comes back for a different file.
        QCOMPARE(added.value("path").toString(), first.path);
        const QByteArray data = client.get(first.path.toUtf8()).body;
        QCOMPARE(data.size(), added.value("size").toInt());
        // A client that recognises files by path alone would show the old picture here.
        QVERIFY(data != firstData);
    }

    // The simulator refuses to listen on an address that other machines could reach, both when
    // started directly and when reading its arguments.
    void loopbackOnly()
    {
        CameraSimulator::Options options;
        options.address = QStringLiteral("192.72.1.1");
        CameraSimulator camera(options);
        QString error;
        QVERIFY(!camera.start(&error));
        QVERIFY(error.contains(QLatin1String("loopback")));
        // A refused start must leave the camera stopped and not half open.
        QVERIFY(!camera.isRunning());

        CameraSimulator::Options parsed;
        QVERIFY(!CameraSimulator::parseArguments({QStringLiteral("--address"), QStringLiteral("0.0.0.0")}, parsed,
                                                 nullptr, &error));
    }

    // toArguments() and parseArguments() must be inverse to each other, because the options reach
    // a child process as arguments. A new option has to be added to both and to this test.
    void argumentsRoundTrip()
    {
        CameraSimulator::Options options;
        options.port = 8080;
        options.userName = QStringLiteral("service");
        options.loginMode = CameraSimulator::LoginMode::Optional;
        // Zero must survive the trip. If it were treated as "not given", the default number of
        // photos would come back.
        options.photos = 0;
        options.videos = 4;
        options.media.photo = QSize(320, 240);
        options.media.videoSeconds = 3;
        options.values.insert(QStringLiteral("Camera.Menu.UIMode"), QStringLiteral("CAMERA"));
        options.faults.insert(CameraSimulator::FaultSlowBody, faultSwitch(-1, QString(), QStringLiteral("512/20")));
        options.faults.insert(CameraSimulator::FaultCrlf, faultSwitch());
        options.rtsp = true;
        options.rtspSize = QSize(320, 240);

        CameraSimulator::Options parsed;
        // Starts as true, so the check below proves that parsing sets it to false.
        bool help = true;
        QString error;
        QVERIFY2(CameraSimulator::parseArguments(CameraSimulator::toArguments(options), parsed, &help, &error),
                 qPrintable(error));
        QVERIFY(!help);
        QCOMPARE(parsed.port, options.port);
        QCOMPARE(parsed.userName, options.userName);
        QCOMPARE(int(parsed.loginMode), int(options.loginMode));
        QCOMPARE(parsed.photos, 0);
        QCOMPARE(parsed.videos, 4);
        QCOMPARE(parsed.media.photo, QSize(320, 240));
        QCOMPARE(parsed.media.videoSeconds, 3);
        QCOMPARE(parsed.values, options.values);
        QCOMPARE(parsed.faults.keys(), options.faults.keys());
        QCOMPARE(parsed.faults.value(CameraSimulator::FaultSlowBody).value, QStringLiteral("512/20"));
        QCOMPARE(parsed.rtsp, true);
        QCOMPARE(parsed.rtspSize, QSize(320, 240));
        // The password never travels on the command line.
        QVERIFY(!CameraSimulator::toArguments(options).contains(options.password));

        // An unknown fault, property or login mode fails at once, so a misspelt argument does not
        // start a camera that behaves differently from what was asked.
        QVERIFY(!CameraSimulator::parseArguments({QStringLiteral("--fault"), QStringLiteral("melt")}, parsed, nullptr,
                                                 &error));
        QVERIFY(!CameraSimulator::parseArguments({QStringLiteral("--set"), QStringLiteral("Nope=1")}, parsed, nullptr,
                                                 &error));
        QVERIFY(!CameraSimulator::parseArguments({QStringLiteral("--login"), QStringLiteral("maybe")}, parsed,
                                                 nullptr, &error));
    }

    // The same camera in a process of its own, reached through its HTTP and RTSP ports alone.
    void runsAsAChildProcessWithLiveVideo()
    {
        QProcess help;
        // Help must print to standard output and end with code 0 without starting a server, which
        // would let the 10 s run out.
        help.start(CameraSimulatorProcess::defaultProgram(), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(10000));
        QCOMPARE(help.exitCode(), 0);
        const QByteArray helpText = help.readAllStandardOutput();
        QVERIFY(helpText.contains("--fault"));
        QVERIFY(helpText.contains("/_sim/"));

        CameraSimulator::Options options;
        options.rtsp = true;
        options.rtspSize = QSize(320, 240);
        // Differs from the default, so the two logins below prove that it reached the child,
        // although toArguments() leaves it out.
        options.password = QStringLiteral("child-pass");
        CameraSimulatorProcess process;
        QString error;
        // Waits up to 30 s for the child; only after that are the port and the addresses asked
        // for.
        QVERIFY2(process.start(options, 30000, &error), qPrintable(error));
        QVERIFY(process.port() > 0);
        const QUrl rtsp(process.rtspUrl());
        QCOMPARE(rtsp.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rtsp.path(), QStringLiteral("/liveRTSP/av2"));
        QCOMPARE(process.peerMap(), QStringLiteral("192.72.1.1:80=127.0.0.1:%1,192.72.1.1:554=127.0.0.1:%2")
                                        .arg(process.port())
                                        .arg(rtsp.port()));

        Client client(process.baseUrl());
        QCOMPARE(client.login("admin", "kelpo").status(), QByteArray("712"));
        QCOMPARE(client.login("admin", "child-pass").status(), QByteArray("0"));
        QCOMPARE(process.admin(QStringLiteral("state")).value("files").toArray().size(), 3);

        // Switched at run time, from outside the child's event loop.
        QVERIFY2(process.setFault(CameraSimulator::FaultHang, faultSwitch(1), &error), qPrintable(error));
        QVERIFY(client.get("/cgi-bin/Alert.cgi?action=get", {}, 300).error != QNetworkReply::NoError);
        QCOMPARE(client.get("/cgi-bin/Alert.cgi?action=get").status(), QByteArray("0"));
        // An error from the camera gives an empty object and the camera's own text in error.
        QVERIFY(process.admin(QStringLiteral("fault?name=nonsense"), &error).isEmpty());
        QVERIFY(error.contains(QLatin1String("unknown fault")));

        // The live stream is where the camera serves it, and nowhere else.
        const QByteArray described = rtspRequest(quint16(rtsp.port()), "DESCRIBE", "/liveRTSP/av2");
        QVERIFY2(described.startsWith("RTSP/1.0 200 OK"), described.constData());
        QVERIFY(described.contains("H264"));
        QVERIFY(rtspRequest(quint16(rtsp.port()), "DESCRIBE", "/stream").startsWith("RTSP/1.0 404"));

        // After stop() the process id must be 0, so that nothing can address the ended child any
        // more.
        process.stop();
        QVERIFY(!process.isRunning());
        QCOMPARE(process.processId(), qint64(0));
    }
};

// Runs without a GUI application, which QImage does not need, so no display is required. The moc
// file has to be included after this because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestCameraSimulator)
#include "tst_camerasimulator.moc"
