/*
 * Picks the user's sentence for a cloud client error by its number and puts the error code behind
 * it, so that failures sharing one sentence can still be told apart. The case numbers are the
 * values of Quelto::Web::Error and have to stay in step with it.
 */
#include "weberrormessages.h"

#include "messages/errorcode.h"

QString webErrorMessage(int error)
{
    QString text;
    switch (error) {
    case 1:
        text = translatedErrorMessage(QStringLiteral("MsgWebTimeOutError"),
                                      QStringLiteral("Failed to connect to the Quelto Web server.\nPlease check your Internet connection."));
        break;
    case 3:
        text = translatedErrorMessage(QStringLiteral("MsgWebFalseCredentialsError"),
                                      QStringLiteral("Failed to connect to the Quelto Web server - your email address or password is incorrect."));
        break;
    case 6:
        text = translatedErrorMessage(QStringLiteral("MsgWebFileAccessError"),
                                      QStringLiteral("Upload to Quelto Web failed - could not read one of the files you selected for upload.\nPlease check whether the files you selected for upload are still present and readable."));
        break;
    case 13:
        text = translatedErrorMessage(QStringLiteral("MsgWebEmptyMutimediaDownloadLink"),
                                      QStringLiteral("The media file could not be downloaded. Please make sure that the file and its project "
                                                     "still exist in your Quelto Web account."));
        break;
    // These numbers share one general sentence and differ only in the appended code: 4 and 11 read
    // alike except for it.
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
        text = translatedErrorMessage(QStringLiteral("MsgWebInternalError"),
                                      QStringLiteral("An unexpected internal error related to Quelto Web occurred.\nPlease notify your service station about this error."));
        break;
    case 15:
        text = translatedErrorMessage(QStringLiteral("MsgWebConnectionLostError"),
                                      QStringLiteral("The connection to the Quelto Web server was lost before the transfer was complete.\nPlease check your Internet connection."));
        break;
    default:
        // Returning here skips appendErrorCode, so 0 or 16 gives an empty string and not a bare
        // code.
        return QString();
    }
    // Only 1 to 15 get this far, so the cast never sees a negative number.
    return appendErrorCode(text, ErrorCategoryWeb, quint32(error));
}
