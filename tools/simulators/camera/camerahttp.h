#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace Gv {
namespace Simulators {

// The little HTTP/1.1 the simulated camera speaks: request heads, byte ranges and response heads.
namespace Http {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request
{
    QByteArray method;
    QByteArray target; // as received: path and query, still percent-encoded
    QByteArray version;
    Headers headers;   // names in lower case

    QByteArray header(const QByteArray &lowerCaseName) const;
    // The path, percent-decoded as UTF-8.
    QString path() const;
    QUrlQuery query() const;
    bool keepAlive() const;
    // The value of one cookie, empty when it is not sent.
    QByteArray cookie(const QByteArray &name) const;
};

enum class Parse { Incomplete, Complete, Invalid, TooLarge };

// Takes one request (its head, and a body announced by Content-Length, which is dropped) from the
// front of buffer. Heads above 16 KiB and bodies above 1 MiB are refused.
Parse takeRequest(QByteArray &buffer, Request &request);

// A byte range, both ends included.
struct Range
{
    qint64 first = 0;
    qint64 last = 0;
};

enum class RangeAnswer { WholeBody, Partial, Unsatisfiable };

// Reads a Range header against a body of size bytes: one "bytes=" range, as "first-last", "first-"
// or "-suffix"; an end beyond the body is clamped to its last byte. A header that is missing,
// malformed or asks for several ranges gives the whole body.
RangeAnswer readRange(const QByteArray &header, qint64 size, Range *range);

QByteArray reasonPhrase(int status);
QByteArray responseHead(int status, const Headers &headers, qint64 contentLength, bool keepAlive);

} // namespace Http

} // namespace Simulators
} // namespace Gv
