#pragma once

// The web screens' resources ("qrc:///web/ui/qml/") and their controllers in "ScreenControllers".
// Both are safe to call more than once.
void gvInitWebQmlResources();
void registerWebQmlTypes();
