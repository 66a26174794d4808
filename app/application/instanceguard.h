#pragma once

#include "startupactivation.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One program per user: two would share the settings, the log, the WLAN and the camera, and the
// start-up repair of one would rewrite the recording the other writes. The first start takes a lock
// in the user's runtime folder (dropped by the system when the process ends, however it ends) and
// listens on a local socket beside it that only the user can reach; a later start finds the lock
// taken, asks the running program over the socket to come to the front (handing on what the
// desktop's launcher gave it for that), and ends before it has touched anything.
class CInstanceGuard : public QObject
{
    Q_OBJECT

public:
    enum Claim {
        // This is the only program of the user; it answers later starts.
        Claimed,
        // Another program of the user runs.
        AlreadyRunning,
        // No lock could be taken (no runtime folder): the program runs unguarded.
        Unguarded,
    };

    // The folder of the lock and the socket; the user's runtime folder unless given.
    explicit CInstanceGuard(const QString &directory = defaultDirectory(), QObject *parent = nullptr);
    ~CInstanceGuard() override;

    static QString defaultDirectory();
    QString lockPath() const;
    QString socketPath() const;

    Claim claim();
    // For a start that found another running: asks it to come to the front, with the launcher's
    // start-up id and activation token. True once it said it did, false when it did not answer in
    // time (still starting, or ending).
    bool askRunningToShow(int timeoutMs = 10000, const CStartupActivation &activation = {});

    // The request as it goes over the socket, one line; and read back, false for anything else
    // (values that fail CStartupActivation::checked are dropped, the request stands).
    static QByteArray showRequest(const CStartupActivation &activation);
    static bool parseShowRequest(const QByteArray &line, CStartupActivation *activation);
    // The lock stays until the process has ended, past this object: a program that is still
    // finishing its files keeps a new start out.
    void keepLockUntilExit() { m_keepLock = true; }

signals:
    // A later start asked for this program's window, with what its launcher gave it (checked).
    void showRequested(const CStartupActivation &activation);

private:
    void onNewConnection();
    void onRequest(QLocalSocket *socket);

    QString m_directory;
    int m_lockDescriptor = -1;
    bool m_keepLock = false;
    QLocalServer *m_server = nullptr;
};
