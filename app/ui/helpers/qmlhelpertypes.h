#pragma once

// Registers the QML helper types and the core's types QML names: "Gullyvane.Utils" QmlObject, QmlModelDataAccessor,
// DoubleValidatorEx and the uncreatable FileSystemHelper; "CustomControls" RoundedRectangle
// and DistanceScale; "InputValueProxyValidator" InputValueProxyValidator; and the uncreatable
// "Application" Settings and AppRuntimeData (all 1.0). Call once before loading QML.
void registerQmlHelperTypes();
