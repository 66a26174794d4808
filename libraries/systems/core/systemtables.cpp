/*
 * Answers questions about system families and types from two constant tables. A network name is
 * matched against the family rows to find its family, while the hardware id a board reports leads
 * to a type, whose row holds the stream and decoder settings. Both tables are built on first use
 * and kept until the program ends, taking in the access settings and display names of that moment.
 * A display name source therefore has to be set before the first family lookup. Lookups that find
 * no row return a neutral value such as null, an empty string, 0 or false.
 */
#include "core/systemtables.h"

#include "families/kestro/kestrosession.h"
#include "families/rillcam/xwsystemsession.h"
#include "families/vro/vroconnectionsession.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QUrl>

namespace Ryn {

namespace {

// These constants are initialised at load time, so the matchers and tables must not be used from
// static initialisers in other source files, which may run earlier.
const QString PeerscopePrefix = QStringLiteral("Peerscope_SN");
const QString RillcamPrefix = QStringLiteral("vexa+_SN");
const QString BurrowhelmPrefix = QStringLiteral("Burrowhelm_SN");
const QStringList KestroPrefixes = {QStringLiteral("Kestro"), QStringLiteral("LMW42"), QStringLiteral("TPH63"),
                                    QStringLiteral("OKZ")};

// The two caps differ in H.264 framing: byte-stream separates NAL units by start codes and here
// passes one unit per buffer, while avc puts a length before each unit and passes a whole access
// unit.
const QByteArray ByteStreamCaps =
    QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
const QByteArray AvcCaps = QByteArrayLiteral("video/x-h264, stream-format=(string)avc, alignment=(string)au");

// The mutex guards the callable, which may be replaced on one thread while another is building the
// family table.
struct DisplayNameSource
{
    QMutex mutex;
    std::function<SystemFamilyDisplayNames()> source;
};

// A function-local static exists from its first use, so a source can be installed at any point of
// start-up.
DisplayNameSource &displayNameSource()
{
    static DisplayNameSource holder;
    return holder;
}

SystemFamilyDisplayNames currentDisplayNames()
{
    DisplayNameSource &holder = displayNameSource();
    QMutexLocker lock(&holder.mutex);
    // The source runs with the mutex held, so it must not call setSystemFamilyDisplayNameSource
    // itself: QMutex is not recursive here and the call would deadlock. With no source set,
    // default-constructed names are used.
    return holder.source ? holder.source() : SystemFamilyDisplayNames();
}

// Access values with the systems' factory defaults, overridable per installation.
struct AccessSettings
{
    QString peerscopeWifiKey;
    QString rillcamWifiKey;
    QString burrowhelmWifiKey;
    QString yqaStreamUser;
    QString yqaStreamPassword;
};

// The default applies only when a key is absent; a key stored with an empty value overrides it.
AccessSettings readAccessSettings()
{
    QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    settings.beginGroup(QStringLiteral("SystemAccess"));
    AccessSettings values;
    values.peerscopeWifiKey = settings.value(QStringLiteral("PeerscopeWifiKey"), QStringLiteral("58206913")).toString();
    values.rillcamWifiKey = settings.value(QStringLiteral("RillcamWifiKey"), QStringLiteral("7391046285")).toString();
    values.burrowhelmWifiKey =
        settings.value(QStringLiteral("BurrowhelmWifiKey"), QStringLiteral("58206913")).toString();
    values.yqaStreamUser = settings.value(QStringLiteral("YQAStreamUser"), QStringLiteral("YQ")).toString();
    values.yqaStreamPassword = settings.value(QStringLiteral("YQAStreamPassword"), QStringLiteral("6093")).toString();
    return values;
}

const AccessSettings &accessSettings()
{
    // Read once per process, so changed settings take effect after a restart.
    static const AccessSettings values = readAccessSettings();
    return values;
}

// A shorter name would be tested as a whole, which is why the callers check the length first.
bool lastFiveAreNumber(const QString &networkName)
{
    bool ok = false;
    networkName.right(5).toInt(&ok, 10);
    return ok;
}

// Percent-encoding keeps reserved characters in the credentials from being read as URL separators:
// a user "a@b" becomes "a%40b", leaving the later "@" to mark the start of the host.
QString rtspUrlWithCredentials(const QString &user, const QString &password, const QString &hostAndPath)
{
    return QStringLiteral("rtsp://") + QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char(':')
           + QString::fromLatin1(QUrl::toPercentEncoding(password)) + QLatin1Char('@') + hostAndPath;
}

QList<SystemFamilyInfo> buildFamilyTable()
{
    const SystemFamilyDisplayNames names = currentDisplayNames();
    const AccessSettings &access = accessSettings();
    // The encoder-board session takes its type from the hardware id the board reports.
    const QList<CommunicationTypes::SystemType> boardTypes = {
        CommunicationTypes::SystemTypeYQB2, CommunicationTypes::SystemTypeBurrowhelm, CommunicationTypes::SystemTypeYQB,
        CommunicationTypes::SystemTypeYQA};
    // One row per family, in the order names are matched; each names the session factory of
    // its folder under families/.
    return {
        {CommunicationTypes::SystemFamilyPeerscope, QStringLiteral("Peerscope"), access.peerscopeWifiKey,
         names.peerscope, &isPeerscopeNetworkName, &lastFiveCharacters, true,
         &Communication::CVROSystemSession::create, boardTypes},
        {CommunicationTypes::SystemFamilyRillcam, QStringLiteral("Rillcam"), access.rillcamWifiKey, names.rillcam,
         &isRillcamNetworkName, &lastFiveCharacters, false, &Communication::CXWSystemSession::create,
         {CommunicationTypes::SystemTypeRillcam}},
        {CommunicationTypes::SystemFamilyBurrowhelm, QStringLiteral("Burrow Helm"), access.burrowhelmWifiKey,
         names.burrowhelm, &isBurrowhelmNetworkName, &lastFiveCharacters, true,
         &Communication::CVROSystemSession::create, boardTypes},
        {CommunicationTypes::SystemFamilyKestro, QStringLiteral("Kestro"), QString(), names.kestro,
         &isKestroNetworkName, &lastFourCharacters, true, &Communication::CKestroSystemSession::create,
         {CommunicationTypes::SystemTypeKestro}},
    };
}

QList<SystemTypeInfo> buildTypeTable()
{
    const AccessSettings &access = accessSettings();
    return {
        {CommunicationTypes::SystemTypeYQB2, QStringLiteral("YQB_2.0 V01"),
         QStringLiteral("rtsp://192.168.16.254:9001/stream"), ByteStreamCaps, 10, true, false, false, false},
        {CommunicationTypes::SystemTypeRillcam, QString(), QStringLiteral("rtsp://192.72.1.1/liveRTSP/av2"), AvcCaps,
         300, false, true, true, true},
        {CommunicationTypes::SystemTypeBurrowhelm, QStringLiteral("BRWHL_1.0 V01"),
         QStringLiteral("rtsp://192.168.16.254:9001/stream"), ByteStreamCaps, 10, true, false, false, false},
        {CommunicationTypes::SystemTypeYQB, QStringLiteral("YQB_1.0 V01"), QStringLiteral("rtsp://192.168.16.1/cam0_0"),
         ByteStreamCaps, 100, false, false, false, false},
        {CommunicationTypes::SystemTypeYQA, QStringLiteral("YQA_4.0 V01"),
         rtspUrlWithCredentials(access.yqaStreamUser, access.yqaStreamPassword, QStringLiteral("192.168.16.1")),
         ByteStreamCaps, 100, false, false, false, false},
        {CommunicationTypes::SystemTypeKestro, QStringLiteral("Kestro_1.0 V01"),
         QStringLiteral("rtsp://:@192.168.0.100/0"), ByteStreamCaps, 100, false, false, false, false},
    };
}

} // namespace

void setSystemFamilyDisplayNameSource(std::function<SystemFamilyDisplayNames()> source)
{
    DisplayNameSource &holder = displayNameSource();
    QMutexLocker lock(&holder.mutex);
    holder.source = std::move(source);
}

// The exact length rules out extra characters between prefix and number: the prefix has 12
// characters, so "Peerscope_SN01234" with 17 matches and "Peerscope_SN_01234" with 18 doesn't.
// Unlike the other matchers, this one ignores the case of the prefix.
bool isPeerscopeNetworkName(const QString &networkName)
{
    return networkName.size() == PeerscopePrefix.size() + 5
           && networkName.startsWith(PeerscopePrefix, Qt::CaseInsensitive) && lastFiveAreNumber(networkName);
}

bool isRillcamNetworkName(const QString &networkName)
{
    return networkName.size() == RillcamPrefix.size() + 5
           && networkName.startsWith(RillcamPrefix, Qt::CaseSensitive) && lastFiveAreNumber(networkName);
}

bool isBurrowhelmNetworkName(const QString &networkName)
{
    return networkName.size() == BurrowhelmPrefix.size() + 5
           && networkName.startsWith(BurrowhelmPrefix, Qt::CaseSensitive) && lastFiveAreNumber(networkName);
}

// Only the beginning counts here; whatever follows the prefix is accepted, with no check of length
// or digits.
bool isKestroNetworkName(const QString &networkName)
{
    for (const QString &prefix : KestroPrefixes) {
        if (networkName.startsWith(prefix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QStringList kestroNetworkPrefixes()
{
    return KestroPrefixes;
}

QString lastFiveCharacters(const QString &networkName)
{
    return networkName.right(5);
}

// The characters are taken as they are, digits or not, since the Kestro matcher doesn't check the
// end of the name: "LMW42_0815" gives "0815".
QString lastFourCharacters(const QString &networkName)
{
    return networkName.right(4);
}

// The table is never changed after it is built, so references and row pointers taken from it stay
// valid until static destruction at program exit.
const QList<SystemFamilyInfo> &systemFamilyTable()
{
    static const QList<SystemFamilyInfo> table = buildFamilyTable();
    return table;
}

const QList<SystemTypeInfo> &systemTypeTable()
{
    static const QList<SystemTypeInfo> table = buildTypeTable();
    return table;
}

// Null for a family without a row, which includes SystemFamilyUnknown; callers have to test the
// result.
const SystemFamilyInfo *systemFamilyInfo(CommunicationTypes::SystemFamily family)
{
    for (const SystemFamilyInfo &row : systemFamilyTable()) {
        if (row.family == family)
            return &row;
    }
    return nullptr;
}

const SystemTypeInfo *systemTypeInfo(CommunicationTypes::SystemType type)
{
    for (const SystemTypeInfo &row : systemTypeTable()) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

// Rows are tried in table order and the first match wins, so a new family with a broad matcher
// belongs after the stricter ones it overlaps with.
CommunicationTypes::SystemFamily systemFamilyFromNetworkName(const QString &networkName)
{
    for (const SystemFamilyInfo &row : systemFamilyTable()) {
        if (row.networkNameMatcher(networkName))
            return row.family;
    }
    return CommunicationTypes::SystemFamilyUnknown;
}

// Family and serial number both come from the name: "Burrowhelm_SN00417" matches the Burrowhelm
// row, and its extractor returns "00417". A name without a family gives a default-constructed info
// that doesn't even keep the name.
CSystemConnectionInfo connectionInfoFromNetworkName(const QString &networkName)
{
    const SystemFamilyInfo *row = systemFamilyInfo(systemFamilyFromNetworkName(networkName));
    if (!row)
        return CSystemConnectionInfo();
    return CSystemConnectionInfo(networkName, row->familyName, row->serialNumberExtractor(networkName),
                                 row->displayName, row->family, row->supportsSpectatorMode);
}

// An empty result can mean an unknown family or one whose row has no key, as with Kestro.
QString defaultWifiKey(CommunicationTypes::SystemFamily family)
{
    const SystemFamilyInfo *row = systemFamilyInfo(family);
    return row ? row->defaultWifiKey : QString();
}

// The id must match exactly, including case and spaces; anything else is reported as unknown.
CommunicationTypes::SystemType systemTypeFromHardwareId(const QString &hardwareId)
{
    for (const SystemTypeInfo &row : systemTypeTable()) {
        if (row.hardwareId == hardwareId)
            return row.type;
    }
    return CommunicationTypes::SystemTypeUnknown;
}

QString streamUrl(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    return row ? row->streamUrl : QString();
}

QByteArray streamCaps(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    return row ? row->streamCaps : QByteArray();
}

// Here 0 means the type has no row; the rows themselves hold larger values.
int streamLatency(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    return row ? row->streamLatency : 0;
}

bool usesMessageSequence(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    return row && row->usesMessageSequence;
}

bool preferSoftwareDecoder(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    return row && row->preferSoftwareDecoder;
}

// Collects the distinct preferences among a family's types, in the order the types are listed.
// Types preferring false, false, true, true give {false, true}, so two entries mean that the
// family alone doesn't settle the decoder choice. An unknown family gives an empty list.
QList<bool> softwareDecoderPreferences(CommunicationTypes::SystemFamily family)
{
    QList<bool> preferences;
    const SystemFamilyInfo *row = systemFamilyInfo(family);
    if (!row)
        return preferences;
    for (CommunicationTypes::SystemType type : row->systemTypes) {
        if (!preferences.contains(preferSoftwareDecoder(type)))
            preferences << preferSoftwareDecoder(type);
    }
    return preferences;
}

bool rtspOverTcp(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    return row && row->rtspOverTcp;
}

bool pauseByStopping(CommunicationTypes::SystemType type)
{
    const SystemTypeInfo *row = systemTypeInfo(type);
    // Testing the row first makes an unknown type answer false instead of dereferencing null.
    return row && row->pauseByStopping;
}

} // namespace Ryn
