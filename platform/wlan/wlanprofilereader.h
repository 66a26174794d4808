#pragma once

#include <QString>

namespace Quelto {
namespace Wlan {

// What a backend needs from a WLAN profile document (WLAN profile schema, version 1).
struct TemporaryProfile
{
    bool valid = false;
    QString name;           // SSIDConfig/SSID/name
    QString authentication; // "OPEN", "WEP", "WPAPSK", "WPA2PSK", ...
    QString encryption;     // "NONE", "WEP", "TKIP", "AES", ...
    QString keyType;        // "passPhrase" or "networkKey"
    QString keyMaterial;    // secret: never log
    bool hasSharedKey = false;
};

TemporaryProfile readTemporaryProfile(const QString &xml);

// The document with every keyMaterial element's text replaced, for diagnostics.
QString profileWithoutKeyMaterial(const QString &xml);

} // namespace Wlan
} // namespace Quelto
