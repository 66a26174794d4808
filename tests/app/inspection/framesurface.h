#pragma once

#include <QAbstractVideoSurface>
#include <QVideoFrame>

// Stands in for the screen's video output and counts the frames it is shown.
class FrameSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return {QVideoFrame::Format_YUV420P};
    }
    bool present(const QVideoFrame &frame) override
    {
        if (frame.isValid())
            ++frames;
        return frame.isValid();
    }
    int frames = 0;
};
