#include "graphicsresources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initGraphicsQrc()
{
    Q_INIT_RESOURCE(graphics);
}

void initGraphicsResources()
{
    static std::once_flag once;
    std::call_once(once, initGraphicsQrc);
}
