#pragma once

// The scan and import screens' resources (":/mediaimport/ui/qml/"); any number of calls.
void gvInitMediaImportQmlResources();

// "MediaScanScreenController" and "MediaImportScreenController" in "ScreenControllers" 1.0. Once
// per process.
void registerMediaImportQmlTypes();
