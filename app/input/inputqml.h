#pragma once

// "FileSystemModel" in "Gullyvane.Models" 1.0 and "FileListSelectionScreenController" in
// "ScreenControllers" 1.0. Once per process.
void registerInputQmlTypes();
