/*
 * Plays two video encoder boards in one object, a JSON one and a CGI one that asks for Basic
 * credentials, each with its own HTTP port and stream, plus an admin port that inspects and steers
 * them. A board request is first turned into a log entry, then answered from the board's mode and
 * fault switches, and deliver() completes the entry and applies the faults that hold back, drop or
 * delay the answer. An accepted settings change updates the mode at once and restarts the stream
 * later from the event loop. The log, its sequence counter and the fault switches are kept across
 * stop() and start(), while the modes go back to the options at start().
 */
#include "encoderboardsimulator.h"

#include "boardstream.h"
#include "encoderboardconfig.h"
#include "encoderoverlay.h"
#include "httpserver.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

namespace Gv {
namespace Simulators {

// The fixed addresses under which clients know the boards. They serve only as text in the peer
// map, the printed lines and the state; the servers listen on the address from the options.
const char EncoderBoardSimulator::JsonBoardAddress[] = "192.168.16.254:5002";
const char EncoderBoardSimulator::JsonStreamAddress[] = "192.168.16.254:9001";
const char EncoderBoardSimulator::CgiBoardAddress[] = "192.168.16.1:80";
const char EncoderBoardSimulator::CgiStreamAddress[] = "192.168.16.1:554";

namespace {

const QByteArray kRealm = QByteArrayLiteral("Encoder");
// Enough for the boards' clients: an overlay picture is the largest body they send.
constexpr qint64 MaxBodyBytes = 64 * 1024 * 1024;

// Takes an array or an object. Any other value becomes "{}", because toObject() gives an empty
// object for it.
HttpResponse jsonReply(int status, const QJsonValue &value)
{
    return HttpResponse::text(status, QByteArrayLiteral("application/json"),
                              value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

HttpResponse jsonError(int status, const QString &message)
{
    return jsonReply(status, QJsonObject{{QStringLiteral("error"), message}});
}

// The media type of a request without its parameters ("application/json; charset=utf-8").
bool hasContentType(const HttpRequest &request, const char *type)
{
    // Only the header's side is lowered, so type must be passed in lower case. "Application/JSON;
    // charset=utf-8" matches "application/json".
    return request.header("Content-Type").split(';').first().trimmed().toLower() == type;
}

HttpResponse htmlPage(int status, const QByteArray &body)
{
    return HttpResponse::text(status, QByteArrayLiteral("text/html"),
                              "<html><head><title>Encoder</title></head><body>" + body + "</body></html>\n");
}

// Which of the CGI board's pairs a request's credentials are.
enum class Presented { Nothing, First, Second, Other };

QString presentedName(Presented presented)
{
    switch (presented) {
    case Presented::Nothing: return QStringLiteral("none");
    case Presented::First: return QStringLiteral("first");
    case Presented::Second: return QStringLiteral("second");
    case Presented::Other: return QStringLiteral("other");
    }
    // The switch has no default, so a compiler can warn when a new value is left out; this return
    // only covers values outside the enum.
    return QString();
}

// What the log and the access check need to know about a request's credentials. The password is
// compared but not carried along, and user is filled in for the Basic scheme only.
struct Authorization
{
    Presented presented = Presented::Nothing;
    QString scheme;
    QString user;
};

// Starts from Nothing, moves to Other as soon as a scheme is present, and ends at First or Second
// only when both user and password match. A scheme other than Basic therefore stays Other, with
// its name kept for the log.
Authorization readAuthorization(const HttpRequest &request, const EncoderBoardOptions &options)
{
    Authorization result;
    const HttpAuthorization sent = request.authorization();
    // No header, or an empty one.
    if (sent.scheme.isEmpty())
        return result;
    result.presented = Presented::Other;
    result.scheme = sent.scheme;
    if (!sent.basic)
        return result;
    result.user = sent.user;
    auto matches = [&](const EncoderBoardCredentials &credentials) {
        return credentials.user == sent.user && credentials.password == sent.password;
    };
    // The first pair is tried first: if both pairs were set to the same values, the request would
    // count as First, and CgiAccept::Second would refuse it.
    if (matches(options.firstCredentials))
        result.presented = Presented::First;
    else if (matches(options.secondCredentials))
        result.presented = Presented::Second;
    return result;
}

// Nothing and Other are refused under every setting, and None refuses the two known pairs as well.
bool accepts(CgiAccept accept, Presented presented)
{
    switch (accept) {
    case CgiAccept::First: return presented == Presented::First;
    case CgiAccept::Second: return presented == Presented::Second;
    case CgiAccept::Both: return presented == Presented::First || presented == Presented::Second;
    case CgiAccept::None: return false;
    }
    return false;
}

// The request as the log keeps it. Credentials are never kept: an Authorization header becomes its
// scheme, the user name and which pair it was.
QJsonObject logEntry(int sequence, qint64 timeMs, const QString &board, const HttpRequest &request)
{
    QJsonObject headers;
    for (const auto &header : request.headers) {
        // Names are lowered so that log readers can look them up in one spelling. When a header is
        // repeated, the last value replaces the earlier ones.
        const QByteArray name = header.first.toLower();
        if (name == "authorization")
            continue;
        headers.insert(QString::fromLatin1(name), QString::fromUtf8(header.second));
    }
    QJsonObject entry{{QStringLiteral("seq"), sequence},
                      {QStringLiteral("time_ms"), timeMs},
                      {QStringLiteral("board"), board},
                      {QStringLiteral("method"), QString::fromLatin1(request.method)},
                      {QStringLiteral("path"), request.path()},
                      {QStringLiteral("query"), QString::fromLatin1(request.rawQuery())},
                      {QStringLiteral("headers"), headers},
                      {QStringLiteral("body"), QString::fromUtf8(request.body)}};
    // "json" is present only when the body parses. The JSON board's handler reads its input from
    // this entry instead of parsing again, so a malformed or empty body reaches it as a missing
    // value and ends in a 400 on the routes that need one.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error == QJsonParseError::NoError)
        entry.insert(QStringLiteral("json"), document.isArray() ? QJsonValue(document.array())
                                                                : QJsonValue(document.object()));
    return entry;
}

} // namespace

EncoderBoardSimulator::EncoderBoardSimulator(QObject *parent)
    : EncoderBoardSimulator(EncoderBoardOptions(), parent)
{
}

// The overlay lives as long as the simulator, not just from start() to stop(); start() resets it.
EncoderBoardSimulator::EncoderBoardSimulator(const EncoderBoardOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_overlay(std::make_unique<EncoderOverlay>())
{
    // The log's time_ms counts from construction, so it does not begin again at 0 with a later
    // start().
    m_clock.start();
}

EncoderBoardSimulator::~EncoderBoardSimulator()
{
    // The servers' handlers call back into this object. Left to the QObject parent they would be
    // deleted only after this class's own members are gone.
    stop();
}

bool EncoderBoardSimulator::start(QString *errorMessage)
{
    // stop() also removes what was already up: if the CGI stream fails, the admin server and the
    // JSON board go too, and start() can be tried again from a clean state.
    auto fail = [this, errorMessage](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        stop();
        return false;
    };
    // Starting a running simulator succeeds and leaves ports, modes and overlay as they are.
    if (m_running)
        return true;
    QString error;
    if (!m_options.validate(&error))
        return fail(error);

    m_jsonMode = m_options.jsonMode;
    CgiCodes codes;
    // The CGI board stores its mode as a pair of codes that depends on the firmware; cgiMode()
    // translates them back. The settings page reads and writes the codes themselves.
    cgiCodesForMode(CgiFirmware::fromText(m_options.cgiFirmware), m_options.cgiMode, &codes);
    m_cgiFrameRateCode = codes.frameRate;
    m_cgiImageSizeCode = codes.imageSize;
    m_overlay->setFirstHandle(m_options.overlayFirstHandle);
    m_overlay->reset();

    // One server per port; each hands its requests to the handler of its board.
    auto serve = [this, &error](HttpResponse (EncoderBoardSimulator::*handler)(HttpRequest &), quint16 port) {
        HttpLimits limits;
        limits.maxBodySize = MaxBodyBytes;
        // The server is returned even when listening failed, so that the caller stores it in its
        // member and stop() can delete it. The reason is left in error for the caller's message.
        auto *server = new HttpServer([this, handler](HttpRequest &request) { return (this->*handler)(request); },
                                      limits, this);
        server->listenPlain(QHostAddress(m_options.address), port, &error);
        return server;
    };
    // The admin server does not depend on the board switches, so it is there even when both boards
    // are off.
    m_adminServer = serve(&EncoderBoardSimulator::handleAdmin, m_options.adminPort);
    if (!m_adminServer->isListening())
        return fail(QStringLiteral("admin port: ") + error);

    if (m_options.jsonBoard) {
        m_jsonServer = serve(&EncoderBoardSimulator::handleJson, m_options.jsonPort);
        if (!m_jsonServer->isListening())
            return fail(QStringLiteral("JSON board port: ") + error);
        m_jsonStream = new BoardStream(m_options.address, QStringLiteral("/stream"), m_options.encoderPreset, this);
        // The mode is dereferenced directly, so it must be a name findEncoderVideoMode() knows;
        // validate() has to run before this point. The stream object is made even with streams
        // off, because jsonState() uses it whenever the JSON server exists.
        if (!m_jsonStream->start(*findEncoderVideoMode(m_jsonMode), m_options.jsonStreamPort, m_options.streams, &error))
            return fail(QStringLiteral("JSON board stream: ") + error);
    }
    if (m_options.cgiBoard) {
        m_cgiServer = serve(&EncoderBoardSimulator::handleCgi, m_options.cgiPort);
        if (!m_cgiServer->isListening())
            return fail(QStringLiteral("CGI board port: ") + error);
        m_cgiStream = new BoardStream(m_options.address, QStringLiteral("/cam0_0"), m_options.encoderPreset, this);
        if (!m_cgiStream->start(*findEncoderVideoMode(m_options.cgiMode), m_options.cgiStreamPort, m_options.streams,
                                &error))
            return fail(QStringLiteral("CGI board stream: ") + error);
    }
    // Set only once everything listens, so a failed start never counts as running.
    m_running = true;
    return true;
}

void EncoderBoardSimulator::stop()
{
    // Servers first, so nothing new arrives while the streams wind down.
    for (HttpServer **server : {&m_jsonServer, &m_cgiServer, &m_adminServer}) {
        // The loops go through the addresses of the members so that each is also set to null.
        // Deleting a null pointer does nothing, which lets stop() run twice or after a
        // half-finished start, and restartStream() recognises a stopped simulator by the null
        // stream.
        delete *server;
        *server = nullptr;
    }
    for (BoardStream **stream : {&m_jsonStream, &m_cgiStream}) {
        delete *stream;
        *stream = nullptr;
    }
    m_running = false;
}

quint16 EncoderBoardSimulator::jsonPort() const
{
    // This is the port actually bound, which matters when the options ask for 0. It is 0 again
    // while the board is not served.
    return m_jsonServer ? m_jsonServer->plainPort() : 0;
}

quint16 EncoderBoardSimulator::cgiPort() const
{
    return m_cgiServer ? m_cgiServer->plainPort() : 0;
}

quint16 EncoderBoardSimulator::adminPort() const
{
    return m_adminServer ? m_adminServer->plainPort() : 0;
}

QString EncoderBoardSimulator::jsonStreamUrl() const
{
    return m_jsonStream ? m_jsonStream->url() : QString();
}

QString EncoderBoardSimulator::cgiStreamUrl() const
{
    return m_cgiStream ? m_cgiStream->url() : QString();
}

// Lists "fixed=address:port" entries joined by commas, for clients that translate a board's fixed
// address into the local one. A board that is off has port 0 and is left out, and so is a stream
// without a URL.
QString EncoderBoardSimulator::peerMap() const
{
    QStringList entries;
    auto add = [&](const char *fixed, quint16 port) {
        if (port != 0)
            entries << QStringLiteral("%1=%2:%3").arg(QLatin1String(fixed), m_options.address).arg(port);
    };
    add(JsonBoardAddress, jsonPort());
    if (m_jsonStream && !m_jsonStream->url().isEmpty())
        add(JsonStreamAddress, m_jsonStream->port());
    add(CgiBoardAddress, cgiPort());
    if (m_cgiStream && !m_cgiStream->url().isEmpty())
        add(CgiStreamAddress, m_cgiStream->port());
    return entries.join(QLatin1Char(','));
}

QStringList EncoderBoardSimulator::listeningLines() const
{
    QStringList lines;
    const QString http = QStringLiteral("http://%1:%2").arg(m_options.address);
    if (m_jsonServer) {
        // EncoderBoardProcess parses these lines: the words before the colon are matched exactly,
        // and the blank after the URL ends the part it captures.
        lines << QStringLiteral("json board: %1 (for %2)").arg(http.arg(jsonPort()), QLatin1String(JsonBoardAddress));
        if (!jsonStreamUrl().isEmpty())
            lines << QStringLiteral("json stream: %1 (for %2)").arg(jsonStreamUrl(), QLatin1String(JsonStreamAddress));
    }
    if (m_cgiServer) {
        lines << QStringLiteral("cgi board: %1 (for %2)").arg(http.arg(cgiPort()), QLatin1String(CgiBoardAddress));
        if (!cgiStreamUrl().isEmpty())
            lines << QStringLiteral("cgi stream: %1 (for %2)").arg(cgiStreamUrl(), QLatin1String(CgiStreamAddress));
    }
    lines << QStringLiteral("admin: %1").arg(http.arg(adminPort()));
    // EncoderBoardProcess stops waiting at this line, so a line it needs must be added above it.
    lines << QStringLiteral("GV_PEER_MAP=") + peerMap();
    return lines;
}

QString EncoderBoardSimulator::cgiMode() const
{
    // Worked out from the current codes on each call, so it cannot differ from what the settings
    // page reports.
    return cgiModeForCodes(CgiFirmware::fromText(m_options.cgiFirmware), CgiCodes{m_cgiFrameRateCode, m_cgiImageSizeCode});
}

EncoderBoardFaults EncoderBoardSimulator::faults(EncoderBoardKind board) const
{
    return board == EncoderBoardKind::Json ? m_options.jsonFaults : m_options.cgiFaults;
}

// Takes effect with the next request. The handlers copy the switches when a request comes in, so a
// restart that is already queued keeps the old ones.
void EncoderBoardSimulator::setFaults(EncoderBoardKind board, const EncoderBoardFaults &faults)
{
    (board == EncoderBoardKind::Json ? m_options.jsonFaults : m_options.cgiFaults) = faults;
}

void EncoderBoardSimulator::clearRequestLog()
{
    // m_nextSequence is left alone, so entries logged after a clear still have numbers that were
    // not used before.
    m_log = QJsonArray();
}

QJsonObject EncoderBoardSimulator::state() const
{
    return QJsonObject{{QStringLiteral("json"), jsonState()}, {QStringLiteral("cgi"), cgiState()}};
}

QJsonObject EncoderBoardSimulator::jsonState() const
{
    // Also the answer before start() and after stop(), when no server exists. The overlay and mode
    // are not reported then.
    if (!m_jsonServer)
        return QJsonObject{{QStringLiteral("enabled"), false}};
    const EncoderVideoMode *mode = findEncoderVideoMode(m_jsonMode);
    return QJsonObject{{QStringLiteral("enabled"), true},
                       {QStringLiteral("address"), QLatin1String(JsonBoardAddress)},
                       {QStringLiteral("port"), jsonPort()},
                       {QStringLiteral("mode"), m_jsonMode},
                       {QStringLiteral("stream"), m_jsonStream->toJson()},
                       {QStringLiteral("overlay"), m_overlay->toJson(mode ? mode->height : 0)},
                       {QStringLiteral("faults"), m_options.jsonFaults.toJson(EncoderBoardKind::Json)}};
}

QJsonObject EncoderBoardSimulator::cgiState() const
{
    if (!m_cgiServer)
        return QJsonObject{{QStringLiteral("enabled"), false}};
    return QJsonObject{{QStringLiteral("enabled"), true},
                       {QStringLiteral("address"), QLatin1String(CgiBoardAddress)},
                       {QStringLiteral("port"), cgiPort()},
                       {QStringLiteral("firmware"), m_options.cgiFirmware},
                       {QStringLiteral("frame_rate_code"), m_cgiFrameRateCode},
                       {QStringLiteral("image_size_code"), m_cgiImageSizeCode},
                       {QStringLiteral("mode"), cgiMode()},
                       {QStringLiteral("accept"), cgiAcceptName(m_options.cgiAccept)},
                       {QStringLiteral("stream"), m_cgiStream->toJson()},
                       {QStringLiteral("faults"), m_options.cgiFaults.toJson(EncoderBoardKind::Cgi)}};
}

// Not at all, by closing the connection, late or at once.
HttpResponse EncoderBoardSimulator::deliver(QJsonObject entry, HttpResponse response, const EncoderBoardFaults &faults)
{
    // When several switches are on, no-answer wins over drop, and drop over slow-answer. With
    // slow-answer=1500 alone the entry says "delayed", the real status and delay_ms 1500; with
    // no-answer as well it says "none" and status 0.
    QString answer = QStringLiteral("sent");
    if (faults.noAnswer)
        answer = QStringLiteral("none");
    else if (faults.drop)
        answer = QStringLiteral("dropped");
    else if (faults.slowAnswerMs > 0)
        answer = QStringLiteral("delayed");
    const bool answered = !faults.noAnswer && !faults.drop;
    entry.insert(QStringLiteral("answer"), answer);
    entry.insert(QStringLiteral("status"), answered ? response.status : 0);
    entry.insert(QStringLiteral("reply"), answered ? QString::fromUtf8(response.body) : QString());
    if (faults.slowAnswerMs > 0 && answered)
        entry.insert(QStringLiteral("delay_ms"), faults.slowAnswerMs);
    // The entry is logged and announced before the answer leaves, so a hung, dropped or delayed
    // request can be seen in the log right away.
    m_log.append(entry);
    emit requestLogged(entry);
    response.hang = faults.noAnswer;
    response.drop = faults.drop;
    if (answered)
        response.delayMs = faults.slowAnswerMs;
    return response;
}

HttpResponse EncoderBoardSimulator::handleJson(HttpRequest &request)
{
    const QString path = request.path();
    // One copy serves the whole request, including the restart it may queue.
    const EncoderBoardFaults faults = m_options.jsonFaults;
    // Both boards draw from the same counter, so seq gives the order of requests across them. The
    // number is used up even when the request gets no answer.
    QJsonObject entry = logEntry(m_nextSequence++, m_clock.elapsed(), QStringLiteral("json"), request);
    const bool unanswered = faults.noAnswer || faults.drop;
    std::function<void()> after;
    // Stands for any path that no branch below takes.
    HttpResponse response = jsonError(404, QStringLiteral("no such route"));

    if (unanswered) {
        // A hung or broken board does nothing with what it receives.
    } else if (path == QLatin1String("/api/version")) {
        if (request.method != "GET") {
            response = jsonError(405, QStringLiteral("GET only"));
        } else {
            // A board without API 1 lists the number 1 and a "2": only the text "1" names the API.
            const QJsonArray versions = faults.noApiVersion1 ? QJsonArray{1, QStringLiteral("2")}
                                                             : QJsonArray{QStringLiteral("1")};
            response = jsonReply(200, QJsonObject{{QStringLiteral("platform"), QStringLiteral("TVX-E2")},
                                                  {QStringLiteral("platform_version"), QStringLiteral("3.4.1")},
                                                  {QStringLiteral("api_revision"), QStringLiteral("12")},
                                                  {QStringLiteral("supported_api_versions"), versions}});
        }
    } else if (path.startsWith(QLatin1String("/api/1/")) && faults.noApiVersion1) {
        // This branch has to stay ahead of the /api/1 routes below, or they would go on answering
        // with the switch on.
        response = jsonError(404, QStringLiteral("API 1 is not supported"));
    } else if (path == QLatin1String("/api/1/videostream/settings")) {
        if (request.method == "GET") {
            response = jsonReply(200, QJsonObject{{QStringLiteral("current_config"), m_jsonMode}});
        } else if (request.method == "PUT" && !hasContentType(request, "application/json")) {
            response = jsonError(415, QStringLiteral("the body must be sent as application/json"));
        } else if (request.method == "PUT") {
            // A missing or malformed body, or one that is not an object, falls through these calls
            // as an undefined value and is caught by the isString() check.
            const QJsonValue newConfig = entry.value(QLatin1String("json")).toObject().value(QLatin1String("new_config"));
            if (!newConfig.isString()) {
                response = jsonError(400, QStringLiteral("the body must be a JSON object with \"new_config\""));
            } else if (!findEncoderVideoMode(newConfig.toString())) {
                response = jsonError(400, QStringLiteral("unknown configuration \"%1\"").arg(newConfig.toString()));
            } else {
                // A GET right after this reports the new mode although the stream is still to
                // restart. Setting the mode that is already active is not treated specially and
                // restarts the stream too.
                m_jsonMode = newConfig.toString();
                response = jsonReply(200, QJsonObject{{QStringLiteral("current_config"), m_jsonMode}});
                // The stream and mode are read when this runs, not now: after two quick changes
                // both restarts use the latest mode, and after stop() the stream is null.
                after = [this, faults] { restartStream(m_jsonStream, m_jsonMode, faults); };
            }
        } else {
            response = jsonError(405, QStringLiteral("GET or PUT only"));
        }
    } else if (path == QLatin1String("/api/1/videooverlay")) {
        const QJsonValue commands = entry.value(QLatin1String("json")).toObject().value(QLatin1String("commands"));
        if (request.method != "POST") {
            response = jsonError(405, QStringLiteral("POST only"));
        } else if (!hasContentType(request, "application/json")) {
            response = jsonError(415, QStringLiteral("the body must be sent as application/json"));
        } else if (!commands.isArray()) {
            response = jsonError(400, QStringLiteral("the body must be a JSON object with a \"commands\" array"));
        } else {
            QJsonArray results;
            // Commands run in order and each adds one result in the same position. A failed
            // command does not end the loop, and the HTTP status stays 200 whatever the results
            // say.
            for (const QJsonValue &command : commands.toArray()) {
                const QString name = command.toObject().value(QLatin1String("command")).toString();
                const bool create = name == QLatin1String("create_text") || name == QLatin1String("create_image");
                // overlay-fail is tested first and so wins over overlay-zero-handle. In both cases
                // the command never reaches the overlay.
                if (faults.overlayFail) {
                    results.append(EncoderOverlay::failure(EncoderOverlay::ResultFailed, QStringLiteral("fault switch")));
                } else if (faults.overlayZeroHandle && create) {
                    results.append(QJsonObject{{QStringLiteral("result"), 0}, {QStringLiteral("handle"), 0}});
                } else {
                    const bool clearsPictures = faults.clearRemovesPictures && name == QLatin1String("clear");
                    QJsonObject result = m_overlay->execute(command);
                    // The default of -1 keeps a missing result from being read as 0. Pictures are
                    // taken away only after the clear itself went through.
                    if (clearsPictures && result.value(QLatin1String("result")).toInt(-1) == EncoderOverlay::ResultOk)
                        m_overlay->clearPictures();
                    // A number in a QJsonObject is a double: the handle is written as marked text
                    // and put in as a whole number once the answer is text.
                    if (create && result.contains(QLatin1String("handle")))
                        result.insert(QStringLiteral("handle"),
                                      QString(QString(QChar(0x0001)) + QString::number(m_overlay->lastCreatedHandle())));
                    results.append(result);
                }
            }
            // This comes after the commands have run: three commands give two results, but the
            // third has still taken effect.
            if (faults.overlayShortResults && !results.isEmpty())
                results.removeLast();
            response = jsonReply(200, QJsonObject{{QStringLiteral("results"), results}});
            static const QRegularExpression markedHandle(QStringLiteral("\"handle\":\"\\\\u0001([0-9]+)\""),
                                                         QRegularExpression::CaseInsensitiveOption);
            response.body =
                QString::fromUtf8(response.body).replace(markedHandle, QStringLiteral("\"handle\":\\1")).toUtf8();
        }
    }
    // Replaces error bodies as well as good ones, keeping the status. A mode change or overlay
    // command has already been carried out by now.
    if (faults.notJson)
        response = htmlPage(response.status, QByteArrayLiteral("Service temporarily unavailable"));
    // The restart comes once the answer is on its way.
    if (after)
        QTimer::singleShot(0, this, after);
    return deliver(entry, response, faults);
}

HttpResponse EncoderBoardSimulator::handleCgi(HttpRequest &request)
{
    const QString path = request.path();
    const EncoderBoardFaults faults = m_options.cgiFaults;
    QJsonObject entry = logEntry(m_nextSequence++, m_clock.elapsed(), QStringLiteral("cgi"), request);
    const Authorization authorization = readAuthorization(request, m_options);
    // The entry tells which pair was sent apart from whether it was taken: under unauthorized-loop
    // a correct first pair is logged as "first" with auth_accepted false.
    entry.insert(QStringLiteral("auth"), presentedName(authorization.presented));
    if (!authorization.user.isEmpty())
        entry.insert(QStringLiteral("auth_user"), authorization.user);
    if (!authorization.scheme.isEmpty())
        entry.insert(QStringLiteral("auth_scheme"), authorization.scheme);
    const bool unanswered = faults.noAnswer || faults.drop;
    const bool accepted = !faults.unauthorizedLoop && accepts(m_options.cgiAccept, authorization.presented);
    entry.insert(QStringLiteral("auth_accepted"), accepted);
    std::function<void()> after;
    HttpResponse response = htmlPage(404, QByteArrayLiteral("Not Found"));
    const CgiFirmware firmware = CgiFirmware::fromText(m_options.cgiFirmware);

    if (unanswered) {
        // Nothing happens on a board that does not answer.
    } else if (!accepted) {
        // Credentials are checked before the path, so an unknown page without accepted credentials
        // gives 401 and not 404.
        response = htmlPage(401, QByteArrayLiteral("Unauthorized"));
        response.setHeader("WWW-Authenticate", "Basic realm=\"" + kRealm + '"');
    } else if (path == QLatin1String("/index_multi.asp")) {
        if (request.method != "GET") {
            response = htmlPage(405, QByteArrayLiteral("Method Not Allowed"));
        } else {
            QByteArray script = "var MODEL_NAME = \"EN-1\";\n";
            // Without the SYS_VER line the page is still complete, which lets a test see how a
            // client copes with an unknown version.
            if (!m_options.cgiFirmware.isEmpty())
                script += "var SYS_VER = \"" + m_options.cgiFirmware.toUtf8() + "\";\n";
            script += "var CHANNELS = 1;\n";
            response = HttpResponse::text(200, QByteArrayLiteral("text/html"),
                                          "<html><head><title>Encoder</title>\n<script language=\"javascript\">\n"
                                              + script
                                              + "</script></head><body><div id=\"main\"></div></body></html>\n");
        }
    } else if (path == QLatin1String("/asp-get/fwvmdget.asp")) {
        if (request.method != "GET") {
            response = htmlPage(405, QByteArrayLiteral("Method Not Allowed"));
        } else if (request.query().queryItemValue(QStringLiteral("FwModId")) != QLatin1String("0")) {
            response = htmlPage(400, QByteArrayLiteral("FwModId must be 0"));
        } else {
            // The image size goes in before the frame rate, the reverse of their order in
            // CgiCodes. Only these two values follow the settings; the rest of the line is
            // constant.
            const QString page = QStringLiteral("FwModId=0;CODECTYPE0=2;IMGSIZE0=%1;FRAMERATE0=%2;BITRATE0=4096;GOP0=30;"
                                                "AudioInstalled=0;OsdTimeStamp=0;")
                                     .arg(m_cgiImageSizeCode)
                                     .arg(m_cgiFrameRateCode);
            response = HttpResponse::text(200, QByteArrayLiteral("text/plain"), page.toUtf8());
        }
    } else if (path == QLatin1String("/cgi-bin/admin/fwvmdset.cgi")) {
        // The fields are logged before any check, so a refused request shows them too. If a field
        // is repeated, the log keeps its last value while queryItemValue() below uses the first.
        const QUrlQuery form(QString::fromUtf8(request.body));
        QJsonObject fields;
        for (const auto &item : form.queryItems(QUrl::FullyDecoded))
            fields.insert(item.first, item.second);
        entry.insert(QStringLiteral("form"), fields);
        bool frameRateOk = false;
        bool imageSizeOk = false;
        // The ok flags tell a missing or non-numeric field from a real code 0, since toInt()
        // returns 0 for both.
        const int frameRate = form.queryItemValue(QStringLiteral("FrameRate0")).toInt(&frameRateOk);
        const int imageSize = form.queryItemValue(QStringLiteral("ImgSize0")).toInt(&imageSizeOk);
        if (request.method != "POST") {
            response = htmlPage(405, QByteArrayLiteral("Method Not Allowed"));
        } else if (!hasContentType(request, "application/x-www-form-urlencoded")) {
            response = htmlPage(415, QByteArrayLiteral("Unsupported Media Type"));
        } else if (!frameRateOk || !imageSizeOk) {
            response = htmlPage(400, QByteArrayLiteral("FrameRate0 and ImgSize0 are required"));
        } else if (cgiModeForCodes(firmware, CgiCodes{frameRate, imageSize}).isEmpty()) {
            response = htmlPage(400, QByteArrayLiteral("This frame rate and image size are not supported"));
        } else {
            // Stored only after the pair has passed, so a refused request leaves both old codes in
            // place.
            m_cgiFrameRateCode = frameRate;
            m_cgiImageSizeCode = imageSize;
            response = htmlPage(200, QByteArrayLiteral("Settings saved. The encoder restarts."));
            after = [this, faults] { restartStream(m_cgiStream, cgiMode(), faults); };
        }
    }
    // slow-answer delays only the answer. The restart is queued without that delay and can begin
    // while the client is still waiting.
    if (after)
        QTimer::singleShot(0, this, after);
    return deliver(entry, response, faults);
}

void EncoderBoardSimulator::restartStream(BoardStream *stream, const QString &mode, const EncoderBoardFaults &faults)
{
    // Stopped meanwhile: there is no stream left to restart.
    if (!stream)
        return;
    // A mode without a known video format leaves the stream running as it was.
    if (const EncoderVideoMode *videoMode = findEncoderVideoMode(mode))
        stream->restart(*videoMode, m_options.restartDelayMs, faults.restartNeverReturns);
}

// Admin requests are not logged, need no credentials and ignore the fault switches, so a board set
// to no-answer can still be inspected and put back in order.
HttpResponse EncoderBoardSimulator::handleAdmin(HttpRequest &request)
{
    const QByteArray &method = request.method;
    const QString path = request.path();
    QJsonParseError parseError{};
    const QJsonObject body = QJsonDocument::fromJson(request.body, &parseError).object();
    auto faultsJson = [this] {
        return QJsonObject{{QStringLiteral("json"), m_options.jsonFaults.toJson(EncoderBoardKind::Json)},
                           {QStringLiteral("cgi"), m_options.cgiFaults.toJson(EncoderBoardKind::Cgi)}};
    };

    if (path == QLatin1String("/admin/state") && method == "GET")
        return jsonReply(200, state());
    if (path == QLatin1String("/admin/log") && method == "GET")
        return jsonReply(200, m_log);
    if (path == QLatin1String("/admin/log") && method == "DELETE") {
        clearRequestLog();
        return jsonReply(200, QJsonObject());
    }
    if (path == QLatin1String("/admin/faults") && method == "GET")
        return jsonReply(200, faultsJson());
    if (path == QLatin1String("/admin/faults") && method == "DELETE") {
        // Resets the switches of both boards. The log, the modes and the accepted credential pair
        // stay as they are.
        m_options.jsonFaults = EncoderBoardFaults();
        m_options.cgiFaults = EncoderBoardFaults();
        return jsonReply(200, faultsJson());
    }
    if (path == QLatin1String("/admin/faults") && method == "POST") {
        // The changes are made on copies and stored together at the end. If the "cgi" part names
        // an unknown switch, a valid "json" part in the same body is not applied either.
        EncoderBoardFaults json = m_options.jsonFaults;
        EncoderBoardFaults cgi = m_options.cgiFaults;
        QString error;
        bool ok = parseError.error == QJsonParseError::NoError;
        if (!ok)
            error = QStringLiteral("the body must be a JSON object");
        // The loop stops at the first error, so the message belongs to the entry that failed.
        for (auto it = body.begin(); ok && it != body.end(); ++it) {
            if (it.key() == QLatin1String("json"))
                ok = json.merge(it.value().toObject(), EncoderBoardKind::Json, &error);
            else if (it.key() == QLatin1String("cgi"))
                ok = cgi.merge(it.value().toObject(), EncoderBoardKind::Cgi, &error);
            else {
                ok = false;
                error = QStringLiteral("no board \"%1\"").arg(it.key());
            }
        }
        if (!ok)
            return jsonError(400, error);
        m_options.jsonFaults = json;
        m_options.cgiFaults = cgi;
        return jsonReply(200, faultsJson());
    }
    if (path == QLatin1String("/admin/cgi/accept") && method == "PUT") {
        // Holds no value until cgiAcceptFromName() succeeds, so it must not be read before that. A
        // missing "accept" is looked up as an empty name.
        CgiAccept accept;
        if (!cgiAcceptFromName(body.value(QLatin1String("accept")).toString(), &accept))
            return jsonError(400, QStringLiteral("\"accept\" takes first, second, both or none"));
        m_options.cgiAccept = accept;
        return jsonReply(200, QJsonObject{{QStringLiteral("accept"), cgiAcceptName(accept)}});
    }
    // A known route with a wrong method ends here as well, with 404 where the boards would answer
    // 405.
    return jsonError(404, QStringLiteral("no such admin route"));
}

} // namespace Simulators
} // namespace Gv
