#pragma once

#include "multimedia/multimediatypes.h"
#include "remotemedia/remotemediatypes.h"

#include <QObject>

namespace Ryn {
namespace Multimedia {
class CRemoteMediaCapture;
class CRemoteMediaStorage;
} // namespace Multimedia
} // namespace Ryn

// QML views of the systems library's camera media facades: the capture and storage state of a
// camera that records on its own card. Each forwards every call and change signal to the facade
// it wraps (not owned) and keeps nothing of its own. Recording times are milliseconds.

class CQmlRemoteMediaCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::RemoteMediaTypes::CaptureState captureState READ captureState NOTIFY captureStateChanged)
    Q_PROPERTY(Ryn::RemoteMediaTypes::CaptureMode captureMode READ captureMode NOTIFY captureModeChanged)
    Q_PROPERTY(int videoRecordingTime READ videoRecordingTime NOTIFY videoRecordingTimeChanged)
    Q_PROPERTY(Ryn::MultimediaTypes::VideoConfig videoCaptureConfig READ videoCaptureConfig
                   WRITE setVideoCaptureConfig NOTIFY videoCaptureConfigChanged)
    Q_PROPERTY(bool configChangeInProgress READ configChangeInProgress NOTIFY configChangeInProgressChanged)

public:
    explicit CQmlRemoteMediaCapture(Ryn::Multimedia::CRemoteMediaCapture *facade);

    Ryn::RemoteMediaTypes::CaptureState captureState() const;
    Ryn::RemoteMediaTypes::CaptureMode captureMode() const;
    Ryn::RemoteMediaTypes::RecordingTime videoRecordingTime() const;
    Ryn::MultimediaTypes::VideoConfig videoCaptureConfig() const;
    void setVideoCaptureConfig(Ryn::MultimediaTypes::VideoConfig config);
    bool configChangeInProgress() const;

signals:
    void captureStateChanged();
    void captureModeChanged();
    void videoRecordingTimeChanged();
    void videoCaptureConfigChanged();
    void configChangeInProgressChanged();

private:
    Ryn::Multimedia::CRemoteMediaCapture *m_facade;
};

class CQmlRemoteMediaStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::RemoteMediaTypes::MediaStorageState storageState READ storageState NOTIFY storageStateChanged)
    Q_PROPERTY(Ryn::RemoteMediaTypes::FileListState fileListState READ fileListState NOTIFY fileListStateChanged)
    Q_PROPERTY(int remainingVideoRecordingTime READ remainingVideoRecordingTime
                   NOTIFY remainingVideoRecordingTimeChanged)
    Q_PROPERTY(qlonglong remainingSize READ remainingSize NOTIFY remainingSizeChanged)
    // The card takes photos and videos: ready or almost full.
    Q_PROPERTY(bool storageReady READ storageReady NOTIFY storageStateChanged)
    // Files on the card as last listed (requestFileList); 0 while a list is being read.
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileListChanged)

public:
    explicit CQmlRemoteMediaStorage(Ryn::Multimedia::CRemoteMediaStorage *facade);

    Ryn::RemoteMediaTypes::MediaStorageState storageState() const;
    Ryn::RemoteMediaTypes::FileListState fileListState() const;
    Ryn::RemoteMediaTypes::RecordingTime remainingVideoRecordingTime() const;
    qlonglong remainingSize() const;
    bool storageReady() const;
    int fileCount() const;

    Q_INVOKABLE void requestFileList();

signals:
    void storageStateChanged();
    void remainingSizeChanged();
    void remainingVideoRecordingTimeChanged();
    void fileListStateChanged();
    void fileListChanged();

private:
    Ryn::Multimedia::CRemoteMediaStorage *m_facade;
};

// The "remoteMedia" context property.
class CRemoteMediaQmlNamespaceObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *capture READ capture CONSTANT)
    Q_PROPERTY(QObject *storage READ storage CONSTANT)

public:
    // Needs an initialized systems library.
    CRemoteMediaQmlNamespaceObject();
    ~CRemoteMediaQmlNamespaceObject() override;

    QObject *capture() const;
    QObject *storage() const;

private:
    CQmlRemoteMediaCapture *m_capture;
    CQmlRemoteMediaStorage *m_storage;
};
