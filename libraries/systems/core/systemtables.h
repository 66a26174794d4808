#pragma once

#include "core/communicationtypes.h"
#include "core/systemconnectioninfo.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace Ryn {

namespace Communication {
class CAbstractSystemSession;
struct SystemSessionContext;
}

// Makes a new session of one family from what the library lends it; the caller owns it.
using SystemSessionFactory =
    Communication::CAbstractSystemSession *(*)(const Communication::SystemSessionContext &context);

// What a WLAN network name says about a system, before any connection exists.
struct SystemFamilyInfo
{
    CommunicationTypes::SystemFamily family;
    QString familyName;
    QString defaultWifiKey; // null: the network is open
    QString displayName;
    bool (*networkNameMatcher)(const QString &networkName);
    QString (*serialNumberExtractor)(const QString &networkName);
    bool supportsSpectatorMode;
    // The family's session; null while the family has none, and no session is created then.
    SystemSessionFactory createSession;
    // The types its session may report once connected, so what their streams need is known before.
    QList<CommunicationTypes::SystemType> systemTypes;
};

// What the hardware id reported over the control link says about a system.
struct SystemTypeInfo
{
    CommunicationTypes::SystemType type;
    QString hardwareId;
    QString streamUrl;
    QByteArray streamCaps;
    int streamLatency;
    bool usesMessageSequence;
    bool preferSoftwareDecoder;
    bool rtspOverTcp;
    bool pauseByStopping;
};

// Display names of the families as the vendor flavour gives them.
struct SystemFamilyDisplayNames
{
    QString peerscope = QStringLiteral("PeerScope");
    QString rillcam = QStringLiteral("RillCam");
    QString burrowhelm = QStringLiteral("Burrowhelm");
    QString kestro = QStringLiteral("Kestro");
};

// Where the family table takes its display names from when it is built. The
// library frame points this at the vendor flavour before the table is first used.
RYNSYSTEMS_EXPORT void setSystemFamilyDisplayNameSource(std::function<SystemFamilyDisplayNames()> source);

// The factory access-point keys and the first type's stream credentials are
// settings (group "SystemAccess" of the per-user store) with the systems' factory
// values as defaults; they are read once, when the tables are built.

RYNSYSTEMS_EXPORT bool isPeerscopeNetworkName(const QString &networkName);
RYNSYSTEMS_EXPORT bool isRillcamNetworkName(const QString &networkName);
RYNSYSTEMS_EXPORT bool isBurrowhelmNetworkName(const QString &networkName);
RYNSYSTEMS_EXPORT bool isKestroNetworkName(const QString &networkName);
RYNSYSTEMS_EXPORT QStringList kestroNetworkPrefixes();
RYNSYSTEMS_EXPORT QString lastFiveCharacters(const QString &networkName);
RYNSYSTEMS_EXPORT QString lastFourCharacters(const QString &networkName);

RYNSYSTEMS_EXPORT const QList<SystemFamilyInfo> &systemFamilyTable();
RYNSYSTEMS_EXPORT const QList<SystemTypeInfo> &systemTypeTable();
RYNSYSTEMS_EXPORT const SystemFamilyInfo *systemFamilyInfo(CommunicationTypes::SystemFamily family);
RYNSYSTEMS_EXPORT const SystemTypeInfo *systemTypeInfo(CommunicationTypes::SystemType type);

RYNSYSTEMS_EXPORT CommunicationTypes::SystemFamily systemFamilyFromNetworkName(const QString &networkName);
RYNSYSTEMS_EXPORT CSystemConnectionInfo connectionInfoFromNetworkName(const QString &networkName);
RYNSYSTEMS_EXPORT QString defaultWifiKey(CommunicationTypes::SystemFamily family);

RYNSYSTEMS_EXPORT CommunicationTypes::SystemType systemTypeFromHardwareId(const QString &hardwareId);
RYNSYSTEMS_EXPORT QString streamUrl(CommunicationTypes::SystemType type);
RYNSYSTEMS_EXPORT QByteArray streamCaps(CommunicationTypes::SystemType type);
RYNSYSTEMS_EXPORT int streamLatency(CommunicationTypes::SystemType type);
RYNSYSTEMS_EXPORT bool usesMessageSequence(CommunicationTypes::SystemType type);
RYNSYSTEMS_EXPORT bool preferSoftwareDecoder(CommunicationTypes::SystemType type);
// preferSoftwareDecoder() of the types a family's systems may report, each value once; empty for
// an unknown family.
RYNSYSTEMS_EXPORT QList<bool> softwareDecoderPreferences(CommunicationTypes::SystemFamily family);
RYNSYSTEMS_EXPORT bool rtspOverTcp(CommunicationTypes::SystemType type);
RYNSYSTEMS_EXPORT bool pauseByStopping(CommunicationTypes::SystemType type);

} // namespace Ryn
