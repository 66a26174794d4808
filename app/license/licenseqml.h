#pragma once

// The licence screen's resources ("qrc:///license/ui/qml/" and the texts under ":/license/") and its
// controller type "LicenseScreenController" in module "ScreenControllers" 1.0. Both are safe to call
// more than once.
void gvInitLicenseQmlResources();
void registerLicenseQmlTypes();
