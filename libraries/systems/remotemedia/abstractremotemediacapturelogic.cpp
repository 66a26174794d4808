/*
 * Constructs the capture interface and its do-nothing default, passing the parent through to
 * QObject, which deletes the logic together with a parent given here.
 */
#include "remotemedia/abstractremotemediacapturelogic.h"

namespace Ryn {
namespace Multimedia {

CAbstractRemoteMediaCaptureLogic::CAbstractRemoteMediaCaptureLogic(QObject *parent)
    : QObject(parent)
{
}

CAbstractRemoteMediaCaptureLogic::~CAbstractRemoteMediaCaptureLogic() = default;

CDefaultRemoteMediaCaptureLogic::CDefaultRemoteMediaCaptureLogic(QObject *parent)
    : CAbstractRemoteMediaCaptureLogic(parent)
{
}

} // namespace Multimedia
} // namespace Ryn
