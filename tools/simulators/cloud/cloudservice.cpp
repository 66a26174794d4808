/*
 * Simulates a web API and an object store behind one HTTP entry point, with knobs that make chosen
 * routes fail, stall or answer short. A request enters handle(), which holds m_mutex while
 * dispatch() picks the admin, media, storage or web branch by path and a handler builds the
 * answer; all but admin traffic then goes into the log. Media, storage and web paths that match go
 * through route(), where faults, credentials and body are dealt with before the handler runs.
 * Settings live in m_config and change by parsing a patch into a copy that replaces it on success.
 * Methods ending in Locked expect the caller to hold m_mutex. Object and document contents sit in
 * files under m_dataDir, while the maps in memory say which file belongs to what.
 */
#include "cloudservice.h"

#include "cloudservicecontext.h"
#include "storagesignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

namespace Gv {
namespace Simulators {

using namespace CloudReplies;

namespace {

// Paths under this prefix are matched first in dispatch(), so they reach no other branch, and
// handle() leaves them out of the request log.
const QString AdminPrefix = QStringLiteral("/_sim/");
const QString MediaPrefix = QStringLiteral("/media/");
// Up to 65536 bytes a body is logged whole. Beyond that the record keeps the first 1024 bytes and
// sets bodyTruncated, so an upload of 70000 bytes leaves 1024 in the log while bodySize still says
// 70000.
constexpr qint64 LoggedBodyLimit = 64 * 1024;
constexpr qint64 LoggedBodyHead = 1024;
// When the log holds this many records, handle() drops the oldest for each new one. Sequence
// numbers are not reused, so a reader that fell behind sees a gap in them.
constexpr int LogCapacity = 20000;

// Route knob names, grouped by host.
const QStringList WebRoutes = {
    QStringLiteral("twoStepCheck"),    QStringLiteral("token"),           QStringLiteral("credentials"),
    QStringLiteral("projects"),        QStringLiteral("uploadStatuses"),  QStringLiteral("resetPassword"),
    QStringLiteral("uploadInit"),      QStringLiteral("uploadFinished"),  QStringLiteral("uploadCancel"),
    QStringLiteral("projectDocument"), QStringLiteral("surveysDocument"), QStringLiteral("manholesDocument"),
    QStringLiteral("mediaLink"),       QStringLiteral("allMediaLinks"),
};
// These names have to match the ones handleStorage() passes to route(). The "routes" knob accepts
// a name only if it is in one of the lists here, and applyFault() looks faults up by the name
// route() recorded, so a new route needs an entry before it can be given a fault.
const QStringList StorageRoutes = {
    QStringLiteral("serverStatus"),    QStringLiteral("bucketCreate"),      QStringLiteral("bucketGet"),
    QStringLiteral("listFiles"),       QStringLiteral("putFile"),           QStringLiteral("multipartInit"),
    QStringLiteral("multipartUpload"), QStringLiteral("multipartComplete"), QStringLiteral("multipartAbort"),
    QStringLiteral("transcoding"),     QStringLiteral("webdavDownload"),
};
const QStringList OtherRoutes = {QStringLiteral("mediaFile")};

// Reads a JSON number as a whole number and leaves *out alone on failure. Callers can therefore
// pass a field that already holds its default.
bool readInt(const QJsonValue &value, qint64 *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // JSON makes no difference between integers and fractions, so the value is cast and compared
    // with itself: 2.0 becomes 2 and passes, 2.5 becomes 2 and is refused.
    if (number != double(qint64(number)))
        return false;
    *out = qint64(number);
    return true;
}

QString jsonTypeError(const QString &where, const char *expected)
{
    return QStringLiteral("%1: expected %2").arg(where, QLatin1String(expected));
}

// Finds content in one of up to three forms and takes the first one present: the text under
// textKey, Base64, or a path under textKey + "File". Having none of them is no error: the result
// is true, *present is false and *content stays as the caller set it, which lets a caller supply a
// default.
bool readContent(const QJsonObject &object, const QString &where, const QString &textKey, QByteArray *content,
                 bool *present, QString *errorMessage)
{
    *present = false;
    const QString fileKey = textKey + QStringLiteral("File");
    // The Base64 form exists for the key "content" alone. For "projectDocument" and its like
    // base64Key is empty and the branch below is skipped.
    const QString base64Key = textKey == QLatin1String("content") ? QStringLiteral("base64") : QString();
    if (object.contains(textKey)) {
        if (!object.value(textKey).isString()) {
            *errorMessage = jsonTypeError(where + QLatin1Char('.') + textKey, "a string");
            return false;
        }
        *content = object.value(textKey).toString().toUtf8();
        *present = true;
    } else if (!base64Key.isEmpty() && object.contains(base64Key)) {
        // Strict decoding, so stray characters are an error and not skipped. A value that is no
        // string turns into an empty text, which decodes without complaint; the isString() test
        // below is what refuses it.
        const auto decoded = QByteArray::fromBase64Encoding(object.value(base64Key).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!object.value(base64Key).isString() || !decoded) {
            *errorMessage = jsonTypeError(where + QLatin1Char('.') + base64Key, "Base64 text");
            return false;
        }
        *content = decoded.decoded;
        *present = true;
    } else if (object.contains(fileKey)) {
        // The path is opened by the simulator itself and read at once, so later changes to that
        // file do not affect the stored content.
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


// The body without its last bytes, while Content-Length still announces all of it. It goes in chunked
// framing, which ends the answer cleanly, so that nothing but the announced length shows it is short
// (as behind a proxy that cut it).
void shortenBody(HttpResponse *response, qint64 missingBytes)
{
    // With a body of 10 bytes and missingBytes 4, the client gets one chunk of 6 bytes and the end
    // mark, next to a Content-Length of 10.
    QByteArray body = response->body;
    // The chunk framing has to wrap the bytes, so a body served from a file is first loaded into
    // memory and the file fields are cleared. A file that cannot be opened counts as an empty
    // body.
    if (!response->bodyFile.isEmpty()) {
        QFile file(response->bodyFile);
        body = file.open(QIODevice::ReadOnly) ? file.read(response->bodyFileSize) : QByteArray();
        response->bodyFile.clear();
        response->bodyFileSize = 0;
    }
    // Taken before the cut, since this is the length the header goes on announcing.
    const qint64 announced = body.size();
    // Capped at the body's size: asking for more missing bytes than there are leaves an empty
    // body, not a negative length.
    body.chop(int(qMin<qint64>(missingBytes, body.size())));
    QByteArray chunked;
    // A chunk of length 0 is the end mark in chunked framing. Writing one for an empty body would
    // end the answer early and leave stray bytes behind it on the connection.
    if (!body.isEmpty())
        chunked += QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
    chunked += "0\r\n\r\n";
    response->body = chunked;
    response->setHeader("Content-Length", QByteArray::number(announced));
    response->setHeader("Transfer-Encoding", "chunked");
}

} // namespace

// --- RequestRecord ---------------------------------------------------------------------------------------------

QByteArray RequestRecord::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

QJsonObject RequestRecord::toJson() const
{
    // Headers go out as [name, value] pairs and not as an object, which keeps their order and lets
    // a repeated name show up twice. The XML elements below are written the same way.
    QJsonArray headerArray;
    for (const auto &entry : headers)
        headerArray.append(QJsonArray{QString::fromLatin1(entry.first), QString::fromUtf8(entry.second)});
    QJsonArray elements;
    for (const auto &entry : xmlElements)
        elements.append(QJsonArray{entry.first, entry.second});
    // JSON numbers are doubles, so the 64-bit counters are exact up to 2^53. The body is decoded
    // as UTF-8, which turns bytes that are not valid UTF-8 into replacement characters; for binary
    // uploads bodySize is the figure to rely on.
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
    // newDataFile() merely makes up names inside these folders, and opening a file for writing
    // does not create its folder, so they have to exist before the first request. mkpath() also
    // succeeds when a folder is already there.
    for (const char *folder : {"objects", "parts", "files", "tmp", "spool"})
        QDir(m_dataDir).mkpath(QLatin1String(folder));
    m_config = defaultConfig();
}

CloudService::~CloudService() = default;

// The full set of names the "routes" knob may use; parseConfigLocked() refuses others.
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
    // 24 bytes are six 32-bit words, so fillRange() covers the buffer exactly. In Base64 they
    // become 32 characters with no padding.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    config.secretKey = QString::fromLatin1(key.toBase64());
    return config;
}

// The ports given here go into the base URLs and media links built below, so this has to be called
// with the real ports before those URLs are handed out.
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

// The observer runs inside handle() while m_mutex is held, once the record is in the log. It
// should return quickly, because other requests wait for it.
void CloudService::setRequestObserver(std::function<void(const RequestRecord &)> observer)
{
    QMutexLocker lock(&m_mutex);
    m_observer = std::move(observer);
}

// The simulator's idea of the time: the system clock in UTC moved by the clockSkewSeconds knob, so
// 600 puts it ten minutes ahead and -600 ten minutes behind. It stamps buckets, objects and the
// Date header alike, which keeps them consistent with each other. It reads m_config without
// locking, so call it with m_mutex held.
QDateTime CloudService::serviceNow() const
{
    return QDateTime::currentDateTimeUtc().addSecs(m_config.clockSkewSeconds);
}

QString CloudService::webBaseUrl() const
{
    QMutexLocker lock(&m_mutex);
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_endpoints.tlsPort);
}

// Gives the built-in storage address whatever the storageUrl knob says; storageUrlLocked() is the
// one that honours the knob. dispatch() accepts both paths, so this address keeps working while
// the knob is set.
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

// The path under which dispatch() looks for storage requests when the storageUrl knob is set: a
// URL with the path "/store/" yields "/store/". A bare "/" or a path without a closing slash falls
// back to the built-in one, since "/" as a prefix would match every request.
QString CloudService::storageBasePathLocked() const
{
    if (m_config.storageUrl.isEmpty())
        return StorageBasePath;
    const QString path = QUrl(m_config.storageUrl).path();
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path : StorageBasePath;
}

// "http" leads to the plain port; other schemes, "file" included, get the TLS address here.
QString CloudService::linkBaseLocked(const QString &scheme) const
{
    if (scheme == QLatin1String("http"))
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_endpoints.plainPort);
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_endpoints.tlsPort);
}

// Builds a path and creates nothing on disk. One counter serves all folders and resetLocked()
// leaves it running, so a name is not handed out twice in one run. The callers here hold m_mutex,
// which keeps two threads from drawing the same number.
QString CloudService::newDataFile(const QString &folder) const
{
    return QStringLiteral("%1/%2/%3").arg(m_dataDir, folder).arg(m_fileCounter++);
}

// The patch is parsed into a copy, so a mistake in its last key leaves m_config without the
// earlier ones too.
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

// Returns settings and stored data to the start. The endpoints, the CA certificate, the observer,
// the sequence counter and the file counter are kept, so the server goes on running and a reader
// that polls the log by sequence number need not start over.
void CloudService::resetLocked()
{
    // This draws a new secretKey as well, so a client has to read the configuration again before
    // it can sign requests.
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
    // The maps that pointed at these files were emptied above, so no entry outlives its file.
    // "tmp" and "spool" are left alone.
    for (const char *folder : {"objects", "parts", "files"}) {
        QDir dir(m_dataDir + QLatin1Char('/') + QLatin1String(folder));
        // This deletes the folder itself and not just its contents, which is why it is made again
        // right after; otherwise the next attempt to store a file would fail.
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
}

// Checks each key of the patch and writes it into *config, which starts as a copy of the current
// settings, so keys that are absent keep their values. Lists such as accounts and projects are
// replaced as a whole, while routes are changed one by one. The first mistake ends the parse with
// a message, and by then *config may be half changed, so the caller must discard it when the
// result is false.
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
                // An unknown field is refused by name. Were it ignored, a misspelt "twoFactorCode"
                // would quietly give an account without one.
                for (const QString &field : object.keys()) {
                    static const QStringList known = {
                        QStringLiteral("userName"),      QStringLiteral("password"),
                        QStringLiteral("twoFactorCode"), QStringLiteral("role"),
                        QStringLiteral("companyId"),     QStringLiteral("firstName"),
                        QStringLiteral("lastName"),      QStringLiteral("tokenLifetimeSeconds")};
                    if (!known.contains(field)) {
                        *errorMessage = QStringLiteral("accounts: unknown field %1").arg(field);
                        return false;
                    }
                }
                account.password = object.value(QStringLiteral("password")).toString();
                account.twoFactorCode = object.value(QStringLiteral("twoFactorCode")).toString();
                account.role = object.value(QStringLiteral("role")).toString(QStringLiteral("END_USER"));
                // Without a companyId one is derived from the user name. A version 5 UUID is a
                // hash of its input, so the same name gets the same id in every run and two names
                // get different ones. Accounts meant to share a company must state the id.
                account.companyId =
                    object.value(QStringLiteral("companyId"))
                        .toString(QUuid::createUuidV5(QUuid(), account.userName).toString(QUuid::WithoutBraces));
                account.firstName = object.value(QStringLiteral("firstName")).toString();
                account.lastName = object.value(QStringLiteral("lastName")).toString();
                if (object.contains(QStringLiteral("tokenLifetimeSeconds"))
                    && !readInt(object.value(QStringLiteral("tokenLifetimeSeconds")), &account.tokenLifetimeSeconds)) {
                    *errorMessage = jsonTypeError(QStringLiteral("accounts.tokenLifetimeSeconds"), "an integer");
                    return false;
                }
                accounts.append(account);
            }
            // Replaces the whole list, so an empty array leaves no accounts at all.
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
                // An empty text goes back to the built-in address. The closing slash is required
                // because dispatch() cuts the path off as a prefix: with "/store/" the request
                // "/store/api/Status/Get" leaves "api/Status/Get", which is the form
                // handleStorage() compares with.
                const QUrl url(text);
                if (!text.isEmpty() && (!url.isValid() || !url.path().endsWith(QLatin1Char('/')))) {
                    *errorMessage = QStringLiteral("storageUrl: a URL whose path ends with \"/\"");
                    return false;
                }
                // dispatch() tries storage before web, so a storage path of "/" would take every
                // web request with it.
                if (!text.isEmpty() && url.path() == QLatin1String("/")) {
                    *errorMessage = QStringLiteral("storageUrl: the path \"/\" belongs to the web host");
                    return false;
                }
                config->storageUrl = text;
            } else {
                if (text != QLatin1String("https") && text != QLatin1String("http") && text != QLatin1String("file")) {
                    *errorMessage = QStringLiteral("mediaLinkScheme: https, http or file");
                    return false;
                }
                config->mediaLinkScheme = text;
            }
        } else if (key == QLatin1String("clockSkewSeconds") || key == QLatin1String("dateWindowSeconds")) {
            // The skew may be negative, for a clock that runs behind; the window is a width and
            // may not.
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
                // null or {} takes the fault off the route again, which is how one route is
                // repaired without touching the others.
                if (route.value().isNull() || object.isEmpty()) {
                    config->routes.remove(route.key());
                    continue;
                }
                if (!route.value().isObject()) {
                    *errorMessage = jsonTypeError(QStringLiteral("routes.") + route.key(), "an object");
                    return false;
                }
                // Starts from a blank fault and not from the one in place, so fields left out
                // return to their defaults and the count of attempts begins anew. To change one
                // field of a fault, send the others again as well.
                RouteFault fault;
                for (auto field = object.begin(); field != object.end(); ++field) {
                    const QString where = QStringLiteral("routes.%1.%2").arg(route.key(), field.key());
                    qint64 number = 0;
                    if (field.key() == QLatin1String("status") || field.key() == QLatin1String("failFirst")
                        || field.key() == QLatin1String("delayMs") || field.key() == QLatin1String("dropAfterBytes")
                        || field.key() == QLatin1String("shortBodyBytes")) {
                        // -1 is let through because applyFault() reads a negative failFirst as
                        // "without end" and a negative dropAfterBytes as "off". For delayMs and
                        // shortBodyBytes, where zero already means off, a negative number becomes
                        // 0 below.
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
                        } else if (field.key() == QLatin1String("shortBodyBytes")) {
                            fault.shortBodyBytes = qMax<qint64>(0, number);
                        } else {
                            // Kept as given, since 0 and -1 differ here: 0 counts as set, -1 does
                            // not.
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
                        // A JSON object cannot hold a name twice, so a fault can add a given
                        // header once, and a value that is no string is sent as an empty one.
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
            // Collected apart and swapped in at the end, so the new scripts replace the old ones
            // instead of adding to them.
            QMap<QString, QList<int>> scripts;
            const QJsonObject object = value.toObject();
            for (auto entry = object.begin(); entry != object.end(); ++entry) {
                // A single number is short for a list of one, so 5 and [5] mean the same.
                const QJsonArray steps = entry.value().isArray() ? entry.value().toArray() : QJsonArray{entry.value()};
                QList<int> list;
                for (const QJsonValue &step : steps) {
                    qint64 number = 0;
                    if (!readInt(step, &number)) {
                        *errorMessage = jsonTypeError(QStringLiteral("importStatus.") + entry.key(), "integers");
                        return false;
                    }
                    list.append(int(number));
                }
                // A script without steps would have no status to give, so it is refused here and
                // later code can count on at least one entry.
                if (list.isEmpty()) {
                    *errorMessage = QStringLiteral("importStatus.%1: at least one status").arg(entry.key());
                    return false;
                }
                scripts.insert(entry.key(), list);
            }
            config->importStatus = scripts;
            // What was recorded about queries belongs to the old scripts, so it goes along with
            // them.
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
                // Without a folder name the id supplies one: the project "17" gets "Project-17".
                project.projectFolderName = object.value(QStringLiteral("projectFolderName"))
                                                .toString(QStringLiteral("Project-") + project.projectId);
                if (object.contains(QStringLiteral("diskUsage"))
                    && !readInt(object.value(QStringLiteral("diskUsage")), &project.diskUsage)) {
                    *errorMessage = jsonTypeError(where + QStringLiteral(".diskUsage"), "an integer");
                    return false;
                }
                // Ties each JSON key to the member that takes its file name, so one loop handles
                // the three documents. The pointers lead into the local project, hence they are
                // used up before it is copied into the list.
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
                    // A document left out keeps an empty file name, while one given as "" gets a
                    // file of zero bytes, so the two cases remain distinct.
                    if (present) {
                        *document.second = newDataFile(QStringLiteral("files"));
                        QFile file(*document.second);
                        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                            *errorMessage = QStringLiteral("%1: cannot store a document").arg(where);
                            return false;
                        }
                    }
                }
                // Unlike the documents above, a media item gets a file whether or not content was
                // given; without any it is an empty one.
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
                    // The stored name comes from the counter and not from the item's own name, so
                    // two items with the same name, or one with slashes in it, cause no clash on
                    // disk.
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
            // Keeps the JSON as it was sent, so that configJsonLocked() can return it in that
            // form; the parsed projects hold names of data files instead.
            config->projectsJson = QJsonObject{{QStringLiteral("projects"), value}};
        } else if (key == QLatin1String("hostileListingKeys")) {
            if (!value.isArray()) {
                *errorMessage = jsonTypeError(key, "an array of strings");
                return false;
            }
            // Keys are taken over word for word with no check of their form; an entry that is no
            // string becomes an empty key.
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
                // Stands as the content when the entry brings none, because readContent() does not
                // touch it in that case.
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
                // The order matters: handleMedia() finds these items by their position in the
                // list, the first one under "/media/h/0".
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

// Shows the settings in effect. storageUrl is the resolved address even when the knob is empty,
// and secretKey is included so that a client can learn the key drawn at random. The "attempts" of
// a route is a counter for reading; parseConfigLocked() does not take it as a field.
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
        routes.insert(it.key(),
                      QJsonObject{
                          {QStringLiteral("status"), fault.status},
                          {QStringLiteral("body"), QString::fromUtf8(fault.body)},
                          {QStringLiteral("contentType"), QString::fromUtf8(fault.contentType)},
                          {QStringLiteral("headers"), headers},
                          {QStringLiteral("failFirst"), fault.failFirst},
                          {QStringLiteral("delayMs"), fault.delayMs},
                          {QStringLiteral("drop"), fault.drop},
                          {QStringLiteral("dropAfterBytes"), double(fault.dropAfterBytes)},
                          {QStringLiteral("shortBodyBytes"), double(fault.shortBodyBytes)},
                          {QStringLiteral("attempts"), fault.attempts},
                      });
    }
    // Written as lists even where a single number was sent, so 5 comes back as [5].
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
    // The bound is exclusive: pass the last sequence already seen, and 7 returns the records from
    // 8 on. The result is a copy, so it stays valid after the log moves on or is cleared.
    QMutexLocker lock(&m_mutex);
    QList<RequestRecord> out;
    for (const RequestRecord &record : m_log) {
        if (record.sequence > sinceSequence)
            out.append(record);
    }
    return out;
}

// Empties the log but leaves the sequence counter running, so numbers noted earlier still work as
// a lower bound.
void CloudService::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

// Bucket names are looked up in lower case, object keys exactly as given. The result is empty when
// either is unknown. The lock ends with the call, and a later store under the same key replaces
// the file at this path.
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
    // The map key is in lower case while Bucket keeps the spelling first used, so "Photos" and
    // "photos" are one bucket that is listed under the earlier spelling.
    if (!m_buckets.contains(lower))
        m_buckets.insert(lower, Bucket{bucket, serviceNow(), {}});
    const QString file = newDataFile(QStringLiteral("tmp"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return false;
    // Closing writes out what is still buffered, and some platforms refuse to rename an open file,
    // so this must come before storeObjectLocked().
    out.close();
    return storeObjectLocked(lower, key, file, data.size());
}

// Makes an object of a given size without passing the data through memory: growing a file with
// resize() fills it with zeros, and many file systems use no disk space for that. This suits tests
// with very large downloads.
bool CloudService::putObjectOfZeros(const QString &bucket, const QString &key, qint64 size)
{
    QMutexLocker lock(&m_mutex);
    const QString lower = bucket.toLower();
    if (!m_buckets.contains(lower))
        m_buckets.insert(lower, Bucket{bucket, serviceNow(), {}});
    const QString file = newDataFile(QStringLiteral("tmp"));
    QFile out(file);
    if (size < 0 || !out.open(QIODevice::WriteOnly) || !out.resize(size))
        return false;
    out.close();
    return storeObjectLocked(lower, key, file, size);
}

// Moves a finished file into the store and takes it over: on success it is renamed, on failure it
// is deleted, so the caller has nothing to clean up. The bucket must be given in lower case and
// exist in m_buckets already. The size is recorded as passed, not measured.
bool CloudService::storeObjectLocked(const QString &bucket, const QString &key, const QString &sourceFile, qint64 size)
{
    // The file name is a hash of bucket and key, always 40 hexadecimal digits, so slashes, dots or
    // great length in a key have no effect on the path. The same key gives the same file, which
    // makes a second store an overwrite. The line break between the two keeps "ab" + "c" apart
    // from "a" + "bc".
    const QString target =
        QStringLiteral("%1/objects/%2")
            .arg(m_dataDir,
                 QString::fromLatin1(
                     QCryptographicHash::hash((bucket + QLatin1Char('\n') + key).toUtf8(), QCryptographicHash::Sha1)
                         .toHex()));
    // QFile::rename() does not replace an existing file, so without this a second store under the
    // same key would fail.
    QFile::remove(target);
    if (!QFile::rename(sourceFile, target)) {
        QFile::remove(sourceFile);
        return false;
    }
    // Replaces an earlier entry along with its size and time. The [] operator would add a bucket
    // with no name or creation date if it were missing, which is why callers insert the bucket
    // first.
    m_buckets[bucket].objects.insert(key, StoredObject{target, size, serviceNow()});
    return true;
}

// An unknown bucket yields a default value with no objects, so the sum is 0 and not an error.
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
        // Each part appears as a pair of its number and its size in bytes.
        for (auto part = it->parts.begin(); part != it->parts.end(); ++part)
            parts.append(QJsonArray{part.key(), double(part->size)});
        // Indexed by the numeric value of the upload's state, so the texts must stay in the order
        // of that enum, and a new state needs a text here.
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
    // For tokens just their number is given, not their values. serviceTime includes the clock skew
    // and so can be compared with the times listed above it.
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
    // Held until the answer is built, so requests are processed one after another and handlers may
    // change the maps freely. A delay is not waited for here: it travels in response.delayMs, and
    // the lock is free again while the client waits.
    QMutexLocker lock(&m_mutex);
    Context context{request, {}, {}, {}, {}, {}, {}};
    RequestRecord &record = context.record;
    record.receivedAt = request.receivedAt;
    record.connection = request.connectionId;
    record.tls = request.tls;
    record.method = request.method;
    record.target = request.target;
    record.headers = request.headers;
    record.bodySize = request.bodySize;
    context.path = request.path();
    context.query = request.query();
    record.path = context.path;
    record.query = context.query.toString(QUrl::FullyDecoded);

    HttpResponse response = dispatch(context);
    // Set after dispatch(), so refusals and answers made up by a fault carry it too. It uses the
    // skewed clock, which lets a client notice the difference from its own.
    response.setHeader("Date", StorageSignature::formatHttpDate(serviceNow()));
    response.setHeader("Server", "gv-cloud-sim");
    // Admin calls use no sequence number and leave no record, so reading the log does not fill it
    // with its own requests.
    if (record.service == QLatin1String("admin"))
        return response;

    // A dropped request gets no answer, so it is logged with 0, which cannot be mistaken for an
    // HTTP status.
    record.status = response.drop ? 0 : response.status;
    record.delayMs = response.delayMs;
    if (request.bodySize <= LoggedBodyLimit) {
        record.body = request.bodyHead(LoggedBodyLimit);
    } else {
        record.body = request.bodyHead(LoggedBodyHead);
        record.bodyTruncated = true;
    }
    // Numbered after the handler has run, so the sequence follows the order in which requests were
    // processed.
    record.sequence = m_nextSequence++;
    if (m_log.size() >= LogCapacity)
        m_log.removeFirst();
    m_log.append(record);
    if (m_observer)
        m_observer(record);
    return response;
}

// The order of the tests matters. Media comes before the TLS check because its links may point at
// the plain port, and web comes last because it takes whatever is left, including paths that match
// no route.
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
    // The built-in path stays valid next to the one from the storageUrl knob, so a client that
    // still uses the old address keeps working. Without the knob both are the same, and the second
    // pass finds nothing new.
    for (const QString &base : {StorageBasePath, storageBasePathLocked()}) {
        if (path.startsWith(base)) {
            context.record.service = QStringLiteral("storage");
            context.rel = path.mid(base.size());
            return handleStorage(context);
        }
    }
    context.record.service = QStringLiteral("web");
    // Drops the leading slash, so "/Token" is compared as "Token".
    context.rel = path.mid(1);
    return handleWeb(context);
}

// Decides whether the route's fault applies to this request. The result says that it does;
// *handled says in addition that *response is already the final answer and the handler must not
// run. Faults that alter a real answer, such as a short body, return true with *handled false, and
// route() applies them afterwards.
bool CloudService::applyFault(Context &context, HttpResponse *response, bool *handled)
{
    *handled = false;
    auto found = m_config.routes.find(context.record.route);
    if (found == m_config.routes.end())
        return false;
    RouteFault &fault = found.value();
    // Counts through a reference into m_config, so the number lasts from one request to the next
    // and shows up in the configuration. Requests that get past the fault are counted too.
    ++fault.attempts;
    // With failFirst 2 the first and second requests fail and the third passes, since 3 > 2. With
    // 0 the fault does not strike at all, and a negative value keeps it on until it is removed.
    if (fault.failFirst >= 0 && fault.attempts > fault.failFirst)
        return false;
    QStringList kinds;
    if (fault.delayMs > 0)
        kinds << QStringLiteral("delay");
    if (fault.drop || fault.status != 0) {
        *handled = true;
        // Drop wins over a status when both are set, since a closed connection cannot carry one.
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
    if (fault.shortBodyBytes > 0)
        kinds << QStringLiteral("shortBody");
    // The log lists the kinds joined by a plus sign, for example "delay+shortBody".
    context.record.fault = kinds.join(QLatin1Char('+'));
    return true;
}

// Runs a route: method check, the route's fault knob, the bearer token or signature, the body's shape,
// then the handler.
template<typename Handler>
HttpResponse CloudService::route(Context &context, const char *method, const char *name, Auth auth, Handler &&handler)
{
    // Must come first, since applyFault() finds the fault by this name and the log is filtered by
    // it.
    context.record.route = QLatin1String(name);
    // Checked ahead of the fault, so a request with the wrong method does not use up one of the
    // failFirst attempts.
    if (context.request.method != method) {
        context.record.note = QStringLiteral("method %1 not allowed").arg(QString::fromLatin1(context.request.method));
        HttpResponse response = reply(405, TextType, "Method not allowed.\n");
        response.setHeader("Allow", method);
        return response;
    }
    HttpResponse faulted;
    bool handled = false;
    // Comes before the credentials are checked, so a route set to fail does so even for a request
    // without a valid token or signature.
    const bool active = applyFault(context, &faulted, &handled);
    if (handled)
        return faulted;
    HttpResponse refusal;
    // The tests stop at the first one that fails, which leaves its answer in refusal. The body is
    // not read for a request whose token or signature was refused.
    if ((auth == Auth::Bearer && !checkBearer(context, &refusal))
        || (auth == Auth::Signature && !checkSignature(context, &refusal)) || !readBody(context, &refusal))
        return refusal;
    // The handler has done its work before the answer is spoiled below. An upload whose answer is
    // cut short is thus stored all the same, which is the case a client's retry has to cope with.
    HttpResponse response = handler();
    if (active) {
        // value() returns a copy, which the const reference keeps alive to the end of the block.
        const RouteFault &fault = m_config.routes.value(context.record.route);
        response.delayMs = fault.delayMs;
        response.dropAfterBytes = fault.dropAfterBytes;
        if (fault.shortBodyBytes > 0)
            shortenBody(&response, fault.shortBodyBytes);
    }
    return response;
}

// Compares the path exactly, upper and lower case included, and passes the match to route() with
// its method, knob name and kind of credentials. The lambdas capture by reference, which works
// because route() calls them before it returns.
HttpResponse CloudService::handleWeb(Context &context)
{
    const QString &rel = context.rel;
    if (rel == QLatin1String("api/Users/CheckTwoStepAuthentication"))
        return route(context, "GET", "twoStepCheck", Auth::None, [&] { return twoStepCheck(context); });
    if (rel == QLatin1String("Token"))
        return route(context, "PUT", "token", Auth::None, [&] { return token(context); });
    if (rel == QLatin1String("api/Projects/companyqueltoservice"))
        return route(context, "GET", "credentials", Auth::Bearer, [&] { return credentials(context); });
    if (rel == QLatin1String("api/Projects"))
        return route(context, "GET", "projects", Auth::Bearer, [&] { return projects(context); });
    if (rel == QLatin1String("api/UploadProject/Statuses"))
        return route(context, "POST", "uploadStatuses", Auth::Bearer, [&] { return uploadStatuses(context); });
    if (rel == QLatin1String("api/Account/ResetPassword"))
        return route(context, "POST", "resetPassword", Auth::None, [&] { return resetPassword(context); });
    if (rel == QLatin1String("api/UploadProject/Init"))
        return route(context, "POST", "uploadInit", Auth::Bearer, [&] { return uploadInit(context); });
    if (rel == QLatin1String("api/UploadProject/Uploaded"))
        return route(context, "POST", "uploadFinished", Auth::Bearer, [&] { return uploadFinished(context); });
    if (rel == QLatin1String("api/UploadProject/Cancel"))
        return route(context, "POST", "uploadCancel", Auth::Bearer, [&] { return uploadCancel(context); });

    const QString projectsPrefix = QStringLiteral("api/Projects/");
    if (rel.startsWith(projectsPrefix)) {
        const QString rest = rel.mid(projectsPrefix.size());
        // For "api/Projects/42/Peerscope/Surveys" the rest is "42/Peerscope/Surveys", the slash is
        // at 2, the id is "42" and the tail "/Peerscope/Surveys". With no slash left(-1) returns
        // the whole text and the tail stays empty, so the request ends in the 404 below.
        const int slash = rest.indexOf(QLatin1Char('/'));
        const QString projectId = rest.left(slash);
        const QString tail = slash < 0 ? QString() : rest.mid(slash);
        if (!projectId.isEmpty()) {
            if (tail == QLatin1String("/Peerscope"))
                return route(context, "GET", "projectDocument", Auth::Bearer,
                             [&] { return projectDocument(context, projectId, QStringLiteral("project")); });
            if (tail == QLatin1String("/Peerscope/Surveys"))
                return route(context, "GET", "surveysDocument", Auth::Bearer,
                             [&] { return projectDocument(context, projectId, QStringLiteral("surveys")); });
            if (tail == QLatin1String("/Peerscope/Manholes"))
                return route(context, "GET", "manholesDocument", Auth::Bearer,
                             [&] { return projectDocument(context, projectId, QStringLiteral("manholes")); });
            if (tail == QLatin1String("/Peerscope/Media/Download"))
                return route(context, "GET", "allMediaLinks", Auth::Bearer,
                             [&] { return mediaLinks(context, projectId, QString(), true); });
            const QString mediaHead = QStringLiteral("/Peerscope/Media/");
            const QString mediaTail = QStringLiteral("/Download");
            // The size test demands a name of at least one character between the two pieces. They
            // are 17 and 9 characters long, so "/Peerscope/Media//Download" with its 26 is
            // refused, while "/Peerscope/Media/a.mpg/Download" with 31 gives the 5 characters
            // "a.mpg".
            if (tail.startsWith(mediaHead) && tail.endsWith(mediaTail)
                && tail.size() > mediaHead.size() + mediaTail.size()) {
                const QString fileName = tail.mid(mediaHead.size(), tail.size() - mediaHead.size() - mediaTail.size());
                return route(context, "GET", "mediaLink", Auth::Bearer,
                             [&] { return mediaLinks(context, projectId, fileName, false); });
            }
        }
    }
    // This name is not in routeNames(), so no fault can be set for it, but the log can still be
    // filtered by it to find requests that went astray.
    context.record.route = QStringLiteral("unknown");
    context.record.note = QStringLiteral("no web route %1").arg(rel);
    return reply(404, TextType, "No such route.\n");
}

HttpResponse CloudService::handleStorage(Context &context)
{
    const QString &rel = context.rel;
    if (rel == QLatin1String("api/Status/Get"))
        return route(context, "GET", "serverStatus", Auth::None, [&] { return serverStatus(context); });
    if (rel == QLatin1String("api/bucket/listoffilesfromlocations"))
        return route(context, "POST", "listFiles", Auth::Signature, [&] { return listFiles(context); });
    if (rel == QLatin1String("api/bucket/putfile"))
        return route(context, "PUT", "putFile", Auth::Signature, [&] { return putFile(context); });
    if (rel == QLatin1String("api/multipartupload/init"))
        return route(context, "PUT", "multipartInit", Auth::Signature, [&] { return multipartInit(context); });
    if (rel == QLatin1String("api/multipartupload/upload"))
        return route(context, "PUT", "multipartUpload", Auth::Signature, [&] { return multipartUpload(context); });
    if (rel == QLatin1String("api/multipartupload/complete"))
        return route(context, "PUT", "multipartComplete", Auth::Signature, [&] { return multipartComplete(context); });
    if (rel == QLatin1String("api/multipartupload/abort"))
        return route(context, "PUT", "multipartAbort", Auth::Signature, [&] { return multipartAbort(context); });
    if (rel == QLatin1String("api/job/putforeachpresets"))
        return route(context, "PUT", "transcoding", Auth::Signature, [&] { return transcoding(context); });
    // Anything directly under "api/bucket/" is taken for a bucket name, so the fixed routes with
    // the same beginning, such as "putfile", have to be tested above. A name that contains a slash
    // does not match.
    const QString bucketPrefix = QStringLiteral("api/bucket/");
    if (rel.startsWith(bucketPrefix) && rel.size() > bucketPrefix.size()
        && !rel.mid(bucketPrefix.size()).contains(QLatin1Char('/'))) {
        const QString name = rel.mid(bucketPrefix.size());
        // Two routes share this path. Methods other than PUT go to the GET route, whose own check
        // answers a DELETE, for instance, with 405.
        if (context.request.method == "PUT")
            return route(context, "PUT", "bucketCreate", Auth::Signature, [&] { return bucketCreate(context, name); });
        return route(context, "GET", "bucketGet", Auth::Signature, [&] { return bucketGet(context, name); });
    }
    // What follows the prefix is handed on whole, slashes included, so "webdav/b/x" arrives as
    // "b/x".
    const QString webdavPrefix = QStringLiteral("webdav/");
    if (rel.startsWith(webdavPrefix))
        return route(context, "GET", "webdavDownload", Auth::Signature,
                     [&] { return webdavDownload(context, rel.mid(webdavPrefix.size())); });
    context.record.route = QStringLiteral("unknown");
    context.record.note = QStringLiteral("no storage route %1").arg(rel);
    return reply(404, TextType, "No such route.\n");
}

HttpResponse CloudService::handleMedia(Context &context)
{
    return route(context, "GET", "mediaFile", Auth::None, [&]() -> HttpResponse {
        // The rest is kind, owner and item, where the item takes everything after the second
        // slash: "o/photos/a/b.jpg" is the object "a/b.jpg" in the bucket "photos". No token or
        // signature is asked for, so the link alone is enough to fetch the file.
        const QString rest = context.path.mid(MediaPrefix.size());
        const QString kind = rest.section(QLatin1Char('/'), 0, 0);
        const QString owner = rest.section(QLatin1Char('/'), 1, 1);
        const QString item = rest.section(QLatin1Char('/'), 2);
        if (kind == QLatin1String("c")) {
            if (const Project *project = findProjectLocked(owner)) {
                // The first item with a matching name is served, so a later one with the same name
                // in the project cannot be reached this way.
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
            // The position in the list identifies the item and the name in the link is ignored, so
            // an odd name cannot stop it from being found. Text that is no number, or an index
            // outside the list, ends in the 404 below.
            const int index = owner.toInt(&ok);
            if (ok && index >= 0 && index < m_config.hostileMediaLinks.size()) {
                const QString file = m_config.hostileMediaLinks.at(index).file;
                return fileReply(file, QFileInfo(file).size(), "application/octet-stream");
            }
        }
        context.record.note = QStringLiteral("no media file %1").arg(rest);
        return reply(404, TextType, "No such media file.\n");
    });
}

// Controls the simulator from outside. It does not go through route(), so it asks for no
// credentials and no fault can block it, and a test can always undo the faults it has set.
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
            // Text that does not parse gives an empty document, which is no object either, so this
            // one test covers both mistakes.
            if (!document.isObject())
                return reply(400, TextType, "The body must be a JSON object.\n");
            // The same steps as in applyConfig(), repeated here because handle() already holds
            // m_mutex and that method would lock it again.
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
            // A missing "since" reads as 0. As in requests(), the bound itself is left out of the
            // result.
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
        // 8 is the length of "objects/". From "objects/b1/a/b.txt" the bucket is "b1" and the key
        // "a/b.txt", since the key takes all that follows the first slash.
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
            // Copies in pieces of at most 1 MiB, so the size of an upload is not limited by
            // memory.
            while (!body->atEnd()) {
                const QByteArray chunk = body->read(1 << 20);
                // An empty read before the end means that reading failed; without this test the
                // loop would go round forever.
                if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                    return reply(500, TextType, "Cannot store the object.\n");
            }
            out.close();
            if (!storeObjectLocked(lower, key, file, context.request.bodySize))
                return reply(500, TextType, "Cannot store the object.\n");
            return reply(200, JsonType, "{}\n");
        }
    }
    // A known command with a method it does not support falls through to here as well, so it gets
    // this list with a 404 and not a 405.
    return reply(404, TextType,
                 "Admin routes: GET|POST /_sim/config, POST /_sim/reset, GET|DELETE /_sim/log, GET /_sim/state, "
                 "GET /_sim/ca, GET|PUT /_sim/objects/<bucket>/<key>.\n");
}

} // namespace Simulators
} // namespace Gv
