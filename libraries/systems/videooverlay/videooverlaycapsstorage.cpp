/*
 * Stores the overlay capabilities and announces changes. Each setter hands its member, the new
 * value and the matching signal to one helper, so the rule of signalling only real changes stands
 * in a single place.
 */
#include "videooverlay/videooverlaycapsstorage.h"

namespace Ryn {
namespace VideoOverlay {

namespace {

// T is deduced from both the member and the value, so the two must have exactly the same type. The
// signal comes as a member pointer, which lets one body serve the bool and int setters.
template <typename T>
void assign(CVideoOverlayCapsStorage *storage, T &member, T value, void (CVideoOverlayCapsStorage::*signal)())
{
    if (member == value)
        return;
    // Stored before the signal, so that a directly connected slot reading the getter already sees
    // the new value.
    member = value;
    emit(storage->*signal)();
}

} // namespace

CVideoOverlayCapsStorage::CVideoOverlayCapsStorage(QObject *parent)
    : QObject(parent)
{
}

void CVideoOverlayCapsStorage::setOverlaySupported(bool supported)
{
    assign(this, m_overlaySupported, supported, &CVideoOverlayCapsStorage::overlaySupportedChanged);
}

void CVideoOverlayCapsStorage::setGraphicsSupported(bool supported)
{
    assign(this, m_graphicsSupported, supported, &CVideoOverlayCapsStorage::graphicsSupportedChanged);
}

void CVideoOverlayCapsStorage::setUnicodeTextSupported(bool supported)
{
    assign(this, m_unicodeTextSupported, supported, &CVideoOverlayCapsStorage::unicodeTextSupportedChanged);
}

void CVideoOverlayCapsStorage::setTextBackgroundColorSupported(bool supported)
{
    assign(this, m_textBackgroundColorSupported, supported,
           &CVideoOverlayCapsStorage::textBackgroundColorSupportedChanged);
}

void CVideoOverlayCapsStorage::setMaximumColumnCount(int count)
{
    assign(this, m_maximumColumnCount, count, &CVideoOverlayCapsStorage::maximumColumnCountChanged);
}

void CVideoOverlayCapsStorage::setMaximumRowCount(int count)
{
    assign(this, m_maximumRowCount, count, &CVideoOverlayCapsStorage::maximumRowCountChanged);
}

void CVideoOverlayCapsStorage::setMaximumTextLength(int length)
{
    assign(this, m_maximumTextLength, length, &CVideoOverlayCapsStorage::maximumTextLengthChanged);
}

// Goes through the setters so listeners hear of each value that really changes; a second reset in
// a row is silent.
void CVideoOverlayCapsStorage::reset()
{
    setOverlaySupported(false);
    setGraphicsSupported(false);
    setUnicodeTextSupported(false);
    setTextBackgroundColorSupported(false);
    setMaximumColumnCount(0);
    setMaximumRowCount(0);
    setMaximumTextLength(0);
}

} // namespace VideoOverlay
} // namespace Ryn
