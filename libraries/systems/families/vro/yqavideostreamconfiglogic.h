#pragma once

#include "multimedia/abstractvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

// The encoder of these systems always streams PAL at 25 frames per second.
class RYNSYSTEMS_EXPORT CYQAVideoStreamConfigLogic : public CAbstractVideoStreamConfigLogic
{
    Q_OBJECT

public:
    explicit CYQAVideoStreamConfigLogic(QObject* parent = nullptr);

public slots:
    void queryConfig() override;
    void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config) override;
    bool supportsConfigChange() override;
    void reset() override;
};

} // namespace Multimedia
} // namespace Ryn
