#pragma once

#include "hostedsimulator.h"
#include "updateserverservice.h"

#include <QJsonObject>
#include <QProcessEnvironment>

namespace Gv {
namespace Simulators {

struct UpdateServerSimulatorOptions
{
    quint16 port = 0; // HTTPS; 0 picks a free one
    QString caOutPath; // also write the CA certificate here
    QJsonObject config; // knobs applied before serving (README)
};

// The update server in the caller's process: the version file and the packages over HTTPS on 127.0.0.1
// with a throw-away CA and Basic authentication. It serves from a thread of its own, so the caller's
// event loop may block; every function here may be called from the caller's thread. The CA, the knobs,
// the request log and requestHandled: see HostedSimulator.
class UpdateServerSimulator : public HostedSimulator<UpdateServerService, UpdateRequestRecord>
{
    Q_OBJECT

public:
    using Options = UpdateServerSimulatorOptions;

    // The environment variable that points the program's updater at another update server.
    static const char *const UrlVariable;

    explicit UpdateServerSimulator(QObject *parent = nullptr);

    bool start(const Options &options = Options(), QString *errorMessage = nullptr);

    // https://127.0.0.1:<port>, without a trailing slash, as the updater takes its base URL.
    QString baseUrl() const;

    // GV_UPDATE_URL with this simulator's base URL.
    QProcessEnvironment hostOverrideEnvironment() const;
    static QProcessEnvironment hostOverrideEnvironment(const QString &baseUrl);
    void applyHostOverride() const;

    // The credentials the server wants now.
    QString userName() const;
    QString password() const;

    QByteArray package() const;
    QString packageSha256() const;
    QByteArray versionFile() const;
};

} // namespace Simulators
} // namespace Gv
