/*
 * Runs an update in three steps, each needing what the one before left in the object: a check
 * stores the offered file name, version and SHA-256, a download turns that offer into a verified
 * file on disk, and an install passes the file to the launcher. One network reply at a time is
 * held in m_reply, and m_state tells the shared finished handler whether it belongs to a check or
 * a download. Errors of a running check or download are emitted first; setIdle() then ends the run
 * with its completion signal. Cancelling ends the same way, without an error.
 */
#include "softwareupdater.h"

#include "installerlauncher.h"
#include "logger.h"
#include "sslsupport.h"
#include "updateinfoparser.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QVariantMap>
#include <QVersionNumber>

using Quelto::Logging::CLogger;
using Ryn::Flavors::VendorData;

const QString SoftwareUpdater::VersionFilePath = QStringLiteral("/version.conf");
// Keeps its final slash because the package name is appended directly: "/gullyvane/" and
// "app_1.2.deb" give "/gullyvane/app_1.2.deb".
const QString SoftwareUpdater::PackageFolder = QStringLiteral("/gullyvane/");

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");
const QString PlatformGroup = QStringLiteral("Linux");
// Dynamic property set on a reply once it has been given the credentials, so the mark belongs to
// that one request and the next one starts without it.
const char *const AnsweredProperty = "gvCredentialsGiven";
constexpr qint64 HashChunk = 1024 * 1024;

void logInformation(const QString &text, const QList<QVariant> &arguments = {})
{
    CLogger::logMessage(CLogger::LogLevelInformation, LogCategory, text, arguments);
}

void logError(const QString &text, const QList<QVariant> &arguments = {})
{
    CLogger::logMessage(CLogger::LogLevelError, LogCategory, text, arguments);
}

// A SHA-256 has 32 bytes, hence 64 hexadecimal digits. Both letter cases pass here;
// evaluateVersionFile() lowers them before the value is kept.
bool isSha256Text(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return pattern.match(text).hasMatch();
}

// The SHA-256 of a file in lower-case hexadecimal; empty when it cannot be read.
QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        // Reading 1 MiB at a time keeps the memory needed independent of the package's size.
        const QByteArray chunk = file.read(HashChunk);
        // No data before the end of the file means a read error; without this return the loop
        // could go round forever.
        if (chunk.isEmpty())
            return QString();
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// With updates off the object is still built and the reason is only logged; startUpdateCheck()
// later answers with an error.
SoftwareUpdater::SoftwareUpdater(const SoftwareUpdaterConfiguration &configuration, const VendorData *vendorData,
                                 std::unique_ptr<Gv::Installer::CAbstractInstallerLauncher> launcher, QObject *parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_vendorData(vendorData)
    , m_launcher(launcher ? std::move(launcher) : Gv::Installer::createInstallerLauncher())
{
    // Queued connections need the type registered before they can carry an UpdateError.
    qRegisterMetaType<UpdateError>("UpdateError");
    createNetworkAccessManager();
    connect(m_launcher.get(), &Gv::Installer::CAbstractInstallerLauncher::packageOpened, this,
            &SoftwareUpdater::onPackageOpened);
    if (!m_configuration.isEnabled())
        logInformation(QStringLiteral("Software update is off: %1"), {m_configuration.disabledReason()});
}

// Defined here, where QFile and the launcher are complete types, as the unique_ptr members need
// for deleting them. No completion signal is emitted for a transfer that is cut off this way.
SoftwareUpdater::~SoftwareUpdater()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished() and would run
        // onNetworkReplyFinished() on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    discardPartFile();
}

QString SoftwareUpdater::groupName(VendorData::ResellerName vendor, const QString &displayName)
{
    return vendor == VendorData::Unknown ? PlatformGroup : PlatformGroup + QLatin1Char('.') + displayName;
}

bool SoftwareUpdater::isPlainFileName(const QString &name)
{
    // The first character has a stricter class than the rest: "../app.deb" and "-app.deb" fail on
    // it, "a/b.deb" fails at the slash, "app_1.2~rc1.deb" passes.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_+~][A-Za-z0-9._+~-]{0,254}$"));
    return pattern.match(name).hasMatch();
}

int SoftwareUpdater::progressPercent(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal <= 0 || bytesReceived <= 0)
        return 0;
    if (bytesReceived >= bytesTotal)
        return 100;
    // The division is done in double, so no integer product can overflow; the cast cuts off the
    // fraction: 199 of 200 bytes is 99.5 and gives 99.
    return int(double(bytesReceived) / double(bytesTotal) * 100.0);
}

void SoftwareUpdater::createNetworkAccessManager()
{
    m_networkAccessManager = new QNetworkAccessManager(this);
    connect(m_networkAccessManager, &QNetworkAccessManager::authenticationRequired, this,
            &SoftwareUpdater::onNetworkAuthenticationRequired);
}

QNetworkReply *SoftwareUpdater::get(const QString &path)
{
    QUrl url = m_configuration.baseUrl;
    // The path is appended to the one of the base URL, so a server folder is kept: "/updates" and
    // "/version.conf" give "/updates/version.conf". This relies on a base URL without a slash at
    // its end, as baseUrlFromText() makes it.
    url.setPath(url.path() + path);
    QNetworkRequest request(url);
    // A redirect could lead anywhere; the answer must come from the configured server itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A cached version file could hide a newer version, so the cache is passed over.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // When the time runs out Qt aborts the request, which arrives in onNetworkReplyFinished() as
    // an ordinary network error.
    request.setTransferTimeout(TransferTimeoutMs);
    if (!m_configuration.extraAuthorities.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        // Adds to the authorities the request already trusts instead of replacing them.
        tls.addCaCertificates(m_configuration.extraAuthorities);
        request.setSslConfiguration(tls);
    }
    if (url.scheme() == QLatin1String("https"))
        Quelto::Transfer::logSslSupportOnce();
    return m_networkAccessManager->get(request);
}

// Ends a request without letting its finished() reach this object; the caller must still call
// setIdle(). It can run inside a signal of the very reply it drops, as when
// onNetworkReplyReadyRead() cancels, so the reply and its manager are released with deleteLater()
// and not deleted on the spot.
void SoftwareUpdater::dropReply()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
    // A fresh manager: nothing of the dropped request's connection is kept.
    m_networkAccessManager->deleteLater();
    createNetworkAccessManager();
}

// The state changes before the signal goes out, so a slot of updateCheckDone() can call
// startUpdateDownload() straight away. When already idle it emits nothing: if a slot of
// updateErrorOccurred() cancels the run, the cancel sends the completion signal and the setIdle()
// that follows stays silent.
void SoftwareUpdater::setIdle()
{
    const State previous = m_state;
    m_state = StateIdle;
    if (previous == StateChecking)
        emit updateCheckDone();
    else if (previous == StateDownloading)
        emit updateDownloadDone();
}

bool SoftwareUpdater::isConfiguredServer(const QUrl &url) const
{
    const QUrl &base = m_configuration.baseUrl;
    return url.scheme() == QLatin1String("https") && base.scheme() == QLatin1String("https")
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(443) == base.port(443);
}

void SoftwareUpdater::onNetworkAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // The credentials go to the configured https server only, and once per request: a second challenge
    // means they were refused, and leaving the authenticator empty ends the request.
    if (reply != m_reply || !isConfiguredServer(reply->url())) {
        logError(QStringLiteral("Credentials not given to %1"), {reply->url().toString(QUrl::RemoveUserInfo)});
        return;
    }
    // After a refusal the request finishes with an authentication error, and
    // onNetworkReplyFinished() reports it like any other failed transfer.
    if (reply->property(AnsweredProperty).toBool()) {
        logError(QStringLiteral("The update server refused the credentials"));
        return;
    }
    reply->setProperty(AnsweredProperty, true);
    authenticator->setUser(m_configuration.userName);
    authenticator->setPassword(m_configuration.password);
}

// --- the check ---------------------------------------------------------------------------------------------

void SoftwareUpdater::startUpdateCheck()
{
    if (m_state != StateIdle)
        return;
    // Set before the service is tested, since setIdle() emits updateCheckDone() only when it
    // leaves StateChecking.
    m_state = StateChecking;
    // The old offer is dropped at the start, so a check that fails leaves nothing to download. A
    // package downloaded earlier stays in m_installerPath and can still be installed.
    m_installerFileName.clear();
    m_updateVersion.clear();
    m_installerSha256.clear();
    if (!serviceAvailable()) {
        logError(QStringLiteral("Update check without an update server"));
        emit updateErrorOccurred(UpdateErrorInternal);
        setIdle();
        return;
    }
    m_versionFileTooLarge = false;
    m_reply = get(VersionFilePath);
    connect(m_reply, &QNetworkReply::finished, this, &SoftwareUpdater::onNetworkReplyFinished);
    // The lambda keeps its own pointer to compare with m_reply, so progress of a reply that is no
    // longer the current one is ignored.
    QNetworkReply *reply = m_reply;
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > MaximumVersionFileSize && reply == m_reply) {
            // The flag must be set before abort(), which brings on finished(): the handler reads
            // it to tell an oversized file from a lost connection. 65536 bytes are still accepted,
            // 65537 are not.
            m_versionFileTooLarge = true;
            reply->abort();
        }
    });
}

void SoftwareUpdater::cancelUpdateCheck()
{
    if (m_state != StateChecking)
        return;
    dropReply();
    setIdle();
}

// Reads the group of the running vendor and fills the three offer fields only after each test has
// passed; on an earlier return they stay empty, as startUpdateCheck() left them. An offer that is
// not newer is no error and returns without a signal, so the listener just sees updateCheckDone().
void SoftwareUpdater::evaluateVersionFile(const QByteArray &body)
{
    UpdateInfoParser parser;
    parser.parse(body);
    // The QPointer is null when no vendor data was given and also after that object was destroyed;
    // both count as Unknown.
    const VendorData::ResellerName vendor = m_vendorData ? m_vendorData->vendor() : VendorData::Unknown;
    const QString group = groupName(vendor, m_vendorData ? m_vendorData->displayedName() : QString());
    if (vendor != VendorData::Unknown)
        logInformation(QStringLiteral("Group name is ") + group);
    else
        logInformation(QStringLiteral("No group"));

    parser.beginGroup(group);
    const QString version = parser.value(QStringLiteral("Version")).toString();
    const QString file = parser.value(QStringLiteral("File")).toString();
    const QString sha256 = parser.value(QStringLiteral("Sha256")).toString();
    parser.endGroup();

    if (version.isEmpty() || file.isEmpty()) {
        logError(QStringLiteral("The version file has no Version or File for %1"), {group});
        emit updateErrorOccurred(UpdateErrorInvalidVersionFile);
        return;
    }
    // Leading numbers are parsed and text after them is ignored; a text such as "beta" without a
    // leading number gives a null version.
    const QVersionNumber offered = QVersionNumber::fromString(version);
    if (offered.isNull()) {
        logError(QStringLiteral("The version file's Version is no version number"), {version});
        emit updateErrorOccurred(UpdateErrorInvalidVersionFile);
        return;
    }
    // Segments are compared as numbers, so 2.10.0 is newer than 2.9.5 although it sorts lower as
    // text. The File and Sha256 entries are judged only for a newer version.
    if (QVersionNumber::compare(offered, m_configuration.applicationVersion) <= 0)
        return;
    if (!isPlainFileName(file)) {
        logError(QStringLiteral("The version file's File is no plain file name"), {file});
        emit updateErrorOccurred(UpdateErrorInvalidVersionFile);
        return;
    }
    if (!Gv::Installer::isPackageFileName(file)) {
        // The desktop would open any other type with whatever handler it has for it.
        logError(QStringLiteral("The version file's File is no package of this platform (%1)"),
                 {file, Gv::Installer::PackageSuffix});
        emit updateErrorOccurred(UpdateErrorInvalidVersionFile);
        return;
    }
    if (!isSha256Text(sha256)) {
        // Without it the package could not be told from a damaged or replaced one.
        logError(QStringLiteral("The version file gives no SHA-256 for the package"), {file});
        emit updateErrorOccurred(UpdateErrorInvalidVersionFile);
        return;
    }
    m_installerFileName = file;
    m_updateVersion = version;
    // Lower case, because finishDownload() compares it with toHex(), which writes lower-case
    // digits, and that comparison is case-sensitive.
    m_installerSha256 = sha256.toLower();
    logInformation(QStringLiteral("Update available"), {version, file});
    // The state is still StateChecking here, so a startUpdateDownload() called directly from a
    // slot of this signal does nothing; it has to wait for updateCheckDone().
    emit updateAvailable();
}

// --- the download ------------------------------------------------------------------------------------------

void SoftwareUpdater::startUpdateDownload()
{
    if (m_state != StateIdle)
        return;
    if (m_installerFileName.isEmpty()) {
        emit updateErrorOccurred(UpdateErrorNoUpdateAvailable);
        return;
    }
    m_state = StateDownloading;
    // From here until the new package is complete there is nothing to install, even if an earlier
    // package is still on disk.
    m_installerPath.clear();
    m_installerPathSha256.clear();

    m_downloadFolder = m_configuration.downloadFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
        : m_configuration.downloadFolder;
    // A name of our own beside the target: a file of the package's name, maybe the user's, is never
    // opened for writing.
    m_partFile = std::make_unique<QFile>();
    // NewOnly makes open() fail if the name is taken, so each of up to 16 attempts draws a new
    // random 32-bit number, written in base 36. The name looks like ".app_1.2.deb.1x9k.part".
    bool opened = false;
    if (!m_downloadFolder.isEmpty() && QDir().mkpath(m_downloadFolder)) {
        for (int attempt = 0; attempt < 16 && !opened; ++attempt) {
            const QString suffix = QString::number(QRandomGenerator::global()->generate(), 36);
            m_partFile->setFileName(QDir(m_downloadFolder)
                                        .filePath(QLatin1Char('.') + m_installerFileName + QLatin1Char('.') + suffix
                                                  + QStringLiteral(".part")));
            opened = m_partFile->open(QIODevice::WriteOnly | QIODevice::NewOnly);
        }
    }
    if (!opened) {
        logError(QStringLiteral("The package cannot be saved in %1"), {m_downloadFolder, m_partFile->errorString()});
        m_partFile.reset();
        emit updateErrorOccurred(UpdateErrorFileIO);
        setIdle();
        return;
    }
    // Hash and byte count grow with the file in writeToPartFile(); what a broken-off download left
    // in them would spoil both final tests in finishDownload().
    m_downloadSha256 = m_installerSha256;
    m_hash.reset();
    m_bytesWritten = 0;
    m_reply = get(PackageFolder + m_installerFileName);
    connect(m_reply, &QNetworkReply::finished, this, &SoftwareUpdater::onNetworkReplyFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &SoftwareUpdater::onNetworkReplyReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &SoftwareUpdater::onNetworkReplyDownloadProgress);
}

void SoftwareUpdater::cancelUpdateDownload()
{
    if (m_state != StateDownloading)
        return;
    discardPartFile();
    dropReply();
    setIdle();
}

// Needs an open m_partFile. Bytes enter the hash and the count only once write() has taken them
// all. QFile buffers, so a full disk may show up only later; finishDownload() therefore also
// checks flush() and close().
bool SoftwareUpdater::writeToPartFile(const QByteArray &data)
{
    if (data.isEmpty())
        return true;
    if (m_partFile->write(data) != data.size())
        return false;
    m_hash.addData(data);
    m_bytesWritten += data.size();
    return true;
}

// Can be called again or without a part file; the object is reset, and onNetworkReplyReadyRead()
// takes a missing one as a sign to ignore data.
void SoftwareUpdater::discardPartFile()
{
    if (!m_partFile)
        return;
    m_partFile->close();
    m_partFile->remove();
    m_partFile.reset();
}

void SoftwareUpdater::onNetworkReplyReadyRead()
{
    if (m_state != StateDownloading || !m_reply || !m_partFile)
        return;
    if (!writeToPartFile(m_reply->readAll())) {
        logError(QStringLiteral("Writing the package failed"), {m_partFile->errorString()});
        // The error goes out before the cancel, whose setIdle() emits updateDownloadDone(), so
        // listeners get them in the promised order.
        emit updateErrorOccurred(UpdateErrorFileIO);
        cancelUpdateDownload();
    }
}

void SoftwareUpdater::onNetworkReplyDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (m_state == StateDownloading && m_reply)
        emit updateDownloadProgress(bytesReceived, bytesTotal);
}

QString SoftwareUpdater::freeTargetPath() const
{
    // Never over an existing file: "name.deb", then "name (1).deb", "name (2).deb", ...
    const QDir folder(m_downloadFolder);
    // Only the last suffix is split off: "app_1.2.deb" becomes "app_1.2" and "deb", and the first
    // alternative is "app_1.2 (1).deb".
    const QFileInfo info(m_installerFileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString path = folder.filePath(m_installerFileName);
    // Stops after "(999)", so the returned path may still be taken; finishDownload() tests it once
    // more.
    for (int number = 1; QFileInfo::exists(path) && number < 1000; ++number)
        path = folder.filePath(info.completeBaseName() + QStringLiteral(" (%1)").arg(number) + suffix);
    return path;
}

// Each package this program saved is recorded with its size and time; once a newer one is there the
// earlier ones go, unless they changed since (then they are no longer only ours).
void SoftwareUpdater::removeEarlierPackages(const QString &newPackage)
{
    const QString key = QStringLiteral("UpdateDownloads/SavedPackages");
    QSettings store(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    const auto recordOf = [](const QFileInfo &info) {
        return QVariantMap{{QStringLiteral("path"), info.absoluteFilePath()},
                           {QStringLiteral("size"), info.size()},
                           {QStringLiteral("modified"), info.lastModified().toMSecsSinceEpoch()}};
    };
    // An entry is deleted only if path, size and modification time all still match its record. The
    // path of the new package is skipped, since it may reuse the name of an earlier one that the
    // user has deleted.
    const QVariantList earlier = store.value(key).toList();
    for (const QVariant &entry : earlier) {
        const QVariantMap record = entry.toMap();
        const QFileInfo info(record.value(QStringLiteral("path")).toString());
        if (info.absoluteFilePath() == QFileInfo(newPackage).absoluteFilePath() || info.isSymLink() || !info.isFile()
            || recordOf(info) != record)
            continue;
        if (QFile::remove(info.absoluteFilePath()))
            logInformation(QStringLiteral("Earlier update package removed"), {info.absoluteFilePath()});
        else
            logError(QStringLiteral("The earlier update package cannot be removed"), {info.absoluteFilePath()});
    }
    // The list is replaced, not extended: from now on only the new package is tracked, and a file
    // passed over above is left to the user.
    store.setValue(key, QVariantList{recordOf(QFileInfo(newPackage))});
}

// Tests the transfer, then the file, then length and hash, and gives the file its real name last,
// so a package under its final name has passed them all. Each failure removes the part file but
// keeps the offer, so startUpdateDownload() can be called again without a new check.
void SoftwareUpdater::finishDownload(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Redirects are not followed, and a 302 finishes without a network error, so the status has to
    // be tested as well.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        logError(QStringLiteral("Package download failed"), {status, reply->errorString()});
        discardPartFile();
        emit updateErrorOccurred(UpdateErrorDownload);
        return;
    }
    // Fetches what arrived after the last readyRead(), which is already disconnected by now.
    if (!writeToPartFile(reply->readAll()) || !m_partFile->flush()) {
        logError(QStringLiteral("Writing the package failed"), {m_partFile->errorString()});
        discardPartFile();
        emit updateErrorOccurred(UpdateErrorFileIO);
        return;
    }
    m_partFile->close();
    // close() returns nothing; a failure while writing the last data shows only in error().
    if (m_partFile->error() != QFileDevice::NoError) {
        logError(QStringLiteral("Writing the package failed"), {m_partFile->errorString()});
        discardPartFile();
        emit updateErrorOccurred(UpdateErrorFileIO);
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // The server may leave the length out; then the hash alone decides.
    if (length.isValid() && length.toLongLong() != m_bytesWritten) {
        logError(QStringLiteral("The package is shorter or longer than announced"), {m_bytesWritten, length});
        discardPartFile();
        emit updateErrorOccurred(UpdateErrorDownload);
        return;
    }
    const QString sha256 = QString::fromLatin1(m_hash.result().toHex());
    if (sha256 != m_downloadSha256) {
        logError(QStringLiteral("The package's SHA-256 is not the announced one"), {sha256, m_downloadSha256});
        discardPartFile();
        emit updateErrorOccurred(UpdateErrorDownload);
        return;
    }
    const QString target = freeTargetPath();
    // QFile::rename() does not overwrite either, so a file that appears after the test makes it
    // fail instead of being lost.
    if (QFileInfo::exists(target) || !QFile::rename(m_partFile->fileName(), target)) {
        logError(QStringLiteral("The package cannot be given its name"), {target});
        discardPartFile();
        emit updateErrorOccurred(UpdateErrorFileIO);
        return;
    }
    // Only the object goes; the file itself now lives under its target name.
    m_partFile.reset();
    removeEarlierPackages(target);
    m_installerPath = target;
    m_installerPathSha256 = m_downloadSha256;
    // The offer is used up: another download needs a new check.
    m_installerFileName.clear();
    m_updateVersion.clear();
    logInformation(QStringLiteral("Package downloaded"), {target});
}

void SoftwareUpdater::onNetworkReplyFinished()
{
    if (!m_reply)
        return;
    // Taken out of m_reply first, so a slot that cancels during the signals below finds no reply
    // to drop. deleteLater() keeps the reply readable for the rest of this handler.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (m_state == StateChecking) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Tested before error(), because the abort also sets a network error and would be reported
        // as a failed connection.
        if (m_versionFileTooLarge) {
            logError(QStringLiteral("The version file is larger than %1 bytes"), {MaximumVersionFileSize});
            emit updateErrorOccurred(UpdateErrorInvalidVersionFile);
        } else if (reply->error() != QNetworkReply::NoError || status != 200) {
            logError(QStringLiteral("Update check failed"), {status, reply->errorString()});
            emit updateErrorOccurred(UpdateErrorConnection);
        } else {
            evaluateVersionFile(reply->readAll());
        }
    } else if (m_state == StateDownloading) {
        finishDownload(reply);
    }
    setIdle();
}

// --- the installation --------------------------------------------------------------------------------------

void SoftwareUpdater::failInstall(const QString &reason)
{
    logError(QStringLiteral("The package is not installed: %1"), {reason, m_installerPath});
    // The package is forgotten, so a further installUpdate() reports an error until a new check
    // and download have succeeded.
    m_installerPath.clear();
    m_installerPathSha256.clear();
    emit updateErrorOccurred(UpdateErrorFileIO);
    emit installerLaunched(false);
}

void SoftwareUpdater::installUpdate()
{
    if (m_installerPath.isEmpty()) {
        emit updateErrorOccurred(UpdateErrorFileIO);
        return;
    }
    // A repeated call is ignored while the launcher has not answered yet.
    if (m_launchPending)
        return;
    if (!QFileInfo(m_installerPath).isFile()) {
        failInstall(QStringLiteral("it is gone"));
        return;
    }
    // Checked again right before it runs: the file lies in a folder others write to.
    if (fileSha256(m_installerPath) != m_installerPathSha256) {
        // An unreadable file ends here too: fileSha256() then gives an empty text, which cannot
        // equal the 64 digits kept.
        failInstall(QStringLiteral("it changed since the download"));
        return;
    }
    // Set before the call, since onPackageOpened() drops an answer that comes while no launch is
    // pending, and a launcher may answer from within openPackage().
    m_launchPending = true;
    m_launcher->openPackage(m_installerPath);
}

void SoftwareUpdater::onPackageOpened(const QString &packagePath, bool launched)
{
    if (!m_launchPending)
        return;
    // m_installerPath is kept whatever the result, so installUpdate() can be called again after an
    // installer that did not start.
    m_launchPending = false;
    if (launched)
        logInformation(QStringLiteral("Installer started"), {packagePath});
    else
        logError(QStringLiteral("The installer did not start"), {packagePath});
    emit installerLaunched(launched);
}
