#pragma once

#include "mediaimport.h"

#include <QString>

// The numbers of the import messages; shown as error codes 0x90001 to 0x90005.
enum MediaImportError {
    MediaImportErrorNone = 0,
    MediaImportErrorInternal = 1,
    MediaImportErrorInsufficientFreeSpace = 2,
    MediaImportErrorOverwriteFileFailed = 3,
    MediaImportErrorFileReadFailed = 4,
    MediaImportErrorFileWriteFailed = 5,
};

// The translated message with its error-code line (category 9); the file name, where the message
// names one, replaces its placeholder. Empty for MediaImportErrorNone and unknown numbers.
QString mediaImportErrorMessage(int error, const QString &fileName = QString());

// The message number for how an import run ended; MediaImportErrorNone for success, cancel and a
// run still going.
MediaImportError mediaImportErrorForResult(CMediaImport::Result result);
