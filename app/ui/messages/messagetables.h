#pragma once

#include "core/communicationtypes.h"
#include "core/systemtypes.h"

#include <QString>

// Translated texts for the program's enumerated errors and states. Error texts end with the
// error-code suffix of their category (appendErrorCode); a value without an entry, the none
// value 0 among them, gives an empty text, never a code alone. Texts are looked up afresh on
// every call, so a change of language shows in the next message.
//
// The parameters typed int take the enumerations of the multimedia and remote-media types of the
// systems library, of the software updater and of the application (unscoped enumerations convert).

// Ryn::MultimediaTypes::StreamingError, category 1.
QString streamingErrorMessage(int error);
// Ryn::MultimediaTypes::RecordingError, category 4.
QString recordingErrorMessage(int error);
// Ryn::RemoteMediaTypes::CaptureError of a photo or recording on the camera's own card, category 4
// with the code 0x10 + error.
QString cameraCaptureErrorMessage(int error);
// ApplicationTypes::ApplicationError, category 10.
QString applicationErrorMessage(int error);
// Category 2.
QString communicationErrorMessage(Ryn::CommunicationTypes::CommunicationError error);
// Alarms of the system's error log; no error code.
QString loggedErrorMessage(Ryn::SystemTypes::LoggedError error);
// Ryn::RemoteMediaTypes::MediaStorageState (the camera's SD card); no error code.
QString mediaStorageStateMessage(int state);
// UpdateError of the software updater, category 3.
QString softwareUpdateErrorMessage(int error);
// Names of the survey types and directions and captions of the survey properties, terms 0 to 17.
QString surveyTermText(int term);
