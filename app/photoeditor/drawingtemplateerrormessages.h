#pragma once

#include "drawingtemplatetypes.h"

#include <QString>
#include <QVariant>

// The translated message for a drawing-template error with its error-code line (category 8);
// empty for DrawingTemplateErrorNone and unknown values. The parameter is not used by any of the
// texts; callers that pass one get the same message.
QString drawingTemplateErrorMessage(DrawingTemplateTypes::DrawingTemplateError error,
                                    const QVariant &parameter = QVariant());
