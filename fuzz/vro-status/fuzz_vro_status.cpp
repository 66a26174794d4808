// Feeds arbitrary status replies of a controller board to the three query logics, which decode
// them into the capabilities and data storages. Input: a sequence of messages, each one byte of
// id, one byte of payload length and the payload.
#include "families/vro/ivromessagesender.h"
#include "families/vro/vromessage.h"
#include "families/vro/vroquerylogic.h"
#include "frame/istorageprovider.h"
#include "systemcontrol/systemcapsstorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace Ryn;
using namespace Ryn::SystemControl;
using Ryn::Communication::CVROMessage;

namespace {

class NullSender : public IVROMessageSender
{
public:
    bool canSend() const override { return true; }
    void send(CVROMessage) override {}
};

class Storages : public IStorageProvider
{
public:
    Multimedia::CRemoteMediaDataStorage *remoteMediaDataStorage() const override { return nullptr; }
    CSystemCapsStorage *systemCapsStorage() const override { return caps.get(); }
    CSystemDataStorage *systemDataStorage() const override { return data.get(); }
    VideoOverlay::CVideoOverlayCapsStorage *videoOverlayCapsStorage() const override { return nullptr; }
    VideoOverlay::CVideoOverlayDataStorage *videoOverlayDataStorage() const override { return nullptr; }
    std::unique_ptr<CSystemCapsStorage> caps = std::make_unique<CSystemCapsStorage>();
    std::unique_ptr<CSystemDataStorage> data = std::make_unique<CSystemDataStorage>();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NullSender sender;
    Storages storages;
    CTQSystemQueryLogic tq(&sender, &storages);
    CYQASystemQueryLogic yqa(&sender, &storages);
    CYQBSystemQueryLogic yqb(&sender, &storages);
    // Switches distance measurement on, so the distance tables are looked up too.
    storages.data->setCameraDistanceMeasurementEnabled(true);

    size_t offset = 0;
    while (offset + 2 <= size) {
        const quint32 id = data[offset];
        const size_t length = data[offset + 1];
        offset += 2;
        const size_t available = size - offset < length ? size - offset : length;
        CVROMessage message(id, CVROMessage::KindQuery);
        message.setPayload(QByteArray(reinterpret_cast<const char *>(data + offset), static_cast<int>(available)));
        offset += available;
        tq.processMessage(&message);
        yqa.processMessage(&message);
        yqb.processMessage(&message);
    }
    if (storages.data->errorRecordList().size() > 64)
        __builtin_trap();
    return 0;
}
