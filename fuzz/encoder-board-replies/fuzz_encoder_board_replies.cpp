// Feeds arbitrary bytes to every reader of the encoder boards' replies: the JSON board's version,
// settings and overlay answers, and the CGI board's firmware and settings pages. Whatever a board
// sends, a configuration read from it is one the program can name and write back, and an overlay
// answer only ever gives the items of the request a handle.
#include "families/vro/encoderboardformats.h"
#include "families/vro/tavixoverlaylayout.h"
#include "families/vro/tavixoverlayupdate.h"
#include "videooverlay/videooverlayitems.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <QNetworkAccessManager>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Ryn;
using namespace Ryn::Multimedia;
using namespace Ryn::VideoOverlay;

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

// Counts what an answer does to the board objects of the request below.
class Store : public IOverlayObjectStore
{
public:
    qint64 imageHandle(const CVideoOverlayImage *) const override { return 0; }
    void setImageHandle(qint64 handle, const CVideoOverlayImage *key, const CVideoOverlayImage &) override
    {
        check(handle != 0 && key == image);
    }
    void updateImage(const CVideoOverlayImage *key, const CVideoOverlayImage &) override { check(key == image); }
    qint64 textHandle(const CVideoOverlayText *) const override { return handleToSend; }
    void setTextHandle(qint64 handle, const CVideoOverlayText *key, const CVideoOverlayText &) override
    {
        check(handle != 0 && key == text);
        received = handle;
    }
    void updateText(const CVideoOverlayText *key, const CVideoOverlayText &) override { check(key == text); }
    void clearTexts() override { ++clears; }

    const CVideoOverlayText *text = nullptr;
    const CVideoOverlayImage *image = nullptr;
    int clears = 0;
    qint64 received = 0;
    qint64 handleToSend = 0;
};

void checkNamed(MultimediaTypes::VideoConfig config)
{
    if (config == MultimediaTypes::VideoConfigInvalid)
        return;
    const QString name = tavixConfigName(config);
    check(!name.isEmpty());
    check(tavixConfigFromName(name) == config);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_encoder_board_replies";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QNetworkAccessManager network;

    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<int>(size));

    // The JSON board.
    const TavixVersionInfo version = readTavixVersion(body);
    if (!version.valid)
        check(!version.supportsApiVersion1 && version.platform.isEmpty());
    checkNamed(readTavixSettings(body));

    // The CGI board: whatever firmware the page names, the configuration it reports has codes.
    const YQBFirmware firmware = readYQBFirmware(body);
    if (!firmware.found)
        check(firmware.text.isEmpty());
    for (const auto &pair : {std::make_pair(firmware.major, firmware.minor), std::make_pair(4, 24),
                             std::make_pair(4, 28), std::make_pair(4, 29)}) {
        const MultimediaTypes::VideoConfig config = readYQBSettings(body, pair.first, pair.second);
        if (config == MultimediaTypes::VideoConfigInvalid)
            continue;
        check(yqbSupportsConfigChange(pair.first, pair.second));
        int frameRate = -1;
        int imageSize = -1;
        check(yqbConfigCodes(config, pair.first, pair.second, &frameRate, &imageSize));
        check(yqbConfigFromCodes(frameRate, imageSize, pair.first, pair.second) == config);
        check(yqbSettingsBody(frameRate, imageSize).contains("&FrameRate0="));
    }

    // The overlay answer to a request of a text, the state, a clear and a picture.
    Store store;
    OverlayLayoutMetrics layout;
    layout.setResolution(MultimediaTypes::VideoResolution720P);
    const CVideoOverlayText text;
    const CVideoOverlayImage image;
    store.text = &text;
    store.image = &image;
    CTavixOverlayUpdate update(&store, &layout, &network);
    update.addTextChange(&text, text, nullptr);
    update.addStateChange(true);
    update.addClearChange();
    update.addImageChange(&image, image, nullptr);
    update.processReplyData(body);
    check(store.clears <= 1);

    // Whatever handle an answer gave goes back to the board as that very number, all 64 bits.
    if (store.received != 0) {
        store.handleToSend = store.received;
        CTavixOverlayUpdate next(&store, &layout, &network);
        next.addTextChange(&text, text, nullptr);
        const QJsonDocument sent = QJsonDocument::fromJson(next.buildBody());
        const QJsonValue handle = sent.object()
                                      .value(QStringLiteral("commands"))
                                      .toArray()
                                      .at(0)
                                      .toObject()
                                      .value(QStringLiteral("params"))
                                      .toObject()
                                      .value(QStringLiteral("handle"));
        check(handle.toVariant().toLongLong() == store.received);
    }
    return 0;
}
