/*
 * Finds the table row for an error value, has its English text translated under the row's key and
 * adds the error code to the result. An error without a row comes back as an empty string, so a
 * new error value also needs a row here.
 */
#include "drawingtemplateerrormessages.h"

#include "messages/errorcode.h"

namespace {

struct MessageEntry
{
    // Compared with the error passed in; the first row that matches is used.
    int value;
    const char *key;
    const char *text;
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry DrawingTemplateErrors[] = {
    {DrawingTemplateTypes::DrawingTemplateErrorInternal, "DrawingTemplateErrorInternal",
     "An unknown internal error related to handling drawing templates occurred.\n\n"
     "Please notify your service station about this error."},
    {DrawingTemplateTypes::DrawingTemplateErrorLoadFile, "DrawingTemplateErrorLoadFile",
     "Failed to load the specified drawing template."},
    {DrawingTemplateTypes::DrawingTemplateErrorSaveFile, "DrawingTemplateErrorSaveFile",
     "Failed to save the specified drawing template."},
    {DrawingTemplateTypes::DrawingTemplateErrorDeleteFile, "DrawingTemplateErrorDeleteFile",
     "Failed to delete the specified drawing template."},
    {DrawingTemplateTypes::DrawingTemplateErrorApplication, "DrawingTemplateErrorApplication",
     "Failed to apply the specified drawing template to the photo."},
};

} // namespace

QString drawingTemplateErrorMessage(DrawingTemplateTypes::DrawingTemplateError error, const QVariant &parameter)
{
    Q_UNUSED(parameter)
    for (const MessageEntry &entry : DrawingTemplateErrors) {
        if (entry.value == error) {
            const QString text =
                translatedErrorMessage(QString::fromLatin1(entry.key), QString::fromLatin1(entry.text));
            // The code is added after translation, so translated texts need not carry a number.
            // Key and text are read as Latin-1, which limits the table's characters.
            return appendErrorCode(text, ErrorCategoryDrawingTemplates, quint32(error));
        }
    }
    return QString();
}
