#include "photoeditorsetup.h"

#include "drawingobjects.h"
#include "drawingtemplateservice.h"
#include "settings/settings.h"

#include <QFileInfo>
#include <QtQml>

namespace {

void applyOverlayLogoFolder(CDrawingTemplateService *service, const CSettings *settings)
{
    const QString logo = settings->overlayLogoFileName();
    service->setLogoFolders(logo.isEmpty() ? QStringList() : QStringList{QFileInfo(logo).absolutePath()});
}

} // namespace

void setUpDrawingTemplateService(CDrawingTemplateService *service, CSettings *settings)
{
    const QString noReason;
    qmlRegisterUncreatableType<CDrawingObject>("Gullyvane.Drawing", 1, 0, "Object", noReason);
    qmlRegisterUncreatableType<CDrawingDynamicText>("Gullyvane.Drawing", 1, 0, "DynamicText", noReason);
    if (!service)
        return;
    qmlRegisterSingletonInstance("Gullyvane.Drawing", 1, 0, "DrawingTemplateService", service);
    if (!settings)
        return;
    applyOverlayLogoFolder(service, settings);
    QObject::connect(settings, &CSettings::overlayLogoFileNameChanged, service,
                     [service, settings] { applyOverlayLogoFolder(service, settings); });
}
