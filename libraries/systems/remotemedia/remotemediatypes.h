#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {

// Enumerations of media kept on the camera's own memory card, shared with the program
// and QML. The exported static meta-object lets the program register them for QML.
namespace RemoteMediaTypes {
Q_NAMESPACE_EXPORT(RYNSYSTEMS_EXPORT)

// CaptureStarting also covers a photo being taken.
enum CaptureState {
    CaptureStopped = 0,
    CaptureStarting = 1,
    CaptureRunning = 2,
    CaptureStopping = 3
};
Q_ENUM_NS(CaptureState)

enum CaptureError {
    CaptureErrorNone = 0,
    CaptureErrorInternal = 1,
    CaptureErrorNetwork = 2,
    // Taken or recorded, but the camera never named the file: it stays on the camera's card only.
    CaptureErrorFileNameUnknown = 3
};
Q_ENUM_NS(CaptureError)

enum CaptureMode {
    CaptureModeInvalid = 0,
    CaptureModeVideo = 1,
    CaptureModePhoto = 2
};
Q_ENUM_NS(CaptureMode)

enum MediaStorageState {
    MediaStorageReady = 0,
    MediaStorageAlmostFull = 1,
    MediaStorageFull = 2,
    MediaStorageNotAvailable = 3,
    MediaStorageError = 4
};
Q_ENUM_NS(MediaStorageState)

enum FileListState {
    FileListStateReady = 0,
    FileListStateError = 1,
    FileListStateUpdating = 2
};
Q_ENUM_NS(FileListState)

enum FileType {
    FileTypeUnknown = 0,
    FileTypePhoto = 1,
    FileTypeVideo = 2
};
Q_ENUM_NS(FileType)

// Recording times travel as milliseconds.
using RecordingTime = int;

} // namespace RemoteMediaTypes
} // namespace Ryn
