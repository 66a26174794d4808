/*
 * Chooses the WLAN backend and supplies the one used when there is nothing to talk to.
 * createSystemWlanBackend() looks at the simulation variable first and at NetworkManager second,
 * and always returns an object, never null. Callers learn that WLAN is unavailable from the failed
 * Result of open(), whose text carries the reason.
 */
#include "wlanbackend.h"

#include "wlannetworkmanagerbackend.h"
#include "wlansimulatedbackend.h"

namespace Quelto {
namespace Wlan {

namespace {

// Stands in when the machine offers no WLAN service: every call fails, so the manager stays inert.
class UnavailableWlanBackend : public IWlanBackend
{
public:
    explicit UnavailableWlanBackend(const QString &reason)
        : m_reason(reason)
    {
    }

    Result open() override { return Result::failure(m_reason); }
    // The callback is dropped, so no notification ever arrives. In the calls below, output
    // pointers are left untouched, and callers must check ok before reading them.
    Result registerNotifications(NotificationCallback) override { return fail(); }
    Result enumerateInterfaces(QList<InterfaceInfo> *, int *) override { return fail(); }
    Result queryRadioState(const QString &, QList<PhyRadioState> *) override { return fail(); }
    Result queryPhyCount(const QString &, int *) override { return fail(); }
    Result setPhyRadioState(const QString &, int, bool) override { return fail(); }
    Result setBackgroundScan(const QString &, bool) override { return fail(); }
    Result setMediaStreamingMode(const QString &, bool) override { return fail(); }
    Result scan(const QString &) override { return fail(); }
    Result availableNetworks(const QString &, QList<NetworkInfo> *) override { return fail(); }
    Result connectWithTemporaryProfile(const QString &, const QByteArray &, const QString &) override { return fail(); }
    Result connectUnsecured(const QString &, const QByteArray &) override { return fail(); }
    Result disconnect(const QString &) override { return fail(); }
    Result queryRssi(const QString &, int *) override { return fail(); }
    Result getProfile(const QString &, const QString &, StoredProfile *) override { return fail(); }
    Result deleteProfile(const QString &, const QString &) override { return fail(); }

private:
    Result fail() const { return Result::failure(m_reason); }
    QString m_reason;
};

} // namespace

std::unique_ptr<IWlanBackend> createSystemWlanBackend()
{
    const QString script = qEnvironmentVariable(SimulationEnvironmentVariable);
    // Once a script is named, the real service is out of the question: a script that cannot be
    // loaded gives the unavailable backend with the loader's error, not NetworkManager.
    if (!script.isEmpty()) {
        QString error;
        std::unique_ptr<SimulatedWlanBackend> simulated = SimulatedWlanBackend::fromFile(script, &error);
        if (simulated)
            return simulated;
        return std::make_unique<UnavailableWlanBackend>(QStringLiteral("WLAN simulation script not usable: ") + error);
    }
    // Asked anew on each call; a backend already handed out is not exchanged if the service
    // appears later.
    if (NetworkManagerWlanBackend::isServiceAvailable())
        return std::make_unique<NetworkManagerWlanBackend>();
    return std::make_unique<UnavailableWlanBackend>(QStringLiteral("No WiFi interface: the WLAN service is not available."));
}

QString redactSecret(const QString &text, const QString &secret)
{
    // Needed because replacing an empty string would insert the marker around every character of
    // the text.
    if (secret.isEmpty())
        return text;
    QString result = text;
    // Matches the exact, case-sensitive secret: with "abc123" as the secret, "key abc123 refused"
    // becomes "key (hidden) refused".
    result.replace(secret, QStringLiteral("(hidden)"));
    return result;
}

} // namespace Wlan
} // namespace Quelto
