#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QAbstractVideoSurface>
#include <QList>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

namespace GvVideoTest {

// A surface that accepts planar 4:2:0 and records what the sink does to it, and on which thread.
class RecordingSurface : public QAbstractVideoSurface
{
    Q_OBJECT

public:
    explicit RecordingSurface(QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType type = QAbstractVideoBuffer::NoHandle) const override;
    bool start(const QVideoSurfaceFormat &format) override;
    void stop() override;
    bool present(const QVideoFrame &frame) override;

    int starts = 0;
    int stops = 0;
    int presents = 0;
    QVideoSurfaceFormat lastStartFormat;
    QVideoFrame lastFrame;
    // Set when a call arrived on another thread than the surface's own.
    bool wrongThread = false;
    // When set, each presented frame is mapped and its first luma byte read, as a renderer would.
    bool mapFrames = false;
    int mapFailures = 0;
};

// A pipeline built from a launch line, torn down on destruction.
class Pipeline
{
public:
    explicit Pipeline(const char *launchLine);
    ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    bool isValid() const { return m_pipeline != nullptr; }
    GstElement *element() const { return m_pipeline; }
    // The appsink named "sink".
    GstAppSink *appSink() const;
    bool play();
    void stop();
    // Waits on the bus for an error or the end of the stream; true on end of stream.
    bool waitForEndOfStream(int timeoutMs);
    QString errorText() const { return m_error; }

private:
    GstElement *m_pipeline = nullptr;
    QString m_error;
};

} // namespace GvVideoTest
