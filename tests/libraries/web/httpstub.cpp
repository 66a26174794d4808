#include "httpstub.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace GvTest {

namespace {

struct TlsMaterial
{
    QSslCertificate certificate;
    QSslKey key;
};

// One throw-away certificate for 127.0.0.1 per test process.
const TlsMaterial &tlsMaterial()
{
    static const TlsMaterial material = [] {
        TlsMaterial made;
        QTemporaryDir dir;
        if (!dir.isValid())
            return made;
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("basicConstraints=critical,CA:TRUE")});
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            return made;
        QFile keyFile(keyPath);
        QFile certFile(certPath);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return made;
        made.key = QSslKey(keyFile.readAll(), QSsl::Ec);
        made.certificate = QSslCertificate(certFile.readAll());
        return made;
    }();
    return material;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequest::decodedPath(const QString &stripPrefix) const
{
    QString decoded = QUrl::fromPercentEncoding(path);
    if (!stripPrefix.isEmpty() && decoded.startsWith(stripPrefix))
        decoded.remove(0, stripPrefix.size());
    return decoded;
}

HttpStub::HttpStub(bool tls, QObject *parent)
    : QTcpServer(parent)
    , m_tls(tls)
{
}

HttpStub::~HttpStub() = default;

QSslCertificate HttpStub::caCertificate()
{
    return tlsMaterial().certificate;
}

bool HttpStub::trustCertificate()
{
    const QSslCertificate certificate = caCertificate();
    if (certificate.isNull())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    if (!authorities.contains(certificate)) {
        authorities.append(certificate);
        configuration.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    return true;
}

bool HttpStub::start()
{
    if (m_tls && tlsMaterial().certificate.isNull())
        return false;
    return listen(QHostAddress::LocalHost, 0);
}

QString HttpStub::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(serverPort());
}

void HttpStub::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(socketDescriptor)) {
            delete ssl;
            return;
        }
        ssl->setLocalCertificate(tlsMaterial().certificate);
        ssl->setPrivateKey(tlsMaterial().key);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        m_answered.remove(socket);
        socket->deleteLater();
    });
}

void HttpStub::readFrom(QTcpSocket *socket)
{
    // Every answer closes its connection: what a client still sends on it is not read.
    if (m_answered.contains(socket)) {
        socket->readAll();
        return;
    }
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const int queryStart = request.target.indexOf('?');
        request.path = queryStart < 0 ? request.target : request.target.left(queryStart);
        request.query = queryStart < 0 ? QByteArray() : request.target.mid(queryStart + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const int length = request.header("Content-Length").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        emit requestReceived(request);
        m_answered.insert(socket);
        answer(socket, request);
        return;
    }
}

void HttpStub::answer(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response;
    if (!m_queue.isEmpty())
        response = m_queue.takeFirst();
    else if (m_handler)
        response = m_handler(request);
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, response] {
        if (!guarded)
            return;
        if (response.drop) {
            guarded->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.omitContentLength)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto &h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        guarded->write(head);
        if (response.sendBodyBytes >= 0) {
            // The connection ends before the announced length is through.
            guarded->write(response.body.left(response.sendBodyBytes));
            guarded->disconnectFromHost();
            return;
        }
        if (response.chunkDelayMs > 0) {
            const int half = response.body.size() / 2;
            guarded->write(response.body.left(half));
            guarded->flush();
            QTimer::singleShot(response.chunkDelayMs, guarded, [guarded, response, half] {
                if (!guarded)
                    return;
                guarded->write(response.body.mid(half));
                guarded->disconnectFromHost();
            });
            return;
        }
        guarded->write(response.body);
        guarded->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

} // namespace GvTest
