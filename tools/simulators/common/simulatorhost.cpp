/*
 * Prepares a data folder and certificates, then runs an HttpServer on a thread of its own.
 * prepare() has to come before listen(), which uses the certificate, key, folder and thread name
 * it stored. The server is created on the caller's thread, moved to the new one, and from then on
 * used and deleted only there through blocking calls. The caller reads the ports from copies taken
 * during such a call.
 */
#include "simulatorhost.h"

#include "testcertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/crypto.h>

namespace Gv {
namespace Simulators {

namespace {

bool writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // A short write counts as a failure just like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    return file.setPermissions(permissions);
}

} // namespace

SimulatorHost::SimulatorHost() = default;

SimulatorHost::~SimulatorHost()
{
    stop();
}

bool SimulatorHost::prepare(const QString &dataDir, const QString &tempPrefix, const QString &caOutPath,
                            QString *errorMessage)
{
    // Ends a server from an earlier run and removes its temporary folder before the state is
    // replaced.
    stop();
    m_name = tempPrefix;
    // Every failure path ends here, so a temporary folder made so far is removed again.
    // errorMessage must not be null.
    auto fail = [&](const QString &message) {
        *errorMessage = message;
        stop();
        return false;
    };

    m_dataDir = dataDir;
    if (m_dataDir.isEmpty()) {
        // QTemporaryDir replaces the XXXXXX with random characters and deletes the folder when
        // m_tempDir is reset. A folder named by the caller is never put into m_tempDir and so
        // stays.
        m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + tempPrefix
                                                    + QStringLiteral("-XXXXXX"));
        if (!m_tempDir->isValid())
            return fail(QStringLiteral("cannot create a temporary folder"));
        m_dataDir = m_tempDir->path();
    } else if (!QDir().mkpath(m_dataDir)) {
        return fail(QStringLiteral("cannot create %1").arg(m_dataDir));
    }

    TestCertificates certificates;
    QString error;
    if (!TestCertificates::generate(&certificates, &error))
        return fail(error);
    const QFileDevice::Permissions readable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    m_caPem = certificates.caCertificatePem;
    m_caPath = QDir(m_dataDir).filePath(QStringLiteral("ca.pem"));
    if (!writeFile(m_caPath, m_caPem, readable))
        return fail(QStringLiteral("cannot write %1").arg(m_caPath));
    if (!caOutPath.isEmpty() && !writeFile(caOutPath, m_caPem, readable))
        return fail(QStringLiteral("cannot write %1").arg(caOutPath));
    m_certificate = QSslCertificate(certificates.serverCertificatePem, QSsl::Pem);
    m_key = QSslKey(certificates.serverKeyPem, QSsl::Ec, QSsl::Pem);
    // The constructors report unreadable PEM data only by leaving a null object.
    if (m_certificate.isNull() || m_key.isNull())
        return fail(QStringLiteral("Qt cannot read the generated certificate or key"));
    return true;
}

bool SimulatorHost::listen(HttpServer::Handler handler, quint16 tlsPort, int plainPort, QString *errorMessage)
{
    stopServing();
    m_thread = new QThread;
    m_thread->setObjectName(m_name);
    HttpLimits limits;
    limits.spoolDir = QDir(m_dataDir).filePath(QStringLiteral("spool"));
    // The server has no parent because Qt does not move an object with a parent to another thread.
    m_server = new HttpServer(std::move(handler), limits);
    m_server->moveToThread(m_thread);
    m_thread->start();
    bool listening = false;
    QString error;
    // Sockets belong to the thread that creates them, so listening has to start on the server's
    // thread. The blocking call keeps the captured locals alive and makes the results visible here
    // before they are read.
    QMetaObject::invokeMethod(
        m_server,
        [&] {
            const QHostAddress loopback(QHostAddress::LocalHost);
            // TLS comes first; plainPort -1 skips plain HTTP, 0 lets the system choose a port. If
            // either fails, stopServing() below also drops a listener that did start.
            listening = m_server->listenTls(loopback, tlsPort, m_certificate, m_key, &error)
                && (plainPort < 0 || m_server->listenPlain(loopback, quint16(plainPort), &error));
            m_tlsPort = m_server->tlsPort();
            m_plainPort = m_server->plainPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        *errorMessage = error;
        stopServing();
    }
    return listening;
}

// Must not be called on the host's own thread, for example from the handler: a blocking queued
// call to the current thread deadlocks. Calling it with nothing running only sets the ports to 0.
void SimulatorHost::stopServing()
{
    if (m_server) {
        HttpServer *server = m_server;
        QMetaObject::invokeMethod(
            server,
            [server] {
                // Deleted on its own thread, where its sockets live; its destructor leaves the
                // connections to deleteLater().
                delete server;
                // The server's connections go now, with their TLS sessions, not on a later turn of a loop
                // that is about to end.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // OpenSSL keeps state per thread (random generators, error queue) and frees it as the
                // thread exits; wait() below returns before that, as soon as the thread's loop is done.
                // A program that ends right after stopping its simulator could end first and leave the
                // state behind, so it goes here, while the caller waits.
                OPENSSL_thread_stop();
            },
            Qt::BlockingQueuedConnection);
        m_server = nullptr;
    }
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_tlsPort = 0;
    m_plainPort = 0;
}

void SimulatorHost::stop()
{
    stopServing();
    // The folder goes last, as the running server's spool folder lies inside it.
    m_tempDir.reset();
}

QList<QSslCertificate> SimulatorHost::caCertificates() const
{
    return QSslCertificate::fromData(m_caPem, QSsl::Pem);
}

QSslConfiguration SimulatorHost::sslConfiguration() const
{
    return sslConfigurationTrusting(m_caPem);
}

void SimulatorHost::trustCertificateAuthority() const
{
    QSslConfiguration::setDefaultConfiguration(sslConfiguration());
}

QSslConfiguration SimulatorHost::sslConfigurationTrusting(const QByteArray &pem)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Changes only this copy; the process default stays as it is until setDefaultConfiguration()
    // is called.
    configuration.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    return configuration;
}

} // namespace Simulators
} // namespace Gv
