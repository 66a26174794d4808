/*
 * Gives a project screen controller what it needs to run in a test: a temporary projects folder,
 * settings that point to it and a real project service, published together through the service
 * registry. A Services object has to exist before the controller and outlive it. Tests place
 * project folders below root, then wait until the service's list shows them.
 */
#pragma once

#include "media/mediadirectories.h"
#include "position/geopositionsourcemanager.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "testsupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// What the project screens' suites share: the services a screen controller takes from the
// registry, with the real project service on a projects folder of the test's own.
namespace ProjectsTesting {

inline QByteArray projectFile(const QString &name, int version = 1)
{
    // The day comes from the name's length: Bravo has 5 letters, 5 % 9 + 1 = 6, so its date is
    // 2024-01-06, while Charlie gets 2024-01-08.
    return QStringLiteral("<project version=\"%1\"><name>%2</name><date>2024-01-0%3T08:00:00Z</date>"
                          "<locale>en_US</locale><distance-unit>m</distance-unit></project>")
        .arg(version)
        .arg(name.toHtmlEscaped())
        .arg(name.size() % 9 + 1)
        .toUtf8();
}

class Services
{
public:
    Services()
        : media(&settings, &runtimeData)
        , geoPosition(&settings, static_cast<QGeoPositionInfoSource *>(nullptr))
    {
        root = dir.path() + QStringLiteral("/root/");
        QDir().mkpath(root);
        settings.setCustomProjectFolder(root);
        settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
        settings.setStorageMigrationDone(true);
        service = std::make_unique<CProjectService>(&settings);
        registry.settings = &settings;
        registry.appRuntimeData = &runtimeData;
        registry.mediaDirectories = &media;
        registry.geoPositionSourceManager = &geoPosition;
        registry.projectService = service.get();
        CServiceRegistry::install(registry);
    }
    ~Services()
    {
        // The registry is emptied before the service is deleted, so that a lookup cannot return a
        // dangling pointer.
        CServiceRegistry::install(CServiceRegistry());
        service.reset();
    }

    bool waitForList(int size)
    {
        return GvTest::waitUntil([&] { return service->isProjectListReady() && service->projectList().size() == size; },
                                 5000);
    }

    // A project folder as another program (a finished copy, a download) leaves it: it arrives whole.
    bool addProjectFolder(const QString &folder, const QString &name, int version = 1)
    {
        // Written beside root and then renamed into it, so that the service does not meet a folder
        // whose project.xml is missing or half written.
        const QString staging = dir.path() + QStringLiteral("/staging-") + folder;
        return GvTest::writeFile(staging + QStringLiteral("/project.xml"), projectFile(name, version))
               && QDir().rename(staging, root + folder);
    }

    // The order of the members matters: media and geoPosition are built from the addresses of
    // members declared above them.
    QTemporaryDir dir;
    QString root;
    CSettings settings;
    CAppRuntimeData runtimeData;
    CMediaDirectories media;
    CGeoPositionSourceManager geoPosition;
    std::unique_ptr<CProjectService> service;
    CServiceRegistry registry;
};

} // namespace ProjectsTesting
