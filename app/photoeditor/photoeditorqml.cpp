/*
 * Makes the photo editor usable from QML by linking in its static-library resources and
 * registering its types.
 */
#include "photoeditorqml.h"

#include "drawingobjectitem.h"
#include "photoeditorresources.h"
#include "photoeditorscreencontroller.h"
#include "photoeditorsetup.h"

#include <QtQml>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initPhotoEditorScreens()
{
    Q_INIT_RESOURCE(photoeditor_screens);
}

void gvInitPhotoEditorQmlResources()
{
    initPhotoEditorResources();
    initPhotoEditorScreens();
}

void registerPhotoEditorQmlTypes()
{
    // A plain flag without a lock, so calls must come from one thread; repeat calls return before
    // registering anything.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerDrawingQmlTypes();
    qmlRegisterType<CPhotoEditorScreenController>("ScreenControllers", 1, 0, "PhotoEditorScreenController");
    qmlRegisterType<CDrawingObjectItem>("Gullyvane.PhotoEditor", 1, 0, "DrawingObjectItem");
}
