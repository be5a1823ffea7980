// card_clip_bench: card-render as a person runs it to make a clip, at
// 1920x1080 and 60 frames/s: an H.264 MP4, a VP9 WebM and a GIF of every
// frame, each of 150 and of 600 frames. Every run is its own process, so
// its peak resident size is the whole program's, context and encoder
// included. Counters: frames of the clip per second of the whole run, peak
// resident size, and the size of the file written. The target is a peak
// under 250 MB for 600 frames, and the same peak for 150 and 600 frames.
//
// CARD_RENDER names another card-render to measure (an older build, say);
// CARD_DATA the pictures' folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string CardRender = CARD_RENDER_PATH;
std::string DataFolder = CARD_DEFAULT_DATA;

enum Output { Mp4, WebM, Gif };

struct Run {
    bool ok = false;
    double seconds = 0.0;
    long peakKiB = 0;
};

// Runs card-render with the arguments; its output goes to /dev/null.
Run RunCardRender(const std::vector<std::string>& arguments)
{
    Run run;
    const auto started = std::chrono::steady_clock::now();
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (failed != 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_Clip(benchmark::State& state)
{
    const Output output = Output(state.range(0));
    const int64_t frames = state.range(1);
    char folder[] = "/tmp/card-clip-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string last = std::to_string(frames);
    const std::string file = std::string(folder) + (output == Mp4 ? "/card.mp4" : output == WebM ? "/card.webm" : "/card.gif");
    std::vector<std::string> arguments = {CardRender, "--data", DataFolder, "--size", "1920x1080"};
    if (output == Gif)
        arguments.insert(arguments.end(), {"--gif", file, "--gif-frames", "1-" + last, "--gif-step", "1"});
    else
        arguments.insert(arguments.end(), {"--video", file, "--frames", "1-" + last});

    Run run;
    for (auto _ : state) {
        run = RunCardRender(arguments);
        state.SetIterationTime(run.seconds);
    }
    struct stat written {};
    const bool wrote = stat(file.c_str(), &written) == 0;
    std::remove(file.c_str());
    rmdir(folder);
    if (!run.ok || !wrote) {
        state.SkipWithError("card-render failed");
        return;
    }
    state.counters["frames_per_s"] = double(frames) / run.seconds;
    state.counters["peak_MB"] = double(run.peakKiB) / 1024.0;
    state.counters["file_MB"] = double(written.st_size) / (1024.0 * 1024.0);
    state.SetLabel(output == Mp4 ? "mp4" : output == WebM ? "webm" : "gif");
}

BENCHMARK(BM_Clip)
    ->ArgNames({"output", "frames"})
    ->ArgsProduct({{Mp4, WebM, Gif}, {150, 600}})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("CARD_RENDER"))
        CardRender = path;
    if (const char* data = std::getenv("CARD_DATA"))
        DataFolder = data;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
