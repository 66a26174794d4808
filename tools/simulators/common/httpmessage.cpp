/*
 * Reads the parts of a received request and builds the response to it. Headers stay one ordered
 * list, and the lookups of both message types rest on headerIndex(). Path, query, cookies and
 * credentials are worked out from the raw request at each call, with nothing cached. The body
 * comes from memory or from the spool file, depending on where HttpConnection put it. applyRange()
 * needs the full body in place first, because it cuts that body and overwrites the status.
 */
#include "httpmessage.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

namespace Gv {
namespace Simulators {

namespace {

// 1*DIGIT, nothing else: no sign, no blanks.
bool readDigits(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    // Too many digits for qint64 make ok false; applyRange() then ignores the header as malformed.
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

int headerIndex(const HeaderList &headers, const QByteArray &name)
{
    for (int i = 0; i < headers.size(); ++i) {
        if (qstricmp(headers.at(i).first.constData(), name.constData()) == 0)
            return i;
    }
    return -1;
}

QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    const int index = headerIndex(headers, name);
    return index < 0 ? QByteArray() : headers.at(index).second;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    // Goes by position, not by value, so a header sent with an empty value counts as present.
    return headerIndex(headers, name) >= 0;
}

QByteArray HttpRequest::rawPath() const
{
    // The first question mark separates: "/a?x=1?y" has the path "/a" and the query "x=1?y".
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray HttpRequest::rawQuery() const
{
    const int query = target.indexOf('?');
    return query < 0 ? QByteArray() : target.mid(query + 1);
}

QString HttpRequest::path() const
{
    // Decoded only after the query is cut off, so "/a%3Fb?c" gives "/a?b". An encoded slash can no
    // longer be told from a real one here; rawPath() keeps the difference.
    return QUrl::fromPercentEncoding(rawPath());
}

QUrlQuery HttpRequest::query() const
{
    // Passed on still encoded, so that "%26" inside a value is not taken for a separator between
    // items.
    return QUrlQuery(QString::fromUtf8(rawQuery()));
}

// Searches all Cookie headers in order and returns the first match; names are compared with regard
// to case.
QByteArray HttpRequest::cookie(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (qstricmp(entry.first.constData(), "Cookie") != 0)
            continue;
        for (const QByteArray &piece : entry.second.split(';')) {
            const int equals = piece.indexOf('=');
            // A piece without a name or an equals sign is skipped. The value starts after the
            // first equals sign, so "a=b=c" gives "b=c".
            if (equals > 0 && piece.left(equals).trimmed() == name)
                return piece.mid(equals + 1).trimmed();
        }
    }
    return {};
}

// Fills the result in stages: a header of another scheme, or a Basic one that cannot be decoded,
// still reports present and scheme but leaves basic false.
HttpAuthorization HttpRequest::authorization() const
{
    HttpAuthorization result;
    const QByteArray value = header("Authorization");
    if (value.isNull())
        return result;
    result.present = true;
    const int blank = value.indexOf(' ');
    result.scheme = QString::fromLatin1(blank < 0 ? value : value.left(blank));
    if (blank < 0 || result.scheme.compare(QLatin1String("Basic"), Qt::CaseInsensitive) != 0)
        return result;
    // With this option a character outside the Base64 alphabet makes the decoding fail; the
    // default would skip it.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.mid(blank + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // The first colon ends the user name, so "user:pa:ss" has the password "pa:ss".
    const int colon = decoded.decoded.indexOf(':');
    if (!decoded || colon < 0)
        return result;
    result.basic = true;
    result.user = QString::fromUtf8(decoded.decoded.left(colon));
    result.password = QString::fromUtf8(decoded.decoded.mid(colon + 1));
    return result;
}

std::unique_ptr<QIODevice> HttpRequest::openBody() const
{
    if (spool) {
        // A separate QFile has its own read position, so several readers do not disturb each other
        // or the spool object. The result is null when the file cannot be opened, which callers
        // have to check.
        auto file = std::make_unique<QFile>(spool->fileName());
        if (!file->open(QIODevice::ReadOnly))
            return nullptr;
        return file;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QByteArray HttpRequest::bodyHead(qint64 limit) const
{
    // The smaller value is chosen as qint64 before the cast, so a limit above the int range is not
    // cut to a wrong number.
    if (!spool)
        return body.left(int(qMin<qint64>(limit, body.size())));
    QFile file(spool->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

HttpResponse HttpResponse::text(int status, const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    if (!contentType.isEmpty())
        response.setHeader("Content-Type", contentType);
    return response;
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Replaces the first header of that name, keeping its place and spelling; a new name goes to
    // the end.
    const int index = headerIndex(headers, name);
    if (index < 0)
        headers.append({name, value});
    else
        headers[index].second = value;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

// For a body of 10 bytes, "bytes=2-5" gives 206, "bytes 2-5/10" and 4 bytes. "bytes=5-2" is
// malformed and changes nothing.
void HttpResponse::applyRange(const QByteArray &rangeHeader)
{
    const QByteArray text = rangeHeader.trimmed();
    if (!text.startsWith("bytes="))
        return;
    const QByteArray spec = text.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    if (dash < 0 || spec.contains(','))
        return;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    const qint64 size = body.size();
    qint64 first = 0;
    // Stays in force for "first-" and "-suffix", which both run to the last byte.
    qint64 last = size - 1;
    bool satisfiable = true;
    if (firstText.isEmpty()) {
        qint64 suffix = 0;
        if (!readDigits(lastText, &suffix))
            return;
        satisfiable = suffix > 0 && size > 0;
        // Of 10 bytes, "-3" starts at 7; "-20" would start at -10 and is raised to 0, which
        // returns the whole body as 206. "-0" cannot be satisfied.
        first = qMax<qint64>(0, size - suffix);
    } else {
        if (!readDigits(firstText, &first))
            return;
        if (!lastText.isEmpty()) {
            qint64 asked = 0;
            if (!readDigits(lastText, &asked) || asked < first)
                return;
            // With 10 bytes, "8-100" ends at 9.
            last = qMin(asked, size - 1);
        }
        // An empty body satisfies no range, not even "0-".
        satisfiable = first < size;
    }
    if (!satisfiable) {
        status = 416;
        setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        body.clear();
        return;
    }
    status = 206;
    setHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                   + QByteArray::number(size));
    // Both ends are included, hence the one added: 2 to 5 is 4 bytes.
    body = body.mid(int(first), int(last - first + 1));
}

QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // Gives a status that is not listed some text, so the status line still has all its parts.
        return "Status";
    }
}

} // namespace Simulators
} // namespace Gv
