/*
 * Translates between the texts the camera speaks and the numeric codes the library works with, and
 * between camera file paths, URLs and local file names. All text lookups go through rows(), which
 * hands out one constant table per kind; vexaText() searches it by code and vexaCode() by text.
 * vexaPropertyValue() picks the table that fits a property and stores the code found there. The
 * enumeration converters repeat the tables' codes as switch labels or arithmetic, so a code
 * changed in a table must be changed there and in the header too. Nothing here keeps state between
 * calls.
 */
#include "families/rillcam/vexatables.h"

#include <QStringList>
#include <QUrl>
#include <QVector>

namespace Ryn {
namespace Communication {

namespace {

// One pair of code and camera text. The lookups compare these fields and ignore a row's position,
// so rows may stand in any order and codes may have gaps.
struct Row
{
    int code;
    QString text;
};

using Table = QVector<Row>;

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid and callers loop over it without copying.
const Table &rows(VexaTable table)
{
    // The codes are the VexaPropertyId values, and vexaPropertyValue() switches on them: a number
    // changed only here would have a property's value read by the rule of another one. No row uses
    // 0, so vexaCode() returning 0 means an unknown name.
    static const Table properties = {
        {1, QStringLiteral("Camera.Battery.Level")},
        {2, QStringLiteral("Buzzer")},
        {3, QStringLiteral("Camera.Menu.Alert")},
        {4, QStringLiteral("Camera.Total.File.Number")},
        {5, QStringLiteral("Camera.FWupdate.Progress")},
        {6, QStringLiteral("Camera.FWUpload.Progress")},
        {7, QStringLiteral("Camera.Record.TheLastFileName")},
        {8, QStringLiteral("Camera.Record.Total")},
        {9, QStringLiteral("Camera.MBytes.Remaining")},
        {10, QStringLiteral("Camera.Timestamp.Enable")},
        {11, QStringLiteral("Net.WIFI_AP.CryptoKey")},
        {12, QStringLiteral("Net.WIFI_AP.SSID")},
        {13, QStringLiteral("Camera.Menu.AWB")},
        {14, QStringLiteral("Camera.Menu.DefMode")},
        {15, QStringLiteral("Camera.Menu.EV")},
        {16, QStringLiteral("Camera.Menu.Flicker")},
        {17, QStringLiteral("Camera.Menu.FWversion")},
        {18, QStringLiteral("Camera.Menu.HDR")},
        {19, QStringLiteral("Camera.Menu.ImageRes")},
        {20, QStringLiteral("Camera.Menu.IsStreaming")},
        {21, QStringLiteral("Camera.Menu.LoopingVideo")},
        {22, QStringLiteral("Camera.Menu.MTD")},
        {23, QStringLiteral("Camera.Menu.PhotoBurst")},
        {24, QStringLiteral("Camera.Menu.PowerSaving")},
        {25, QStringLiteral("Camera.Menu.Q-SHOT")},
        {26, QStringLiteral("Camera.Menu.SD0")},
        {27, QStringLiteral("Camera.Menu.SoundIndicator")},
        {28, QStringLiteral("Camera.Menu.SpotMeter")},
        {29, QStringLiteral("Camera.Menu.StatusLights")},
        {30, QStringLiteral("Camera.Menu.Timelapse")},
        {31, QStringLiteral("Camera.Menu.TV")},
        {32, QStringLiteral("Camera.Menu.TVSystem")},
        {33, QStringLiteral("Camera.Menu.UIMode")},
        {34, QStringLiteral("Camera.Menu.UpsideDown")},
        {35, QStringLiteral("Camera.Menu.VideoClipTime")},
        {36, QStringLiteral("Camera.Menu.VideoRes")},
    };
    static const Table actions = {
        {1, QStringLiteral("record_start")}, {2, QStringLiteral("record_stop")}, {3, QStringLiteral("capture")}};
    // Only codes 1 and 2 have a VexaCameraMode enumerator; captureModeFromVexaMode() maps 3 to 7
    // to the invalid mode.
    static const Table modes = {{1, QStringLiteral("VIDEO")},     {2, QStringLiteral("CAMERA")},
                                {3, QStringLiteral("BURST")},     {4, QStringLiteral("TIMELAPSE")},
                                {5, QStringLiteral("SLOWMOTION")}, {6, QStringLiteral("SETTING")},
                                {7, QStringLiteral("UPDATEFW")}};
    static const Table fileFormats = {
        {0, QStringLiteral("all")}, {1, QStringLiteral("mov")}, {2, QStringLiteral("avi")}, {3, QStringLiteral("jpeg")}};
    static const Table lightFrequencies = {{1, QStringLiteral("50Hz")}, {2, QStringLiteral("60Hz")}};
    static const Table intervals = {{1, QStringLiteral("HalfSEC")},
                                    {2, QStringLiteral("1SEC")},
                                    {3, QStringLiteral("3SEC")},
                                    {4, QStringLiteral("30SEC")},
                                    {5, QStringLiteral("60SEC")}};
    // Inverted on purpose: the camera's "1" is the library's 0.
    static const Table timestamps = {{0, QStringLiteral("1")}, {1, QStringLiteral("0")}};
    // Codes fall with size, 8MP being 1 and 3MP being 3; the photo converters below count on this
    // order.
    static const Table photoResolutions = {
        {1, QStringLiteral("8MP")}, {2, QStringLiteral("6MP")}, {3, QStringLiteral("3MP")}};
    static const Table videoResolutions = {{1, QStringLiteral("1440P30")},
                                           {2, QStringLiteral("1080P60")},
                                           {3, QStringLiteral("1080P30")},
                                           {4, QStringLiteral("720P60")},
                                           {5, QStringLiteral("720P30")}};
    // Codes differ from the looping table although texts recur: "5MIN" is 2 here and 3 there, so a
    // code means something only together with its table.
    static const Table clipLengths = {
        {0, QStringLiteral("OFF")}, {1, QStringLiteral("15MIN")}, {2, QStringLiteral("5MIN")}};
    static const Table loopings = {{0, QStringLiteral("OFF")},
                                   {1, QStringLiteral("15MIN")},
                                   {2, QStringLiteral("10MIN")},
                                   {3, QStringLiteral("5MIN")}};

    switch (table) {
    case VexaTable::Property:
        return properties;
    case VexaTable::CameraAction:
        return actions;
    case VexaTable::CameraMode:
        return modes;
    case VexaTable::FileFormat:
        return fileFormats;
    case VexaTable::LightFrequency:
        return lightFrequencies;
    case VexaTable::Interval:
        return intervals;
    case VexaTable::Timestamp:
        return timestamps;
    case VexaTable::PhotoResolution:
        return photoResolutions;
    case VexaTable::VideoResolution:
        return videoResolutions;
    case VexaTable::ClipLength:
        return clipLengths;
    case VexaTable::Looping:
        return loopings;
    }
    // Reached only by a value outside the enumerators; every enumerator has its own case above.
    return properties;
}

// Up to the first NUL byte, as the camera's C strings end there.
QByteArray untilNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// The largest number of UTF-8 bytes of one file name on the tablet's file systems.
constexpr int MaximumNameBytes = 255;
// A longer ending after the last dot is no suffix worth keeping.
constexpr int MaximumSuffixLength = 16;

// Cuts the part before the suffix until the whole name fits the byte limit. 300 letters "a" with
// ".mov" take 304 bytes, so the base shrinks to 251 letters and the result is exactly 255 bytes.
QString shortenedName(const QString &name)
{
    // The limit counts UTF-8 bytes, not QChars: 100 characters of three bytes each are already too
    // long.
    if (name.toUtf8().size() <= MaximumNameBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The length includes the dot, so at most 15 characters may follow it. A dot at position 0
    // starts no suffix. Sixteen QChars take at most 48 bytes, so a kept suffix always leaves room
    // for some of the base.
    const QString suffix = dot > 0 && name.size() - dot <= MaximumSuffixLength ? name.mid(dot) : QString();
    QString base = name.left(name.size() - suffix.size());
    while (!base.isEmpty() && (base + suffix).toUtf8().size() > MaximumNameBytes) {
        base.chop(1);
        // Chopping one QChar can split a surrogate pair; the half left behind is no character and
        // has to go as well.
        if (!base.isEmpty() && base.at(base.size() - 1).isHighSurrogate())
            base.chop(1);
    }
    return base + suffix;
}

} // namespace

QString vexaText(VexaTable table, int code)
{
    for (const Row &row : rows(table)) {
        if (row.code == code)
            return row.text;
    }
    return QString();
}

// The comparison is exact, case included. In the file format, clip length and looping tables 0 is
// also a real row, so an unknown clip length cannot be told from "OFF".
int vexaCode(VexaTable table, const QString &text)
{
    for (const Row &row : rows(table)) {
        if (row.text == text)
            return row.code;
    }
    // For timestamps 0 stands for the camera's "1", so the fallback is 1, the code of the camera's
    // "0".
    return table == VexaTable::Timestamp ? 1 : 0;
}

// The type inside the result depends on the property: int for numbers and table codes, QString for
// names and texts. A "1080P30" for the video resolution is stored as 3, for example.
QVariant vexaPropertyValue(int propertyId, const QByteArray &value)
{
    // Cuts at the NUL before the lookup, since a text with trailing NUL bytes would match no row.
    const auto code = [&value](VexaTable table) { return vexaCode(table, QString::fromUtf8(untilNul(value))); };
    switch (propertyId) {
    case VexaPropertyBatteryLevel:
    case VexaPropertyBuzzer:
    case VexaPropertyAlert:
    case VexaPropertyTotalFileNumber:
    case VexaPropertyRecordTotal:
    case VexaPropertyMBytesRemaining:
        // Text that is not a number becomes 0, which looks the same as a real 0.
        return value.toInt();
    case VexaPropertyLastFileName:
        // Stored in upper case, so a case-sensitive comparison with the name as the camera spelled
        // it can fail.
        return QString::fromUtf8(untilNul(value)).toUpper();
    case VexaPropertyWifiCryptoKey:
    case VexaPropertyWifiSsid:
    case VexaPropertyFirmwareVersion:
        return QString::fromUtf8(untilNul(value));
    case VexaPropertyTimestampEnable:
        return code(VexaTable::Timestamp);
    case VexaPropertyFlicker:
        return code(VexaTable::LightFrequency);
    case VexaPropertyImageRes:
        return code(VexaTable::PhotoResolution);
    case VexaPropertyLoopingVideo:
        return code(VexaTable::Looping);
    case VexaPropertyTimelapse:
        return code(VexaTable::Interval);
    case VexaPropertyUiMode:
        return code(VexaTable::CameraMode);
    case VexaPropertyVideoClipTime:
        return code(VexaTable::ClipLength);
    case VexaPropertyVideoRes:
        return code(VexaTable::VideoResolution);
    default:
        // The invalid QVariant marks both unknown ids and known properties whose values are not
        // kept, such as the firmware progress ones.
        return QVariant();
    }
}

RemoteMediaTypes::CaptureMode captureModeFromVexaMode(int mode)
{
    switch (mode) {
    case VexaModeVideo:
        return RemoteMediaTypes::CaptureModeVideo;
    case VexaModeCamera:
        return RemoteMediaTypes::CaptureModePhoto;
    default:
        return RemoteMediaTypes::CaptureModeInvalid;
    }
}

// Returns 0, which is no row of the mode table, for capture modes without a counterpart;
// vexaText() then gives an empty text.
int vexaCameraModeFromCaptureMode(RemoteMediaTypes::CaptureMode mode)
{
    switch (mode) {
    case RemoteMediaTypes::CaptureModeVideo:
        return VexaModeVideo;
    case RemoteMediaTypes::CaptureModePhoto:
        return VexaModeCamera;
    default:
        return 0;
    }
}

MultimediaTypes::VideoConfig videoConfigFromVexaResolution(int resolution)
{
    switch (resolution) {
    case VexaVideo1440P30:
        return MultimediaTypes::VideoConfig1440P30FPS;
    case VexaVideo1080P60:
        return MultimediaTypes::VideoConfig1080P60FPS;
    case VexaVideo1080P30:
        return MultimediaTypes::VideoConfig1080P30FPS;
    case VexaVideo720P60:
        return MultimediaTypes::VideoConfig720P60FPS;
    case VexaVideo720P30:
        return MultimediaTypes::VideoConfig720P30FPS;
    default:
        return MultimediaTypes::VideoConfigInvalid;
    }
}

// Reverse of videoConfigFromVexaResolution(); 0 stands for a configuration the camera has no code
// for.
int vexaResolutionFromVideoConfig(MultimediaTypes::VideoConfig config)
{
    switch (config) {
    case MultimediaTypes::VideoConfig720P30FPS:
        return VexaVideo720P30;
    case MultimediaTypes::VideoConfig720P60FPS:
        return VexaVideo720P60;
    case MultimediaTypes::VideoConfig1080P30FPS:
        return VexaVideo1080P30;
    case MultimediaTypes::VideoConfig1080P60FPS:
        return VexaVideo1080P60;
    case MultimediaTypes::VideoConfig1440P30FPS:
        return VexaVideo1440P30;
    default:
        return 0;
    }
}

MultimediaTypes::PhotoResolution photoResolutionFromVexaResolution(int resolution)
{
    if (resolution < VexaPhoto8MP || resolution > VexaPhoto3MP)
        return MultimediaTypes::PhotoResolutionUnknown;
    // Mirrors the order: 1 (8MP) becomes 3, 2 stays 2 and 3 (3MP) becomes 1. This holds only while
    // the library's enumeration numbers 3MP, 6MP and 8MP as 1, 2 and 3.
    return static_cast<MultimediaTypes::PhotoResolution>(4 - resolution);
}

int vexaResolutionFromPhotoResolution(MultimediaTypes::PhotoResolution resolution)
{
    const int value = static_cast<int>(resolution);
    if (value < MultimediaTypes::PhotoResolution3MP || value > MultimediaTypes::PhotoResolution8MP)
        return 0;
    // The same mirroring back, under the same condition on the enumeration's values.
    return 4 - value;
}

QString vexaBaseUrl()
{
    // Has no slash at the end; vexaCameraPath() and vexaFileUrl() expect the path to bring its
    // own.
    return QStringLiteral("http://192.72.1.1");
}

QString vexaCameraPath(const QString &fileUrl)
{
    const QString base = vexaBaseUrl();
    // The character after the base must be a slash, otherwise a longer host name that merely
    // starts with the same text would pass. The size is compared first so that at() stays within
    // the string.
    if (!fileUrl.startsWith(base) || fileUrl.size() == base.size() || fileUrl.at(base.size()) != QLatin1Char('/'))
        return QString();
    return fileUrl.mid(base.size());
}

bool isAddressableVexaFileUrl(const QString &fileUrl)
{
    const QString path = vexaCameraPath(fileUrl);
    if (path.isEmpty())
        return false;
    // Decoded before splitting, so "/a/%2E%2E/b" yields a ".." segment and is refused. Only whole
    // segments count: "..a" is accepted.
    const QStringList segments = QUrl::fromPercentEncoding(path.toUtf8()).split(QLatin1Char('/'));
    return !segments.contains(QStringLiteral(".")) && !segments.contains(QStringLiteral(".."));
}

bool isDeletableVexaFileUrl(const QString &fileUrl)
{
    // A "$" may be written as "%24" in the URL, as vexaFileUrl() does, so the path is decoded
    // before the search. A URL outside the camera gives an empty path and false.
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(vexaCameraPath(fileUrl).toUtf8()));
    return !path.isEmpty() && !path.contains(QLatin1Char('$'));
}

QString vexaFileUrl(const QString &cameraPath)
{
    // Only "/" is exempt from encoding, so "/a?b.mov" becomes "/a%3Fb.mov" and a "%" in a name
    // becomes "%25". The encoded text is pure ASCII, so Latin-1 loses nothing.
    return vexaBaseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(cameraPath, QByteArrayLiteral("/")));
}

// Different camera names can end up the same, "a/b" and "a_b" for instance, so the result is not
// unique. Replacement comes before shortening and keeps the number of QChars.
QString vexaLocalFileName(const QString &cameraFileName)
{
    QString name = cameraFileName;
    for (QChar &c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    // A leading dot hides the file and "." and ".." name folders.
    for (int i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    if (name.isEmpty())
        return QStringLiteral("_");
    return shortenedName(name);
}

// A name passes when vexaLocalFileName() would leave it unchanged, so both follow the same rules,
// the length limit included.
bool isSafeLocalFileName(const QString &fileName)
{
    return !fileName.isEmpty() && vexaLocalFileName(fileName) == fileName;
}

} // namespace Communication
} // namespace Ryn
