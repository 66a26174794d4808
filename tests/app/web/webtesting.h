/*
 * Builds the data and the service wiring that web login and project exchange tests run on.
 * standardKnobs turns the constants into one JSON object with two accounts and a project, so a
 * test can compare what arrives against the same constants. Services creates the settings, project
 * service, web client and web services on a temporary folder and publishes them through the global
 * registry while it lives. Its two helpers block until a login succeeds or the project list has
 * the wanted size, and return false when time runs out.
 */
#pragma once

// What the web exchange suites share: the cloud simulator with an account of each kind and a
// project to download, and the services the web controllers take from the registry.

#include "cloudsimulator.h"
#include "simulatorknobs.h"

#include "media/mediadirectories.h"
#include "projectservice.h"
#include "queltowebapi.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "testsupport.h"
#include "webloginservice.h"
#include "webprojectservice.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace WebTesting {

const QString User = QStringLiteral("inspector@example.com");
const QString Password = QStringLiteral("inspector");
const QString TwoStepUser = QStringLiteral("second@example.com");
const QString TwoStepPassword = QStringLiteral("second-pass");
const QString Code = QStringLiteral("314159");
// The project waiting in the cloud, with one photo.
const QString RemoteId = QStringLiteral("7d0c1a52-5d2e-4c8e-9a51-2f7b5c0e9d11");
const QString RemoteName = QStringLiteral("Riverside Drive");
const QString RemotePhoto = QStringLiteral("riverside-inlet.jpg");
// Plain text followed by filler, not a decodable picture: 19 + 307200 = 307219 bytes, which base64
// turns into 409628 characters. Tests can only compare it byte for byte.
const QByteArray RemotePhotoBytes = QByteArray("photo of the inlet ") + QByteArray(300 * 1024, 'j');

inline QString remoteSurveysDocument(const QString &name)
{
    // The name is escaped, so a name with an ampersand or angle bracket keeps the XML well formed.
    // Both values go in with one arg call, so a "%1" inside a name is not replaced in turn.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><project version=\"1\"><project-id>%1</project-id>"
                          "<name>%2</name><description></description><date>2026-05-04T09:30:00</date>"
                          "<locale>en_US</locale><distance-unit>m</distance-unit><surveys></surveys></project>")
        .arg(RemoteId, name.toHtmlEscaped());
}

// Accounts, the remote project and its photo.
inline QJsonObject standardKnobs(const QString &remoteName = RemoteName)
{
    const QJsonObject plain{{QStringLiteral("userName"), User}, {QStringLiteral("password"), Password},
                            {QStringLiteral("firstName"), QStringLiteral("Ida")}};
    // Only this account carries a twoFactorCode.
    const QJsonObject twoStep{{QStringLiteral("userName"), TwoStepUser},
                              {QStringLiteral("password"), TwoStepPassword},
                              {QStringLiteral("twoFactorCode"), Code}};
    const QJsonObject photo{{QStringLiteral("type"), QStringLiteral("Photos")},
                            {QStringLiteral("name"), RemotePhoto},
                            {QStringLiteral("base64"), QString::fromLatin1(RemotePhotoBytes.toBase64())}};
    // The name goes into both the listing entry and the survey document, so the two agree when a
    // test passes its own. diskUsage is a fixed 5242880 bytes and is not derived from the photo's
    // size.
    const QJsonObject project{{QStringLiteral("projectId"), RemoteId},
                              {QStringLiteral("projectName"), remoteName},
                              {QStringLiteral("projectDate"), QStringLiteral("2026-05-04T09:30:00")},
                              {QStringLiteral("diskUsage"), 5 * 1048576},
                              {QStringLiteral("surveysDocument"), remoteSurveysDocument(remoteName)},
                              {QStringLiteral("manholesDocument"), QStringLiteral("<project><manholes></manholes></project>")},
                              {QStringLiteral("media"), QJsonArray{photo}}};
    return {{QStringLiteral("accounts"), QJsonArray{plain, twoStep}}, {QStringLiteral("projects"), QJsonArray{project}}};
}

// The services of the registry with the real project service on a projects folder of the test's
// own, the cloud client and the web services on it.
class Services
{
public:
    Services()
        : media(&settings, &runtimeData)
    {
        root = dir.path() + QStringLiteral("/root/");
        QDir().mkpath(root);
        // The settings are filled before the project service receives them, so whatever it reads
        // from them already points at the test's own folder.
        settings.setCustomProjectFolder(root);
        settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
        settings.setStorageMigrationDone(true);
        projectService = std::make_unique<CProjectService>(&settings);
        api = std::make_unique<Quelto::Web::QueltoWebApi>();
        login = std::make_unique<WebLoginService>(api.get(), &settings);
        projects = std::make_unique<WebProjectService>(api.get());
        // Neither service is given a pointer to the other, so the logout has to be passed on here.
        QObject::connect(login.get(), &WebLoginService::logoutSucceeded, projects.get(),
                         &WebProjectService::resetSessionBackup);
        // The registry gets bare pointers while the members below stay the owners, so this object
        // must outlive whatever uses them through the registry.
        registry.settings = &settings;
        registry.appRuntimeData = &runtimeData;
        registry.mediaDirectories = &media;
        registry.projectService = projectService.get();
        registry.webApi = api.get();
        registry.webLoginService = login.get();
        registry.webProjectService = projects.get();
        CServiceRegistry::install(registry);
    }
    ~Services()
    {
        // An empty registry goes in first, so that no lookup finds a service that is being
        // destroyed. Then login and projects go before the api they were built on.
        CServiceRegistry::install(CServiceRegistry());
        projects.reset();
        login.reset();
        api.reset();
        projectService.reset();
    }

    bool logIn(const QString &user = User, const QString &password = Password)
    {
        // wait counts only signals that arrive while it runs the event loop. Without
        // loginSucceeded the call takes the full 20 seconds and returns false.
        QSignalSpy succeeded(login.get(), &WebLoginService::loginSucceeded);
        login->login(user, password);
        return succeeded.wait(20000);
    }

    bool waitForList(int size)
    {
        // Readiness is checked as well as size, since a list not yet loaded could pass for an
        // empty one when size is 0. The match is exact: a longer list times out too.
        return GvTest::waitUntil(
            [&] { return projectService->isProjectListReady() && projectService->projectList().size() == size; }, 10000);
    }

    // Declared first and so destroyed last: the folder is removed after everything that works in
    // it.
    QTemporaryDir dir;
    QString root;
    CSettings settings;
    CAppRuntimeData runtimeData;
    // Built from the addresses of settings and runtimeData, so it has to stay declared below them.
    CMediaDirectories media;
    std::unique_ptr<CProjectService> projectService;
    std::unique_ptr<Quelto::Web::QueltoWebApi> api;
    std::unique_ptr<WebLoginService> login;
    std::unique_ptr<WebProjectService> projects;
    CServiceRegistry registry;
};

} // namespace WebTesting
