#pragma once

#include "encoderboardoptions.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

namespace Gv {
namespace Simulators {

class BoardStream;
class HttpServer;
struct HttpRequest;
struct HttpResponse;
class EncoderOverlay;

// The encoder boards of the inspection systems, on loopback, for tests and manual runs:
//
// - the JSON board (192.168.16.254:5002): GET /api/version, GET and PUT /api/1/videostream/settings
//   (a PUT restarts its stream, rtsp://192.168.16.254:9001/stream, at the new size and rate) and
//   POST /api/1/videooverlay (text and picture objects under handles);
// - the CGI board (192.168.16.1:80) behind HTTP Basic authentication: the firmware page
//   /index_multi.asp, the settings page /asp-get/fwvmdget.asp?FwModId=0 and the settings form
//   POST /cgi-bin/admin/fwvmdset.cgi (which restarts rtsp://192.168.16.1/cam0_0);
// - admin routes on a port of their own (see README.md): state, request log, fault switches.
//
// Every request either board receives is logged; the log and the state are readable in process
// or through the admin routes. Lives on the thread that created it; the streams run threads of
// their own.
//
//     Gv::Simulators::EncoderBoardSimulator board;
//     if (!board.start(&error)) ...
//     qputenv("GV_PEER_MAP", board.peerMap().toUtf8());
class EncoderBoardSimulator : public QObject
{
    Q_OBJECT

public:
    // The boards' fixed addresses, as the tablet knows them.
    static const char JsonBoardAddress[];       // "192.168.16.254:5002"
    static const char JsonStreamAddress[];      // "192.168.16.254:9001"
    static const char CgiBoardAddress[];        // "192.168.16.1:80"
    static const char CgiStreamAddress[];       // "192.168.16.1:554"

    explicit EncoderBoardSimulator(QObject *parent = nullptr);
    explicit EncoderBoardSimulator(const EncoderBoardOptions &options, QObject *parent = nullptr);
    ~EncoderBoardSimulator() override;

    // Listens on every port and starts the streams; false with a message when a port or a stream
    // cannot be had.
    bool start(QString *errorMessage = nullptr);
    void stop();
    bool isRunning() const { return m_running; }

    const EncoderBoardOptions &options() const { return m_options; }
    quint16 jsonPort() const;
    quint16 cgiPort() const;
    quint16 adminPort() const;
    // "rtsp://127.0.0.1:<port>/stream" and ".../cam0_0"; empty without streams.
    QString jsonStreamUrl() const;
    QString cgiStreamUrl() const;
    // The GV_PEER_MAP entries that lead the fixed addresses of the boards and streams here.
    QString peerMap() const;
    // What the program prints once it listens, one line each (the last is "GV_PEER_MAP=...").
    QStringList listeningLines() const;

    // The whole state: {"json": {...}, "cgi": {...}} (see README.md).
    QJsonObject state() const;
    // Every request received, oldest first (see README.md for the fields).
    QJsonArray requestLog() const { return m_log; }
    void clearRequestLog();

    QString jsonMode() const { return m_jsonMode; }
    QString cgiMode() const;
    EncoderOverlay &overlay() { return *m_overlay; }
    BoardStream *jsonStream() const { return m_jsonStream; }
    BoardStream *cgiStream() const { return m_cgiStream; }

    EncoderBoardFaults faults(EncoderBoardKind board) const;
    void setFaults(EncoderBoardKind board, const EncoderBoardFaults &faults);
    CgiAccept cgiAccept() const { return m_options.cgiAccept; }
    void setCgiAccept(CgiAccept accept) { m_options.cgiAccept = accept; }

signals:
    // A request was received and logged (before its answer went out).
    void requestLogged(const QJsonObject &entry);

private:
    HttpResponse handleJson(HttpRequest &request);
    HttpResponse handleCgi(HttpRequest &request);
    HttpResponse handleAdmin(HttpRequest &request);
    // Logs the request, then answers it as the board's faults say.
    HttpResponse deliver(QJsonObject entry, HttpResponse response, const EncoderBoardFaults &faults);
    QJsonObject jsonState() const;
    QJsonObject cgiState() const;
    void restartStream(BoardStream *stream, const QString &mode, const EncoderBoardFaults &faults);

    EncoderBoardOptions m_options;
    bool m_running = false;
    QElapsedTimer m_clock;
    HttpServer *m_jsonServer = nullptr;
    HttpServer *m_cgiServer = nullptr;
    HttpServer *m_adminServer = nullptr;
    BoardStream *m_jsonStream = nullptr;
    BoardStream *m_cgiStream = nullptr;
    std::unique_ptr<EncoderOverlay> m_overlay;
    QString m_jsonMode;
    int m_cgiFrameRateCode = -1;
    int m_cgiImageSizeCode = -1;
    QJsonArray m_log;
    int m_nextSequence = 1;
};

} // namespace Simulators
} // namespace Gv
