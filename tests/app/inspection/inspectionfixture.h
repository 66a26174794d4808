/*
 * Sets up the services that the inspection controllers look up, all working in one temporary
 * folder, and takes them down again. The constructor starts the systems library, fixes the
 * settings and installs the registry; controllers are to be created after that and be gone before
 * the fixture is. openProject() then creates a real project through the project service and makes
 * it current, and leaveAsLastProject() undoes this but keeps the project known as the last one.
 */
#pragma once

#include "changesets.h"
#include "frame/rynsystemslibrary.h"
#include "media/mediadirectories.h"
#include "position/geopositionsourcemanager.h"
#include "projectservice.h"
#include "runtime/appruntimedata.h"
#include "services/serviceregistry.h"
#include "settings/settings.h"
#include "surveyproject.h"
#include "testsupport.h"

#include <QDir>
#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The application's services as the inspection controllers see them, against a temporary
// projects root, with an initialized systems library.
class InspectionFixture
{
public:
    InspectionFixture()
    {
        Ryn::CRynSystemsLibrary::initialize();
        // The slash at the end matters: tests build paths by appending to root and cut it off
        // again by its length.
        root = dir.path() + QStringLiteral("/projects/");
        QDir().mkpath(root);
        settings.setCustomProjectFolder(root);
        settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
        settings.setStorageMigrationDone(true);
        // Settings persist between fixtures; start each from the same units and comment choice.
        settings.setUseImperialUnits(false);
        settings.setCommentPhotos(false);
        settings.setDistanceMeasurement(CSettings::DistanceMeasurementCamera);
        projectService = new CProjectService(&settings);
        CServiceRegistry services;
        services.settings = &settings;
        services.appRuntimeData = &runtimeData;
        services.mediaDirectories = &mediaDirectories;
        services.geoPositionSourceManager = &positionManager;
        services.projectService = projectService;
        CServiceRegistry::install(services);
    }

    ~InspectionFixture()
    {
        // An empty registry goes in before the service is deleted, so no lookup can return the
        // deleted object. The other members outlive this body.
        CServiceRegistry::install(CServiceRegistry());
        delete projectService;
        Ryn::CRynSystemsLibrary::finalize();
    }

    // A saved project with one survey, made current with its media folders, as opening it would.
    bool openProjectWithSurvey() { return openProject(true); }

    bool openProject(bool withSurvey)
    {
        QSignalSpy created(projectService, &CProjectService::projectCreated);
        projectService->createProject(QStringLiteral("Main Street"), QStringLiteral("en"),
                                      ProjectTypes::DistanceUnitMetric, root);
        // wait() counts just signals that arrive while it runs, so the service has to answer
        // through the event loop. No answer within 5 seconds is reported as false.
        if (!created.wait(5000))
            return false;
        project = created.first().at(2).value<SurveyProjectPtr>();
        projectPath = created.first().at(1).toString();
        // The signal can come with a null project, which means the creation failed.
        if (!project)
            return false;
        if (withSurvey) {
            // The survey is made inside a change set and exists in the saved project once that set
            // has been applied.
            auto changeSet = std::make_shared<CSurveyChangeSet>(project);
            survey = changeSet->createSurvey();
            QSignalSpy applied(projectService, &CProjectService::changeSetApplied);
            projectService->applyChangeSet(changeSet);
            if (!applied.wait(5000))
                return false;
        }
        runtimeData.setCurrentProject(project, projectPath);
        mediaDirectories.update();
        if (survey)
            runtimeData.setCurrentSurvey(survey);
        return true;
    }

    // The open project closed as a lost link leaves it: no longer open, remembered as the last one.
    bool leaveAsLastProject()
    {
        // Needs an open project. The members project and projectPath stay set, so a test can still
        // reach the folder afterwards.
        QSignalSpy closed(projectService, &CProjectService::projectClosed);
        projectService->closeProject(project);
        if (!closed.wait(5000))
            return false;
        runtimeData.setCurrentSurvey(SurveyPtr());
        runtimeData.setCurrentProject(SurveyProjectPtr(), QString());
        mediaDirectories.reset();
        runtimeData.setLastProject(project->name(), projectPath);
        return true;
    }

    // Reads the file anew on each call, so it shows what was saved and not what is in memory. A
    // file that cannot be opened gives an empty string.
    QString projectXml() const
    {
        QFile file(QDir(projectPath).filePath(QStringLiteral("project.xml")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    // Declared first and so destroyed last: the folder goes after the objects that work in it.
    QTemporaryDir dir;
    QString root;
    CSettings settings;
    CAppRuntimeData runtimeData;
    // Holds pointers to settings and runtimeData, which therefore have to be declared above it.
    CMediaDirectories mediaDirectories{&settings, &runtimeData};
    CGeoPositionSourceManager positionManager{&settings, static_cast<QGeoPositionInfoSource *>(nullptr)};
    CProjectService *projectService = nullptr;
    SurveyProjectPtr project;
    SurveyPtr survey;
    QString projectPath;
};
