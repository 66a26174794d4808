#pragma once

#include "softwareupdaterconfiguration.h"
#include "testsupport.h"
#include "updateserversimulator.h"

#include "flavors/vendordata.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <memory>

// What the update suites share: the program's version, its vendor, and the updater's configuration
// for the simulator.
namespace UpdateTesting {

inline const QVersionNumber ApplicationVersion(1, 6, 13);

// A vendor as "config.ini" in the working folder makes it.
inline std::unique_ptr<Ryn::Flavors::VendorData> vendorFromConfig(const QByteArray &content)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    GvTest::writeFile(dir.filePath(QStringLiteral("config.ini")), content);
    auto vendor = std::make_unique<Ryn::Flavors::VendorData>();
    QDir::setCurrent(previous);
    return vendor;
}

// The simulator's server and credentials, packages into downloadFolder.
inline SoftwareUpdaterConfiguration simulatorConfiguration(const Gv::Simulators::UpdateServerSimulator &sim,
                                                           const QString &downloadFolder)
{
    SoftwareUpdaterConfiguration configuration;
    configuration.baseUrl = QUrl(sim.baseUrl());
    configuration.userName = sim.userName();
    configuration.password = sim.password();
    configuration.applicationVersion = ApplicationVersion;
    configuration.downloadFolder = downloadFolder;
    return configuration;
}

} // namespace UpdateTesting
