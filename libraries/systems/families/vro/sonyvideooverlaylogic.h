#pragma once

#include "videooverlay/abstractvideooverlaylogic.h"

#include <QHash>

#include <memory>

namespace Ryn {

class IStorageProvider;
class IVROMessageSender;

namespace VideoOverlay {

// The title overlay of the camera block of the YQA and YQB systems: short upper-case rows the
// block writes into the video, sent through the controller as control-protocol messages. Every
// text is sent at once; batches and pictures mean nothing to the block.
class RYNSYSTEMS_EXPORT CSonyVideoOverlayLogic : public CAbstractVideoOverlayLogic
{
    Q_OBJECT

public:
    CSonyVideoOverlayLogic(IVROMessageSender *sender, IStorageProvider *storages, QObject *parent = nullptr);
    ~CSonyVideoOverlayLogic() override;

    void initialize() override;
    void reset() override;
    void beginUpdate() override {}
    void endUpdate() override {}
    void drawImage(const CVideoOverlayImage &) override {}
    void drawText(const CVideoOverlayText &text) override;
    void setVideoOverlayEnabled(bool enabled) override;
    void clearVideoOverlay() override;
    void setScript(Ryn::VideoOverlayTypes::Script) override {}

    // Publishes the size of the block's title area, then the overlay as supported.
    virtual void publishCaps() = 0;

    // The block's colour code of a text colour (0 for any colour it does not have).
    static quint8 colourCode(const QColor &colour);
    int sentTextCount() const { return m_sentTexts.size(); }

protected:
    void publishTitleArea(int columns, int rows, int textLength);
    IStorageProvider *storages() const { return m_storages; }

private:
    void removeText(const CVideoOverlayText *key);
    void sendRow(int row, const QString &text);

    IVROMessageSender *m_sender;
    IStorageProvider *m_storages;
    // What was last written for each of the caller's text objects.
    QHash<const CVideoOverlayText *, std::shared_ptr<CVideoOverlayText>> m_sentTexts;
};

// The YQA camera block: 24 columns, 11 rows, 20 characters.
class RYNSYSTEMS_EXPORT CYQAVideoOverlayLogic : public CSonyVideoOverlayLogic
{
    Q_OBJECT

public:
    using CSonyVideoOverlayLogic::CSonyVideoOverlayLogic;
    void publishCaps() override;
};

// The YQB camera block: 32 columns, 11 rows, 20 characters.
class RYNSYSTEMS_EXPORT CYQBVideoOverlayLogic : public CSonyVideoOverlayLogic
{
    Q_OBJECT

public:
    using CSonyVideoOverlayLogic::CSonyVideoOverlayLogic;
    void publishCaps() override;
};

} // namespace VideoOverlay
} // namespace Ryn
