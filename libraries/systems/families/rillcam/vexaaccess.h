#pragma once

#include "rynsystems_global.h"

#include <QString>
#include <QUrl>

namespace Ryn {
namespace Communication {

// The camera's login. Settings of the per-user store (group "SystemAccess", keys
// "RillcamCameraUser" and "RillcamCameraPassword") with the camera's factory values as
// defaults; read at every login, so a changed setting counts from the next one. They go
// into the login request only: never into a log line or an error text.
struct VexaCredentials
{
    QString user;
    QString password;
};

RYNSYSTEMS_EXPORT VexaCredentials vexaLoginCredentials();

// A request address fit for a log line: the values of the login's user and password, of a
// new network key and of any user information replaced by "***".
RYNSYSTEMS_EXPORT QString maskedVexaUrl(const QUrl &url);

} // namespace Communication
} // namespace Ryn
