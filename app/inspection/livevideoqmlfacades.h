/*
 * Lets QML watch and steer live video through three QObject views, one for the streamer, one for
 * the recorder and one for the stream configuration, which a root object hands out. QML gets each
 * view as a constant pointer, so the views stay the same objects while their properties change and
 * announce it through signals. The wrapped classes are only forward declared: pointers are enough
 * here, and their full headers are needed where the calls are made.
 */
#pragma once

#include "multimedia/imagemetadata.h"
#include "multimedia/multimediatypes.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Multimedia {
class CVideoStreamConfig;
class CVideoStreamer;
class CVideoRecorder;
} // namespace Multimedia
} // namespace Ryn

// QML views of the systems library's live-video facades. Each forwards every call and change
// signal to the facade it wraps (not owned) and keeps nothing of its own.

class CQmlVideoStreamer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::MultimediaTypes::StreamingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QObject *videoSurfaceSink READ videoSurfaceSink NOTIFY videoSurfaceSinkChanged)
    Q_PROPERTY(bool videoOutputEnabled READ videoOutputEnabled WRITE setVideoOutputEnabled
                   NOTIFY videoOutputEnabledChanged)

public:
    explicit CQmlVideoStreamer(Ryn::Multimedia::CVideoStreamer *facade);

    Ryn::MultimediaTypes::StreamingState state() const;
    QObject *videoSurfaceSink() const;
    bool videoOutputEnabled() const;
    void setVideoOutputEnabled(bool enabled);

    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    // Returns nothing, so QML has to listen to imageCaptured to learn the file name of a finished
    // capture.
    Q_INVOKABLE void captureImage(QString fileName, Ryn::Multimedia::CImageMetaData metaData);
    Q_INVOKABLE void cancelImageCapture();

signals:
    void videoSurfaceSinkChanged();
    void videoOutputEnabledChanged();
    void stateChanged();
    // No property keeps the file name, so a handler has to take it from the argument.
    void imageCaptured(QString fileName);

private:
    // A plain pointer does not notice when its object is destroyed, so the facade has to outlive
    // the calls made through this view.
    Ryn::Multimedia::CVideoStreamer *m_facade;
};

class CQmlVideoRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::MultimediaTypes::RecordingState state READ state NOTIFY stateChanged)
    // Milliseconds of the running recording; for the recording-time readout.
    Q_PROPERTY(int duration READ duration)

public:
    explicit CQmlVideoRecorder(Ryn::Multimedia::CVideoRecorder *facade);

    Ryn::MultimediaTypes::RecordingState state() const;
    // The property has no change signal, so a QML binding does not refresh by itself; a running
    // readout has to read the value again, for instance from a timer.
    int duration() const;

    Q_INVOKABLE void stop();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();

signals:
    void stateChanged();

private:
    Ryn::Multimedia::CVideoRecorder *m_facade;
};

class CQmlVideoStreamConfigurator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Ryn::MultimediaTypes::VideoConfig activeConfig READ activeConfig NOTIFY activeConfigChanged)
    Q_PROPERTY(Ryn::MultimediaTypes::VideoResolution activeResolution READ activeResolution NOTIFY activeConfigChanged)
    Q_PROPERTY(bool supportsConfigChange READ supportsConfigChange NOTIFY supportsConfigChangeChanged)
    Q_PROPERTY(bool configChangeInProgress READ configChangeInProgress NOTIFY configChangeInProgressChanged)

public:
    explicit CQmlVideoStreamConfigurator(Ryn::Multimedia::CVideoStreamConfig *facade);

    Ryn::MultimediaTypes::VideoConfig activeConfig() const;
    Ryn::MultimediaTypes::VideoResolution activeResolution() const;
    bool supportsConfigChange() const;
    bool configChangeInProgress() const;

    Q_INVOKABLE void changeActiveConfig(Ryn::MultimediaTypes::VideoConfig config);
    Q_INVOKABLE void changeActiveResolution(Ryn::MultimediaTypes::VideoResolution resolution);

signals:
    // The error code is held in no property and reaches only handlers connected when it is
    // emitted.
    void errorOccurred(Ryn::MultimediaTypes::StreamConfigError errorCode);
    void configChangeInProgressChanged();
    // Notifies for both activeConfig and activeResolution, so QML reads the two again together.
    void activeConfigChanged();
    void supportsConfigChangeChanged();

private:
    Ryn::Multimedia::CVideoStreamConfig *m_facade;
};

// The "liveVideo" context property.
class CLiveVideoQmlNamespaceObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *config READ config CONSTANT)
    Q_PROPERTY(QObject *stream READ stream CONSTANT)
    Q_PROPERTY(QObject *recorder READ recorder CONSTANT)

public:
    // Needs an initialized systems library.
    CLiveVideoQmlNamespaceObject();
    ~CLiveVideoQmlNamespaceObject() override;

    // The three getters return plain QObject pointers; QML finds the properties and invokable
    // methods through the meta-object at run time.
    QObject *config() const;
    QObject *stream() const;
    QObject *recorder() const;

private:
    // The properties are CONSTANT, so QML does not expect these pointers to change; they must not
    // be replaced during the life of this object.
    CQmlVideoStreamConfigurator *m_config;
    CQmlVideoStreamer *m_stream;
    CQmlVideoRecorder *m_recorder;
};
