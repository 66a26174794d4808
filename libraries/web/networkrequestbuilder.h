#pragma once

#include "qzqueltoweb_global.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

namespace Quelto {
namespace Web {

// The method named in a storage-service signature; the HTTP verb itself is chosen by the sender.
enum RequestMethod {
    RequestMethodGet = 0,
    RequestMethodPost = 1,
    RequestMethodPut = 2,
};

// Turns a route plus headers, query parameters and authorisation into a request for the web host
// (bearer token) or the storage service (HMAC-SHA256 signature). It also keeps the login material:
// bearer token, client id, secret key, the storage-service base and the server clock's offset, all of
// which survive init(). A copy carries the whole state. Not thread-safe.
class QZQUELTOWEB_EXPORT NetworkRequestBuilder
{
public:
    static constexpr const char *DefaultClientId = "Corvanta";

    NetworkRequestBuilder(const QByteArray &clientId, const QByteArray &secretKey);
    ~NetworkRequestBuilder();
    NetworkRequestBuilder(const NetworkRequestBuilder &) = default;
    NetworkRequestBuilder &operator=(const NetworkRequestBuilder &) = default;

    void initQueltoWebURL();
    void initQueltoServiceURL();
    // Replaces the storage-service base as given; routes are appended to it directly.
    void setQueltoServiceUrl(const QString &url);
    void setServerTimeOffset(qint64 seconds);
    void setBearerToken(const QString &token);
    void setClientData(const QString &clientId, const QString &secretKey);
    // Forgets the token and the signing key; the storage base and the clock offset stay.
    void clearLoginData();

    // Starts a new request: forgets path, headers, parameters and date; method GET, no Authorization.
    void init();
    NetworkRequestBuilder &initializeRequest(bool webRequest, const QString &path);
    NetworkRequestBuilder &initializeWebRequest(const QString &path);
    NetworkRequestBuilder &initializeServiceRequest(const QString &path);
    NetworkRequestBuilder &usingMethod(RequestMethod method);
    NetworkRequestBuilder &withAuthHeader();
    NetworkRequestBuilder &withParam(const QString &name, const QString &value);
    NetworkRequestBuilder &withHeader(const QString &name, const QString &value);
    NetworkRequestBuilder &withHeader(QNetworkRequest::KnownHeaders header, const QString &value);
    NetworkRequestBuilder &withUserAgentHeader();
    // A null argument selects the XML content type; an empty one sends an empty type.
    NetworkRequestBuilder &withContentTypeHeader(const QByteArray &contentType = QByteArray());
    // An empty argument selects the browser-like default.
    NetworkRequestBuilder &withAcceptHeader(const QString &accept = QString());
    NetworkRequestBuilder &withClientIdHeader();

    // The Date header text: the local UTC clock plus the server offset, as an English HTTP date.
    QByteArray getCurrentTimeUtc() const;
    void appendParams(QString &url);
    void appendKnownHeaders();
    void appendRawHeaders();
    void buildAndAppendAuthHeader();

    operator QNetworkRequest();

    // HMAC-SHA256 (RFC 2104) of message with key, Base64-encoded.
    static QByteArray hmacSha256Base64(const QByteArray &key, const QByteArray &message);
    static QByteArray methodText(RequestMethod method);
    // "Tue, 05 Mar 2024 14:03:09 GMT" for a UTC time, whatever the system's locale.
    static QByteArray httpDate(const QDateTime &utc);
    // The five lines that a storage-service request signs.
    static QByteArray textToSign(RequestMethod method, const QByteArray &date, const QByteArray &messageToken,
                                 const QByteArray &clientId, const QString &path);

    QString webUrl() const { return m_webUrl; }
    QString serviceUrl() const { return m_serviceUrl; }
    QString path() const { return m_path; }
    QByteArray clientId() const { return m_clientId; }
    QByteArray date() const { return m_date; }
    QByteArray messageToken() const { return m_messageToken; }
    QString bearerToken() const { return m_bearerToken; }
    qint64 serverTimeOffset() const { return m_serverTimeOffset; }
    QString userAgent() const { return m_userAgent; }

private:
    QMap<QByteArray, QByteArray> m_rawHeaders;
    QMap<QNetworkRequest::KnownHeaders, QString> m_knownHeaders;
    QStringList m_params;
    QString m_path;
    QNetworkRequest m_request;
    QByteArray m_clientId;
    QString m_userAgent;
    QByteArray m_secretKey;
    RequestMethod m_method = RequestMethodGet;
    QByteArray m_date;
    QString m_bearerToken;
    QByteArray m_messageToken;
    qint64 m_serverTimeOffset = 0;
    QString m_webUrl;
    QString m_serviceUrl;
    bool m_withAuth = false;
    bool m_isWebRequest = false;
};

} // namespace Web
} // namespace Quelto
