#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace Gv {
namespace Simulators {

// Makes the small but real media files the simulated camera "records": JPEG photos and
// thumbnails, and H.264 MP4 videos, each from a GStreamer test picture. The seed picks the
// picture, so files made with different seeds differ. Runs synchronously on the caller's thread.
class CameraMedia
{
public:
    struct Sizes
    {
        QSize photo{640, 480};
        QSize thumbnail{160, 120};
        QSize video{320, 240};
        int videoSeconds = 2;
        int videoFrameRate = 15;
        // Photos and videos padded to at least this many bytes (JPEG: after its end marker,
        // MP4: a trailing "free" box), so that a card can hold large files cheaply.
        qint64 minimumFileBytes = 0;
        // Videos whose track headers carry this rotation (0, 90, 180 or 270 degrees) in their
        // display matrix, as a camera held sideways writes them.
        int videoRotation = 0;
    };

    CameraMedia();
    explicit CameraMedia(const Sizes &sizes);

    // Lets the idle streaming threads of the media pipelines end before it returns.
    ~CameraMedia();

    CameraMedia(const CameraMedia &) = delete;
    CameraMedia &operator=(const CameraMedia &) = delete;

    // Empty with a message on failure.
    QByteArray photo(int seed, QString *errorMessage = nullptr);
    QByteArray thumbnail(int seed, QString *errorMessage = nullptr);
    QByteArray video(int seed, QString *errorMessage = nullptr);

    const Sizes &sizes() const { return m_sizes; }

    // The rotation of the first track header's display matrix: 0, 90, 180, 270, or -1 when
    // the file has no track header or another matrix.
    static int videoRotation(const QByteArray &mp4);

private:
    QByteArray run(const QString &launchLine, QString *errorMessage);

    Sizes m_sizes;
    QTemporaryDir m_workDir;
    int m_runs = 0;
};

} // namespace Simulators
} // namespace Gv
