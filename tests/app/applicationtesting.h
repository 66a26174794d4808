#pragma once

#include "applicationwindow.h"

// What the suites that run the whole application share (tests/support/applicationwindow.h).
namespace ApplicationTesting {

using GvTest::findItem;
using GvTest::storeEarlierStart;

} // namespace ApplicationTesting
