#pragma once

#include <QJsonObject>
#include <QString>

class QCoreApplication;

namespace Gv {
namespace Simulators {

// SIGTERM and SIGINT end the application's event loop, so a simulator program cleans up (its temporary
// folder goes) instead of dying on the spot. Call once, after the application object exists.
void quitOnTerminationSignals(QCoreApplication *application);

// A port number of a command-line option: 0 to 65535.
bool parsePortOption(const QString &text, quint16 *port);

// The JSON object in a knob file; false with the reason when the file is unreadable or no object.
bool readJsonObjectFile(const QString &path, QJsonObject *object, QString *errorMessage);

} // namespace Simulators
} // namespace Gv
