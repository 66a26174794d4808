/*
 * Signals completion from inside writeMetaData, using neither argument, so directly connected
 * slots run before it returns.
 */
#include "multimedia/imagemetadatawriter.h"

namespace Ryn {
namespace Multimedia {

CImageMetaDataWriter::CImageMetaDataWriter(QObject* parent)
    : QObject(parent)
{
}

void CImageMetaDataWriter::writeMetaData(const QString&, const CImageMetaData&)
{
    emit metaDataOperationDone();
}

} // namespace Multimedia
} // namespace Ryn
