// card_bench: how fast the card updates, draws and starts, each figure set
// against a floor measured in the same run, at the full-screen size of
// 1920x1080 in a Mesa offscreen context. Prints a table after the runs.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "DrivenCard.h"
#include "FloorDraw.h"
#include "MemoryReport.h"
#include "OffscreenGL.h"
#include "Scene.h"
#include "Synth.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

std::string DataFolder = CARD_DEFAULT_DATA;
DrivenCard Driven;
FloorScene Floor;
int64_t FloorCapturedAtFrame = -1;
FeedbackCount SceneFeedback, FloorFeedback;

// Steady running: past the first launches, with at least two bursts shown.
void RunUntilSteady()
{
    while (Driven.framesDone < 240 || ShownBurstCount(Driven.card.scene) < 2)
        Driven.RunFrame();
}

void DrawSceneOnly(const void*)
{
    DrawScene(Driven.card.scene, Driven.card.textures, Driven.card.axes);
}

void DrawFloorOnly(const void* floor)
{
    static_cast<const FloorScene*>(floor)->Draw();
}

void CaptureFloor()
{
    RunUntilSteady();
    Floor.Capture(Driven.card);
    FloorCapturedAtFrame = Driven.framesDone;
    SceneFeedback = CountFeedback(DrawSceneOnly, nullptr);
    FloorFeedback = CountFeedback(DrawFloorOnly, &Floor);
}

void BM_UpdateScene(benchmark::State& state)
{
    RunUntilSteady();
    for (auto _ : state)
        Driven.UpdateOnly();
    state.counters["bursts"] = ShownBurstCount(Driven.card.scene);
}

// DrawScene and the floor draw the same frozen frame, taking turns within
// each iteration so that both see the same load on the machine; the
// additive quads pile up on the same buffer, which costs GL the same each
// time. glFinish makes the rasterising part of each figure.
void BM_DrawSceneAndFloor(benchmark::State& state)
{
    if (Driven.framesDone != FloorCapturedAtFrame) {
        state.SkipWithError("the scene moved after the floor was captured");
        return;
    }
    if (SceneFeedback.primitives != FloorFeedback.primitives || SceneFeedback.vertices != FloorFeedback.vertices ||
        SceneFeedback.overflowed || FloorFeedback.overflowed) {
        state.SkipWithError("the floor does not send what DrawScene sends");
        return;
    }
    double sceneSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        DrawScene(Driven.card.scene, Driven.card.textures, Driven.card.axes);
        glFinish();
        const auto t1 = Clock::now();
        Floor.Draw();
        glFinish();
        const auto t2 = Clock::now();
        sceneSeconds += Seconds(t1 - t0);
        floorSeconds += Seconds(t2 - t1);
    }
    state.counters["scene_ms"] = benchmark::Counter(sceneSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = floorSeconds > 0 ? sceneSeconds / floorSeconds : 0.0;
    state.counters["quads"] = double(Floor.QuadCount());
    state.counters["bursts"] = ShownBurstCount(Driven.card.scene);
}

// card-render's own frame (clear, update, draw, finish) against the least a
// frame can be at this size, the clear and the finish, in turns.
void BM_WholeFrameAndClearOnly(benchmark::State& state)
{
    RunUntilSteady();
    double frameSeconds = 0.0, clearSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Driven.RunFrame();
        const auto t1 = Clock::now();
        glClearColor(CardClearColour.red, CardClearColour.green, CardClearColour.blue, CardClearColour.alpha);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto t2 = Clock::now();
        frameSeconds += Seconds(t1 - t0);
        clearSeconds += Seconds(t2 - t1);
    }
    state.counters["frame_ms"] = benchmark::Counter(frameSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["clear_ms"] = benchmark::Counter(clearSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

// From a current context to the first finished frame: the view, the four
// pictures with their mipmaps, InitScene and one frame. (Making the context
// itself is left out; EGL allows one display connection per process here.)
void BM_StartUpToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Driven.Stop();
        std::string problems;
        state.ResumeTiming();
        if (!Driven.Start(DataFolder, problems)) {
            state.SkipWithError(problems.c_str());
            return;
        }
        Driven.RunFrame();
    }
}

// The synthesiser with the tune and a burst every 800 ms, one 60 Hz frame's
// worth of samples (800) at a time: its share of a frame's time.
void BM_RenderSound(benchmark::State& state)
{
    Synth synth;
    StartSynth(synth, SoundChoice::Tune);
    std::vector<float> samples(2 * 800);
    int64_t nextBurst = 0;
    for (auto _ : state) {
        if (synth.position >= nextBurst) {
            BurstSound burst;
            burst.x = 0.5f;
            burst.red = burst.green = burst.blue = 0.5f;
            SynthBurst(synth, synth.position, burst);
            nextBurst += 38400;
        }
        RenderSound(synth, samples.data(), 800);
        benchmark::DoNotOptimize(samples.data());
    }
}

BENCHMARK(BM_DrawSceneAndFloor)->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(BM_UpdateScene)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WholeFrameAndClearOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderSound)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Keeps every measured run (repetitions included) for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    // Per benchmark: its time per iteration in seconds ("time") and its
    // counters, one value per repetition.
    std::map<std::string, std::map<std::string, std::vector<double>>> figures;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            auto& mine = figures[run.run_name.function_name];
            mine["time"].push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
            for (const auto& counter : run.counters)
                mine[counter.first].push_back(counter.second.value);
        }
    }

    // The median over the repetitions, or -1 when there is none.
    double Median(const std::string& benchmarkName, const std::string& figure) const
    {
        const auto found = figures.find(benchmarkName);
        if (found == figures.end())
            return -1.0;
        const auto values = found->second.find(figure);
        if (values == found->second.end() || values->second.empty())
            return -1.0;
        std::vector<double> sorted = values->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }
};

void PrintTable(const TableReporter& report)
{
    const double update = report.Median("BM_UpdateScene", "time");
    const double updateBursts = report.Median("BM_UpdateScene", "bursts");
    const double draw = report.Median("BM_DrawSceneAndFloor", "scene_ms");
    const double floor = report.Median("BM_DrawSceneAndFloor", "floor_ms");
    const double ratio = report.Median("BM_DrawSceneAndFloor", "ratio");
    const double drawBursts = report.Median("BM_DrawSceneAndFloor", "bursts");
    const double frame = report.Median("BM_WholeFrameAndClearOnly", "frame_ms");
    const double clear = report.Median("BM_WholeFrameAndClearOnly", "clear_ms");
    const double start = report.Median("BM_StartUpToFirstFrame", "time");

    std::printf("\n%-44s %s\n", "measure (median of the repetitions)", "figure");
    if (update >= 0)
        std::printf("%-44s %.2f us per frame (%g bursts shown)\n", "UpdateScene, steady running", update * 1e6,
                    updateBursts);
    if (draw >= 0 && floor > 0) {
        std::printf("%-44s %.3f ms per frame (%lld quads, %g bursts)\n", "DrawScene at 1920x1080", draw,
                    static_cast<long long>(Floor.QuadCount()), drawBursts);
        std::printf("%-44s %.3f ms per frame\n", "  floor: same quads, plain immediate loop", floor);
        std::printf("%-44s %.3f (median of per-run ratios; target <= 1.15)\n", "  ratio DrawScene / floor", ratio);
    }
    if (frame > 0 && clear > 0) {
        std::printf("%-44s %.3f ms = %.1f frames/s\n", "whole frame at 1920x1080 (card-render loop)", frame,
                    1e3 / frame);
        std::printf("%-44s %.3f ms = %.1f frames/s\n", "  clear-and-finish only at 1920x1080", clear, 1e3 / clear);
        std::printf("%-44s %.2f = %.1f / %.1f frames/s\n", "  ratio clear-only rate / whole-frame rate",
                    frame / clear, 1e3 / clear, 1e3 / frame);
    }
    if (start >= 0)
        std::printf("%-44s %.1f ms\n", "start-up to first frame (context made)", start * 1e3);
    const double sound = report.Median("BM_RenderSound", "time");
    if (sound >= 0)
        std::printf("%-44s %.1f us per frame = %.0f times real time\n", "sound: tune and bursts, 800 samples",
                    sound * 1e6, (800.0 / SoundRate) / sound);
    std::printf("%-44s scene %lld primitives / %lld vertices, floor %lld / %lld\n", "feedback check",
                static_cast<long long>(SceneFeedback.primitives), static_cast<long long>(SceneFeedback.vertices),
                static_cast<long long>(FloorFeedback.primitives), static_cast<long long>(FloorFeedback.vertices));
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* data = std::getenv("CARD_DATA"))
        DataFolder = data;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    OffscreenGL context(Width, Height);
    if (!context.ok()) {
        std::fprintf(stderr, "card_bench: no offscreen OpenGL: %s\n", context.error().c_str());
        return 1;
    }
    std::string problems;
    if (!Driven.Start(DataFolder, problems)) {
        std::fprintf(stderr, "%s\n", problems.c_str());
        return 1;
    }
    CaptureFloor();

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter);
    Driven.Stop();
    benchmark::Shutdown();
    return 0;
}
