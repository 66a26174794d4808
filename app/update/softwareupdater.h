#pragma once

#include "softwareupdaterconfiguration.h"
#include "updateerror.h"

#include "flavors/vendordata.h"

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAuthenticator;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace Gv {
namespace Installer {
class CAbstractInstallerLauncher;
}
} // namespace Gv

// Talks to the update server over HTTPS: fetches the version file, decides whether a newer version
// exists for the running vendor, downloads its package into the user's download folder and hands it to
// the desktop's package installer. Knows nothing of screens. GUI thread only.
//
// Each started check ends with exactly one updateCheckDone(), each started download with exactly one
// updateDownloadDone(), also after errors and cancels; an error is reported before its completion
// signal. Each installUpdate() that has a package to offer ends with exactly one installerLaunched().
class SoftwareUpdater : public QObject
{
    Q_OBJECT

public:
    // The version file and the folder of the packages below the base URL.
    static const QString VersionFilePath; // "/version.conf"
    static const QString PackageFolder; // "/gullyvane/"
    // A larger version file is not one.
    static constexpr qint64 MaximumVersionFileSize = 64 * 1024;
    // A stalled transfer is given up after this long without data.
    static constexpr int TransferTimeoutMs = 60000;

    // vendorData: not owned, may be null (the vendor is then Unknown); read at every check.
    // launcher: owned; null takes the one the environment asks for.
    SoftwareUpdater(const SoftwareUpdaterConfiguration &configuration, const Ryn::Flavors::VendorData *vendorData,
                    std::unique_ptr<Gv::Installer::CAbstractInstallerLauncher> launcher = nullptr,
                    QObject *parent = nullptr);
    // A download in progress is dropped with its partial file; a downloaded package stays on disk.
    ~SoftwareUpdater() override;

    // Only when idle; with updates off (serviceAvailable() false) it fails at once with UpdateErrorInternal.
    void startUpdateCheck();
    void cancelUpdateCheck();
    // Only when idle; needs an update found by the last check (else UpdateErrorNoUpdateAvailable and no
    // completion signal).
    void startUpdateDownload();
    void cancelUpdateDownload();
    // Hands the downloaded package to the installer once its SHA-256 still is the announced one.
    void installUpdate();

    // The newer version the last check found; empty when none or once it is downloaded.
    QString updateVersion() const { return m_updateVersion; }
    bool hasInstallerFile() const { return !m_installerPath.isEmpty(); }
    // The downloaded package; empty when there is none.
    QString installerFilePath() const { return m_installerPath; }
    // Whether updates are configured for this installation.
    bool serviceAvailable() const { return m_configuration.isEnabled(); }
    // Where packages go (the simulated launcher records them).
    Gv::Installer::CAbstractInstallerLauncher *installerLauncher() const { return m_launcher.get(); }

    // The version file's group this program reads: "Linux.<display name>", "Linux" for the vendor Unknown.
    static QString groupName(Ryn::Flavors::VendorData::ResellerName vendor, const QString &displayName);
    // A package name the server may give: letters, digits, ".", "_", "-", "+", "~", not starting with a dot
    // or a dash; nothing that could leave the download folder.
    static bool isPlainFileName(const QString &name);
    // Progress in percent, 0 to 100, truncated; 0 while the total is unknown (0 or less).
    static int progressPercent(qint64 bytesReceived, qint64 bytesTotal);

signals:
    void updateErrorOccurred(UpdateError error);
    void updateDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void installerLaunched(bool launched);
    void updateCheckDone();
    void updateDownloadDone();
    void updateAvailable();

private slots:
    void onNetworkReplyFinished();
    void onNetworkReplyReadyRead();
    void onNetworkReplyDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onNetworkAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);

private:
    enum State { StateIdle = 0, StateChecking = 1, StateDownloading = 2 };

    void createNetworkAccessManager();
    QNetworkReply *get(const QString &path);
    void dropReply();
    void setIdle();
    bool isConfiguredServer(const QUrl &url) const;
    void evaluateVersionFile(const QByteArray &body);
    bool writeToPartFile(const QByteArray &data);
    void discardPartFile();
    void finishDownload(QNetworkReply *reply);
    QString freeTargetPath() const;
    void removeEarlierPackages(const QString &newPackage);
    void failInstall(const QString &reason);
    void onPackageOpened(const QString &packagePath, bool launched);

    SoftwareUpdaterConfiguration m_configuration;
    QPointer<const Ryn::Flavors::VendorData> m_vendorData;
    std::unique_ptr<Gv::Installer::CAbstractInstallerLauncher> m_launcher;

    QString m_installerFileName; // "File" of the update found
    QString m_updateVersion; // "Version" of the update found
    QString m_installerSha256; // "Sha256" of the update found, lower case
    QNetworkAccessManager *m_networkAccessManager = nullptr;
    QNetworkReply *m_reply = nullptr;
    State m_state = StateIdle;
    bool m_versionFileTooLarge = false;

    // The download: written under a temporary name in the download folder, renamed when whole.
    std::unique_ptr<QFile> m_partFile;
    QString m_downloadFolder;
    QString m_downloadSha256; // what the package being downloaded must hash to
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_bytesWritten = 0;

    // The downloaded package, its announced SHA-256, and whether the installer is being started.
    QString m_installerPath;
    QString m_installerPathSha256;
    bool m_launchPending = false;
};
