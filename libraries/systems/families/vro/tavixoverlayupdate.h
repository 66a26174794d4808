#pragma once

#include "rynsystems_global.h"
#include "videooverlay/videooverlayitems.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QVector>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Ryn {
namespace VideoOverlay {

class OverlayLayoutMetrics;

// The board objects the overlay logic knows, read and written by the updates it sends: per item
// of the caller (by the address of its object) the board's handle and the last value the board
// acknowledged.
class IOverlayObjectStore
{
public:
    virtual qint64 imageHandle(const CVideoOverlayImage *key) const = 0;
    virtual void setImageHandle(qint64 handle, const CVideoOverlayImage *key, const CVideoOverlayImage &image) = 0;
    virtual void updateImage(const CVideoOverlayImage *key, const CVideoOverlayImage &image) = 0;
    virtual qint64 textHandle(const CVideoOverlayText *key) const = 0;
    virtual void setTextHandle(qint64 handle, const CVideoOverlayText *key, const CVideoOverlayText &text) = 0;
    virtual void updateText(const CVideoOverlayText *key, const CVideoOverlayText &text) = 0;
    virtual void clearTexts() = 0;
    // A board that no longer knows the item's handle (a re-placement of it failed): the item is
    // forgotten and may be created again.
    virtual void forgetImage(const CVideoOverlayImage *key) { Q_UNUSED(key) }

protected:
    ~IOverlayObjectStore() = default;
};

// One change of the overlay, waiting in an update.
class RYNSYSTEMS_EXPORT COverlayChange
{
public:
    enum Kind { KindImage = 0, KindText = 1, KindState = 2, KindClear = 3 };

    explicit COverlayChange(Kind kind)
        : m_kind(kind)
    {
    }
    virtual ~COverlayChange();
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class RYNSYSTEMS_EXPORT COverlayImageChange : public COverlayChange
{
public:
    COverlayImageChange(const CVideoOverlayImage *key, const CVideoOverlayImage &image,
                        std::shared_ptr<const CVideoOverlayImage> acknowledged, bool placeAgain = false)
        : COverlayChange(KindImage)
        , key(key)
        , image(image)
        , acknowledged(std::move(acknowledged))
        , placeAgain(placeAgain)
    {
    }
    const CVideoOverlayImage *key;
    const CVideoOverlayImage image;
    // What the board showed when the change was made; none for an item it does not have.
    const std::shared_ptr<const CVideoOverlayImage> acknowledged;
    // The position is sent even though the alignment did not change: the frame did.
    const bool placeAgain;
};

class RYNSYSTEMS_EXPORT COverlayTextChange : public COverlayChange
{
public:
    COverlayTextChange(const CVideoOverlayText *key, const CVideoOverlayText &text,
                       std::shared_ptr<const CVideoOverlayText> acknowledged)
        : COverlayChange(KindText)
        , key(key)
        , text(text)
        , acknowledged(std::move(acknowledged))
    {
    }
    const CVideoOverlayText *key;
    const CVideoOverlayText text;
    const std::shared_ptr<const CVideoOverlayText> acknowledged;
};

class RYNSYSTEMS_EXPORT COverlayStateChange : public COverlayChange
{
public:
    explicit COverlayStateChange(bool enabled)
        : COverlayChange(KindState)
        , enabled(enabled)
    {
    }
    const bool enabled;
};

class RYNSYSTEMS_EXPORT COverlayClearChange : public COverlayChange
{
public:
    COverlayClearChange()
        : COverlayChange(KindClear)
    {
    }
};

// One request to the JSON encoder board's overlay endpoint: collects changes, turns them into
// commands when it is sent (an item the board has a handle for is updated, any other created),
// and applies the board's answer to the object store. A request that is not answered within the
// time limit is given up, like one that failed; a failed request changes nothing, so the same
// changes go out again with the next drawing.
class RYNSYSTEMS_EXPORT CTavixOverlayUpdate : public QObject
{
    Q_OBJECT

public:
    CTavixOverlayUpdate(IOverlayObjectStore *store, const OverlayLayoutMetrics *layout,
                        QNetworkAccessManager *network, QObject *parent = nullptr);
    ~CTavixOverlayUpdate() override;

    // How long a request may wait for its answer, for updates created from now on.
    static void setRequestTimeout(int milliseconds);
    static int requestTimeout();

    bool isEmpty() const { return m_changes.empty(); }
    int changeCount() const { return int(m_changes.size()); }
    const std::vector<std::unique_ptr<COverlayChange>> &changes() const { return m_changes; }

    void addImageChange(const CVideoOverlayImage *key, const CVideoOverlayImage &image,
                        std::shared_ptr<const CVideoOverlayImage> acknowledged, bool placeAgain = false);
    void addTextChange(const CVideoOverlayText *key, const CVideoOverlayText &text,
                       std::shared_ptr<const CVideoOverlayText> acknowledged);
    void addStateChange(bool enabled);
    void addClearChange();
    // Takes over the changes of a later update, dropping those of this one that the later ones
    // make obsolete: an older change of the same item, an older overlay state, an older clear
    // and the texts it would remove. The waiting requests so never hold more than one change
    // per item, whatever the board's delay.
    void absorb(CTavixOverlayUpdate &later);

    // The request body for the store's handles as they are now: {"commands": [...]}, compact.
    QByteArray buildBody();
    // Builds and posts the request; called once.
    void send();
    // The request was given up at its time limit: the board may still be carrying it out.
    bool timedOut() const { return m_timedOut; }
    // The layout record the request's positions were computed for (null before it was built),
    // and whether it placed any picture.
    const void *builtLayout() const { return m_builtLayout; }
    bool placedImages() const { return m_placedImages; }
    // Applies the board's answer (the body of a successful reply) to the store.
    void processReplyData(const QByteArray &data);

    // The picture as the board takes it: both sides padded to a multiple of 4 by repeating the
    // last column and row, 32-bit ARGB.
    static QImage paddedImage(const QImage &image);

signals:
    // Emitted at the end of every answer, failed or not.
    void finished();

public slots:
    void onReplyFinished();

private:
    QJsonObject textCommand(const COverlayTextChange &change) const;
    QJsonObject imageCommand(const COverlayImageChange &change);
    void append(std::unique_ptr<COverlayChange> change);

    IOverlayObjectStore *m_store;
    const OverlayLayoutMetrics *m_layout;
    QNetworkAccessManager *m_network;
    std::vector<std::unique_ptr<COverlayChange>> m_changes;
    QJsonArray m_commands;
    QNetworkReply *m_reply = nullptr;
    int m_timeoutMs;
    bool m_timedOut = false;
    const void *m_builtLayout = nullptr;
    bool m_placedImages = false;
};

} // namespace VideoOverlay
} // namespace Ryn
