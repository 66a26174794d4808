/*
 * Holds what the service's source files share while one request is answered: the state carried
 * from step to step, and helpers that build the answer. The context refers to the request,
 * collects its log record and keeps the parsed path, query and body beside it. XmlReply writes a
 * document piece by piece, and its bytes can then go to reply() as a body, while fileReply()
 * answers from a file on disk.
 */
#pragma once

// Shared by the service's source files only: the request being handled and the reply helpers.
#include "cloudservice.h"
#include "xmlbody.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamWriter>

namespace Gv {
namespace Simulators {

struct CloudService::Context
{
    // A reference, so the context must not outlive the request it was made for.
    HttpRequest &request;
    RequestRecord record;
    QString path;
    QString rel; // relative to the host's base
    QUrlQuery query;
    QString userName; // of the bearer token
    XmlBody body; // when the route has one
};

namespace CloudReplies {

const QString StorageBasePath = QStringLiteral("/queltoservice/");
const QByteArray XmlType = QByteArrayLiteral("application/xml; charset=utf-8");
const QByteArray JsonType = QByteArrayLiteral("application/json; charset=utf-8");
const QByteArray TextType = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray HostileListingContent = QByteArrayLiteral("hostile listing key\n");

// A reply document in the service's style: root with the schema-instance and default namespaces.
class XmlReply
{
public:
    // Leaves the root element open for the calls that follow. Attributes can only be written
    // straight after the start tag, so both namespaces go in here.
    XmlReply(const char *root, const QString &ns)
        : m_writer(&m_out)
    {
        m_writer.writeStartElement(QLatin1String(root));
        m_writer.writeAttribute(QStringLiteral("xmlns:i"), XmlNamespaces::SchemaInstance);
        m_writer.writeAttribute(QStringLiteral("xmlns"), ns);
    }
    XmlReply &text(const char *name, const QString &value)
    {
        m_writer.writeTextElement(QLatin1String(name), value);
        return *this;
    }
    XmlReply &start(const char *name)
    {
        m_writer.writeStartElement(QLatin1String(name));
        return *this;
    }
    XmlReply &end()
    {
        m_writer.writeEndElement();
        return *this;
    }
    // Closes every element still open, the root included, so call it once and last.
    QByteArray finish()
    {
        m_writer.writeEndDocument();
        return m_out;
    }

private:
    // Declared before the writer, which holds a pointer to it.
    QByteArray m_out;
    QXmlStreamWriter m_writer;
};

inline HttpResponse reply(int status, const QByteArray &contentType, const QByteArray &body)
{
    return HttpResponse::text(status, contentType, body);
}

// The size is taken as given and not compared with the file.
inline HttpResponse fileReply(const QString &file, qint64 size, const QByteArray &contentType)
{
    HttpResponse response;
    response.bodyFile = file;
    response.bodyFileSize = size;
    response.setHeader("Content-Type", contentType);
    return response;
}

inline QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// The C locale keeps day and month names English on any system. Converting to UTC first makes the
// fixed offset true: 14:00 at +02:00 gives 12:00:00 +0000.
inline QByteArray rfc2822(const QDateTime &utc)
{
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000";
}

// "a/b.txt" gives "b.txt", a key without a slash comes back whole, and "a/" gives an empty string.
inline QString lastSegment(const QString &key)
{
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? key : key.mid(slash + 1);
}

// Slashes are encoded too, "a/b" becoming "a%2Fb", so pass one segment at a time and not a whole
// path.
inline QString encodeSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace CloudReplies
} // namespace Simulators
} // namespace Gv
