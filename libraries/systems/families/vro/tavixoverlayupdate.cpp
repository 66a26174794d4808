/*
 * Collects overlay changes, posts them to the board as one JSON list of commands, and carries the
 * board's answer into the object store. Changes are added or absorbed before send, which builds
 * the body at that moment from the handles and the layout then in force. Results are paired with
 * changes by position, so the list must stay as it is until the reply has been handled. The store
 * changes only for commands the board has answered, and finished is emitted after failures and
 * timeouts too.
 */
#include "families/vro/tavixoverlayupdate.h"

#include "communication/peeraddress.h"
#include "core/librarylog.h"
#include "families/vro/tavixoverlaylayout.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>

namespace Ryn {
namespace VideoOverlay {

namespace {

// The board's fixed factory address.
const QString OverlayUrl = QStringLiteral("http://") + QStringLiteral("192.168.16.254:5002")
                           + QStringLiteral("/api/1/videooverlay");

// One value shared by all updates. The constructor copies it, so a new timeout reaches only
// updates created afterwards.
int &timeoutStore()
{
    // Well above what a slow board takes (8 s seen): a request given up may still be carried out
    // by the board, so giving up is costly.
    static int milliseconds = 20000;
    return milliseconds;
}

// Alpha comes first: opaque red becomes "#ffff0000".
QString colourName(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

// A null picture cannot be saved and gives an empty text.
QString pngBase64(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// A JSON number as a whole number; 0 when missing, not a number or out of range. A whole number
// in the reply text is kept exactly, beyond the 53 bits a double holds: handles use all 64.
qint64 jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const QVariant exact = value.toVariant();
    if (exact.userType() == QMetaType::LongLong)
        return exact.toLongLong();
    const double number = value.toDouble();
    // Written as a negation so that NaN is refused too. The bound lies just inside the 64-bit
    // range, which keeps the conversion below defined; a fraction is cut off, so 3.7 becomes 3.
    if (!(number > -9.0e18 && number < 9.0e18))
        return 0;
    return qint64(number);
}

// A QJsonValue holds a number as a double, which would round a handle above 2^53. The handle goes
// into the command as a marked text and is written as a plain number once the body is a text.
const QChar HandleMark(0x0001);

QJsonValue handleValue(qint64 handle)
{
    return QJsonValue(QString(HandleMark) + QString::number(handle));
}

QByteArray withExactHandles(const QByteArray &body)
{
    // Only a "handle" member's value can be preceded by an unescaped quote and colon this way.
    static const QRegularExpression marked(QStringLiteral("\"handle\":\"\\\\u0001(-?[0-9]+)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(body);
    text.replace(marked, QStringLiteral("\"handle\":\\1"));
    return text.toUtf8();
}

// For sizes of zero or more: 5 becomes 8, while 8 stays 8.
int roundUpTo4(int value)
{
    return (value + 3) / 4 * 4;
}

// Tells whether the later change makes the earlier one pointless. Items are the same when their
// keys are the same address, whatever their contents; state and clear changes have no key, so one
// of each kind is enough. The kinds must be equal before the casts below are valid.
bool sameItem(const COverlayChange &change, const COverlayChange &later)
{
    if (change.kind() != later.kind())
        return false;
    switch (change.kind()) {
    case COverlayChange::KindText:
        return static_cast<const COverlayTextChange &>(change).key
               == static_cast<const COverlayTextChange &>(later).key;
    case COverlayChange::KindImage:
        return static_cast<const COverlayImageChange &>(change).key
               == static_cast<const COverlayImageChange &>(later).key;
    case COverlayChange::KindState:
    case COverlayChange::KindClear:
        return true;
    }
    return false;
}

} // namespace

COverlayChange::~COverlayChange() = default;

void CTavixOverlayUpdate::setRequestTimeout(int milliseconds)
{
    timeoutStore() = milliseconds;
}

int CTavixOverlayUpdate::requestTimeout()
{
    return timeoutStore();
}

CTavixOverlayUpdate::CTavixOverlayUpdate(IOverlayObjectStore *store, const OverlayLayoutMetrics *layout,
                                         QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_layout(layout)
    , m_network(network)
    , m_timeoutMs(timeoutStore())
{
}

CTavixOverlayUpdate::~CTavixOverlayUpdate()
{
    if (m_reply) {
        // Abort emits finished at once. Without the disconnect, onReplyFinished would run and
        // signal listeners in the middle of the destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void CTavixOverlayUpdate::append(std::unique_ptr<COverlayChange> change)
{
    m_changes.push_back(std::move(change));
}

void CTavixOverlayUpdate::addImageChange(const CVideoOverlayImage *key, const CVideoOverlayImage &image,
                                         std::shared_ptr<const CVideoOverlayImage> acknowledged, bool placeAgain)
{
    append(std::make_unique<COverlayImageChange>(key, image, std::move(acknowledged), placeAgain));
}

void CTavixOverlayUpdate::addTextChange(const CVideoOverlayText *key, const CVideoOverlayText &text,
                                        std::shared_ptr<const CVideoOverlayText> acknowledged)
{
    append(std::make_unique<COverlayTextChange>(key, text, std::move(acknowledged)));
}

void CTavixOverlayUpdate::addStateChange(bool enabled)
{
    append(std::make_unique<COverlayStateChange>(enabled));
}

void CTavixOverlayUpdate::addClearChange()
{
    append(std::make_unique<COverlayClearChange>());
}

// Merges a later update into this one, keeping only the newest change of each item and placing it
// at the end. Older [text A, state] with later [text A, clear] first becomes [state, text A], then
// [state, clear], since a clear makes all texts queued before it pointless. Picture changes stay.
void CTavixOverlayUpdate::absorb(CTavixOverlayUpdate &later)
{
    for (std::unique_ptr<COverlayChange> &change : later.m_changes) {
        const bool clear = change->kind() == COverlayChange::KindClear;
        const COverlayChange &newer = *change;
        m_changes.erase(std::remove_if(m_changes.begin(), m_changes.end(),
                                       [&](const std::unique_ptr<COverlayChange> &older) {
                                           return sameItem(*older, newer)
                                                  || (clear && older->kind() == COverlayChange::KindText);
                                       }),
                        m_changes.end());
        m_changes.push_back(std::move(change));
    }
    // Only emptied pointers are left, and buildBody would dereference them.
    later.m_changes.clear();
}

QJsonObject CTavixOverlayUpdate::textCommand(const COverlayTextChange &change) const
{
    // Looked up while the body is built, not when the change was added, so a handle stored in
    // between turns a creation into an update. 0 means that the store has none.
    const qint64 handle = m_store->textHandle(change.key);
    const CVideoOverlayText &text = change.text;
    // A new item, or one whose last state is unknown, gets every field.
    const CVideoOverlayText *known = handle != 0 ? change.acknowledged.get() : nullptr;
    // Only differences from the acknowledged state are sent. A known text moved from column 3 to 5
    // at 1080P Latin gets just x = 5 * 32 + 32 = 192 and its handle.
    QJsonObject params;
    if (!known || known->column() != text.column())
        params.insert(QStringLiteral("x"), int(m_layout->columnX(text.column())));
    if (!known || known->row() != text.row())
        params.insert(QStringLiteral("y"), int(m_layout->rowY(text.row())));
    if (!known || known->backgroundColor() != text.backgroundColor())
        params.insert(QStringLiteral("background_color"), colourName(text.backgroundColor()));
    if (!known || known->textColor() != text.textColor())
        params.insert(QStringLiteral("text_color"), colourName(text.textColor()));
    if (!known || known->visible() != text.visible())
        params.insert(QStringLiteral("visible"), text.visible());
    if (!known || known->text() != text.text())
        params.insert(QStringLiteral("text"), text.text());
    QJsonObject command;
    // Font, size and z go out at creation only. Texts get z 1, pictures 0.
    if (handle == 0) {
        params.insert(QStringLiteral("z"), 1);
        params.insert(QStringLiteral("font"), m_layout->fontName());
        params.insert(QStringLiteral("font_size"), int(m_layout->fontSize()));
        command.insert(QStringLiteral("command"), QStringLiteral("create_text"));
    } else {
        params.insert(QStringLiteral("handle"), handleValue(handle));
        command.insert(QStringLiteral("command"), QStringLiteral("update_text"));
    }
    command.insert(QStringLiteral("params"), params);
    return command;
}

QJsonObject CTavixOverlayUpdate::imageCommand(const COverlayImageChange &change)
{
    const qint64 handle = m_store->imageHandle(change.key);
    const CVideoOverlayImage &image = change.image;
    const CVideoOverlayImage *known = handle != 0 ? change.acknowledged.get() : nullptr;
    const bool dataChanged = !known || known->data() != image.data();
    QJsonObject params;
    // The test of dataChanged comes first because it is true whenever known is null, which keeps
    // the next test from dereferencing it. New data needs a new position even with the same
    // alignment, since the right and bottom corners depend on the picture's size. placeAgain
    // forces one when neither has changed.
    if (dataChanged || known->alignment() != image.alignment() || change.placeAgain) {
        m_placedImages = true;
        // The corner is that of the picture as given, before its padding.
        params.insert(QStringLiteral("x"), int(m_layout->imageX(image.alignment(), image.data().width())));
        params.insert(QStringLiteral("y"), int(m_layout->imageY(image.alignment(), image.data().height())));
    }
    if (!known || known->visible() != image.visible())
        params.insert(QStringLiteral("visible"), image.visible());
    // The encoded picture is by far the largest field, so a move or a change of visibility goes
    // without it.
    if (dataChanged)
        params.insert(QStringLiteral("data"), pngBase64(paddedImage(image.data())));
    QJsonObject command;
    if (handle == 0) {
        params.insert(QStringLiteral("z"), 0);
        params.insert(QStringLiteral("fill_color"), QStringLiteral("#FFFFFFFF"));
        command.insert(QStringLiteral("command"), QStringLiteral("create_image"));
    } else {
        params.insert(QStringLiteral("handle"), handleValue(handle));
        command.insert(QStringLiteral("command"), QStringLiteral("update_image"));
    }
    command.insert(QStringLiteral("params"), params);
    return command;
}

// Every change yields exactly one command, in list order; processReplyData depends on this when it
// pairs results with changes.
QByteArray CTavixOverlayUpdate::buildBody()
{
    m_commands = QJsonArray();
    // The records are constants with fixed addresses, so this pointer is enough to tell later
    // which grid the positions were computed for.
    m_builtLayout = &m_layout->record();
    for (const std::unique_ptr<COverlayChange> &change : m_changes) {
        switch (change->kind()) {
        case COverlayChange::KindImage:
            m_commands.append(imageCommand(static_cast<const COverlayImageChange &>(*change)));
            break;
        case COverlayChange::KindText:
            m_commands.append(textCommand(static_cast<const COverlayTextChange &>(*change)));
            break;
        case COverlayChange::KindState: {
            QJsonObject params;
            params.insert(QStringLiteral("enabled"), static_cast<const COverlayStateChange &>(*change).enabled);
            m_commands.append(QJsonObject{{QStringLiteral("command"), QStringLiteral("set_overlay_state")},
                                          {QStringLiteral("params"), params}});
            break;
        }
        case COverlayChange::KindClear:
            m_commands.append(QJsonObject{{QStringLiteral("command"), QStringLiteral("clear")},
                                          {QStringLiteral("params"), QJsonObject()}});
            break;
        }
    }
    QJsonObject body;
    body.insert(QStringLiteral("commands"), m_commands);
    // The compact form is required: withExactHandles expects no space between the colon and the
    // value.
    return withExactHandles(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void CTavixOverlayUpdate::send()
{
    QNetworkRequest request(Communication::CPeerAddress::resolveUrl(QUrl(OverlayUrl)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->post(request, buildBody());
    // The direct connection runs the slot inside the reply's signal, so an abort has been fully
    // handled by the time it returns.
    connect(m_reply, &QNetworkReply::finished, this, &CTavixOverlayUpdate::onReplyFinished, Qt::DirectConnection);
    // A board that keeps a request unanswered would hold every later drawing back.
    auto *timer = new QTimer(m_reply);
    // As a child of the reply, the timer is deleted with it and needs no cleanup of its own.
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        // Set before the abort, because the abort leads straight to finished, whose listeners can
        // then already see the flag.
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    });
    timer->start(m_timeoutMs);
}

void CTavixOverlayUpdate::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before anything else, so that neither the timer nor the destructor aborts a reply
    // that is already being handled.
    m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError)
        logInfo(QStringLiteral("Tavix API returned a network error."),
                {logKey(reply->error()), QStringLiteral("onReplyFinished")});
    else
        processReplyData(reply->readAll());
    // The reply is handed over for deletion before the signal, and no member is touched after it,
    // so a listener may dispose of this update.
    reply->deleteLater();
    emit finished();
}

void CTavixOverlayUpdate::processReplyData(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        logInfo(QStringLiteral("Failed to parse JSON data: "), {error.errorString(), QStringLiteral("processReplyData")});
        return;
    }
    const QJsonArray results = document.object().value(QStringLiteral("results")).toArray();
    // With a different count the pairing by position would be meaningless, so nothing is applied.
    // Missing or malformed results count as an empty list.
    if (results.size() != int(m_changes.size())) {
        logInfo(QStringLiteral("Overlay command result count does not match."), {QStringLiteral("processReplyData")});
        return;
    }
    for (int i = 0; i < results.size(); ++i) {
        const QJsonObject result = results.at(i).toObject();
        // A missing code reads as 0 and counts as success. One failed command does not stop the
        // others from being applied.
        if (jsonInteger(result.value(QStringLiteral("result"))) != 0) {
            logInfo(QStringLiteral("Overlay command failed."));
            // A picture moved for a new frame that the board no longer has (its clear took it).
            const COverlayChange &failed = *m_changes.at(size_t(i));
            if (failed.kind() == COverlayChange::KindImage) {
                const auto &image = static_cast<const COverlayImageChange &>(failed);
                // Only a picture that was acknowledged before and still has a handle is forgotten,
                // so that it can be created anew instead of being updated under a handle the board
                // refuses. Other failures leave the store as it was.
                if (image.placeAgain && image.acknowledged && m_store->imageHandle(image.key) != 0)
                    m_store->forgetImage(image.key);
            }
            continue;
        }
        const qint64 handle = jsonInteger(result.value(QStringLiteral("handle")));
        const COverlayChange &change = *m_changes.at(size_t(i));
        switch (change.kind()) {
        case COverlayChange::KindText: {
            const auto &text = static_cast<const COverlayTextChange &>(change);
            // A handle in the result gives the item its identity for later updates; without one,
            // only the acknowledged contents are renewed. Either way the state recorded is the one
            // sent.
            if (handle != 0)
                m_store->setTextHandle(handle, text.key, text.text);
            else
                m_store->updateText(text.key, text.text);
            break;
        }
        case COverlayChange::KindImage: {
            const auto &image = static_cast<const COverlayImageChange &>(change);
            if (handle != 0)
                m_store->setImageHandle(handle, image.key, image.image);
            else
                m_store->updateImage(image.key, image.image);
            break;
        }
        // A clear drops the texts alone from the store; pictures keep their entries.
        case COverlayChange::KindClear:
            m_store->clearTexts();
            break;
        case COverlayChange::KindState:
            break;
        }
    }
}

// Extends both sides to multiples of 4 by repeating the edge pixels. A picture of 5 by 3 becomes 8
// by 4: columns 5 to 7 repeat column 4, and row 3 repeats row 2.
QImage CTavixOverlayUpdate::paddedImage(const QImage &image)
{
    if (image.isNull())
        return QImage();
    const int width = roundUpTo4(image.width());
    const int height = roundUpTo4(image.height());
    if (width == image.width() && height == image.height())
        return image.convertToFormat(QImage::Format_ARGB32);
    QImage padded(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the painter blends onto what is there. Transparent
    // parts of a padded picture therefore come out white.
    padded.fill(Qt::white);
    QPainter painter(&padded);
    painter.drawImage(0, 0, image);
    const QImage lastColumn = image.copy(image.width() - 1, 0, 1, image.height());
    for (int x = image.width(); x < width; ++x)
        painter.drawImage(x, 0, lastColumn);
    // Painting has to be finished before the row is read back from the same image.
    painter.end();
    // The last row as it stands now, padding columns included.
    const QImage lastRow = padded.copy(0, image.height() - 1, width, 1);
    painter.begin(&padded);
    for (int y = image.height(); y < height; ++y)
        painter.drawImage(0, y, lastRow);
    painter.end();
    return padded;
}

} // namespace VideoOverlay
} // namespace Ryn
