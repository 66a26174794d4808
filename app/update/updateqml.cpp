/*
 * Makes the update screen's resources and types known to QML, with a static flag that lets the
 * type registration run once.
 */
#include "updateqml.h"

#include "updatescreencontroller.h"
#include "updateservice.h"

#include <QtQml>

void gvInitUpdateQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(update_screens);
}

void registerUpdateQmlTypes(bool serviceAvailable)
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qRegisterMetaType<UpdateService *>("UpdateService*");
    // Lets QML hold the service as a property value without being able to create one.
    qmlRegisterAnonymousType<UpdateService>("ScreenControllers", 1);
    if (serviceAvailable)
        qmlRegisterType<CUpdateScreenController>("ScreenControllers", 1, 0, "UpdateScreenController");
}
