/*
 * Supplies the board-specific half of CEncoderStreamConfigLogic: which URLs to call, how to read
 * the replies and which configurations can be written. The request methods only start a transfer,
 * and the matching read methods turn a reply body into a result. The version reply sets
 * m_supportsConfigChange, which supportsConfigChange() reports until the next version reply or
 * reset().
 */
#include "families/vro/tavixvideostreamconfiglogic.h"

#include "core/librarylog.h"
#include "families/vro/encoderboardformats.h"

namespace Ryn {
namespace Multimedia {

namespace {

const QString BoardAddress = QStringLiteral("192.168.16.254");
const QString VersionUrl = QStringLiteral("http://%1:5002/api/version");
// Reading and writing the settings share this URL and differ only in the verb, GET against PUT.
const QString SettingsUrl = QStringLiteral("http://%1:5002/api/1/videostream/settings");

} // namespace

CTavixVideoStreamConfigLogic::CTavixVideoStreamConfigLogic(CRTSPVideoStreamerLogic *streamerLogic, QObject *parent)
    : CEncoderStreamConfigLogic(streamerLogic, RestartDelayMs, parent)
{
}

bool CTavixVideoStreamConfigLogic::supportsConfigChange()
{
    return m_supportsConfigChange;
}

void CTavixVideoStreamConfigLogic::reset()
{
    CEncoderStreamConfigLogic::reset();
    m_supportsConfigChange = false;
}

void CTavixVideoStreamConfigLogic::requestBoardInfo()
{
    get(VersionUrl.arg(BoardAddress));
}

bool CTavixVideoStreamConfigLogic::readBoardInfo(const QByteArray &body)
{
    const TavixVersionInfo info = readTavixVersion(body);
    if (!info.valid) {
        logInfo(QStringLiteral("Failed to parse reply from encoding board."));
    } else {
        logInfo(QStringLiteral("Firmware info:"),
                {QVariant(QStringLiteral("Platform: ") + info.platform),
                 QVariant(QStringLiteral("Platform version: ") + info.platformVersion),
                 QVariant(QStringLiteral("API revision:") + info.apiRevision)});
    }
    // An unparsable reply does not return early. The flag is overwritten by each reply, so a true
    // from an earlier one does not outlast a later one without version 1.
    m_supportsConfigChange = info.supportsApiVersion1;
    if (!m_supportsConfigChange)
        logInfo(QStringLiteral("Encoding board does not support API version 1."));
    return m_supportsConfigChange;
}

void CTavixVideoStreamConfigLogic::requestSettings()
{
    get(SettingsUrl.arg(BoardAddress));
}

MultimediaTypes::VideoConfig CTavixVideoStreamConfigLogic::readSettings(const QByteArray &body) const
{
    return readTavixSettings(body);
}

bool CTavixVideoStreamConfigLogic::canWrite(MultimediaTypes::VideoConfig config) const
{
    // An empty name means there is no form to send the configuration in, so it counts as not
    // writable.
    return !tavixConfigName(config).isEmpty();
}

void CTavixVideoStreamConfigLogic::requestWrite(MultimediaTypes::VideoConfig config)
{
    put(SettingsUrl.arg(BoardAddress), tavixSettingsBody(config), QByteArrayLiteral("application/json"));
}

} // namespace Multimedia
} // namespace Ryn
