#pragma once

#include "rynsystems_global.h"
#include "videooverlay/videooverlayitems.h"
#include "videooverlay/videooverlaytypes.h"

#include <QObject>

namespace Ryn {
namespace VideoOverlay {

// Turns the device-independent overlay items into the connected device's commands.
class RYNSYSTEMS_EXPORT CAbstractVideoOverlayLogic : public QObject
{
    Q_OBJECT

public:
    explicit CAbstractVideoOverlayLogic(QObject *parent = nullptr);
    ~CAbstractVideoOverlayLogic() override;

    // Brings the device's overlay into a known state and publishes its capabilities.
    virtual void initialize() = 0;
    // Forgets every item; both overlay storages back to their initial values.
    virtual void reset() = 0;
    // Calls between beginUpdate and endUpdate are collected and sent at endUpdate.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void drawImage(const CVideoOverlayImage &image) = 0;
    virtual void drawText(const CVideoOverlayText &text) = 0;
    virtual void setVideoOverlayEnabled(bool enabled) = 0;
    virtual void clearVideoOverlay() = 0;
    virtual void setScript(Ryn::VideoOverlayTypes::Script script) = 0;
};

// Stands in for systems without an overlay and while none is connected.
class RYNSYSTEMS_EXPORT CDefaultVideoOverlayLogic : public CAbstractVideoOverlayLogic
{
    Q_OBJECT

public:
    explicit CDefaultVideoOverlayLogic(QObject *parent = nullptr);

    void initialize() override {}
    void reset() override {}
    void beginUpdate() override {}
    void endUpdate() override {}
    void drawImage(const CVideoOverlayImage &) override {}
    void drawText(const CVideoOverlayText &) override {}
    void setVideoOverlayEnabled(bool) override {}
    void clearVideoOverlay() override {}
    void setScript(Ryn::VideoOverlayTypes::Script) override {}
};

} // namespace VideoOverlay
} // namespace Ryn
