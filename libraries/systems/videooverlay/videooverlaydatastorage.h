#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {
namespace VideoOverlay {

// Whether the connected device shows its overlay; written by the overlay logic.
class RYNSYSTEMS_EXPORT CVideoOverlayDataStorage : public QObject
{
    Q_OBJECT

public:
    explicit CVideoOverlayDataStorage(QObject *parent = nullptr);

    bool videoOverlayEnabled() const { return m_videoOverlayEnabled; }
    void setVideoOverlayEnabled(bool enabled);
    void reset();

signals:
    void videoOverlayEnabledChanged();

private:
    bool m_videoOverlayEnabled = false;
};

} // namespace VideoOverlay
} // namespace Ryn
