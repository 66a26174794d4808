#pragma once

#include "multimedia/multimediatypes.h"
#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {

class ILogicProvider;

namespace Multimedia {

class CAbstractVideoStreamConfigLogic;

// The connected system's stream configuration, for the program: every call goes to the
// stream configuration logic in charge, the session's or the default; its signals arrive
// from the event loop.
class RYNSYSTEMS_EXPORT CVideoStreamConfig : public QObject
{
    Q_OBJECT

public:
    // Every call asks the provider for the logic in charge at that moment.
    explicit CVideoStreamConfig(ILogicProvider *logics);
    ~CVideoStreamConfig() override;

    bool configChangeInProgress() const;
    bool supportsConfigChange() const;
    MultimediaTypes::VideoConfig activeConfig() const;
    MultimediaTypes::VideoResolution activeResolution() const;
    void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config);
    // Switches between 720P and 1080P at the active frame rate; anything else asks for the
    // active configuration, which the logic ignores.
    void changeActiveResolution(Ryn::MultimediaTypes::VideoResolution resolution);

    // Connects the logic in charge now and has listeners re-read every value; the library
    // calls it whenever the logic changes.
    void bindStreamConfigLogic();

    static MultimediaTypes::VideoResolution resolutionOf(MultimediaTypes::VideoConfig config);
    static MultimediaTypes::VideoConfig configForResolution(MultimediaTypes::VideoResolution resolution,
                                                            MultimediaTypes::VideoConfig activeConfig);

signals:
    void errorOccurred(Ryn::MultimediaTypes::StreamConfigError errorCode);
    void configChangeInProgressChanged();
    void activeConfigChanged();
    void supportsConfigChangeChanged();

private:
    CAbstractVideoStreamConfigLogic *logic() const;

    ILogicProvider *m_logics;
};

} // namespace Multimedia
} // namespace Ryn
