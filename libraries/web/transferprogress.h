#pragma once

#include <QtGlobal>

namespace Quelto {
namespace Web {

// Per cent of whole that part is, cut to an integer and kept within 0 to 100; 100 for nothing to
// transfer. A total that is not known must be handled by the caller: it is never divided by.
inline int percentOf(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 100;
    return static_cast<int>(qBound<double>(0.0, double(part) * 100.0 / double(whole), 100.0));
}

} // namespace Web
} // namespace Quelto
