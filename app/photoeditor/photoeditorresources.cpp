/*
 * Registers the template and graphics resources once per process; concurrent callers wait in
 * call_once until both are in place.
 */
#include "photoeditorresources.h"

#include "graphicsresources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initDrawingTemplateResources()
{
    Q_INIT_RESOURCE(drawingtemplates);
}

void initPhotoEditorResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        initDrawingTemplateResources();
        initGraphicsResources();
    });
}
