// card-render: draws the card without a display, into an EGL pbuffer, with
// the program's own view, pictures and scene, and time driven by the frame
// count. Writes chosen frames as PNG and a stretch as an animated GIF.
#include <GL/gl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "DrivenCard.h"
#include "FrameImage.h"
#include "GifAnimation.h"
#include "MemoryReport.h"
#include "OffscreenGL.h"
#include "RenderOptions.h"

namespace {

int Fail(int status, const std::string& problem)
{
    std::fprintf(stderr, "card-render: %s\n", problem.c_str());
    return status;
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char here[4096];
    if (!getcwd(here, sizeof here))
        return path;
    return std::string(here) + "/" + path;
}

std::string ParentOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Whether the folder could be written to, or made and written to, without
// making anything yet.
bool CanWriteFolder(const std::string& folder, std::string& problem)
{
    std::string probe = folder;
    while (!Exists(probe)) {
        const std::string parent = ParentOf(probe);
        if (parent == probe)
            break;
        probe = parent;
    }
    if (!IsFolder(probe)) {
        problem = "cannot write to " + folder + ": " + probe + " is not a folder";
        return false;
    }
    if (access(probe.c_str(), W_OK | X_OK) != 0) {
        problem = "cannot write to " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool MakeFolders(const std::string& folder, std::string& problem)
{
    if (IsFolder(folder))
        return true;
    const std::string parent = ParentOf(folder);
    if (parent != folder && !MakeFolders(parent, problem))
        return false;
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A file that may be written, in a folder that may have to be made.
bool CanWriteFile(const std::string& path, std::string& problem)
{
    if (IsFolder(path)) {
        problem = "cannot write " + path + ": it is a folder";
        return false;
    }
    if (Exists(path)) {
        if (access(path.c_str(), W_OK) != 0) {
            problem = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    return CanWriteFolder(ParentOf(path), problem);
}

bool Listed(const std::vector<int64_t>& sorted, int64_t frame)
{
    return std::binary_search(sorted.begin(), sorted.end(), frame);
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string problem;
    if (!ParseRenderOptions(argc, argv, options, problem))
        return Fail(2, problem + " (see --help)");
    if (options.help) {
        std::fputs(RenderUsage(), stdout);
        return 0;
    }

    // Every check that can refuse the run comes before anything is written.
    const std::string outFolder = Absolute(options.outFolder);
    const std::string gifPath = options.gifPath.empty() ? std::string() : Absolute(options.gifPath);
    if (!options.frames.empty() && !CanWriteFolder(outFolder, problem))
        return Fail(1, problem);
    if (!gifPath.empty() && !CanWriteFile(gifPath, problem))
        return Fail(1, problem);

    const auto startedAt = std::chrono::steady_clock::now();
    OffscreenGL context(options.width, options.height);
    if (!context.ok())
        return Fail(1, "no offscreen OpenGL: " + context.error());
    DrivenCard card;
    card.framesPerSecond = options.framesPerSecond;
    if (!card.Start(options.dataFolder, problem)) {
        // The program's own sentences, naming the files in the folder given.
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    if ((!options.frames.empty() && !MakeFolders(outFolder, problem)) ||
        (!gifPath.empty() && !MakeFolders(ParentOf(gifPath), problem))) {
        card.Stop();
        return Fail(1, problem);
    }

    GifAnimation animation;
    const double gifFrameSeconds = double(options.gifStep) / double(options.framesPerSecond);
    int64_t peakHeap = 0;
    int64_t peakScene = 0;
    const int64_t lastFrame = options.LastFrame();
    double firstFrameSeconds = 0.0;
    auto loopStartedAt = std::chrono::steady_clock::now();
    int status = 0;
    for (int64_t frame = 1; frame <= lastFrame; ++frame) {
        card.RunFrame();
        if (frame == 1) {
            loopStartedAt = std::chrono::steady_clock::now();
            firstFrameSeconds = std::chrono::duration<double>(loopStartedAt - startedAt).count();
        }
        const bool wantPng = Listed(options.frames, frame);
        const bool wantGif = !gifPath.empty() && frame >= options.gifFirst && frame <= options.gifLast &&
                             (frame - options.gifFirst) % options.gifStep == 0;
        if (wantPng || wantGif) {
            RgbImage image = ReadColourBuffer(options.width, options.height);
            if (wantPng) {
                char name[64];
                std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", frame);
                if (!WritePng(outFolder + name, image, problem)) {
                    status = Fail(1, problem);
                    break;
                }
            }
            if (wantGif) {
                if (options.gifWidth != options.width || options.gifHeight != options.height)
                    image = ScaleDown(image, options.gifWidth, options.gifHeight);
                animation.Add(std::move(image), gifFrameSeconds);
            }
        }
        if (!options.memoryAt.empty()) {
            const MemoryFigures figures = ReadMemoryFigures();
            peakHeap = std::max(peakHeap, figures.heapInUseBytes);
            peakScene = std::max(peakScene, figures.sceneBytes);
            if (Listed(options.memoryAt, frame))
                std::printf("frame %" PRId64 ": peak RSS %" PRId64 " kB, RSS %" PRId64 " kB, heap in use %" PRId64
                            " B (peak %" PRId64 " B), scene %" PRId64 " B (peak %" PRId64 " B), %d bursts shown\n",
                            frame, figures.peakResidentKiB, figures.residentKiB, figures.heapInUseBytes, peakHeap,
                            figures.sceneBytes, peakScene, ShownBurstCount());
            std::fflush(stdout);
        }
    }
    const double loopSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStartedAt).count();

    if (status == 0 && !gifPath.empty() && !animation.Write(gifPath, problem))
        status = Fail(1, problem);
    card.Stop();

    if (status == 0 && options.stats) {
        std::printf("start-up to first frame: %.1f ms (%dx%d)\n", firstFrameSeconds * 1000.0, options.width,
                    options.height);
        if (lastFrame > 1)
            std::printf("%" PRId64 " frames after the first in %.3f s: %.1f frames/s\n", lastFrame - 1, loopSeconds,
                        double(lastFrame - 1) / loopSeconds);
    }
    return status;
}
