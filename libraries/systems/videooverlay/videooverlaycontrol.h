#pragma once

#include "rynsystems_global.h"
#include "videooverlay/videooverlayitems.h"
#include "videooverlay/videooverlaytypes.h"

#include <QObject>

namespace Ryn {
namespace VideoOverlay {

// Draws into the connected device's overlay: every call goes to the overlay logic in
// charge at that moment, the session's or the do-nothing default.
class RYNSYSTEMS_EXPORT CVideoOverlayControl : public QObject
{
    Q_OBJECT

public:
    CVideoOverlayControl();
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
};

} // namespace VideoOverlay
} // namespace Ryn
