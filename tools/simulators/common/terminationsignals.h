#pragma once

class QCoreApplication;

namespace Gv {
namespace Simulators {

// SIGTERM and SIGINT end the application's event loop, so a simulator program cleans up (its temporary
// folder goes) instead of dying on the spot. Call once, after the application object exists.
void quitOnTerminationSignals(QCoreApplication *application);

} // namespace Simulators
} // namespace Gv
