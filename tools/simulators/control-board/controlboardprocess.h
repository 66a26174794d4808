#pragma once

#include "simulatorchild.h"

#include <QProcess>
#include <QStringList>

namespace GvSim {

// Runs the simulator program as a child process, for tests that want the
// board outside their own event loop. The port is read from its first line.
class ControlBoardProcess : private Gv::Simulators::SimulatorChild
{
public:
    ControlBoardProcess();

    // Starts the program with extra arguments (see --help); false when it does
    // not report a port within timeoutMs.
    bool start(const QStringList &arguments = {}, int timeoutMs = 10000);
    void stop();
    quint16 port() const { return m_port; }
    // The program's pause switch (SIGUSR1, SIGUSR2); true once it has said it took it.
    bool setPaused(bool paused, int timeoutMs = 5000);
    using SimulatorChild::process;

    static QString programPath();

private:
    quint16 m_port = 0;
};

} // namespace GvSim
