// The heap on Linux (glibc), kept warm between frames. Part of the desktop
// layer; in a file of its own so that the benchmark can build the program
// without it and measure what it gains.
#include <malloc.h>

namespace {

// Mesa's software renderer allocates and frees blocks of 64 KiB every frame.
// By default glibc gives the top of the heap back to the system whenever
// 128 KiB of it are free, so each frame faults some 100 pages in again, until
// the program first frees a block big enough to have had a mapping of its own
// (after about 3,100 frames, when Mesa replaces a buffer of half a megabyte):
// glibc then raises that limit by itself and the faults stop. Until then, in
// the first minute at 60 Hz, a frame takes a quarter or more less CPU with
// this setting (scripts/bench.sh, the first frames after a fresh start);
// after that it changes nothing. Keeping up to 64 MiB free at the top covers a frame's
// worth of a window up to 4K; the memory is the program's own peak, reused,
// not more.
constexpr int keptFreeAtTheTop = 64 << 20;

// Before main, so before GLUT or the GL driver allocates anything.
[[gnu::constructor]] void keepHeapBetweenFrames() { mallopt(M_TRIM_THRESHOLD, keptFreeAtTheTop); }

} // namespace
