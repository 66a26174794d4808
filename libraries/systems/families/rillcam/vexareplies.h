#pragma once

#include "families/rillcam/vexacommand.h"
#include "remotemedia/remotefileinfo.h"
#include "rynsystems_global.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

namespace Ryn {
namespace Communication {

// Readers of the camera's replies; they work on received bytes only, so the camera's
// input reaches them the same way in use, in tests and in fuzzing.

// The lines of a text reply: split at every LF, a CR before the LF dropped.
RYNSYSTEMS_EXPORT QList<QByteArray> vexaReplyLines(const QByteArray &body);

// What the status line (the first line) says: 0 Success, 712 LoginRequired, anything else
// (other numbers, no number) InternalError. A reply without any LF holds no complete
// status line: InternalError.
RYNSYSTEMS_EXPORT CAbstractVexaCommand::Result vexaStatusResult(const QList<QByteArray> &lines);

// The "name=value" lines after the status line, stored by property id as the property
// table says; unknown names, values not kept and lines without exactly one "=" are skipped.
RYNSYSTEMS_EXPORT QHash<int, QVariant> vexaCameraProperties(const QList<QByteArray> &lines);

// The alert value of an alert reply's third line; false when there is no such value.
RYNSYSTEMS_EXPORT bool vexaAlertValue(const QList<QByteArray> &lines, int *value);

// Reads the camera's XML list of its files. False (files untouched) for XML that does not
// parse; entries without a usable path, a valid time or a known type are left out.
RYNSYSTEMS_EXPORT bool readVexaFileList(const QByteArray &xml, QVector<Multimedia::CRemoteFileInfo> *files);

// True when a reply that should have been data is the camera's refusal for want of a login.
RYNSYSTEMS_EXPORT bool isVexaLoginRefusal(const QByteArray &body);

} // namespace Communication
} // namespace Ryn
