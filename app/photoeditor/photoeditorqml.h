#pragma once

// The photo-editor screen's resources ("qrc:///photoeditor/ui/qml/") and its QML types: the
// controller "PhotoEditorScreenController" in module "ScreenControllers" 1.0, the drawing types of
// module "Gullyvane.Drawing" 1.0 and the item that paints one object, "DrawingObjectItem" in module
// "Gullyvane.PhotoEditor" 1.0. Both are safe to call more than once.
void gvInitPhotoEditorQmlResources();
void registerPhotoEditorQmlTypes();
