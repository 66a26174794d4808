/*
 * Links the licence screen's two resource collections into the program and registers its
 * controller for QML, with a static flag keeping repeated calls from registering it again.
 */
#include "licenseqml.h"

#include "licensescreencontroller.h"

#include <QtQml>

void gvInitLicenseQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(license_screens);
    Q_INIT_RESOURCE(license_texts);
}

void registerLicenseQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<CLicenseScreenController>("ScreenControllers", 1, 0, "LicenseScreenController");
}
