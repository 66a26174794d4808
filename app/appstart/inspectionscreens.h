#pragma once

#include "core/communicationtypes.h"

#include <QString>

// The inspection screen of each camera family, by its key in the screen table: the one place that
// tells which screen the start screen opens when a system comes online. A new family adds its row
// (inspectionscreens.cpp) once its screen exists.

// The key for a system of that type; empty for a type whose family has no screen.
QString inspectionScreenKey(Ryn::CommunicationTypes::SystemType type);
