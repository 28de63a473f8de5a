// The heap on Linux (glibc), kept warm between frames. Part of the desktop
// layer; in a file of its own so that the benchmark can build the program
// without it and measure what it gains.
#include <malloc.h>

namespace {

// Mesa's software renderer allocates and frees about a megabyte per frame
// at 640 x 480 (four times that at 1280 x 960) in 64 KiB blocks. By default
// glibc gives the top of the heap back to the system whenever 128 KiB of it
// are free, and the next frame faults it all in again: a frame then spends
// a fifth of its time in the kernel. Keeping up to 64 MiB free at the top
// covers a frame's worth of a window up to 4K; the memory is the program's
// own peak, reused, not more.
constexpr int keptFreeAtTheTop = 64 << 20;

// Before main, so before GLUT or the GL driver allocates anything.
[[gnu::constructor]] void keepHeapBetweenFrames() { mallopt(M_TRIM_THRESHOLD, keptFreeAtTheTop); }

} // namespace
