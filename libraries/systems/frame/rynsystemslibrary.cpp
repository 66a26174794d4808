/*
 * Manages the one CRynSystemsLibraryPrivate object and hands out what it holds. initialize builds
 * it in two stages and publishes it between them; finalize deletes it and clears the published
 * pointer, after which initialize can build a new one. Each accessor looks the object up afresh
 * and returns a plain pointer, so a pointer kept by a caller dangles after finalize. Nothing here
 * locks.
 */
#include "frame/rynsystemslibrary.h"

#include "frame/rynsystemslibraryprivate.h"

namespace Ryn {

void CRynSystemsLibrary::initialize()
{
    // A second call keeps the existing objects, so pointers already handed out stay valid.
    if (CRynSystemsLibraryPrivate::instance())
        return;
    // The constructor makes the logics, storages and vendor data, but no facades yet.
    auto *library = new CRynSystemsLibraryPrivate;
    // Published before the facades exist: the first list of systems in range, made with the
    // session manager, builds the family table from the vendor flavour this object holds.
    CRynSystemsLibraryPrivate::publish(library);
    library->createFacades();
}

void CRynSystemsLibrary::finalize()
{
    CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    if (!library)
        return;
    // The pointer stays published while the destructor runs, so code called during the deletion of
    // the session manager still reaches the library through the accessors.
    delete library;
    CRynSystemsLibraryPrivate::publish(nullptr);
}

// The accessors answer null outside initialize ... finalize instead of crashing.

void CRynSystemsLibrary::platformInit(void *platformData)
{
    Q_UNUSED(platformData)
}

Communication::CSessionManager *CRynSystemsLibrary::sessionManager()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    // The session manager is the last object createFacades makes and the first the destructor
    // deletes; its member is then cleared, so this answers null for the rest of the teardown.
    return library ? library->m_sessionManager : nullptr;
}

SystemControl::CSystemControl *CRynSystemsLibrary::systemControl()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_systemControl : nullptr;
}

SystemControl::CSystemCaps *CRynSystemsLibrary::systemCaps()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_systemCaps : nullptr;
}

SystemControl::CSystemReadouts *CRynSystemsLibrary::systemReadouts()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_systemReadouts : nullptr;
}

VideoOverlay::CVideoOverlayControl *CRynSystemsLibrary::videoOverlayControl()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_videoOverlayControl : nullptr;
}

VideoOverlay::CVideoOverlayCaps *CRynSystemsLibrary::videoOverlayCaps()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_videoOverlayCaps : nullptr;
}

Multimedia::CVideoStreamer *CRynSystemsLibrary::videoStreamer()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_videoStreamer : nullptr;
}

Multimedia::CVideoRecorder *CRynSystemsLibrary::videoRecorder()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_videoRecorder : nullptr;
}

Multimedia::CVideoStreamConfig *CRynSystemsLibrary::videoStreamConfig()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_videoStreamConfig : nullptr;
}

Multimedia::CRemoteMediaCapture *CRynSystemsLibrary::remoteMediaCapture()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_remoteMediaCapture : nullptr;
}

Multimedia::CRemoteMediaStorage *CRynSystemsLibrary::remoteMediaStorage()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    return library ? library->m_remoteMediaStorage : nullptr;
}

Flavors::VendorData *CRynSystemsLibrary::vendorData()
{
    const CRynSystemsLibraryPrivate *library = CRynSystemsLibraryPrivate::instance();
    // Answers as soon as the object is published, before the facades exist, because the
    // constructor already made the vendor data. The family table's name source depends on this.
    return library ? library->m_vendorData : nullptr;
}

} // namespace Ryn
