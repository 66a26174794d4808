#pragma once

#include "multimedia/encoderstreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

// The stream configuration of the YQB2 and Burrowhelm systems, read and changed through the
// JSON interface of their encoder board (192.168.16.254, port 5002). A board whose version
// reply does not list API version "1" cannot be read: the query fails.
class RYNSYSTEMS_EXPORT CTavixVideoStreamConfigLogic : public CEncoderStreamConfigLogic
{
    Q_OBJECT

public:
    // The board needs this long before its stream is back after a change.
    static constexpr int RestartDelayMs = 10000;

    explicit CTavixVideoStreamConfigLogic(CRTSPVideoStreamerLogic *streamerLogic, QObject *parent = nullptr);

public slots:
    bool supportsConfigChange() override;
    void reset() override;

protected:
    void requestBoardInfo() override;
    bool readBoardInfo(const QByteArray &body) override;
    void requestSettings() override;
    MultimediaTypes::VideoConfig readSettings(const QByteArray &body) const override;
    bool canWrite(MultimediaTypes::VideoConfig config) const override;
    void requestWrite(MultimediaTypes::VideoConfig config) override;

private:
    bool m_supportsConfigChange = false;
};

} // namespace Multimedia
} // namespace Ryn
