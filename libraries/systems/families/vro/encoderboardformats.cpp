/*
 * Translates between video configurations and what two kinds of encoder board send and accept:
 * names in JSON for one, pairs of numeric codes in text for the other. On the coded side the
 * firmware page has to be read first, because its major and minor numbers select the code table
 * for reading settings and for finding the codes to send. Input that cannot be matched ends as an
 * invalid configuration or a false result, not as an error. The functions share only constant
 * tables.
 */
#include "families/vro/encoderboardformats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace Ryn {
namespace Multimedia {

namespace {

using VideoConfig = MultimediaTypes::VideoConfig;

struct NamedConfig
{
    VideoConfig config;
    const char *name;
};

// Serves both directions, so each configuration and each name may appear only once. Names are
// compared exactly, including case.
const NamedConfig TavixNames[] = {
    {MultimediaTypes::VideoConfigPAL25FPS, "PAL@25fps"},
    {MultimediaTypes::VideoConfigNTSC30FPS, "NTSC@30fps"},
    {MultimediaTypes::VideoConfig720P15FPS, "720p@15fps"},
    {MultimediaTypes::VideoConfig720P25FPS, "720p@25fps"},
    {MultimediaTypes::VideoConfig720P29_97FPS, "720p@29.97fps"},
    {MultimediaTypes::VideoConfig720P30FPS, "720p@30fps"},
    {MultimediaTypes::VideoConfig1080P15FPS, "1080p@15fps"},
    {MultimediaTypes::VideoConfig1080P25FPS, "1080p@25fps"},
    {MultimediaTypes::VideoConfig1080P29_97FPS, "1080p@29.97fps"},
    {MultimediaTypes::VideoConfig1080P30FPS, "1080p@30fps"},
};

// The CGI board's (frame-rate, image-size) codes; they differ between firmware versions.
struct CodedConfig
{
    VideoConfig config;
    int frameRate;
    int imageSize;
};

const CodedConfig CodesUpTo427[] = {
    {MultimediaTypes::VideoConfig720P15FPS, 3, 6},
    {MultimediaTypes::VideoConfig720P30FPS, 0, 6},
    {MultimediaTypes::VideoConfig1080P15FPS, 3, 9},
    {MultimediaTypes::VideoConfig1080P30FPS, 0, 9},
};
// The same configuration needs other numbers here: 1080p at 30 fps is (10, 8), where the table
// above has (0, 9).
const CodedConfig Codes428[] = {
    {MultimediaTypes::VideoConfig720P15FPS, 11, 6},
    {MultimediaTypes::VideoConfig720P30FPS, 10, 6},
    {MultimediaTypes::VideoConfig1080P15FPS, 11, 8},
    {MultimediaTypes::VideoConfig1080P30FPS, 10, 8},
};
// Differs from the 4.28 table only in the 1080p image size, 9 instead of 8.
const CodedConfig Codes429[] = {
    {MultimediaTypes::VideoConfig720P15FPS, 11, 6},
    {MultimediaTypes::VideoConfig720P30FPS, 10, 6},
    {MultimediaTypes::VideoConfig1080P15FPS, 11, 9},
    {MultimediaTypes::VideoConfig1080P30FPS, 10, 9},
};

// The code table of the firmware; null for a firmware the board's codes are not known of.
const CodedConfig *codeTable(int major, int minor)
{
    if (major != 4)
        return nullptr;
    if (minor >= 24 && minor <= 27)
        return CodesUpTo427;
    if (minor == 28)
        return Codes428;
    if (minor == 29)
        return Codes429;
    return nullptr;
}

// The lookups get a bare pointer from codeTable and rely on this count, so each code table must
// have exactly this many rows; a shorter one would be read past its end.
constexpr int CodeTableSize = 4;

const QByteArray FirmwareStart = QByteArrayLiteral("SYS_VER = \"");
const QByteArray FirmwareEnd = QByteArrayLiteral("\";");

} // namespace

QString tavixConfigName(VideoConfig config)
{
    for (const NamedConfig &named : TavixNames) {
        if (named.config == config)
            return QString::fromLatin1(named.name);
    }
    // A null string tells the caller that the configuration has no name on this board.
    return QString();
}

VideoConfig tavixConfigFromName(const QString &name)
{
    for (const NamedConfig &named : TavixNames) {
        if (name == QLatin1String(named.name))
            return named.config;
    }
    return MultimediaTypes::VideoConfigInvalid;
}

// Valid means only that the body parsed as JSON. Keys that are absent or not strings leave their
// fields empty, and a document that is no object behaves like an empty one.
TavixVersionInfo readTavixVersion(const QByteArray &body)
{
    TavixVersionInfo info;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return info;
    info.valid = true;
    const QJsonObject object = document.object();
    info.platform = object.value(QStringLiteral("platform")).toString();
    info.platformVersion = object.value(QStringLiteral("platform_version")).toString();
    info.apiRevision = object.value(QStringLiteral("api_revision")).toString();
    // Looks for the string "1"; a number 1 in the array does not count.
    info.supportsApiVersion1 =
        object.value(QStringLiteral("supported_api_versions")).toArray().contains(QJsonValue(QStringLiteral("1")));
    return info;
}

// Needs no parse check: broken JSON gives an empty object, thus an empty name, which matches no
// row and returns the invalid configuration.
VideoConfig readTavixSettings(const QByteArray &body)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    return tavixConfigFromName(object.value(QStringLiteral("current_config")).toString());
}

// Builds a compact object with one key, for example {"new_config":"720p@25fps"}. The configuration
// should be one that tavixConfigName knows, since the name is inserted unchecked.
QByteArray tavixSettingsBody(VideoConfig config)
{
    QJsonObject object;
    object.insert(QStringLiteral("new_config"), tavixConfigName(config));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Cuts the version text from between the two markers and then tries to split it. SYS_VER =
// "4.28-x"; gives the text 4.28-x, major 4 and minor 28.
YQBFirmware readYQBFirmware(const QByteArray &page)
{
    YQBFirmware firmware;
    const int start = page.indexOf(FirmwareStart);
    if (start < 0)
        return firmware;
    const int from = start + FirmwareStart.size();
    const int end = page.indexOf(FirmwareEnd, from);
    if (end < 0)
        return firmware;
    // Set before the numbers are parsed: a text without a dash, or without exactly two parts
    // before it, still counts as found and keeps its text, while major and minor stay as
    // initialised.
    firmware.found = true;
    firmware.text = QString::fromLatin1(page.mid(from, end - from));
    const int dash = firmware.text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return firmware;
    const QStringList pieces = firmware.text.left(dash).split(QLatin1Char('.'));
    if (pieces.size() != 2)
        return firmware;
    // A piece that is not a number reads as 0.
    firmware.major = pieces.at(0).toInt(nullptr, 10);
    firmware.minor = pieces.at(1).toInt(nullptr, 10);
    return firmware;
}

// Must accept the same versions as codeTable, or a change would be offered for which no codes are
// found.
bool yqbSupportsConfigChange(int major, int minor)
{
    return major == 4 && minor >= 24 && minor <= 29;
}

// Writes both outputs together and only on a match; on false they keep the caller's values. Both
// pointers must be valid.
bool yqbConfigCodes(VideoConfig config, int major, int minor, int *frameRate, int *imageSize)
{
    const CodedConfig *table = codeTable(major, minor);
    if (!table)
        return false;
    for (int i = 0; i < CodeTableSize; ++i) {
        if (table[i].config == config) {
            *frameRate = table[i].frameRate;
            *imageSize = table[i].imageSize;
            return true;
        }
    }
    return false;
}

// Reverse of yqbConfigCodes, and it needs the same firmware numbers: (11, 8) is 1080p at 15 fps on
// 4.28 but matches nothing on 4.29.
VideoConfig yqbConfigFromCodes(int frameRate, int imageSize, int major, int minor)
{
    const CodedConfig *table = codeTable(major, minor);
    if (!table)
        return MultimediaTypes::VideoConfigInvalid;
    for (int i = 0; i < CodeTableSize; ++i) {
        if (table[i].frameRate == frameRate && table[i].imageSize == imageSize)
            return table[i].config;
    }
    return MultimediaTypes::VideoConfigInvalid;
}

// Splits the page at semicolons and collects the two codes in whichever order they come. With
// firmware 4.29, "FRAMERATE0=10; IMGSIZE0=6" gives 720p at 30 fps. If either key is missing, the
// result is the invalid configuration.
VideoConfig readYQBSettings(const QByteArray &page, int major, int minor)
{
    bool frameRateKnown = false;
    bool imageSizeKnown = false;
    int frameRate = -1;
    int imageSize = -1;
    const QList<QByteArray> pieces = page.split(';');
    for (const QByteArray &rawPiece : pieces) {
        const QByteArray piece = rawPiece.trimmed();
        const int equals = piece.indexOf('=');
        if (equals < 0)
            continue;
        // The key is taken as it stands: "IMGSIZE0 " is another key.
        const QByteArray key = piece.left(equals);
        const int value = piece.mid(equals + 1).trimmed().toInt(nullptr, 10);
        if (key == "IMGSIZE0") {
            imageSize = value;
            imageSizeKnown = true;
        } else if (key == "FRAMERATE0") {
            frameRate = value;
            frameRateKnown = true;
        }
        // Tested after each piece, so the first complete pair decides and the rest of the page is
        // ignored. A key repeated before that overwrites its earlier value.
        if (frameRateKnown && imageSizeKnown)
            return yqbConfigFromCodes(frameRate, imageSize, major, minor);
    }
    return MultimediaTypes::VideoConfigInvalid;
}

// Both codes must come from yqbConfigCodes for the board's own firmware, as nothing is checked
// here. They are plain integers, so the form body needs no escaping; codes 10 and 9 give
// FrameRate0=10&ImgSize0=9.
QByteArray yqbSettingsBody(int frameRate, int imageSize)
{
    return QStringLiteral("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=%1&ImgSize0=%2&CodecType0=2&FwModId=0"
                          "&FwCgiVer=0x0001")
        .arg(frameRate)
        .arg(imageSize)
        .toUtf8();
}

} // namespace Multimedia
} // namespace Ryn
