#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QString>

// What the encoder boards of the later camera types say, and what they are told, as plain
// functions of the bytes: the JSON board of the YQB2 and Burrowhelm systems and the CGI board of
// the YQB systems. Every reader takes whatever a board sends.

namespace Ryn {
namespace Multimedia {

// The JSON board's name of a configuration ("720p@30fps"); empty for one it has no name for.
RYNSYSTEMS_EXPORT QString tavixConfigName(MultimediaTypes::VideoConfig config);
// Case-exact; any other text is VideoConfigInvalid.
RYNSYSTEMS_EXPORT MultimediaTypes::VideoConfig tavixConfigFromName(const QString &name);

// The JSON board's version reply.
struct TavixVersionInfo
{
    bool valid = false; // the reply is a JSON document
    QString platform;
    QString platformVersion;
    QString apiRevision;
    // "supported_api_versions" holds the text "1" (a number does not count).
    bool supportsApiVersion1 = false;
};
RYNSYSTEMS_EXPORT TavixVersionInfo readTavixVersion(const QByteArray &body);
// "current_config" of the settings reply; VideoConfigInvalid for anything else.
RYNSYSTEMS_EXPORT MultimediaTypes::VideoConfig readTavixSettings(const QByteArray &body);
// The compact body that asks for config: {"new_config":NAME}.
RYNSYSTEMS_EXPORT QByteArray tavixSettingsBody(MultimediaTypes::VideoConfig config);

// The CGI board's firmware version, from its SYS_VER line.
struct YQBFirmware
{
    bool found = false; // both markers were there
    QString text;       // what stands between them
    int major = 0;
    int minor = 0;
};
RYNSYSTEMS_EXPORT YQBFirmware readYQBFirmware(const QByteArray &page);
// Changes are possible with firmware 4.24 to 4.29 only.
RYNSYSTEMS_EXPORT bool yqbSupportsConfigChange(int major, int minor);
// The board's frame-rate and image-size codes of config under the firmware; false when it has none.
RYNSYSTEMS_EXPORT bool yqbConfigCodes(MultimediaTypes::VideoConfig config, int major, int minor, int *frameRate,
                                      int *imageSize);
RYNSYSTEMS_EXPORT MultimediaTypes::VideoConfig yqbConfigFromCodes(int frameRate, int imageSize, int major, int minor);
// The configuration the settings page ("FRAMERATE0=10;IMGSIZE0=6;...") reports under the firmware.
RYNSYSTEMS_EXPORT MultimediaTypes::VideoConfig readYQBSettings(const QByteArray &page, int major, int minor);
// The settings form that sets the codes.
RYNSYSTEMS_EXPORT QByteArray yqbSettingsBody(int frameRate, int imageSize);

} // namespace Multimedia
} // namespace Ryn
