#pragma once

#include "rynsystems_global.h"

#include <QString>

namespace Ryn {
namespace Multimedia {

// A login of the YQB systems' encoder board. The board takes one of two; both are settings of
// the per-user store (group "SystemAccess", keys "YQBEncoderFirstUser", "YQBEncoderFirstPassword",
// "YQBEncoderSecondUser" and "YQBEncoderSecondPassword") with the board's factory values as
// defaults, read for every operation. The passwords go to the board only: never into a log line
// or an error text.
struct EncoderBoardLogin
{
    QString user;
    QString password;
};

RYNSYSTEMS_EXPORT EncoderBoardLogin yqbEncoderFirstLogin();
RYNSYSTEMS_EXPORT EncoderBoardLogin yqbEncoderSecondLogin();

} // namespace Multimedia
} // namespace Ryn
