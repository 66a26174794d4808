/*
 * Turns error numbers, states and survey terms into display text through constant tables of value,
 * translation key and default text. The public functions each choose a table; the shared templates
 * look up the value, hand key and default text to the translation helper and, for most errors,
 * pass the result on with a category and number to appendErrorCode. Logged errors and media
 * storage states skip that last step, and survey terms go through a term translator instead. A
 * value without a row yields an empty text. A new message therefore needs a row in its table, not
 * new logic.
 */
#include "messages/messagetables.h"

#include "messages/errorcode.h"

namespace {

// One row of a table. Both strings point to literals, which live as long as the program, so rows
// can be constant and need no cleanup. They are converted with fromLatin1, so a character outside
// Latin-1 would come out garbled.
struct MessageEntry
{
    // The number callers pass in. Rows are found by this field, not by position, so gaps and any
    // order are fine, but of two rows with the same value only the first would be found.
    int value;
    // Need not be unique: several rows may share a key and so one translation entry, while their
    // values still tell them apart.
    const char *key;
    // The default wording handed over with the key. Line breaks in it are part of the message.
    const char *text;
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry StreamingErrors[] = {
    {1, "MsgInternalMultimediaError",
     "An unknown multimedia error occurred.\nThis was not supposed to happen.\n"
     "Please notify your service station about this error."},
    {2, "MsgMultimediaConnectionError",
     "Failed to get a video stream from the camera.\nPlease try reconnecting to it."},
    {3, "MsgMultimediaInvalidStreamFormatError",
     "Invalid video stream format detected.\nThis is likely due to a configuration error of your camera.\n"
     "Please notify your service station about this error."},
    {4, "MsgMultimediaImageCaptureError",
     "Image capture error - could not write to the image output file.\nPlease check whether the destination "
     "drive is writable, then try again, perhaps with another file name."},
    {5, "MsgMultimediaCorruptedStreamDataError",
     "The video stream received from the camera contains erroneous data.\n"
     "Please check if there is any possible interference with the Wi-Fi."},
    {6, "MsgMultimediaImageCaptureInternalError",
     "An internal error has occurred when trying to capture an image.\n"
     "Please notify your service station about this error."},
    {7, "MsgMultimediaImageCaptureStorageFullError",
     "The photo was not saved because the storage of the tablet is full.\n"
     "Please free some space, for example by deleting photos and videos you no longer need, and take the photo "
     "again."},
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry RecordingErrors[] = {
    {1, "MsgMultimediaGenericRecordingError",
     "An unknown error occurred when trying to record video.\nThis was not supposed to happen.\n"
     "Please notify your service station about this error."},
    {2, "MsgMultimediaRecordingFileAccessError",
     "Video recording error - could not write to the video output file.\nPlease check whether the destination "
     "drive is writable, then try again, perhaps with another file name."},
    {3, "MsgMultimediaRecordingNothingRecordedError",
     "Nothing was recorded: the recording ended before the camera sent a complete picture.\n"
     "Please record a little longer."},
    {4, "MsgMultimediaRecordingStorageFullError",
     "The video recording stopped because the storage of the tablet is full.\n"
     "Please free some space, for example by deleting photos and videos you no longer need, and record again."},
};

// Codes 0x11 and up, apart from the tablet's own recording errors.
// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry CameraCaptureErrors[] = {
    {1, "MsgCameraCaptureError",
     "The camera did not confirm the photo or the video recording.\n"
     "Please check the camera and its SD card, and try again."},
    {2, "MsgCameraCaptureConnectionError",
     "The camera did not answer, so the photo or the video recording may be missing.\n"
     "Please check if there is any possible interference with the Wi-Fi, and try again."},
    {3, "MsgCameraCaptureFileNameUnknown",
     "The camera took the photo or the video, but did not tell its file name, so it could not be added to the "
     "survey.\nThe file stays on the camera's SD card; you find it in the Camera Gallery."},
};
// Added to the table value to form the displayed number, because these errors share the recording
// category with the tablet's own errors. Value 1 becomes 0x11 and value 3 becomes 0x13, while the
// recording table keeps 1 to 4. A recording value of 0x11 or more would collide with them.
constexpr int CameraCaptureErrorCodeBase = 0x10;

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry ApplicationErrors[] = {
    {1, "MsgApplicationGenericMissingPermissionsError",
     "This application does not have the permissions it needs and might not work correctly.\n"
     "Please check whether access to external storage and location is allowed."},
};

// Value 6 shares its key with the streaming table's value 2 but keeps its own default text;
// value 7 shares key and text with value 2.
// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry CommunicationErrors[] = {
    {1, "MsgNetworkManagerConnectionFailedError",
     "Could not connect to the Wi-Fi of the camera system.\nPlease check if the device is still online and if "
     "there is any possible interference with the Wi-Fi."},
    {2, "MsgInternalCommunicatorError",
     "An internal communication error occurred which was not supposed to happen.\n"
     "Please notify your service station about this error."},
    {3, "MsgCommunicatorConnectionError",
     "Could not connect to the camera system.\nPlease check if there is any possible interference with the Wi-Fi."},
    {4, "MsgUnsupportedSystemError",
     "The connected camera system is not supported by this software.\n"
     "Please check if there is a newer version of this software available."},
    {5, "MsgWriteAccessDeniedError",
     "Unable to obtain control access to the camera system because someone else is already controlling it."},
    {6, "MsgMultimediaConnectionError",
     "Failed to get a video stream from the camera system.\nPlease try reconnecting to it."},
    {7, "MsgInternalCommunicatorError",
     "An internal communication error occurred which was not supposed to happen.\n"
     "Please notify your service station about this error."},    {8, "MsgSystemNotAnsweringError",
     "The camera system stopped answering, although its Wi-Fi connection is still up.\n"
     "Please check that the camera system is switched on and working, then connect to it again."},
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry LoggedErrors[] = {
    {1, "MsgLoggedErrorPressureOK", "Pressure OK"},
    {2, "MsgLoggedErrorPressureLow", "Pressure Too Low"},
    {3, "MsgLoggedErrorPressureHigh", "Pressure Too High"},
    {4, "MsgLoggedErrorLightTempOK", "Light Temperature OK"},
    {5, "MsgLoggedErrorLightTempHigh", "Light Temperature Too High"},
    {6, "MsgLoggedErrorCommunicationUart1", "Uart Communication Error 1"},
    {7, "MsgLoggedErrorCommunicationUart2", "Uart Communication Error 2"},
    {8, "MsgLoggedErrorCommunicationUart3", "Uart Communication Error 3"},
    {9, "MsgLoggedErrorCommunicationUart4", "Uart Communication Error 4"},
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry MediaStorageStates[] = {
    {1, "MediaStorageAlmostFull",
     "The SD card of the camera is almost full.\n\n"
     "Please replace it or delete some files from it to free up some space again."},
    {2, "MediaStorageFull",
     "The SD card of the camera is full.\n\n"
     "Please replace it or delete some files from it to free up some space again."},
    {3, "MediaStorageNotAvailable",
     "There is currently no SD card in the camera.\n\nPlease insert an SD card for recording videos and taking photos."},
    {4, "MediaStorageError",
     "The camera could not access the SD card properly.\n\nVideo recording and taking photos is currently "
     "disabled.\n\nTry reformatting the SD card or replace it."},
};

// translation-table: Msg Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry SoftwareUpdateErrors[] = {
    {1, "MsgSoftwareUpdateInternalError",
     "An unknown internal error occurred which was not supposed to happen.\n"
     "Please notify your service station about this error."},
    {2, "MsgSoftwareUpdateConnectionError",
     "Could not connect to the update server.\nPlease check your internet connection."},
    {3, "MsgSoftwareUpdateInternalError",
     "An unknown internal error occurred which was not supposed to happen.\n"
     "Please notify your service station about this error."},
    {4, "MsgNoSoftwareUpdateAvailableError",
     "Your software is up to date: no update is available at this time."},
    {5, "MsgSoftwareUpdateDownloadError",
     "Error during download of the update file.\nPlease check your internet connection."},
    {6, "MsgSoftwareUpdateFileIOError",
     "Could not save the update file to the current device.\n"
     "Please check whether there is enough free storage space available."},
    {7, "MsgSoftwareUpdateNoInstallerError",
     "No program to install the update package was found on this device.\n"
     "The package was saved as:\n{0}"},
};

// translation-table: Txt Halvorstead.Peerscope.App.TranslationHelper
const MessageEntry SurveyTerms[] = {
    {0, "UnspecifiedSurvey", "Unspecified Survey"},
    {1, "SurveyTypeSection", "Section (default)"},
    {2, "SurveyTypeLateral", "Lateral"},
    {3, "SurveyTypeManhole", "Manhole"},
    {4, "SurveyDirectionInFlow", "Downstream"},
    {5, "SurveyDirectionAgainstFlow", "Upstream"},
    {6, "SurveyDirectionUnknown", "Unknown"},
    {7, "SurveyDirectionDownwards", "Downwards"},
    {8, "SurveyDirectionUpwards", "Upwards"},
    {9, "PropertySurveyType", "Survey type"},
    {10, "PropertyManholeName", "Manhole Name"},
    {11, "PropertyUpstreamManhole", "Upstream Manhole"},
    {12, "PropertyDownstreamManhole", "Downstream Manhole"},
    {13, "PropertyDirection", "Survey Direction"},
    {14, "PropertyOperator", "Operator"},
    {15, "PropertyLeg", "Leg"},
    {16, "PropertySurveyLength", "Survey Length"},
    {17, "PropertySurveyRemarks", "Remarks"},
};

// Takes the table by reference to an array, so the compiler deduces its length N and a table can
// grow without a count to maintain. Passing a plain pointer would not compile. The search is
// linear, which suits tables of at most a few dozen rows.
template<size_t N>
const MessageEntry *findEntry(const MessageEntry (&table)[N], int value)
{
    for (const MessageEntry &entry : table) {
        if (entry.value == value)
            return &entry;
    }
    // Both callers check for null before they read the row.
    return nullptr;
}

// Looks up the value and translates its row without adding any code. It serves directly for
// states, and as the first half of the error functions, which depend on the empty string it
// returns for an unknown value.
template<size_t N>
QString stateMessage(const MessageEntry (&table)[N], int value)
{
    const MessageEntry *entry = findEntry(table, value);
    if (!entry)
        return QString();
    return translatedErrorMessage(QString::fromLatin1(entry->key), QString::fromLatin1(entry->text));
}

// For tables whose row value is also the displayed number. Where the two differ, as with camera
// capture errors, the caller has to combine stateMessage and appendErrorCode itself. The cast to
// unsigned would wrap a negative value, but no table has such a row, so the message is empty by
// then.
template<size_t N>
QString errorMessage(const MessageEntry (&table)[N], ErrorCategory category, int value)
{
    // An unknown value leaves the message empty, and appendErrorCode leaves an empty message alone.
    return appendErrorCode(stateMessage(table, value), category, quint32(value));
}

} // namespace

// Error 2, for example, finds the connection row and is passed on with the streaming category and
// the number 2. Error 0 has no row and gives an empty string.
QString streamingErrorMessage(int error)
{
    return errorMessage(StreamingErrors, ErrorCategoryStreaming, error);
}

// Passes the table value unchanged, so its numbers stay below those of the camera capture errors
// in the same category.
QString recordingErrorMessage(int error)
{
    return errorMessage(RecordingErrors, ErrorCategoryRecording, error);
}

// The lookup uses the bare error while the code uses the shifted one: error 2 finds row 2 but is
// reported as 0x12 in the recording category. Going through errorMessage would report it as 2, the
// number of the recording file access error.
QString cameraCaptureErrorMessage(int error)
{
    return appendErrorCode(stateMessage(CameraCaptureErrors, error), ErrorCategoryRecording,
                           quint32(CameraCaptureErrorCodeBase + error));
}

// Only value 1 has a row; any other value gives an empty string.
QString applicationErrorMessage(int error)
{
    return errorMessage(ApplicationErrors, ErrorCategoryApplication, error);
}

// The enum is cast to int to match the table, so the row values must follow the enum's numbers.
// Errors 2 and 7 show the same wording, and only the number handed to appendErrorCode tells them
// apart.
QString communicationErrorMessage(Ryn::CommunicationTypes::CommunicationError error)
{
    return errorMessage(CommunicationErrors, ErrorCategoryCommunication, int(error));
}

// Returns the plain text without a code. Not every value is a fault: 1 and 4 report that pressure
// and light temperature are OK, so a non-empty result does not by itself mean trouble.
QString loggedErrorMessage(Ryn::SystemTypes::LoggedError error)
{
    return stateMessage(LoggedErrors, int(error));
}

// Adds no code, since these texts describe the state of the card and tell the user what to do.
// State 0 has no row, so it gives an empty string like any unknown state.
QString mediaStorageStateMessage(int state)
{
    return stateMessage(MediaStorageStates, state);
}

// Values 1 and 3 share key and text but keep different numbers in the code. The default text of
// value 7 contains {0} for the place where the package was saved; this function takes no path and
// does not fill it in.
QString softwareUpdateErrorMessage(int error)
{
    return errorMessage(SoftwareUpdateErrors, ErrorCategorySoftwareUpdate, error);
}

// Unlike the message tables, this one has a row for 0, so term 0 gives "Unspecified Survey" and
// not an empty string. Only a term outside 0 to 17 comes back empty.
QString surveyTermText(int term)
{
    const MessageEntry *entry = findEntry(SurveyTerms, term);
    if (!entry)
        return QString();
    // Terms use their own translator, in line with the Txt marker above their table where the
    // message tables have Msg. Calling stateMessage here would send the keys to the error
    // translator instead.
    return translatedTermText(QString::fromLatin1(entry->key), QString::fromLatin1(entry->text));
}
