#pragma once

#include "httpmessage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>

namespace Gv {
namespace Simulators {

// One request as the update server saw and answered it.
struct UpdateRequestRecord
{
    quint64 sequence = 0;
    QDateTime receivedAt;
    quint64 connection = 0;
    QByteArray method;
    QByteArray target; // as sent
    QString path; // decoded
    QString route; // "versionFile", "package" or "unknown"
    QString authorization; // "none", "valid", "wrong" or "malformed"
    QString userName; // as sent in the Basic credentials; the password is never kept
    int status = 0;
    qint64 bodyBytes = 0; // what the answer announced or holds
    QString download; // the download mode of a package answer
    QString note;

    QJsonObject toJson() const;
};

// The update server: the version file and the package behind Basic authentication, the admin routes,
// knobs and a request log. Thread-safe: the server thread hands it requests, tests read and change it
// from theirs.
class UpdateServerService
{
public:
    UpdateServerService();
    ~UpdateServerService();
    UpdateServerService(const UpdateServerService &) = delete;
    UpdateServerService &operator=(const UpdateServerService &) = delete;

    void setCaCertificatePem(const QByteArray &pem);
    // Called after every logged request, on the server thread.
    void setRequestObserver(std::function<void(const UpdateRequestRecord &)> observer);

    HttpResponse handle(HttpRequest &request);

    // Knobs: a patch in the JSON form of the README; each key given replaces its knob, unknown keys and
    // values out of range are refused and nothing changes then.
    bool applyConfig(const QJsonObject &patch, QString *errorMessage);
    QJsonObject configJson() const;
    // Default knobs, empty log.
    void reset();

    QList<UpdateRequestRecord> requests(quint64 sinceSequence = 0) const;
    void clearRequests();

    // The package as served and its SHA-256 in lower-case hexadecimal.
    QByteArray package() const;
    QString packageSha256() const;
    // The version file as the current knobs make it.
    QByteArray versionFile() const;

    static QStringList versionFileVariants();
    static QStringList downloadModes();

    static constexpr int MaximumPackageSize = 64 * 1024 * 1024;
    // A package served from a file (knob packageFile) may be larger than a made-up one.
    static constexpr qint64 MaximumPackageFileSize = 512 * 1024 * 1024;

private:
    struct Config
    {
        QString userName = QStringLiteral("gullyvane");
        QString password = QStringLiteral("simupdate1");
        QString realm = QStringLiteral("Gullyvane updates");
        QString group = QStringLiteral("Linux.Halvorstead");
        QString versionFile = QStringLiteral("newerSha256");
        QString versionFileText;
        QString newVersion = QStringLiteral("1.7.0");
        QString currentVersion = QStringLiteral("1.6.13");
        QString packageName = QStringLiteral("gullyvane_1.7.0_amd64.deb");
        QString packageFile; // served instead of the made-up package when set
        int packageSize = 256 * 1024;
        int packageSeed = 1;
        QString download = QStringLiteral("length");
        int dropAfterBytes = -1; // -1: half the package
        int slowChunkBytes = 4096;
        int slowIntervalMs = 100;
        int versionFileStatus = 200;
        int packageStatus = 200;
    };

    static bool parseConfig(const QJsonObject &patch, Config *config, QString *errorMessage);
    // fileBytes: the content of packageFile, when that is set.
    void rebuildPackageLocked(const QByteArray &fileBytes = QByteArray());
    QByteArray versionFileLocked() const;
    HttpResponse handleAdmin(HttpRequest &request, const QString &command);
    HttpResponse packageResponseLocked(UpdateRequestRecord *record) const;
    QString checkAuthorizationLocked(const HttpRequest &request, QString *userName) const;

    mutable QMutex m_mutex;
    QByteArray m_caPem;
    std::function<void(const UpdateRequestRecord &)> m_observer;
    Config m_config;
    QByteArray m_package;
    QByteArray m_packageSha256; // hexadecimal
    QList<UpdateRequestRecord> m_log;
    quint64 m_nextSequence = 1;
};

} // namespace Simulators
} // namespace Gv
