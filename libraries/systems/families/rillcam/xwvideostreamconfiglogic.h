#pragma once

#include "multimedia/abstractvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

// The camera of the second family streams 1440p at 30 frames per second; it cannot be changed from here.
class RYNSYSTEMS_EXPORT CXWVideoStreamConfigLogic : public CAbstractVideoStreamConfigLogic
{
    Q_OBJECT

public:
    explicit CXWVideoStreamConfigLogic(QObject* parent = nullptr);

public slots:
    void queryConfig() override;
    void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config) override;
    bool supportsConfigChange() override;
    void reset() override;
};

} // namespace Multimedia
} // namespace Ryn
