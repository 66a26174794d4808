/*
 * Makes the gallery screens usable from QML: one function loads their compiled-in resources, the
 * other registers the shared enumerations and the screen controllers. Each guards its work with
 * its own static flag, so a repeated call returns at once.
 */
#include "galleryqml.h"

#include "gallerytypes.h"
#include "graphicsresources.h"
#include "mediaviewscreencontroller.h"
#include "simplegalleryscreencontroller.h"
#include "surveygalleryscreencontroller.h"
#include "videoplayer.h"

#include <QtQml>

// Q_INIT_RESOURCE must be called outside any namespace.
static void initGalleryScreens()
{
    Q_INIT_RESOURCE(gallery_screens);
}

void gvInitGalleryQmlResources()
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    initGalleryScreens();
    initGraphicsResources();
}

void registerGalleryQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterUncreatableMetaObject(GalleryTypes::staticMetaObject, "Gullyvane.Models", 1, 0, "GalleryTypes",
                                     QString());
    qmlRegisterType<CMediaViewScreenController>("ScreenControllers", 1, 0, "MediaViewScreenController");
    qmlRegisterType<CSurveyGalleryScreenController>("ScreenControllers", 1, 0, "SurveyGalleryScreenController");
    qmlRegisterType<CSimpleGalleryScreenController>("ScreenControllers", 1, 0, "SimpleGalleryScreenController");
    // Registers the pointer with the meta-type system only, which gives QML no name to create an
    // instance by.
    qRegisterMetaType<CVideoPlayer *>("CVideoPlayer*");
}
