#pragma once

#include "rynsystems_global.h"

namespace Ryn {
namespace SystemControl {

// One control request, executed once and deleted. The plain command does nothing
// and stands in wherever the connected system cannot do what was asked.
class RYNSYSTEMS_EXPORT CControlCommand
{
public:
    CControlCommand() = default;
    virtual ~CControlCommand();
    CControlCommand(const CControlCommand &) = delete;
    CControlCommand &operator=(const CControlCommand &) = delete;

    virtual void execute();
};

} // namespace SystemControl
} // namespace Ryn
