/*
 * Defines event objects that hold the data of one service notification by value. The base class
 * keeps the fields common to both kinds, and each derived class hands its own fixed event type up
 * to QEvent. The fields have getters but no setters, so an event keeps the values it was
 * constructed with until the receiver has handled it.
 */
#pragma once

#include "rynsystems_global.h"

#include <QEvent>
#include <QString>

namespace Ryn {
namespace Communication {

// Notifications of the WLAN service, carried from its thread to the manager's thread.
class RYNSYSTEMS_EXPORT CWLanBaseNotificationEvent : public QEvent
{
public:
    CWLanBaseNotificationEvent(QEvent::Type type, const QString &interfaceId, quint32 source, quint32 code)
        : QEvent(type)
        , m_interfaceId(interfaceId)
        , m_source(source)
        , m_code(code)
    {
    }

    QString interfaceId() const { return m_interfaceId; }
    quint32 source() const { return m_source; }
    quint32 code() const { return m_code; }

private:
    QString m_interfaceId;
    quint32 m_source;
    quint32 m_code;
};

class RYNSYSTEMS_EXPORT CWLanGenericNotificationEvent : public CWLanBaseNotificationEvent
{
public:
    // This value and the one in the connection event must stay different from each other and from
    // other custom events sent to the same receiver, because type() tells the receiver which class
    // to cast to.
    static constexpr QEvent::Type EventType = QEvent::User; // 1000

    CWLanGenericNotificationEvent(const QString &interfaceId, quint32 source, quint32 code)
        : CWLanBaseNotificationEvent(EventType, interfaceId, source, code)
    {
    }
};

class RYNSYSTEMS_EXPORT CWlanConnectionNotificationEvent : public CWLanBaseNotificationEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 1); // 1001

    CWlanConnectionNotificationEvent(const QString &interfaceId, quint32 source, quint32 code,
                                     const QString &networkName, quint32 reasonCode)
        : CWLanBaseNotificationEvent(EventType, interfaceId, source, code)
        , m_networkName(networkName)
        , m_reasonCode(reasonCode)
    {
    }

    QString networkName() const { return m_networkName; }
    quint32 reasonCode() const { return m_reasonCode; }

private:
    QString m_networkName;
    quint32 m_reasonCode;
};

} // namespace Communication
} // namespace Ryn
