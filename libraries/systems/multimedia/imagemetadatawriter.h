#pragma once

#include "multimedia/imagemetadata.h"
#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Multimedia {

// Completes a JPEG still capture. The comment is already in the file when it gets
// here; the file is left as the image writer produced it.
class RYNSYSTEMS_EXPORT CImageMetaDataWriter : public QObject
{
    Q_OBJECT

public:
    explicit CImageMetaDataWriter(QObject* parent = nullptr);

    void writeMetaData(const QString& fileName, const CImageMetaData& metaData);

signals:
    void metaDataOperationDone();
};

} // namespace Multimedia
} // namespace Ryn
