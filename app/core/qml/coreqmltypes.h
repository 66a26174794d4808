#pragma once

// Registers the core's QML types: "Gullyvane.Utils" QmlObject, QmlModelDataAccessor,
// DoubleValidatorEx and the uncreatable FileSystemHelper; "CustomControls" RoundedRectangle
// and DistanceScale; "InputValueProxyValidator" InputValueProxyValidator; and the uncreatable
// "Application" Settings and AppRuntimeData (all 1.0). Call once before loading QML.
void registerCoreQmlTypes();
