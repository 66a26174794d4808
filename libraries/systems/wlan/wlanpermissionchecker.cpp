/*
 * Defines the constructors and destructors of the permission checkers; the constructors only pass
 * the parent up to QObject, which then owns the checker.
 */
#include "wlan/wlanpermissionchecker.h"

namespace Ryn {
namespace Communication {

CAbstractPermissionChecker::CAbstractPermissionChecker(QObject *parent)
    : QObject(parent)
{
}

CAbstractPermissionChecker::~CAbstractPermissionChecker() = default;

CLinuxPermissionChecker::CLinuxPermissionChecker(QObject *parent)
    : CAbstractPermissionChecker(parent)
{
}

CLinuxPermissionChecker::~CLinuxPermissionChecker() = default;

} // namespace Communication
} // namespace Ryn
