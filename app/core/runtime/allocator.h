#pragma once

// The program's threads allocate from one heap. glibc gives threads that allocate at once heaps
// (arenas) of their own and never trims the top of any but the first: once the gallery's workers,
// GStreamer's and Qt Quick's threads had decoded photos and video frames, each of their heaps kept
// several MiB for good. In one heap, what a closed screen freed goes back to the system with
// malloc_trim(); threads still take small blocks without a lock from caches of their own.
// Called first thing, before the program's own threads start; the benchmarks that stand for the
// program call it too.
void useOneAllocatorHeap();
