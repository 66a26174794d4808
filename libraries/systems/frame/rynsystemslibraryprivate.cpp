/*
 * Owns the library's long-lived objects and wires them together. It is storage provider, logic
 * provider and session host in one, so facades, sessions and the session manager receive this
 * object and ask it for what they need. setSessionLogics installs the logics of the online
 * session; the logic getters then return those, and the default for each one that is null.
 * Construction takes two steps, the constructor and then createFacades, with publish between them,
 * and setSessionLogics may be called only after the facades exist.
 */
#include "frame/rynsystemslibraryprivate.h"

#include "communication/sessionmanager.h"
#include "communication/sessionsystem.h"
#include "core/systemtables.h"
#include "flavors/vendordata.h"
#include "frame/rynsystemslibrary.h"
#include "mediafacades/videorecorder.h"
#include "mediafacades/videostreamconfig.h"
#include "mediafacades/videostreamer.h"
#include "multimedia/defaultvideostreamconfiglogic.h"
#include "multimedia/rtspvideorecorderlogic.h"
#include "multimedia/rtspvideostreamerlogic.h"
#include "remotemedia/abstractremotemediacapturelogic.h"
#include "remotemedia/abstractremotemediastoragelogic.h"
#include "remotemedia/remotemediacapture.h"
#include "remotemedia/remotemediadatastorage.h"
#include "remotemedia/remotemediastorage.h"
#include "remotemedia/remotemediatypes.h"
#include "systemcontrol/abstractcommandfactory.h"
#include "systemcontrol/systemcaps.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemcontrol.h"
#include "systemcontrol/systemdatastorage.h"
#include "systemcontrol/systemreadouts.h"
#include "videooverlay/abstractvideooverlaylogic.h"
#include "videooverlay/videooverlaycaps.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaycontrol.h"
#include "videooverlay/videooverlaydatastorage.h"
#include "wlan/wlannetworkmanager.h"
#include "wlan/wlanpermissionchecker.h"

#include <QMetaType>

namespace Ryn {

namespace {

// Not an owner: CRynSystemsLibrary creates and deletes the object. It is null from constant
// initialization, so code that runs while the library is being loaded can already test it.
CRynSystemsLibraryPrivate *s_instance = nullptr;

// Copies the names by value, so the result outlives the vendor object; vendorDisplayNames needs
// that for its local one.
SystemFamilyDisplayNames displayNamesOf(const Flavors::VendorData &vendor)
{
    SystemFamilyDisplayNames names;
    names.peerscope = vendor.PEERSCOPE_DISPLAY_NAME();
    names.rillcam = vendor.RILLCAM_DISPLAY_NAME();
    names.burrowhelm = vendor.BURROWHELM_DISPLAY_NAME();
    names.kestro = vendor.KESTRO_DISPLAY_NAME();
    return names;
}

// The family table shows the vendor flavour's display names, copied when it is first used.
SystemFamilyDisplayNames vendorDisplayNames()
{
    // Not null from publish on, so a table first built by the session manager takes its names from
    // the vendor data already loaded, and the file is not read twice.
    if (const Flavors::VendorData *vendor = CRynSystemsLibrary::vendorData())
        return displayNamesOf(*vendor);
    // First used before the library is initialized: the same file, read now.
    const Flavors::VendorData vendor;
    return displayNamesOf(vendor);
}

// Installed when the library is loaded, before anything can build the table.
const bool s_displayNameSourceInstalled = [] {
    // The lambda runs for this side effect; the bool only gives the constant something to hold.
    // Just the function's address is passed on.
    setSystemFamilyDisplayNameSource(&vendorDisplayNames);
    return true;
}();

} // namespace

CRynSystemsLibraryPrivate *CRynSystemsLibraryPrivate::instance()
{
    return s_instance;
}

void CRynSystemsLibraryPrivate::publish(CRynSystemsLibraryPrivate *instance)
{
    // Deletes nothing: whoever replaces the pointer has to free the earlier object.
    s_instance = instance;
}

CRynSystemsLibraryPrivate::CRynSystemsLibraryPrivate()
{
    // The defaults exist from the start, so the logic getters have something to return before the
    // first session and after the last.
    m_defaultStreamConfigLogic = new Multimedia::CDefaultVideoStreamConfigLogic;
    m_defaultCommandFactory = new SystemControl::CDefaultCommandFactory;
    m_defaultOverlayLogic = new VideoOverlay::CDefaultVideoOverlayLogic;
    m_defaultCaptureLogic = new Multimedia::CDefaultRemoteMediaCaptureLogic;
    m_defaultStorageLogic = new Multimedia::CDefaultRemoteMediaStorageLogic;

    // This one streamer logic serves the streamer facade, the recorder logic and every session
    // that createSession makes.
    m_streamerLogic = new Multimedia::CRTSPVideoStreamerLogic;
    // The recorder follows the streamer's state.
    m_recorderLogic = new Multimedia::CRTSPVideoRecorderLogic(m_streamerLogic);

    m_systemDataStorage = new SystemControl::CSystemDataStorage;
    m_systemCapsStorage = new SystemControl::CSystemCapsStorage;
    m_videoOverlayDataStorage = new VideoOverlay::CVideoOverlayDataStorage;
    m_videoOverlayCapsStorage = new VideoOverlay::CVideoOverlayCapsStorage;
    m_remoteMediaDataStorage = new Multimedia::CRemoteMediaDataStorage;

    // Opens the WLAN service at once; without one it logs and stays inert.
    m_networkManager = new Communication::CWlanNetworkManager;
    m_permissionChecker = new Communication::CLinuxPermissionChecker;

    // Reads config.ini in its constructor. It has to exist before publish, or vendorDisplayNames
    // would get null from vendorData and read the file on its own.
    m_vendorData = new Flavors::VendorData;

    registerMetaTypes();
}

CRynSystemsLibraryPrivate::~CRynSystemsLibraryPrivate()
{
    // The session manager goes first, while everything it uses still exists.
    delete m_sessionManager;
    // The object is still published while this destructor runs; clearing the member makes
    // CRynSystemsLibrary::sessionManager answer null instead of a deleted object.
    m_sessionManager = nullptr;

    // The facades go before the storages and logics whose pointers createFacades gave them.
    delete m_remoteMediaStorage;
    delete m_remoteMediaCapture;
    delete m_videoStreamConfig;
    delete m_systemControl;
    delete m_systemCaps;
    delete m_systemReadouts;
    delete m_videoOverlayControl;
    delete m_videoOverlayCaps;
    delete m_videoRecorder;
    delete m_videoStreamer;

    // The session manager was given both of these, so they may go only after it.
    delete m_networkManager;
    delete m_permissionChecker;

    delete m_remoteMediaDataStorage;
    delete m_videoOverlayCapsStorage;
    delete m_videoOverlayDataStorage;
    delete m_systemCapsStorage;
    delete m_systemDataStorage;

    delete m_defaultStorageLogic;
    delete m_defaultCaptureLogic;
    delete m_defaultOverlayLogic;
    delete m_defaultCommandFactory;
    delete m_defaultStreamConfigLogic;

    // The recorder logic was built on the streamer logic, so it is deleted first.
    delete m_recorderLogic;
    delete m_streamerLogic;
    delete m_vendorData;
}

void CRynSystemsLibraryPrivate::createFacades()
{
    // Each facade is handed the storage it reads and this object as the provider of the logic
    // in charge, which it asks anew on every call.
    m_videoStreamer = new Multimedia::CVideoStreamer(m_streamerLogic);
    m_videoRecorder = new Multimedia::CVideoRecorder(m_recorderLogic);
    m_videoOverlayControl = new VideoOverlay::CVideoOverlayControl(this, m_videoOverlayDataStorage);
    m_videoOverlayCaps = new VideoOverlay::CVideoOverlayCaps(m_videoOverlayCapsStorage);
    m_systemControl = new SystemControl::CSystemControl(this, m_systemDataStorage);
    m_systemCaps = new SystemControl::CSystemCaps(m_systemCapsStorage);
    m_systemReadouts = new SystemControl::CSystemReadouts(this, m_systemDataStorage);
    m_videoStreamConfig = new Multimedia::CVideoStreamConfig(this);
    m_remoteMediaCapture = new Multimedia::CRemoteMediaCapture(this, m_remoteMediaDataStorage);
    m_remoteMediaStorage = new Multimedia::CRemoteMediaStorage(this, m_remoteMediaDataStorage);
    // Made last, because it receives this object as its session host and setSessionLogics calls
    // three of the facades above without a null check.
    m_sessionManager = new Communication::CSessionManager(m_networkManager, m_permissionChecker, this);
}

void CRynSystemsLibraryPrivate::registerMetaTypes()
{
    // Queued connections carry these; registering an already known type changes nothing.
    qRegisterMetaType<RemoteMediaTypes::CaptureError>("Ryn::RemoteMediaTypes::CaptureError");
    // The text must match the spelling in the signal's signature, because a queued connection
    // looks its argument types up by name.
    qRegisterMetaType<MultimediaTypes::StreamConfigError>("Ryn::MultimediaTypes::StreamConfigError");
    qRegisterMetaType<MultimediaTypes::StreamingError>("Ryn::MultimediaTypes::StreamingError");
    qRegisterMetaType<MultimediaTypes::RecordingError>("Ryn::MultimediaTypes::RecordingError");
    qRegisterMetaType<Communication::CAbstractConnectionController::Error>(
        "Ryn::Communication::CAbstractConnectionController::Error");
    qRegisterMetaType<CommunicationTypes::CommunicationError>("Ryn::CommunicationTypes::CommunicationError");
}

Multimedia::CRemoteMediaDataStorage *CRynSystemsLibraryPrivate::remoteMediaDataStorage() const
{
    // The storages are made once in the constructor and not replaced, so a caller may keep the
    // pointer until the library is finalized.
    return m_remoteMediaDataStorage;
}

SystemControl::CSystemCapsStorage *CRynSystemsLibraryPrivate::systemCapsStorage() const
{
    return m_systemCapsStorage;
}

SystemControl::CSystemDataStorage *CRynSystemsLibraryPrivate::systemDataStorage() const
{
    return m_systemDataStorage;
}

VideoOverlay::CVideoOverlayCapsStorage *CRynSystemsLibraryPrivate::videoOverlayCapsStorage() const
{
    return m_videoOverlayCapsStorage;
}

VideoOverlay::CVideoOverlayDataStorage *CRynSystemsLibraryPrivate::videoOverlayDataStorage() const
{
    return m_videoOverlayDataStorage;
}

Multimedia::CRTSPVideoRecorderLogic *CRynSystemsLibraryPrivate::videoRecorderLogic() const
{
    return m_recorderLogic;
}

Multimedia::CRTSPVideoStreamerLogic *CRynSystemsLibraryPrivate::videoStreamerLogic() const
{
    return m_streamerLogic;
}

Multimedia::CAbstractRemoteMediaCaptureLogic *CRynSystemsLibraryPrivate::remoteMediaCaptureLogic() const
{
    // Each kind falls back on its own: if a session brings a command factory but passes null for
    // the capture logic, commandFactory returns the session's object while this returns the
    // default.
    if (m_sessionCaptureLogic)
        return m_sessionCaptureLogic;
    return m_defaultCaptureLogic;
}

Multimedia::CAbstractRemoteMediaStorageLogic *CRynSystemsLibraryPrivate::remoteMediaStorageLogic() const
{
    if (m_sessionStorageLogic)
        return m_sessionStorageLogic;
    return m_defaultStorageLogic;
}

Multimedia::CAbstractVideoStreamConfigLogic *CRynSystemsLibraryPrivate::videoStreamConfigLogic() const
{
    if (m_sessionStreamConfigLogic)
        return m_sessionStreamConfigLogic;
    return m_defaultStreamConfigLogic;
}

SystemControl::CAbstractCommandFactory *CRynSystemsLibraryPrivate::commandFactory() const
{
    if (m_sessionCommandFactory)
        return m_sessionCommandFactory;
    return m_defaultCommandFactory;
}

VideoOverlay::CAbstractVideoOverlayLogic *CRynSystemsLibraryPrivate::videoOverlayLogic() const
{
    if (m_sessionOverlayLogic)
        return m_sessionOverlayLogic;
    return m_defaultOverlayLogic;
}

Communication::CAbstractSystemSession *CRynSystemsLibraryPrivate::createSession(CommunicationTypes::SystemFamily family)
{
    const SystemFamilyInfo *row = systemFamilyInfo(family);
    // A family missing from the table and a row without a session factory both end here, so the
    // caller has to test for null.
    if (!row || !row->createSession)
        return nullptr;
    // The session works on the library's own streamer logic and storages, so what it writes there
    // is what the facades read. The context itself is a local that ends with this call; only the
    // objects it points to live on.
    Communication::SystemSessionContext context;
    context.networkManager = m_networkManager;
    context.permissionChecker = m_permissionChecker;
    context.streamerLogic = m_streamerLogic;
    context.storages = this;
    return row->createSession(context);
}

void CRynSystemsLibraryPrivate::setSessionLogics(Multimedia::CAbstractRemoteMediaCaptureLogic *captureLogic,
                                                 Multimedia::CAbstractRemoteMediaStorageLogic *storageLogic,
                                                 Multimedia::CAbstractVideoStreamConfigLogic *streamConfigLogic,
                                                 SystemControl::CAbstractCommandFactory *commandFactory,
                                                 VideoOverlay::CAbstractVideoOverlayLogic *overlayLogic)
{
    // All five are stored before any facade is bound anew, so a bind method that asks this object
    // for its logic gets the new one. The pointers replaced here are not deleted; the logics
    // belong to someone else.
    m_sessionCaptureLogic = captureLogic;
    m_sessionStorageLogic = storageLogic;
    m_sessionStreamConfigLogic = streamConfigLogic;
    m_sessionCommandFactory = commandFactory;
    m_sessionOverlayLogic = overlayLogic;

    // The control and overlay facades ask for their logic on every call; the streamer and
    // recorder logics never change. The other three keep connections and are bound anew.
    m_videoStreamConfig->bindStreamConfigLogic();
    m_remoteMediaStorage->bindStorageLogic();
    m_remoteMediaCapture->bindCaptureLogic();
}

void CRynSystemsLibraryPrivate::resetStorages()
{
    // Only the contents are reset. The storages stay the same objects, so the pointers held by
    // facades and sessions remain valid.
    m_remoteMediaDataStorage->reset();
    m_systemDataStorage->reset();
    m_systemCapsStorage->reset();
    m_videoOverlayDataStorage->reset();
    m_videoOverlayCapsStorage->reset();
}

} // namespace Ryn
