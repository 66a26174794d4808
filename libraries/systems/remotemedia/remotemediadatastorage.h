#pragma once

#include "multimedia/multimediatypes.h"
#include "remotemedia/remotefileinfo.h"
#include "remotemedia/remotemediatypes.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QVector>

#include <memory>

namespace Ryn {
namespace Multimedia {

class CAbstractMediaDownload;

// State of the camera-side media of the connected system. Logics write it, the remote
// media facades read it. Setters signal only a change, except the file list, which
// signals every time it is set.
class RYNSYSTEMS_EXPORT CRemoteMediaDataStorage : public QObject
{
    Q_OBJECT

public:
    explicit CRemoteMediaDataStorage(QObject *parent = nullptr);
    ~CRemoteMediaDataStorage() override;

    QVector<CRemoteFileInfo> remoteFiles() const { return m_remoteFiles; }
    void setRemoteFiles(const QVector<CRemoteFileInfo> &files);

    // Only another download object counts as a change, not another owner block of the same one.
    std::shared_ptr<CAbstractMediaDownload> activeDownload() const { return m_activeDownload; }
    void setActiveDownload(const std::shared_ptr<CAbstractMediaDownload> &download);

    // Remaining camera storage in bytes.
    qint64 availableSize() const { return m_availableSize; }
    void setAvailableSize(qint64 bytes);

    // Milliseconds.
    int availableVideoRecordingTime() const { return m_availableVideoRecordingTime; }
    void setAvailableVideoRecordingTime(int milliseconds);
    int videoRecordingTime() const { return m_videoRecordingTime; }
    void setVideoRecordingTime(int milliseconds);

    RemoteMediaTypes::MediaStorageState mediaStorageState() const { return m_mediaStorageState; }
    void setMediaStorageState(RemoteMediaTypes::MediaStorageState state);
    RemoteMediaTypes::FileListState fileListState() const { return m_fileListState; }
    void setFileListState(RemoteMediaTypes::FileListState state);
    RemoteMediaTypes::CaptureState captureState() const { return m_captureState; }
    void setCaptureState(RemoteMediaTypes::CaptureState state);
    RemoteMediaTypes::CaptureMode captureMode() const { return m_captureMode; }
    void setCaptureMode(RemoteMediaTypes::CaptureMode mode);
    MultimediaTypes::VideoConfig videoCaptureConfig() const { return m_videoCaptureConfig; }
    void setVideoCaptureConfig(MultimediaTypes::VideoConfig config);
    MultimediaTypes::PhotoResolution photoCaptureResolution() const { return m_photoCaptureResolution; }
    void setPhotoCaptureResolution(MultimediaTypes::PhotoResolution resolution);

    // Back to the state of no connected system; runs when the session goes offline.
    void reset();

signals:
    void remoteFilesChanged();
    void activeDownloadChanged();
    void availableSizeChanged();
    void availableVideoRecordingTimeChanged();
    void videoRecordingTimeChanged();
    void mediaStorageStateChanged();
    void fileListStateChanged();
    void captureStateChanged();
    void captureModeChanged();
    void videoCaptureConfigChanged();
    void photoCaptureResolutionChanged();

private:
    QVector<CRemoteFileInfo> m_remoteFiles;
    std::shared_ptr<CAbstractMediaDownload> m_activeDownload;
    qint64 m_availableSize = 0;
    int m_availableVideoRecordingTime = 0;
    int m_videoRecordingTime = 0;
    RemoteMediaTypes::MediaStorageState m_mediaStorageState = RemoteMediaTypes::MediaStorageNotAvailable;
    RemoteMediaTypes::FileListState m_fileListState = RemoteMediaTypes::FileListStateReady;
    RemoteMediaTypes::CaptureState m_captureState = RemoteMediaTypes::CaptureStopped;
    RemoteMediaTypes::CaptureMode m_captureMode = RemoteMediaTypes::CaptureModeInvalid;
    MultimediaTypes::VideoConfig m_videoCaptureConfig = MultimediaTypes::VideoConfigInvalid;
    MultimediaTypes::PhotoResolution m_photoCaptureResolution = MultimediaTypes::PhotoResolutionUnknown;
};

} // namespace Multimedia
} // namespace Ryn
