/*
 * Answers the requests of a simulated update server from a set of knobs that can be changed while
 * it runs. handle() sends admin paths to handleAdmin() and puts the rest through authorization,
 * method check and routing, then logs the outcome and tells the observer. The version file is
 * composed anew for each request, while the package and its hash are kept and rebuilt only when
 * their knobs change. One non-recursive mutex guards this state: public methods take it, and
 * methods ending in Locked expect it to be held.
 */
#include "updateserverservice.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace Gv {
namespace Simulators {

namespace {

// The closing slash belongs to the prefix: "/_sim/config" leaves the command "config", while
// "/_sim" alone is treated as an ordinary request, with authorization and a log entry.
const QString AdminPrefix = QStringLiteral("/_sim/");
const QString VersionFilePath = QStringLiteral("/version.conf");
const QString PackageFolder = QStringLiteral("/gullyvane/");
const QByteArray TextType = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray JsonType = QByteArrayLiteral("application/json; charset=utf-8");
const QByteArray PackageType = QByteArrayLiteral("application/vnd.debian.binary-package");

// One group of the version file; an empty sum leaves the key out.
QString groupText(const QString &group, const QString &version, const QString &file, const QString &sha256)
{
    // Each line, the last included, ends in a newline, so groups can be joined directly. A group
    // reads "[Linux]", "Version=1.7.0", "File=a.deb" and, with a sum, "Sha256=...".
    QString text = QLatin1Char('[') + group + QStringLiteral("]\nVersion=") + version + QStringLiteral("\nFile=") + file
        + QLatin1Char('\n');
    if (!sha256.isEmpty())
        text += QStringLiteral("Sha256=") + sha256 + QLatin1Char('\n');
    return text;
}

} // namespace

QJsonObject UpdateRequestRecord::toJson() const
{
    // The 64-bit counters go in as double, the number type of JSON values here; whole numbers stay
    // exact up to 2^53.
    return QJsonObject{
        {QStringLiteral("sequence"), double(sequence)},
        {QStringLiteral("receivedAt"), receivedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("connection"), double(connection)},
        {QStringLiteral("method"), QString::fromLatin1(method)},
        {QStringLiteral("target"), QString::fromLatin1(target)},
        {QStringLiteral("path"), path},
        {QStringLiteral("route"), route},
        {QStringLiteral("authorization"), authorization},
        {QStringLiteral("userName"), userName},
        {QStringLiteral("status"), status},
        {QStringLiteral("bodyBytes"), double(bodyBytes)},
        {QStringLiteral("download"), download},
        {QStringLiteral("note"), note},
    };
}

UpdateServerService::UpdateServerService()
{
    // No lock is needed although the name asks for one: no other thread can know the object yet.
    // Building here means that a package and its hash exist before the first request.
    rebuildPackageLocked();
}

UpdateServerService::~UpdateServerService() = default;

void UpdateServerService::setCaCertificatePem(const QByteArray &pem)
{
    QMutexLocker locker(&m_mutex);
    m_caPem = pem;
}

void UpdateServerService::setRequestObserver(std::function<void(const UpdateRequestRecord &)> observer)
{
    QMutexLocker locker(&m_mutex);
    m_observer = std::move(observer);
}

QStringList UpdateServerService::versionFileVariants()
{
    // parseConfig() accepts exactly these names and versionFileLocked() compares against the same
    // strings. A name added here without a branch there would be served as an empty file.
    return {QStringLiteral("newer"),  QStringLiteral("newerSha256"),  QStringLiteral("newerWrongSha256"),
            QStringLiteral("equal"),  QStringLiteral("v2"),           QStringLiteral("crlf"),
            QStringLiteral("missingGroup"), QStringLiteral("nul"),    QStringLiteral("custom")};
}

QStringList UpdateServerService::downloadModes()
{
    // "length" has no branch in packageResponseLocked(): it is the plain answer. A name added only
    // here would therefore behave like "length".
    return {QStringLiteral("length"), QStringLiteral("noLength"), QStringLiteral("dropMidBody"),
            QStringLiteral("dropMidBodyNoLength"), QStringLiteral("slow"), QStringLiteral("slowNoLength")};
}

// --- knobs ------------------------------------------------------------------------------------------------------

bool UpdateServerService::parseConfig(const QJsonObject &patch, Config *config, QString *errorMessage)
{
    // The tables pair a JSON key with a pointer to a Config member, so one loop can check and
    // assign each knob. A new knob needs an entry here and one in configJson(), or it cannot be
    // set or is not shown.
    struct TextKnob
    {
        const char *name;
        QString Config::*field;
    };
    struct NumberKnob
    {
        const char *name;
        int Config::*field;
        int minimum;
        int maximum;
    };
    static const TextKnob texts[] = {
        {"userName", &Config::userName},       {"password", &Config::password},
        {"realm", &Config::realm},             {"group", &Config::group},
        {"versionFile", &Config::versionFile}, {"versionFileText", &Config::versionFileText},
        {"newVersion", &Config::newVersion},   {"currentVersion", &Config::currentVersion},
        {"packageName", &Config::packageName}, {"download", &Config::download},
        {"packageFile", &Config::packageFile},
    };
    // Both bounds are inclusive. The lower bound of -1 for dropAfterBytes lets the "half the
    // package" setting through, and slowChunkBytes starts at 1 so that a throttled answer has a
    // chunk to send.
    static const NumberKnob numbers[] = {
        {"packageSize", &Config::packageSize, 0, MaximumPackageSize},
        {"packageSeed", &Config::packageSeed, 0, 1 << 30},
        {"dropAfterBytes", &Config::dropAfterBytes, -1, MaximumPackageSize},
        {"slowChunkBytes", &Config::slowChunkBytes, 1, MaximumPackageSize},
        {"slowIntervalMs", &Config::slowIntervalMs, 0, 60000},
        {"versionFileStatus", &Config::versionFileStatus, 100, 599},
        {"packageStatus", &Config::packageStatus, 100, 599},
    };

    // Values are written into *config as they are read, so a bad key late in the patch leaves
    // earlier ones already applied. Callers must pass a copy and drop it on failure, as
    // applyConfig() does.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QByteArray key = it.key().toLatin1();
        bool known = false;
        for (const TextKnob &knob : texts) {
            if (key != knob.name)
                continue;
            known = true;
            if (!it.value().isString()) {
                *errorMessage = QStringLiteral("%1 must be a string").arg(it.key());
                return false;
            }
            config->*knob.field = it.value().toString();
        }
        for (const NumberKnob &knob : numbers) {
            if (key != knob.name)
                continue;
            known = true;
            const double value = it.value().toDouble(-1e18);
            // Fractions are refused because the round trip through qint64 changes them: 4096.5
            // becomes 4096 and no longer matches. A number sent as a string, such as "4096", fails
            // isDouble().
            if (!it.value().isDouble() || value != double(qint64(value)) || value < knob.minimum
                || value > knob.maximum) {
                *errorMessage =
                    QStringLiteral("%1 must be a whole number from %2 to %3").arg(it.key()).arg(knob.minimum).arg(knob.maximum);
                return false;
            }
            config->*knob.field = int(value);
        }
        if (!known) {
            *errorMessage = QStringLiteral("unknown knob %1").arg(it.key());
            return false;
        }
    }
    // The two choice knobs are checked on the finished Config, after the loop. A patch that leaves
    // them out passes, since the values already there were valid.
    if (!versionFileVariants().contains(config->versionFile)) {
        *errorMessage = QStringLiteral("versionFile must be one of %1").arg(versionFileVariants().join(QStringLiteral(", ")));
        return false;
    }
    if (!downloadModes().contains(config->download)) {
        *errorMessage = QStringLiteral("download must be one of %1").arg(downloadModes().join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool UpdateServerService::applyConfig(const QJsonObject &patch, QString *errorMessage)
{
    QMutexLocker locker(&m_mutex);
    // All work is done on a copy, so each failing return below leaves the knobs, the package and
    // its hash as they were.
    Config next = m_config;
    if (!parseConfig(patch, &next, errorMessage))
        return false;
    // Only a changed value counts. Sending the same packageFile path again does not read the file
    // again, so new content on disk is not picked up that way. Clearing the path does count as a
    // change and brings back the generated package.
    const bool newPackage = next.packageSize != m_config.packageSize || next.packageSeed != m_config.packageSeed
        || next.packageFile != m_config.packageFile;
    QByteArray fileBytes;
    if (newPackage && !next.packageFile.isEmpty()) {
        // A real package (a build's own .deb) served as it is; nothing changes when it cannot be read.
        QFile file(next.packageFile);
        // The size is checked before readAll(), so a file over the limit is never loaded into
        // memory. The packageSize knob plays no part for a package from a file.
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumPackageFileSize) {
            *errorMessage = QStringLiteral("packageFile %1 cannot be read or is larger than %2 bytes")
                                .arg(next.packageFile)
                                .arg(MaximumPackageFileSize);
            return false;
        }
        fileBytes = file.readAll();
    }
    // The new knobs must be in place first, because rebuildPackageLocked() reads packageFile, size
    // and seed from m_config.
    m_config = next;
    if (newPackage)
        rebuildPackageLocked(fileBytes);
    return true;
}

QJsonObject UpdateServerService::configJson() const
{
    QMutexLocker locker(&m_mutex);
    const Config &c = m_config;
    return QJsonObject{
        {QStringLiteral("userName"), c.userName},
        {QStringLiteral("password"), c.password},
        {QStringLiteral("realm"), c.realm},
        {QStringLiteral("group"), c.group},
        {QStringLiteral("versionFile"), c.versionFile},
        {QStringLiteral("versionFileText"), c.versionFileText},
        {QStringLiteral("newVersion"), c.newVersion},
        {QStringLiteral("currentVersion"), c.currentVersion},
        {QStringLiteral("packageName"), c.packageName},
        {QStringLiteral("packageFile"), c.packageFile},
        {QStringLiteral("packageSize"), c.packageSize},
        {QStringLiteral("packageSeed"), c.packageSeed},
        {QStringLiteral("download"), c.download},
        {QStringLiteral("dropAfterBytes"), c.dropAfterBytes},
        {QStringLiteral("slowChunkBytes"), c.slowChunkBytes},
        {QStringLiteral("slowIntervalMs"), c.slowIntervalMs},
        {QStringLiteral("versionFileStatus"), c.versionFileStatus},
        {QStringLiteral("packageStatus"), c.packageStatus},
    };
}

void UpdateServerService::reset()
{
    QMutexLocker locker(&m_mutex);
    // The sequence counter, the CA certificate and the observer survive a reset. If the last
    // record was 7, the next is 8, so a client that polls with since=7 misses nothing.
    m_config = Config();
    m_log.clear();
    rebuildPackageLocked();
}

void UpdateServerService::rebuildPackageLocked(const QByteArray &fileBytes)
{
    // The hash is taken from the bytes passed in, so a caller that leaves packageFile set must
    // hand over the file's content; the default argument would give an empty package.
    if (!m_config.packageFile.isEmpty()) {
        m_package = fileBytes;
        m_packageSha256 = QCryptographicHash::hash(m_package, QCryptographicHash::Sha256).toHex();
        return;
    }
    // The same knobs always give the same bytes.
    QRandomGenerator generator(quint32(m_config.packageSeed));
    // Each byte takes the low 8 bits of one generated number, 262144 draws for the default size.
    // Copies that package() or a response took earlier keep their old bytes, because QByteArray
    // detaches before it is written to.
    m_package.resize(m_config.packageSize);
    for (char &byte : m_package)
        byte = char(generator.generate() & 0xff);
    m_packageSha256 = QCryptographicHash::hash(m_package, QCryptographicHash::Sha256).toHex();
}

QByteArray UpdateServerService::package() const
{
    QMutexLocker locker(&m_mutex);
    // The copy shares its data until one side changes, so returning it under the lock is cheap
    // even for a large package.
    return m_package;
}

QString UpdateServerService::packageSha256() const
{
    QMutexLocker locker(&m_mutex);
    return QString::fromLatin1(m_packageSha256);
}

QByteArray UpdateServerService::versionFile() const
{
    QMutexLocker locker(&m_mutex);
    return versionFileLocked();
}

QByteArray UpdateServerService::versionFileLocked() const
{
    const Config &c = m_config;
    // Custom text goes out as given: no foreign group is put in front and no hash is filled in.
    if (c.versionFile == QLatin1String("custom"))
        return c.versionFileText.toUtf8();

    const QString right = QString::fromLatin1(m_packageSha256);
    // The hash of other input is still 64 well-formed hexadecimal digits, so a client notices it
    // only by comparing it with the package, not by checking its form.
    const QString wrong =
        QString::fromLatin1(QCryptographicHash::hash("not " + m_package, QCryptographicHash::Sha256).toHex());
    // Every variant starts with a group of another platform that offers a far newer version, so a client
    // that reads the wrong group shows itself.
    const QString suffix = c.group.contains(QLatin1Char('.')) ? c.group.section(QLatin1Char('.'), 1) : c.group;
    const QString other = groupText(QStringLiteral("Windows.") + suffix, QStringLiteral("9.9.9"),
                                    QStringLiteral("Setup.exe"), QString());
    // An empty sum makes groupText() leave out the Sha256 line, which is the one difference
    // between "newer" and "newerSha256".
    const QString mine = c.versionFile == QLatin1String("newer") ? QString() : right;

    QString text;
    if (c.versionFile == QLatin1String("newer") || c.versionFile == QLatin1String("newerSha256")) {
        text = other + groupText(c.group, c.newVersion, c.packageName, mine);
    } else if (c.versionFile == QLatin1String("newerWrongSha256")) {
        text = other + groupText(c.group, c.newVersion, c.packageName, wrong);
    } else if (c.versionFile == QLatin1String("equal")) {
        text = other + groupText(c.group, c.currentVersion, c.packageName, right);
    } else if (c.versionFile == QLatin1String("v2")) {
        text = other + groupText(c.group, QStringLiteral("v2"), c.packageName, right);
    } else if (c.versionFile == QLatin1String("crlf")) {
        text = other + groupText(c.group, c.newVersion, c.packageName, right);
        // Replacing after the groups are joined converts every line end, those of the foreign
        // group too.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    } else if (c.versionFile == QLatin1String("missingGroup")) {
        // The plain platform group (or, for the plain group, a vendor's) but never the one asked for.
        const QString near = c.group.contains(QLatin1Char('.')) ? c.group.section(QLatin1Char('.'), 0, 0)
                                                                : c.group + QStringLiteral(".Other");
        text = other + groupText(near, c.newVersion, c.packageName, right);
    } else if (c.versionFile == QLatin1String("nul")) {
        // What follows the NUL would announce a newer version; a reader stops at the NUL.
        QByteArray bytes = (other + groupText(c.group, c.currentVersion, c.packageName, right)).toUtf8();
        // The NUL is appended as a single char; as a string literal it would count as empty and
        // add nothing. This variant returns its bytes directly and skips the conversion at the
        // end.
        bytes += '\0';
        bytes += groupText(c.group, QStringLiteral("9.9.9"), c.packageName, right).toUtf8();
        return bytes;
    }
    return text.toUtf8();
}

// --- requests ---------------------------------------------------------------------------------------------------

QString UpdateServerService::checkAuthorizationLocked(const HttpRequest &request, QString *userName) const
{
    const HttpAuthorization authorization = request.authorization();
    if (!authorization.present)
        return QStringLiteral("none");
    if (!authorization.basic)
        return QStringLiteral("malformed");
    *userName = authorization.user;
    // The user name has been handed out before this comparison, so the log shows it for wrong
    // credentials as well as valid ones. The password is compared here and not passed on.
    return authorization.user == m_config.userName && authorization.password == m_config.password
        ? QStringLiteral("valid")
        : QStringLiteral("wrong");
}

HttpResponse UpdateServerService::packageResponseLocked(UpdateRequestRecord *record) const
{
    const Config &c = m_config;
    // The response starts with the whole package, and the modes only set how it is delivered. The
    // NoLength modes share a branch with their counterparts and differ in closeDelimited alone.
    HttpResponse response = HttpResponse::text(200, PackageType, m_package);
    record->download = c.download;
    const qint64 half = m_package.size() / 2;
    if (c.download == QLatin1String("noLength")) {
        response.closeDelimited = true;
    } else if (c.download == QLatin1String("dropMidBody") || c.download == QLatin1String("dropMidBodyNoLength")) {
        response.closeDelimited = c.download == QLatin1String("dropMidBodyNoLength");
        // For the default 262144 bytes, -1 drops after 131072. A setting of 500000 is capped at
        // 262144, the end of the package, and 0 is passed on as 0 because only negative values
        // mean half.
        response.dropAfterBytes = c.dropAfterBytes >= 0 ? qMin<qint64>(c.dropAfterBytes, m_package.size()) : half;
    } else if (c.download == QLatin1String("slow") || c.download == QLatin1String("slowNoLength")) {
        response.closeDelimited = c.download == QLatin1String("slowNoLength");
        response.throttleBytes = c.slowChunkBytes;
        response.throttleIntervalMs = c.slowIntervalMs;
    }
    return response;
}

HttpResponse UpdateServerService::handle(HttpRequest &request)
{
    const QString path = request.path();
    // Admin requests must branch off before the lock: the methods they call take m_mutex
    // themselves and would deadlock on it. They also need no credentials and leave no log entry.
    if (path.startsWith(AdminPrefix))
        return handleAdmin(request, path.mid(AdminPrefix.size()));

    QMutexLocker locker(&m_mutex);
    UpdateRequestRecord record;
    // Numbers start at 1 and follow the order in which requests get the lock, so since=0 selects
    // the whole log.
    record.sequence = m_nextSequence++;
    record.receivedAt = request.receivedAt;
    record.connection = request.connectionId;
    record.method = request.method;
    record.target = request.target;
    record.path = path;
    const QString packagePrefix = PackageFolder;
    if (path == VersionFilePath)
        record.route = QStringLiteral("versionFile");
    else if (path.startsWith(packagePrefix))
        record.route = QStringLiteral("package");
    else
        record.route = QStringLiteral("unknown");
    record.authorization = checkAuthorizationLocked(request, &record.userName);

    HttpResponse response;
    // The checks run in a fixed order: credentials, method, then route. A POST to an unknown path
    // gets 401 without valid credentials, 405 with them, and only a GET reaches the 404.
    if (record.authorization != QLatin1String("valid")) {
        response = HttpResponse::text(401, TextType, "Authentication required.\n");
        response.setHeader("WWW-Authenticate", "Basic realm=\"" + m_config.realm.toUtf8() + '"');
    } else if (request.method != "GET") {
        response = HttpResponse::text(405, TextType, "Only GET is served here.\n");
        response.setHeader("Allow", "GET");
    } else if (record.route == QLatin1String("versionFile")) {
        response = m_config.versionFileStatus == 200
            ? HttpResponse::text(200, TextType, versionFileLocked())
            : HttpResponse::text(m_config.versionFileStatus, TextType, "The version file is switched off.\n");
        // The variant is noted even when versionFileStatus replaced the file with an error answer,
        // so read it together with the status.
        record.note = m_config.versionFile;
    } else if (record.route == QLatin1String("package")) {
        // The whole remainder of the decoded path must equal the name, so "/gullyvane/old/a.deb"
        // is compared as "old/a.deb". The name is checked before packageStatus: a wrong name gives
        // 404 whatever status is set.
        if (path.mid(packagePrefix.size()) != m_config.packageName) {
            response = HttpResponse::text(404, TextType, "No such package.\n");
            record.note = QStringLiteral("the package is %1").arg(m_config.packageName);
        } else if (m_config.packageStatus != 200) {
            response = HttpResponse::text(m_config.packageStatus, TextType, "The package is switched off.\n");
        } else {
            response = packageResponseLocked(&record);
        }
    } else {
        response = HttpResponse::text(404, TextType, "Not found.\n");
    }
    record.status = response.status;
    record.bodyBytes = response.contentLength();
    m_log.append(record);
    // The observer is copied under the lock and called after it is released. It can then call back
    // into this service, for example requests(), without a deadlock, and it finds this record
    // already in the log.
    const auto observer = m_observer;
    locker.unlock();
    if (observer)
        observer(record);
    return response;
}

HttpResponse UpdateServerService::handleAdmin(HttpRequest &request, const QString &command)
{
    const QByteArray &method = request.method;
    auto jsonReply = [](const QJsonDocument &document) {
        return HttpResponse::text(200, JsonType, document.toJson(QJsonDocument::Indented));
    };
    // "config" and "log" fall through to the 405 at the end when the method does not fit. The
    // other commands have the method in their condition, so a GET on "reset" ends as a 404.
    if (command == QLatin1String("config")) {
        if (method == "GET")
            return jsonReply(QJsonDocument(configJson()));
        if (method == "POST") {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            // Text that does not parse yields a null document, which is no object either, so
            // broken JSON and a JSON array get the same 400.
            if (!document.isObject())
                return HttpResponse::text(400, TextType, "The body must be a JSON object.\n");
            QString error;
            if (!applyConfig(document.object(), &error))
                return HttpResponse::text(400, TextType, error.toUtf8() + '\n');
            // The answer shows the full set of knobs, not just the patch. It is read under a new
            // lock, so a change made by another thread in between shows up in it.
            return jsonReply(QJsonDocument(configJson()));
        }
    } else if (command == QLatin1String("reset") && method == "POST") {
        reset();
        return HttpResponse::text(200, TextType, "reset\n");
    } else if (command == QLatin1String("log")) {
        if (method == "GET") {
            // A missing or unreadable number becomes 0, which returns the whole log.
            const quint64 since = request.query().queryItemValue(QStringLiteral("since")).toULongLong();
            QJsonArray entries;
            for (const UpdateRequestRecord &record : requests(since))
                entries.append(record.toJson());
            return jsonReply(QJsonDocument(entries));
        }
        if (method == "DELETE") {
            clearRequests();
            return HttpResponse::text(200, TextType, "cleared\n");
        }
    } else if (method == "GET" && command == QLatin1String("ca")) {
        QMutexLocker locker(&m_mutex);
        return HttpResponse::text(200, "application/x-pem-file", m_caPem);
    } else if (method == "GET" && command == QLatin1String("package")) {
        // This gives the package regardless of packageStatus and the download mode, so a test can
        // compare a dropped or slow download with the full bytes.
        return HttpResponse::text(200, PackageType, package());
    } else if (method == "GET" && command == QLatin1String("version.conf")) {
        return HttpResponse::text(200, TextType, versionFile());
    } else {
        return HttpResponse::text(404, TextType, "No such admin route.\n");
    }
    return HttpResponse::text(405, TextType, "Method not allowed here.\n");
}

QList<UpdateRequestRecord> UpdateServerService::requests(quint64 sinceSequence) const
{
    QMutexLocker locker(&m_mutex);
    QList<UpdateRequestRecord> out;
    for (const UpdateRequestRecord &record : m_log) {
        // The bound is exclusive, so a caller passes the last sequence it has seen: after 3, the
        // answer starts at 4.
        if (record.sequence > sinceSequence)
            out.append(record);
    }
    return out;
}

void UpdateServerService::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    // The counter is not set back, so numbers are not reused and a bound remembered from before
    // the clearing still works.
    m_log.clear();
}

} // namespace Simulators
} // namespace Gv
