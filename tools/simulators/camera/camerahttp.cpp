/*
 * Turns raw bytes from a connection into requests and builds the heads of the answers. takeRequest
 * is meant to be called on a growing buffer: it either cuts one whole request off the front or
 * says why it cannot yet, or will not, do so. The Request methods then read the stored target and
 * headers on demand, without caching. readRange and responseHead work apart from that, on plain
 * values, and nothing here keeps state between calls.
 */
#include "camerahttp.h"

#include <QUrl>

namespace Gv {
namespace Simulators {
namespace Http {

namespace {

constexpr int MaxHeadBytes = 16 * 1024;
constexpr qint64 MaxBodyBytes = 1024 * 1024;

// Accepts visible ASCII only, 0x21 to 0x7e. Bytes above 127 fail either way: where char is signed
// they are negative and caught by the first test, where it is unsigned by the second.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c <= ' ' || c >= 127)
            return false;
    }
    return true;
}

// The digit check comes first because toLongLong alone would also take a sign or surrounding
// spaces. A number too large for 64 bits passes that check and is refused through ok.
bool readNumber(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

QByteArray Request::header(const QByteArray &lowerCaseName) const
{
    for (const auto &entry : headers) {
        if (entry.first == lowerCaseName)
            return entry.second;
    }
    return QByteArray();
}

QString Request::path() const
{
    const int question = target.indexOf('?');
    return QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
}

QUrlQuery Request::query() const
{
    const int question = target.indexOf('?');
    if (question < 0)
        return QUrlQuery();
    return QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
}

bool Request::keepAlive() const
{
    const QByteArray connection = header("connection").toLower();
    // HTTP/1.0 closes unless asked to stay open, later versions stay open unless asked to close. A
    // missing header reads as empty, which gives each version its default.
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

QByteArray Request::cookie(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first != "cookie")
            continue;
        for (const QByteArray &piece : entry.second.split(';')) {
            // Splits at the first '=' only, so a value may hold more of them: "a=b=c" gives "b=c"
            // for "a". A piece without a name is skipped.
            const int equals = piece.indexOf('=');
            if (equals > 0 && piece.left(equals).trimmed() == name)
                return piece.mid(equals + 1).trimmed();
        }
    }
    return QByteArray();
}

// Unless the result is Complete, request is untouched and buffer loses at most its leading empty
// lines. After Incomplete, call again with more bytes appended; the head is then parsed anew.
Parse takeRequest(QByteArray &buffer, Request &request)
{
    // Empty lines before a request are allowed (RFC 7230, 3.5).
    while (buffer.startsWith("\r\n"))
        buffer.remove(0, 2);
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return buffer.size() > MaxHeadBytes ? Parse::TooLarge : Parse::Incomplete;
    if (end > MaxHeadBytes)
        return Parse::TooLarge;

    // Splitting at '\n' leaves a '\r' at the end of the lines, which the trimmed() calls below
    // remove.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !requestLine.at(1).startsWith('/')
        || !requestLine.at(2).startsWith("HTTP/1."))
        return Parse::Invalid;
    for (char c : requestLine.at(1)) {
        if (c <= ' ' || c >= 127)
            return Parse::Invalid;
    }

    Request parsed;
    parsed.method = requestLine.at(0);
    parsed.target = requestLine.at(1);
    parsed.version = requestLine.at(2);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)))
            return Parse::Invalid;
        parsed.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    // Only Content-Length can tell where a body ends here, so a request with a transfer encoding
    // is refused rather than its body being read as the next request.
    if (!parsed.header("transfer-encoding").isEmpty())
        return Parse::Invalid;

    qint64 bodyBytes = 0;
    const QByteArray length = parsed.header("content-length");
    if (!length.isEmpty() && !readNumber(length, &bodyBytes))
        return Parse::Invalid;
    if (bodyBytes > MaxBodyBytes)
        return Parse::TooLarge;
    // The 4 is the blank line's "\r\n\r\n". With end at 100 and a body of 20 bytes, total is 124;
    // bytes after that stay in buffer for the next call.
    const qint64 total = end + 4 + bodyBytes;
    if (buffer.size() < total)
        return Parse::Incomplete;
    buffer.remove(0, int(total));
    request = parsed;
    return Parse::Complete;
}

// Writes to range only when the answer is Partial.
RangeAnswer readRange(const QByteArray &header, qint64 size, Range *range)
{
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes="))
        return RangeAnswer::WholeBody;
    const QByteArray spec = text.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    if (dash < 0 || spec.contains(','))
        return RangeAnswer::WholeBody;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    qint64 first = 0;
    qint64 last = 0;
    if (firstText.isEmpty()) {
        qint64 suffix = 0;
        if (!readNumber(lastText, &suffix))
            return RangeAnswer::WholeBody;
        if (suffix == 0 || size == 0)
            return RangeAnswer::Unsatisfiable;
        // With size 1000, "-300" gives 700 to 999, and "-5000" is held at 0 and gives the whole 0
        // to 999.
        first = qMax<qint64>(0, size - suffix);
        last = size - 1;
    } else {
        if (!readNumber(firstText, &first))
            return RangeAnswer::WholeBody;
        if (lastText.isEmpty()) {
            last = size - 1;
        } else {
            if (!readNumber(lastText, &last) || last < first)
                return RangeAnswer::WholeBody;
            last = qMin(last, size - 1);
        }
        // This also covers an empty body: with size 0 any first is refused, so the last of -1
        // worked out above does not get out.
        if (first >= size)
            return RangeAnswer::Unsatisfiable;
    }
    range->first = first;
    range->last = last;
    return RangeAnswer::Partial;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Unknown";
    }
}

QByteArray responseHead(int status, const Headers &headers, qint64 contentLength, bool keepAlive)
{
    // Content-Length and Connection are added here, so headers should not carry them as well.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Server: gv-camera-sim\r\n";
    for (const auto &entry : headers)
        head += entry.first + ": " + entry.second + "\r\n";
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

} // namespace Http
} // namespace Simulators
} // namespace Gv
