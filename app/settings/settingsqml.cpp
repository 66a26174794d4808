/*
 * Links the settings screens' resources into the program and registers their controllers as QML
 * types under one module and version.
 */
#include "settingsqml.h"

#include "settingsscreencontrollers.h"

#include <QtQml>

void gvInitSettingsQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(settings_screens);
}

void registerSettingsQmlTypes()
{
    // Keeps its value between calls, so a second call returns before registering anything twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<CSettingsScreenController>("ScreenControllers", 1, 0, "SettingsScreenController");
    qmlRegisterType<CInitialSetupScreenController>("ScreenControllers", 1, 0, "InitialSetupScreenController");
    qmlRegisterType<COverlayConfigScreenController>("ScreenControllers", 1, 0, "OverlayConfigScreenController");
}
