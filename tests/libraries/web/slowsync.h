#pragma once

namespace GvTest {

// A test program linking GvSlowSync exports its own fdatasync and fsync: while a delay is set, each
// first waits that long (a slow card), then calls the C library's. Counts the calls that began.
void setSyncDelayMs(int delayMs);
int syncsStarted();

} // namespace GvTest
