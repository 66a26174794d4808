// Feeds arbitrary bytes to the WLAN profile reader, the key-material hider and the simulation
// script loader. A plain key that the reader found must never survive the hider.
#include "wlanprofilereader.h"
#include "wlansimulatedbackend.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString text = QString::fromUtf8(bytes);

    const Quelto::Wlan::TemporaryProfile profile = Quelto::Wlan::readTemporaryProfile(text);
    const QString hidden = Quelto::Wlan::profileWithoutKeyMaterial(text);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{6,}$"));
    if (profile.valid && plain.match(profile.keyMaterial).hasMatch() && text.count(profile.keyMaterial) == 1
        && hidden.contains(profile.keyMaterial))
        std::abort();

    QString error;
    std::unique_ptr<Quelto::Wlan::SimulatedWlanBackend> sim = Quelto::Wlan::SimulatedWlanBackend::fromJson(bytes, &error);
    if (sim) {
        QList<Quelto::Wlan::InterfaceInfo> interfaces;
        int current = 0;
        sim->enumerateInterfaces(&interfaces, &current);
        for (const Quelto::Wlan::InterfaceInfo &interface : interfaces) {
            QList<Quelto::Wlan::NetworkInfo> networks;
            sim->availableNetworks(interface.id, &networks);
        }
    }
    return 0;
}
