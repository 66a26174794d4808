#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {

// Enumerations of the connection to an inspection system, shared by the
// session layer, the WLAN layer and the program's QML layer. Never instantiated;
// the static meta-object makes the enumerator names visible to QML and QVariant.
class RYNSYSTEMS_EXPORT CommunicationTypes
{
    Q_GADGET

public:
    enum ConnectionState {
        ConnectionOffline = 0,
        ConnectionShuttingDown = 1,
        ConnectionOnline = 2,
        ConnectionEstablishing = 3,
        ConnectionReestablishing = 4
    };
    Q_ENUM(ConnectionState)

    enum CommunicationError {
        CommunicationErrorNone = 0,
        CommunicationErrorNetworkManagerConnectionFailed = 1,
        CommunicationErrorCommunicatorInternal = 2,
        CommunicationErrorCommunicatorConnection = 3,
        CommunicationErrorCommunicatorUnsupportedSystem = 4,
        CommunicationErrorCommunicatorControlAccessDenied = 5,
        CommunicationErrorVideoStreamerConnection = 6,
        CommunicationErrorVideoStreamConfigFailed = 7,
        // The system's WLAN is joined, but the system itself stopped answering and did not come back.
        CommunicationErrorSystemNotAnswering = 8
    };
    Q_ENUM(CommunicationError)

    enum SystemFamily {
        SystemFamilyUnknown = 0,
        SystemFamilyPeerscope = 1,
        SystemFamilyRillcam = 2,
        SystemFamilyBurrowhelm = 3,
        SystemFamilyKestro = 4
    };
    Q_ENUM(SystemFamily)

    enum SystemType {
        SystemTypeUnknown = 0,
        SystemTypeYQA = 1,
        SystemTypeYQB = 2,
        SystemTypeYQB2 = 3,
        SystemTypeRillcam = 4,
        SystemTypeBurrowhelm = 5,
        SystemTypeKestro = 6
    };
    Q_ENUM(SystemType)

    CommunicationTypes() = delete;
};

} // namespace Ryn
