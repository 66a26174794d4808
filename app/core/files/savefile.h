#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes data as the file path through a temporary file beside it, which replaces the file only
// once every byte is on disk; otherwise the temporary file is removed and the old file stays as it
// was. QSaveFile alone does not do this: Qt 5.15 commits a file whose buffered tail could not be
// written (a full disk) as if it were complete.
bool writeFileReplacing(const QString &path, const QByteArray &data);
// The same for a file made of parts, written one after the other: a large document kept in parts
// is never joined into one buffer first.
bool writeFileReplacing(const QString &path, const QVector<QByteArray> &parts);
