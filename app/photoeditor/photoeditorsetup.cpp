/*
 * Makes the drawing-template service reachable from QML and keeps its logo folder in step with the
 * settings. The setup function registers the types, stores the service in a guarded pointer, then
 * applies the folder and follows later changes. The singleton provider reads that pointer only
 * when an engine asks for it.
 */
#include "photoeditorsetup.h"

#include "drawingobjects.h"
#include "drawingtemplateservice.h"
#include "settings/settings.h"

#include <QFileInfo>
#include <QPointer>
#include <QtQml>

namespace {

// The service QML is given; the type is registered once per process, the service may be made anew.
QPointer<CDrawingTemplateService> s_publishedService;

QObject *drawingTemplateServiceProvider(QQmlEngine *, QJSEngine *)
{
    CDrawingTemplateService *service = s_publishedService.data();
    // Without this the engine would own the object a singleton provider returns, and would delete
    // it on shutdown.
    if (service)
        QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

} // namespace

void registerDrawingQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const QString noReason;
    qmlRegisterUncreatableType<CDrawingObject>("Gullyvane.Drawing", 1, 0, "Object", noReason);
    qmlRegisterUncreatableType<CDrawingDynamicText>("Gullyvane.Drawing", 1, 0, "DynamicText", noReason);
    qmlRegisterSingletonType<CDrawingTemplateService>("Gullyvane.Drawing", 1, 0, "DrawingTemplateService",
                                                      drawingTemplateServiceProvider);
}

namespace {

void applyOverlayLogoFolder(CDrawingTemplateService *service, const CSettings *settings)
{
    const QString logo = settings->overlayLogoFileName();
    // An empty name clears the folders; "/data/logos/a.png" gives "/data/logos".
    service->setLogoFolders(logo.isEmpty() ? QStringList() : QStringList{QFileInfo(logo).absolutePath()});
}

} // namespace

void setUpDrawingTemplateService(CDrawingTemplateService *service, CSettings *settings)
{
    registerDrawingQmlTypes();
    s_publishedService = service;
    if (!service || !settings)
        return;
    applyOverlayLogoFolder(service, settings);
    // With the service as context object, the connection ends when it is destroyed, before the
    // captured pointer could dangle.
    QObject::connect(settings, &CSettings::overlayLogoFileNameChanged, service,
                     [service, settings] { applyOverlayLogoFolder(service, settings); });
}
