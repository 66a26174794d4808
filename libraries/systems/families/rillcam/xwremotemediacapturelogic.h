#pragma once

#include "remotemedia/abstractremotemediacapturelogic.h"
#include "rynsystems_global.h"

#include <QVector>

namespace Ryn {

class IStorageProvider;

namespace Communication {
class CAbstractVexaCommand;
class IVexaCommandRunner;
} // namespace Communication

namespace Multimedia {

class CRemoteMediaDataStorage;
class CRTSPVideoStreamerLogic;
class CXWRemoteMediaStorageLogic;

// Records videos and takes photos on the camera of a Rillcam system: each operation is a
// short sequence of camera commands with pauses between them, run one at a time, while the
// tablet's live stream is paused. The capture state lives in the remote media data storage.
// Created and deleted with the session.
//
// A file the camera made is never reported as a failure because its name could not be read:
// a photo's name is asked once more; a recording is reported started without a name, which is
// asked again when the recording stops. A name that never comes is reported as
// CaptureErrorFileNameUnknown: the file stays on the camera's card.
class RYNSYSTEMS_EXPORT CXWRemoteMediaCaptureLogic : public CAbstractRemoteMediaCaptureLogic
{
    Q_OBJECT

public:
    enum Operation {
        OperationNone = 0,
        OperationConfigChange = 1,
        OperationStartRecording = 2,
        OperationStopRecording = 3,
        OperationCapturePhoto = 4
    };
    Q_ENUM(Operation)

    // The camera needs this pause around a mode change and after an action.
    static constexpr int CommandDelayMs = 200;

    // streamer may be null (no live stream to pause).
    CXWRemoteMediaCaptureLogic(IStorageProvider *library, Communication::IVexaCommandRunner *runner,
                               CRTSPVideoStreamerLogic *streamer, CXWRemoteMediaStorageLogic *storageLogic,
                               QObject *parent = nullptr);
    // Deletes the commands not yet handed to the runner.
    ~CXWRemoteMediaCaptureLogic() override;

    bool configChangeInProgress() override { return m_configChangeInProgress; }
    void setVideoCaptureConfig(Ryn::MultimediaTypes::VideoConfig config) override;
    void startVideoRecording() override;
    void stopVideoRecording() override;
    void capturePhoto() override;

    Operation operation() const { return m_operation; }

public slots:
    void onCommandFinished();

private:
    using Commands = QVector<Communication::CAbstractVexaCommand *>;

    CRemoteMediaDataStorage *dataStorage() const;
    // The commands of a mode change to mode: none for a mode the camera has no value for.
    Commands modeChange(RemoteMediaTypes::CaptureMode mode) const;
    Commands photoResolutionChange() const;
    // Runs commands (in this order) as operation.
    void startOperation(Operation operation, const Commands &commands);
    void runNextCommand();
    void endOperation();
    // True: go on with the next command.
    bool handleStartRecording(Communication::CAbstractVexaCommand *command);
    bool handleStopRecording(Communication::CAbstractVexaCommand *command);
    bool handleCapturePhoto(Communication::CAbstractVexaCommand *command);
    bool handleConfigChange(Communication::CAbstractVexaCommand *command);
    // A failed command before the capture was made: back to stopped, and told unless aborted.
    void failCapture(Communication::CAbstractVexaCommand *command);
    // The query of the newest file's name, after the camera's pause.
    Commands fileNameQuery() const;
    // Runs the query again before the commands left; false when it was asked again already.
    bool askFileNameAgain();
    void setConfigChangeInProgress(bool inProgress);
    void pauseStream();
    void resumeStream();

    IStorageProvider *m_library;
    Communication::IVexaCommandRunner *m_runner;
    CRTSPVideoStreamerLogic *m_streamer;
    CXWRemoteMediaStorageLogic *m_storageLogic;
    // Pushed in reverse order of execution, taken from the end.
    Commands m_commandStack;
    Operation m_operation = OperationNone;
    bool m_configChangeInProgress = false;
    // The running recording has not been named by the camera yet.
    bool m_videoNamePending = false;
    // The photo's name was asked a second time.
    bool m_fileNameAskedAgain = false;
};

} // namespace Multimedia
} // namespace Ryn
