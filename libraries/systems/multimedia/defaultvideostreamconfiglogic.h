#pragma once

#include "multimedia/abstractvideostreamconfiglogic.h"

namespace Ryn {
namespace Multimedia {

// Stands in while no system is connected: it knows no configuration and changes none.
class RYNSYSTEMS_EXPORT CDefaultVideoStreamConfigLogic : public CAbstractVideoStreamConfigLogic
{
    Q_OBJECT

public:
    explicit CDefaultVideoStreamConfigLogic(QObject* parent = nullptr);

public slots:
    void queryConfig() override;
    void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config) override;
    bool supportsConfigChange() override;
    void reset() override;
};

} // namespace Multimedia
} // namespace Ryn
