// The command line of card-render: what to draw, at what size and rate, and
// where the pictures go. Parsing never touches the file system; the two
// checks after it (the picture folder, outputs that are one file) do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderOptions {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t framesPerSecond = 60;
    std::string dataFolder = "Data";
    bool dataGiven = false;               // --data given: dataFolder is used as it is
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
    bool noSound = false;                 // a video without the card's sound
    bool jpeg = false;                    // --frames as JPEG, not PNG
    bool help = false;
    bool version = false;

    // The last frame that has to be drawn for everything asked for.
    int64_t LastFrame() const;
};

// False with a one-line reason on the first bad option.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options, std::string& problem);

// The picture folder when --data is not given, chosen as the card chooses
// it (card/PictureFolder.h): Data/ in the working directory, else Data/
// beside the program, else the folder an installed card keeps its pictures
// in (installedFromProgram, relative to the program's folder; "" when there
// is none). False with a sentence that says where it looked and to pass
// --data.
bool ChooseDataFolder(RenderOptions& options, const std::string& workingDirectory, const std::string& programPath,
                      const std::string& installedFromProgram, std::string& problem);

// Whether two outputs given are one file (a link to the other, say): one
// run never writes two outputs to the same file. False with the sentence.
bool CheckDistinctOutputs(const RenderOptions& options, std::string& problem);

// "1,30,60-90" into sorted unique frame numbers (each at least 1).
bool ParseFrameList(const std::string& text, std::vector<int64_t>& frames, std::string& problem);

const char* RenderUsage();

// The longest video or animation made without --long, in seconds of
// animation time.
constexpr int64_t ClipCapSeconds = 600;

// How far into the card a frame may be, in seconds of card time: every
// frame before it is run to reach it, which for a day of card time at 60
// frames/s takes about half a minute.
constexpr int64_t FurthestCardSeconds = 86400;
