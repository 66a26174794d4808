#pragma once

#include "cameramedia.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <memory>

namespace Gv {
namespace Simulators {

class CameraModel;
class HttpServer;
class RtspTestServer;
struct HttpRequest;
struct HttpResponse;

// The camera of the second family as a tablet meets it at 192.72.1.1: CGI commands over plain HTTP
// with a session cookie from its login, an XML list of the files on its card, thumbnails, file
// downloads with byte ranges, and (optionally) its live H.264 stream over RTSP at /liveRTSP/av2.
// Fault switches make it misbehave, at start or between requests; every request is logged.
//
// It listens on loopback only. It runs on the thread that creates it and never blocks it, except
// while it makes the bytes of a new photo or video with GStreamer (some tens of milliseconds).
//
//     Gv::Simulators::CameraSimulator camera;
//     if (!camera.start(&error)) ...
//     qputenv("GV_PEER_MAP", camera.peerMap().toUtf8());   // 192.72.1.1:80=127.0.0.1:<port>,...
//
// Routes below /_sim/ are for tests (README.md); they are never logged and no fault touches them.
class CameraSimulator : public QObject
{
    Q_OBJECT

public:
    enum class LoginMode {
        Required,    // every CGI command but the login needs the session cookie, else "712"
        Optional,    // the login works, but commands need no session
        Unavailable, // the camera has no login: User.cgi answers HTTP 404, commands need no session
    };

    enum Fault {
        FaultHang,         // the request is read and never answered
        FaultSlowBody,     // the body comes in chunks: value "BYTES/MS" (default 1024/100)
        FaultCutMidFile,   // a file download stops after value bytes (default half) and the connection closes
        FaultReply712,     // CGI commands are answered "712" even with a valid session
        FaultInvalidXml,   // the file list is broken XML
        FaultFailDelete,   // deletions fail with an error status and keep the file
        FaultCrlf,         // text replies and the file list end their lines with CR LF instead of LF
        FaultHostileNames, // the file list also holds entries with hostile names
        FaultIgnoreRange,  // downloads ignore the Range header and send the whole file with 200
        FaultFailGet,      // reading values (Config.cgi action=get) fails with an error status
        FaultStallMidFile, // a file download stops after value bytes (default half), the connection stays open
    };
    static constexpr int FaultCount = FaultStallMidFile + 1;

    struct FaultSwitch
    {
        bool on = false;
        // How many answers it still shapes before it switches itself off; -1: until switched off.
        int remaining = -1;
        // Only requests whose percent-decoded target (path and query) contains this text.
        QString match;
        // The switch's parameter, where it has one.
        QString value;
    };

    struct Options
    {
        // Where to listen: a loopback address only; port 0 picks a free port.
        QString address = QStringLiteral("127.0.0.1");
        quint16 port = 0;
        // The camera's login; the defaults are the camera's own.
        QString userName = QStringLiteral("admin");
        QString password = QStringLiteral("kelpo");
        LoginMode loginMode = LoginMode::Required;
        // Files on the card at start.
        int photos = 2;
        int videos = 1;
        CameraMedia::Sizes media;
        // Camera values at start, by property name ("Camera.Menu.UIMode" = "CAMERA", ...).
        QMap<QString, QString> values;
        // Fault switches on at start, by Fault.
        QMap<int, FaultSwitch> faults;
        // The live stream at /liveRTSP/av2 (RTP over the RTSP connection only).
        bool rtsp = false;
        quint16 rtspPort = 0;
        QSize rtspSize{640, 480};
        // Print every request on standard output.
        bool verbose = false;
    };

    struct RequestRecord
    {
        int index = 0;          // counts from 1
        qint64 elapsedMs = 0;   // since start
        QString method;
        QString target;         // as received, with the login password and the network key masked
        QString path;           // percent-decoded
        QByteArray range;       // the Range header, if any
        bool session = false;   // a valid session cookie came with it
        int httpStatus = 0;     // 0: not answered (hang)
        QString cameraStatus;   // status line of a text reply ("0", "712", "-1")
        QString fault;          // name of the fault switch that shaped the answer
        qint64 bodyBytes = 0;   // body bytes sent, fewer than the file's when cut
    };

    explicit CameraSimulator(QObject *parent = nullptr);
    explicit CameraSimulator(const Options &options, QObject *parent = nullptr);
    ~CameraSimulator() override;

    // Makes the files of the card, listens, and starts the live stream when asked for.
    bool start(QString *errorMessage = nullptr);
    void stop();
    bool isRunning() const;

    const Options &options() const { return m_options; }
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    quint16 rtspPort() const;
    // "rtsp://127.0.0.1:<port>/liveRTSP/av2", empty without the stream.
    QString rtspUrl() const;
    // The GV_PEER_MAP entries that lead the camera's fixed address to this simulator.
    QString peerMap() const;

    // Fault switches; they act from the next request on.
    void setFault(Fault fault, const FaultSwitch &state);
    void setFault(Fault fault, bool on) { FaultSwitch s; s.on = on; setFault(fault, s); }
    FaultSwitch fault(Fault fault) const;
    void clearFaults();
    static QString faultName(Fault fault);
    static bool faultFromName(const QString &name, Fault *fault);
    // Checks a switch's parameter; empty when it is fine.
    static QString checkFaultValue(Fault fault, const QString &value);

    // The camera.
    void setLoginMode(LoginMode mode);
    LoginMode loginMode() const { return m_loginMode; }
    // Ends every session: commands are answered "712" until the client logs in again.
    void expireSessions();
    int sessionCount() const { return m_sessions.size(); }
    // Values as the camera reports them, and changes made as its firmware would (see CameraModel).
    QString cameraValue(const QString &name) const;
    bool setCameraValue(const QString &name, const QString &value, QString *errorMessage = nullptr);
    bool recording() const;

    struct FileInfo
    {
        QString path;
        QString name;
        QString format;
        qint64 size = 0;
        QString time;
        bool hostile = false;
    };
    QVector<FileInfo> files() const;
    QByteArray fileData(const QString &path) const;
    QByteArray thumbnailData(const QString &path) const;
    // Puts a new photo or video on the card, as if the camera had taken it.
    bool addFile(bool video, FileInfo *added = nullptr, QString *errorMessage = nullptr);
    // The same, taken at the time given as the camera lists it ("yyyy-MM-dd HH:mm:ss", no zone).
    bool addFile(bool video, const QString &time, FileInfo *added = nullptr, QString *errorMessage = nullptr);
    // Empties the card and starts its file counter again at 1 (a formatted card, or a second camera).
    void formatCard();

    QVector<RequestRecord> requestLog() const { return m_log; }
    void clearRequestLog() { m_log.clear(); }

    // Command-line options (without the program name); see helpText(). False with a message on
    // unknown options or bad values; helpRequested is set by --help.
    static bool parseArguments(const QStringList &arguments, Options &options, bool *helpRequested,
                               QString *errorMessage);
    static QString helpText();
    // The arguments that reproduce options, for starting the program; the password is left out
    // (it travels in GV_CAMERA_PASSWORD).
    static QStringList toArguments(const Options &options);
    static constexpr const char *PasswordVariable = "GV_CAMERA_PASSWORD";
    static constexpr const char *RtspPath = "/liveRTSP/av2";

signals:
    void requestHandled(const Gv::Simulators::CameraSimulator::RequestRecord &record);

private:
    HttpResponse handle(HttpRequest &request);
    HttpResponse answerCamera(const HttpRequest &request, RequestRecord &record);
    HttpResponse answerLogin(const HttpRequest &request, RequestRecord &record);
    HttpResponse answerConfig(const HttpRequest &request, RequestRecord &record);
    HttpResponse answerAlert(const HttpRequest &request, RequestRecord &record);
    HttpResponse answerFile(const HttpRequest &request, const QString &path, bool thumbnail, RequestRecord &record);
    HttpResponse answerAdmin(const HttpRequest &request);
    HttpResponse textReply(int status, const QString &reason, const QStringList &lines, RequestRecord &record);

    bool takeFault(Fault fault, const QString &target, RequestRecord &record);
    // A command without the session it needs, or one the reply-712 switch takes, is answered 712.
    bool refuseCommand(RequestRecord &record, HttpResponse *refusal);
    bool hasSession(const HttpRequest &request) const;
    QString lineEnd(const QString &target, RequestRecord &record);

    Options m_options;
    std::unique_ptr<CameraMedia> m_media;
    std::unique_ptr<CameraModel> m_model;
    std::unique_ptr<RtspTestServer> m_rtsp;
    HttpServer *m_server = nullptr;
    FaultSwitch m_faults[FaultCount];
    LoginMode m_loginMode = LoginMode::Required;
    QSet<QByteArray> m_sessions;
    QVector<RequestRecord> m_log;
    QElapsedTimer m_clock;
    int m_requests = 0;
    // The percent-decoded target of the request being answered, which fault switches match.
    QString m_currentTarget;
};

} // namespace Simulators
} // namespace Gv

Q_DECLARE_METATYPE(Gv::Simulators::CameraSimulator::RequestRecord)
