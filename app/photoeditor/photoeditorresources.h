#pragma once

// The built-in drawing templates and the graphics they and the drawing objects use live in static
// libraries; this registers them once (any thread, any number of calls).
void initPhotoEditorResources();
