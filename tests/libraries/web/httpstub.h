#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>

namespace GvTest {

struct HttpRequest
{
    QByteArray method;
    QByteArray target;      // as sent: path and query, encoded
    QByteArray path;        // target without the query, encoded
    QByteArray query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive); null when there is none.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The path decoded, without the leading part given.
    QString decodedPath(const QString &stripPrefix = QString()) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;         // answer after this long
    bool drop = false;       // close the connection without an answer
    int sendBodyBytes = -1;  // announce the whole body but send only this many bytes, then close
    int chunkDelayMs = 0;    // send the body in two halves with this pause between them
    bool omitContentLength = false;  // no length: the body ends when the connection closes

    static HttpResponse ok(const QByteArray &body) { HttpResponse r; r.body = body; return r; }
    static HttpResponse withStatus(int code, const QByteArray &body = QByteArray()) { HttpResponse r; r.status = code; r.body = body; return r; }
};

// A scripted HTTP/1.1 server on 127.0.0.1 for tests: every request is recorded and answered by the
// handler (or the queue of scripted answers, first). With TLS it serves a certificate made for the
// run, which caCertificate() returns for the client's trust.
class HttpStub : public QTcpServer
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &request)>;

    explicit HttpStub(bool tls = false, QObject *parent = nullptr);
    ~HttpStub() override;

    bool start();
    QString baseUrl() const;
    void setHandler(const Handler &handler) { m_handler = handler; }
    void enqueue(const HttpResponse &response) { m_queue.append(response); }
    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    void clearRequests() { m_requests.clear(); }

    // The certificate of this run's TLS server; empty when it could not be made (openssl missing).
    static QSslCertificate caCertificate();
    // Adds the certificate to the process's default TLS configuration.
    static bool trustCertificate();

Q_SIGNALS:
    void requestReceived(const GvTest::HttpRequest &request);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);

    bool m_tls;
    Handler m_handler;
    QList<HttpResponse> m_queue;
    QList<HttpRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QSet<QTcpSocket *> m_answered;
};

} // namespace GvTest

Q_DECLARE_METATYPE(GvTest::HttpResponse)
Q_DECLARE_METATYPE(GvTest::HttpRequest)
