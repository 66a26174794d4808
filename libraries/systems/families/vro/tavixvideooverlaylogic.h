#pragma once

#include "families/vro/tavixoverlaylayout.h"
#include "families/vro/tavixoverlayupdate.h"
#include "videooverlay/abstractvideooverlaylogic.h"

#include <QBasicTimer>
#include <QHash>
#include <QNetworkAccessManager>

#include <memory>

namespace Ryn {

class IStorageProvider;

namespace Multimedia {
class CAbstractVideoStreamConfigLogic;
}

namespace VideoOverlay {

// The overlay of the YQB2 and Burrowhelm systems, drawn by their JSON encoder board. The board
// keeps each text and picture under a handle of its own; this logic remembers per item of the
// caller the handle and the state the board acknowledged, sends only what changed, one request
// at a time, and places everything on the grid of the resolution the board streams. While a
// request is out, later changes wait in one request that each newer change of the same item
// replaces, so an unanswering board holds back at most one.
//
// A request given up at its time limit may still be carried out by the board, creating objects
// whose handles never come back. So nothing is sent for as long again (the board gets the time
// to finish it), and then one request brings the board back to a known state: a clear, and every
// text created anew with the changes that waited. After a change of the frame's layout the
// pictures are placed for the new frame; one the board no longer has is created again.
class RYNSYSTEMS_EXPORT CTavixVideoOverlayLogic : public CAbstractVideoOverlayLogic, public IOverlayObjectStore
{
    Q_OBJECT

public:
    struct TextDescriptor
    {
        qint64 handle = 0;
        std::shared_ptr<CVideoOverlayText> acknowledged;
    };
    struct ImageDescriptor
    {
        qint64 handle = 0;
        std::shared_ptr<CVideoOverlayImage> acknowledged;
    };

    CTavixVideoOverlayLogic(Multimedia::CAbstractVideoStreamConfigLogic *streamConfigLogic, IStorageProvider *storages,
                            QObject *parent = nullptr);
    ~CTavixVideoOverlayLogic() override;

    void initialize() override;
    void reset() override;
    void beginUpdate() override;
    void endUpdate() override;
    void drawImage(const CVideoOverlayImage &image) override;
    void drawText(const CVideoOverlayText &text) override;
    void setVideoOverlayEnabled(bool enabled) override;
    void clearVideoOverlay() override;
    void setScript(Ryn::VideoOverlayTypes::Script script) override;

    qint64 imageHandle(const CVideoOverlayImage *key) const override;
    void setImageHandle(qint64 handle, const CVideoOverlayImage *key, const CVideoOverlayImage &image) override;
    void updateImage(const CVideoOverlayImage *key, const CVideoOverlayImage &image) override;
    qint64 textHandle(const CVideoOverlayText *key) const override;
    void setTextHandle(qint64 handle, const CVideoOverlayText *key, const CVideoOverlayText &text) override;
    void updateText(const CVideoOverlayText *key, const CVideoOverlayText &text) override;
    void clearTexts() override;
    void forgetImage(const CVideoOverlayImage *key) override;

    const OverlayLayoutMetrics &layout() const { return m_layout; }
    bool initialized() const { return m_initialized; }
    bool requestInFlight() const { return m_inFlight != nullptr; }
    // The changes waiting behind the request in flight.
    int waitingChangeCount() const { return m_waiting ? m_waiting->changeCount() : 0; }
    // A request was given up and the board gets time to finish it before the board is set anew.
    bool recovering() const { return m_recoveryTimer.isActive(); }

public slots:
    void onUpdateFinished();
    void onStreamConfigChanged();
    void onStreamConfigChangeInProgressChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void ensurePendingUpdate();
    void placeImagesForLayout();
    void recover();
    void submitOutsideBatch();
    void submit();
    void start(CTavixOverlayUpdate *update);
    void publishCapabilities();
    void publishGrid();
    void dropUpdates();

    Multimedia::CAbstractVideoStreamConfigLogic *m_streamConfigLogic;
    IStorageProvider *m_storages;
    QHash<const CVideoOverlayText *, std::shared_ptr<TextDescriptor>> m_texts;
    QHash<const CVideoOverlayImage *, std::shared_ptr<ImageDescriptor>> m_images;
    OverlayLayoutMetrics m_layout;
    QNetworkAccessManager m_network;
    CTavixOverlayUpdate *m_pending = nullptr;
    CTavixOverlayUpdate *m_inFlight = nullptr;
    CTavixOverlayUpdate *m_waiting = nullptr;
    // The request given up, kept for its changes until the board is set anew.
    CTavixOverlayUpdate *m_givenUp = nullptr;
    QBasicTimer m_recoveryTimer;
    // The layout record the pictures were last placed for.
    const void *m_placedLayout = nullptr;
    // Tells the answer of the request in flight from that of one dropped meanwhile.
    quint64 m_inFlightSerial = 0;
    bool m_batching = false;
    bool m_initialized = false;
};

} // namespace VideoOverlay
} // namespace Ryn
