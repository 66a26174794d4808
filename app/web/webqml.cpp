/*
 * Prepares QML for the web screens: one function makes their compiled-in resources readable, the
 * other registers their controllers and the types their signals carry. Both must run before QML
 * loads a web screen, or its files and the "ScreenControllers" import are not found.
 */
#include "webqml.h"

#include "webloginservice.h"
#include "webprojectservice.h"
#include "webscreencontrollers.h"
#include "webtransferscreencontrollers.h"

#include <QtQml>

void gvInitWebQmlResources()
{
    // Q_INIT_RESOURCE must be called outside any namespace.
    Q_INIT_RESOURCE(web_screens);
}

void registerWebQmlTypes()
{
    // Checked and set without a lock, so calls must come from one thread.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qRegisterMetaType<WebLoginService *>("WebLoginService*");
    qRegisterMetaType<WebProjectService *>("WebProjectService*");
    // Lets an Error be stored as an argument of a queued call, as in
    // CWebUploadScreenController::startUpload.
    qRegisterMetaType<Quelto::Web::Error>("Quelto::Web::Error");
    qmlRegisterType<CWebLoginScreenController>("ScreenControllers", 1, 0, "WebLoginScreenController");
    qmlRegisterType<CWebMainScreenController>("ScreenControllers", 1, 0, "WebMainScreenController");
    qmlRegisterType<CWebUploadScreenController>("ScreenControllers", 1, 0, "WebUploadScreenController");
    qmlRegisterType<CWebDownloadScreenController>("ScreenControllers", 1, 0, "WebDownloadScreenController");
}
