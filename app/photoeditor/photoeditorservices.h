#pragma once

#include <QString>

class CDrawingTemplateService;
class CSettings;

// The one place where the photo editor reaches the application's services. The application hands
// them over through setUpDrawingTemplateService (photoeditorsetup.h); tests do the same with their
// own. Each is null while there is none; neither is owned here.
CDrawingTemplateService *photoEditorTemplateService();
CSettings *photoEditorSettings();
void setPhotoEditorServices(CDrawingTemplateService *service, CSettings *settings);

// Translation context of the editor's texts.
extern const QString PhotoEditorTranslationContext; // "Halvorstead.Peerscope.App.PhotoEditorScreen"

// A text of the editor's context from the user interface's translator (the English default while
// there is none).
QString photoEditorText(const QString &key, const QString &defaultText);
