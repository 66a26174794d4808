/*
 * Holds a link controller's state and emits stateChanged only when the value really differs; the
 * base abort does nothing, so a subclass overrides it where needed.
 */
#include "communication/connectioncontroller.h"

namespace Ryn {
namespace Communication {

CAbstractConnectionController::CAbstractConnectionController(QObject *parent)
    : QObject(parent)
{
}

CAbstractConnectionController::~CAbstractConnectionController() = default;

void CAbstractConnectionController::abort()
{
}

void CAbstractConnectionController::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace Communication
} // namespace Ryn
