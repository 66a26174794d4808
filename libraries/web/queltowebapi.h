#pragma once

#include "qzqueltoweb_global.h"

#include <QObject>

namespace Quelto {
namespace Web {

// The cloud client's facade. The request layer needs only its enumerations (a login reply reports
// its outcome as a LoginResult); the operations, properties and signals sit on the worker.
class QZQUELTOWEB_EXPORT QueltoWebApi : public QObject
{
    Q_OBJECT

public:
    enum class LoginResult {
        LoginResultSuccess = 0,
        LoginResultTimeOut = 1,
        LoginResultFalseCredentials = 2,
        LoginResultCancelled = 3,
    };
    Q_ENUM(LoginResult)

    enum class LoginStatus {
        LoginStatusLoggedIn = 0,
        LoginStatusLoggingIn = 1,
        LoginStatusLoggedOut = 2,
    };
    Q_ENUM(LoginStatus)

    enum class UploadError {
        UploadErrorNone = 0,
        UploadErrorInternal = 1,
        UploadErrorTimeOut = 2,
        UploadErrorFileAccess = 3,
        UploadErrorInvalidParameter = 4,
    };
    Q_ENUM(UploadError)

    enum class DownloadError {
        DownloadErrorNone = 0,
        DownloadErrorInternal = 1,
        DownloadErrorTimeOut = 2,
        DownloadErrorFileAccess = 3,
        DownloadErrorInvalidParameter = 4,
    };
    Q_ENUM(DownloadError)

    enum class UserRole {
        Guest = 0,
        RqOperator = 1,
        CompanyOperator = 2,
        SystemAdministrator = 3,
        CompanyAdministrator = 4,
        EndUser = 5,
    };
    Q_ENUM(UserRole)
};

} // namespace Web
} // namespace Quelto
