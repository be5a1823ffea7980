// Strict parsing: every number is checked for range and trailing junk, and
// the first problem is reported in one line naming the option.
#include "RenderOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>


#include "PictureFolder.h"
#include "RegularFile.h"
#include "VideoEncoder.h"

namespace {

// Frames beyond this are nearly two years of animation at 60 frames/s.
constexpr int64_t MaxFrame = 4000000000LL;
// What the parser takes; the OpenGL context and the encoder have their own
// limits, checked before anything is drawn.
constexpr int32_t MaxSide = 65536;

// The first character is tested because strtoll would accept a sign. value is written only on
// success, so the default in an option survives a refusal.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    // strtoll sets errno on overflow but never clears it, so an error left by an earlier call
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // end stops at the first character that is not a digit, so "12x" is refused here instead of
    // being read as 12.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Splits at the first 'x': "1920x1080" gives 1920 and 1080, while in "1x2x3" the height text is
// "2x3" and fails as a number. Both sides go into locals first, so width and height change
// together or not at all.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height)
{
    const std::string::size_type x = text.find('x');
    if (x == std::string::npos)
        return false;
    int64_t w = 0, h = 0;
    if (!ParseInteger(text.substr(0, x), 1, MaxSide, w) || !ParseInteger(text.substr(x + 1), 1, MaxSide, h))
        return false;
    // Both values are at most MaxSide, so they fit in 32 bits.
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// Both ends are inclusive: "60-90" is 31 frames, and "30" alone is the stretch 30 to 30. A
// reversed range such as "90-60" is refused, and so is "-5", whose text before the dash is empty.
// On a refusal first and last may already have been written, so callers must not use them.
bool ParseRange(const std::string& text, int64_t& first, int64_t& last)
{
    const std::string::size_type dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInteger(text, 1, MaxFrame, first))
            return false;
        last = first;
        return true;
    }
    return ParseInteger(text.substr(0, dash), 1, MaxFrame, first) &&
           ParseInteger(text.substr(dash + 1), 1, MaxFrame, last) && first <= last;
}

// A positive number of seconds such as 10 or 2.5.
bool ParseSeconds(const std::string& text, double& seconds)
{
    // strtod would also take signs, leading white space, "inf" and "nan"; requiring a digit or a
    // point first keeps these out.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
        return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // Zero is refused, which lets ParseRenderOptions use 0.0 for "not given". The upper bound of
    // 1e9 seconds, at the highest rate of 1000 frames per second, gives 1e12 frames, which llround
    // can still return.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 || parsed > 1e9)
        return false;
    seconds = parsed;
    return true;
}

// Seconds to one decimal for the messages: 36600 frames at 60 per second read "610.0". The rate
// must not be 0; --fps accepts nothing below 1.
std::string SecondsText(int64_t frames, int32_t framesPerSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(frames) / double(framesPerSecond));
    return text;
}

} // namespace

// Expands each item between commas, then sorts and removes repeats: "60-62,1,61" becomes 1, 60,
// 61, 62. frames is replaced only when the whole text is good, so an option given twice keeps its
// last list, not the two joined.
bool ParseFrameList(const std::string& text, std::vector<int64_t>& frames, std::string& problem)
{
    // Written files are counted: a list that would write more than this is
    // surely a typing mistake.
    constexpr int64_t MaxListed = 1000000;
    std::vector<int64_t> parsed;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t first = 0, last = 0;
        if (!ParseRange(item, first, last)) {
            problem = "'" + item + "' is not a frame number or a range such as 60-90 (frames count from 1)";
            return false;
        }
        // Tested before the range is expanded, so a huge range is refused without filling memory
        // first. Repeats still count here: "1-1000000" passes, but "1-1000000,5" does not.
        if (last - first + 1 + int64_t(parsed.size()) > MaxListed) {
            problem = "more than 1000000 frames listed";
            return false;
        }
        for (int64_t frame = first; frame <= last; ++frame)
            parsed.push_back(frame);
        if (comma == std::string::npos)
            break;
        // After a trailing comma start equals the text's length, which substr allows; the item is
        // then empty and ParseRange refuses it.
        start = comma + 1;
    }
    // unique drops only equal neighbours, so the sort must come first. LastFrame also relies on
    // the order, taking back() as the largest frame.
    std::sort(parsed.begin(), parsed.end());
    parsed.erase(std::unique(parsed.begin(), parsed.end()), parsed.end());
    frames = parsed;
    return true;
}

// The largest frame number that any request needs, starting from the minimum asked for with
// --frames-total. For example, --gif alone gives 240 from its default stretch, and adding --frames
// 300 raises that to 300.
int64_t RenderOptions::LastFrame() const
{
    int64_t last = framesTotal;
    if (!frames.empty())
        last = std::max(last, frames.back());
    // gifLast is 240 even when no GIF is wanted, so it counts only if there is a path.
    if (!gifPath.empty())
        last = std::max(last, gifLast);
    if (!videoPath.empty())
        last = std::max(last, videoLast);
    // A memory report after a frame needs that frame to be drawn, so the list can lengthen the run
    // beyond the outputs.
    if (!memoryAt.empty())
        last = std::max(last, memoryAt.back());
    return last;
}

namespace {

// Upper case is accepted too, so "clip.GIF" passes. The cast to unsigned char matters because
// tolower is undefined for negative values, which a plain char can hold in a non-ASCII name.
bool EndsWithGif(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".gif";
}

} // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& problem)
{
    bool gifSizeGiven = false;
    bool outGiven = false;
    std::string framesText;
    double seconds = 0.0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            return true;
        }
        if (option == "--version") {
            options.version = true;
            return true;
        }
        if (option == "--jpeg") {
            options.jpeg = true;
            continue;
        }
        if (option == "--stats" || option == "--quiet" || option == "--long") {
            (option == "--stats" ? options.stats : option == "--quiet" ? options.quiet : options.allowLong) = true;
            continue;
        }
        if (option == "--no-sound") {
            options.noSound = true;
            continue;
        }
        static const char* const withValue[] = {"--size", "--fps", "--data", "--frames", "--out", "--gif",
                                                "--video", "--seconds",
                                                "--gif-frames", "--gif-step", "--gif-size", "--frames-total",
                                                "--report-memory-at"};
        if (std::find_if(std::begin(withValue), std::end(withValue),
                         [&](const char* known) { return option == known; }) == std::end(withValue)) {
            problem = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            problem = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        int64_t number = 0;
        if (option == "--size") {
            if (!ParseSize(value, options.width, options.height)) {
                problem = "--size: '" + value + "' is not WIDTHxHEIGHT with each side from 1 to 65536";
                return false;
            }
        } else if (option == "--fps") {
            if (!ParseInteger(value, 1, 1000, number)) {
                problem = "--fps: '" + value + "' is not a whole number of frames per second from 1 to 1000";
                return false;
            }
            options.framesPerSecond = int32_t(number);
        } else if (option == "--data" || option == "--out" || option == "--gif" || option == "--video") {
            if (value.empty()) {
                problem = option + " needs a non-empty path";
                return false;
            }
            outGiven = outGiven || option == "--out";
            options.dataGiven = options.dataGiven || option == "--data";
            (option == "--data"  ? options.dataFolder
             : option == "--out" ? options.outFolder
             : option == "--gif" ? options.gifPath
                                 : options.videoPath) = value;
        } else if (option == "--seconds") {
            if (!ParseSeconds(value, seconds)) {
                problem = "--seconds: '" + value + "' is not a number of seconds above 0, such as 10 or 2.5";
                return false;
            }
        } else if (option == "--frames" || option == "--report-memory-at") {
            std::string listProblem;
            if (option == "--frames")
                framesText = value;
            if (!ParseFrameList(value, option == "--frames" ? options.frames : options.memoryAt, listProblem)) {
                problem = option + ": " + listProblem;
                return false;
            }
        } else if (option == "--gif-frames") {
            if (!ParseRange(value, options.gifFirst, options.gifLast)) {
                problem = "--gif-frames: '" + value + "' is not a range of frames such as 1-240";
                return false;
            }
        } else if (option == "--gif-step") {
            if (!ParseInteger(value, 1, 1000, options.gifStep)) {
                problem = "--gif-step: '" + value + "' is not a whole number from 1 to 1000";
                return false;
            }
        } else if (option == "--gif-size") {
            if (!ParseSize(value, options.gifWidth, options.gifHeight)) {
                problem = "--gif-size: '" + value + "' is not WIDTHxHEIGHT with each side from 1 to 65536";
                return false;
            }
            gifSizeGiven = true;
        } else if (option == "--frames-total") {
            if (!ParseInteger(value, 1, MaxFrame, options.framesTotal)) {
                problem = "--frames-total: '" + value + "' is not a whole number of frames from 1";
                return false;
            }
        }
    }
    if (options.frames.empty() && options.gifPath.empty() && options.videoPath.empty() && options.framesTotal == 0) {
        problem = "nothing to do: give --frames, --video, --gif or --frames-total";
        return false;
    }
    if (seconds > 0.0 && options.videoPath.empty()) {
        problem = "--seconds gives the length of a --video";
        return false;
    }
    if (!options.videoPath.empty()) {
        // With a video, --frames names the clip's stretch instead of PNG frames.
        VideoCodec codec;
        if (!VideoCodecForPath(options.videoPath, codec)) {
            problem = "--video: '" + options.videoPath + "' must end in .mp4 (H.264) or .webm (VP9)";
            return false;
        }
        if (outGiven) {
            problem = "--out goes with PNG frames; with --video, --frames names the stretch of the clip";
            return false;
        }
        if (!framesText.empty() && seconds > 0.0) {
            problem = "give either --frames A-B or --seconds N for the video, not both";
            return false;
        }
        if (!framesText.empty()) {
            if (!ParseRange(framesText, options.videoFirst, options.videoLast)) {
                problem = "--frames: with --video, '" + framesText + "' must be one stretch such as 1-600";
                return false;
            }
        } else {
            options.videoFirst = 1;
            options.videoLast =
                std::max<int64_t>(1, std::llround((seconds > 0.0 ? seconds : 10.0) * options.framesPerSecond));
        }
        options.frames.clear();
        if (options.width % 2 != 0 || options.height % 2 != 0) {
            problem = "--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                      ": a video needs an even width and height (its colours are stored at half size)";
            return false;
        }
        const int64_t length = options.videoLast - options.videoFirst + 1;
        if (!options.allowLong && length > ClipCapSeconds * options.framesPerSecond) {
            problem = "--video: the clip would be " + SecondsText(length, options.framesPerSecond) +
                      " s long, more than the " + std::to_string(ClipCapSeconds) + " s limit; give --long to make it anyway";
            return false;
        }
        if (options.videoLast > MaxFrame) {
            problem = "--seconds: the clip would end beyond frame " + std::to_string(MaxFrame);
            return false;
        }
    }
    // A GIF goes only where its name says it is one: "--gif Data/Pumaro.texa"
    // or "--gif clip.mp4" would put a GIF in place of another file.
    if (!options.gifPath.empty() && !EndsWithGif(options.gifPath)) {
        problem = "--gif: '" + options.gifPath + "' must end in .gif";
        return false;
    }
    if (!gifSizeGiven) {
        options.gifWidth = options.width;
        options.gifHeight = options.height;
    } else if (options.gifWidth > options.width || options.gifHeight > options.height) {
        problem = "--gif-size must not be larger than --size";
        return false;
    }
    if (!options.gifPath.empty() && !options.allowLong) {
        const int64_t length = options.gifLast - options.gifFirst + 1;
        if (length > ClipCapSeconds * options.framesPerSecond) {
            problem = "--gif: the stretch would be " + SecondsText(length, options.framesPerSecond) +
                      " s long, more than the " + std::to_string(ClipCapSeconds) + " s limit; give --long to make it anyway";
            return false;
        }
    }
    const int64_t furthest = FurthestCardSeconds * options.framesPerSecond;
    if (options.LastFrame() > furthest) {
        problem = "frame " + std::to_string(options.LastFrame()) + " is more than a day of card time into the card: at " +
                  std::to_string(options.framesPerSecond) + " frames/s frames go up to " + std::to_string(furthest);
        return false;
    }
    return true;
}

bool ChooseDataFolder(RenderOptions& options, const std::string& workingDirectory, const std::string& programPath,
                      const std::string& installedFromProgram, std::string& problem)
{
    if (options.dataGiven)
        return true;
    PicturePlaces places;
    places.workingDirectory = workingDirectory;
    places.programPath = programPath;
    places.installedFolder = installedFromProgram;
    places.lookup = {IsFolderPath, AnythingAtPath};
    const PictureFolderChoice choice = ChoosePictureFolder(places);
    if (!choice.folder.empty()) {
        options.dataFolder = choice.folder;
        return true;
    }
    problem = "no picture folder: there is no Data folder with the card's pictures in " +
              (workingDirectory.empty() ? std::string(".") : workingDirectory);
    // The folders looked in after the working directory's: beside the
    // program, then where an installed card keeps its pictures.
    for (size_t i = 1; i < choice.tried.size(); ++i)
        problem += (i == 1 ? " and none at " : " or ") + choice.tried[i];
    if (!installedFromProgram.empty() && choice.tried.size() > 1)
        problem += ", the last where an installed card keeps its pictures";
    problem += "; pass --data FOLDER (a card folder's FOLDER/Data)";
    return false;
}

// With fewer than two outputs there is nothing to compare. Otherwise the names are compared as
// text and then as files on disk, because either test alone misses cases.
bool CheckDistinctOutputs(const RenderOptions& options, std::string& problem)
{
    if (options.gifPath.empty() || options.videoPath.empty())
        return true;
    std::error_code error;
    // The text comparison sees that "a/../x" and "x" are one name even before the file exists.
    // equivalent finds links between existing files; given an error_code, it returns false instead
    // of throwing when the files cannot be compared, and that error is deliberately not reported.
    const bool same = std::filesystem::path(options.gifPath).lexically_normal() ==
                          std::filesystem::path(options.videoPath).lexically_normal() ||
                      std::filesystem::equivalent(options.gifPath, options.videoPath, error);
    if (same) {
        problem = "--gif and --video name the same file (" + options.gifPath + "); give each its own";
        return false;
    }
    return true;
}

const char* RenderUsage()
{
    return "usage: card-render [options]\n"
           "Draws the card offscreen with a fixed frame time and writes its frames as\n"
           "PNG pictures, a video to send, or an animated GIF.\n"
           "  --size WxH               picture size (default 1920x1080)\n"
           "  --fps N                  frames per second of animation time (default 60)\n"
           "  --data DIR               the folder with the four pictures (default ./Data, or\n"
           "                           without one, the installed card's pictures)\n"
           "  --frames LIST            frames to write as PNG, e.g. 1,30,60-90 (frames count from 1\n"
           "                           up to a day of card time: 5184000 at 60 frames/s)\n"
           "  --out DIR                folder for the PNG files (default .; made if missing)\n"
           "  --jpeg                   write the frames as JPEG (quality 85) instead of PNG\n"
           "  --video FILE             write a video: H.264 in MP4 (yuv420p), or VP9 when\n"
           "                           FILE ends in .webm; the size must be even (odd\n"
           "                           sizes are refused, not rounded)\n"
           "                           with the card's sound when its Sound.txt chose\n"
           "                           some (AAC in MP4, Opus in WebM)\n"
           "  --no-sound               a video without the card's sound\n"
           "  --seconds N              the video's length from frame 1 (default 10)\n"
           "                           (with --video, --frames A-B gives the stretch instead)\n"
           "  --long                   allow a video or GIF longer than 600 s\n"
           "  --gif FILE.gif           write an animated GIF of a stretch of frames\n"
           "  --gif-frames A-B         the stretch (default 1-240)\n"
           "  --gif-step K             every K-th frame of it (default 3)\n"
           "  --gif-size WxH           scale the animation down to this size\n"
           "  --frames-total N         run at least N frames (nothing written for them)\n"
           "  --report-memory-at LIST  print memory figures after these frames\n"
           "  --stats                  print start-up time and frames per second\n"
           "  --quiet                  no progress lines on stderr\n"
           "  --version                print the version\n"
           "A file is written under a temporary name and renamed when it is complete,\n"
           "so a failed or interrupted run leaves the earlier file as it was.\n";
}
