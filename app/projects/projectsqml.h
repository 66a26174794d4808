#pragma once

// The project, survey, manhole and migration screens' resources ("qrc:///projects/ui/qml/") and
// their QML types: the controllers in "ScreenControllers", PropertyInputType in "Gullyvane.Utils",
// ProjectItemRoles in "ProjectItemRoles". Both are safe to call more than once.
void gvInitProjectsQmlResources();
void registerProjectsQmlTypes();
