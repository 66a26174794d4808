#pragma once

// The system-state screen's resources ("qrc:///errorlog/ui/qml/") and its controller type
// "ErrorLogScreenController" in module "ScreenControllers" 1.0. Both are safe to call more than once.
void gvInitErrorLogQmlResources();
void registerErrorLogQmlTypes();
