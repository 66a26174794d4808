/*
 * Reads the battery level and keeps the machine awake through blocking D-Bus calls, each limited
 * by callBlocking() to one timeout. batteryLevel() asks the combined display device first and
 * walks the single devices only when that gives nothing. setKeepAwake() takes or releases two
 * independent holds, a logind descriptor and a screen-saver cookie; these two members are the
 * record of what is held, so isKeepingAwake() reports what was obtained rather than what was asked
 * for.
 */
#include "dbuspowerbackend.h"

#include "logger.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariantMap>

#include <cmath>

using Quelto::Logging::CLogger;

namespace Gv {
namespace Power {

namespace {

const QString UPowerService = QStringLiteral("org.freedesktop.UPower");
const QString UPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString UPowerInterface = QStringLiteral("org.freedesktop.UPower");
const QString UPowerDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString DisplayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString LoginManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString InhibitWho = QStringLiteral("Gullyvane");
const QString InhibitWhy = QStringLiteral("Inspection in progress");
const uint UPowerTypeBattery = 2;

void logInformation(const QString &text, const QList<QVariant> &arguments = QList<QVariant>())
{
    CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("GullyvaneApplication"), text, arguments);
}

QDBusMessage callBlocking(QDBusConnection &bus, const QDBusMessage &message)
{
    return bus.call(message, QDBus::Block, CDBusPowerBackend::CallTimeoutMs);
}

} // namespace

CDBusPowerBackend::CDBusPowerBackend(const QDBusConnection &systemBus, const QDBusConnection &sessionBus)
    : m_systemBus(systemBus)
    , m_sessionBus(sessionBus)
{
}

// Blocks for up to one timeout while a screen-saver cookie is held.
CDBusPowerBackend::~CDBusPowerBackend()
{
    releaseInhibitors();
}

QString CDBusPowerBackend::name() const
{
    return QStringLiteral("dbus");
}

// Gives 0 to 100, or -1 for a failed call, another kind of device, an absent battery or an
// unreadable percentage, so that batteryLevel() can tell an empty battery from one to pass over.
int CDBusPowerBackend::batteryLevelOfDevice(const QString &path, bool requirePowerSupply) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(UPowerService, path, PropertiesInterface,
                                                          QStringLiteral("GetAll"));
    message << UPowerDeviceInterface;
    // callBlocking() needs a non-const connection and this method is const; the copy refers to the
    // same connection.
    QDBusConnection bus = m_systemBus;
    const QDBusReply<QVariantMap> reply = callBlocking(bus, message);
    if (!reply.isValid())
        return -1;
    const QVariantMap properties = reply.value();
    if (properties.value(QStringLiteral("Type")).toUInt() != UPowerTypeBattery ||
        !properties.value(QStringLiteral("IsPresent")).toBool())
        return -1;
    // A device that does not report PowerSupply counts as powering the machine; one that reports
    // false, such as a wireless mouse, is passed over.
    if (requirePowerSupply && !properties.value(QStringLiteral("PowerSupply"), true).toBool())
        return -1;
    bool ok = false;
    const double percentage = properties.value(QStringLiteral("Percentage")).toDouble(&ok);
    if (!ok || std::isnan(percentage))
        return -1;
    // Rounds to the nearest whole number, then clamps: 79.5 gives 80, and 100.6 gives 100 rather
    // than 101.
    return qBound(0, int(std::lround(percentage)), 100);
}

int CDBusPowerBackend::batteryLevel()
{
    if (!m_systemBus.isConnected())
        return 0;
    // The display device combines all batteries that power the machine.
    int level = batteryLevelOfDevice(DisplayDevicePath, false);
    if (level >= 0)
        return level;
    QDBusMessage message =
        QDBusMessage::createMethodCall(UPowerService, UPowerPath, UPowerInterface, QStringLiteral("EnumerateDevices"));
    const QDBusReply<QList<QDBusObjectPath>> devices = callBlocking(m_systemBus, message);
    if (!devices.isValid())
        return 0;
    // The first usable battery decides; levels are not added up or averaged.
    for (const QDBusObjectPath &device : devices.value()) {
        level = batteryLevelOfDevice(device.path(), true);
        if (level >= 0)
            return level;
    }
    return 0;
}

// May be called with true again: takeInhibitors() asks only for what is not yet held, which also
// retries a hold that failed earlier.
void CDBusPowerBackend::setKeepAwake(bool keepAwake)
{
    m_keepAwake = keepAwake;
    if (keepAwake)
        takeInhibitors();
    else
        releaseInhibitors();
}

bool CDBusPowerBackend::isKeepingAwake() const
{
    return m_loginInhibitor.isValid() || m_screenSaverCookie != 0;
}

void CDBusPowerBackend::takeInhibitors()
{
    if (!m_loginInhibitor.isValid() && m_systemBus.isConnected()) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(LoginService, LoginPath, LoginManagerInterface, QStringLiteral("Inhibit"));
        message << QStringLiteral("idle:sleep") << InhibitWho << InhibitWhy << QStringLiteral("block");
        const QDBusReply<QDBusUnixFileDescriptor> reply = callBlocking(m_systemBus, message);
        if (reply.isValid() && reply.value().isValid())
            m_loginInhibitor = reply.value();
        else
            logInformation(QStringLiteral("No logind sleep inhibitor:"), {reply.error().name()});
    }
    if (m_screenSaverCookie == 0 && m_sessionBus.isConnected()) {
        // Desktops offer the service at either path, so both are tried until one returns a cookie.
        // Zero stands for no cookie here. The path is kept because UnInhibit must go to the same
        // object.
        for (const QString &path : {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")}) {
            QDBusMessage message =
                QDBusMessage::createMethodCall(ScreenSaverService, path, ScreenSaverInterface, QStringLiteral("Inhibit"));
            message << InhibitWho << InhibitWhy;
            const QDBusReply<uint> reply = callBlocking(m_sessionBus, message);
            if (reply.isValid() && reply.value() != 0) {
                m_screenSaverCookie = reply.value();
                m_screenSaverPath = path;
                break;
            }
        }
    }
}

void CDBusPowerBackend::releaseInhibitors()
{
    // Closing our copy of the descriptor ends the logind inhibitor.
    m_loginInhibitor = QDBusUnixFileDescriptor();
    if (m_screenSaverCookie != 0) {
        QDBusMessage message = QDBusMessage::createMethodCall(ScreenSaverService, m_screenSaverPath,
                                                              ScreenSaverInterface, QStringLiteral("UnInhibit"));
        message << m_screenSaverCookie;
        // The reply is not looked at: the cookie is cleared either way, so a second release sends
        // nothing.
        callBlocking(m_sessionBus, message);
        m_screenSaverCookie = 0;
    }
}

} // namespace Power
} // namespace Gv
