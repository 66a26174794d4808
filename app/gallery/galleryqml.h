#pragma once

// The gallery screens' resources (":/gallery/ui/qml/") and the placeholder pictures; any number
// of calls.
void gvInitGalleryQmlResources();

// "GalleryTypes" (uncreatable) in "Gullyvane.Models" 1.0 and the gallery screens' controllers in
// "ScreenControllers" 1.0: SurveyGalleryScreenController, MediaViewScreenController,
// SimpleGalleryScreenController. Once per process.
void registerGalleryQmlTypes();
