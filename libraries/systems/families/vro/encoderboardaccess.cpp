/*
 * Reads the two logins of the encoder board from the user's settings through one shared helper,
 * which differs per login only in key prefix and default password. Nothing is cached, so a changed
 * setting applies from the next call.
 */
#include "families/vro/encoderboardaccess.h"

#include <QSettings>

namespace Ryn {
namespace Multimedia {

namespace {

EncoderBoardLogin readLogin(const QString &prefix, const QString &defaultPassword)
{
    QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
    settings.beginGroup(QStringLiteral("SystemAccess"));
    EncoderBoardLogin login;
    login.user = settings.value(prefix + QStringLiteral("User"), QStringLiteral("root")).toString();
    // The default replaces a missing key only, and separately from the user name.
    login.password = settings.value(prefix + QStringLiteral("Password"), defaultPassword).toString();
    return login;
}

} // namespace

EncoderBoardLogin yqbEncoderFirstLogin()
{
    return readLogin(QStringLiteral("YQBEncoderFirst"), QStringLiteral("tk3095mrzel"));
}

EncoderBoardLogin yqbEncoderSecondLogin()
{
    return readLogin(QStringLiteral("YQBEncoderSecond"), QStringLiteral("lumo"));
}

} // namespace Multimedia
} // namespace Ryn
