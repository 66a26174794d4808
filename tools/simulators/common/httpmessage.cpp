#include "httpmessage.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

namespace Gv {
namespace Simulators {

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (qstricmp(entry.first.constData(), name.constData()) == 0)
            return entry.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (qstricmp(entry.first.constData(), name.constData()) == 0)
            return true;
    }
    return false;
}

QByteArray HttpRequest::rawPath() const
{
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray HttpRequest::rawQuery() const
{
    const int query = target.indexOf('?');
    return query < 0 ? QByteArray() : target.mid(query + 1);
}

std::unique_ptr<QIODevice> HttpRequest::openBody() const
{
    if (spool) {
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
    if (!spool)
        return body.left(int(qMin<qint64>(limit, body.size())));
    QFile file(spool->fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers) {
        if (qstricmp(entry.first.constData(), name.constData()) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (qstricmp(entry.first.constData(), name.constData()) == 0)
            return entry.second;
    }
    return {};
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
        return "Status";
    }
}

} // namespace Simulators
} // namespace Gv
