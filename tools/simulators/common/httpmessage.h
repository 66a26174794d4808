#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace Gv {
namespace Simulators {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it came off the wire. Small bodies are kept in memory, larger ones in a spool file.
struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent: path and query, percent-encoded
    QByteArray version;
    HeaderList headers; // names as sent, in order
    QByteArray body;
    std::shared_ptr<QTemporaryFile> spool;
    qint64 bodySize = 0;
    bool chunked = false;
    bool tls = false;
    quint64 connectionId = 0;
    quint16 localPort = 0;
    QDateTime receivedAt;

    // First header of that name, compared without regard to case; null when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QByteArray rawPath() const; // target up to '?'
    QByteArray rawQuery() const; // after '?', empty when none
    // The body for reading, from memory or the spool file; the caller owns it.
    std::unique_ptr<QIODevice> openBody() const;
    // The body bytes when at most limit bytes; otherwise the first limit bytes.
    QByteArray bodyHead(qint64 limit) const;
};

// What goes back. A body is either in memory or a range of a file streamed from disk.
struct HttpResponse
{
    int status = 200;
    HeaderList headers;
    QByteArray body;
    QString bodyFile;
    qint64 bodyFileSize = 0;

    // Faults: wait before answering; close without answering; send this many body bytes, then close.
    int delayMs = 0;
    bool drop = false;
    qint64 dropAfterBytes = -1;
    // No Content-Length: the body ends where the connection is closed.
    bool closeDelimited = false;
    // A slow body: this many bytes at a time, one piece per interval (0: as fast as the client reads).
    qint64 throttleBytes = 0;
    int throttleIntervalMs = 0;

    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    qint64 contentLength() const { return bodyFile.isEmpty() ? body.size() : bodyFileSize; }
    static QByteArray reasonPhrase(int status);
};

} // namespace Simulators
} // namespace Gv
