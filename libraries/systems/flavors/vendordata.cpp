#include "flavors/vendordata.h"

#include "logger.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

using Quelto::Logging::CLogger;

namespace Ryn {
namespace Flavors {

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");
const QString ConfigFileName = QStringLiteral("config.ini");
const QString LogoFolder = QStringLiteral("qrc:///graphics/logos/");
const QString DefaultReseller = QStringLiteral("Halvorstead");
const QString DefaultLogo = QStringLiteral("Halvorstead-Logo.png");

const QString PeerscopeKey = QStringLiteral("PEERSCOPE_DISPLAY_NAME");
const QString RillcamKey = QStringLiteral("RILLCAM_DISPLAY_NAME");
const QString BurrowhelmKey = QStringLiteral("BURROWHELM_DISPLAY_NAME");
const QString KestroKey = QStringLiteral("KESTRO_DISPLAY_NAME");

// The logo names a file of the program's resources: a plain file name, nothing that could
// leave the logo folder or change the URL.
bool isPlainFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return pattern.match(name).hasMatch();
}

} // namespace

struct VendorData::Values
{
    QString peerscopeDisplayName = QStringLiteral("PeerScope");
    QString rillcamDisplayName = QStringLiteral("RillCam");
    QString burrowhelmDisplayName = QStringLiteral("Burrowhelm");
    QString kestroDisplayName = QStringLiteral("Kestro");
    QString reseller = DefaultReseller;
    QString logo = DefaultLogo;
};

VendorData::VendorData()
{
    load();
}

VendorData::~VendorData() = default;

VendorData::ResellerName VendorData::resellerFromName(const QString &name)
{
    static const QHash<QString, ResellerName> resellers = {
        {QStringLiteral("Halvorstead"), Halvorstead}, {QStringLiteral("Udal"), Udal},
        {QStringLiteral("Lumenfax"), Lumenfax},       {QStringLiteral("Kestro"), Kestro},
        {QStringLiteral("Unknown"), Unknown},
    };
    return resellers.value(name, Unknown);
}

void VendorData::load()
{
    const QString path = QDir::current().absoluteFilePath(ConfigFileName);
    Values values;
    if (!QFileInfo::exists(path)) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, QStringLiteral("Failed to find config file."), {});
    } else {
        QString rejection;
        if (!readConfigFile(path, &values, &rejection)) {
            // Nothing of a file we cannot trust is used; the vendor stays unknown.
            CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                                QStringLiteral("Config file %1 not used: %2. Running as an unknown vendor."),
                                {path, rejection});
            values = Values();
            values.reseller = QStringLiteral("Unknown");
        }
    }
    apply(values);
}

bool VendorData::readConfigFile(const QString &path, Values *values, QString *rejection)
{
    // Devices and pipes would block or never end; a huge file is not ours.
    const QFileInfo info(path);
    if (!info.isFile()) {
        *rejection = QStringLiteral("not a regular file");
        return false;
    }
    if (info.size() > MaximumConfigFileSize) {
        *rejection = QStringLiteral("larger than %1 bytes").arg(MaximumConfigFileSize);
        return false;
    }
    if (!info.isReadable()) {
        *rejection = QStringLiteral("not readable");
        return false;
    }

    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // Before the values on purpose: QSettings finds broken sections here but parses the lines of keys
    // only at the first value(), and skips those it cannot read ("#" comments of a file edited by an
    // administrator), which are no reason to drop the whole file.
    if (settings.status() != QSettings::NoError) {
        *rejection = settings.status() == QSettings::FormatError ? QStringLiteral("malformed")
                                                                 : QStringLiteral("not readable");
        return false;
    }

    // A present but empty display name stays empty; reseller and logo fall back when empty too.
    values->peerscopeDisplayName = settings.value(PeerscopeKey, values->peerscopeDisplayName).toString();
    values->rillcamDisplayName = settings.value(RillcamKey, values->rillcamDisplayName).toString();
    values->burrowhelmDisplayName = settings.value(BurrowhelmKey, values->burrowhelmDisplayName).toString();
    values->kestroDisplayName = settings.value(KestroKey, values->kestroDisplayName).toString();
    const QString reseller = settings.value(QStringLiteral("reseller")).toString();
    if (!reseller.isEmpty())
        values->reseller = reseller;
    const QString logo = settings.value(QStringLiteral("logo")).toString();
    if (!logo.isEmpty())
        values->logo = logo;

    if (!isPlainFileName(values->logo)) {
        *rejection = QStringLiteral("the logo is not a plain file name");
        return false;
    }
    return true;
}

void VendorData::apply(const Values &values)
{
    const ResellerName vendor = resellerFromName(values.reseller);
    const QString logoFromAssets = LogoFolder + values.logo;

    // Only the name and the logo were ever announced on every load; the others are
    // announced when a later load changes them.
    const bool vendorChanged = m_vendor != vendor;
    const bool peerscopeChanged = m_peerscopeDisplayName != values.peerscopeDisplayName;
    const bool rillcamChanged = m_rillcamDisplayName != values.rillcamDisplayName;
    const bool burrowhelmChanged = m_burrowhelmDisplayName != values.burrowhelmDisplayName;
    const bool kestroChanged = m_kestroDisplayName != values.kestroDisplayName;

    m_displayedName = values.reseller;
    m_vendor = vendor;
    m_logoFromAssets = logoFromAssets;
    m_peerscopeDisplayName = values.peerscopeDisplayName;
    m_rillcamDisplayName = values.rillcamDisplayName;
    m_burrowhelmDisplayName = values.burrowhelmDisplayName;
    m_kestroDisplayName = values.kestroDisplayName;

    if (vendorChanged)
        emit this->vendorChanged();
    emit displayedNameChanged();
    emit logoFromAssetsChanged();
    if (peerscopeChanged)
        emit PEERSCOPE_DISPLAY_NAMEChanged();
    if (rillcamChanged)
        emit RILLCAM_DISPLAY_NAMEChanged();
    if (burrowhelmChanged)
        emit BURROWHELM_DISPLAY_NAMEChanged();
    if (kestroChanged)
        emit KESTRO_DISPLAY_NAMEChanged();
}

} // namespace Flavors
} // namespace Ryn
