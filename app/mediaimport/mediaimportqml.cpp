/*
 * Runs two one-time start-up steps, loading the screens' compiled-in resources and registering
 * their controllers with QML, each behind its own static flag.
 */
#include "mediaimportqml.h"

#include "mediaimportscreencontroller.h"
#include "mediascanscreencontroller.h"

#include <QtQml>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initMediaImportScreens()
{
    // Naming the resource here keeps it linked in when it comes from a static library.
    Q_INIT_RESOURCE(mediaimport_screens);
}

void gvInitMediaImportQmlResources()
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    initMediaImportScreens();
}

void registerMediaImportQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<CMediaScanScreenController>("ScreenControllers", 1, 0, "MediaScanScreenController");
    qmlRegisterType<CMediaImportScreenController>("ScreenControllers", 1, 0, "MediaImportScreenController");
}
