#pragma once

class CDrawingTemplateService;
class CSettings;

// What the application does with its drawing-template service once it is made: registers the
// drawing types for QML ("Object" and "DynamicText" in module Gullyvane.Drawing 1.0), publishes
// the service there as the singleton "DrawingTemplateService", and lets template files use logos
// from the folder of the overlay logo that the settings name (and follow it). The photo editor
// takes service and settings from the service registry. Call before the QML
// engine loads the screens; the service must outlive the engine. A later call publishes the new
// service in its place.
void setUpDrawingTemplateService(CDrawingTemplateService *service, CSettings *settings);

// The drawing types and the service's singleton for QML, once per process (setUpDrawingTemplateService
// calls it too).
void registerDrawingQmlTypes();
