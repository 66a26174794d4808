#pragma once

#include "qzqueltoweb_global.h"

namespace Quelto {
namespace Web {

// Entry points of the library: initialize before the first facade is made, finalize after the last is gone.
class QZQUELTOWEB_EXPORT QueltoWebLibrary
{
public:
    // Registers the types that the library's signals carry between threads, also under the names
    // that the signal signatures spell.
    static void initialize();
    static void finalize();

    QueltoWebLibrary() = delete;
};

} // namespace Web
} // namespace Quelto
