#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {
namespace Multimedia {

// Reads, and where the encoder allows it changes, the video configuration that
// the connected system streams. One per connected system.
class RYNSYSTEMS_EXPORT CAbstractVideoStreamConfigLogic : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractVideoStreamConfigLogic(QObject* parent = nullptr);
    ~CAbstractVideoStreamConfigLogic() override;

    MultimediaTypes::VideoConfig activeConfig() const;
    bool configChangeInProgress() const;

public slots:
    // Success sets the active configuration and emits configQuerySucceeded, failure errorOccurred.
    virtual void queryConfig() = 0;
    virtual void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config) = 0;
    virtual bool supportsConfigChange() = 0;
    // Back to no configuration and no change in progress; called when the connection ends.
    virtual void reset() = 0;

signals:
    void errorOccurred(Ryn::MultimediaTypes::StreamConfigError errorCode);
    void configQuerySucceeded();
    void activeConfigChanged();
    void configChangeInProgressChanged();

protected:
    void setActiveConfig(MultimediaTypes::VideoConfig config);
    void setConfigChangeInProgress(bool inProgress);

private:
    MultimediaTypes::VideoConfig m_activeConfig = MultimediaTypes::VideoConfigInvalid;
    bool m_configChangeInProgress = false;
};

} // namespace Multimedia
} // namespace Ryn
