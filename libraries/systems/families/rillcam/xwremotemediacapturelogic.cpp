/*
 * Turns each capture request into a sequence of camera commands and runs them one at a time. A
 * request method checks that nothing else is running, updates the storage and gives its list to
 * startOperation(), which stacks it in reverse. Each result comes to onCommandFinished(), where
 * the handler of the running operation records it and says whether to go on; then the next command
 * is taken from the stack, or endOperation() discards the rest and resumes the stream. m_operation
 * and m_commandStack together act as the lock: a new sequence begins only when there is no
 * operation and the stack is empty.
 */
#include "families/rillcam/xwremotemediacapturelogic.h"

#include "frame/istorageprovider.h"
#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexatables.h"
#include "families/rillcam/xwremotemediastoragelogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "remotemedia/remotemediadatastorage.h"

namespace Ryn {
namespace Multimedia {

using namespace Communication;

namespace {

// Aborted would come out as an internal error here, so the caller has to sort it out first, as
// failCapture() does.
RemoteMediaTypes::CaptureError captureError(CAbstractVexaCommand::Result result)
{
    return result == CAbstractVexaCommand::NetworkError ? RemoteMediaTypes::CaptureErrorNetwork
                                                        : RemoteMediaTypes::CaptureErrorInternal;
}

// The camera names its newest file as folder and name; the name alone is wanted.
QString lastFileName(const CAbstractVexaCommand *command)
{
    // The name is empty for another kind of command, a failed query or a missing property. The
    // callers therefore test the name first and use the result only to tell an abort from the
    // rest.
    const auto *info = qobject_cast<const CGetCameraInfoCommand *>(command);
    if (!info || info->result() != CAbstractVexaCommand::Success)
        return QString();
    const QString value = info->properties().value(VexaPropertyLastFileName).toString();
    // Cuts at the first slash: "FOLDER/CLIP.MP4" gives "CLIP.MP4", and a value without a slash is
    // returned whole.
    const int slash = value.indexOf(QLatin1Char('/'));
    return slash < 0 ? value : value.mid(slash + 1);
}

} // namespace

// The streamer may be null, in which case pausing and resuming do nothing. The other three are
// used unchecked and have to outlive this object.
CXWRemoteMediaCaptureLogic::CXWRemoteMediaCaptureLogic(IStorageProvider *library, IVexaCommandRunner *runner,
                                                       CRTSPVideoStreamerLogic *streamer,
                                                       CXWRemoteMediaStorageLogic *storageLogic, QObject *parent)
    : CAbstractRemoteMediaCaptureLogic(parent)
    , m_library(library)
    , m_runner(runner)
    , m_streamer(streamer)
    , m_storageLogic(storageLogic)
{
}

// Commands still on the stack were not given to the runner and belong to this object. One already
// running has left the stack and is not deleted here.
CXWRemoteMediaCaptureLogic::~CXWRemoteMediaCaptureLogic()
{
    qDeleteAll(m_commandStack);
}

CRemoteMediaDataStorage *CXWRemoteMediaCaptureLogic::dataStorage() const
{
    return m_library->remoteMediaDataStorage();
}

void CXWRemoteMediaCaptureLogic::startVideoRecording()
{
    CRemoteMediaDataStorage *storage = dataStorage();
    if (storage->captureState() != RemoteMediaTypes::CaptureStopped || m_operation != OperationNone
        || !m_commandStack.isEmpty())
        return;
    // Read before the storage is overwritten: it decides whether the camera needs a mode command,
    // which has to come before the start of the recording.
    const RemoteMediaTypes::CaptureMode previous = storage->captureMode();
    storage->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
    storage->setCaptureState(RemoteMediaTypes::CaptureStarting);
    pauseStream();

    Commands commands;
    if (previous != RemoteMediaTypes::CaptureModeVideo)
        commands += modeChange(RemoteMediaTypes::CaptureModeVideo);
    commands << new CSetCameraActionCommand(VexaActionRecordStart);
    commands += fileNameQuery();
    // Cleared for the new recording; the answer to the name query decides whether
    // stopVideoRecording() has to ask again.
    m_videoNamePending = false;
    startOperation(OperationStartRecording, commands);
}

void CXWRemoteMediaCaptureLogic::stopVideoRecording()
{
    CRemoteMediaDataStorage *storage = dataStorage();
    if (storage->captureMode() != RemoteMediaTypes::CaptureModeVideo
        || storage->captureState() != RemoteMediaTypes::CaptureRunning)
        return;
    // A stop while another operation runs would interleave two sequences on the camera.
    if (m_operation != OperationNone || !m_commandStack.isEmpty())
        return;
    storage->setCaptureState(RemoteMediaTypes::CaptureStopping);
    Commands commands{new CSetCameraActionCommand(VexaActionRecordStop)};
    // Stopped, the newest file on the card is the recording.
    if (m_videoNamePending)
        commands += fileNameQuery();
    startOperation(OperationStopRecording, commands);
}

// Leaves the storage in photo mode afterwards, so a later recording begins with a mode change,
// while a further photo does without one.
void CXWRemoteMediaCaptureLogic::capturePhoto()
{
    CRemoteMediaDataStorage *storage = dataStorage();
    if (storage->captureState() != RemoteMediaTypes::CaptureStopped || m_operation != OperationNone
        || !m_commandStack.isEmpty())
        return;
    const RemoteMediaTypes::CaptureMode previous = storage->captureMode();
    storage->setCaptureMode(RemoteMediaTypes::CaptureModePhoto);
    storage->setCaptureState(RemoteMediaTypes::CaptureStarting);
    pauseStream();

    Commands commands;
    if (previous != RemoteMediaTypes::CaptureModePhoto)
        commands += modeChange(RemoteMediaTypes::CaptureModePhoto);
    // Photos are always taken at the camera's smallest resolution.
    commands += photoResolutionChange();
    commands << new CSetCameraActionCommand(VexaActionCapture);
    commands += fileNameQuery();
    // Gives each photo its own single repeat of the name query.
    m_fileNameAskedAgain = false;
    startOperation(OperationCapturePhoto, commands);
}

void CXWRemoteMediaCaptureLogic::setVideoCaptureConfig(MultimediaTypes::VideoConfig config)
{
    CRemoteMediaDataStorage *storage = dataStorage();
    // A value of 0 means the camera has no resolution for this configuration; the request is then
    // dropped before anything is changed.
    const int value = vexaResolutionFromVideoConfig(config);
    if (storage->captureState() != RemoteMediaTypes::CaptureStopped || config == storage->videoCaptureConfig()
        || m_operation != OperationNone || !m_commandStack.isEmpty() || value == 0)
        return;
    // From here on the flag has to come down again however the sequence ends. handleConfigChange()
    // does so when it knows the outcome, and endOperation() covers the other ends.
    setConfigChangeInProgress(true);
    const RemoteMediaTypes::CaptureMode previous = storage->captureMode();
    storage->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
    pauseStream();

    Commands commands;
    // A delay precedes the resolution command either way: modeChange() ends with one, so only the
    // branch without a mode change adds its own.
    if (previous == RemoteMediaTypes::CaptureModeVideo)
        commands << new CDelayCommand(CommandDelayMs);
    else
        commands += modeChange(RemoteMediaTypes::CaptureModeVideo);
    commands << new CSetVideoResolutionCommand(value);
    startOperation(OperationConfigChange, commands);
}

// The commands are created here without an owner, so the list has to go on to startOperation(),
// whose stack takes them over. A mode without a camera value gives an empty list, which can be
// appended like any other.
CXWRemoteMediaCaptureLogic::Commands CXWRemoteMediaCaptureLogic::modeChange(RemoteMediaTypes::CaptureMode mode) const
{
    const int value = vexaCameraModeFromCaptureMode(mode);
    if (value == 0)
        return {};
    return {new CDelayCommand(CommandDelayMs), new CSetCameraModeCommand(value), new CDelayCommand(CommandDelayMs)};
}

CXWRemoteMediaCaptureLogic::Commands CXWRemoteMediaCaptureLogic::fileNameQuery() const
{
    return {new CDelayCommand(CommandDelayMs), new CGetCameraInfoCommand({VexaPropertyLastFileName})};
}

// Works from within a handler: the query that failed was the last of the photo's commands, so the
// stack is empty and the new pair runs next. Returning true makes the handler go on, and
// onCommandFinished() then finds commands left instead of ending the operation.
bool CXWRemoteMediaCaptureLogic::askFileNameAgain()
{
    if (m_fileNameAskedAgain)
        return false;
    m_fileNameAskedAgain = true;
    const Commands again = fileNameQuery();
    // The stack is taken from its end.
    for (auto it = again.crbegin(); it != again.crend(); ++it) {
        connect(*it, &CAbstractVexaCommand::finished, this, &CXWRemoteMediaCaptureLogic::onCommandFinished);
        m_commandStack.append(*it);
    }
    return true;
}

CXWRemoteMediaCaptureLogic::Commands CXWRemoteMediaCaptureLogic::photoResolutionChange() const
{
    // Relies on the stored resolution, which handleCapturePhoto() updates once the camera has
    // accepted the change, so the next photo skips the command.
    if (dataStorage()->photoCaptureResolution() == MultimediaTypes::PhotoResolution3MP)
        return {};
    return {new CSetPhotoResolutionCommand(VexaPhoto3MP), new CDelayCommand(CommandDelayMs)};
}

// The list is pushed from its end because runNextCommand() takes the last entry: A, B, C is
// stacked as C, B, A and runs as A, B, C. The operation is set first, so that the first result
// already finds its handler.
void CXWRemoteMediaCaptureLogic::startOperation(Operation operation, const Commands &commands)
{
    m_operation = operation;
    for (auto it = commands.crbegin(); it != commands.crend(); ++it) {
        connect(*it, &CAbstractVexaCommand::finished, this, &CXWRemoteMediaCaptureLogic::onCommandFinished);
        m_commandStack.append(*it);
    }
    runNextCommand();
}

void CXWRemoteMediaCaptureLogic::runNextCommand()
{
    if (m_commandStack.isEmpty())
        return;
    // Taken off the stack before it runs, so that endOperation() and the destructor do not delete
    // a command the runner is using.
    m_runner->runCommand(m_commandStack.takeLast());
}

void CXWRemoteMediaCaptureLogic::onCommandFinished()
{
    auto *command = qobject_cast<CAbstractVexaCommand *>(sender());
    if (!command)
        return;
    bool goOn = false;
    switch (m_operation) {
    case OperationStartRecording:
        goOn = handleStartRecording(command);
        break;
    case OperationStopRecording:
        goOn = handleStopRecording(command);
        break;
    case OperationCapturePhoto:
        goOn = handleCapturePhoto(command);
        break;
    case OperationConfigChange:
        goOn = handleConfigChange(command);
        break;
    case OperationNone:
        break;
    }
    // A handler's true only permits going on. After the last command the stack is empty and the
    // operation ends just as it does after a false.
    if (goOn && !m_commandStack.isEmpty()) {
        runNextCommand();
        return;
    }
    endOperation();
}

bool CXWRemoteMediaCaptureLogic::handleStartRecording(CAbstractVexaCommand *command)
{
    if (command->type() == CAbstractVexaCommand::GetCameraInfo) {
        // The camera records since its action succeeded; only its file name may be missing. The
        // start is reported all the same, and the name asked again when the recording stops.
        m_storageLogic->markFileListOutdated();
        dataStorage()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        const QString name = lastFileName(command);
        // Without a name the recording still counts as running, and stopVideoRecording() adds a
        // name query to its own commands. Receivers of videoRecordingStarted have to expect an
        // empty name; an abort without a name is not announced.
        m_videoNamePending = name.isEmpty();
        if (command->result() != CAbstractVexaCommand::Aborted || !name.isEmpty())
            emit videoRecordingStarted(name);
        return true;
    }
    if (command->result() == CAbstractVexaCommand::Success)
        return true;
    // A failure of any command before the name query ends up here. The false discards the rest, so
    // a failed mode change is not followed by the record command.
    failCapture(command);
    return false;
}

bool CXWRemoteMediaCaptureLogic::handleStopRecording(CAbstractVexaCommand *command)
{
    if (command->type() == CAbstractVexaCommand::GetCameraInfo) {
        // Cleared whatever the answer says: the name is asked for once more after the stop and
        // then reported as unknown.
        m_videoNamePending = false;
        const QString name = lastFileName(command);
        if (!name.isEmpty())
            emit videoRecordingNamed(name);
        else if (command->result() != CAbstractVexaCommand::Aborted)
            emit errorOccurred(RemoteMediaTypes::CaptureErrorFileNameUnknown);
        return true;
    }
    // Has to be caught before the result is tested. The delay runs after the stop succeeded: its
    // success would announce the stop a second time, and its failure would put the state back to
    // running.
    if (command->type() == CAbstractVexaCommand::Delay)
        return true;
    if (command->result() == CAbstractVexaCommand::Success) {
        // The state is already stopped while a name query may still follow; until that is through,
        // m_operation turns new requests away.
        dataStorage()->setCaptureState(RemoteMediaTypes::CaptureStopped);
        emit videoRecordingStopped();
        return true;
    }
    // The camera may still record: the user can try again.
    dataStorage()->setCaptureState(RemoteMediaTypes::CaptureRunning);
    return false;
}

bool CXWRemoteMediaCaptureLogic::handleCapturePhoto(CAbstractVexaCommand *command)
{
    if (command->type() == CAbstractVexaCommand::GetCameraInfo) {
        // The photo is on the card once the action succeeded, named or not.
        m_storageLogic->markFileListOutdated();
        const QString name = lastFileName(command);
        // The second query leaves the state at CaptureStarting, and the photo is reported only
        // with its answer. If that has no name either, askFileNameAgain() returns false and the
        // error is sent.
        if (name.isEmpty() && command->result() != CAbstractVexaCommand::Aborted && askFileNameAgain())
            return true;
        dataStorage()->setCaptureState(RemoteMediaTypes::CaptureStopped);
        if (!name.isEmpty())
            emit photoCaptured(name);
        else if (command->result() != CAbstractVexaCommand::Aborted)
            emit errorOccurred(RemoteMediaTypes::CaptureErrorFileNameUnknown);
        return true;
    }
    if (command->result() != CAbstractVexaCommand::Success) {
        failCapture(command);
        return false;
    }
    if (command->type() == CAbstractVexaCommand::SetPhotoResolution) {
        const auto *set = qobject_cast<CSetPhotoResolutionCommand *>(command);
        if (set)
            dataStorage()->setPhotoCaptureResolution(photoResolutionFromVexaResolution(set->resolution()));
    }
    return true;
}

bool CXWRemoteMediaCaptureLogic::handleConfigChange(CAbstractVexaCommand *command)
{
    if (command->result() == CAbstractVexaCommand::Success) {
        if (command->type() == CAbstractVexaCommand::SetVideoResolution) {
            const auto *set = qobject_cast<CSetVideoResolutionCommand *>(command);
            if (set)
                dataStorage()->setVideoCaptureConfig(videoConfigFromVexaResolution(set->resolution()));
            // Reached by the resolution command alone; a delay or mode change that succeeded just
            // lets the sequence go on.
            setConfigChangeInProgress(false);
        }
        return true;
    }
    // The request stored video mode in advance, but the camera did not confirm it. Invalid differs
    // from every mode that can be requested, so the next request sends the mode command again.
    if (command->type() == CAbstractVexaCommand::SetCameraMode)
        dataStorage()->setCaptureMode(RemoteMediaTypes::CaptureModeInvalid);
    setConfigChangeInProgress(false);
    return false;
}

// Takes back what the request stored in advance. After a failed mode command the camera's mode is
// unknown, and after any failure the state returns to stopped so that a new capture can be
// requested.
void CXWRemoteMediaCaptureLogic::failCapture(CAbstractVexaCommand *command)
{
    if (command->type() == CAbstractVexaCommand::SetCameraMode)
        dataStorage()->setCaptureMode(RemoteMediaTypes::CaptureModeInvalid);
    dataStorage()->setCaptureState(RemoteMediaTypes::CaptureStopped);
    // Aborted means the connection is being closed; nothing to tell the user about the capture.
    if (command->result() != CAbstractVexaCommand::Aborted)
        emit errorOccurred(captureError(command->result()));
}

// m_operation is reset last, so a slot that answers one of the signals sent before that with a new
// request is turned away by the lock. After a failure the stack still holds commands that did not
// run; they are deleted, and clearing the list removes the dangling pointers.
void CXWRemoteMediaCaptureLogic::endOperation()
{
    resumeStream();
    qDeleteAll(m_commandStack);
    m_commandStack.clear();
    if (m_operation == OperationConfigChange)
        setConfigChangeInProgress(false);
    m_operation = OperationNone;
}

void CXWRemoteMediaCaptureLogic::setConfigChangeInProgress(bool inProgress)
{
    // handleConfigChange() and endOperation() both lower the flag for the same change; this test
    // keeps that to one signal.
    if (m_configChangeInProgress == inProgress)
        return;
    m_configChangeInProgress = inProgress;
    emit configChangeInProgressChanged();
}

void CXWRemoteMediaCaptureLogic::pauseStream()
{
    if (m_streamer)
        m_streamer->pause();
}

void CXWRemoteMediaCaptureLogic::resumeStream()
{
    if (m_streamer)
        m_streamer->resume();
}

} // namespace Multimedia
} // namespace Ryn
