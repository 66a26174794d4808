#pragma once

#include "rynsystems_global.h"

#include <QString>

namespace Ryn {
namespace Communication {

// Texts of the WLAN profile schema for an authentication / cipher algorithm; a null string
// when the profile schema has no shared-key form for it.
RYNSYSTEMS_EXPORT QString wlanAuthenticationText(quint32 authAlgorithm);
RYNSYSTEMS_EXPORT QString wlanCipherText(quint32 cipherAlgorithm);

// The temporary join profile (WLAN profile schema, version 1) for a shared-key network, or a null
// string when authentication or cipher has no text. The result holds the key: never log or store it.
RYNSYSTEMS_EXPORT QString wlanProfileXml(const QString &networkName, quint32 authAlgorithm, quint32 cipherAlgorithm,
                                         const QString &key);

} // namespace Communication
} // namespace Ryn
