#pragma once

#include "multimedia/multimediatypes.h"

#include <QImage>
#include <QString>

namespace Ryn {
namespace Multimedia {

// Saves a photo as a file, complete or not at all, in the format its suffix names (JPEG at the best
// quality when jpeg is set), with the comment as its description when there is one. The live Photo
// and a frame saved from a video are written this way. StreamingErrorNone when written;
// StreamingErrorImageCaptureStorageFull when its storage has no room for it; otherwise
// StreamingErrorImageCaptureFileAccess.
MultimediaTypes::StreamingError writePhotoFile(const QImage &image, const QString &fileName, bool jpeg,
                                               const QString &comment = QString());

} // namespace Multimedia
} // namespace Ryn
