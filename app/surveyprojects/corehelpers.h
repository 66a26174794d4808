#pragma once

// The shell's path, file and message helpers the project store builds on.
#include "files/filesystemhelpers.h"
#include "messages/errorcode.h"
