#include "photoeditorservices.h"

#include "drawingtemplateservice.h"
#include "messages/errorcode.h"
#include "settings/settings.h"
#include "translator.h"

#include <QPointer>

const QString PhotoEditorTranslationContext = QStringLiteral("Halvorstead.Peerscope.App.PhotoEditorScreen");

namespace {
// Both live on the GUI thread, where the editor runs; a deleted one reads as null.
QPointer<CDrawingTemplateService> s_templateService;
QPointer<CSettings> s_settings;
} // namespace

CDrawingTemplateService *photoEditorTemplateService()
{
    return s_templateService.data();
}

CSettings *photoEditorSettings()
{
    return s_settings.data();
}

void setPhotoEditorServices(CDrawingTemplateService *service, CSettings *settings)
{
    s_templateService = service;
    s_settings = settings;
}

QString photoEditorText(const QString &key, const QString &defaultText)
{
    // The UI engine publishes its translator for the program's texts while the user interface exists.
    const Quelto::Translation::CTranslator *translator = messageTranslator();
    if (!translator)
        return defaultText;
    return translator->txt(PhotoEditorTranslationContext, key, defaultText, QVariant());
}
