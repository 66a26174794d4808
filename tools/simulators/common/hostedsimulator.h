#pragma once

#include "simulatorhost.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace Gv {
namespace Simulators {

// The signal of every in-process HTTPS simulator, in a class of its own: a template cannot declare it.
class HostedSimulatorSignals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // After every logged request, queued to this object's thread.
    void requestHandled(quint64 sequence, const QString &route, int status);
};

// An HTTPS simulator in the caller's process: a Service (handle(), knobs, a log of Record) behind a
// SimulatorHost, which serves it from a thread of its own, so the caller's event loop may block; every
// function here may be called from the caller's thread.
template<class Service, class Record>
class HostedSimulator : public HostedSimulatorSignals
{
public:
    ~HostedSimulator() override { stop(); }

    void stop()
    {
        if (m_service)
            m_service->setRequestObserver(nullptr);
        m_host.stopServing();
        m_service.reset();
        m_host.stop();
    }
    bool isRunning() const { return m_host.isServing(); }
    quint16 port() const { return m_host.tlsPort(); }

    QString caCertificatePath() const { return m_host.caCertificatePath(); }
    QByteArray caCertificatePem() const { return m_host.caCertificatePem(); }
    // The default configuration plus this CA, for a test's own requests.
    QSslConfiguration sslConfiguration() const { return m_host.sslConfiguration(); }
    // Adds the CA to QSslConfiguration's process-wide default, which every QNetworkAccessManager of
    // the process, on any thread, takes for new requests.
    void trustCertificateAuthority() const { m_host.trustCertificateAuthority(); }

    bool setConfig(const QJsonObject &patch, QString *errorMessage = nullptr)
    {
        QString error;
        const bool ok = m_service && m_service->applyConfig(patch, &error);
        if (errorMessage)
            *errorMessage = m_service ? error : QStringLiteral("not running");
        return ok;
    }
    QJsonObject config() const { return m_service ? m_service->configJson() : QJsonObject(); }
    // Default knobs and an empty log (and whatever else the service keeps).
    void reset()
    {
        if (m_service)
            m_service->reset();
    }

    QList<Record> requests(quint64 sinceSequence = 0) const
    {
        return m_service ? m_service->requests(sinceSequence) : QList<Record>();
    }
    QList<Record> requestsFor(const QString &route) const
    {
        QList<Record> out;
        for (const Record &record : requests()) {
            if (record.route == route)
                out.append(record);
        }
        return out;
    }
    QJsonArray requestLog() const
    {
        QJsonArray out;
        for (const Record &record : requests())
            out.append(record.toJson());
        return out;
    }
    void clearRequests()
    {
        if (m_service)
            m_service->clearRequests();
    }

    // For --verbose: the line of every logged request on standard output.
    void printEachRequest(const std::function<QString(const Record &)> &line)
    {
        connect(this, &HostedSimulatorSignals::requestHandled, this, [this, line](quint64 sequence) {
            for (const Record &record : requests(sequence - 1)) {
                if (record.sequence == sequence)
                    std::printf("%s\n", qPrintable(line(record)));
            }
            std::fflush(stdout);
        });
    }

protected:
    struct Setup
    {
        QString dataDir; // empty: a temporary folder named after tempPrefix
        QString tempPrefix;
        QString caOutPath;
        QJsonObject config;
        quint16 port = 0;
        int plainPort = -1; // negative: no plain HTTP
    };

    using HostedSimulatorSignals::HostedSimulatorSignals;

    // Prepares the host, makes the service (make gets the data folder), applies the knobs and serves.
    bool startService(const Setup &setup, const std::function<std::unique_ptr<Service>(const QString &)> &make,
                      QString *errorMessage)
    {
        stop();
        QString error;
        auto fail = [&](const QString &message) {
            if (errorMessage)
                *errorMessage = message;
            stop();
            return false;
        };
        if (!m_host.prepare(setup.dataDir, setup.tempPrefix, setup.caOutPath, &error))
            return fail(error);
        m_service = make(m_host.dataDir());
        m_service->setCaCertificatePem(m_host.caCertificatePem());
        if (!setup.config.isEmpty() && !m_service->applyConfig(setup.config, &error))
            return fail(QStringLiteral("configuration: %1").arg(error));
        Service *service = m_service.get();
        if (!m_host.listen([service](HttpRequest &request) { return service->handle(request); }, setup.port,
                           setup.plainPort, &error))
            return fail(error);
        m_service->setRequestObserver([this](const Record &record) {
            const quint64 sequence = record.sequence;
            const QString route = record.route;
            const int status = record.status;
            QMetaObject::invokeMethod(
                this, [this, sequence, route, status] { emit requestHandled(sequence, route, status); },
                Qt::QueuedConnection);
        });
        return true;
    }

    SimulatorHost m_host;
    std::unique_ptr<Service> m_service;
};

} // namespace Simulators
} // namespace Gv
