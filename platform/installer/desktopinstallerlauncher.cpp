#include "desktopinstallerlauncher.h"

#include "logger.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using Quelto::Logging::CLogger;

namespace Gv {
namespace Installer {

namespace {

const QString LogCategory = QStringLiteral("GullyvaneApplication");
constexpr int PollIntervalMs = 50;
// Once the installer runs in the opener's foreground, the opener is only reaped when it ends.
constexpr int ReapIntervalMs = 1000;
// xdg-open's exit statuses when it found nothing to open the file with: "a required tool could not be
// found" (no desktop opener) and "the action failed" (the desktop's opener has no handler for it).
constexpr int OpenerFoundNoTool = 3;
constexpr int OpenerActionFailed = 4;

// Starts program with the one argument in a new session, stdin from /dev/null; 0 or an errno value.
int spawnOpener(const QString &program, const QString &argument, pid_t *pid)
{
    QByteArray programBytes = QFile::encodeName(program);
    QByteArray argumentBytes = QFile::encodeName(argument);
    char *argv[] = {programBytes.data(), argumentBytes.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Our signal mask and handlers are no business of the opener's.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int result = posix_spawn(pid, programBytes.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

} // namespace

CDesktopInstallerLauncher::CDesktopInstallerLauncher(const QString &program, int graceMs, QObject *parent)
    : CAbstractInstallerLauncher(parent)
    , m_program(program)
    , m_graceMs(graceMs)
{
    connect(&m_pollTimer, &QTimer::timeout, this, &CDesktopInstallerLauncher::poll);
}

CDesktopInstallerLauncher::~CDesktopInstallerLauncher()
{
    // Not killed: it may be the installer the user is working in. Its session is its own.
    m_pollTimer.stop();
}

QString CDesktopInstallerLauncher::name() const
{
    return QStringLiteral("xdg-open");
}

void CDesktopInstallerLauncher::refuse(const QString &packagePath, const QString &reason)
{
    CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Installer not started: %1"),
                        {reason, packagePath});
    QMetaObject::invokeMethod(
        this, [this, packagePath] { emit packageOpened(packagePath, false); }, Qt::QueuedConnection);
}

void CDesktopInstallerLauncher::openPackage(const QString &packagePath)
{
    setInstallerMissing(false);
    const QFileInfo info(packagePath);
    if (!info.isAbsolute() || !info.isFile()) {
        refuse(packagePath, QStringLiteral("not an existing file with an absolute path"));
        return;
    }
    // The desktop would open any other file with whatever it has for that type.
    if (!isPackageFileName(info.fileName())) {
        refuse(packagePath, QStringLiteral("not a Debian package (%1)").arg(PackageSuffix));
        return;
    }
    if (m_pid != 0) {
        refuse(packagePath, QStringLiteral("the installer opened before is still running"));
        return;
    }
    const QString program =
        m_program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : m_program;
    if (program.isEmpty()) {
        setInstallerMissing(true);
        refuse(packagePath, QStringLiteral("xdg-open was not found"));
        return;
    }
    pid_t pid = 0;
    const int error = spawnOpener(program, packagePath, &pid);
    if (error != 0) {
        setInstallerMissing(error == ENOENT);
        refuse(packagePath,
               QStringLiteral("%1 cannot be started (%2)").arg(program, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    CLogger::logMessage(CLogger::LogLevelInformation, LogCategory, QStringLiteral("Opening the package with %1"),
                        {program, packagePath});
    m_pid = pid;
    m_answered = false;
    m_packagePath = packagePath;
    m_sinceStart.start();
    m_pollTimer.start(PollIntervalMs);
}

void CDesktopInstallerLauncher::poll()
{
    int status = 0;
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    if (result == 0) {
        if (!m_answered && m_sinceStart.elapsed() >= m_graceMs) {
            CLogger::logMessage(CLogger::LogLevelInformation, LogCategory,
                                QStringLiteral("The package installer runs in the opener's foreground"), {});
            m_pollTimer.start(ReapIntervalMs);
            answer(true);
        }
        return;
    }
    m_pollTimer.stop();
    m_pid = 0;
    if (m_answered)
        return;
    if (result < 0) {
        // Reaped by someone else: what it said is lost.
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("The opener's exit status is lost"),
                            {QString::fromLocal8Bit(std::strerror(errno))});
        answer(false);
        return;
    }
    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exitedCleanly) {
        const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        setInstallerMissing(exitStatus == OpenerFoundNoTool || exitStatus == OpenerActionFailed);
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("The desktop did not open the package (exit status %1, signal %2)"),
                            {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0});
    }
    answer(exitedCleanly);
}

void CDesktopInstallerLauncher::answer(bool launched)
{
    m_answered = true;
    emit packageOpened(m_packagePath, launched);
}

} // namespace Installer
} // namespace Gv
