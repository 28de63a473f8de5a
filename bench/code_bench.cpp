// What our own code costs per frame: the teapot's motion step and the issue
// of every draw call, with a recorder standing in for GL, GLU and GLUT. The
// recorder keeps every call with its arguments, so the figure is an upper
// bound. (Recording as many empty calls, to subtract the recorder's share,
// measured longer than the whole scene: the share cannot be taken apart.)
#include "recorder.h"

#include "mirabuz.h"

#include <benchmark/benchmark.h>

// The chase switch itself is not linked here, only the flag it sets.
unsigned char chaseMode = 0;

namespace {

void drawSceneWithRecorder(benchmark::State& state)
{
    for (auto _ : state) {
        clearCalls();
        drawScene();
        benchmark::DoNotOptimize(recordedCalls().data());
    }
}
BENCHMARK(drawSceneWithRecorder);

} // namespace

BENCHMARK_MAIN();
