/*
 * Carries the facts derived from one network name as a plain value without setters, so its fields
 * stay as constructed unless a whole other object is assigned.
 */
#pragma once

#include "core/communicationtypes.h"
#include "rynsystems_global.h"

#include <QString>

namespace Ryn {

// One inspection system found by its WLAN network name.
class RYNSYSTEMS_EXPORT CSystemConnectionInfo
{
public:
    // Leaves the strings empty and the family unknown. connectionInfoFromNetworkName returns such
    // an object for a name that no family matches, so check family() before relying on the rest.
    CSystemConnectionInfo() = default;
    CSystemConnectionInfo(const QString &networkName, const QString &familyName, const QString &serialNumber,
                          const QString &displayName, CommunicationTypes::SystemFamily family,
                          bool supportsSpectatorMode);

    QString networkName() const { return m_networkName; }
    QString familyName() const { return m_familyName; }
    QString serialNumber() const { return m_serialNumber; }
    QString displayName() const { return m_displayName; }
    CommunicationTypes::SystemFamily family() const { return m_family; }
    bool supportsSpectatorMode() const { return m_supportsSpectatorMode; }

    bool operator==(const CSystemConnectionInfo &other) const;
    // Defined through operator== so that the two can't drift apart when a field is added.
    bool operator!=(const CSystemConnectionInfo &other) const { return !(*this == other); }

private:
    QString m_networkName;
    QString m_familyName;
    QString m_serialNumber;
    QString m_displayName;
    CommunicationTypes::SystemFamily m_family = CommunicationTypes::SystemFamilyUnknown;
    bool m_supportsSpectatorMode = false;
};

} // namespace Ryn
