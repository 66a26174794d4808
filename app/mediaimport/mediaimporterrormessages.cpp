/*
 * Turns the number of an import error into the text the user reads. A run's result is first mapped
 * to such a number; the number then picks a row of a constant table, whose key and English text go
 * to the translator before the file name and the error code are put in. A number without a row
 * gives an empty string.
 */
#include "mediaimporterrormessages.h"

#include "messages/errorcode.h"
#include "translator.h"

namespace {

struct MessageEntry
{
    // Rows are found by this number and not by position, so their order is free.
    int value;
    const char *key;
    const char *text;
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry MediaImportErrors[] = {
    {MediaImportErrorInternal, "MediaImportErrorInternal",
     "An unknown internal error related to the import download occurred.\n\n"
     "Please notify your service station about this error."},
    {MediaImportErrorInsufficientFreeSpace, "MediaImportErrorInsufficientFreeSpace",
     "The import could not be started because there is insufficient free space on your tablet.\n\n"
     "Please free up some space and try again."},
    {MediaImportErrorOverwriteFileFailed, "MediaImportErrorOverwriteFileFailed",
     "The import could not be started because the file {0} on your tablet could not be overwritten.\n\n"
     "Please remove the file manually and try again."},
    {MediaImportErrorFileReadFailed, "MediaImportErrorFileReadFailed",
     "Failed to import the file {0}.\n\n"
     "Please check whether the media source is still connected and try again."},
    {MediaImportErrorFileWriteFailed, "MediaImportErrorFileWriteFailed",
     "Failed to import the file {0}.\n\n"
     "Please verify that the file import folder is not write-protected and try again."},
};

} // namespace

QString mediaImportErrorMessage(int error, const QString &fileName)
{
    for (const MessageEntry &entry : MediaImportErrors) {
        if (entry.value != error)
            continue;
        // Both strings are read as Latin-1, so the table has to stay within that character set.
        QString text = translatedErrorMessage(QString::fromLatin1(entry.key), QString::fromLatin1(entry.text));
        // The file name goes in after translation, so a translated text has to keep the {0}.
        Quelto::Translation::CTranslator::processParameters(text, {fileName});
        return appendErrorCode(text, ErrorCategoryMediaImport, quint32(error));
    }
    return QString();
}

MediaImportError mediaImportErrorForResult(CMediaImport::Result result)
{
    switch (result) {
    case CMediaImport::FileReadFailure:
        return MediaImportErrorFileReadFailed;
    case CMediaImport::FileWriteFailure:
        return MediaImportErrorFileWriteFailed;
    // A new failure value in Result would also land here, and so show no message, until it gets
    // its own case.
    default:
        return MediaImportErrorNone;
    }
}
