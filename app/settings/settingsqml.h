#pragma once

// The settings screens' resources ("qrc:///settings/ui/qml/") and their controllers in
// "ScreenControllers". Both are safe to call more than once.
void gvInitSettingsQmlResources();
void registerSettingsQmlTypes();
