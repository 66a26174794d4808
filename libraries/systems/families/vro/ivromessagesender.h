#pragma once

#include "families/vro/vromessage.h"

namespace Ryn {

// Sends messages of the control protocol. The sender takes every message it is
// given, whether it goes out or is dropped.
class IVROMessageSender
{
public:
    virtual bool canSend() const = 0;
    virtual void send(Communication::CVROMessage message) = 0;

protected:
    ~IVROMessageSender() = default;
};

// Receives every message cut from the link's incoming stream.
class IVROMessageProcessor
{
public:
    virtual void processMessage(const Communication::CVROMessage &message) = 0;

protected:
    ~IVROMessageProcessor() = default;
};

} // namespace Ryn
