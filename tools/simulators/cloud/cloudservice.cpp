#include "cloudservice.h"

#include "storagesignature.h"
#include "xmlbody.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QXmlStreamWriter>

namespace Gv {
namespace Simulators {

namespace {

const QString StorageBasePath = QStringLiteral("/queltoservice/");
const QString AdminPrefix = QStringLiteral("/_sim/");
const QString MediaPrefix = QStringLiteral("/media/");
constexpr qint64 LoggedBodyLimit = 64 * 1024;
constexpr qint64 LoggedBodyHead = 1024;
constexpr int LogCapacity = 200000;
const QByteArray XmlType = QByteArrayLiteral("application/xml; charset=utf-8");
const QByteArray JsonType = QByteArrayLiteral("application/json; charset=utf-8");
const QByteArray TextType = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray HostileListingContent = QByteArrayLiteral("hostile listing key\n");

// Route knob names, grouped by host.
const QStringList WebRoutes = {
    QStringLiteral("twoStepCheck"),     QStringLiteral("token"),          QStringLiteral("credentials"),
    QStringLiteral("projects"),         QStringLiteral("uploadStatuses"), QStringLiteral("resetPassword"),
    QStringLiteral("uploadInit"),       QStringLiteral("uploadFinished"), QStringLiteral("uploadCancel"),
    QStringLiteral("projectDocument"),  QStringLiteral("surveysDocument"), QStringLiteral("manholesDocument"),
    QStringLiteral("mediaLink"),        QStringLiteral("allMediaLinks"),
};
const QStringList StorageRoutes = {
    QStringLiteral("serverStatus"),      QStringLiteral("bucketCreate"),    QStringLiteral("bucketGet"),
    QStringLiteral("listFiles"),         QStringLiteral("putFile"),         QStringLiteral("multipartInit"),
    QStringLiteral("multipartUpload"),   QStringLiteral("multipartComplete"), QStringLiteral("multipartAbort"),
    QStringLiteral("transcoding"),       QStringLiteral("webdavDownload"),
};
const QStringList OtherRoutes = {QStringLiteral("mediaFile")};

XmlBodyShape::Child child(const char *name)
{
    XmlBodyShape::Child c;
    c.name = QLatin1String(name);
    return c;
}

XmlBodyShape::Child base64Child(const char *name)
{
    XmlBodyShape::Child c = child(name);
    c.base64 = true;
    return c;
}

XmlBodyShape shape(const char *root, const QString &ns, QList<XmlBodyShape::Child> children)
{
    XmlBodyShape s;
    s.root = QLatin1String(root);
    s.namespaceUri = ns;
    s.children = std::move(children);
    return s;
}

const XmlBodyShape &resetPasswordShape()
{
    static const XmlBodyShape s = shape("AccountApiController.ResetPasswordBindingModel", XmlNamespaces::Account,
                                        {child("UserName")});
    return s;
}

const XmlBodyShape &uploadInitShape()
{
    static const XmlBodyShape s =
        shape("InitUploadProcesModel", XmlNamespaces::Web,
              {child("CompanyId"), child("CreationDate"), child("Email"),
               child("HasPermissionsToOverrideAllProject"), child("ProjectId"), child("ProjectName")});
    return s;
}

const XmlBodyShape &uploadFinishedShape()
{
    static const XmlBodyShape s = [] {
        XmlBodyShape::Child import = child("ImportType");
        import.alternative = QStringLiteral("TessalineImport");
        import.optional = true;
        return shape("UploadProcesMessageModel", XmlNamespaces::Web, {import, child("ProjectId")});
    }();
    return s;
}

const XmlBodyShape &uploadCancelShape()
{
    static const XmlBodyShape s = shape("UploadProcesMessageModel", XmlNamespaces::Web, {child("ProjectId")});
    return s;
}

const XmlBodyShape &bucketShape()
{
    static const XmlBodyShape s = shape("BucketRequest", XmlNamespaces::Service, {child("BucketName")});
    return s;
}

const XmlBodyShape &listShape()
{
    static const XmlBodyShape s = [] {
        XmlBodyShape::Child prefixes = child("Prefixes");
        prefixes.list = true;
        return shape("FileListFromLocationsRequest", XmlNamespaces::Service,
                     {child("BucketName"), child("Delimiter"), prefixes});
    }();
    return s;
}

const XmlBodyShape &putFileShape()
{
    static const XmlBodyShape s =
        shape("PutFileRequest", XmlNamespaces::Service,
              {child("BucketName"), base64Child("InputFileArray"), child("OutputFilePath"), child("ProjectFolderName")});
    return s;
}

const XmlBodyShape &multipartInitShape()
{
    static const XmlBodyShape s = shape("InitMultipartUploadRequest", XmlNamespaces::Service,
                                        {child("BucketName"), child("OutputFilePath")});
    return s;
}

const XmlBodyShape &multipartPartShape()
{
    static const XmlBodyShape s =
        shape("PutMultipartUploadRequest", XmlNamespaces::Service,
              {base64Child("InputFilePartArray"), child("MultipartUploadId"), child("PartNumber")});
    return s;
}

const XmlBodyShape &multipartCompleteShape()
{
    static const XmlBodyShape s = shape("CompleteMultipartUploadRequest", XmlNamespaces::Service,
                                        {child("MultipartUploadId"), child("ProjectFolderName")});
    return s;
}

const XmlBodyShape &multipartAbortShape()
{
    static const XmlBodyShape s =
        shape("AbortMultipartUploadRequest", XmlNamespaces::Service, {child("MultipartUploadId")});
    return s;
}

const XmlBodyShape &transcodingShape()
{
    static const XmlBodyShape s = shape("PutJobForEachPresetRequest", XmlNamespaces::Service,
                                        {child("BucketName"), child("FileKey"), child("OutputKeyWithoutExtension")});
    return s;
}

// A reply document in the service's style: root with the schema-instance and default namespaces.
class XmlReply
{
public:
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
    QByteArray finish()
    {
        m_writer.writeEndDocument();
        return m_out;
    }

private:
    QByteArray m_out;
    QXmlStreamWriter m_writer;
};

HttpResponse reply(int status, const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    if (!contentType.isEmpty())
        response.setHeader("Content-Type", contentType);
    return response;
}

HttpResponse fileReply(const QString &file, qint64 size, const QByteArray &contentType)
{
    HttpResponse response;
    response.bodyFile = file;
    response.bodyFileSize = size;
    response.setHeader("Content-Type", contentType);
    return response;
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

QByteArray rfc2822(const QDateTime &utc)
{
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000";
}

QString lastSegment(const QString &key)
{
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? key : key.mid(slash + 1);
}

QString encodeSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QString formValue(const QByteArray &raw)
{
    QByteArray text = raw;
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

bool readInt(const QJsonValue &value, qint64 *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != double(qint64(number)))
        return false;
    *out = qint64(number);
    return true;
}

QString jsonTypeError(const QString &where, const char *expected)
{
    return QStringLiteral("%1: expected %2").arg(where, QLatin1String(expected));
}

bool readContent(const QJsonObject &object, const QString &where, const QString &textKey, QByteArray *content,
                 bool *present, QString *errorMessage)
{
    *present = false;
    const QString fileKey = textKey + QStringLiteral("File");
    const QString base64Key = textKey == QLatin1String("content") ? QStringLiteral("base64") : QString();
    if (object.contains(textKey)) {
        if (!object.value(textKey).isString()) {
            *errorMessage = jsonTypeError(where + QLatin1Char('.') + textKey, "a string");
            return false;
        }
        *content = object.value(textKey).toString().toUtf8();
        *present = true;
    } else if (!base64Key.isEmpty() && object.contains(base64Key)) {
        const auto decoded = QByteArray::fromBase64Encoding(object.value(base64Key).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!object.value(base64Key).isString() || !decoded) {
            *errorMessage = jsonTypeError(where + QLatin1Char('.') + base64Key, "Base64 text");
            return false;
        }
        *content = decoded.decoded;
        *present = true;
    } else if (object.contains(fileKey)) {
        QFile file(object.value(fileKey).toString());
        if (!file.open(QIODevice::ReadOnly)) {
            *errorMessage = QStringLiteral("%1.%2: cannot read %3").arg(where, fileKey, file.fileName());
            return false;
        }
        *content = file.readAll();
        *present = true;
    }
    return true;
}

} // namespace

struct CloudService::Context
{
    HttpRequest &request;
    RequestRecord record;
    QString path;
    QString rel; // relative to the host's base
    QUrlQuery query;
    QString userName; // of the bearer token
};

// --- RequestRecord ---------------------------------------------------------------------------------------------

QByteArray RequestRecord::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (qstricmp(entry.first.constData(), name.constData()) == 0)
            return entry.second;
    }
    return {};
}

QJsonObject RequestRecord::toJson() const
{
    QJsonArray headerArray;
    for (const auto &entry : headers)
        headerArray.append(QJsonArray{QString::fromLatin1(entry.first), QString::fromUtf8(entry.second)});
    QJsonArray elements;
    for (const auto &entry : xmlElements)
        elements.append(QJsonArray{entry.first, entry.second});
    return QJsonObject{
        {QStringLiteral("sequence"), double(sequence)},
        {QStringLiteral("receivedAt"), receivedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("connection"), double(connection)},
        {QStringLiteral("tls"), tls},
        {QStringLiteral("service"), service},
        {QStringLiteral("route"), route},
        {QStringLiteral("method"), QString::fromLatin1(method)},
        {QStringLiteral("target"), QString::fromLatin1(target)},
        {QStringLiteral("path"), path},
        {QStringLiteral("query"), query},
        {QStringLiteral("headers"), headerArray},
        {QStringLiteral("bodySize"), double(bodySize)},
        {QStringLiteral("body"), QString::fromUtf8(body)},
        {QStringLiteral("bodyTruncated"), bodyTruncated},
        {QStringLiteral("xmlRoot"), xmlRoot},
        {QStringLiteral("xmlNamespace"), xmlNamespace},
        {QStringLiteral("xmlElements"), elements},
        {QStringLiteral("status"), status},
        {QStringLiteral("fault"), fault},
        {QStringLiteral("delayMs"), delayMs},
        {QStringLiteral("signature"), signature},
        {QStringLiteral("note"), note},
    };
}

// --- set-up and knobs --------------------------------------------------------------------------------------------

CloudService::CloudService(const QString &dataDir)
    : m_dataDir(dataDir)
{
    for (const char *folder : {"objects", "parts", "files", "tmp", "spool"})
        QDir(m_dataDir).mkpath(QLatin1String(folder));
    m_config = defaultConfig();
}

CloudService::~CloudService() = default;

QStringList CloudService::routeNames()
{
    return WebRoutes + StorageRoutes + OtherRoutes;
}

CloudService::Config CloudService::defaultConfig() const
{
    Config config;
    Account account;
    account.userName = QStringLiteral("inspector@example.com");
    account.password = QStringLiteral("inspector");
    account.role = QStringLiteral("END_USER");
    account.companyId = QStringLiteral("5b0f6c2e-6a7d-4f2b-9a51-0c3e8d1f2a47");
    account.firstName = QStringLiteral("Ina");
    account.lastName = QStringLiteral("Inspector");
    config.accounts.append(account);
    config.clientId = QStringLiteral("sim-client");
    // A fresh key each run, so nothing can lean on a fixed one.
    QByteArray key(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    config.secretKey = QString::fromLatin1(key.toBase64());
    return config;
}

void CloudService::setEndpoints(const Endpoints &endpoints)
{
    QMutexLocker lock(&m_mutex);
    m_endpoints = endpoints;
}

void CloudService::setCaCertificatePem(const QByteArray &pem)
{
    QMutexLocker lock(&m_mutex);
    m_caPem = pem;
}

void CloudService::setRequestObserver(std::function<void(const RequestRecord &)> observer)
{
    QMutexLocker lock(&m_mutex);
    m_observer = std::move(observer);
}

QDateTime CloudService::serviceNow() const
{
    return QDateTime::currentDateTimeUtc().addSecs(m_config.clockSkewSeconds);
}

QString CloudService::webBaseUrl() const
{
    QMutexLocker lock(&m_mutex);
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_endpoints.tlsPort);
}

QString CloudService::storageBaseUrl() const
{
    QMutexLocker lock(&m_mutex);
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_endpoints.tlsPort).arg(StorageBasePath);
}

QString CloudService::storageUrlLocked() const
{
    if (!m_config.storageUrl.isEmpty())
        return m_config.storageUrl;
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_endpoints.tlsPort).arg(StorageBasePath);
}

QString CloudService::storageBasePathLocked() const
{
    if (m_config.storageUrl.isEmpty())
        return StorageBasePath;
    const QString path = QUrl(m_config.storageUrl).path();
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path : StorageBasePath;
}

QString CloudService::linkBaseLocked(const QString &scheme) const
{
    if (scheme == QLatin1String("http"))
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_endpoints.plainPort);
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_endpoints.tlsPort);
}

QString CloudService::newDataFile(const QString &folder) const
{
    return QStringLiteral("%1/%2/%3").arg(m_dataDir, folder).arg(m_fileCounter++);
}

bool CloudService::applyConfig(const QJsonObject &patch, QString *errorMessage)
{
    QMutexLocker lock(&m_mutex);
    Config next = m_config;
    if (!parseConfigLocked(patch, &next, errorMessage))
        return false;
    m_config = next;
    return true;
}

QJsonObject CloudService::configJson() const
{
    QMutexLocker lock(&m_mutex);
    return configJsonLocked();
}

void CloudService::reset()
{
    QMutexLocker lock(&m_mutex);
    resetLocked();
}

void CloudService::resetLocked()
{
    m_config = defaultConfig();
    m_log.clear();
    m_tokens.clear();
    m_buckets.clear();
    m_multipart.clear();
    m_pendingUploads.clear();
    m_uploadedProjects.clear();
    m_statusQueries.clear();
    m_transcodingJobs = {};
    m_resetRequests = {};
    m_finishedUploads = {};
    for (const char *folder : {"objects", "parts", "files"}) {
        QDir dir(m_dataDir + QLatin1Char('/') + QLatin1String(folder));
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
}

bool CloudService::parseConfigLocked(const QJsonObject &patch, Config *config, QString *errorMessage)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("accounts")) {
            if (!value.isArray()) {
                *errorMessage = jsonTypeError(key, "an array");
                return false;
            }
            QList<Account> accounts;
            for (const QJsonValue &entry : value.toArray()) {
                const QJsonObject object = entry.toObject();
                Account account;
                account.userName = object.value(QStringLiteral("userName")).toString();
                if (!entry.isObject() || account.userName.isEmpty()) {
                    *errorMessage = QStringLiteral("accounts: every account needs a userName");
                    return false;
                }
                for (const QString &field : object.keys()) {
                    static const QStringList known = {
                        QStringLiteral("userName"),  QStringLiteral("password"),  QStringLiteral("twoFactorCode"),
                        QStringLiteral("role"),      QStringLiteral("companyId"), QStringLiteral("firstName"),
                        QStringLiteral("lastName"),  QStringLiteral("tokenLifetimeSeconds")};
                    if (!known.contains(field)) {
                        *errorMessage = QStringLiteral("accounts: unknown field %1").arg(field);
                        return false;
                    }
                }
                account.password = object.value(QStringLiteral("password")).toString();
                account.twoFactorCode = object.value(QStringLiteral("twoFactorCode")).toString();
                account.role = object.value(QStringLiteral("role")).toString(QStringLiteral("END_USER"));
                account.companyId = object.value(QStringLiteral("companyId"))
                                        .toString(QUuid::createUuidV5(QUuid(), account.userName)
                                                      .toString(QUuid::WithoutBraces));
                account.firstName = object.value(QStringLiteral("firstName")).toString();
                account.lastName = object.value(QStringLiteral("lastName")).toString();
                if (object.contains(QStringLiteral("tokenLifetimeSeconds"))
                    && !readInt(object.value(QStringLiteral("tokenLifetimeSeconds")), &account.tokenLifetimeSeconds)) {
                    *errorMessage = jsonTypeError(QStringLiteral("accounts.tokenLifetimeSeconds"), "an integer");
                    return false;
                }
                accounts.append(account);
            }
            config->accounts = accounts;
        } else if (key == QLatin1String("clientId") || key == QLatin1String("secretKey")
                   || key == QLatin1String("storageUrl") || key == QLatin1String("mediaLinkScheme")) {
            if (!value.isString()) {
                *errorMessage = jsonTypeError(key, "a string");
                return false;
            }
            const QString text = value.toString();
            if (key == QLatin1String("clientId")) {
                config->clientId = text;
            } else if (key == QLatin1String("secretKey")) {
                config->secretKey = text;
            } else if (key == QLatin1String("storageUrl")) {
                const QUrl url(text);
                if (!text.isEmpty() && (!url.isValid() || !url.path().endsWith(QLatin1Char('/')))) {
                    *errorMessage = QStringLiteral("storageUrl: a URL whose path ends with \"/\"");
                    return false;
                }
                if (!text.isEmpty() && url.path() == QLatin1String("/")) {
                    *errorMessage = QStringLiteral("storageUrl: the path \"/\" belongs to the web host");
                    return false;
                }
                config->storageUrl = text;
            } else {
                if (text != QLatin1String("https") && text != QLatin1String("http")
                    && text != QLatin1String("file")) {
                    *errorMessage = QStringLiteral("mediaLinkScheme: https, http or file");
                    return false;
                }
                config->mediaLinkScheme = text;
            }
        } else if (key == QLatin1String("clockSkewSeconds") || key == QLatin1String("dateWindowSeconds")) {
            qint64 number = 0;
            if (!readInt(value, &number) || (key == QLatin1String("dateWindowSeconds") && number < 0)) {
                *errorMessage = jsonTypeError(key, "an integer");
                return false;
            }
            if (key == QLatin1String("clockSkewSeconds"))
                config->clockSkewSeconds = number;
            else
                config->dateWindowSeconds = int(number);
        } else if (key == QLatin1String("checkNamespaces")) {
            if (!value.isBool()) {
                *errorMessage = jsonTypeError(key, "true or false");
                return false;
            }
            config->checkNamespaces = value.toBool();
        } else if (key == QLatin1String("routes")) {
            if (!value.isObject()) {
                *errorMessage = jsonTypeError(key, "an object");
                return false;
            }
            const QJsonObject routes = value.toObject();
            for (auto route = routes.begin(); route != routes.end(); ++route) {
                if (!routeNames().contains(route.key())) {
                    *errorMessage = QStringLiteral("routes: unknown route %1").arg(route.key());
                    return false;
                }
                const QJsonObject object = route.value().toObject();
                if (route.value().isNull() || object.isEmpty()) {
                    config->routes.remove(route.key());
                    continue;
                }
                if (!route.value().isObject()) {
                    *errorMessage = jsonTypeError(QStringLiteral("routes.") + route.key(), "an object");
                    return false;
                }
                RouteFault fault;
                for (auto field = object.begin(); field != object.end(); ++field) {
                    const QString where = QStringLiteral("routes.%1.%2").arg(route.key(), field.key());
                    qint64 number = 0;
                    if (field.key() == QLatin1String("status") || field.key() == QLatin1String("failFirst")
                        || field.key() == QLatin1String("delayMs") || field.key() == QLatin1String("dropAfterBytes")) {
                        if (!readInt(field.value(), &number) || number < -1) {
                            *errorMessage = jsonTypeError(where, "an integer");
                            return false;
                        }
                        if (field.key() == QLatin1String("status")) {
                            if (number < 100 || number > 599) {
                                *errorMessage = jsonTypeError(where, "an HTTP status");
                                return false;
                            }
                            fault.status = int(number);
                        } else if (field.key() == QLatin1String("failFirst")) {
                            fault.failFirst = int(number);
                        } else if (field.key() == QLatin1String("delayMs")) {
                            fault.delayMs = int(qMax<qint64>(0, number));
                        } else {
                            fault.dropAfterBytes = number;
                        }
                    } else if (field.key() == QLatin1String("body") || field.key() == QLatin1String("contentType")) {
                        if (!field.value().isString()) {
                            *errorMessage = jsonTypeError(where, "a string");
                            return false;
                        }
                        (field.key() == QLatin1String("body") ? fault.body : fault.contentType) =
                            field.value().toString().toUtf8();
                    } else if (field.key() == QLatin1String("headers")) {
                        const QJsonObject headers = field.value().toObject();
                        for (auto header = headers.begin(); header != headers.end(); ++header)
                            fault.headers.append({header.key().toLatin1(), header.value().toString().toUtf8()});
                    } else if (field.key() == QLatin1String("drop")) {
                        fault.drop = field.value().toBool();
                    } else {
                        *errorMessage = QStringLiteral("routes.%1: unknown field %2").arg(route.key(), field.key());
                        return false;
                    }
                }
                config->routes.insert(route.key(), fault);
            }
        } else if (key == QLatin1String("importStatus")) {
            if (!value.isObject()) {
                *errorMessage = jsonTypeError(key, "an object");
                return false;
            }
            QMap<QString, QList<int>> scripts;
            const QJsonObject object = value.toObject();
            for (auto entry = object.begin(); entry != object.end(); ++entry) {
                const QJsonArray steps = entry.value().isArray() ? entry.value().toArray()
                                                                 : QJsonArray{entry.value()};
                QList<int> list;
                for (const QJsonValue &step : steps) {
                    qint64 number = 0;
                    if (!readInt(step, &number)) {
                        *errorMessage = jsonTypeError(QStringLiteral("importStatus.") + entry.key(), "integers");
                        return false;
                    }
                    list.append(int(number));
                }
                if (list.isEmpty()) {
                    *errorMessage = QStringLiteral("importStatus.%1: at least one status").arg(entry.key());
                    return false;
                }
                scripts.insert(entry.key(), list);
            }
            config->importStatus = scripts;
            m_statusQueries.clear();
        } else if (key == QLatin1String("projects")) {
            if (!value.isArray()) {
                *errorMessage = jsonTypeError(key, "an array");
                return false;
            }
            QList<Project> projects;
            for (const QJsonValue &entry : value.toArray()) {
                const QJsonObject object = entry.toObject();
                Project project;
                project.projectId = object.value(QStringLiteral("projectId")).toString();
                if (project.projectId.isEmpty()) {
                    *errorMessage = QStringLiteral("projects: every project needs a projectId");
                    return false;
                }
                const QString where = QStringLiteral("projects[%1]").arg(project.projectId);
                project.projectName = object.value(QStringLiteral("projectName")).toString();
                project.projectDate = object.value(QStringLiteral("projectDate")).toString();
                project.projectFolderName = object.value(QStringLiteral("projectFolderName"))
                                                .toString(QStringLiteral("Project-") + project.projectId);
                if (object.contains(QStringLiteral("diskUsage"))
                    && !readInt(object.value(QStringLiteral("diskUsage")), &project.diskUsage)) {
                    *errorMessage = jsonTypeError(where + QStringLiteral(".diskUsage"), "an integer");
                    return false;
                }
                const QList<QPair<QString, QString *>> documents = {
                    {QStringLiteral("projectDocument"), &project.projectDocumentFile},
                    {QStringLiteral("surveysDocument"), &project.surveysDocumentFile},
                    {QStringLiteral("manholesDocument"), &project.manholesDocumentFile},
                };
                for (const auto &document : documents) {
                    QByteArray content;
                    bool present = false;
                    if (!readContent(object, where, document.first, &content, &present, errorMessage))
                        return false;
                    if (present) {
                        *document.second = newDataFile(QStringLiteral("files"));
                        QFile file(*document.second);
                        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                            *errorMessage = QStringLiteral("%1: cannot store a document").arg(where);
                            return false;
                        }
                    }
                }
                for (const QJsonValue &item : object.value(QStringLiteral("media")).toArray()) {
                    const QJsonObject media = item.toObject();
                    MediaItem mediaItem;
                    mediaItem.type = media.value(QStringLiteral("type")).toString();
                    mediaItem.name = media.value(QStringLiteral("name")).toString();
                    QByteArray content;
                    bool present = false;
                    if (!readContent(media, where + QStringLiteral(".media"), QStringLiteral("content"), &content,
                                     &present, errorMessage))
                        return false;
                    mediaItem.file = newDataFile(QStringLiteral("files"));
                    QFile file(mediaItem.file);
                    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                        *errorMessage = QStringLiteral("%1: cannot store a media file").arg(where);
                        return false;
                    }
                    project.media.append(mediaItem);
                }
                projects.append(project);
            }
            config->projects = projects;
            config->projectsJson = QJsonObject{{QStringLiteral("projects"), value}};
        } else if (key == QLatin1String("hostileListingKeys")) {
            if (!value.isArray()) {
                *errorMessage = jsonTypeError(key, "an array of strings");
                return false;
            }
            QStringList keys;
            for (const QJsonValue &entry : value.toArray())
                keys.append(entry.toString());
            config->hostileListingKeys = keys;
        } else if (key == QLatin1String("hostileMediaLinks")) {
            if (!value.isArray()) {
                *errorMessage = jsonTypeError(key, "an array");
                return false;
            }
            QList<MediaItem> items;
            for (const QJsonValue &entry : value.toArray()) {
                const QJsonObject object = entry.toObject();
                MediaItem item;
                item.type = object.value(QStringLiteral("type")).toString();
                item.name = object.value(QStringLiteral("name")).toString();
                QByteArray content = "hostile media link\n";
                bool present = false;
                if (!readContent(object, key, QStringLiteral("content"), &content, &present, errorMessage))
                    return false;
                item.file = newDataFile(QStringLiteral("files"));
                QFile file(item.file);
                if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                    *errorMessage = QStringLiteral("hostileMediaLinks: cannot store the content");
                    return false;
                }
                items.append(item);
            }
            config->hostileMediaLinks = items;
            config->hostileMediaJson = value.toArray();
        } else {
            *errorMessage = QStringLiteral("unknown knob %1").arg(key);
            return false;
        }
    }
    return true;
}

QJsonObject CloudService::configJsonLocked() const
{
    QJsonArray accounts;
    for (const Account &account : m_config.accounts) {
        accounts.append(QJsonObject{
            {QStringLiteral("userName"), account.userName},
            {QStringLiteral("password"), account.password},
            {QStringLiteral("twoFactorCode"), account.twoFactorCode},
            {QStringLiteral("role"), account.role},
            {QStringLiteral("companyId"), account.companyId},
            {QStringLiteral("firstName"), account.firstName},
            {QStringLiteral("lastName"), account.lastName},
            {QStringLiteral("tokenLifetimeSeconds"), double(account.tokenLifetimeSeconds)},
        });
    }
    QJsonObject routes;
    for (auto it = m_config.routes.begin(); it != m_config.routes.end(); ++it) {
        const RouteFault &fault = it.value();
        QJsonObject headers;
        for (const auto &header : fault.headers)
            headers.insert(QString::fromLatin1(header.first), QString::fromUtf8(header.second));
        routes.insert(it.key(), QJsonObject{
                                    {QStringLiteral("status"), fault.status},
                                    {QStringLiteral("body"), QString::fromUtf8(fault.body)},
                                    {QStringLiteral("contentType"), QString::fromUtf8(fault.contentType)},
                                    {QStringLiteral("headers"), headers},
                                    {QStringLiteral("failFirst"), fault.failFirst},
                                    {QStringLiteral("delayMs"), fault.delayMs},
                                    {QStringLiteral("drop"), fault.drop},
                                    {QStringLiteral("dropAfterBytes"), double(fault.dropAfterBytes)},
                                    {QStringLiteral("attempts"), fault.attempts},
                                });
    }
    QJsonObject importStatus;
    for (auto it = m_config.importStatus.begin(); it != m_config.importStatus.end(); ++it) {
        QJsonArray steps;
        for (int step : it.value())
            steps.append(step);
        importStatus.insert(it.key(), steps);
    }
    return QJsonObject{
        {QStringLiteral("accounts"), accounts},
        {QStringLiteral("clientId"), m_config.clientId},
        {QStringLiteral("secretKey"), m_config.secretKey},
        {QStringLiteral("storageUrl"), storageUrlLocked()},
        {QStringLiteral("clockSkewSeconds"), double(m_config.clockSkewSeconds)},
        {QStringLiteral("dateWindowSeconds"), m_config.dateWindowSeconds},
        {QStringLiteral("checkNamespaces"), m_config.checkNamespaces},
        {QStringLiteral("routes"), routes},
        {QStringLiteral("importStatus"), importStatus},
        {QStringLiteral("projects"), m_config.projectsJson.value(QStringLiteral("projects")).toArray()},
        {QStringLiteral("hostileListingKeys"), QJsonArray::fromStringList(m_config.hostileListingKeys)},
        {QStringLiteral("hostileMediaLinks"), m_config.hostileMediaJson},
        {QStringLiteral("mediaLinkScheme"), m_config.mediaLinkScheme},
    };
}

// --- log and store ------------------------------------------------------------------------------------------------

QList<RequestRecord> CloudService::requests(quint64 sinceSequence) const
{
    QMutexLocker lock(&m_mutex);
    QList<RequestRecord> out;
    for (const RequestRecord &record : m_log) {
        if (record.sequence > sinceSequence)
            out.append(record);
    }
    return out;
}

void CloudService::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

QString CloudService::objectFilePath(const QString &bucket, const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_buckets.constFind(bucket.toLower());
    if (found == m_buckets.constEnd() || !found->objects.contains(key))
        return {};
    return found->objects.value(key).file;
}

bool CloudService::putObject(const QString &bucket, const QString &key, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    const QString lower = bucket.toLower();
    if (!m_buckets.contains(lower))
        m_buckets.insert(lower, Bucket{bucket, serviceNow(), {}});
    const QString file = newDataFile(QStringLiteral("tmp"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return false;
    out.close();
    return storeObjectLocked(lower, key, file, data.size());
}

bool CloudService::storeObjectLocked(const QString &bucket, const QString &key, const QString &sourceFile, qint64 size)
{
    const QString target = QStringLiteral("%1/objects/%2")
                               .arg(m_dataDir,
                                    QString::fromLatin1(QCryptographicHash::hash((bucket + QLatin1Char('\n') + key).toUtf8(),
                                                                                 QCryptographicHash::Sha1)
                                                            .toHex()));
    QFile::remove(target);
    if (!QFile::rename(sourceFile, target)) {
        QFile::remove(sourceFile);
        return false;
    }
    m_buckets[bucket].objects.insert(key, StoredObject{target, size, serviceNow()});
    return true;
}

qint64 CloudService::bucketSizeLocked(const QString &bucket) const
{
    qint64 total = 0;
    for (const StoredObject &object : m_buckets.value(bucket.toLower()).objects)
        total += object.size;
    return total;
}

QJsonObject CloudService::stateJson() const
{
    QMutexLocker lock(&m_mutex);
    return stateJsonLocked();
}

QJsonObject CloudService::stateJsonLocked() const
{
    QJsonArray buckets;
    for (const Bucket &bucket : m_buckets) {
        QJsonArray objects;
        for (auto it = bucket.objects.begin(); it != bucket.objects.end(); ++it) {
            objects.append(QJsonObject{{QStringLiteral("key"), it.key()},
                                       {QStringLiteral("size"), double(it->size)},
                                       {QStringLiteral("modified"), isoUtc(it->modified)}});
        }
        buckets.append(QJsonObject{{QStringLiteral("name"), bucket.name},
                                   {QStringLiteral("created"), isoUtc(bucket.created)},
                                   {QStringLiteral("objects"), objects}});
    }
    QJsonArray multipart;
    for (auto it = m_multipart.begin(); it != m_multipart.end(); ++it) {
        QJsonArray parts;
        for (auto part = it->parts.begin(); part != it->parts.end(); ++part)
            parts.append(QJsonArray{part.key(), double(part->size)});
        static const char *const states[] = {"open", "completed", "aborted"};
        multipart.append(QJsonObject{{QStringLiteral("uploadId"), it.key()},
                                     {QStringLiteral("bucket"), it->bucket},
                                     {QStringLiteral("key"), it->key},
                                     {QStringLiteral("state"), QLatin1String(states[int(it->state)])},
                                     {QStringLiteral("parts"), parts}});
    }
    QJsonArray pending;
    for (const PendingUpload &upload : m_pendingUploads) {
        pending.append(QJsonObject{{QStringLiteral("projectId"), upload.projectId},
                                   {QStringLiteral("projectName"), upload.projectName},
                                   {QStringLiteral("creationDate"), isoUtc(upload.creationDate)},
                                   {QStringLiteral("bucketName"), upload.bucketName},
                                   {QStringLiteral("companyId"), upload.companyId},
                                   {QStringLiteral("email"), upload.email}});
    }
    QJsonArray uploaded;
    for (const Project &project : m_uploadedProjects)
        uploaded.append(QJsonObject{{QStringLiteral("projectId"), project.projectId},
                                    {QStringLiteral("projectName"), project.projectName},
                                    {QStringLiteral("projectFolderName"), project.projectFolderName}});
    return QJsonObject{
        {QStringLiteral("buckets"), buckets},
        {QStringLiteral("multipartUploads"), multipart},
        {QStringLiteral("pendingUploads"), pending},
        {QStringLiteral("uploadedProjects"), uploaded},
        {QStringLiteral("finishedUploads"), m_finishedUploads},
        {QStringLiteral("transcodingJobs"), m_transcodingJobs},
        {QStringLiteral("passwordResets"), m_resetRequests},
        {QStringLiteral("tokens"), m_tokens.size()},
        {QStringLiteral("serviceTime"), isoUtc(serviceNow())},
    };
}

// --- dispatch ----------------------------------------------------------------------------------------------------

HttpResponse CloudService::handle(HttpRequest &request)
{
    QMutexLocker lock(&m_mutex);
    Context context{request, {}, {}, {}, {}, {}};
    RequestRecord &record = context.record;
    record.receivedAt = request.receivedAt;
    record.connection = request.connectionId;
    record.tls = request.tls;
    record.method = request.method;
    record.target = request.target;
    record.headers = request.headers;
    record.bodySize = request.bodySize;
    context.path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.rawPath()));
    context.query.setQuery(QString::fromUtf8(request.rawQuery()));
    record.path = context.path;
    record.query = context.query.toString(QUrl::FullyDecoded);

    HttpResponse response = dispatch(context);
    response.setHeader("Date", StorageSignature::formatHttpDate(serviceNow()));
    response.setHeader("Server", "gv-cloud-sim");
    if (record.service == QLatin1String("admin"))
        return response;

    record.status = response.drop ? 0 : response.status;
    record.delayMs = response.delayMs;
    if (request.bodySize <= LoggedBodyLimit) {
        record.body = request.bodyHead(LoggedBodyLimit);
    } else {
        record.body = request.bodyHead(LoggedBodyHead);
        record.bodyTruncated = true;
    }
    record.sequence = m_nextSequence++;
    if (m_log.size() >= LogCapacity)
        m_log.removeFirst();
    m_log.append(record);
    if (m_observer)
        m_observer(record);
    return response;
}

HttpResponse CloudService::dispatch(Context &context)
{
    const QString &path = context.path;
    if (path.startsWith(AdminPrefix)) {
        context.record.service = QStringLiteral("admin");
        return handleAdmin(context);
    }
    if (path.startsWith(MediaPrefix)) {
        context.record.service = QStringLiteral("media");
        return handleMedia(context);
    }
    if (!context.request.tls) {
        context.record.service = QStringLiteral("unknown");
        context.record.note = QStringLiteral("the plain port serves media links only");
        return reply(404, TextType, "Only media links are served here.\n");
    }
    for (const QString &base : {StorageBasePath, storageBasePathLocked()}) {
        if (path.startsWith(base)) {
            context.record.service = QStringLiteral("storage");
            context.rel = path.mid(base.size());
            return handleStorage(context);
        }
    }
    context.record.service = QStringLiteral("web");
    context.rel = path.mid(1);
    return handleWeb(context);
}

bool CloudService::applyFault(Context &context, HttpResponse *response, bool *handled)
{
    *handled = false;
    auto found = m_config.routes.find(context.record.route);
    if (found == m_config.routes.end())
        return false;
    RouteFault &fault = found.value();
    ++fault.attempts;
    if (fault.failFirst >= 0 && fault.attempts > fault.failFirst)
        return false;
    QStringList kinds;
    if (fault.delayMs > 0)
        kinds << QStringLiteral("delay");
    if (fault.drop || fault.status != 0) {
        *handled = true;
        if (fault.drop) {
            response->drop = true;
            kinds << QStringLiteral("drop");
        } else {
            *response = reply(fault.status, fault.contentType.isEmpty() ? TextType : fault.contentType, fault.body);
            for (const auto &header : fault.headers)
                response->setHeader(header.first, header.second);
            kinds << QStringLiteral("status");
        }
    }
    if (fault.dropAfterBytes >= 0)
        kinds << QStringLiteral("dropAfterBytes");
    context.record.fault = kinds.join(QLatin1Char('+'));
    return true;
}

namespace {

// Runs a route: method check, then the route's fault knob, then the handler.
template<typename Handler>
HttpResponse routed(const QByteArray &method, const HttpRequest &request, RequestRecord &record,
                    const QString &route, Handler &&handler)
{
    record.route = route;
    if (request.method != method) {
        record.note = QStringLiteral("method %1 not allowed").arg(QString::fromLatin1(request.method));
        HttpResponse response = reply(405, TextType, "Method not allowed.\n");
        response.setHeader("Allow", method);
        return response;
    }
    return handler();
}

} // namespace

#define GV_ROUTE(METHOD, NAME, CALL)                                                                                   \
    return routed(METHOD, context.request, context.record, QStringLiteral(NAME), [&]() -> HttpResponse {      \
        HttpResponse faulted;                                                                                          \
        bool handled = false;                                                                                          \
        const bool active = applyFault(context, &faulted, &handled);                                                  \
        if (handled)                                                                                                   \
            return faulted;                                                                                            \
        HttpResponse response = CALL;                                                                                  \
        if (active) {                                                                                                  \
            const RouteFault &fault = m_config.routes.value(context.record.route);                                     \
            response.delayMs = fault.delayMs;                                                                          \
            response.dropAfterBytes = fault.dropAfterBytes;                                                            \
        }                                                                                                              \
        return response;                                                                                               \
    })

HttpResponse CloudService::handleWeb(Context &context)
{
    const QString &rel = context.rel;
    if (rel == QLatin1String("api/Users/CheckTwoStepAuthentication"))
        GV_ROUTE("GET", "twoStepCheck", twoStepCheck(context));
    if (rel == QLatin1String("Token"))
        GV_ROUTE("PUT", "token", token(context));
    if (rel == QLatin1String("api/Projects/companyqueltoservice"))
        GV_ROUTE("GET", "credentials", credentials(context));
    if (rel == QLatin1String("api/Projects"))
        GV_ROUTE("GET", "projects", projects(context));
    if (rel == QLatin1String("api/UploadProject/Statuses"))
        GV_ROUTE("POST", "uploadStatuses", uploadStatuses(context));
    if (rel == QLatin1String("api/Account/ResetPassword"))
        GV_ROUTE("POST", "resetPassword", resetPassword(context));
    if (rel == QLatin1String("api/UploadProject/Init"))
        GV_ROUTE("POST", "uploadInit", uploadInit(context));
    if (rel == QLatin1String("api/UploadProject/Uploaded"))
        GV_ROUTE("POST", "uploadFinished", uploadFinished(context));
    if (rel == QLatin1String("api/UploadProject/Cancel"))
        GV_ROUTE("POST", "uploadCancel", uploadCancel(context));

    const QString projectsPrefix = QStringLiteral("api/Projects/");
    if (rel.startsWith(projectsPrefix)) {
        const QString rest = rel.mid(projectsPrefix.size());
        const int slash = rest.indexOf(QLatin1Char('/'));
        const QString projectId = rest.left(slash);
        const QString tail = slash < 0 ? QString() : rest.mid(slash);
        if (!projectId.isEmpty()) {
            if (tail == QLatin1String("/Peerscope"))
                GV_ROUTE("GET", "projectDocument", projectDocument(context, projectId, QStringLiteral("project")));
            if (tail == QLatin1String("/Peerscope/Surveys"))
                GV_ROUTE("GET", "surveysDocument", projectDocument(context, projectId, QStringLiteral("surveys")));
            if (tail == QLatin1String("/Peerscope/Manholes"))
                GV_ROUTE("GET", "manholesDocument", projectDocument(context, projectId, QStringLiteral("manholes")));
            if (tail == QLatin1String("/Peerscope/Media/Download"))
                GV_ROUTE("GET", "allMediaLinks", mediaLinks(context, projectId, QString(), true));
            const QString mediaHead = QStringLiteral("/Peerscope/Media/");
            const QString mediaTail = QStringLiteral("/Download");
            if (tail.startsWith(mediaHead) && tail.endsWith(mediaTail)
                && tail.size() > mediaHead.size() + mediaTail.size()) {
                const QString fileName =
                    tail.mid(mediaHead.size(), tail.size() - mediaHead.size() - mediaTail.size());
                GV_ROUTE("GET", "mediaLink", mediaLinks(context, projectId, fileName, false));
            }
        }
    }
    context.record.route = QStringLiteral("unknown");
    context.record.note = QStringLiteral("no web route %1").arg(rel);
    return reply(404, TextType, "No such route.\n");
}

HttpResponse CloudService::handleStorage(Context &context)
{
    const QString &rel = context.rel;
    if (rel == QLatin1String("api/Status/Get"))
        GV_ROUTE("GET", "serverStatus", serverStatus(context));
    if (rel == QLatin1String("api/bucket/listoffilesfromlocations"))
        GV_ROUTE("POST", "listFiles", listFiles(context));
    if (rel == QLatin1String("api/bucket/putfile"))
        GV_ROUTE("PUT", "putFile", putFile(context));
    if (rel == QLatin1String("api/multipartupload/init"))
        GV_ROUTE("PUT", "multipartInit", multipartInit(context));
    if (rel == QLatin1String("api/multipartupload/upload"))
        GV_ROUTE("PUT", "multipartUpload", multipartUpload(context));
    if (rel == QLatin1String("api/multipartupload/complete"))
        GV_ROUTE("PUT", "multipartComplete", multipartComplete(context));
    if (rel == QLatin1String("api/multipartupload/abort"))
        GV_ROUTE("PUT", "multipartAbort", multipartAbort(context));
    if (rel == QLatin1String("api/job/putforeachpresets"))
        GV_ROUTE("PUT", "transcoding", transcoding(context));
    const QString bucketPrefix = QStringLiteral("api/bucket/");
    if (rel.startsWith(bucketPrefix) && rel.size() > bucketPrefix.size()
        && !rel.mid(bucketPrefix.size()).contains(QLatin1Char('/'))) {
        const QString name = rel.mid(bucketPrefix.size());
        if (context.request.method == "PUT")
            GV_ROUTE("PUT", "bucketCreate", bucketCreate(context, name));
        GV_ROUTE("GET", "bucketGet", bucketGet(context, name));
    }
    const QString webdavPrefix = QStringLiteral("webdav/");
    if (rel.startsWith(webdavPrefix))
        GV_ROUTE("GET", "webdavDownload", webdavDownload(context, rel.mid(webdavPrefix.size())));
    context.record.route = QStringLiteral("unknown");
    context.record.note = QStringLiteral("no storage route %1").arg(rel);
    return reply(404, TextType, "No such route.\n");
}

HttpResponse CloudService::handleMedia(Context &context)
{
    GV_ROUTE("GET", "mediaFile", [&]() -> HttpResponse {
        const QString rest = context.path.mid(MediaPrefix.size());
        const QString kind = rest.section(QLatin1Char('/'), 0, 0);
        const QString owner = rest.section(QLatin1Char('/'), 1, 1);
        const QString item = rest.section(QLatin1Char('/'), 2);
        if (kind == QLatin1String("c")) {
            if (const Project *project = findProjectLocked(owner)) {
                for (const MediaItem &media : project->media) {
                    if (media.name == item)
                        return fileReply(media.file, QFileInfo(media.file).size(), "application/octet-stream");
                }
            }
        } else if (kind == QLatin1String("o")) {
            const auto bucket = m_buckets.constFind(owner.toLower());
            if (bucket != m_buckets.constEnd() && bucket->objects.contains(item)) {
                const StoredObject object = bucket->objects.value(item);
                return fileReply(object.file, object.size, "application/octet-stream");
            }
        } else if (kind == QLatin1String("h")) {
            bool ok = false;
            const int index = owner.toInt(&ok);
            if (ok && index >= 0 && index < m_config.hostileMediaLinks.size()) {
                const QString file = m_config.hostileMediaLinks.at(index).file;
                return fileReply(file, QFileInfo(file).size(), "application/octet-stream");
            }
        }
        context.record.note = QStringLiteral("no media file %1").arg(rest);
        return reply(404, TextType, "No such media file.\n");
    }());
}

#undef GV_ROUTE

HttpResponse CloudService::handleAdmin(Context &context)
{
    const QString command = context.path.mid(AdminPrefix.size());
    const QByteArray &method = context.request.method;
    auto jsonReply = [](const QJsonDocument &document) {
        return reply(200, JsonType, document.toJson(QJsonDocument::Indented));
    };
    if (command == QLatin1String("config")) {
        if (method == "GET")
            return jsonReply(QJsonDocument(configJsonLocked()));
        if (method == "POST") {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(context.request.body, &parseError);
            if (!document.isObject())
                return reply(400, TextType, "The body must be a JSON object.\n");
            Config next = m_config;
            QString error;
            if (!parseConfigLocked(document.object(), &next, &error))
                return reply(400, TextType, error.toUtf8() + '\n');
            m_config = next;
            return jsonReply(QJsonDocument(configJsonLocked()));
        }
    } else if (command == QLatin1String("reset") && method == "POST") {
        resetLocked();
        return reply(200, JsonType, "{}\n");
    } else if (command == QLatin1String("log")) {
        if (method == "GET") {
            const quint64 since = context.query.queryItemValue(QStringLiteral("since")).toULongLong();
            const QString route = context.query.queryItemValue(QStringLiteral("route"));
            QJsonArray out;
            for (const RequestRecord &record : m_log) {
                if (record.sequence > since && (route.isEmpty() || record.route == route))
                    out.append(record.toJson());
            }
            return jsonReply(QJsonDocument(out));
        }
        if (method == "DELETE") {
            m_log.clear();
            return reply(200, JsonType, "{}\n");
        }
    } else if (command == QLatin1String("state") && method == "GET") {
        return jsonReply(QJsonDocument(stateJsonLocked()));
    } else if (command == QLatin1String("ca") && method == "GET") {
        return reply(200, "application/x-pem-file", m_caPem);
    } else if (command.startsWith(QLatin1String("objects/"))) {
        const QString rest = command.mid(8);
        const QString bucket = rest.section(QLatin1Char('/'), 0, 0);
        const QString key = rest.section(QLatin1Char('/'), 1);
        if (bucket.isEmpty() || key.isEmpty())
            return reply(400, TextType, "Use /_sim/objects/<bucket>/<key>.\n");
        if (method == "GET") {
            const auto found = m_buckets.constFind(bucket.toLower());
            if (found == m_buckets.constEnd() || !found->objects.contains(key))
                return reply(404, TextType, "No such object.\n");
            const StoredObject object = found->objects.value(key);
            return fileReply(object.file, object.size, "application/octet-stream");
        }
        if (method == "PUT") {
            const QString lower = bucket.toLower();
            if (!m_buckets.contains(lower))
                m_buckets.insert(lower, Bucket{bucket, serviceNow(), {}});
            const QString file = newDataFile(QStringLiteral("tmp"));
            std::unique_ptr<QIODevice> body = context.request.openBody();
            QFile out(file);
            if (!body || !out.open(QIODevice::WriteOnly))
                return reply(500, TextType, "Cannot store the object.\n");
            while (!body->atEnd()) {
                const QByteArray chunk = body->read(1 << 20);
                if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                    return reply(500, TextType, "Cannot store the object.\n");
            }
            out.close();
            if (!storeObjectLocked(lower, key, file, context.request.bodySize))
                return reply(500, TextType, "Cannot store the object.\n");
            return reply(200, JsonType, "{}\n");
        }
    }
    return reply(404, TextType,
                 "Admin routes: GET|POST /_sim/config, POST /_sim/reset, GET|DELETE /_sim/log, GET /_sim/state, "
                 "GET /_sim/ca, GET|PUT /_sim/objects/<bucket>/<key>.\n");
}

// --- checks ------------------------------------------------------------------------------------------------------

bool CloudService::checkBearer(Context &context, HttpResponse *refusal)
{
    const QByteArray authorization = context.request.header("Authorization");
    QString problem;
    if (!authorization.startsWith("Bearer ")) {
        problem = QStringLiteral("no bearer token");
    } else {
        const auto found = m_tokens.constFind(QString::fromUtf8(authorization.mid(7)));
        if (found == m_tokens.constEnd())
            problem = QStringLiteral("unknown bearer token");
        else if (found->expiresUtc <= serviceNow())
            problem = QStringLiteral("bearer token expired");
        else
            context.userName = found->userName;
    }
    if (problem.isEmpty())
        return true;
    context.record.note = problem;
    *refusal = reply(401, JsonType, "{\"Message\":\"Authorization has been denied for this request.\"}");
    refusal->setHeader("WWW-Authenticate", "Bearer");
    return false;
}

bool CloudService::checkSignature(Context &context, HttpResponse *refusal)
{
    StorageSignature::Request request;
    request.method = context.request.method;
    request.date = context.request.header("Date");
    request.messageToken = context.request.header("X-QueltoService-MessageToken");
    request.clientId = context.request.header("X-QueltoService-ClientId");
    request.authorization = context.request.header("Authorization");
    request.path = context.rel.toUtf8();
    const StorageSignature::Verdict verdict =
        StorageSignature::verify(request, m_config.clientId.toUtf8(), m_config.secretKey.toUtf8(), serviceNow(),
                                 m_config.dateWindowSeconds);
    context.record.signature = QLatin1String(StorageSignature::verdictText(verdict));
    if (verdict == StorageSignature::Verdict::Valid)
        return true;
    QByteArray signedText = StorageSignature::stringToSign(request.method, request.date, request.messageToken,
                                                           request.clientId, request.path);
    signedText.replace('\n', "\\n");
    context.record.note = QStringLiteral("signature %1; the service signs \"%2\"")
                              .arg(context.record.signature, QString::fromUtf8(signedText));
    const bool missing = verdict == StorageSignature::Verdict::Missing;
    *refusal = reply(missing ? 401 : 403, XmlType,
                     XmlReply("ErrorResponse", XmlNamespaces::Service)
                         .text("Code", missing ? QStringLiteral("MissingSignature") : QStringLiteral("AccessDenied"))
                         .text("Message", QStringLiteral("Request signature %1.").arg(context.record.signature))
                         .finish());
    return false;
}

bool CloudService::readBody(Context &context, const XmlBodyShape &bodyShape, XmlBody *body, HttpResponse *refusal)
{
    QString reason;
    const QString tempDir = m_dataDir + QStringLiteral("/tmp");
    std::unique_ptr<QIODevice> device;
    bool ok = false;
    if (!context.request.spool) {
        ok = XmlBody::read(context.request.body, bodyShape, tempDir, m_config.checkNamespaces, body, &reason);
    } else {
        device = context.request.openBody();
        ok = device && XmlBody::read(device.get(), bodyShape, tempDir, m_config.checkNamespaces, body, &reason);
    }
    context.record.xmlRoot = body->root;
    context.record.xmlNamespace = body->rootNamespace;
    for (const XmlBody::Element &element : body->elements) {
        QString shown = element.text;
        if (element.decoded)
            shown = QStringLiteral("<%1 bytes>").arg(element.decodedSize);
        else if (!element.items.isEmpty())
            shown = element.items.join(QLatin1Char('|'));
        context.record.xmlElements.append({element.name, shown});
    }
    if (ok)
        return true;
    context.record.note = QStringLiteral("body refused: %1").arg(reason.isEmpty() ? QStringLiteral("unreadable") : reason);
    *refusal = reply(400, XmlType,
                     XmlReply("ErrorResponse", bodyShape.namespaceUri)
                         .text("Code", QStringLiteral("BadRequest"))
                         .text("Message", context.record.note)
                         .finish());
    return false;
}

// --- web host ----------------------------------------------------------------------------------------------------

HttpResponse CloudService::twoStepCheck(Context &context)
{
    const QString userName = context.query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    bool enabled = false;
    for (const Account &account : m_config.accounts) {
        if (account.userName.compare(userName, Qt::CaseInsensitive) == 0)
            enabled = !account.twoFactorCode.isEmpty();
    }
    context.record.note = QStringLiteral("two-step %1 for \"%2\"").arg(enabled ? "on" : "off", userName);
    return reply(200, TextType, enabled ? "true" : "false");
}

HttpResponse CloudService::token(Context &context)
{
    auto oauthError = [&context](const char *error, const QString &description) {
        context.record.note = QStringLiteral("%1: %2").arg(QLatin1String(error), description);
        return reply(400, JsonType,
                     QJsonDocument(QJsonObject{{QStringLiteral("error"), QLatin1String(error)},
                                               {QStringLiteral("error_description"), description}})
                         .toJson(QJsonDocument::Compact));
    };
    if (!context.request.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        return oauthError("invalid_request", QStringLiteral("The body must be a form."));
    QMap<QString, QString> form;
    for (const QByteArray &field : context.request.body.split('&')) {
        const int equals = field.indexOf('=');
        if (equals <= 0)
            return oauthError("invalid_request", QStringLiteral("Malformed form field."));
        const QString name = formValue(field.left(equals));
        if (form.contains(name))
            return oauthError("invalid_request", QStringLiteral("Field %1 given twice.").arg(name));
        form.insert(name, formValue(field.mid(equals + 1)));
    }
    if (form.value(QStringLiteral("grant_type")) != QLatin1String("password"))
        return oauthError("unsupported_grant_type", QStringLiteral("Only the password grant is supported."));
    const Account *account = nullptr;
    for (const Account &candidate : m_config.accounts) {
        if (candidate.userName.compare(form.value(QStringLiteral("username")), Qt::CaseInsensitive) == 0)
            account = &candidate;
    }
    const QString incorrect = QStringLiteral("The user name or password is incorrect.");
    if (!account || account->password != form.value(QStringLiteral("password")))
        return oauthError("invalid_grant", incorrect);
    if (!account->twoFactorCode.isEmpty()
        && form.value(QStringLiteral("twoFactorAuthenticationCode")) != account->twoFactorCode)
        return oauthError("invalid_grant", QStringLiteral("The two-factor code is incorrect."));

    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const QString accessToken =
        QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QDateTime issued = serviceNow();
    const QDateTime expires = issued.addSecs(account->tokenLifetimeSeconds);
    m_tokens.insert(accessToken, Token{account->userName, expires});
    context.record.note = QStringLiteral("token for %1 until %2").arg(account->userName, isoUtc(expires));
    const QJsonObject answer{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), double(account->tokenLifetimeSeconds)},
        {QStringLiteral("userName"), account->userName},
        {QStringLiteral("userFirstName"), account->firstName},
        {QStringLiteral("userLastName"), account->lastName},
        {QStringLiteral("userCompanyId"), account->companyId},
        {QStringLiteral("userRoles"), account->role},
        {QStringLiteral(".issued"), QString::fromLatin1(rfc2822(issued))},
        {QStringLiteral(".expires"), QString::fromLatin1(rfc2822(expires))},
    };
    return reply(200, JsonType, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpResponse CloudService::credentials(Context &context)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    return reply(200, XmlType,
                 XmlReply("CompanyQueltoServiceModel", XmlNamespaces::Web)
                     .text("ClientId", m_config.clientId)
                     .text("SecretKey", m_config.secretKey)
                     .text("Url", storageUrlLocked())
                     .finish());
}

HttpResponse CloudService::projects(Context &context)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    bool limited = false;
    const qint64 pageSize =
        context.query.queryItemValue(QStringLiteral("pageSize")).toLongLong(&limited);
    XmlReply out("ArrayOfProjectInfo", XmlNamespaces::Web);
    qint64 count = 0;
    for (const Project &project : allProjectsLocked()) {
        if (limited && count >= pageSize)
            break;
        ++count;
        const qint64 usage = project.diskUsage >= 0 ? project.diskUsage : bucketSizeLocked(project.projectFolderName);
        out.start("ProjectInfo")
            .text("DiskUsage", QString::number(usage))
            .text("ProjectDate", project.projectDate)
            .text("ProjectFolderName", project.projectFolderName)
            .text("ProjectId", project.projectId)
            .text("ProjectName", project.projectName)
            .end();
    }
    context.record.note = QStringLiteral("%1 projects").arg(count);
    return reply(200, XmlType, out.finish());
}

HttpResponse CloudService::uploadStatuses(Context &context)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    const QJsonDocument document = QJsonDocument::fromJson(context.request.body);
    const QJsonValue ids = document.object().value(QStringLiteral("Projects"));
    if (!document.isObject() || !ids.isArray()) {
        context.record.note = QStringLiteral("body is not {\"Projects\": [...]}");
        return reply(400, JsonType, "{\"Message\":\"The request is invalid.\"}");
    }
    QJsonArray answer;
    for (const QJsonValue &value : ids.toArray()) {
        const QString id = value.toString();
        QList<int> script = m_config.importStatus.value(id);
        if (script.isEmpty())
            script = m_config.importStatus.value(QStringLiteral("*"));
        if (script.isEmpty() && findProjectLocked(id))
            script = {2};
        if (script.isEmpty())
            continue;
        const int step = m_statusQueries.value(id);
        m_statusQueries.insert(id, step + 1);
        answer.append(QJsonObject{{QStringLiteral("projectId"), id},
                                  {QStringLiteral("status"), script.at(qMin(step, script.size() - 1))}});
    }
    return reply(200, JsonType, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpResponse CloudService::resetPassword(Context &context)
{
    XmlBody body;
    HttpResponse refusal;
    if (!readBody(context, resetPasswordShape(), &body, &refusal))
        return refusal;
    m_resetRequests.append(body.text(QStringLiteral("UserName")));
    context.record.note = QStringLiteral("password reset for \"%1\"").arg(body.text(QStringLiteral("UserName")));
    return reply(200, JsonType, QByteArray());
}

HttpResponse CloudService::uploadInit(Context &context)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, uploadInitShape(), &body, &refusal))
        return refusal;
    const QString creationText = body.text(QStringLiteral("CreationDate"));
    const QDateTime creation = QDateTime::fromString(creationText, Qt::ISODate);
    if (!creation.isValid() || !creationText.endsWith(QLatin1Char('Z'))) {
        context.record.note = QStringLiteral("CreationDate \"%1\" is not an ISO 8601 UTC time").arg(creationText);
        return reply(400, XmlType, QByteArray());
    }
    PendingUpload upload;
    upload.projectId = body.text(QStringLiteral("ProjectId"));
    upload.projectName = body.text(QStringLiteral("ProjectName"));
    upload.creationDate = creation;
    upload.companyId = body.text(QStringLiteral("CompanyId"));
    upload.email = body.text(QStringLiteral("Email"));
    if (upload.projectId.isEmpty()) {
        context.record.note = QStringLiteral("empty ProjectId");
        return reply(400, XmlType, QByteArray());
    }
    const Project *existing = findProjectLocked(upload.projectId);
    upload.bucketName = existing ? existing->projectFolderName : QStringLiteral("Project-") + upload.projectId;
    m_pendingUploads.insert(upload.projectId, upload);
    context.record.note = QStringLiteral("upload of %1 into bucket %2").arg(upload.projectId, upload.bucketName);
    return reply(200, XmlType,
                 XmlReply("InitUploadProcesResponse", XmlNamespaces::Web)
                     .text("BucketName", upload.bucketName)
                     .finish());
}

HttpResponse CloudService::uploadFinished(Context &context)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, uploadFinishedShape(), &body, &refusal))
        return refusal;
    const QString projectId = body.text(QStringLiteral("ProjectId"));
    const auto pending = m_pendingUploads.constFind(projectId);
    if (pending == m_pendingUploads.constEnd()) {
        context.record.note = QStringLiteral("no upload of %1 was begun").arg(projectId);
        return reply(404, XmlType, QByteArray());
    }
    Project project;
    project.projectId = projectId;
    project.projectName = pending->projectName;
    project.projectDate = pending->creationDate.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    project.projectFolderName = pending->bucketName;
    project.uploaded = true;
    for (int i = 0; i < m_uploadedProjects.size(); ++i) {
        if (m_uploadedProjects.at(i).projectId == projectId)
            m_uploadedProjects.removeAt(i--);
    }
    m_uploadedProjects.append(project);
    m_pendingUploads.remove(projectId);
    QString importType = QStringLiteral("none");
    if (const XmlBody::Element *element = body.element(QStringLiteral("ImportType")))
        importType = element->text;
    else if (body.element(QStringLiteral("TessalineImport")))
        importType = QStringLiteral("TessalineImport=") + body.text(QStringLiteral("TessalineImport"));
    m_finishedUploads.append(QJsonObject{{QStringLiteral("projectId"), projectId},
                                         {QStringLiteral("importType"), importType}});
    context.record.note = QStringLiteral("%1 uploaded (import %2)").arg(projectId, importType);
    return reply(200, XmlType, QByteArray());
}

HttpResponse CloudService::uploadCancel(Context &context)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, uploadCancelShape(), &body, &refusal))
        return refusal;
    const QString projectId = body.text(QStringLiteral("ProjectId"));
    const bool known = m_pendingUploads.remove(projectId) > 0;
    context.record.note = QStringLiteral("upload of %1 cancelled%2").arg(projectId, known ? "" : " (none was begun)");
    return reply(200, XmlType, QByteArray());
}

const CloudService::Project *CloudService::findProjectLocked(const QString &projectId) const
{
    for (const Project &project : m_uploadedProjects) {
        if (project.projectId == projectId)
            return &project;
    }
    for (const Project &project : m_config.projects) {
        if (project.projectId == projectId)
            return &project;
    }
    return nullptr;
}

QList<CloudService::Project> CloudService::allProjectsLocked() const
{
    QList<Project> out = m_config.projects;
    for (const Project &uploaded : m_uploadedProjects) {
        bool replaced = false;
        for (Project &project : out) {
            if (project.projectId == uploaded.projectId) {
                project.projectName = uploaded.projectName;
                project.projectDate = uploaded.projectDate;
                replaced = true;
            }
        }
        if (!replaced)
            out.append(uploaded);
    }
    return out;
}

HttpResponse CloudService::projectDocument(Context &context, const QString &projectId, const QString &kind)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    const Project *project = findProjectLocked(projectId);
    if (!project) {
        context.record.note = QStringLiteral("no project %1").arg(projectId);
        return reply(404, TextType, "No such project.\n");
    }
    QString file = kind == QLatin1String("surveys")    ? project->surveysDocumentFile
                   : kind == QLatin1String("manholes") ? project->manholesDocumentFile
                                                       : project->projectDocumentFile;
    if (file.isEmpty()) {
        // An uploaded project's own files stand for its documents.
        const QString key = kind == QLatin1String("manholes") ? QStringLiteral("manholes.xml")
                                                              : QStringLiteral("project.xml");
        const Bucket bucket = m_buckets.value(project->projectFolderName.toLower());
        if (bucket.objects.contains(key))
            file = bucket.objects.value(key).file;
    }
    if (file.isEmpty()) {
        context.record.note = QStringLiteral("project %1 has no %2 document").arg(projectId, kind);
        return reply(404, TextType, "No such document.\n");
    }
    return fileReply(file, QFileInfo(file).size(), XmlType);
}

QList<CloudService::MediaLink> CloudService::mediaLinksLocked(const Project &project) const
{
    const QString scheme = m_config.mediaLinkScheme;
    const QString base = linkBaseLocked(scheme);
    auto link = [&](const QString &path, const QString &file) {
        return scheme == QLatin1String("file") ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)
                                               : base + path;
    };
    QList<MediaLink> links;
    for (const MediaItem &item : project.media) {
        links.append({link(QStringLiteral("media/c/%1/%2").arg(encodeSegment(project.projectId), encodeSegment(item.name)),
                           item.file),
                      item.type, item.name});
    }
    const Bucket bucket = m_buckets.value(project.projectFolderName.toLower());
    for (auto it = bucket.objects.begin(); it != bucket.objects.end(); ++it) {
        const QString &key = it.key();
        if (key.contains(QLatin1String("/web/")))
            continue; // transcoded copies are not media of their own
        QString type;
        if (key.startsWith(QLatin1String("Picture/")))
            type = QStringLiteral("Photos");
        else if (key.startsWith(QLatin1String("Video/")))
            type = QStringLiteral("Videos");
        else
            continue;
        links.append({link(QStringLiteral("media/o/%1/%2").arg(encodeSegment(bucket.name), encodeSegment(key)),
                           it->file),
                      type, lastSegment(key)});
    }
    for (int i = 0; i < m_config.hostileMediaLinks.size(); ++i) {
        const MediaItem &item = m_config.hostileMediaLinks.at(i);
        links.append({link(QStringLiteral("media/h/%1/%2").arg(i).arg(encodeSegment(item.name)), item.file),
                      item.type, item.name, true});
    }
    return links;
}

HttpResponse CloudService::mediaLinks(Context &context, const QString &projectId, const QString &fileName, bool all)
{
    HttpResponse refusal;
    if (!checkBearer(context, &refusal))
        return refusal;
    const Project *project = findProjectLocked(projectId);
    if (!project) {
        context.record.note = QStringLiteral("no project %1").arg(projectId);
        return reply(404, TextType, "No such project.\n");
    }
    XmlReply out("ArrayOfMediaItem", XmlNamespaces::Web);
    int count = 0;
    for (const MediaLink &link : mediaLinksLocked(*project)) {
        // A hostile link answers every single-file request too, so the client has to cope with it.
        if (!all && link.name != fileName && !link.hostile)
            continue;
        out.start("media-item").text("url", link.url).text("type", link.type).text("name", link.name).end();
        ++count;
    }
    context.record.note = QStringLiteral("%1 media links").arg(count);
    return reply(200, XmlType, out.finish());
}

// --- storage service ---------------------------------------------------------------------------------------------

HttpResponse CloudService::serverStatus(Context &context)
{
    Q_UNUSED(context)
    return reply(200, XmlType,
                 XmlReply("StatusResponse", XmlNamespaces::Service)
                     .text("CurrentDate", isoUtc(serviceNow()))
                     .text("Status", QStringLiteral("OK"))
                     .finish());
}

HttpResponse CloudService::bucketCreate(Context &context, const QString &routeName)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, bucketShape(), &body, &refusal))
        return refusal;
    const QString name = body.text(QStringLiteral("BucketName"));
    if (routeName != routeName.toLower() || name.toLower() != routeName) {
        context.record.note = QStringLiteral("bucket route \"%1\" must be the lower-case form of \"%2\"")
                                  .arg(routeName, name);
        return reply(400, XmlType, QByteArray());
    }
    if (!m_buckets.contains(routeName)) {
        m_buckets.insert(routeName, Bucket{name, serviceNow(), {}});
        context.record.note = QStringLiteral("bucket %1 created").arg(name);
    } else {
        context.record.note = QStringLiteral("bucket %1 exists already").arg(name);
    }
    const Bucket &bucket = m_buckets[routeName];
    return reply(200, XmlType,
                 XmlReply("BucketResponse", XmlNamespaces::Service)
                     .text("CreationDate", isoUtc(bucket.created))
                     .text("Name", bucket.name)
                     .finish());
}

HttpResponse CloudService::bucketGet(Context &context, const QString &routeName)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    if (routeName != routeName.toLower()) {
        context.record.note = QStringLiteral("bucket route \"%1\" is not lower case").arg(routeName);
        return reply(400, XmlType, QByteArray());
    }
    XmlReply out("BucketResponse", XmlNamespaces::Service);
    const auto found = m_buckets.constFind(routeName);
    if (found != m_buckets.constEnd()) {
        // Only an existing bucket has a Name; a missing one is still a success.
        out.text("CreationDate", isoUtc(found->created)).text("Name", found->name);
        context.record.note = QStringLiteral("bucket %1 exists").arg(found->name);
    } else {
        context.record.note = QStringLiteral("bucket %1 does not exist").arg(routeName);
    }
    return reply(200, XmlType, out.finish());
}

HttpResponse CloudService::listFiles(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, listShape(), &body, &refusal))
        return refusal;
    const QString bucketName = body.text(QStringLiteral("BucketName"));
    const auto found = m_buckets.constFind(bucketName.toLower());
    if (found == m_buckets.constEnd()) {
        context.record.note = QStringLiteral("no bucket %1").arg(bucketName);
        return reply(404, XmlType, QByteArray());
    }
    const XmlBody::Element *prefixElement = body.element(QStringLiteral("Prefixes"));
    const QStringList prefixes = prefixElement ? prefixElement->items : QStringList();
    auto wanted = [&prefixes](const QString &key) {
        if (prefixes.isEmpty())
            return true;
        for (const QString &prefix : prefixes) {
            if (key.startsWith(prefix))
                return true;
        }
        return false;
    };

    struct Entry
    {
        QString key;
        qint64 size;
        QDateTime modified;
        bool directory;
    };
    QList<Entry> entries;
    QSet<QString> directories;
    for (auto it = found->objects.begin(); it != found->objects.end(); ++it) {
        if (!wanted(it.key()))
            continue;
        // Folder records for every level above the object, as a folder listing shows them.
        int slash = it.key().indexOf(QLatin1Char('/'));
        while (slash > 0) {
            const QString folder = it.key().left(slash + 1);
            if (!directories.contains(folder) && wanted(folder)) {
                directories.insert(folder);
                entries.append({folder, 0, found->created, true});
            }
            slash = it.key().indexOf(QLatin1Char('/'), slash + 1);
        }
        entries.append({it.key(), it->size, it->modified, false});
    }
    for (const QString &key : m_config.hostileListingKeys)
        entries.append({key, HostileListingContent.size(), serviceNow(), false});

    XmlReply out("FileListFromLocationsResponse", XmlNamespaces::Service);
    out.text("Count", QString::number(entries.size())).start("Objects");
    for (const Entry &entry : entries) {
        QString fileName = entry.key;
        if (fileName.endsWith(QLatin1Char('/')))
            fileName.chop(1);
        out.start("ObjectModel")
            .text("FileName", lastSegment(fileName))
            .text("Key", entry.key)
            .text("ModifiedDate", isoUtc(entry.modified))
            .text("Size", QString::number(entry.size))
            .text("Type", entry.directory ? QStringLiteral("Directory") : QStringLiteral("File"))
            .end();
    }
    out.end();
    context.record.note = QStringLiteral("%1 entries").arg(entries.size());
    return reply(200, XmlType, out.finish());
}

HttpResponse CloudService::putFile(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, putFileShape(), &body, &refusal))
        return refusal;
    const QString bucket = body.text(QStringLiteral("BucketName")).toLower();
    const QString key = body.text(QStringLiteral("OutputFilePath"));
    if (!m_buckets.contains(bucket)) {
        context.record.note = QStringLiteral("no bucket %1").arg(bucket);
        return reply(404, XmlType, QByteArray());
    }
    if (key.isEmpty()) {
        context.record.note = QStringLiteral("empty OutputFilePath");
        return reply(400, XmlType, QByteArray());
    }
    const XmlBody::Element *content = body.element(QStringLiteral("InputFileArray"));
    content->decoded->setAutoRemove(false);
    content->decoded->close();
    if (!storeObjectLocked(bucket, key, content->decoded->fileName(), content->decodedSize))
        return reply(500, XmlType, QByteArray());
    context.record.note = QStringLiteral("stored %1/%2, %3 bytes").arg(bucket, key).arg(content->decodedSize);
    return reply(200, XmlType,
                 XmlReply("PutFileResponse", XmlNamespaces::Service)
                     .text("Key", key)
                     .text("Size", QString::number(content->decodedSize))
                     .finish());
}

HttpResponse CloudService::multipartInit(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, multipartInitShape(), &body, &refusal))
        return refusal;
    const QString bucket = body.text(QStringLiteral("BucketName")).toLower();
    const QString key = body.text(QStringLiteral("OutputFilePath"));
    if (!m_buckets.contains(bucket) || key.isEmpty()) {
        context.record.note = key.isEmpty() ? QStringLiteral("empty OutputFilePath")
                                            : QStringLiteral("no bucket %1").arg(bucket);
        return reply(key.isEmpty() ? 400 : 404, XmlType, QByteArray());
    }
    const QString uploadId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    MultipartUpload upload;
    upload.bucket = bucket;
    upload.key = key;
    m_multipart.insert(uploadId, upload);
    context.record.note = QStringLiteral("multipart %1 for %2/%3").arg(uploadId, bucket, key);
    return reply(200, XmlType,
                 XmlReply("InitMultipartUploadResponse", XmlNamespaces::Service)
                     .text("BucketName", m_buckets.value(bucket).name)
                     .text("Key", key)
                     .text("MultipartUploadId", uploadId)
                     .finish());
}

HttpResponse CloudService::multipartUpload(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, multipartPartShape(), &body, &refusal))
        return refusal;
    const QString uploadId = body.text(QStringLiteral("MultipartUploadId"));
    bool numeric = false;
    const int partNumber = body.text(QStringLiteral("PartNumber")).toInt(&numeric);
    auto found = m_multipart.find(uploadId);
    if (found == m_multipart.end() || found->state != MultipartUpload::State::Open) {
        context.record.note = QStringLiteral("no open multipart upload %1").arg(uploadId);
        return reply(404, XmlType, QByteArray());
    }
    if (!numeric || partNumber < 1 || partNumber > 10000) {
        context.record.note = QStringLiteral("bad PartNumber");
        return reply(400, XmlType, QByteArray());
    }
    const XmlBody::Element *content = body.element(QStringLiteral("InputFilePartArray"));
    content->decoded->setAutoRemove(false);
    content->decoded->close();
    const QString partFile = QStringLiteral("%1/parts/%2-%3").arg(m_dataDir, uploadId).arg(partNumber);
    QFile::remove(partFile);
    if (!QFile::rename(content->decoded->fileName(), partFile)) {
        QFile::remove(content->decoded->fileName());
        return reply(500, XmlType, QByteArray());
    }
    found->parts.insert(partNumber, StoredObject{partFile, content->decodedSize, serviceNow()});
    context.record.note = QStringLiteral("part %1 of %2, %3 bytes").arg(partNumber).arg(uploadId).arg(content->decodedSize);
    return reply(200, XmlType,
                 XmlReply("PutMultipartUploadResponse", XmlNamespaces::Service)
                     .text("PartNumber", QString::number(partNumber))
                     .text("Size", QString::number(content->decodedSize))
                     .finish());
}

HttpResponse CloudService::multipartComplete(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, multipartCompleteShape(), &body, &refusal))
        return refusal;
    const QString uploadId = body.text(QStringLiteral("MultipartUploadId"));
    auto found = m_multipart.find(uploadId);
    if (found == m_multipart.end() || found->state == MultipartUpload::State::Aborted) {
        context.record.note = QStringLiteral("no multipart upload %1").arg(uploadId);
        return reply(404, XmlType, QByteArray());
    }
    auto completeReply = [&]() {
        return reply(200, XmlType,
                     XmlReply("CompleteMultipartUploadResponse", XmlNamespaces::Service)
                         .text("Key", found->key)
                         .text("Size", QString::number(found->completedSize))
                         .finish());
    };
    if (found->state == MultipartUpload::State::Completed) {
        context.record.note = QStringLiteral("multipart %1 was completed before").arg(uploadId);
        return completeReply();
    }
    if (!m_buckets.contains(found->bucket)) {
        context.record.note = QStringLiteral("bucket %1 is gone").arg(found->bucket);
        return reply(404, XmlType, QByteArray());
    }
    // Parts in part-number order, whatever order they came in.
    const QString assembled = newDataFile(QStringLiteral("tmp"));
    QFile out(assembled);
    if (!out.open(QIODevice::WriteOnly))
        return reply(500, XmlType, QByteArray());
    qint64 total = 0;
    for (auto part = found->parts.begin(); part != found->parts.end(); ++part) {
        QFile in(part->file);
        if (!in.open(QIODevice::ReadOnly))
            return reply(500, XmlType, QByteArray());
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (out.write(chunk) != chunk.size())
                return reply(500, XmlType, QByteArray());
            total += chunk.size();
        }
        in.close();
        QFile::remove(part->file);
    }
    out.close();
    if (!storeObjectLocked(found->bucket, found->key, assembled, total))
        return reply(500, XmlType, QByteArray());
    context.record.note = QStringLiteral("multipart %1 assembled from %2 parts into %3/%4, %5 bytes")
                              .arg(uploadId)
                              .arg(found->parts.size())
                              .arg(found->bucket, found->key)
                              .arg(total);
    found->state = MultipartUpload::State::Completed;
    found->completedSize = total;
    return completeReply();
}

HttpResponse CloudService::multipartAbort(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, multipartAbortShape(), &body, &refusal))
        return refusal;
    const QString uploadId = body.text(QStringLiteral("MultipartUploadId"));
    auto found = m_multipart.find(uploadId);
    if (found == m_multipart.end() || found->state == MultipartUpload::State::Completed) {
        context.record.note = QStringLiteral("no open multipart upload %1").arg(uploadId);
        return reply(404, XmlType, QByteArray());
    }
    for (const StoredObject &part : found->parts)
        QFile::remove(part.file);
    found->parts.clear();
    found->state = MultipartUpload::State::Aborted;
    context.record.note = QStringLiteral("multipart %1 aborted").arg(uploadId);
    return reply(200, XmlType,
                 XmlReply("AbortMultipartUploadResponse", XmlNamespaces::Service)
                     .text("MultipartUploadId", uploadId)
                     .finish());
}

HttpResponse CloudService::transcoding(Context &context)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    XmlBody body;
    if (!readBody(context, transcodingShape(), &body, &refusal))
        return refusal;
    const QString bucket = body.text(QStringLiteral("BucketName"));
    const QString key = body.text(QStringLiteral("FileKey"));
    const auto found = m_buckets.constFind(bucket.toLower());
    if (found == m_buckets.constEnd() || !found->objects.contains(key)) {
        context.record.note = QStringLiteral("no object %1/%2 to transcode").arg(bucket, key);
        return reply(404, XmlType, QByteArray());
    }
    const QString jobId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_transcodingJobs.append(QJsonObject{{QStringLiteral("jobId"), jobId},
                                         {QStringLiteral("bucket"), bucket},
                                         {QStringLiteral("fileKey"), key},
                                         {QStringLiteral("outputKey"), body.text(QStringLiteral("OutputKeyWithoutExtension"))}});
    context.record.note = QStringLiteral("transcoding %1 to %2").arg(key, body.text(QStringLiteral("OutputKeyWithoutExtension")));
    return reply(200, XmlType,
                 XmlReply("PutJobForEachPresetResponse", XmlNamespaces::Service).text("JobId", jobId).finish());
}

HttpResponse CloudService::webdavDownload(Context &context, const QString &rest)
{
    HttpResponse refusal;
    if (!checkSignature(context, &refusal))
        return refusal;
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString bucketName = rest.left(slash);
    const QString key = slash < 0 ? QString() : rest.mid(slash + 1);
    const auto found = m_buckets.constFind(bucketName.toLower());
    if (found != m_buckets.constEnd() && found->objects.contains(key)) {
        const StoredObject object = found->objects.value(key);
        context.record.note = QStringLiteral("%1/%2, %3 bytes").arg(bucketName, key).arg(object.size);
        return fileReply(object.file, object.size, "application/octet-stream");
    }
    if (m_config.hostileListingKeys.contains(key)) {
        context.record.note = QStringLiteral("hostile key %1").arg(key);
        return reply(200, "application/octet-stream", HostileListingContent);
    }
    context.record.note = QStringLiteral("no object %1/%2").arg(bucketName, key);
    return reply(404, TextType, "No such object.\n");
}

} // namespace Simulators
} // namespace Gv
