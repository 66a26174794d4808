#include "multimedia/photofile.h"

#include "multimedia/storagespace.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace Ryn {
namespace Multimedia {

namespace {

// Why a photo of that many bytes could not be written: a full storage is told as such, as the
// recording's is (the temporary file is gone by now, so the room is what the photo had).
MultimediaTypes::StreamingError writeFailure(const QString &fileName, qint64 bytes)
{
    return storageIsFull(fileName, bytes) ? MultimediaTypes::StreamingErrorImageCaptureStorageFull
                                          : MultimediaTypes::StreamingErrorImageCaptureFileAccess;
}

} // namespace

MultimediaTypes::StreamingError writePhotoFile(const QImage &image, const QString &fileName, bool jpeg,
                                               const QString &comment)
{
    // The file suffix decides the format, as for a writer given the file name.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QFileInfo(fileName).suffix().toLower().toLatin1());
    writer.setQuality(jpeg ? 100 : -1);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Description"), comment);
    if (!writer.write(image))
        return MultimediaTypes::StreamingErrorImageCaptureFileAccess;

    // Through a temporary file that replaces the target only when every byte is on disk; the
    // checks before commit catch a tail that could not be written, which commit alone lets pass.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()
        || file.error() != QFileDevice::NoError || file.size() != data.size()) {
        file.cancelWriting();
        return writeFailure(fileName, data.size());
    }
    return file.commit() ? MultimediaTypes::StreamingErrorNone : writeFailure(fileName, data.size());
}

} // namespace Multimedia
} // namespace Ryn
