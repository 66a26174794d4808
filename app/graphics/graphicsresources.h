#pragma once

// The program's images (":/graphics/"), compiled into a static library: registers them once.
void initGraphicsResources();
