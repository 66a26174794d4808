/*
 * Fills the connection info from its constructor arguments as they come, without checking that the
 * strings fit the family, and compares two infos by value.
 */
#include "core/systemconnectioninfo.h"

namespace Ryn {

CSystemConnectionInfo::CSystemConnectionInfo(const QString &networkName, const QString &familyName,
                                             const QString &serialNumber, const QString &displayName,
                                             CommunicationTypes::SystemFamily family, bool supportsSpectatorMode)
    : m_networkName(networkName)
    , m_familyName(familyName)
    , m_serialNumber(serialNumber)
    , m_displayName(displayName)
    , m_family(family)
    , m_supportsSpectatorMode(supportsSpectatorMode)
{
}

// Every field takes part, so two infos for the same network name still differ if only the display
// name does; a new field has to be added here.
bool CSystemConnectionInfo::operator==(const CSystemConnectionInfo &other) const
{
    return m_networkName == other.m_networkName && m_familyName == other.m_familyName
           && m_serialNumber == other.m_serialNumber && m_displayName == other.m_displayName
           && m_family == other.m_family && m_supportsSpectatorMode == other.m_supportsSpectatorMode;
}

} // namespace Ryn
