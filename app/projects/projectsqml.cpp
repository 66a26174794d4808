/*
 * Makes the project screens known to QML: one function initialises their built-in resources, the
 * other registers the controllers and enumerations that QML code names. Both have to run before
 * the QML that uses them is loaded.
 */
#include "projectsqml.h"

#include "manholescreencontrollers.h"
#include "projectlistmodels.h"
#include "projectlistscreencontroller.h"
#include "surveylistscreencontroller.h"
#include "surveypropertymodel.h"

#include <QtQml>

void gvInitProjectsQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(projects_screens);
}

void registerProjectsQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const QString enumerationsOnly = QStringLiteral("Holds enumerations only");
    qRegisterMetaType<CPropertyInputType *>("CPropertyInputType*");
    qRegisterMetaType<QGeoCoordinate>();
    // QML constructs this controller and the next one itself, and they read the service registry
    // in their constructors, so it must be installed by then.
    qmlRegisterType<CProjectListScreenController>("ScreenControllers", 1, 0, "ProjectListScreenController");
    qmlRegisterType<CSurveyListScreenController>("ScreenControllers", 1, 0, "SurveyListScreenController");
    qmlRegisterType<CManholeMapScreenController>("ScreenControllers", 1, 0, "ManholeMapScreenController");
    qmlRegisterType<CManholeListScreenController>("ScreenControllers", 1, 0, "ManholeListScreenController");
    qmlRegisterUncreatableType<CPropertyInputType>("Gullyvane.Utils", 1, 0, "PropertyInputType", enumerationsOnly);
    // CProjectItemRolesModel is a gadget that cannot be constructed, so just its meta-object is
    // registered, which is enough for the enum values.
    qmlRegisterUncreatableMetaObject(CProjectItemRolesModel::staticMetaObject, "ProjectItemRoles", 1, 0,
                                     "ProjectItemRoles", enumerationsOnly);
}
