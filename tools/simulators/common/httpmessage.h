#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <memory>

class QTemporaryFile;

namespace Gv {
namespace Simulators {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Where the first header of that name is, compared without regard to case; -1 when absent.
int headerIndex(const HeaderList &headers, const QByteArray &name);
// Its value; null when absent.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name);

// What an "Authorization" header holds. Only a Basic header of Base64 "user:password" is readable.
struct HttpAuthorization
{
    bool present = false; // the header came
    QString scheme; // its first word as sent ("Basic"); empty for an empty header
    bool basic = false; // a readable Basic header: user and password are set
    QString user;
    QString password;
};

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
    QHostAddress peerAddress;
    QDateTime receivedAt;

    // First header of that name, compared without regard to case; null when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QByteArray rawPath() const; // target up to '?'
    QByteArray rawQuery() const; // after '?', empty when none
    QString path() const; // rawPath() percent-decoded as UTF-8
    QUrlQuery query() const;
    // The value of one cookie of the Cookie headers; empty when it was not sent.
    QByteArray cookie(const QByteArray &name) const;
    HttpAuthorization authorization() const;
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

    // Faults: wait before answering; close without answering; never answer (the connection stays open
    // until the client closes it, later requests on it stay unread); send this many body bytes, then
    // close; send this many body bytes, then nothing more, with the connection left open (a lost link).
    int delayMs = 0;
    bool drop = false;
    bool hang = false;
    qint64 dropAfterBytes = -1;
    qint64 stallAfterBytes = -1;
    // No Content-Length: the body ends where the connection is closed.
    bool closeDelimited = false;
    // A slow body: this many bytes at a time, one piece per interval (0: as fast as the client reads);
    // with throttleLeadingPause the first piece too waits one interval.
    qint64 throttleBytes = 0;
    int throttleIntervalMs = 0;
    bool throttleLeadingPause = false;

    // A body in memory with its Content-Type (none when empty).
    static HttpResponse text(int status, const QByteArray &contentType, const QByteArray &body);

    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    qint64 contentLength() const { return bodyFile.isEmpty() ? body.size() : bodyFileSize; }
    // Answers a Range header against the body in memory: one "bytes=" range, as "first-last", "first-"
    // or "-suffix", gives 206 with Content-Range and that part (an end beyond the body is clamped to
    // its last byte); a start beyond the end gives 416 and no body. A header that is missing, malformed
    // or asks for several ranges leaves the whole body and the status.
    void applyRange(const QByteArray &rangeHeader);
    static QByteArray reasonPhrase(int status);
};

} // namespace Simulators
} // namespace Gv
