#pragma once

// The update screen's resources ("qrc:///update/ui/qml/") and its controller type. The controller
// "UpdateScreenController" (module "ScreenControllers" 1.0) is registered only while the update
// service is available: without it the start screen offers no update screen. Both are safe to call
// more than once; the first registration decides.
void gvInitUpdateQmlResources();
void registerUpdateQmlTypes(bool serviceAvailable);
