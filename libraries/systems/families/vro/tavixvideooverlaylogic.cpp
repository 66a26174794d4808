#include "families/vro/tavixvideooverlaylogic.h"

#include "core/librarylog.h"

#include "frame/istorageprovider.h"
#include "mediafacades/videostreamconfig.h"
#include "multimedia/abstractvideostreamconfiglogic.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaydatastorage.h"

#include <QTimerEvent>

#include <algorithm>

namespace Ryn {
namespace VideoOverlay {

namespace {

bool sameText(const CVideoOverlayText &a, const CVideoOverlayText &b)
{
    return a.text() == b.text() && a.column() == b.column() && a.row() == b.row() && a.textColor() == b.textColor()
           && a.backgroundColor() == b.backgroundColor() && a.visible() == b.visible();
}

bool sameImage(const CVideoOverlayImage &a, const CVideoOverlayImage &b)
{
    return a.visible() == b.visible() && a.alignment() == b.alignment() && a.data() == b.data();
}

} // namespace

CTavixVideoOverlayLogic::CTavixVideoOverlayLogic(Multimedia::CAbstractVideoStreamConfigLogic *streamConfigLogic,
                                                 IStorageProvider *storages, QObject *parent)
    : CAbstractVideoOverlayLogic(parent)
    , m_streamConfigLogic(streamConfigLogic)
    , m_storages(storages)
{
    connect(m_streamConfigLogic, &Multimedia::CAbstractVideoStreamConfigLogic::activeConfigChanged, this,
            &CTavixVideoOverlayLogic::onStreamConfigChanged, Qt::QueuedConnection);
    connect(m_streamConfigLogic, &Multimedia::CAbstractVideoStreamConfigLogic::configChangeInProgressChanged, this,
            &CTavixVideoOverlayLogic::onStreamConfigChangeInProgressChanged, Qt::QueuedConnection);
}

CTavixVideoOverlayLogic::~CTavixVideoOverlayLogic()
{
    reset();
}

void CTavixVideoOverlayLogic::initialize()
{
    m_initialized = true;
    delete m_waiting;
    m_waiting = nullptr;
    clearTexts();
    clearVideoOverlay();
    publishCapabilities();
    // The pictures keep their handles across a change of the stream, not their places, and a
    // board's clear may have taken them: each is placed for the frame now, after the clear.
    m_placedLayout = nullptr;
    placeImagesForLayout();
    setVideoOverlayEnabled(true);
}

void CTavixVideoOverlayLogic::reset()
{
    m_initialized = false;
    dropUpdates();
    m_texts.clear();
    m_images.clear();
    m_storages->videoOverlayCapsStorage()->reset();
    m_storages->videoOverlayDataStorage()->reset();
}

void CTavixVideoOverlayLogic::dropUpdates()
{
    // The request in flight is given up unanswered.
    delete m_inFlight;
    m_inFlight = nullptr;
    m_recoveryTimer.stop();
    delete m_givenUp;
    m_givenUp = nullptr;
    m_placedLayout = nullptr;
    ++m_inFlightSerial;
    delete m_pending;
    m_pending = nullptr;
    delete m_waiting;
    m_waiting = nullptr;
}

void CTavixVideoOverlayLogic::beginUpdate()
{
    m_batching = true;
}

void CTavixVideoOverlayLogic::endUpdate()
{
    ensurePendingUpdate();
    if (!m_pending->isEmpty())
        submit();
    m_batching = false;
}

void CTavixVideoOverlayLogic::drawImage(const CVideoOverlayImage &image)
{
    const std::shared_ptr<ImageDescriptor> descriptor = m_images.value(&image);
    std::shared_ptr<const CVideoOverlayImage> acknowledged;
    if (descriptor) {
        if (sameImage(*descriptor->acknowledged, image))
            return;
        acknowledged = descriptor->acknowledged;
    }
    ensurePendingUpdate();
    m_pending->addImageChange(&image, image, acknowledged);
    submitOutsideBatch();
}

void CTavixVideoOverlayLogic::drawText(const CVideoOverlayText &text)
{
    const std::shared_ptr<TextDescriptor> descriptor = m_texts.value(&text);
    std::shared_ptr<const CVideoOverlayText> acknowledged;
    if (descriptor) {
        if (sameText(*descriptor->acknowledged, text))
            return;
        acknowledged = descriptor->acknowledged;
    }
    ensurePendingUpdate();
    m_pending->addTextChange(&text, text, acknowledged);
    submitOutsideBatch();
}

void CTavixVideoOverlayLogic::setVideoOverlayEnabled(bool enabled)
{
    ensurePendingUpdate();
    m_pending->addStateChange(enabled);
    submitOutsideBatch();
    // The board is not waited for.
    m_storages->videoOverlayDataStorage()->setVideoOverlayEnabled(enabled);
}

void CTavixVideoOverlayLogic::clearVideoOverlay()
{
    ensurePendingUpdate();
    m_pending->addClearChange();
    submitOutsideBatch();
}

void CTavixVideoOverlayLogic::setScript(VideoOverlayTypes::Script script)
{
    m_layout.setScript(script);
    publishGrid();
}

void CTavixVideoOverlayLogic::ensurePendingUpdate()
{
    if (!m_pending)
        m_pending = new CTavixOverlayUpdate(this, &m_layout, &m_network);
}

void CTavixVideoOverlayLogic::submitOutsideBatch()
{
    if (!m_batching && m_pending && !m_pending->isEmpty())
        submit();
}

void CTavixVideoOverlayLogic::submit()
{
    CTavixOverlayUpdate *update = m_pending;
    m_pending = nullptr;
    if (!m_inFlight && !m_recoveryTimer.isActive()) {
        start(update);
        return;
    }
    if (!m_waiting) {
        m_waiting = update;
        return;
    }
    m_waiting->absorb(*update);
    delete update;
}

void CTavixVideoOverlayLogic::start(CTavixOverlayUpdate *update)
{
    m_inFlight = update;
    const quint64 serial = ++m_inFlightSerial;
    // Queued: the update is deleted here, after it has finished emitting.
    connect(
        update, &CTavixOverlayUpdate::finished, this,
        [this, serial] {
            if (serial == m_inFlightSerial)
                onUpdateFinished();
        },
        Qt::QueuedConnection);
    update->send();
}

void CTavixVideoOverlayLogic::onUpdateFinished()
{
    CTavixOverlayUpdate *finished = m_inFlight;
    m_inFlight = nullptr;
    if (finished && finished->placedImages())
        m_placedLayout = finished->builtLayout();
    if (finished && finished->timedOut()) {
        // The board may still be at work on it: it gets as long again before anything is sent.
        logInfo(QStringLiteral("Overlay request given up; the overlay is set anew after a pause."));
        if (m_givenUp) {
            m_givenUp->absorb(*finished);
            delete finished;
        } else {
            m_givenUp = finished;
        }
        m_recoveryTimer.start(CTavixOverlayUpdate::requestTimeout(), this);
        return;
    }
    delete finished;
    if (CTavixOverlayUpdate *next = m_waiting) {
        // Sent now, after the answer was applied: the handles it brought are known.
        m_waiting = nullptr;
        start(next);
    }
    // A picture placed while the frame changed is placed again.
    placeImagesForLayout();
}

void CTavixVideoOverlayLogic::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_recoveryTimer.timerId()) {
        CAbstractVideoOverlayLogic::timerEvent(event);
        return;
    }
    m_recoveryTimer.stop();
    recover();
}

void CTavixVideoOverlayLogic::recover()
{
    // What the board may or may not have done, and what waited since.
    std::unique_ptr<CTavixOverlayUpdate> changes(m_givenUp);
    m_givenUp = nullptr;
    if (!changes)
        changes = std::make_unique<CTavixOverlayUpdate>(this, &m_layout, &m_network);
    if (m_waiting) {
        changes->absorb(*m_waiting);
        delete m_waiting;
        m_waiting = nullptr;
    }
    const bool cleared = std::any_of(changes->changes().begin(), changes->changes().end(),
                                     [](const std::unique_ptr<COverlayChange> &change) {
                                         return change->kind() == COverlayChange::KindClear;
                                     });
    auto *update = new CTavixOverlayUpdate(this, &m_layout, &m_network);
    if (!cleared) {
        // Texts the board may hold twice, or under handles never learnt, go; every known text
        // is created again as it was acknowledged, unless a newer change of it waited.
        update->addClearChange();
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
            update->addTextChange(it.key(), *it.value()->acknowledged, nullptr);
    }
    update->absorb(*changes);
    clearTexts();
    start(update);
}

void CTavixVideoOverlayLogic::placeImagesForLayout()
{
    // Positions of a frame without a grid (no overlay there) are not worth sending.
    if (m_images.isEmpty() || !m_layout.hasGrid() || m_placedLayout == &m_layout.record())
        return;
    m_placedLayout = &m_layout.record();
    ensurePendingUpdate();
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        m_pending->addImageChange(it.key(), *it.value()->acknowledged, it.value()->acknowledged, true);
    submitOutsideBatch();
}

void CTavixVideoOverlayLogic::publishGrid()
{
    CVideoOverlayCapsStorage *caps = m_storages->videoOverlayCapsStorage();
    caps->setMaximumColumnCount(m_layout.maximumColumnCount());
    caps->setMaximumRowCount(m_layout.maximumRowCount());
    caps->setMaximumTextLength(m_layout.maximumTextLength());
}

void CTavixVideoOverlayLogic::publishCapabilities()
{
    const MultimediaTypes::VideoResolution resolution =
        Multimedia::CVideoStreamConfig::resolutionOf(m_streamConfigLogic->activeConfig());
    m_layout.setResolution(resolution);
    publishGrid();
    CVideoOverlayCapsStorage *caps = m_storages->videoOverlayCapsStorage();
    caps->setTextBackgroundColorSupported(true);
    caps->setUnicodeTextSupported(true);
    caps->setGraphicsSupported(true);
    // A resolution without a grid (NTSC, 1440P) would stack every text in the top left corner.
    caps->setOverlaySupported(resolution != MultimediaTypes::VideoResolutionUnknown && m_layout.hasGrid()
                              && !m_streamConfigLogic->configChangeInProgress());
}

void CTavixVideoOverlayLogic::onStreamConfigChanged()
{
    if (m_initialized)
        publishCapabilities();
}

void CTavixVideoOverlayLogic::onStreamConfigChangeInProgressChanged()
{
    // After a change the board's grid may differ: everything is drawn anew.
    if (!m_streamConfigLogic->configChangeInProgress())
        initialize();
    else if (m_initialized)
        publishCapabilities();
}

qint64 CTavixVideoOverlayLogic::imageHandle(const CVideoOverlayImage *key) const
{
    const std::shared_ptr<ImageDescriptor> descriptor = m_images.value(key);
    return descriptor ? descriptor->handle : 0;
}

void CTavixVideoOverlayLogic::setImageHandle(qint64 handle, const CVideoOverlayImage *key,
                                             const CVideoOverlayImage &image)
{
    std::shared_ptr<ImageDescriptor> &descriptor = m_images[key];
    if (!descriptor) {
        descriptor = std::make_shared<ImageDescriptor>();
        descriptor->acknowledged = std::make_shared<CVideoOverlayImage>(image);
    }
    descriptor->handle = handle;
}

void CTavixVideoOverlayLogic::updateImage(const CVideoOverlayImage *key, const CVideoOverlayImage &image)
{
    const std::shared_ptr<ImageDescriptor> descriptor = m_images.value(key);
    if (!descriptor)
        return;
    // In place: a change still waiting was made against this copy and is sent against what the
    // board shows now.
    *descriptor->acknowledged = image;
}

qint64 CTavixVideoOverlayLogic::textHandle(const CVideoOverlayText *key) const
{
    const std::shared_ptr<TextDescriptor> descriptor = m_texts.value(key);
    return descriptor ? descriptor->handle : 0;
}

void CTavixVideoOverlayLogic::setTextHandle(qint64 handle, const CVideoOverlayText *key, const CVideoOverlayText &text)
{
    std::shared_ptr<TextDescriptor> &descriptor = m_texts[key];
    if (!descriptor) {
        descriptor = std::make_shared<TextDescriptor>();
        descriptor->acknowledged = std::make_shared<CVideoOverlayText>(text);
    }
    descriptor->handle = handle;
}

void CTavixVideoOverlayLogic::updateText(const CVideoOverlayText *key, const CVideoOverlayText &text)
{
    const std::shared_ptr<TextDescriptor> descriptor = m_texts.value(key);
    if (!descriptor)
        return;
    *descriptor->acknowledged = text;
}

void CTavixVideoOverlayLogic::clearTexts()
{
    m_texts.clear();
}

void CTavixVideoOverlayLogic::forgetImage(const CVideoOverlayImage *key)
{
    const std::shared_ptr<ImageDescriptor> descriptor = m_images.take(key);
    if (!descriptor)
        return;
    // Created anew as the board last showed it; a newer drawing of it follows as usual.
    ensurePendingUpdate();
    m_pending->addImageChange(key, *descriptor->acknowledged, nullptr);
    submitOutsideBatch();
}

} // namespace VideoOverlay
} // namespace Ryn
