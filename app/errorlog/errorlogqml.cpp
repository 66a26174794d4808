/*
 * Makes the error log screen usable from QML by loading its built-in resources and registering its
 * controller type once per process.
 */
#include "errorlogqml.h"

#include "errorlogscreencontroller.h"

#include <QtQml>

void gvInitErrorLogQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(errorlog_screens);
}

void registerErrorLogQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<CErrorLogScreenController>("ScreenControllers", 1, 0, "ErrorLogScreenController");
}
