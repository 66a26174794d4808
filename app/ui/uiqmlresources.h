#pragma once

// The QML resources live in a static library: the program (and every test that loads QML)
// registers them once before the QML engine looks for "qrc:///ui/qml/main.qml".
void gvInitUiQmlResources();

// The folder of the shell's QML modules ("screens", "screenresources", "utils", "controls"),
// to be added to the QML engine's import paths.
inline const char *gvUiQmlImportPath()
{
    return ":/ui/qml/";
}
