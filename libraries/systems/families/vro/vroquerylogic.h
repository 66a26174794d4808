#pragma once

#include "families/vro/vromessage.h"
#include "rynsystems_global.h"

#include <QBasicTimer>
#include <QObject>

namespace Ryn {

class IVROMessageSender;
class IStorageProvider;

namespace SystemControl {

// Keeps the capabilities and data storages of a connected control-protocol system up to date:
// publishes the type's capabilities, asks for every status value once, polls the changing
// ones and decodes the replies. Owned by the connection controller.
class RYNSYSTEMS_EXPORT CVROSystemQueryLogic : public QObject
{
    Q_OBJECT

public:
    static constexpr int ReadyDelayMs = 1000;

    CVROSystemQueryLogic(IVROMessageSender *sender, IStorageProvider *storageProvider);
    ~CVROSystemQueryLogic() override;

    virtual void processMessage(const Communication::CVROMessage *message);
    virtual void start();

signals:
    void logicReady();

protected:
    void timerEvent(QTimerEvent *event) override;
    // Sends the status query of id with that id's priority.
    void query(Communication::VROMessageId id);
    IStorageProvider *storageProvider() const { return m_storageProvider; }
    // Common part of the zoom reply of the camera-block types.
    bool processZoomReply(const Communication::CVROMessage *message, float (*zoomFactor)(quint16));

private:
    void processErrorLog(const Communication::CVROMessage *message);

    IVROMessageSender *m_sender;
    IStorageProvider *m_storageProvider;
    QBasicTimer m_readyTimer;
};

class RYNSYSTEMS_EXPORT CTQSystemQueryLogic : public CVROSystemQueryLogic
{
    Q_OBJECT

public:
    static constexpr int StatusIntervalMs = 500;

    using CVROSystemQueryLogic::CVROSystemQueryLogic;
    void start() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_statusTimer;
};

class RYNSYSTEMS_EXPORT CYQASystemQueryLogic : public CVROSystemQueryLogic
{
    Q_OBJECT

public:
    static constexpr int FastIntervalMs = 100;
    static constexpr int SlowIntervalMs = 1000;

    using CVROSystemQueryLogic::CVROSystemQueryLogic;
    void processMessage(const Communication::CVROMessage *message) override;
    void start() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_fastTimer;
    QBasicTimer m_slowTimer;
};

class RYNSYSTEMS_EXPORT CYQBSystemQueryLogic : public CVROSystemQueryLogic
{
    Q_OBJECT

public:
    static constexpr int FastIntervalMs = 100;
    static constexpr int SlowIntervalMs = 1000;

    CYQBSystemQueryLogic(IVROMessageSender *sender, IStorageProvider *storageProvider);
    void processMessage(const Communication::CVROMessage *message) override;
    void start() override;

public slots:
    void updateCameraDistances();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_fastTimer;
    QBasicTimer m_slowTimer;
};

} // namespace SystemControl
} // namespace Ryn
