// What our own code costs per frame: the teapot's motion step and the issue
// of every draw call, with a recorder standing in for GL, GLU and GLUT.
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

// The recorder's own share: the same number of calls, recorded, with no
// scene behind them.
void recorderAlone(benchmark::State& state)
{
    clearCalls();
    drawScene();
    const std::size_t calls = recordedCalls().size();
    for (auto _ : state) {
        clearCalls();
        for (std::size_t i = 0; i < calls; ++i)
            recordedCalls().push_back(Call{});
        benchmark::DoNotOptimize(recordedCalls().data());
    }
}
BENCHMARK(recorderAlone);

} // namespace

BENCHMARK_MAIN();
