// card-render: draws the card without a display, into an EGL pbuffer, with
// the program's own view, pictures and scene, and time driven by the frame
// count. Writes chosen frames as PNG, a stretch as a video and a stretch as
// an animated GIF. Every file goes through a temporary name, and frames are
// handed on as they are drawn, so memory does not grow with the length; a
// video's frames are converted and encoded on threads of their own while
// the next ones are drawn. The frames before the first one any output asks
// for are only advanced, not drawn.
//
// A GIF takes two passes over the frames: the first counts the colours for
// the palette, the second (from the same start, so with the same frames)
// writes the file together with everything else.
#include <GL/gl.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CardSound.h"
#include "DrivenCard.h"
#include "FrameImage.h"
#include "GifAnimation.h"
#include "MemoryReport.h"
#include "OffscreenGL.h"
#include "Progress.h"
#include "RandomState.h"
#include "RenderOptions.h"
#include "SafeOutput.h"
#include "Scene.h"
#include "Version.h"
#include "VideoEncoder.h"
#include "VideoPipeline.h"

namespace {

// --jpeg frames: small enough for a page to carry one, with no visible loss.
constexpr int JpegQuality = 85;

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

// A file that may be replaced (or made), in a folder that may have to be
// made. The file itself is never opened in place: a temporary next to it is
// renamed onto it.
bool CanWriteFile(const std::string& path, std::string& problem)
{
    const std::string refusal = ReplaceableProblem(path);
    if (!refusal.empty()) {
        problem = "cannot write " + path + ": " + refusal;
        return false;
    }
    return CanWriteFolder(ParentOf(path), problem);
}

bool Listed(const std::vector<int64_t>& sorted, int64_t frame)
{
    return std::binary_search(sorted.begin(), sorted.end(), frame);
}

// Whether OpenGL here can draw a picture of the size: the viewport's limit,
// asked of a small context before the large one is made.
bool CheckDrawableSize(int32_t width, int32_t height, std::string& problem)
{
    OffscreenGL probe(16, 16);
    if (!probe.ok()) {
        problem = "no offscreen OpenGL: " + probe.error();
        return false;
    }
    GLint most[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
    if (width > most[0] || height > most[1]) {
        problem = "--size " + std::to_string(width) + "x" + std::to_string(height) +
                  " is larger than OpenGL here can draw (at most " + std::to_string(most[0]) + "x" +
                  std::to_string(most[1]) + ")";
        return false;
    }
    return true;
}

std::string SizeText(int32_t width, int32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The run in a few words, for the progress line.
std::string DescribeRun(const RenderOptions& options, int64_t lastFrame)
{
    std::string what;
    auto add = [&](const std::string& part) { what += (what.empty() ? "" : ", ") + part; };
    if (!options.videoPath.empty())
        add(options.videoPath + " (frames " + std::to_string(options.videoFirst) + "-" +
            std::to_string(options.videoLast) + ")");
    if (!options.gifPath.empty())
        add(options.gifPath + " (frames " + std::to_string(options.gifFirst) + "-" + std::to_string(options.gifLast) +
            ", 2 passes)");
    if (!options.frames.empty())
        add(std::to_string(options.frames.size()) + " PNG frame" + (options.frames.size() == 1 ? "" : "s"));
    if (what.empty())
        what = std::to_string(lastFrame) + " frames";
    return what + " at " + SizeText(options.width, options.height);
}

bool WantGifFrame(const RenderOptions& options, int64_t frame)
{
    return !options.gifPath.empty() && frame >= options.gifFirst && frame <= options.gifLast &&
           (frame - options.gifFirst) % options.gifStep == 0;
}

// The first frame any output asks for (the last pass's, for a GIF); the
// frames before it are only advanced, not drawn. A run that asks for no
// output draws every frame.
int64_t FirstFrameWanted(const RenderOptions& options)
{
    int64_t first = options.LastFrame() + 1;
    if (!options.videoPath.empty())
        first = std::min(first, options.videoFirst);
    if (!options.gifPath.empty())
        first = std::min(first, options.gifFirst);
    if (!options.frames.empty())
        first = std::min(first, options.frames.front());
    return first > options.LastFrame() ? 1 : first;
}

// Whether the address space the run may take (ulimit -v) holds what the
// drawing needs: Mesa's software OpenGL reserves about 160 MB for each of
// its threads (one a core, or LP_NUM_THREADS) beside about 300 MB of its
// own, and a video's encoder about 100 MB and 200 bytes a pixel more, as
// measured. Under a smaller limit the driver crashes while making its
// context, with no word.
bool CheckAddressSpace(const RenderOptions& options, std::string& problem)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    int64_t threads = std::min<int64_t>(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 1), 32);
    if (const char* chosen = std::getenv("LP_NUM_THREADS"))
        threads = std::clamp<int64_t>(std::atoll(chosen), 0, 32);
    const int64_t mega = 1024 * 1024;
    int64_t needed = 300 * mega + std::max<int64_t>(threads, 1) * 160 * mega;
    if (!options.videoPath.empty())
        needed += 100 * mega + int64_t(options.width) * options.height * 200;
    if (int64_t(limit.rlim_cur) >= needed)
        return true;
    problem = "the address space is limited to " + std::to_string(int64_t(limit.rlim_cur) / mega) +
              " MB (ulimit -v), and drawing this at " + SizeText(options.width, options.height) + " needs about " +
              std::to_string(needed / mega) + " MB (the software OpenGL takes about 160 MB for each of its " +
              std::to_string(threads) + " threads): raise the limit (ulimit -v " + std::to_string(needed / 1024) +
              ") or give fewer threads with LP_NUM_THREADS";
    return false;
}

RgbImage GifImage(const RenderOptions& options, RgbImage image)
{
    if (options.gifWidth != options.width || options.gifHeight != options.height)
        return ScaleDown(image, options.gifWidth, options.gifHeight);
    return image;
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
    if (options.version) {
        std::printf("card-render %s\n", CARD_VERSION);
        return 0;
    }

    // A signal removes the temporaries (there are none yet) and says so, on
    // a line of its own after a progress line being rewritten in place.
    static const char Interrupted[] =
        "\ncard-render: interrupted; nothing was written (a file of the same name is as it was)\n";
    RemoveTemporariesOnSignal(isatty(2) == 1 && !options.quiet ? Interrupted : Interrupted + 1);

    // Every check that can refuse the run comes before anything is written.
    std::error_code noPath;
    const std::string programPath = std::filesystem::read_symlink("/proc/self/exe", noPath).string();
    const std::string workingDirectory = std::filesystem::current_path(noPath).string();
    if (!ChooseDataFolder(options, workingDirectory, programPath, CARD_INSTALLED_PICTURES, problem) ||
        !CheckDistinctOutputs(options, problem))
        return Fail(1, problem);
    const std::string outFolder = Absolute(options.outFolder);
    const std::string gifPath = options.gifPath.empty() ? std::string() : Absolute(options.gifPath);
    const std::string videoPath = options.videoPath.empty() ? std::string() : Absolute(options.videoPath);
    if (!options.frames.empty() && !CanWriteFolder(outFolder, problem))
        return Fail(1, problem);
    if (!gifPath.empty() && !CanWriteFile(gifPath, problem))
        return Fail(1, problem);
    if (!videoPath.empty() && !CanWriteFile(videoPath, problem))
        return Fail(1, problem);
    if (!CheckAddressSpace(options, problem) || !CheckDrawableSize(options.width, options.height, problem))
        return Fail(1, problem);
    // The encoder's own limits, before anything is drawn or written.
    VideoEncoder video;
    if (!videoPath.empty()) {
        VideoSettings settings;
        settings.width = options.width;
        settings.height = options.height;
        settings.framesPerSecond = options.framesPerSecond;
        VideoCodecForPath(videoPath, settings.codec);
        settings.sound = !options.noSound && ReadSoundChoice(options.dataFolder) != SoundChoice::None;
        if (!video.Prepare(options.videoPath, settings, problem))
            return Fail(1, problem);
    }

    const auto startedAt = std::chrono::steady_clock::now();
    OffscreenGL context(options.width, options.height);
    if (!context.ok())
        return Fail(1, "no offscreen OpenGL: " + context.error());
    DrivenCard card;
    card.framesPerSecond = options.framesPerSecond;
    // A frame taller than wide shows the view the page shows on a phone
    // held upright, not the square one stretched.
    SetCardViewWidth(card.card, PortraitViewWidth(options.width, options.height));
    if (!card.Start(options.dataFolder, problem)) {
        // The program's own sentences, naming the files in the folder given.
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    if ((!options.frames.empty() && !MakeFolders(outFolder, problem)) ||
        (!gifPath.empty() && !MakeFolders(ParentOf(gifPath), problem)) ||
        (!videoPath.empty() && !MakeFolders(ParentOf(videoPath), problem))) {
        card.Stop();
        return Fail(1, problem);
    }

    SafeOutput videoFile;
    VideoPipeline videoFrames;
    if (!videoPath.empty()) {
        if (!videoFile.Open(videoPath, &problem) || !video.Open(videoFile.TemporaryPath(), problem) ||
            !videoFrames.Start(video, context, problem)) {
            card.Stop();
            return Fail(1, problem);
        }
    }

    const int64_t lastFrame = options.LastFrame();
    const bool twoPasses = !gifPath.empty();
    Progress progress(stderr, isatty(2) == 1, options.quiet, DescribeRun(options, lastFrame),
                      (twoPasses ? options.gifLast : 0) + lastFrame, lastFrame, twoPasses ? 2 : 1);
    progress.Start();
    int64_t framesDrawn = 0;
    auto failed = [&](const std::string& reason) {
        progress.Abandon();
        videoFrames.Abandon();
        card.Stop();
        return Fail(1, reason);
    };

    // The first pass: only the animation's frames are drawn, to count their
    // colours; the scene runs through the others without drawing.
    GifPalette palette;
    if (twoPasses) {
        for (int64_t frame = 1; frame <= options.gifLast; ++frame) {
            if (WantGifFrame(options, frame)) {
                card.RunFrame();
                palette.Count(GifImage(options, ReadColourBuffer(options.width, options.height)));
            } else {
                card.UpdateOnly();
            }
            progress.Update(++framesDrawn);
        }
        palette.Make();
        // Back to the start: the same scene, the same draws (the sequence
        // from its first value, as at start-up), the same clock.
        card.Stop();
        RestartRandomSequence();
        if (!card.Start(options.dataFolder, problem))
            return failed(problem);
    }
    SafeOutput gifFile;
    GifWriter animation;
    if (twoPasses && (!gifFile.Open(gifPath, &problem) ||
                      !animation.Open(dup(gifFile.Descriptor()), gifPath, options.gifWidth, options.gifHeight,
                                      palette, problem)))
        return failed(problem);

    const double gifFrameSeconds = double(options.gifStep) / double(options.framesPerSecond);
    int64_t peakHeap = 0;
    int64_t peakScene = 0;
    double firstFrameSeconds = 0.0;
    auto loopStartedAt = std::chrono::steady_clock::now();
    const int64_t firstDrawn = FirstFrameWanted(options);
    std::vector<float> frameSound;
    // A frame far into the card is reached by running every frame before
    // it: once that has run for a moment, say how long all of it will take.
    bool farSaid = options.quiet;
    for (int64_t frame = 1; frame <= lastFrame; ++frame) {
        const bool wantPng = Listed(options.frames, frame);
        const bool wantGif = WantGifFrame(options, frame);
        const bool wantVideo = !videoPath.empty() && frame >= options.videoFirst && frame <= options.videoLast;
        if (frame < firstDrawn) {
            if (!farSaid && frame % 4096 == 0) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStartedAt).count();
                if (seconds >= 0.25) {
                    progress.Abandon();
                    std::fprintf(stderr,
                                 "card-render: frame %" PRId64 " is far into the card: the %" PRId64
                                 " frames before it are run first, about %s in all\n",
                                 firstDrawn, firstDrawn - 1,
                                 ShortDuration(seconds * double(firstDrawn - 1) / double(frame)).c_str());
                    farSaid = true;
                }
            }
            card.UpdateOnly();
        } else if (wantVideo) {
            // Into the video's own colour buffer, without waiting for the
            // drawing to end: the video's reader waits for it.
            if (!videoFrames.Begin(problem))
                return failed(problem);
            card.DrawFrame();
        } else {
            card.RunFrame();
        }
        if (frame == 1) {
            loopStartedAt = std::chrono::steady_clock::now();
            firstFrameSeconds = std::chrono::duration<double>(loopStartedAt - startedAt).count();
        }
        if (wantPng || wantGif) {
            RgbImage image = ReadColourBuffer(options.width, options.height);
            if (wantPng) {
                char name[64];
                std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".%s", frame, options.jpeg ? "jpg" : "png");
                if (!(options.jpeg ? WriteJpeg(outFolder + name, image, JpegQuality, problem)
                                   : WritePng(outFolder + name, image, problem)))
                    return failed(problem);
            }
            if (wantGif && !animation.Add(GifImage(options, std::move(image)), gifFrameSeconds, problem))
                return failed(problem);
        }
        // The frame's samples, every frame, so that the clip's sound is the
        // card's from its start whichever frame the clip starts at.
        const int32_t frameSamples = int32_t(SoundSamplesDue(card.card));
        frameSound.resize(size_t(2 * frameSamples));
        RenderCardSound(card.card, frameSound.data(), frameSamples);
        if (wantVideo && video.HasSound())
            videoFrames.AddSound(frameSound.data(), frameSamples);
        if (wantVideo && !videoFrames.Add(problem))
            return failed(problem);
        if (!options.memoryAt.empty()) {
            const MemoryFigures figures = ReadMemoryFigures(card.card.scene);
            peakHeap = std::max(peakHeap, figures.heapInUseBytes);
            peakScene = std::max(peakScene, figures.sceneBytes);
            if (Listed(options.memoryAt, frame))
                std::printf("frame %" PRId64 ": peak RSS %" PRId64 " kB, RSS %" PRId64 " kB, heap in use %" PRId64
                            " B (peak %" PRId64 " B), scene %" PRId64 " B (peak %" PRId64 " B), %d bursts shown\n",
                            frame, figures.peakResidentKiB, figures.residentKiB, figures.heapInUseBytes, peakHeap,
                            figures.sceneBytes, peakScene, ShownBurstCount(card.card.scene));
            std::fflush(stdout);
        }
        progress.Update(++framesDrawn);
    }
    const double loopSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStartedAt).count();

    if (!videoPath.empty() && (!videoFrames.Finish(problem) || !videoFile.Commit(&problem)))
        return failed(problem);
    if (twoPasses && (!animation.Finish(problem) || !gifFile.Commit(&problem)))
        return failed(problem);
    card.Stop();
    progress.Finish();

    if (options.stats) {
        std::printf("start-up to first frame: %.1f ms (%dx%d)\n", firstFrameSeconds * 1000.0, options.width,
                    options.height);
        if (lastFrame > 1)
            std::printf("%" PRId64 " frames after the first in %.3f s: %.1f frames/s\n", lastFrame - 1, loopSeconds,
                        double(lastFrame - 1) / loopSeconds);
    }
    return 0;
}
