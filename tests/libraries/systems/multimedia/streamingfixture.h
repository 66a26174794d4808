#pragma once

#include "gstvideosurfacesink.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "rtsptestserver.h"

#include <QAbstractVideoSurface>
#include <QVideoSurfaceFormat>

#include <atomic>

// A Qt video surface that counts what it is shown.
class CountingSurface : public QAbstractVideoSurface
{
public:
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return {QVideoFrame::Format_YUV420P};
    }
    bool present(const QVideoFrame& frame) override
    {
        if (!frame.isValid())
            return false;
        ++frames;
        lastSize = frame.size();
        return true;
    }
    int frames = 0;
    QSize lastSize;
};

// The caps the byte-stream systems announce for their depayloaded stream.
inline QByteArray byteStreamCaps()
{
    return QByteArrayLiteral("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
}

inline Gv::Simulators::RtspTestServer::Options smallStreamOptions()
{
    Gv::Simulators::RtspTestServer::Options options;
    options.width = 320;
    options.height = 240;
    options.frameRate = 30;
    options.keyFrameInterval = 15;
    return options;
}

// Points a streamer at a server the way a session would.
inline void configureStreamer(Ryn::Multimedia::CRTSPVideoStreamerLogic& streamer, const QString& url,
                              bool tcp = false)
{
    streamer.setStreamUrl(url);
    streamer.setStreamCaps(byteStreamCaps());
    streamer.setLatency(0);
    streamer.setPreferSoftwareDecoder(false);
    streamer.setTcpTransport(tcp);
    streamer.setPauseByStopping(false);
}
