#pragma once

#include "families/vro/tavixoverlaylayout.h"
#include "families/vro/tavixoverlayupdate.h"
#include "videooverlay/abstractvideooverlaylogic.h"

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

    const OverlayLayoutMetrics &layout() const { return m_layout; }
    bool initialized() const { return m_initialized; }
    bool requestInFlight() const { return m_inFlight != nullptr; }
    // The changes waiting behind the request in flight.
    int waitingChangeCount() const { return m_waiting ? m_waiting->changeCount() : 0; }

public slots:
    void onUpdateFinished();
    void onStreamConfigChanged();
    void onStreamConfigChangeInProgressChanged();

private:
    void ensurePendingUpdate();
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
    // Tells the answer of the request in flight from that of one dropped meanwhile.
    quint64 m_inFlightSerial = 0;
    bool m_batching = false;
    bool m_initialized = false;
};

} // namespace VideoOverlay
} // namespace Ryn
