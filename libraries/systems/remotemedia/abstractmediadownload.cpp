/*
 * Defines the download interface's empty constructor and destructor; progress and control come
 * from subclasses.
 */
#include "remotemedia/abstractmediadownload.h"

namespace Ryn {
namespace Multimedia {

CAbstractMediaDownload::CAbstractMediaDownload(QObject *parent)
    : QObject(parent)
{
}

CAbstractMediaDownload::~CAbstractMediaDownload() = default;

} // namespace Multimedia
} // namespace Ryn
