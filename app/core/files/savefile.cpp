#include "savefile.h"

#include <QSaveFile>

bool writeFileReplacing(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError
        || file.size() != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
