#pragma once

// Stands in for a video output and keeps the size of the last frame it was shown, for suites
// that check the size a stream comes at. Header only: a suite that includes it links
// Qt5::Multimedia.

#include <QAbstractVideoSurface>
#include <QSize>
#include <QVideoFrame>

namespace GvTest {

class FrameSizeSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat>{QVideoFrame::Format_YUV420P}
                                                      : QList<QVideoFrame::PixelFormat>();
    }
    bool present(const QVideoFrame &frame) override
    {
        lastSize = frame.size();
        return true;
    }
    QSize lastSize;
};

} // namespace GvTest
