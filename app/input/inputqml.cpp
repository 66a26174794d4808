/*
 * Makes two classes of the input screens known to QML; it has to run before a QML document that
 * imports them is loaded.
 */
#include "inputqml.h"

#include "filelistselectionscreencontroller.h"
#include "filesystemmodel.h"

#include <QtQml>

void registerInputQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<CFileSystemModel>("Gullyvane.Models", 1, 0, "FileSystemModel");
    qmlRegisterType<CFileListSelectionScreenController>("ScreenControllers", 1, 0,
                                                        "FileListSelectionScreenController");
}
