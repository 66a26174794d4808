/*
 * Runs a throwaway message bus and a scripted NetworkManager, so code under test talks real D-Bus
 * to a service the test controls. start() launches the daemon, points this process and the Python
 * mock at its socket, and waits for the service name; reset() then restores the template and
 * installs extra methods. The helpers that add devices, set properties or emit signals go through
 * mock(), which builds on call() and turns a D-Bus error into false. Python code installed by
 * reset() records each AddAndActivateConnection2 request, and lastActivation() reads the record
 * back.
 */
#pragma once

// A private D-Bus daemon with python-dbusmock's NetworkManager template on it, standing in for the
// system bus. Start it before anything in the process touches QDBusConnection::systemBus().

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// Use one instance per process. start() changes the bus address for the whole process, and Qt
// keeps the first systemBus() connection it makes, so a second instance would still talk to the
// first one's bus.
class MockNetworkManager
{
public:
    static constexpr const char *Python = "/usr/bin/python3";

    ~MockNetworkManager() { stop(); }

    // Why the mock cannot run here, or an empty string when it can.
    static QString missingTools()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon")))
            return QStringLiteral("dbus-daemon is not installed");
        // Importing the module in a real interpreter is the test: a missing interpreter or a hang
        // fails the wait, and a missing module gives a non-zero exit code.
        QProcess probe;
        probe.start(QString::fromLatin1(Python), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            return QStringLiteral("python3-dbusmock is not installed");
        return QString();
    }

    // Brings things up in dependency order: socket folder, daemon, bus address, mock, service
    // name. On failure it fills *error, which must not be null, and leaves whatever already runs
    // to stop().
    bool start(QString *error)
    {
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString socket = m_dir.filePath(QStringLiteral("bus"));
        m_address = QStringLiteral("unix:path=") + socket;
        // Nobody reads the children's output, so it is discarded; an unread pipe could fill up and
        // block them.
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // --nofork keeps the daemon as the direct child, so stop() ends the real process and not a
        // launcher that has already exited. The session configuration lets an ordinary user own
        // the NetworkManager name, which a system bus policy would normally refuse.
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1"),
                                                       QStringLiteral("--address=") + m_address});
        // A started process is not yet a listening one, so the socket file is awaited too before
        // anything tries to connect.
        if (!m_daemon.waitForStarted(5000) || !waitFor([&] { return QFile::exists(socket); })) {
            *error = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        // Must be set before the first systemBus() call below, because the address is read when
        // that connection is made and the connection is then kept.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(environment);
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.setStandardErrorFile(QProcess::nullDevice());
        // --system makes dbusmock connect to the system bus, which the environment set above
        // redirects to the private socket.
        m_mock.start(QString::fromLatin1(Python), {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                                                   QStringLiteral("--template"), QStringLiteral("networkmanager")});
        if (!m_mock.waitForStarted(5000)) {
            *error = QStringLiteral("dbusmock did not start");
            return false;
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            *error = QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
            return false;
        }
        // The mock takes the name only after Python has loaded the template, well after the
        // process counts as started. Calls sent before that would find no such service.
        if (!waitFor([&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")).value(); })) {
            *error = QStringLiteral("the NetworkManager mock did not appear");
            return false;
        }
        return true;
    }

    // Ends the mock before the daemon, so the mock's bus is still there while it shuts down. Each
    // process gets 5 seconds to obey terminate() before it is killed. Processes that never started
    // or have already ended are skipped, so a second call, such as the destructor's after an
    // explicit stop, does nothing.
    void stop()
    {
        for (QProcess *process : {&m_mock, &m_daemon}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Back to the template's fresh state, with the methods the template lacks.
    bool reset(QString *error)
    {
        // The reset comes first, and the extra methods are then installed on the fresh state it
        // leaves. The chain of addMethod() calls stops at the first failure, with its message in
        // *error.
        if (!mock(MainPath, QStringLiteral("Reset"), {}, error))
            return false;
        // NetworkManager 1.16+ method: the template only knows AddAndActivateConnection.
        const QString activate = QStringLiteral(
            "settings = args[0]\n"
            "sec = settings.get('802-11-wireless-security', {})\n"
            "self.last_activation = {\n"
            "  'persist': str(args[3].get('persist', '')),\n"
            "  'ssid': bytes(settings['802-11-wireless']['ssid']).decode('latin-1'),\n"
            "  'key-mgmt': str(sec.get('key-mgmt', '')),\n"
            "  'psk': str(sec.get('psk', '')),\n"
            "  'wep-key0': str(sec.get('wep-key0', '')),\n"
            "  'auth-alg': str(sec.get('auth-alg', '')),\n"
            "  'autoconnect': str(bool(settings['connection'].get('autoconnect', True))),\n"
            "  'id': str(settings['connection'].get('id', '')),\n"
            "  'specific': str(args[2]),\n"
            "}\n"
            "if getattr(self, 'refuse_activation', False):\n"
            "  raise dbus.exceptions.DBusException('refused: ' + str(sec.get('psk', '')), name='org.freedesktop.NetworkManager.Failed')\n"
            // The template's own activation only knows plain PSK access points; store what was sent instead.
            "c = self.SettingsAddConnection(settings)\n"
            "a = dbus.ObjectPath('/')\n"
            "if not getattr(self, 'hold_activation', False):\n"
            "  a = self.activate_connection(self, c, args[1], args[2])\n"
            "ret = (c, a, dbus.Dictionary({}, signature='sv'))\n");
        // The input signature fixes what the Python code sees: args[0] is the settings, args[1]
        // the device, args[2] the specific object and args[3] the options. The request is recorded
        // before a refusal is raised, so a refused one can still be inspected. The refusal text
        // repeats the psk on purpose, which lets a test check that callers strip it. Values are
        // stored as text, so a boolean reads back as "True" or "False".
        return addMethod(QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("AddAndActivateConnection2"),
                         QStringLiteral("a{sa{sv}}ooa{sv}"), QStringLiteral("ooa{sv}"), activate, error)
            && addMethod(TestInterface, QStringLiteral("LastActivation"), QString(), QStringLiteral("a{ss}"),
                         QStringLiteral("ret = getattr(self, 'last_activation', {})"), error)
            && addMethod(TestInterface, QStringLiteral("RefuseActivation"), QStringLiteral("b"), QString(),
                         QStringLiteral("self.refuse_activation = args[0]"), error)
            // Held activations stay pending; the test then drives the device states itself.
            && addMethod(TestInterface, QStringLiteral("HoldActivation"), QStringLiteral("b"), QString(),
                         QStringLiteral("self.hold_activation = args[0]"), error);
    }

    // Installs Python code as a D-Bus method on the object at path, by default the manager. In
    // that code, args holds the call's arguments, and what is assigned to ret becomes the reply,
    // typed by the out signature.
    bool addMethod(const QString &interface, const QString &name, const QString &in, const QString &out,
                   const QString &code, QString *error, const QString &path = QString::fromLatin1(ManagerPath))
    {
        QString ignored;
        return mock(path, QStringLiteral("AddMethod"), {interface, name, in, out, code}, error ? error : &ignored);
    }

    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &args) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"), path,
                                                              interface, method);
        message.setArguments(args);
        // Blocks for up to 10 seconds without running the event loop, so signals caused by the
        // call reach their slots only once the test spins the loop. A timeout comes back as an
        // error message, not as an empty reply.
        return QDBusConnection::systemBus().call(message, QDBus::Block, 10000);
    }

    // Calls a method of dbusmock's own control interface. False means an error reply, described in
    // *error with the method name in front. *result receives the first return value and stays
    // untouched on failure or when the reply is empty.
    bool mock(const QString &path, const QString &method, const QVariantList &args, QString *error = nullptr,
              QVariant *result = nullptr) const
    {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Mock"), method, args);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            if (error)
                *error = method + QStringLiteral(": ") + reply.errorMessage();
            return false;
        }
        if (result && !reply.arguments().isEmpty())
            *result = reply.arguments().constFirst();
        return true;
    }

    // Adds a device whose name is also its interface name and returns its object path. The state
    // uses NetworkManager's numbers, for example 30 for disconnected and 100 for connected.
    QString addWifiDevice(const QString &name, uint state)
    {
        QVariant path;
        QString error;
        if (!mock(MainPath, QStringLiteral("AddWiFiDevice"), {name, name, int(state)}, &error, &path))
            qWarning("%s", qPrintable(error));
        // The template's devices cannot be disconnected; a real one deactivates, then disconnects.
        const QString disconnect = QStringLiteral(
            "iface = 'org.freedesktop.NetworkManager.Device'\n"
            "if not 40 <= self.Get(iface, 'State') <= 100:\n"
            "  raise dbus.exceptions.DBusException('This device is not active', name='org.freedesktop.NetworkManager.Device.NotActive')\n"
            "self.EmitSignal(iface, 'StateChanged', 'uuu', [dbus.UInt32(110), self.Get(iface, 'State'), dbus.UInt32(39)])\n"
            "objects['/org/freedesktop'].SetDeviceDisconnected(self.path)\n");
        // The installed code accepts states 40 to 100 only. From 100 it emits StateChanged(110,
        // 100, 39) and then lets the template move the device to disconnected, so a listener sees
        // both steps in order. From 30 it raises NotActive.
        addMethod(QStringLiteral("org.freedesktop.NetworkManager.Device"), QStringLiteral("Disconnect"), QString(),
                  QString(), disconnect, nullptr, path.toString());
        return path.toString();
    }

    // Returns the new object's path, or an empty string if the mock refused. Every access point
    // gets the same hardware address, so tests tell them apart by path or network name.
    QString addAccessPoint(const QString &device, const QString &name, const QString &ssid, uchar strength, uint security)
    {
        QVariant path;
        // fromValue keeps the strength an unsigned char, which travels as a D-Bus byte; a plain
        // conversion would widen it to an int.
        mock(MainPath, QStringLiteral("AddAccessPoint"),
             {device, name, ssid, QStringLiteral("00:11:22:33:44:55"), 2u, 2412u, 54000u, QVariant::fromValue(strength), security},
             nullptr, &path);
        return path.toString();
    }

    // Makes the mock send a signal as if the object at path had raised it; no property changes
    // with it. Each argument is boxed as a variant and the boxed list goes as one parameter, while
    // the signature names the real types, such as "uuu" for three unsigned numbers.
    bool emitSignal(const QString &path, const QString &interface, const QString &name, const QString &signature,
                    const QVariantList &args)
    {
        QVariantList wrapped;
        for (const QVariant &arg : args)
            wrapped.append(QVariant::fromValue(QDBusVariant(arg)));
        QString error;
        const bool ok = mock(path, QStringLiteral("EmitSignal"), {interface, name, signature, QVariant(wrapped)}, &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

    // The call goes to the main object, with the target path as its first argument. The value is
    // wrapped in a variant because its type differs from property to property.
    bool setProperty(const QString &path, const QString &interface, const QString &name, const QVariant &value)
    {
        return mock(MainPath, QStringLiteral("SetProperty"),
                    {path, interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    bool testCall(const QString &method, const QVariantList &args)
    {
        return call(QString::fromLatin1(ManagerPath), TestInterface, method, args).type() == QDBusMessage::ReplyMessage;
    }

    // What the last AddAndActivateConnection2 call carried, keyed as in the Python record. The map
    // is empty when nothing has been recorded or the call fails, so a comparison with an expected
    // value then fails in the test.
    QVariantMap lastActivation() const
    {
        const QDBusMessage reply = call(QString::fromLatin1(ManagerPath), TestInterface, QStringLiteral("LastActivation"), {});
        QVariantMap result;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // A map of strings arrives as a still packed QDBusArgument, so it has to be unpacked
            // with the exact type before it can be read.
            const QMap<QString, QString> map = qdbus_cast<QMap<QString, QString>>(reply.arguments().constFirst());
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                result.insert(it.key(), it.value());
        }
        return result;
    }

    // The template's own methods live on the main object; NetworkManager's on the manager object.
    static constexpr const char *MainPath = "/org/freedesktop";
    static constexpr const char *ManagerPath = "/org/freedesktop/NetworkManager";
    // A separate interface for the test helpers, so their names cannot collide with
    // NetworkManager's own methods on the same object.
    static inline const QString TestInterface = QStringLiteral("org.gullyvane.Test");

private:
    // Checks the predicate at once and then every 20 ms until it holds or the time is up. The
    // thread sleeps between checks and no events are processed, so the predicate must ask for its
    // answer directly and not depend on a queued signal.
    template<typename Predicate>
    static bool waitFor(Predicate predicate, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!predicate()) {
            if (timer.hasExpired(timeoutMs))
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Holds the daemon's socket. It is declared before the processes, so it is destroyed, and its
    // folder removed, after them.
    QTemporaryDir m_dir;
    QString m_address;
    QProcess m_daemon;
    QProcess m_mock;
};
