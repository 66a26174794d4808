#pragma once

// Shared by the camera client's suites: the camera simulator on loopback behind the camera's
// fixed address, a runner stand-in that lets a test finish commands by hand, and a storage
// provider with the one storage the camera logics use.
#include "camerasimulator.h"
#include "communication/peeraddress.h"
#include "frame/istorageprovider.h"
#include "families/rillcam/vexacommand.h"
#include "families/rillcam/vexacommands.h"
#include "remotemedia/remotemediadatastorage.h"
#include "systemcontrol/systemdatastorage.h"

#include <QPointer>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <vector>

namespace VexaTest {

using Gv::Simulators::CameraSimulator;
using Ryn::Communication::CAbstractVexaCommand;

inline CameraSimulator::FaultSwitch faultSwitch(int count = -1, const QString &match = QString(),
                                                const QString &value = QString())
{
    CameraSimulator::FaultSwitch state;
    state.on = true;
    state.remaining = count;
    state.match = match;
    state.value = value;
    return state;
}

// Starts the simulator and leads 192.72.1.1 to it; null (with a warning) when it cannot start.
inline std::unique_ptr<CameraSimulator> startCamera(const CameraSimulator::Options &options = CameraSimulator::Options())
{
    auto camera = std::make_unique<CameraSimulator>(options);
    QString error;
    if (!camera->start(&error)) {
        qWarning("camera simulator does not start: %s", qPrintable(error));
        return nullptr;
    }
    Ryn::Communication::CPeerAddress::setPeerMap(camera->peerMap());
    return camera;
}

// The camera requests after index since (path and query, decoded), the login's password masked.
inline QStringList cameraRequests(const CameraSimulator &camera, int since = 0)
{
    QStringList requests;
    for (const CameraSimulator::RequestRecord &record : camera.requestLog()) {
        if (record.index > since)
            requests << QUrl::fromPercentEncoding(record.target.toLatin1());
    }
    return requests;
}

// The camera CGI names of the requests (script and action), in arrival order.
inline QStringList scripts(const CameraSimulator &camera, int since = 0)
{
    QStringList names;
    for (const QString &path : cameraRequests(camera, since)) {
        const QString script = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
        const QString action = path.section(QStringLiteral("action="), 1).section(QLatin1Char('&'), 0, 0);
        names << (action.isEmpty() ? script : script + QLatin1Char(' ') + action);
    }
    return names;
}

// A command in a few words: its type and, for a request, what follows "property=" or the
// script's name.
inline QString describe(const CAbstractVexaCommand *command)
{
    using namespace Ryn::Communication;
    const QString type = QString::fromLatin1(CAbstractVexaCommand::typeKey(command->type()));
    QString url;
    if (auto *get = qobject_cast<const CAbstractGetCommand *>(command))
        url = get->url();
    else if (auto *set = qobject_cast<const CAbstractSetCommand *>(command))
        url = set->url();
    else if (auto *delay = qobject_cast<const CDelayCommand *>(command))
        return type + QLatin1Char(' ') + QString::number(delay->delay());
    const int property = url.lastIndexOf(QLatin1String("property="));
    return property < 0 ? type : type + QLatin1Char(' ') + url.mid(property + 9);
}

// Keeps every command handed to it; the test finishes them with the result it wants.
class FakeRunner : public Ryn::Communication::IVexaCommandRunner
{
public:
    void runCommand(CAbstractVexaCommand *command) override
    {
        m_owned.emplace_back(command);
        m_commands.append(command);
    }

    int count() const { return m_commands.size(); }
    CAbstractVexaCommand *last() const { return m_commands.isEmpty() ? nullptr : m_commands.last().data(); }
    CAbstractVexaCommand *at(int index) const { return m_commands.value(index).data(); }
    QStringList described() const
    {
        QStringList list;
        for (const auto &command : m_commands)
            list << (command ? describe(command) : QStringLiteral("(deleted)"));
        return list;
    }

    // Finishes the last command handed over: from a reply body when one is given, else with result.
    void finishLast(CAbstractVexaCommand::Result result, const QByteArray &body = QByteArray())
    {
        finish(count() - 1, result, body);
    }

    // The same for the command handed over as index-th (from 0).
    void finish(int index, CAbstractVexaCommand::Result result, const QByteArray &body = QByteArray())
    {
        CAbstractVexaCommand *command = at(index);
        QVERIFY(command);
        if (!body.isEmpty())
            command->readReply(body);
        else
            command->setResult(result);
        command->reportCompletion();
    }

private:
    std::vector<std::unique_ptr<CAbstractVexaCommand>> m_owned;
    QVector<QPointer<CAbstractVexaCommand>> m_commands;
};

class StorageProvider : public Ryn::IStorageProvider
{
public:
    Ryn::Multimedia::CRemoteMediaDataStorage *remoteMediaDataStorage() const override { return m_data.get(); }
    Ryn::SystemControl::CSystemCapsStorage *systemCapsStorage() const override { return nullptr; }
    Ryn::SystemControl::CSystemDataStorage *systemDataStorage() const override { return m_system.get(); }
    Ryn::VideoOverlay::CVideoOverlayCapsStorage *videoOverlayCapsStorage() const override { return nullptr; }
    Ryn::VideoOverlay::CVideoOverlayDataStorage *videoOverlayDataStorage() const override { return nullptr; }

private:
    std::unique_ptr<Ryn::Multimedia::CRemoteMediaDataStorage> m_data =
        std::make_unique<Ryn::Multimedia::CRemoteMediaDataStorage>();
    std::unique_ptr<Ryn::SystemControl::CSystemDataStorage> m_system =
        std::make_unique<Ryn::SystemControl::CSystemDataStorage>();
};

} // namespace VexaTest
