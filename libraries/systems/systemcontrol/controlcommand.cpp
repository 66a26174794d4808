#include "systemcontrol/controlcommand.h"

namespace Ryn {
namespace SystemControl {

CControlCommand::~CControlCommand() = default;

void CControlCommand::execute()
{
}

} // namespace SystemControl
} // namespace Ryn
