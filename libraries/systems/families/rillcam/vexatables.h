#pragma once

#include "multimedia/multimediatypes.h"
#include "remotemedia/remotemediatypes.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Ryn {
namespace Communication {

// The camera's own vocabulary: every value it speaks is a text, which the library
// handles as the numeric code of its table.
enum class VexaTable {
    Property,
    CameraAction,
    CameraMode,
    FileFormat,
    LightFrequency,
    Interval,
    Timestamp,
    PhotoResolution,
    VideoResolution,
    ClipLength,
    Looping
};

// Text of the first row with code; empty when the table has none.
RYNSYSTEMS_EXPORT QString vexaText(VexaTable table, int code);
// Code of the first row whose text is exactly text; 0 when none (1 for the timestamp table).
RYNSYSTEMS_EXPORT int vexaCode(VexaTable table, const QString &text);

// Ids of the camera's properties (the property table).
enum VexaPropertyId {
    VexaPropertyBatteryLevel = 1,
    VexaPropertyBuzzer = 2,
    VexaPropertyAlert = 3,
    VexaPropertyTotalFileNumber = 4,
    VexaPropertyFirmwareUpdateProgress = 5,
    VexaPropertyFirmwareUploadProgress = 6,
    VexaPropertyLastFileName = 7,
    VexaPropertyRecordTotal = 8,
    VexaPropertyMBytesRemaining = 9,
    VexaPropertyTimestampEnable = 10,
    VexaPropertyWifiCryptoKey = 11,
    VexaPropertyWifiSsid = 12,
    VexaPropertyAwb = 13,
    VexaPropertyDefMode = 14,
    VexaPropertyEv = 15,
    VexaPropertyFlicker = 16,
    VexaPropertyFirmwareVersion = 17,
    VexaPropertyHdr = 18,
    VexaPropertyImageRes = 19,
    VexaPropertyIsStreaming = 20,
    VexaPropertyLoopingVideo = 21,
    VexaPropertyMotionDetection = 22,
    VexaPropertyPhotoBurst = 23,
    VexaPropertyPowerSaving = 24,
    VexaPropertyQuickShot = 25,
    VexaPropertySd0 = 26,
    VexaPropertySoundIndicator = 27,
    VexaPropertySpotMeter = 28,
    VexaPropertyStatusLights = 29,
    VexaPropertyTimelapse = 30,
    VexaPropertyTv = 31,
    VexaPropertyTvSystem = 32,
    VexaPropertyUiMode = 33,
    VexaPropertyUpsideDown = 34,
    VexaPropertyVideoClipTime = 35,
    VexaPropertyVideoRes = 36
};

// Codes of the value tables the library sends itself.
enum VexaCameraAction { VexaActionRecordStart = 1, VexaActionRecordStop = 2, VexaActionCapture = 3 };
enum VexaCameraMode { VexaModeVideo = 1, VexaModeCamera = 2 };
enum VexaPhotoResolution { VexaPhoto8MP = 1, VexaPhoto6MP = 2, VexaPhoto3MP = 3 };
enum VexaVideoResolution {
    VexaVideo1440P30 = 1,
    VexaVideo1080P60 = 2,
    VexaVideo1080P30 = 3,
    VexaVideo720P60 = 4,
    VexaVideo720P30 = 5
};
enum VexaFileFormat { VexaFileFormatAll = 0 };

// A property's value as the camera-info command stores it: an int, a text, or the code of
// the property's value table; invalid for a property whose values are not kept.
RYNSYSTEMS_EXPORT QVariant vexaPropertyValue(int propertyId, const QByteArray &value);

// Between camera codes and the library's enumerations.
RYNSYSTEMS_EXPORT RemoteMediaTypes::CaptureMode captureModeFromVexaMode(int mode);
RYNSYSTEMS_EXPORT int vexaCameraModeFromCaptureMode(RemoteMediaTypes::CaptureMode mode);
RYNSYSTEMS_EXPORT MultimediaTypes::VideoConfig videoConfigFromVexaResolution(int resolution);
RYNSYSTEMS_EXPORT int vexaResolutionFromVideoConfig(MultimediaTypes::VideoConfig config);
RYNSYSTEMS_EXPORT MultimediaTypes::PhotoResolution photoResolutionFromVexaResolution(int resolution);
RYNSYSTEMS_EXPORT int vexaResolutionFromPhotoResolution(MultimediaTypes::PhotoResolution resolution);

// The camera's fixed address; every request begins with it.
RYNSYSTEMS_EXPORT QString vexaBaseUrl();

// The camera path of a file URL: what follows the base address, which must begin with "/";
// empty for any other URL. Percent-encoded as in the URL.
RYNSYSTEMS_EXPORT QString vexaCameraPath(const QString &fileUrl);
// True for the URL of a camera file that an HTTP request reaches as it is: a camera path
// without "." or ".." segments, which HTTP stacks fold away and so would name another file.
RYNSYSTEMS_EXPORT bool isAddressableVexaFileUrl(const QString &fileUrl);
// True for the URL of a camera file that the camera's delete request can name: its path is
// sent with "$" in place of "/", so a path that holds a "$" itself would name another file.
RYNSYSTEMS_EXPORT bool isDeletableVexaFileUrl(const QString &fileUrl);
// The file URL of a path as the camera lists it: the base address and the path,
// percent-encoded, so that the path can neither leave the camera nor add a query.
RYNSYSTEMS_EXPORT QString vexaFileUrl(const QString &cameraPath);

// A name for the tablet's file system made from a file name as the camera gives it:
// one path component that stays inside the folder it is put in. Separators (also "\"),
// control characters and leading dots become "_", and overlong names are shortened
// keeping their suffix. Ordinary camera names come out unchanged.
RYNSYSTEMS_EXPORT QString vexaLocalFileName(const QString &cameraFileName);
RYNSYSTEMS_EXPORT bool isSafeLocalFileName(const QString &fileName);

} // namespace Communication
} // namespace Ryn
