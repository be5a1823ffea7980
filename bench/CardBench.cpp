// card_bench: how fast the card updates, draws and starts, each figure set
// against a floor measured in the same run, at the full-screen size of
// 1920x1080 in a Mesa offscreen context. Prints a table after the runs.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "DrivenCard.h"
#include "FloorDraw.h"
#include "MemoryReport.h"
#include "OffscreenGL.h"
#include "Scene.h"
#include "TextureSetLoad.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

std::string DataFolder = CARD_DEFAULT_DATA;
DrivenCard Card;
FloorScene Floor;
int64_t FloorCapturedAtFrame = -1;
FeedbackCount SceneFeedback, FloorFeedback;

// Steady running: past the first launches, with at least two bursts shown.
void RunUntilSteady()
{
    while (Card.framesDone < 240 || ShownBurstCount() < 2)
        Card.RunFrame();
}

void DrawSceneOnly(const void*)
{
    DrawScene();
}

void DrawFloorOnly(const void* floor)
{
    static_cast<const FloorScene*>(floor)->Draw();
}

void CaptureFloor()
{
    RunUntilSteady();
    Floor.Capture();
    FloorCapturedAtFrame = Card.framesDone;
    SceneFeedback = CountFeedback(DrawSceneOnly, nullptr);
    FloorFeedback = CountFeedback(DrawFloorOnly, &Floor);
}

void BM_UpdateScene(benchmark::State& state)
{
    RunUntilSteady();
    for (auto _ : state)
        Card.UpdateOnly();
    state.counters["bursts"] = ShownBurstCount();
}

// DrawScene and the floor draw the same frozen frame, again and again; the
// additive quads pile up on the same buffer, which costs GL the same each
// time. glFinish makes the rasterising part of the figure.
void BM_DrawScene(benchmark::State& state)
{
    if (Card.framesDone != FloorCapturedAtFrame) {
        state.SkipWithError("the scene moved after the floor was captured");
        return;
    }
    for (auto _ : state) {
        DrawScene();
        glFinish();
    }
    state.counters["quads"] = double(Floor.QuadCount());
    state.counters["bursts"] = ShownBurstCount();
}

void BM_DrawFloor(benchmark::State& state)
{
    if (SceneFeedback.primitives != FloorFeedback.primitives || SceneFeedback.vertices != FloorFeedback.vertices ||
        SceneFeedback.overflowed || FloorFeedback.overflowed) {
        state.SkipWithError("the floor does not send what DrawScene sends");
        return;
    }
    for (auto _ : state) {
        Floor.Draw();
        glFinish();
    }
    state.counters["quads"] = double(Floor.QuadCount());
}

// card-render's own frame (clear, update, draw, finish) against the least a
// frame can be at this size: the clear and the finish.
void BM_WholeFrame(benchmark::State& state)
{
    RunUntilSteady();
    for (auto _ : state)
        Card.RunFrame();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ClearOnlyFrame(benchmark::State& state)
{
    for (auto _ : state) {
        glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// From a current context to the first finished frame: the view, the four
// pictures with their mipmaps, InitScene and one frame. (Making the context
// itself is left out; EGL allows one display connection per process here.)
void BM_StartUpToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Card.Stop();
        TheScene = Scene{};
        std::string problems;
        state.ResumeTiming();
        if (!Card.Start(DataFolder, problems)) {
            state.SkipWithError(problems.c_str());
            return;
        }
        Card.RunFrame();
    }
}

BENCHMARK(BM_DrawScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DrawFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UpdateScene)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps every measured run (repetitions included) for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, double> bursts;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            seconds[name].push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
            const auto found = run.counters.find("bursts");
            if (found != run.counters.end())
                bursts[name] = found->second.value;
        }
    }

    // The median of the repetitions, or -1 when the benchmark did not run.
    double Median(const std::string& name) const
    {
        const auto found = seconds.find(name);
        if (found == seconds.end() || found->second.empty())
            return -1.0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }
};

void PrintTable(const TableReporter& report)
{
    const double update = report.Median("BM_UpdateScene");
    const double draw = report.Median("BM_DrawScene");
    const double floor = report.Median("BM_DrawFloor");
    const double frame = report.Median("BM_WholeFrame");
    const double clear = report.Median("BM_ClearOnlyFrame");
    const double start = report.Median("BM_StartUpToFirstFrame");
    auto ms = [](double s) { return s * 1e3; };

    std::printf("\n%-44s %s\n", "measure (median of the repetitions)", "figure");
    if (update >= 0)
        std::printf("%-44s %.2f us per frame (%g bursts shown)\n", "UpdateScene, steady running", update * 1e6,
                    report.bursts.count("BM_UpdateScene") ? report.bursts.at("BM_UpdateScene") : 0.0);
    if (draw >= 0)
        std::printf("%-44s %.3f ms per frame (%lld quads, %g bursts)\n", "DrawScene at 1920x1080", ms(draw),
                    static_cast<long long>(Floor.QuadCount()),
                    report.bursts.count("BM_DrawScene") ? report.bursts.at("BM_DrawScene") : 0.0);
    if (floor >= 0)
        std::printf("%-44s %.3f ms per frame\n", "  floor: same quads, plain immediate loop", ms(floor));
    if (draw >= 0 && floor > 0)
        std::printf("%-44s %.3f = %.3f / %.3f ms (target <= 1.15)\n", "  ratio DrawScene / floor", draw / floor,
                    ms(draw), ms(floor));
    if (frame >= 0)
        std::printf("%-44s %.3f ms = %.1f frames/s\n", "whole frame at 1920x1080 (card-render loop)", ms(frame),
                    1.0 / frame);
    if (clear >= 0)
        std::printf("%-44s %.3f ms = %.1f frames/s\n", "  clear-and-finish only at 1920x1080", ms(clear), 1.0 / clear);
    if (frame >= 0 && clear > 0)
        std::printf("%-44s %.2f = %.1f / %.1f frames/s\n", "  ratio clear-only / whole-frame rate", frame / clear,
                    1.0 / clear, 1.0 / frame);
    if (start >= 0)
        std::printf("%-44s %.1f ms\n", "start-up to first frame (context made)", ms(start));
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
    if (!Card.Start(DataFolder, problems)) {
        std::fprintf(stderr, "%s\n", problems.c_str());
        return 1;
    }
    CaptureFloor();

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter);
    Card.Stop();
    benchmark::Shutdown();
    return 0;
}
