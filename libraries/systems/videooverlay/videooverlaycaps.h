#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {
namespace VideoOverlay {

class CVideoOverlayCapsStorage;

// What the connected device's overlay can do, read from the overlay capabilities storage;
// its change signals arrive from the event loop.
class RYNSYSTEMS_EXPORT CVideoOverlayCaps : public QObject
{
    Q_OBJECT

public:
    explicit CVideoOverlayCaps(CVideoOverlayCapsStorage *capsStorage);
    ~CVideoOverlayCaps() override;

    bool overlaySupported() const;
    bool graphicsSupported() const;
    bool unicodeTextSupported() const;
    bool textBackgroundColorSupported() const;
    int maximumColumnCount() const;
    int maximumRowCount() const;
    int maximumTextLength() const;

signals:
    void overlaySupportedChanged();
    void graphicsSupportedChanged();
    void unicodeTextSupportedChanged();
    void textBackgroundColorSupportedChanged();
    void maximumColumnCountChanged();
    void maximumRowCountChanged();
    void maximumTextLengthChanged();

private:
    CVideoOverlayCapsStorage *storage() const { return m_storage; }

    CVideoOverlayCapsStorage *m_storage;
};

} // namespace VideoOverlay
} // namespace Ryn
