// A program that updates itself and ends, as the application does once the installer has the package:
// the real updater and update service over the update server named by GV_UPDATE_CONFIG and GV_UPDATE_URL,
// with the desktop's installer launcher running the opener given as the first argument. Check, download
// and install run one after the other; the program quits when the service asks to close.
//
// Arguments: <opener> <download folder> <CA certificate>. Exit status 0 after a close request; 2 for an
// update error, 3 when no update is found, 4 when the installer did not start, 5 for bad arguments.

#include "desktopinstallerlauncher.h"
#include "softwareupdater.h"
#include "updateservice.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QVersionNumber>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 5;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(arguments.at(3));
    if (authorities.isEmpty())
        return 5;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(tls);

    SoftwareUpdaterConfiguration configuration =
        SoftwareUpdaterConfiguration::fromDeployment(QVersionNumber(1, 6, 13));
    configuration.downloadFolder = arguments.at(2);
    if (!configuration.isEnabled())
        return 5;
    // No vendor data: the vendor Unknown, which reads the plain platform group.
    SoftwareUpdater updater(configuration, nullptr,
                            std::make_unique<Gv::Installer::CDesktopInstallerLauncher>(arguments.at(1), 500));
    UpdateService service(&updater);

    QObject::connect(&service, &UpdateService::updateStateChanged, &application, [&](UpdateService::UpdateState state) {
        if (state == UpdateService::UpdateAvailable)
            service.startUpdateDownload();
        else if (state == UpdateService::InstallReady)
            service.installUpdate();
    });
    QObject::connect(&service, &UpdateService::requestApplicationClose, &application, [&] {
        std::printf("%s\n", qPrintable(updater.installerFilePath()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QObject::connect(&service, &UpdateService::updateErrorOccurred, &application,
                     [](UpdateError error) {
                         std::fprintf(stderr, "update error %d\n", int(error));
                         QCoreApplication::exit(2);
                     });
    QObject::connect(&service, &UpdateService::updateNotAvailable, &application, [] { QCoreApplication::exit(3); });
    QObject::connect(&service, &UpdateService::installerLaunched, &application, [](bool launched) {
        if (!launched)
            QCoreApplication::exit(4);
    });
    service.startUpdateCheck();
    return application.exec();
}
