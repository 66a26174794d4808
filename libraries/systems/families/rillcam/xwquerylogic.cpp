/*
 * Drives one camera connection as a state machine. start() hands the runner a logout, a login, the
 * queries and a clock command in one go, and each result comes back through onCommandFinished(),
 * which picks a handler by the state. While starting, the success of the clock command or of a
 * correcting command leads to finishStarting(), which either sends one more correction or starts
 * the polling and announces readiness. Answers are written to the shared storages, and the media
 * storage's change signals come back here to run the recording clock and renew the remaining time.
 * A plain stop() waits for the logout's answer, a forced one ends at once.
 */
#include "families/rillcam/xwquerylogic.h"

#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexatables.h"
#include "frame/istorageprovider.h"
#include "remotemedia/remotemediadatastorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QDateTime>
#include <QTimerEvent>

#include <cmath>
#include <limits>

namespace Ryn {
namespace Communication {

using Multimedia::CRemoteMediaDataStorage;

namespace {

// Positions in the alert value, counted from its lowest bit. They are independent of each other:
// 40 has bits 3 and 5 set, so the camera records and the card is almost full.
constexpr int AlertBitFull = 0;
constexpr int AlertBitTooHot = 1;
constexpr int AlertBitRecording = 3;
constexpr int AlertBitNoCard = 4;
constexpr int AlertBitAlmostFull = 5;
constexpr int AlertBitCardError = 6;

bool bitSet(int value, int bit)
{
    return (value >> bit) & 1;
}

// Several card bits may be set together, so the order of the tests decides. An alert of 33 (bits 0
// and 5) gives full, not almost full. The heat and recording bits have no influence here: 10 (bits
// 1 and 3) still gives ready.
RemoteMediaTypes::MediaStorageState mediaStorageStateFromAlert(int alert)
{
    if (bitSet(alert, AlertBitNoCard))
        return RemoteMediaTypes::MediaStorageNotAvailable;
    if (bitSet(alert, AlertBitFull))
        return RemoteMediaTypes::MediaStorageFull;
    if (bitSet(alert, AlertBitAlmostFull))
        return RemoteMediaTypes::MediaStorageAlmostFull;
    if (bitSet(alert, AlertBitCardError))
        return RemoteMediaTypes::MediaStorageError;
    return RemoteMediaTypes::MediaStorageReady;
}

} // namespace

const QVector<int> &CXWQueryLogic::statusPropertyIds()
{
    static const QVector<int> ids = {VexaPropertyRecordTotal, VexaPropertyMBytesRemaining, VexaPropertyUiMode,
                                     VexaPropertyAlert, VexaPropertyBatteryLevel};
    return ids;
}

const QVector<int> &CXWQueryLogic::versionPropertyIds()
{
    static const QVector<int> ids = {VexaPropertyFirmwareVersion};
    return ids;
}

const QVector<int> &CXWQueryLogic::settingPropertyIds()
{
    static const QVector<int> ids = {VexaPropertyFlicker,       VexaPropertyVideoRes,      VexaPropertyLoopingVideo,
                                     VexaPropertyImageRes,      VexaPropertyVideoClipTime, VexaPropertyTimelapse,
                                     VexaPropertyBuzzer,        VexaPropertyTimestampEnable};
    return ids;
}

// The media storage has to exist already, because its signals are connected here. They also fire
// for values this class writes itself, and applyAlert() and applyCameraInfo() build on that.
CXWQueryLogic::CXWQueryLogic(IVexaCommandRunner *runner, IStorageProvider *storages, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_storages(storages)
{
    // Registered under the full name that the signal declares, so that the error can also travel
    // through a queued connection.
    qRegisterMetaType<Ryn::Communication::CXWQueryLogic::Error>("Ryn::Communication::CXWQueryLogic::Error");
    CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    connect(storage, &CRemoteMediaDataStorage::captureStateChanged, this, &CXWQueryLogic::onCaptureStateChanged);
    connect(storage, &CRemoteMediaDataStorage::videoCaptureConfigChanged, this,
            &CXWQueryLogic::onVideoCaptureConfigChanged);
}

// Sends no logout. For the camera to be logged out, stop(false) has to run through before the
// object goes.
CXWQueryLogic::~CXWQueryLogic()
{
    m_pollTimer.stop();
    m_tickTimer.stop();
}

// Connects before handing the command over, so a runner that finishes it at once is still heard.
// Nothing in this class deletes the command afterwards.
void CXWQueryLogic::send(CAbstractVexaCommand *command)
{
    connect(command, &CAbstractVexaCommand::finished, this, &CXWQueryLogic::onCommandFinished);
    m_runner->runCommand(command);
}

void CXWQueryLogic::start()
{
    if (m_state != StateStopped)
        return;
    // Set before the first send, since onCommandFinished() ignores answers that arrive while
    // stopped.
    m_state = StateStarting;
    // A session the camera still holds from before is ended first.
    send(new CLogoutCommand);
    send(new CLoginCommand);
    send(new CGetCameraAlertCommand);
    send(new CGetCameraInfoCommand(statusPropertyIds()));
    send(new CGetCameraInfoCommand(versionPropertyIds()));
    send(new CGetCameraInfoCommand(settingPropertyIds()));
    // Has to stay last: its success calls finishStarting(), which judges the mode and resolutions
    // that the queries above put into the storage. This relies on the runner finishing the
    // commands in the order given.
    send(new CSetDateTimeCommand(QDateTime::currentDateTime()));
}

void CXWQueryLogic::stop(bool forced)
{
    if (m_state == StateStopped)
        return;
    if (forced) {
        shutDown();
        return;
    }
    // A second plain stop leaves the logout under way alone, while a forced one, handled above,
    // still cuts the wait short.
    if (m_state == StateShuttingDown)
        return;
    m_state = StateShuttingDown;
    m_pollTimer.stop();
    send(new CLogoutCommand);
}

// The state is set before the signal, so a receiver may call start() from its slot. The pending
// flags are cleared because answers ignored while stopped would leave them set, and poll() would
// then skip those queries in the next session.
void CXWQueryLogic::shutDown()
{
    m_pollTimer.stop();
    m_state = StateStopped;
    m_alertQueryPending = false;
    m_infoQueryPending = false;
    emit logicShutdown();
}

// False does not mean success: an aborted command gives it too, so the callers test for Aborted
// themselves before they use any values.
bool CXWQueryLogic::reportedError(const CAbstractVexaCommand *command)
{
    switch (command->result()) {
    case CAbstractVexaCommand::Success:
    case CAbstractVexaCommand::Aborted:
        return false;
    case CAbstractVexaCommand::NetworkError:
        emit errorOccurred(Network);
        return true;
    default:
        emit errorOccurred(Internal);
        return true;
    }
}

void CXWQueryLogic::onCommandFinished()
{
    auto *command = qobject_cast<CAbstractVexaCommand *>(sender());
    if (!command)
        return;
    switch (m_state) {
    case StateStarting:
        handleStarting(command);
        break;
    case StateReady:
        handleReady(command);
        break;
    case StateShuttingDown:
        // The result is not looked at: a logout that failed ends the session too, so an
        // unreachable camera cannot hold up the shutdown.
        if (command->type() == CAbstractVexaCommand::Logout)
            shutDown();
        break;
    case StateStopped:
        break;
    }
}

void CXWQueryLogic::handleStarting(CAbstractVexaCommand *command)
{
    // The login has a mapping of its own because reportedError() would turn LoginNotAvailable into
    // Internal. An error is only reported here; the state stays StateStarting.
    if (command->type() == CAbstractVexaCommand::Login) {
        switch (command->result()) {
        case CAbstractVexaCommand::Success:
        case CAbstractVexaCommand::Aborted:
            break;
        case CAbstractVexaCommand::LoginNotAvailable:
            emit errorOccurred(LoginNotAvailable);
            break;
        case CAbstractVexaCommand::NetworkError:
            emit errorOccurred(Network);
            break;
        default:
            emit errorOccurred(Internal);
            break;
        }
        return;
    }
    // The logout that start() sends first may fail when the camera holds no old session, so its
    // result is ignored.
    if (command->type() == CAbstractVexaCommand::Logout)
        return;
    // The connection is being closed: an aborted command confirmed nothing.
    if (reportedError(command) || command->result() == CAbstractVexaCommand::Aborted)
        return;

    CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    switch (command->type()) {
    case CAbstractVexaCommand::GetCameraInfo:
        applyCameraInfo(command);
        break;
    case CAbstractVexaCommand::GetCameraAlert:
        applyAlert(static_cast<const CGetCameraAlertCommand *>(command)->alert());
        break;
    case CAbstractVexaCommand::SetDateTime:
        finishStarting();
        break;
    // This and the two cases below answer the commands of correctCaptureSettings(). The new value
    // goes into the storage before finishStarting() checks again; without it the check would see
    // the old value and send the same correction once more.
    case CAbstractVexaCommand::SetCameraMode:
        storage->setCaptureMode(captureModeFromVexaMode(static_cast<const CSetCameraModeCommand *>(command)->mode()));
        finishStarting();
        break;
    case CAbstractVexaCommand::SetVideoResolution:
        storage->setVideoCaptureConfig(
            videoConfigFromVexaResolution(static_cast<const CSetVideoResolutionCommand *>(command)->resolution()));
        finishStarting();
        break;
    case CAbstractVexaCommand::SetPhotoResolution:
        storage->setPhotoCaptureResolution(
            photoResolutionFromVexaResolution(static_cast<const CSetPhotoResolutionCommand *>(command)->resolution()));
        finishStarting();
        break;
    default:
        break;
    }
}

void CXWQueryLogic::handleReady(CAbstractVexaCommand *command)
{
    if (reportedError(command))
        return;
    // An aborted query also clears its pending flag, so the next poll can ask again, but its
    // values are not applied.
    const bool aborted = command->result() == CAbstractVexaCommand::Aborted;
    if (command->type() == CAbstractVexaCommand::GetCameraInfo) {
        m_infoQueryPending = false;
        if (!aborted)
            applyCameraInfo(command);
    } else if (command->type() == CAbstractVexaCommand::GetCameraAlert) {
        m_alertQueryPending = false;
        if (!aborted)
            applyAlert(static_cast<const CGetCameraAlertCommand *>(command)->alert());
    }
}

void CXWQueryLogic::finishStarting()
{
    if (correctCaptureSettings())
        return;
    // The interval is read here, so setPollInterval() has no effect on a timer already running.
    // The first poll comes one interval later, 10 seconds by default; the values were read during
    // the start.
    m_pollTimer.start(m_pollInterval, this);
    m_state = StateReady;
    emit logicReady();
}

// Sends at most one command per call and looks only at the resolution of the current mode. From an
// invalid mode it takes several rounds: video mode is set first, its success leads back here, and
// then the video resolution is checked and, if need be, set to 1440p.
bool CXWQueryLogic::correctCaptureSettings()
{
    const CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    switch (storage->captureMode()) {
    case RemoteMediaTypes::CaptureModeVideo:
        switch (storage->videoCaptureConfig()) {
        case MultimediaTypes::VideoConfig1080P30FPS:
        case MultimediaTypes::VideoConfig1440P30FPS:
        case MultimediaTypes::VideoConfig720P30FPS:
            return false;
        default:
            send(new CSetVideoResolutionCommand(VexaVideo1440P30));
            return true;
        }
    case RemoteMediaTypes::CaptureModePhoto:
        if (storage->photoCaptureResolution() == MultimediaTypes::PhotoResolution3MP)
            return false;
        send(new CSetPhotoResolutionCommand(VexaPhoto3MP));
        return true;
    case RemoteMediaTypes::CaptureModeInvalid:
        break;
    }
    send(new CSetCameraModeCommand(VexaModeVideo));
    return true;
}

void CXWQueryLogic::applyCameraInfo(const CAbstractVexaCommand *command)
{
    const auto *info = qobject_cast<const CGetCameraInfoCommand *>(command);
    if (!info)
        return;
    CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    SystemControl::CSystemDataStorage *system = m_storages->systemDataStorage();
    // The local copy keeps both iterators on one container. A QHash has no fixed order, so no case
    // may count on another having run: a remaining time worked out with the old resolution is
    // renewed by videoCaptureConfigChanged once the new one is stored.
    const QHash<int, QVariant> properties = info->properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QVariant &value = it.value();
        switch (it.key()) {
        case VexaPropertyBatteryLevel:
            // Bounded before the cast, because quint8 would wrap: 300 would become 44 instead of
            // 255.
            if (system)
                system->setBatteryPower(quint8(qBound(0, value.toInt(), 255)));
            break;
        case VexaPropertyAlert:
            applyAlert(value.toInt());
            break;
        case VexaPropertyRecordTotal:
            storage->setVideoRecordingTime(value.toInt());
            break;
        case VexaPropertyMBytesRemaining:
            // The camera counts in units of 2^20 bytes. The product is formed in 64 bits, since
            // 3000 of them are 3145728000 bytes, more than an int holds. Negative values count as
            // no space.
            storage->setAvailableSize(qMax<qint64>(0, value.toLongLong()) * (qint64(1) << 20));
            updateAvailableRecordingTime();
            break;
        case VexaPropertyFirmwareVersion:
            if (system)
                system->setSoftwareVersion(value.toString());
            break;
        case VexaPropertyImageRes:
            storage->setPhotoCaptureResolution(photoResolutionFromVexaResolution(value.toInt()));
            break;
        case VexaPropertyUiMode:
            storage->setCaptureMode(captureModeFromVexaMode(value.toInt()));
            break;
        case VexaPropertyVideoRes:
            storage->setVideoCaptureConfig(videoConfigFromVexaResolution(value.toInt()));
            break;
        default:
            break;
        }
    }
}

void CXWQueryLogic::applyAlert(int alert)
{
    CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    const RemoteMediaTypes::MediaStorageState state = mediaStorageStateFromAlert(alert);
    // The card changed: the space left is read again.
    if (state != storage->mediaStorageState())
        send(new CGetCameraInfoCommand({VexaPropertyMBytesRemaining}));
    // Stored only after the comparison above, which needs the former state to notice a change.
    storage->setMediaStorageState(state);
    if (SystemControl::CSystemDataStorage *system = m_storages->systemDataStorage())
        system->setCameraTemperatureState(bitSet(alert, AlertBitTooHot) ? SystemTypes::TemperatureStateTooHigh
                                                                        : SystemTypes::TemperatureStateOK);
    // The mode is set before the state because onCaptureStateChanged() returns early outside video
    // mode, and the tick timer would not start. A clear bit leaves mode and state as they are.
    if (bitSet(alert, AlertBitRecording)) {
        storage->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
        storage->setCaptureState(RemoteMediaTypes::CaptureRunning);
    }
}

// Rounds to whole seconds and stores milliseconds. With 1048576000 bytes free, 1440p gives 517.3,
// so 517000 ms, and another resolution 688.6, so 689000 ms. The limit is applied while the value
// is still a double, since converting one too large for an int is undefined.
void CXWQueryLogic::updateAvailableRecordingTime()
{
    CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    const double rate = storage->videoCaptureConfig() == MultimediaTypes::VideoConfig1440P30FPS ? BytesPerSecond1440P
                                                                                               : BytesPerSecondOther;
    const double seconds = std::floor(double(storage->availableSize()) / rate + 0.5);
    storage->setAvailableVideoRecordingTime(int(qMin(seconds * 1000.0, double(std::numeric_limits<int>::max()))));
}

void CXWQueryLogic::onVideoCaptureConfigChanged()
{
    updateAvailableRecordingTime();
}

void CXWQueryLogic::onCaptureStateChanged()
{
    CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
    if (storage->captureMode() != RemoteMediaTypes::CaptureModeVideo)
        return;
    switch (storage->captureState()) {
    case RemoteMediaTypes::CaptureStopped:
        m_tickTimer.stop();
        storage->setVideoRecordingTime(0);
        break;
    case RemoteMediaTypes::CaptureRunning:
        // The time is not reset here, so a recording already running at connect counts on from the
        // stored value. poll() does not ask for the recording time; the ticks alone move it on
        // between stored values.
        m_tickTimer.start(RecordingTickMs, this);
        break;
    default:
        break;
    }
}

void CXWQueryLogic::poll()
{
    if (!m_alertQueryPending) {
        // Set before the send, so that a command finishing at once clears the flag after it was
        // set and not before.
        m_alertQueryPending = true;
        send(new CGetCameraAlertCommand);
    }
    if (!m_infoQueryPending) {
        m_infoQueryPending = true;
        QVector<int> ids = {VexaPropertyBatteryLevel};
        // The space left shrinks while capturing, so it is asked for then. Otherwise applyAlert()
        // asks when the card's state changes.
        if (m_storages->remoteMediaDataStorage()->captureState() != RemoteMediaTypes::CaptureStopped)
            ids << VexaPropertyMBytesRemaining;
        send(new CGetCameraInfoCommand(ids));
    }
}

// A stopped QBasicTimer has the id 0, which no running timer uses, so an idle timer matches no
// event.
void CXWQueryLogic::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pollTimer.timerId()) {
        poll();
    } else if (event->timerId() == m_tickTimer.timerId()) {
        CRemoteMediaDataStorage *storage = m_storages->remoteMediaDataStorage();
        storage->setVideoRecordingTime(storage->videoRecordingTime() + RecordingTickMs);
    } else {
        QObject::timerEvent(event);
    }
}

} // namespace Communication
} // namespace Ryn
