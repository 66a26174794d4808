#pragma once

#include "rynsystems_global.h"
#include "videooverlay/videooverlayitems.h"
#include "videooverlay/videooverlaytypes.h"

#include <QObject>

namespace Ryn {

class ILogicProvider;

namespace VideoOverlay {

class CAbstractVideoOverlayLogic;
class CVideoOverlayDataStorage;

// Draws into the connected device's overlay: every call goes to the overlay logic in
// charge at that moment, the session's or the do-nothing default.
class RYNSYSTEMS_EXPORT CVideoOverlayControl : public QObject
{
    Q_OBJECT

public:
    // Every call asks the provider for the overlay logic in charge at that moment.
    CVideoOverlayControl(ILogicProvider *logics, CVideoOverlayDataStorage *dataStorage);
    ~CVideoOverlayControl() override;

    void beginUpdate();
    void endUpdate();
    // The item is known by the address of the object passed in.
    void drawImage(const CVideoOverlayImage &image);
    void drawText(const CVideoOverlayText &text);
    void setVideoOverlayEnabled(bool enabled);
    void clearVideoOverlay();
    void setScript(Ryn::VideoOverlayTypes::Script script);

    bool videoOverlayEnabled() const;

signals:
    void videoOverlayEnabledChanged();

private:
    CAbstractVideoOverlayLogic *logic() const;

    ILogicProvider *m_logics;
    CVideoOverlayDataStorage *m_storage;
};

} // namespace VideoOverlay
} // namespace Ryn
