#pragma once

#include <QString>

// Translation context of the editor's texts.
extern const QString PhotoEditorTranslationContext; // "Halvorstead.Peerscope.App.PhotoEditorScreen"

// A text of the editor's context from the user interface's translator (the English default while
// there is none).
QString photoEditorText(const QString &key, const QString &defaultText);
