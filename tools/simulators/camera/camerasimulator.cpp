/*
 * Plays a camera on loopback: it answers CGI commands, file downloads and thumbnails over plain
 * HTTP and can serve a live stream next to them. Requests enter at handle(), which splits test
 * routes from camera requests, records the latter and passes them to one answer function per path.
 * Those functions read and change one CameraModel, made anew at each start(), while fault switches
 * kept in m_faults bend single answers through takeFault(). Test code can steer the same switches,
 * sessions and card through the public methods or through the routes below /_sim/. The last part
 * turns command-line arguments into Options and Options back into arguments.
 */
#include "camerasimulator.h"

#include "cameramodel.h"
#include "httpserver.h"
#include "rtsptestserver.h"
#include "simulatorprogram.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>
#include <QUrl>

namespace Gv {
namespace Simulators {

namespace {

// Indexed by the Fault value, so the order has to be that of the enum. A name too many does not
// compile, but a forgotten one leaves a null pointer at the end of the array.
const char *const FaultNames[CameraSimulator::FaultCount] = {
    "hang", "slow-body", "cut-mid-file", "reply-712", "invalid-xml",
    "fail-delete", "crlf", "hostile-names", "ignore-range", "fail-get", "stall-mid-file",
};

// Name of the cookie that a login sets and hasSession() looks up.
const QByteArray SessionCookie = "session";
// The answer functions assign response.headers as a whole, so handle() puts this in front only
// after they are done.
const QPair<QByteArray, QByteArray> ServerHeader{"Server", "gv-camera-sim"};
// The host that clients believe they talk to; it is only used as the left side of peerMap()
// entries, never to listen on.
const QString CameraHost = QStringLiteral("192.72.1.1");
// The camera's clients send short requests; its firmware takes no more.
constexpr int MaxHeadBytes = 16 * 1024;
constexpr qint64 MaxBodyBytes = 1024 * 1024;
// Used when slow-body is given without a value: 1024 bytes and a pause of 100 ms.
constexpr int DefaultSlowChunk = 1024;
constexpr int DefaultSlowIntervalMs = 100;

// These words are the vocabulary of --login, of the login route and of the state answer. The
// switch has no default, so a compiler can warn when a new mode is not named here.
QString loginModeName(CameraSimulator::LoginMode mode)
{
    switch (mode) {
    case CameraSimulator::LoginMode::Required: return QStringLiteral("required");
    case CameraSimulator::LoginMode::Optional: return QStringLiteral("optional");
    case CameraSimulator::LoginMode::Unavailable: return QStringLiteral("unavailable");
    }
    return QString();
}

// Compares against loginModeName(), which keeps the spelling in one place. A new mode must be
// added to the list below to be readable. On false, *mode is left as it was.
bool loginModeFromName(const QString &name, CameraSimulator::LoginMode *mode)
{
    for (auto candidate : {CameraSimulator::LoginMode::Required, CameraSimulator::LoginMode::Optional,
                           CameraSimulator::LoginMode::Unavailable}) {
        if (name == loginModeName(candidate)) {
            *mode = candidate;
            return true;
        }
    }
    return false;
}

// "BYTES/MS" of the slow-body switch.
bool readSlowBody(const QString &value, int *chunkBytes, int *intervalMs)
{
    // An empty value is valid and means the defaults, so a bare "slow-body" switch works.
    if (value.isEmpty()) {
        *chunkBytes = DefaultSlowChunk;
        *intervalMs = DefaultSlowIntervalMs;
        return true;
    }
    const QStringList parts = value.split(QLatin1Char('/'));
    bool chunkOk = false;
    bool intervalOk = false;
    // "1024" gives one part and "1/2/3" three; both are refused before the outputs are written.
    if (parts.size() != 2)
        return false;
    *chunkBytes = parts.at(0).toInt(&chunkOk);
    *intervalMs = parts.at(1).toInt(&intervalOk);
    // A chunk of 0 bytes would make no progress and is refused, while a pause of 0 ms is allowed:
    // "2048/0" passes, "0/100" and "1024/60001" do not. The outputs have been written by now even
    // if the answer is false.
    return chunkOk && intervalOk && *chunkBytes > 0 && *intervalMs >= 0 && *intervalMs <= 60000;
}

// Takes numeric addresses only: QHostAddress looks up no names, so "localhost" becomes a null
// address and is refused.
bool isLoopbackAddress(const QString &address)
{
    const QHostAddress host(address);
    return !host.isNull() && host.isLoopback();
}

// The target as received, with the login password and the network key replaced by "***".
QString maskedTarget(const QByteArray &target)
{
    const int question = target.indexOf('?');
    if (question < 0)
        return QString::fromLatin1(target);
    // Two passes over the items, because "value=" may stand before the "property=" that tells
    // whether it is a key.
    QList<QByteArray> items = target.mid(question + 1).split('&');
    bool keyIsSet = false;
    for (const QByteArray &item : items) {
        // Compared in decoded form, so a property name sent with percent escapes is recognised
        // too.
        if (QUrl::fromPercentEncoding(item) == QLatin1String("property=Net.WIFI_AP.CryptoKey"))
            keyIsSet = true;
    }
    for (QByteArray &item : items) {
        // Without a "=", indexOf() gives -1 and left(-1) the whole item, so a bare "pass" is also
        // rewritten.
        const QByteArray name = item.left(item.indexOf('='));
        if (name == "pass" || (keyIsSet && name == "value"))
            item = name + "=***";
    }
    return QString::fromLatin1(target.left(question + 1) + items.join('&'));
}

// The text in which a fault's match is searched. Being decoded, it lets a match of "$SD$DCIM" find
// a request that was sent with "%24SD%24DCIM".
QString decodedTarget(const HttpRequest &request)
{
    return QUrl::fromPercentEncoding(request.target);
}

// One entry of the log route. The 64-bit counts go in as double, which holds whole numbers exactly
// up to 2^53.
QJsonObject toJson(const CameraSimulator::RequestRecord &record)
{
    return QJsonObject{{QStringLiteral("index"), record.index},
                       {QStringLiteral("elapsedMs"), double(record.elapsedMs)},
                       {QStringLiteral("method"), record.method},
                       {QStringLiteral("target"), record.target},
                       {QStringLiteral("path"), record.path},
                       {QStringLiteral("range"), QString::fromLatin1(record.range)},
                       {QStringLiteral("session"), record.session},
                       {QStringLiteral("httpStatus"), record.httpStatus},
                       {QStringLiteral("cameraStatus"), record.cameraStatus},
                       {QStringLiteral("fault"), record.fault},
                       {QStringLiteral("bodyBytes"), double(record.bodyBytes)}};
}

// Shared by the state route and the answer of add-file, so both describe a file with the same
// fields.
QJsonObject toJson(const CameraSimulator::FileInfo &file)
{
    return QJsonObject{{QStringLiteral("path"), file.path},     {QStringLiteral("name"), file.name},
                       {QStringLiteral("format"), file.format}, {QStringLiteral("size"), double(file.size)},
                       {QStringLiteral("time"), file.time},     {QStringLiteral("hostile"), file.hostile}};
}

// Copies what callers may see of a file, so that a FileInfo stays usable after the model has
// removed or replaced the file it came from.
CameraSimulator::FileInfo toInfo(const CameraModel::File &file)
{
    CameraSimulator::FileInfo info;
    info.path = file.path;
    info.name = file.name();
    info.format = file.format();
    // The size of the full file as a download without a range delivers it, not of the thumbnail.
    info.size = file.data.size();
    // Without an AM/PM part, "hh" counts from 00 to 23, so this text can be passed back to
    // addFile() as its time.
    info.time = file.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.hostile = file.hostile;
    return info;
}

} // namespace

CameraSimulator::CameraSimulator(QObject *parent)
    : CameraSimulator(Options(), parent)
{
}

// Only stores the options and the initial switches. The model, the card's files and the servers
// come into being in start().
CameraSimulator::CameraSimulator(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_loginMode(options.loginMode)
{
    // A queued connection to requestHandled() can only carry the record if its type is registered
    // under this name.
    qRegisterMetaType<Gv::Simulators::CameraSimulator::RequestRecord>(
        "Gv::Simulators::CameraSimulator::RequestRecord");
    for (auto it = options.faults.cbegin(); it != options.faults.cend(); ++it) {
        // Keys outside the enum are dropped, since m_faults is indexed by them without a further
        // check.
        if (it.key() >= 0 && it.key() < FaultCount)
            m_faults[it.key()] = it.value();
    }
}

CameraSimulator::~CameraSimulator()
{
    // The HTTP server is a child object whose handler calls back into this one. Left to ~QObject
    // it would outlive the members that the handler uses, so it is deleted here, while they still
    // exist.
    stop();
}

// Builds from the inside out: media, model, values, files, then the HTTP server and the live
// stream. The handler uses m_model without checking it, so the model has to be complete before the
// server listens.
bool CameraSimulator::start(QString *errorMessage)
{
    // Tears down what earlier steps have set up, so that a live stream that fails to start does
    // not leave the HTTP server listening.
    auto fail = [this, errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop();
        return false;
    };
    if (isRunning())
        return fail(QStringLiteral("already running"));
    // Checked here as well as in parseArguments(), because Options can also be filled in directly
    // by code.
    if (!isLoopbackAddress(m_options.address))
        return fail(QStringLiteral("the camera simulator listens on loopback addresses only, not %1")
                        .arg(m_options.address));

    m_media = std::make_unique<CameraMedia>(m_options.media);
    m_model = std::make_unique<CameraModel>(m_media.get());
    QString error;
    // An unknown or refused value ends the start; the model's own message becomes the error text.
    for (auto it = m_options.values.cbegin(); it != m_options.values.cend(); ++it) {
        if (!m_model->setValue(it.key(), it.value(), &error))
            return fail(error);
    }
    // Negative counts are taken as 0; only the command line checks the range beforehand.
    if (!m_model->addInitialFiles(qMax(0, m_options.photos), qMax(0, m_options.videos), &error))
        return fail(QStringLiteral("cannot make the card's files: %1").arg(error));
    // The switch may have been set before there was a model, by the options or by setFault(), and
    // it outlives stop(). Each new model must therefore be told again.
    if (m_faults[FaultHostileNames].on)
        m_model->setHostileNames(true);

    HttpLimits limits;
    limits.maxHeadSize = MaxHeadBytes;
    limits.maxBodySize = MaxBodyBytes;
    m_server = new HttpServer([this](HttpRequest &request) { return handle(request); }, limits, this);
    if (!m_server->listenPlain(QHostAddress(m_options.address), m_options.port, &error))
        return fail(error);

    if (m_options.rtsp) {
        RtspTestServer::Options rtsp;
        rtsp.address = m_options.address;
        rtsp.port = m_options.rtspPort;
        // The one path served; rtspUrl() builds its address from the same constant.
        rtsp.mountPaths = QStringList{QString::fromLatin1(RtspPath)};
        rtsp.width = m_options.rtspSize.width();
        rtsp.height = m_options.rtspSize.height();
        rtsp.pattern = QStringLiteral("ball");
        // The tablet asks for RTP over the RTSP connection; anything else is a fault worth seeing.
        rtsp.tcpOnly = true;
        m_rtsp = std::make_unique<RtspTestServer>(rtsp);
        if (!m_rtsp->start(&error))
            return fail(QStringLiteral("cannot start the live stream: %1").arg(error));
    }
    // The elapsedMs of the request records counts from here, so it begins anew with each start.
    m_clock.start();
    return true;
}

// May be called repeatedly and on a simulator that was never started. The model stays, so files(),
// fileData() and cameraValue() still answer afterwards; fault switches, login mode and request log
// stay as well. Only the sessions are forgotten.
void CameraSimulator::stop()
{
    delete m_server;
    m_server = nullptr;
    if (m_rtsp)
        m_rtsp->stop();
    m_rtsp.reset();
    m_sessions.clear();
}

bool CameraSimulator::isRunning() const
{
    return m_server && m_server->isListening();
}

// The port really in use, which matters when the options ask for port 0. It is 0 when there is no
// server.
quint16 CameraSimulator::port() const
{
    return m_server ? m_server->plainPort() : 0;
}

QString CameraSimulator::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_options.address).arg(port());
}

quint16 CameraSimulator::rtspPort() const
{
    return m_rtsp ? m_rtsp->port() : 0;
}

// Empty when the live stream is switched off or not started.
QString CameraSimulator::rtspUrl() const
{
    return m_rtsp ? m_rtsp->url(QString::fromLatin1(RtspPath)) : QString();
}

// Tells a client where to connect instead of the camera: entries of the form
// HOST:PORT=ADDRESS:PORT, joined by a comma. The camera's port 80 leads to port(), and its port
// 554 to rtspPort() if there is a live stream.
QString CameraSimulator::peerMap() const
{
    // The two-text arg() fills %1 and %2 in one go, which leaves %3 as the lowest marker for the
    // port.
    QString map = QStringLiteral("%1:80=%2:%3").arg(CameraHost, m_options.address).arg(port());
    if (m_rtsp)
        map += QStringLiteral(",%1:554=%2:%3").arg(CameraHost, m_options.address).arg(rtspPort());
    return map;
}

// ---- Fault switches and camera state ----

void CameraSimulator::setFault(Fault fault, const FaultSwitch &state)
{
    // A value outside the enum would index past m_faults, so it is ignored. The switch's value is
    // not checked here; callers with text from outside use checkFaultValue() first.
    if (fault < 0 || fault >= FaultCount)
        return;
    // The whole switch is replaced, including a count that was partly used up.
    FaultSwitch &target = m_faults[fault];
    target = state;
    // A count of 0 means no answers left, so such a switch is stored as off, whatever its on field
    // says. Negative counts mean no limit and stay on.
    if (target.remaining == 0)
        target.on = false;
    // Unlike the other faults this one is a state of the model, not a decision per answer, so
    // takeFault() is not asked for it and the change has to be passed on at once.
    if (fault == FaultHostileNames && m_model)
        m_model->setHostileNames(target.on);
}

CameraSimulator::FaultSwitch CameraSimulator::fault(Fault fault) const
{
    return fault >= 0 && fault < FaultCount ? m_faults[fault] : FaultSwitch();
}

// Goes through setFault() rather than clearing the array, so that the model drops its hostile
// names too.
void CameraSimulator::clearFaults()
{
    for (int i = 0; i < FaultCount; ++i)
        setFault(Fault(i), FaultSwitch());
}

QString CameraSimulator::faultName(Fault fault)
{
    return fault >= 0 && fault < FaultCount ? QString::fromLatin1(FaultNames[fault]) : QString();
}

// The exact inverse of faultName(): upper and lower case count, and *fault is left alone when no
// name fits.
bool CameraSimulator::faultFromName(const QString &name, Fault *fault)
{
    for (int i = 0; i < FaultCount; ++i) {
        if (name == QLatin1String(FaultNames[i])) {
            *fault = Fault(i);
            return true;
        }
    }
    return false;
}

// Returns the complaint, or an empty text when the value will do. Faults that read no value accept
// any text.
QString CameraSimulator::checkFaultValue(Fault fault, const QString &value)
{
    int chunk = 0;
    int interval = 0;
    // The two numbers are thrown away; handle() reads them again from the stored text when the
    // fault strikes.
    if (fault == FaultSlowBody && !readSlowBody(value, &chunk, &interval))
        return QStringLiteral("slow-body takes BYTES/MS, e.g. 1024/100");
    if ((fault == FaultCutMidFile || fault == FaultStallMidFile) && !value.isEmpty()) {
        bool ok = false;
        // toLongLong() returns 0 for text such as "abc", so only ok catches it, while "-5" is
        // caught by its sign. "0" is valid and means a break before the first byte.
        if (value.toLongLong(&ok) < 0 || !ok)
            return faultName(fault) + QStringLiteral(" takes a number of bytes");
    }
    return QString();
}

// Decides whether a fault strikes now and uses up one of its answers if so. Callers must therefore
// ask only when the fault would really have an effect, which is why it stands last in their
// conditions. An empty match fits every request.
bool CameraSimulator::takeFault(Fault fault, const QString &target, RequestRecord &record)
{
    FaultSwitch &state = m_faults[fault];
    if (!state.on || (!state.match.isEmpty() && !target.contains(state.match)))
        return false;
    // With a count of 2, the first call leaves 1, the second leaves 0 and switches the fault off
    // but still returns true, and the third returns false. A count of -1 is never lowered. The
    // switch's value stays readable after it went off, and callers rely on that.
    if (state.remaining > 0 && --state.remaining == 0)
        state.on = false;
    // One request can meet several faults; the record then reads, for example,
    // "cut-mid-file,slow-body".
    if (!record.fault.isEmpty())
        record.fault += QLatin1Char(',');
    record.fault += faultName(fault);
    return true;
}

// Takes effect with the next request. Sessions that exist are kept, so a change to Required does
// not lock out a client that has logged in before.
void CameraSimulator::setLoginMode(LoginMode mode)
{
    m_loginMode = mode;
}

// Clients keep their cookie but it no longer counts: in Required mode their next command is
// answered with status 712 until they log in again.
void CameraSimulator::expireSessions()
{
    m_sessions.clear();
}

QString CameraSimulator::cameraValue(const QString &name) const
{
    return m_model ? m_model->value(name) : QString();
}

bool CameraSimulator::setCameraValue(const QString &name, const QString &value, QString *errorMessage)
{
    if (!m_model) {
        if (errorMessage)
            *errorMessage = QStringLiteral("not started");
        return false;
    }
    return m_model->setValue(name, value, errorMessage);
}

bool CameraSimulator::recording() const
{
    return m_model && m_model->recording();
}

// In the model's order, so entries with hostile names come last. The list is empty before the
// first start.
QVector<CameraSimulator::FileInfo> CameraSimulator::files() const
{
    QVector<FileInfo> list;
    if (m_model) {
        for (const CameraModel::File *file : m_model->files())
            list << toInfo(*file);
    }
    return list;
}

// The complete bytes, untouched by any fault, for comparison with what a client has downloaded.
// Empty when the path is not on the card.
QByteArray CameraSimulator::fileData(const QString &path) const
{
    const CameraModel::File *file = m_model ? m_model->findFile(path) : nullptr;
    return file ? file->data : QByteArray();
}

QByteArray CameraSimulator::thumbnailData(const QString &path) const
{
    const CameraModel::File *file = m_model ? m_model->findFile(path) : nullptr;
    return file ? file->thumbnail : QByteArray();
}

bool CameraSimulator::addFile(bool video, FileInfo *added, QString *errorMessage)
{
    // An empty time stands for the camera's clock.
    return addFile(video, QString(), added, errorMessage);
}

bool CameraSimulator::addFile(bool video, const QString &time, FileInfo *added, QString *errorMessage)
{
    if (!m_model) {
        if (errorMessage)
            *errorMessage = QStringLiteral("not started");
        return false;
    }
    // Left invalid when no time was given, which tells the model to use its own clock.
    QDateTime taken;
    if (!time.isEmpty()) {
        taken = CameraModel::wallClockTime(time, QLatin1Char(' '), QStringLiteral("yyyy-MM-dd"),
                                           QStringLiteral("HH:mm:ss"));
        if (!taken.isValid()) {
            if (errorMessage)
                *errorMessage = QStringLiteral("time is yyyy-MM-dd HH:mm:ss");
            return false;
        }
    }
    const CameraModel::File *file = m_model->addFile(video, taken, errorMessage);
    // The caller gets a copy, since the pointer belongs to the model's list of files.
    if (file && added)
        *added = toInfo(*file);
    return file != nullptr;
}

void CameraSimulator::formatCard()
{
    if (m_model)
        m_model->formatCard();
}

// ---- Requests ----

HttpResponse CameraSimulator::handle(HttpRequest &request)
{
    // Entry point for each HTTP request. A camera request gets its record first, then its answer,
    // then the faults that act on the finished answer; the record is completed last, from what the
    // response has become.
    const QString path = request.path();
    HttpResponse response;
    // Test routes turn off before anything is counted: they get no record, no signal and no fault.
    // A test can therefore still clear a "hang" that matches every camera request.
    if (path.startsWith(QLatin1String("/_sim/"))) {
        if (request.peerAddress.isLoopback())
            response = answerAdmin(request);
        else
            response = HttpResponse::text(404, QByteArray(), "Not Found\n");
        response.headers.prepend(ServerHeader);
        return response;
    }

    RequestRecord record;
    // Counts from 1, so the log route's default of since=0 returns every record.
    record.index = ++m_requests;
    record.elapsedMs = m_clock.elapsed();
    record.method = QString::fromLatin1(request.method);
    // The record gets the masked form because it is printed, logged and emitted; the faults below
    // match against the unmasked one.
    record.target = maskedTarget(request.target);
    record.path = path;
    record.range = request.header("Range");
    // Taken before the answer, so a first login is recorded without a session and a logout still
    // with one.
    record.session = hasSession(request);

    const QString target = decodedTarget(request);
    // Kept for the answer functions and textReply(), so that each of them can ask takeFault()
    // about the current request.
    m_currentTarget = target;
    // A hanging request never reaches answerCamera(): it changes nothing in the model and uses up
    // no other fault's count.
    if (takeFault(FaultHang, target, record))
        response.hang = true;
    else
        response = answerCamera(request, record);
    // Asked only when there is a body to slow down, so that empty answers do not use up the count.
    if (!response.hang && !response.body.isEmpty() && takeFault(FaultSlowBody, target, record)) {
        int chunkBytes = 0;
        int intervalMs = 0;
        // Works even if takeFault() has just used the last count, as the switch keeps its value.
        readSlowBody(m_faults[FaultSlowBody].value, &chunkBytes, &intervalMs);
        response.throttleBytes = chunkBytes;
        response.throttleIntervalMs = intervalMs;
        response.throttleLeadingPause = true;
    }
    // The head of a file is never cut.
    const bool headOnly = request.method == "HEAD";
    if (headOnly)
        response.dropAfterBytes = -1;
    response.headers.prepend(ServerHeader);

    // Status 0 marks a request that got no answer; a normal reply has its HTTP status here.
    record.httpStatus = response.hang ? 0 : response.status;
    // What is meant to go out, not the size of the file: a body of 2000 bytes cut after 1000 is
    // recorded as 1000. The smaller of the two counts when the limit lies beyond the end. HEAD and
    // hanging requests keep the record's initial value.
    if (!response.hang && !headOnly)
        record.bodyBytes = response.dropAfterBytes >= 0    ? qMin<qint64>(response.dropAfterBytes, response.body.size())
                           : response.stallAfterBytes >= 0 ? qMin<qint64>(response.stallAfterBytes, response.body.size())
                                                           : response.body.size();
    // Logged before the signal, so a slot that looks into the log finds this request there. Both
    // happen before the response is handed back to the server.
    m_log.append(record);
    if (m_options.verbose) {
        QTextStream out(stdout);
        out << record.index << ' ' << record.method << ' ' << record.target << " -> "
            << (record.httpStatus ? QString::number(record.httpStatus) : QStringLiteral("no answer"))
            << (record.cameraStatus.isEmpty() ? QString() : QStringLiteral(" status ") + record.cameraStatus)
            << (record.fault.isEmpty() ? QString() : QStringLiteral(" [") + record.fault + QLatin1Char(']'))
            << Qt::endl;
    }
    emit requestHandled(record);
    return response;
}

// ---- The camera's answers ----

bool CameraSimulator::hasSession(const HttpRequest &request) const
{
    const QByteArray token = request.cookie(SessionCookie);
    return !token.isEmpty() && m_sessions.contains(token);
}

// Uses up one count of the crlf switch, so it may be called just once per reply, with the result
// used for all its lines.
QString CameraSimulator::lineEnd(const QString &target, RequestRecord &record)
{
    return takeFault(FaultCrlf, target, record) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

HttpResponse CameraSimulator::textReply(int status, const QString &reason, const QStringList &lines,
                                                     RequestRecord &record)
{
    // The form of the camera's text replies is the status, a word or reason, then the lines, each
    // ended by eol. Status 0 with one line gives "0\nOK\nCamera.Menu.Alert=8\n"; for status 0 the
    // reason is not used. Refusals such as 712 travel in this text only, since the HTTP status is
    // not touched.
    const QString eol = lineEnd(m_currentTarget, record);
    QString text = QString::number(status) + eol + (status == CameraModel::StatusOk ? QStringLiteral("OK") : reason)
        + eol;
    for (const QString &line : lines)
        text += line + eol;
    record.cameraStatus = QString::number(status);
    HttpResponse response;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    response.body = text.toUtf8();
    return response;
}

HttpResponse CameraSimulator::answerCamera(const HttpRequest &request, RequestRecord &record)
{
    HttpResponse response;
    // The camera's commands all come as GET, even those that change something.
    if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        response.headers = {{"Allow", "GET, HEAD"}};
        response.body = "Method Not Allowed\n";
        return response;
    }
    const QString path = request.path();
    if (path == QLatin1String("/cgi-bin/User.cgi"))
        return answerLogin(request, record);
    if (path == QLatin1String("/cgi-bin/Config.cgi"))
        return answerConfig(request, record);
    if (path == QLatin1String("/cgi-bin/Alert.cgi"))
        return answerAlert(request, record);
    // "/thumb" is 6 characters long, so "/thumb/SD/DCIM/100MEDIA/IMG_0001.JPG" leaves the path
    // under which the model lists the file.
    if (path.startsWith(QLatin1String("/thumb")))
        return answerFile(request, path.mid(6), true, record);
    // Every path outside /cgi-bin/ is looked up on the card; the 404 below is for unknown CGI
    // names.
    if (!path.startsWith(QLatin1String("/cgi-bin/")))
        return answerFile(request, path, false, record);
    response.status = 404;
    response.body = "Not Found\n";
    return response;
}

HttpResponse CameraSimulator::answerLogin(const HttpRequest &request, RequestRecord &record)
{
    // A camera without login has no such page at all. As this comes first, the reply-712 switch
    // keeps its count.
    if (m_loginMode == LoginMode::Unavailable) {
        HttpResponse response;
        response.status = 404;
        response.body = "Not Found\n";
        return response;
    }
    // Comes before the action is read, so it strikes logins, logouts and unknown actions alike. No
    // session is made or removed then.
    if (takeFault(FaultReply712, m_currentTarget, record))
        return textReply(CameraModel::StatusLoginRequired, QStringLiteral("Login required"), {}, record);

    const QUrlQuery query = request.query();
    const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    if (action == QLatin1String("login")) {
        const QString user = query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
        const QString password = query.queryItemValue(QStringLiteral("pass"), QUrl::FullyDecoded);
        if (user != m_options.userName || password != m_options.password)
            return textReply(CameraModel::StatusLoginRequired, QStringLiteral("Login failed"), {}, record);
        // 16 random bytes, filled as four 32-bit numbers and written as 32 hex digits, which need
        // no escaping in a cookie.
        QByteArray token(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(token.data()), 4);
        token = token.toHex();
        // Each login adds a session and leaves earlier ones valid, so several clients can be
        // logged in at once.
        m_sessions.insert(token);
        HttpResponse response = textReply(CameraModel::StatusOk, QString(), {}, record);
        response.setHeader("Set-Cookie", SessionCookie + '=' + token + "; Path=/; HttpOnly");
        return response;
    }
    if (action == QLatin1String("logout")) {
        // A missing or unknown token removes nothing, and the answer is OK all the same.
        m_sessions.remove(request.cookie(SessionCookie));
        return textReply(CameraModel::StatusOk, QString(), {}, record);
    }
    return textReply(CameraModel::StatusError, QStringLiteral("Invalid action"), {}, record);
}

// The gate in front of all Config and Alert commands. On true, *refusal holds the finished reply
// and the caller must return it without carrying out the command. Only Required mode asks for a
// session, but reply-712 can refuse in every mode.
bool CameraSimulator::refuseCommand(RequestRecord &record, HttpResponse *refusal)
{
    // Without a session the reply-712 switch is not needed, and keeps its count.
    if ((m_loginMode == LoginMode::Required && !record.session) || takeFault(FaultReply712, m_currentTarget, record)) {
        *refusal = textReply(CameraModel::StatusLoginRequired, QStringLiteral("Login required"), {}, record);
        return true;
    }
    return false;
}

HttpResponse CameraSimulator::answerConfig(const HttpRequest &request, RequestRecord &record)
{
    HttpResponse refusal;
    // Before any action is looked at, so a refused "set" or "del" leaves the model as it was.
    if (refuseCommand(record, &refusal))
        return refusal;

    const QUrlQuery query = request.query();
    const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    const QString property = query.queryItemValue(QStringLiteral("property"), QUrl::FullyDecoded);
    if (action == QLatin1String("get")) {
        if (takeFault(FaultFailGet, m_currentTarget, record))
            return textReply(CameraModel::StatusError, QStringLiteral("Get failed"), {}, record);
        QStringList lines;
        // The property item may be repeated to ask for several values at once. Names that the
        // model does not know are left out, yet the status stays OK: with one known and one
        // unknown name the reply has one value line.
        for (const QString &name : query.allQueryItemValues(QStringLiteral("property"), QUrl::FullyDecoded)) {
            if (m_model->hasValue(name))
                lines << name + QLatin1Char('=') + m_model->value(name);
        }
        return textReply(CameraModel::StatusOk, QString(), lines, record);
    }
    if (action == QLatin1String("set")) {
        QString reason;
        // The model checks the value and words the refusal; its status goes into the reply
        // unchanged.
        const int status = m_model->applySetting(
            property, query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded), &reason);
        return textReply(status, reason, {}, record);
    }
    if (action == QLatin1String("del")) {
        // Asked before the removal, so the file is still on the card after a simulated failure.
        if (takeFault(FaultFailDelete, m_currentTarget, record))
            return textReply(CameraModel::StatusError, QStringLiteral("Delete failed"), {}, record);
        // The camera path travels with "$" for every "/".
        QString path = property;
        path.replace(QLatin1Char('$'), QLatin1Char('/'));
        if (!m_model->removeFile(path))
            return textReply(CameraModel::StatusError, QStringLiteral("No such file"), {}, record);
        return textReply(CameraModel::StatusOk, QString(), {}, record);
    }
    if (action == QLatin1String("dir")) {
        HttpResponse response;
        bool countOk = true;
        bool fromOk = true;
        const QString countText = query.queryItemValue(QStringLiteral("count"), QUrl::FullyDecoded);
        const QString fromText = query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded);
        // A missing count means all files and a missing from means the first one; their flags then
        // stay true. Text that is no number clears its flag and, like a negative number, ends in a
        // 400.
        const int count = countText.isEmpty() ? INT_MAX : countText.toInt(&countOk);
        const int from = fromText.isEmpty() ? 0 : fromText.toInt(&fromOk);
        if (property != QLatin1String("DCIM") || !countOk || !fromOk || count < 0 || from < 0) {
            response.status = 400;
            response.body = "Bad Request\n";
            return response;
        }
        QByteArray xml = m_model->fileListXml(query.queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded),
                                              from, count);
        // Done before the line ends are converted, so that both faults can meet in one listing.
        if (takeFault(FaultInvalidXml, m_currentTarget, record)) {
            // A mismatched end tag, and the document is never closed.
            const int end = xml.lastIndexOf("</DCIM>");
            xml = xml.left(end) + "<file>\n<name>/SD/DCIM/100MEDIA/BROKEN.JPG</nmae>\n";
        }
        // The listing does not pass through textReply(), so the crlf switch is asked here, once,
        // for the whole text. For the same reason the record's cameraStatus stays empty.
        if (lineEnd(m_currentTarget, record) == QLatin1String("\r\n"))
            xml.replace("\n", "\r\n");
        response.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
        response.body = xml;
        return response;
    }
    return textReply(CameraModel::StatusError, QStringLiteral("Invalid action"), {}, record);
}

HttpResponse CameraSimulator::answerAlert(const HttpRequest &request, RequestRecord &record)
{
    HttpResponse refusal;
    if (refuseCommand(record, &refusal))
        return refusal;
    const QUrlQuery query = request.query();
    // Only "get" exists here. The value is worked out by the model at each request, so polling
    // sees recording and card changes.
    if (query.queryItemValue(QStringLiteral("action")) != QLatin1String("get"))
        return textReply(CameraModel::StatusError, QStringLiteral("Invalid action"), {}, record);
    return textReply(CameraModel::StatusOk, QString(),
                     {QStringLiteral("Camera.Menu.Alert=") + QString::number(m_model->alert())}, record);
}

HttpResponse CameraSimulator::answerFile(const HttpRequest &request, const QString &path,
                                                      bool thumbnail, RequestRecord &record)
{
    // Serves full files and thumbnails. A path that is not on the card gets a plain HTTP 404, not
    // a text reply with a camera status, and no session is asked for.
    HttpResponse response;
    const CameraModel::File *file = m_model->findFile(path);
    // A listed path without a leading "/" still arrives with one.
    if (!file && path.startsWith(QLatin1Char('/')))
        file = m_model->findFile(path.mid(1));
    if (!file) {
        response.status = 404;
        response.body = "Not Found\n";
        return response;
    }
    // The thumbnail of a video is a JPEG picture too.
    const QByteArray type = file->video && !thumbnail ? "video/mp4" : "image/jpeg";
    response.headers = {{"Content-Type", type}};
    // Thumbnails leave here, so ranges and the faults for file bodies apply to full files only.
    if (thumbnail) {
        response.body = file->thumbnail;
        return response;
    }

    response.setHeader("Accept-Ranges", "bytes");
    response.body = file->data;
    const QByteArray rangeHeader = request.header("Range");
    // ignore-range is asked only if a Range header came, so plain downloads keep its count. When
    // it strikes, the whole file is sent as if no range had been requested.
    if (!rangeHeader.isEmpty() && !takeFault(FaultIgnoreRange, m_currentTarget, record)) {
        response.applyRange(rangeHeader);
        // A range that cannot be met has no file bytes to break off, so cut-mid-file and
        // stall-mid-file keep their counts.
        if (response.status == 416)
            return response;
    }
    // Only one of the two can strike, and the cut goes first; the stall switch keeps its count
    // then.
    if (takeFault(FaultCutMidFile, m_currentTarget, record)) {
        const QString value = m_faults[FaultCutMidFile].value;
        // Measured on the body after the range was applied, not on the file: with a range of 500
        // bytes and no value, the break comes after 250. A value beyond the end is lowered to the
        // body's size.
        response.dropAfterBytes =
            value.isEmpty() ? response.body.size() / 2 : qMin<qint64>(value.toLongLong(), response.body.size());
    } else if (takeFault(FaultStallMidFile, m_currentTarget, record)) {
        const QString value = m_faults[FaultStallMidFile].value;
        response.stallAfterBytes =
            value.isEmpty() ? response.body.size() / 2 : qMin<qint64>(value.toLongLong(), response.body.size());
    }
    return response;
}

// ---- Routes for tests ----

HttpResponse CameraSimulator::answerAdmin(const HttpRequest &request)
{
    // Answers in JSON, with errors as {"error": ...}. These routes need no login. They run after
    // start() has made the model, so they use m_model without a check.
    HttpResponse response;
    response.headers = {{"Content-Type", "application/json"}};
    // Fills the shared response and returns a copy, so that each route can end with a single
    // return.
    auto json = [&response](const QJsonObject &object, int status = 200) {
        response.status = status;
        response.body = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        return response;
    };
    auto error = [&json](const QString &message, int status = 400) {
        return json(QJsonObject{{QStringLiteral("error"), message}}, status);
    };
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    // The part after "/_sim/", which is 6 characters long.
    const QString route = request.path().mid(6);
    const QUrlQuery query = request.query();
    auto item = [&query](const char *name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };

    // A snapshot of everything a test may want to compare, including switches that are off and
    // their remaining counts.
    if (route == QLatin1String("state")) {
        QJsonObject values;
        for (const QString &name : CameraModel::propertyNames())
            values.insert(name, m_model->value(name));
        QJsonArray files;
        for (const FileInfo &file : this->files())
            files.append(toJson(file));
        QJsonObject faults;
        for (int i = 0; i < FaultCount; ++i) {
            faults.insert(faultName(Fault(i)), QJsonObject{{QStringLiteral("on"), m_faults[i].on},
                                                           {QStringLiteral("remaining"), m_faults[i].remaining},
                                                           {QStringLiteral("match"), m_faults[i].match},
                                                           {QStringLiteral("value"), m_faults[i].value}});
        }
        return json(QJsonObject{{QStringLiteral("port"), port()},
                                {QStringLiteral("rtspUrl"), rtspUrl()},
                                {QStringLiteral("loginMode"), loginModeName(m_loginMode)},
                                {QStringLiteral("sessions"), m_sessions.size()},
                                {QStringLiteral("recording"), m_model->recording()},
                                {QStringLiteral("recordingMs"), double(m_model->recordingMs())},
                                {QStringLiteral("values"), values},
                                {QStringLiteral("files"), files},
                                {QStringLiteral("faults"), faults}});
    }
    if (route == QLatin1String("log")) {
        // A missing or unreadable since becomes 0, which returns the whole log.
        const int since = item("since").toInt();
        QJsonArray requests;
        for (const RequestRecord &record : qAsConst(m_log)) {
            if (record.index > since)
                requests.append(toJson(record));
        }
        // "last" is the newest index even if no record is returned, so a test can pass it as since
        // in its next call and get only what is new.
        return json(QJsonObject{{QStringLiteral("last"), m_requests}, {QStringLiteral("requests"), requests}});
    }
    if (route == QLatin1String("clear-log")) {
        clearRequestLog();
        return json(ok);
    }
    if (route == QLatin1String("fault")) {
        Fault fault;
        if (!faultFromName(item("name"), &fault))
            return error(QStringLiteral("unknown fault: %1").arg(item("name")));
        FaultSwitch state;
        // On unless told otherwise: a missing "on" is neither "0" nor "false".
        state.on = item("on") != QLatin1String("0") && item("on") != QLatin1String("false");
        bool countOk = true;
        // Without a count the default of FaultSwitch stays. A count of 0 passes the check below,
        // and setFault() then stores the switch as off.
        if (query.hasQueryItem(QStringLiteral("count")))
            state.remaining = item("count").toInt(&countOk);
        if (!countOk || state.remaining < -1)
            return error(QStringLiteral("count takes a number of answers, or -1"));
        state.match = item("match");
        state.value = item("value");
        // Checked before setFault(), so a bad value leaves the switch as it was.
        const QString problem = checkFaultValue(fault, state.value);
        if (!problem.isEmpty())
            return error(problem);
        setFault(fault, state);
        return json(ok);
    }
    if (route == QLatin1String("clear-faults")) {
        clearFaults();
        return json(ok);
    }
    if (route == QLatin1String("set")) {
        // Pairs are applied one by one: when the second of three is refused, the first stays set
        // and the third is not tried.
        for (const auto &pair : query.queryItems(QUrl::FullyDecoded)) {
            QString problem;
            if (!m_model->setValue(pair.first, pair.second, &problem))
                return error(problem);
        }
        return json(ok);
    }
    if (route == QLatin1String("login")) {
        LoginMode mode;
        if (!loginModeFromName(item("mode"), &mode))
            return error(QStringLiteral("mode is required, optional or unavailable"));
        // Sessions survive this; a test that wants clients to log in again also calls
        // expire-sessions.
        setLoginMode(mode);
        return json(ok);
    }
    if (route == QLatin1String("expire-sessions")) {
        expireSessions();
        return json(ok);
    }
    if (route == QLatin1String("format-card")) {
        formatCard();
        return json(ok);
    }
    if (route == QLatin1String("add-file")) {
        const QString type = item("type");
        if (type != QLatin1String("photo") && type != QLatin1String("video"))
            return error(QStringLiteral("type is photo or video"));
        FileInfo added;
        QString problem;
        // A time that cannot be read is the caller's mistake and gets 400; everything else that
        // keeps a file from being made gets 500. The distinction hangs on the first word of
        // addFile()'s message.
        if (!addFile(type == QLatin1String("video"), item("time"), &added, &problem))
            return error(problem, problem.startsWith(QLatin1String("time ")) ? 400 : 500);
        return json(toJson(added));
    }
    return error(QStringLiteral("no such route"), 404);
}

// ---- Command line ----

namespace {

// The options as the parser knows them. Defaults are texts and pass through the same checks in
// parseArguments() as what the user types.
struct OptionSet
{
    QCommandLineOption address{QStringLiteral("address"),
                               QStringLiteral("Loopback address to listen on (default 127.0.0.1)."),
                               QStringLiteral("address"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{{QStringLiteral("p"), QStringLiteral("port")},
                            QStringLiteral("HTTP port; 0 picks a free one (default 0)."), QStringLiteral("port"),
                            QStringLiteral("0")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("Login user name (default admin)."),
                            QStringLiteral("name"), QStringLiteral("admin")};
    // Has no default value here, because parseArguments() fills the gap from the environment or
    // from Options.
    QCommandLineOption password{QStringLiteral("password"),
                                QStringLiteral("Login password (default: GV_CAMERA_PASSWORD, else the camera's "
                                               "factory password)."),
                                QStringLiteral("password")};
    QCommandLineOption login{QStringLiteral("login"),
                             QStringLiteral("required: commands need the session cookie of a login (default); "
                                            "optional: they do not; unavailable: the camera has no login (HTTP "
                                            "404) and commands need none."),
                             QStringLiteral("mode"), QStringLiteral("required")};
    QCommandLineOption photos{QStringLiteral("photos"), QStringLiteral("Photos on the card at start (default 2)."),
                              QStringLiteral("count"), QStringLiteral("2")};
    QCommandLineOption videos{QStringLiteral("videos"), QStringLiteral("Videos on the card at start (default 1)."),
                              QStringLiteral("count"), QStringLiteral("1")};
    QCommandLineOption photoSize{QStringLiteral("photo-size"),
                                 QStringLiteral("Picture size of photos, WIDTHxHEIGHT (default 640x480)."),
                                 QStringLiteral("size"), QStringLiteral("640x480")};
    QCommandLineOption videoSize{QStringLiteral("video-size"),
                                 QStringLiteral("Picture size of videos, WIDTHxHEIGHT (default 320x240)."),
                                 QStringLiteral("size"), QStringLiteral("320x240")};
    QCommandLineOption videoSeconds{QStringLiteral("video-seconds"),
                                    QStringLiteral("Length of every video file in seconds (default 2)."),
                                    QStringLiteral("seconds"), QStringLiteral("2")};
    QCommandLineOption fileSize{QStringLiteral("file-size"),
                                QStringLiteral("Pad every photo and video to at least this many bytes (default 0)."),
                                QStringLiteral("bytes"), QStringLiteral("0")};
    QCommandLineOption videoRotation{QStringLiteral("video-rotation"),
                                     QStringLiteral("Rotation in the videos' track headers: 0, 90, 180 or 270 "
                                                    "(default 0)."),
                                     QStringLiteral("degrees"), QStringLiteral("0")};
    QCommandLineOption set{QStringLiteral("set"),
                           QStringLiteral("A camera value at start, e.g. Camera.Menu.UIMode=CAMERA or "
                                          "Camera.Menu.Alert=2; repeat for several."),
                           QStringLiteral("name=value")};
    QCommandLineOption fault{QStringLiteral("fault"),
                             QStringLiteral("A fault switch on from the start: hang, slow-body[=BYTES/MS], "
                                            "cut-mid-file[=BYTES], reply-712, invalid-xml, fail-delete, crlf, "
                                            "hostile-names, ignore-range; repeat for several."),
                             QStringLiteral("name[=value]")};
    QCommandLineOption noRtsp{QStringLiteral("no-rtsp"), QStringLiteral("Serve no live stream.")};
    QCommandLineOption rtspPort{QStringLiteral("rtsp-port"),
                                QStringLiteral("RTSP port; 0 picks a free one (default 0)."), QStringLiteral("port"),
                                QStringLiteral("0")};
    QCommandLineOption rtspSize{QStringLiteral("rtsp-size"),
                                QStringLiteral("Picture size of the live stream (default 640x480)."),
                                QStringLiteral("size"), QStringLiteral("640x480")};
    QCommandLineOption verbose{{QStringLiteral("v"), QStringLiteral("verbose")},
                               QStringLiteral("Print every request.")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};

    // An option declared above is recognised only if it is also in the list passed to
    // addOptions().
    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QStringLiteral(
            "Simulates the camera of the second family (Rillcam): CGI commands over plain HTTP with a login "
            "and a session cookie, the XML file list, thumbnails, downloads with byte ranges, and the live "
            "H.264 stream over RTSP at /liveRTSP/av2.\n"
            "Prints \"camera simulator listening on 127.0.0.1:PORT\", the RTSP URL and a GV_PEER_MAP line, "
            "then serves until SIGINT or SIGTERM.\n"
            "Routes for tests below /_sim/: state, log[?since=N], clear-log, "
            "fault?name=N&on=1&count=C&match=T&value=V, clear-faults, set?NAME=VALUE, "
            "login?mode=M, expire-sessions, add-file?type=photo|video[&time=yyyy-MM-dd HH:mm:ss], format-card."));
        parser.addOptions({address, port, user, password, login, photos, videos, photoSize, videoSize, videoSeconds,
                           fileSize, videoRotation, set, fault, noRtsp, rtspPort, rtspSize, verbose, help});
    }
};

} // namespace

// Works on a local copy and hands it over at the end, so options is unchanged if any argument is
// refused. The first problem found is the one reported.
bool CameraSimulator::parseArguments(const QStringList &arguments, Options &options, bool *helpRequested,
                                     QString *errorMessage)
{
    CommandLine<OptionSet> line;
    if (!line.parse(QStringLiteral("gv-camera-sim"), arguments, helpRequested, errorMessage))
        return false;
    const OptionSet &set = line.options;
    const QCommandLineParser &parser = line.parser;

    Options result;
    result.address = parser.value(set.address);
    if (!isLoopbackAddress(result.address))
        return failWith(errorMessage, QStringLiteral("not a loopback address: ") + result.address);
    if (!parsePortOption(parser.value(set.port), &result.port))
        return failWith(errorMessage, QStringLiteral("bad port: ") + parser.value(set.port));
    result.userName = parser.value(set.user);
    // The option wins over the environment variable, and the password preset in Options is used if
    // neither is given. A variable that is set but empty counts as set.
    if (parser.isSet(set.password))
        result.password = parser.value(set.password);
    else if (qEnvironmentVariableIsSet(PasswordVariable))
        result.password = qEnvironmentVariable(PasswordVariable);
    if (!loginModeFromName(parser.value(set.login), &result.loginMode))
        return failWith(errorMessage, QStringLiteral("bad login mode: ") + parser.value(set.login));
    if (!parseIntOption(parser.value(set.photos), 0, 1000, &result.photos))
        return failWith(errorMessage, QStringLiteral("bad photo count: ") + parser.value(set.photos));
    if (!parseIntOption(parser.value(set.videos), 0, 1000, &result.videos))
        return failWith(errorMessage, QStringLiteral("bad video count: ") + parser.value(set.videos));
    if (!parseSizeOption(parser.value(set.photoSize), QSize(4096, 3072), &result.media.photo))
        return failWith(errorMessage, QStringLiteral("bad photo size: ") + parser.value(set.photoSize));
    if (!parseSizeOption(parser.value(set.videoSize), QSize(1920, 1080), &result.media.video))
        return failWith(errorMessage, QStringLiteral("bad video size: ") + parser.value(set.videoSize));
    if (!parseIntOption(parser.value(set.videoSeconds), 1, 600, &result.media.videoSeconds))
        return failWith(errorMessage, QStringLiteral("bad video length: ") + parser.value(set.videoSeconds));
    bool sizeOk = false;
    result.media.minimumFileBytes = parser.value(set.fileSize).toLongLong(&sizeOk);
    // The upper limit is 1 GiB, 1073741824 bytes per file; the model holds the files in memory.
    if (!sizeOk || result.media.minimumFileBytes < 0 || result.media.minimumFileBytes > (qint64(1) << 30))
        return failWith(errorMessage, QStringLiteral("bad file size: ") + parser.value(set.fileSize));
    const QString rotation = parser.value(set.videoRotation);
    // Compared as text, so "090" or "+90" is refused although it would read as a number.
    if (!QStringList{"0", "90", "180", "270"}.contains(rotation))
        return failWith(errorMessage, QStringLiteral("bad video rotation: ") + rotation);
    result.media.videoRotation = rotation.toInt();
    for (const QString &entry : parser.values(set.set)) {
        const int equals = entry.indexOf(QLatin1Char('='));
        // Refuses an entry without "=" (-1) and one with an empty name (0). Names are checked
        // here, values only when start() hands them to the model.
        if (equals <= 0 || !CameraModel::propertyNames().contains(entry.left(equals)))
            return failWith(errorMessage, QStringLiteral("bad --set: ") + entry);
        // Split at the first "=", so the value may contain more of them. A name given twice keeps
        // its last value.
        result.values.insert(entry.left(equals), entry.mid(equals + 1));
    }
    for (const QString &entry : parser.values(set.fault)) {
        const int equals = entry.indexOf(QLatin1Char('='));
        Fault fault;
        // In "cut-mid-file=1000" the "=" is at index 12: the name is the 12 characters before it,
        // the value the text from index 13, "1000".
        if (!faultFromName(equals < 0 ? entry : entry.left(equals), &fault))
            return failWith(errorMessage, QStringLiteral("unknown fault: ") + entry);
        // The command line has no way to give a count or a match; those keep the defaults of
        // FaultSwitch and can be set later through the fault route.
        FaultSwitch state;
        state.on = true;
        state.value = equals < 0 ? QString() : entry.mid(equals + 1);
        const QString problem = checkFaultValue(fault, state.value);
        if (!problem.isEmpty())
            return failWith(errorMessage, problem);
        result.faults.insert(fault, state);
    }
    result.rtsp = !parser.isSet(set.noRtsp);
    if (!parsePortOption(parser.value(set.rtspPort), &result.rtspPort))
        return failWith(errorMessage, QStringLiteral("bad RTSP port: ") + parser.value(set.rtspPort));
    if (!parseSizeOption(parser.value(set.rtspSize), QSize(1920, 1080), &result.rtspSize))
        return failWith(errorMessage, QStringLiteral("bad RTSP size: ") + parser.value(set.rtspSize));
    result.verbose = parser.isSet(set.verbose);
    options = result;
    return true;
}

QString CameraSimulator::helpText()
{
    return CommandLine<OptionSet>::helpText();
}

// The way back from Options to a command line that parseArguments() reads. The password is not
// among the arguments, so the receiving process takes it from the environment variable or its
// default unless the caller adds it.
QStringList CameraSimulator::toArguments(const Options &options)
{
    QStringList arguments{QStringLiteral("--address"), options.address,
                          QStringLiteral("--port"), QString::number(options.port),
                          QStringLiteral("--user"), options.userName,
                          QStringLiteral("--login"), loginModeName(options.loginMode),
                          QStringLiteral("--photos"), QString::number(options.photos),
                          QStringLiteral("--videos"), QString::number(options.videos),
                          QStringLiteral("--photo-size"), sizeOptionText(options.media.photo),
                          QStringLiteral("--video-size"), sizeOptionText(options.media.video),
                          QStringLiteral("--video-seconds"), QString::number(options.media.videoSeconds),
                          QStringLiteral("--file-size"), QString::number(options.media.minimumFileBytes),
                          QStringLiteral("--video-rotation"), QString::number(options.media.videoRotation),
                          QStringLiteral("--rtsp-port"), QString::number(options.rtspPort),
                          QStringLiteral("--rtsp-size"), sizeOptionText(options.rtspSize)};
    for (auto it = options.values.cbegin(); it != options.values.cend(); ++it)
        arguments << QStringLiteral("--set") << it.key() + QLatin1Char('=') + it.value();
    // Switches that are off are skipped, since naming a fault on the command line turns it on.
    // Only name and value are carried over, and an empty value is written without "=".
    for (auto it = options.faults.cbegin(); it != options.faults.cend(); ++it) {
        if (it.value().on)
            arguments << QStringLiteral("--fault")
                      << faultName(Fault(it.key())) + (it.value().value.isEmpty() ? QString() : QLatin1Char('=') + it.value().value);
    }
    if (!options.rtsp)
        arguments << QStringLiteral("--no-rtsp");
    if (options.verbose)
        arguments << QStringLiteral("--verbose");
    return arguments;
}

} // namespace Simulators
} // namespace Gv
