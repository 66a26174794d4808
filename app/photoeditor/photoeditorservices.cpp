#include "photoeditorservices.h"

#include "messages/errorcode.h"
#include "translator.h"

const QString PhotoEditorTranslationContext = QStringLiteral("Halvorstead.Peerscope.App.PhotoEditorScreen");

QString photoEditorText(const QString &key, const QString &defaultText)
{
    // The UI engine publishes its translator for the program's texts while the user interface exists.
    const Quelto::Translation::CTranslator *translator = messageTranslator();
    if (!translator)
        return defaultText;
    return translator->txt(PhotoEditorTranslationContext, key, defaultText, QVariant());
}
