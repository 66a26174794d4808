/*
 * Assembles requests for two targets: web requests carry a bearer token, service requests an HMAC
 * signature. An initialize call clears what the last request left, the chained calls collect
 * method, parameters and headers, and the conversion to QNetworkRequest builds the URL and signs
 * last. Login data, base URLs and the time offset outlive a request. Client data must be set
 * before the initialize call, because the client id header is filled there while the signature
 * reads the members at conversion.
 */
#include "networkrequestbuilder.h"

#include "cloudhosts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QUrl>
#include <QUuid>

namespace Quelto {
namespace Web {

namespace {

const char XmlContentType[] = "application/xml; charset=UTF-8";
const char DefaultAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const char ClientIdHeader[] = "X-QueltoService-ClientId";
const char MessageTokenHeader[] = "X-QueltoService-MessageToken";

// The storage service checks the signature against the decoded request path, so every character
// that a URL would read as something else than a path character travels escaped: the path on the
// wire then decodes to exactly the signed text.
QString escapedServicePath(const QString &path)
{
    // The percent sign goes first: replaced last, it would turn the "%3F" of a question mark into
    // "%253F". The path "a?b%" becomes "a%3Fb%25".
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25"));
    escaped.replace(QLatin1Char('?'), QLatin1String("%3F"));
    escaped.replace(QLatin1Char('#'), QLatin1String("%23"));
    return escaped;
}

} // namespace

NetworkRequestBuilder::NetworkRequestBuilder(const QByteArray &clientId, const QByteArray &secretKey)
    : m_clientId(clientId)
    , m_secretKey(secretKey)
{
    initQueltoWebURL();
    initQueltoServiceURL();
}

NetworkRequestBuilder::~NetworkRequestBuilder() = default;

void NetworkRequestBuilder::initQueltoWebURL()
{
    m_webUrl = CloudHosts::webBaseUrl();
}

void NetworkRequestBuilder::initQueltoServiceURL()
{
    m_serviceUrl = CloudHosts::serviceBaseUrl();
}

// Holds for all later service requests; neither init nor clearLoginData restores the default.
void NetworkRequestBuilder::setQueltoServiceUrl(const QString &url)
{
    m_serviceUrl = url;
}

// Added to the local clock for the Date header: with 90, a local 10:00:00 is sent as 10:01:30.
void NetworkRequestBuilder::setServerTimeOffset(qint64 seconds)
{
    m_serverTimeOffset = seconds;
}

void NetworkRequestBuilder::setBearerToken(const QString &token)
{
    m_bearerToken = token;
}

void NetworkRequestBuilder::setClientData(const QString &clientId, const QString &secretKey)
{
    m_clientId = clientId.toUtf8();
    m_secretKey = secretKey.toUtf8();
}

// The client id falls back to the default instead of becoming empty. Base URLs and time offset
// stay.
void NetworkRequestBuilder::clearLoginData()
{
    m_bearerToken.clear();
    m_clientId = QByteArray(DefaultClientId);
    m_secretKey.clear();
}

void NetworkRequestBuilder::init()
{
    m_request = QNetworkRequest();
    m_path.clear();
    m_knownHeaders.clear();
    m_rawHeaders.clear();
    m_params.clear();
    m_date.clear();
    m_method = RequestMethodGet;
    m_withAuth = false;
    // Blanks are removed from the name only: "My App" in version 2.1 gives "MyApp / 2.1". It must
    // be set before withUserAgentHeader copies it.
    m_userAgent = QCoreApplication::applicationName().remove(QLatin1Char(' ')) + QLatin1String(" / ")
        + QCoreApplication::applicationVersion();
}

NetworkRequestBuilder &NetworkRequestBuilder::initializeRequest(bool webRequest, const QString &path)
{
    // Comes first, since it would clear a path set before it.
    init();
    m_path = path;
    m_isWebRequest = webRequest;
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::initializeWebRequest(const QString &path)
{
    return initializeRequest(true, path).withUserAgentHeader().withContentTypeHeader().withClientIdHeader();
}

NetworkRequestBuilder &NetworkRequestBuilder::initializeServiceRequest(const QString &path)
{
    initializeRequest(false, path).withUserAgentHeader().withContentTypeHeader().withClientIdHeader().withAcceptHeader();
    // Date and message token are taken once per request; a re-send repeats them.
    m_date = getCurrentTimeUtc();
    // The signature reads m_date again at conversion, so header and signed text carry the same
    // bytes. A second look at the clock could differ by a second and break the match.
    m_rawHeaders.insert(QByteArrayLiteral("Date"), m_date);
    // The text includes the braces of the UUID, in the header as in the signed text.
    m_messageToken = QUuid::createUuid().toByteArray();
    m_rawHeaders.insert(QByteArray(MessageTokenHeader), m_messageToken);
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::usingMethod(RequestMethod method)
{
    m_method = method;
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::withAuthHeader()
{
    // Only noted here, because the method may still change; the header is computed at conversion.
    m_withAuth = true;
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::withParam(const QString &name, const QString &value)
{
    // Only the value is encoded, so the name must already suit a URL: "a&b c" is sent as
    // "a%26b%20c". Parameters keep the order of the calls.
    m_params.append(name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::withHeader(const QString &name, const QString &value)
{
    m_rawHeaders.insert(name.toUtf8(), value.toUtf8());
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::withHeader(QNetworkRequest::KnownHeaders header, const QString &value)
{
    m_knownHeaders.insert(header, value);
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::withUserAgentHeader()
{
    return withHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
}

NetworkRequestBuilder &NetworkRequestBuilder::withContentTypeHeader(const QByteArray &contentType)
{
    // Null stands for the XML default; an empty type that is not null is passed on as empty.
    const QString type = contentType.isNull() ? QString::fromLatin1(XmlContentType)
                                              : QString::fromUtf8(contentType.constData());
    return withHeader(QNetworkRequest::ContentTypeHeader, type);
}

NetworkRequestBuilder &NetworkRequestBuilder::withAcceptHeader(const QString &accept)
{
    m_rawHeaders.insert(QByteArrayLiteral("Accept"), accept.isEmpty() ? QByteArray(DefaultAccept) : accept.toUtf8());
    return *this;
}

NetworkRequestBuilder &NetworkRequestBuilder::withClientIdHeader()
{
    m_rawHeaders.insert(QByteArray(ClientIdHeader), m_clientId);
    return *this;
}

QByteArray NetworkRequestBuilder::getCurrentTimeUtc() const
{
    return httpDate(QDateTime::currentDateTimeUtc().addSecs(m_serverTimeOffset));
}

QByteArray NetworkRequestBuilder::httpDate(const QDateTime &utc)
{
    // The English locale keeps day and month names independent of the user's language, as HTTP
    // dates require. The value is converted to UTC first, which makes the fixed "GMT" true.
    return QLocale(QLocale::English).toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toUtf8()
        + " GMT";
}

void NetworkRequestBuilder::appendParams(QString &url)
{
    if (m_params.isEmpty())
        return;
    url += QLatin1Char('?') + m_params.join(QLatin1Char('&'));
}

void NetworkRequestBuilder::appendKnownHeaders()
{
    for (auto it = m_knownHeaders.cbegin(); it != m_knownHeaders.cend(); ++it)
        m_request.setHeader(it.key(), QVariant(it.value()));
}

void NetworkRequestBuilder::appendRawHeaders()
{
    for (auto it = m_rawHeaders.cbegin(); it != m_rawHeaders.cend(); ++it)
        m_request.setRawHeader(it.key(), it.value());
}

QByteArray NetworkRequestBuilder::methodText(RequestMethod method)
{
    static const QHash<int, QByteArray> texts = {
        {RequestMethodGet, QByteArrayLiteral("GET")},
        {RequestMethodPost, QByteArrayLiteral("POST")},
        {RequestMethodPut, QByteArrayLiteral("PUT")},
    };
    return texts.value(method);
}

QByteArray NetworkRequestBuilder::textToSign(RequestMethod method, const QByteArray &date, const QByteArray &messageToken,
                                             const QByteArray &clientId, const QString &path)
{
    // Five parts joined by line feeds, with none at the end: method, date, token, client id and
    // path. The path is the unescaped one, without base URL or parameters. Changing the order or a
    // separator changes every signature.
    return methodText(method) + '\n' + date + '\n' + messageToken + '\n' + clientId + '\n' + path.toUtf8();
}

void NetworkRequestBuilder::buildAndAppendAuthHeader()
{
    QByteArray value;
    if (m_isWebRequest) {
        value = "Bearer " + m_bearerToken.toUtf8();
    } else {
        // Uses the current method and client id, but the date and token taken by
        // initializeServiceRequest.
        const QByteArray text = textToSign(m_method, m_date, m_messageToken, m_clientId, m_path);
        value = "QueltoService " + hmacSha256Base64(m_secretKey, text);
    }
    m_request.setRawHeader(QByteArrayLiteral("Authorization"), value);
}

NetworkRequestBuilder::operator QNetworkRequest()
{
    // Parameters are appended after the escaping, or the question mark that starts them would be
    // escaped too. A web path is used as given.
    QString url = m_isWebRequest ? QString(m_webUrl + m_path) : QString(m_serviceUrl + escapedServicePath(m_path));
    appendParams(url);
    // Starts from an empty request each time, so a second conversion does not build on the first.
    m_request = QNetworkRequest(QUrl(url, QUrl::TolerantMode));
    appendKnownHeaders();
    appendRawHeaders();
    // Comes after the raw headers, so it replaces an Authorization value given through withHeader.
    if (m_withAuth)
        buildAndAppendAuthHeader();
    return m_request;
}

QByteArray NetworkRequestBuilder::hmacSha256Base64(const QByteArray &key, const QByteArray &message)
{
    const int blockSize = 64;
    // HMAC needs a key of exactly one block. A 100-byte key is hashed to 32 bytes and padded with
    // 32 zeros, a 20-byte key gets 44 zeros, and one of 64 bytes is used unchanged.
    QByteArray blockKey = key.size() > blockSize ? QCryptographicHash::hash(key, QCryptographicHash::Sha256) : key;
    blockKey.append(QByteArray(blockSize - blockKey.size(), '\0'));
    QByteArray innerPad(blockSize, '\0');
    QByteArray outerPad(blockSize, '\0');
    for (int i = 0; i < blockSize; ++i) {
        innerPad[i] = static_cast<char>(blockKey.at(i) ^ 0x36);
        outerPad[i] = static_cast<char>(blockKey.at(i) ^ 0x5c);
    }
    // The inner hash covers the message, the outer one only the 32-byte digest; both use the same
    // key with different pads. The Base64 result has 44 characters.
    const QByteArray inner = QCryptographicHash::hash(innerPad + message, QCryptographicHash::Sha256);
    return QCryptographicHash::hash(outerPad + inner, QCryptographicHash::Sha256).toBase64();
}

} // namespace Web
} // namespace Quelto
