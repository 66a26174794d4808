/*
 * Turns the caller's text objects into title rows of the camera block, each written by messages of
 * one fixed priority. What was last written is kept per text object, so drawText sends nothing for
 * an unchanged text and removeText knows which row to give up. The row limit and the blank length
 * come from the caps storage, so publishCaps has to run before texts are drawn; initialize does it
 * between clearing and switching on. The public methods that send do nothing while the sender
 * cannot send.
 */
#include "families/vro/sonyvideooverlaylogic.h"

#include "families/vro/ivromessagesender.h"
#include "families/vro/vromessagebuilders.h"
#include "frame/istorageprovider.h"
#include "videooverlay/videooverlaycapsstorage.h"
#include "videooverlay/videooverlaydatastorage.h"

namespace Ryn {
namespace VideoOverlay {

namespace {

constexpr qint32 TitlePriority = 1;

// Visibility is not compared either, because drawText deals with hidden texts before it gets here.
bool sameTitle(const CVideoOverlayText &a, const CVideoOverlayText &b)
{
    // The block has no text background: its colour does not count.
    return a.text() == b.text() && a.column() == b.column() && a.row() == b.row() && a.textColor() == b.textColor();
}

} // namespace

CSonyVideoOverlayLogic::CSonyVideoOverlayLogic(IVROMessageSender *sender, IStorageProvider *storages,
                                               QObject *parent)
    : CAbstractVideoOverlayLogic(parent)
    , m_sender(sender)
    , m_storages(storages)
{
}

CSonyVideoOverlayLogic::~CSonyVideoOverlayLogic()
{
    // A virtual call in a destructor runs this class's own reset. Both storages are used here, so
    // they must outlive this object.
    reset();
}

// Matches are exact, alpha included: a red of 254, 0, 0 or a half-transparent red gives 0, not 3.
quint8 CSonyVideoOverlayLogic::colourCode(const QColor &colour)
{
    if (colour == QColor(Qt::yellow))
        return 1;
    if (colour == QColor(163, 73, 164))
        return 2;
    if (colour == QColor(Qt::red))
        return 3;
    if (colour == QColor(Qt::cyan))
        return 4;
    if (colour == QColor(Qt::green))
        return 5;
    if (colour == QColor(Qt::darkBlue))
        return 6;
    return 0;
}

void CSonyVideoOverlayLogic::initialize()
{
    if (!m_sender->canSend())
        return;
    // Clearing also records the overlay as disabled, so it must come before the enabling; the
    // other way round the storage would end up saying off.
    clearVideoOverlay();
    publishCaps();
    setVideoOverlayEnabled(true);
}

void CSonyVideoOverlayLogic::reset()
{
    m_sentTexts.clear();
    m_storages->videoOverlayCapsStorage()->reset();
    m_storages->videoOverlayDataStorage()->reset();
}

void CSonyVideoOverlayLogic::setVideoOverlayEnabled(bool enabled)
{
    if (!m_sender->canSend())
        return;
    Communication::CVROMessage message =
        enabled ? Communication::createOverlayOnMessage() : Communication::createOverlayOffMessage();
    message.setPriority(TitlePriority);
    m_sender->send(message);
    m_storages->videoOverlayDataStorage()->setVideoOverlayEnabled(enabled);
}

void CSonyVideoOverlayLogic::clearVideoOverlay()
{
    if (!m_sender->canSend())
        return;
    Communication::CVROMessage message = Communication::createOverlayClearMessage();
    message.setPriority(TitlePriority);
    m_sender->send(message);
    // The block's title is blank now: every text must be written again when drawn next, also
    // after a re-connect whose drawing is unchanged.
    m_sentTexts.clear();
    m_storages->videoOverlayDataStorage()->setVideoOverlayEnabled(false);
}

void CSonyVideoOverlayLogic::drawText(const CVideoOverlayText &text)
{
    if (!m_sender->canSend())
        return;
    if (!text.visible()) {
        removeText(&text);
        return;
    }
    const std::shared_ptr<CVideoOverlayText> sent = m_sentTexts.value(&text);
    if (sent) {
        if (sameTitle(*sent, text))
            return;
        // Writing to the new row would leave the old one on the picture. A text that stays on its
        // row simply overwrites it.
        if (sent->row() != text.row())
            removeText(&text);
    }
    // With 11 rows, 0 to 10 are valid. The old row is already given up here, so a text moved from
    // row 3 to row 11 vanishes and is no longer remembered.
    if (text.row() < 0 || text.row() >= m_storages->videoOverlayCapsStorage()->maximumRowCount())
        return;
    m_sentTexts.insert(&text, std::make_shared<CVideoOverlayText>(text));
    sendRow(text.row(), text.text());
    Communication::CVROMessage attributes = Communication::createOverlayTextAttributesMessage(
        quint8(text.row()), quint8(text.column()), colourCode(text.textColor()));
    attributes.setPriority(TitlePriority);
    m_sender->send(attributes);
}

void CSonyVideoOverlayLogic::removeText(const CVideoOverlayText *key)
{
    // The entry is taken out first, so that the search below cannot find the removed text itself.
    const std::shared_ptr<CVideoOverlayText> sent = m_sentTexts.take(key);
    if (!sent)
        return;
    const int row = sent->row();
    // Another text on the same row keeps it; otherwise the row is blanked.
    for (auto it = m_sentTexts.constBegin(); it != m_sentTexts.constEnd(); ++it) {
        if (it.value()->row() == row) {
            sendRow(row, it.value()->text());
            return;
        }
    }
    // Spaces over the full text length cover whatever was there before.
    sendRow(row, QString(m_storages->videoOverlayCapsStorage()->maximumTextLength(), QLatin1Char(' ')));
}

void CSonyVideoOverlayLogic::sendRow(int row, const QString &text)
{
    Communication::CVROMessage message = Communication::createOverlayTextMessage(quint8(row), text);
    message.setPriority(TitlePriority);
    m_sender->send(message);
}

void CSonyVideoOverlayLogic::publishTitleArea(int columns, int rows, int textLength)
{
    CVideoOverlayCapsStorage *caps = m_storages->videoOverlayCapsStorage();
    caps->setMaximumColumnCount(columns);
    caps->setMaximumRowCount(rows);
    caps->setMaximumTextLength(textLength);
    caps->setOverlaySupported(true);
}

void CYQAVideoOverlayLogic::publishCaps()
{
    publishTitleArea(24, 11, 20);
}

void CYQBVideoOverlayLogic::publishCaps()
{
    publishTitleArea(32, 11, 20);
}

} // namespace VideoOverlay
} // namespace Ryn
