#pragma once

#include "simulatorchild.h"

#include <QProcess>
#include <QStringList>

namespace GvSim {

// Runs the simulator program as a child process, for tests that want the
// board outside their own event loop. The port is read from its first line.
class ControlBoardProcess
{
public:
    ControlBoardProcess();
    ~ControlBoardProcess();
    ControlBoardProcess(const ControlBoardProcess &) = delete;
    ControlBoardProcess &operator=(const ControlBoardProcess &) = delete;

    // Starts the program with extra arguments (see --help); false when it does
    // not report a port within timeoutMs.
    bool start(const QStringList &arguments = {}, int timeoutMs = 10000);
    void stop();
    quint16 port() const { return m_port; }
    QProcess &process() { return m_child.process(); }

    static QString programPath();

private:
    Gv::Simulators::SimulatorChild m_child;
    quint16 m_port = 0;
};

} // namespace GvSim
