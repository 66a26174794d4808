/*
 * Holds the overlay capabilities as plain values with one argument-free change signal for each.
 * The overlay logic writes through the setters, and readers such as CVideoOverlayCaps connect to
 * the signals and fetch the value with the getter. Nothing here locks, so reading and writing from
 * different threads needs care by the callers.
 */
#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {
namespace VideoOverlay {

// What the connected device's overlay can do; written by the overlay logic. Setters
// signal only a change.
class RYNSYSTEMS_EXPORT CVideoOverlayCapsStorage : public QObject
{
    Q_OBJECT

public:
    explicit CVideoOverlayCapsStorage(QObject *parent = nullptr);

    bool overlaySupported() const { return m_overlaySupported; }
    void setOverlaySupported(bool supported);
    bool graphicsSupported() const { return m_graphicsSupported; }
    void setGraphicsSupported(bool supported);
    bool unicodeTextSupported() const { return m_unicodeTextSupported; }
    void setUnicodeTextSupported(bool supported);
    bool textBackgroundColorSupported() const { return m_textBackgroundColorSupported; }
    void setTextBackgroundColorSupported(bool supported);
    int maximumColumnCount() const { return m_maximumColumnCount; }
    void setMaximumColumnCount(int count);
    int maximumRowCount() const { return m_maximumRowCount; }
    void setMaximumRowCount(int count);
    int maximumTextLength() const { return m_maximumTextLength; }
    void setMaximumTextLength(int length);

    // Returns to the same values the members start with; a new member needs its default in both
    // places.
    void reset();

signals:
    // The signals carry no value: a receiver calls the getter and gets whatever is stored by then.
    void overlaySupportedChanged();
    void graphicsSupportedChanged();
    void unicodeTextSupportedChanged();
    void textBackgroundColorSupportedChanged();
    void maximumColumnCountChanged();
    void maximumRowCountChanged();
    void maximumTextLengthChanged();

private:
    bool m_overlaySupported = false;
    bool m_graphicsSupported = false;
    bool m_unicodeTextSupported = false;
    bool m_textBackgroundColorSupported = false;
    int m_maximumColumnCount = 0;
    int m_maximumRowCount = 0;
    int m_maximumTextLength = 0;
};

} // namespace VideoOverlay
} // namespace Ryn
