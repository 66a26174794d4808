#pragma once

#include "httpmessage.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

namespace Gv {
namespace Simulators {

// What one server accepts of a request; more is refused with 431 or 413.
struct HttpLimits
{
    int maxHeadSize = 64 * 1024;
    qint64 maxBodySize = qint64(8) * 1024 * 1024 * 1024;
    // Bodies above HttpConnection::SpoolThreshold go to a spool file in this folder; empty: every body
    // stays in memory.
    QString spoolDir;
};

// One HTTP/1.1 connection: reads requests (Content-Length or chunked bodies, large ones spooled to
// disk), hands each to the handler and writes its response (large bodies streamed from disk, slow ones
// piece by piece). Requests on a kept-alive connection are answered one after the other.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(HttpRequest &)>;

    // Bodies above this size go to a spool file instead of memory, when the limits name a folder.
    static constexpr qint64 SpoolThreshold = 8 * 1024 * 1024;

    HttpConnection(QTcpSocket *socket, bool tls, quint64 id, const HttpLimits &limits, Handler handler,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    quint64 id() const { return m_id; }
    void close();

signals:
    void closed();

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Responding, Closed };

    void onReadyRead();
    void process();
    bool parseHead(const QByteArray &head);
    bool readFraming();
    bool appendBody(const char *data, qint64 size);
    void finishRequest();
    void sendError(int status, const QByteArray &message);
    void send(const HttpResponse &response);
    void onBytesWritten();
    bool writeBodyPiece(qint64 size);
    void pumpBody();
    void throttledStep();
    void bodyDone();
    void responseDone();
    void startNextRequest();

    QTcpSocket *m_socket;
    bool m_tls;
    quint64 m_id;
    HttpLimits m_limits;
    Handler m_handler;
    QByteArray m_in;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_remaining = 0;
    bool m_closeAfterResponse = false;

    // A body being sent: from a file streamed off disk, or from memory when it is sent slowly.
    bool m_sendingBody = false;
    QFile m_outFile;
    QByteArray m_outBuffer;
    int m_outOffset = 0;
    qint64 m_outRemaining = 0;
    qint64 m_throttleBytes = 0;
    int m_throttleIntervalMs = 0;
    bool m_dropAfterOut = false;
    bool m_stallAfterOut = false;
};

} // namespace Simulators
} // namespace Gv
