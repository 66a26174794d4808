#pragma once

#include "httpmessage.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <functional>

namespace Gv {
namespace Simulators {

struct XmlBody;

// One request as the simulator saw and answered it.
struct RequestRecord
{
    quint64 sequence = 0;
    QDateTime receivedAt;
    quint64 connection = 0;
    bool tls = false;
    QString service; // "web", "storage", "media", "admin" or "unknown"
    QString route; // the route's knob name, see CloudService::routeNames()
    QByteArray method;
    QByteArray target; // as sent
    QString path; // decoded, without the query
    QString query; // decoded
    HeaderList headers;
    qint64 bodySize = 0;
    QByteArray body; // whole when at most 64 KiB, else its first 1 KiB
    bool bodyTruncated = false;
    QString xmlRoot;
    QString xmlNamespace;
    QList<QPair<QString, QString>> xmlElements; // Base64 elements as "<N bytes>", lists joined with "|"
    int status = 0;
    QString fault; // "", "status", "drop", "dropAfterBytes", "delay" (joined with "+")
    int delayMs = 0;
    QString signature; // "" when not checked, else a StorageSignature verdict text
    QString note; // why a request was refused, or what it did

    QByteArray header(const QByteArray &name) const;
    QJsonObject toJson() const;
};

// The cloud service itself: web host, storage service, media links, and the admin routes. Thread-safe:
// the server thread hands it requests, tests read and change it from theirs.
class CloudService
{
public:
    struct Endpoints
    {
        quint16 tlsPort = 0;
        quint16 plainPort = 0;
    };

    explicit CloudService(const QString &dataDir);
    ~CloudService();
    CloudService(const CloudService &) = delete;
    CloudService &operator=(const CloudService &) = delete;

    void setEndpoints(const Endpoints &endpoints);
    void setCaCertificatePem(const QByteArray &pem);
    // Called after every logged request, on the server thread.
    void setRequestObserver(std::function<void(const RequestRecord &)> observer);

    HttpResponse handle(HttpRequest &request);

    // Knobs: a patch in the JSON form the README gives. Top-level keys replace their knob, "routes"
    // merges per route (null or {} clears one). Unknown keys and route names are refused.
    bool applyConfig(const QJsonObject &patch, QString *errorMessage);
    QJsonObject configJson() const;
    // Default knobs, empty store and log.
    void reset();

    QList<RequestRecord> requests(quint64 sinceSequence = 0) const;
    void clearRequests();

    QString objectFilePath(const QString &bucket, const QString &key) const;
    bool putObject(const QString &bucket, const QString &key, const QByteArray &data);
    // An object of size zero bytes, kept as a sparse file: a large one costs no disk.
    bool putObjectOfZeros(const QString &bucket, const QString &key, qint64 size);
    QJsonObject stateJson() const;

    QString webBaseUrl() const;
    QString storageBaseUrl() const;

    static QStringList routeNames();

private:
    struct Account
    {
        QString userName;
        QString password;
        QString twoFactorCode;
        QString role;
        QString companyId;
        QString firstName;
        QString lastName;
        qint64 tokenLifetimeSeconds = 86400;
    };
    struct RouteFault
    {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        HeaderList headers;
        int failFirst = -1; // attempts the fault applies to; -1: all
        int delayMs = 0;
        bool drop = false;
        qint64 dropAfterBytes = -1;
        qint64 shortBodyBytes = 0;
        int attempts = 0;
    };
    struct MediaItem
    {
        QString type;
        QString name;
        QString file; // content on disk
    };
    struct Project
    {
        QString projectId;
        QString projectName;
        QString projectDate; // as listed, yyyy-MM-ddThh:mm:ss
        QString projectFolderName;
        qint64 diskUsage = -1; // -1: the bucket's size
        QString projectDocumentFile;
        QString surveysDocumentFile;
        QString manholesDocumentFile;
        QList<MediaItem> media;
        bool uploaded = false;
    };
    struct Config
    {
        QList<Account> accounts;
        QString clientId;
        QString secretKey;
        QString storageUrl; // empty: the built-in storage base of this server
        qint64 clockSkewSeconds = 0;
        int dateWindowSeconds = 900;
        bool checkNamespaces = true;
        QMap<QString, RouteFault> routes;
        QMap<QString, QList<int>> importStatus;
        QList<Project> projects;
        QStringList hostileListingKeys;
        QList<MediaItem> hostileMediaLinks;
        QString mediaLinkScheme = QStringLiteral("https");
        QJsonObject projectsJson; // as given, for configJson()
        QJsonArray hostileMediaJson;
    };
    struct StoredObject
    {
        QString file;
        qint64 size = 0;
        QDateTime modified;
    };
    struct Bucket
    {
        QString name; // as created
        QDateTime created;
        QMap<QString, StoredObject> objects;
    };
    struct MultipartUpload
    {
        QString bucket; // lower case
        QString key;
        QMap<int, StoredObject> parts;
        enum class State { Open, Completed, Aborted } state = State::Open;
        qint64 completedSize = 0;
    };
    struct PendingUpload
    {
        QString projectId;
        QString projectName;
        QDateTime creationDate;
        QString bucketName;
        QString companyId;
        QString email;
    };
    struct Token
    {
        QString userName;
        QDateTime expiresUtc; // service clock
    };
    struct Context; // one request being handled

    Config defaultConfig() const;
    QDateTime serviceNow() const;
    QString storageBasePathLocked() const;
    QString storageUrlLocked() const;
    QString linkBaseLocked(const QString &scheme) const;

    HttpResponse dispatch(Context &context);
    HttpResponse handleAdmin(Context &context);
    HttpResponse handleWeb(Context &context);
    HttpResponse handleStorage(Context &context);
    HttpResponse handleMedia(Context &context);
    bool applyFault(Context &context, HttpResponse *response, bool *handled);
    enum class Auth { None, Bearer, Signature };
    template<typename Handler>
    HttpResponse route(Context &context, const char *method, const char *name, Auth auth, Handler &&handler);

    bool checkBearer(Context &context, HttpResponse *refusal);
    bool checkSignature(Context &context, HttpResponse *refusal);
    // Reads the body into the context when the route has one; false with the refusal when it does not fit.
    bool readBody(Context &context, HttpResponse *refusal);

    HttpResponse twoStepCheck(Context &context);
    HttpResponse token(Context &context);
    HttpResponse credentials(Context &context);
    HttpResponse projects(Context &context);
    HttpResponse uploadStatuses(Context &context);
    HttpResponse resetPassword(Context &context);
    HttpResponse uploadInit(Context &context);
    HttpResponse uploadFinished(Context &context);
    HttpResponse uploadCancel(Context &context);
    HttpResponse projectDocument(Context &context, const QString &projectId, const QString &kind);
    HttpResponse mediaLinks(Context &context, const QString &projectId, const QString &fileName, bool all);

    HttpResponse serverStatus(Context &context);
    HttpResponse bucketCreate(Context &context, const QString &routeName);
    HttpResponse bucketGet(Context &context, const QString &routeName);
    HttpResponse listFiles(Context &context);
    HttpResponse putFile(Context &context);
    HttpResponse multipartInit(Context &context);
    HttpResponse multipartUpload(Context &context);
    HttpResponse multipartComplete(Context &context);
    HttpResponse multipartAbort(Context &context);
    HttpResponse transcoding(Context &context);
    HttpResponse webdavDownload(Context &context, const QString &rest);

    const Project *findProjectLocked(const QString &projectId) const;
    QList<Project> allProjectsLocked() const;
    struct MediaLink
    {
        QString url;
        QString type;
        QString name;
        bool hostile = false;
    };
    QList<MediaLink> mediaLinksLocked(const Project &project) const;
    qint64 bucketSizeLocked(const QString &bucket) const;
    bool storeObjectLocked(const QString &bucket, const QString &key, const QString &sourceFile, qint64 size);
    QString newDataFile(const QString &folder) const;
    bool parseConfigLocked(const QJsonObject &patch, Config *config, QString *errorMessage);
    QJsonObject configJsonLocked() const;
    QJsonObject stateJsonLocked() const;
    void resetLocked();

    mutable QMutex m_mutex;
    const QString m_dataDir;
    Endpoints m_endpoints;
    QByteArray m_caPem;
    std::function<void(const RequestRecord &)> m_observer;
    Config m_config;
    QList<RequestRecord> m_log;
    quint64 m_nextSequence = 1;
    QHash<QString, Token> m_tokens;
    QMap<QString, Bucket> m_buckets; // by lower-case name
    QHash<QString, MultipartUpload> m_multipart;
    QHash<QString, PendingUpload> m_pendingUploads;
    QList<Project> m_uploadedProjects;
    QHash<QString, int> m_statusQueries;
    QJsonArray m_transcodingJobs;
    QJsonArray m_resetRequests;
    QJsonArray m_finishedUploads;
    mutable quint64 m_fileCounter = 0;
};

} // namespace Simulators
} // namespace Gv
