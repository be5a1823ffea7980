// The command line of card-render: what to draw, at what size and rate, and
// where the pictures go. Parsing never touches the file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderOptions {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t framesPerSecond = 60;
    std::string dataFolder = "Data";
    std::string outFolder = ".";
    std::vector<int64_t> frames;          // sorted, unique, from 1
    std::string videoPath;                // empty: no video
    int64_t videoFirst = 1;               // the clip, one stretch of frames
    int64_t videoLast = 0;
    std::string gifPath;                  // empty: no animation
    int64_t gifFirst = 1;
    int64_t gifLast = 240;
    int64_t gifStep = 3;
    int32_t gifWidth = 0;                 // 0: the render size
    int32_t gifHeight = 0;
    int64_t framesTotal = 0;              // frames to run at least
    std::vector<int64_t> memoryAt;        // frames after which to report memory
    bool stats = false;
    bool allowLong = false;               // lifts the cap on a clip's length
    bool quiet = false;                   // no progress lines
    bool help = false;
    bool version = false;

    // The last frame that has to be drawn for everything asked for.
    int64_t LastFrame() const;
};

// False with a one-line reason on the first bad option.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& problem);

// "1,30,60-90" into sorted unique frame numbers (each at least 1).
bool ParseFrameList(const std::string& text, std::vector<int64_t>& frames, std::string& problem);

const char* RenderUsage();

// The longest video or animation made without --long, in seconds of
// animation time.
constexpr int64_t ClipCapSeconds = 600;
