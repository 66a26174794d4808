#pragma once

#include "installerlauncher.h"

#include <QElapsedTimer>
#include <QTimer>

#include <sys/types.h>

namespace Gv {
namespace Installer {

// Opens the package (a ".deb", nothing else) with the desktop's handler for it (xdg-open, which hands a Debian package to the
// desktop's package installer). The opener is started directly with the path as its one argument,
// never through a shell, in a session of its own so it outlives the program. It usually hands the
// package over and ends at once: exit status 0 counts as launched, anything else as refused. Some
// desktops run the installer in the opener's foreground; still running after the grace period counts
// as launched.
class CDesktopInstallerLauncher : public CAbstractInstallerLauncher
{
    Q_OBJECT

public:
    static constexpr int DefaultGraceMs = 3000;

    // program: the opener; empty looks "xdg-open" up on PATH.
    explicit CDesktopInstallerLauncher(const QString &program = QString(), int graceMs = DefaultGraceMs,
                                       QObject *parent = nullptr);
    // An opener that still runs is left running.
    ~CDesktopInstallerLauncher() override;

    void openPackage(const QString &packagePath) override;
    QString name() const override;

private:
    void refuse(const QString &packagePath, const QString &reason);
    void poll();
    void answer(bool launched);

    QString m_program;
    int m_graceMs;
    QTimer m_pollTimer;
    QElapsedTimer m_sinceStart;
    pid_t m_pid = 0; // the opener until it has been reaped
    bool m_answered = true;
    QString m_packagePath;
};

} // namespace Installer
} // namespace Gv
