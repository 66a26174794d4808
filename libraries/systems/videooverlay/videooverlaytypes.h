#pragma once

#include "rynsystems_global.h"

#include <QObject>

namespace Ryn {

// Enumerations of the video overlay, shared with the program and QML.
namespace VideoOverlayTypes {
Q_NAMESPACE_EXPORT(RYNSYSTEMS_EXPORT)

// Character set of the caller's overlay texts.
enum Script {
    ScriptLatin = 0,
    ScriptCyrillic = 1
};
Q_ENUM_NS(Script)

enum ImageAlignment {
    ImageAlignmentInvalid = 0,
    ImageAlignmentTopLeft = 1,
    ImageAlignmentTopRight = 2,
    ImageAlignmentBottomLeft = 3,
    ImageAlignmentBottomRight = 4
};
Q_ENUM_NS(ImageAlignment)

} // namespace VideoOverlayTypes
} // namespace Ryn
