// A clip of the frames as a video file that phones and messengers play:
// H.264 in MP4 (yuv420p, BT.709), or VP9 in WebM when the name ends in
// .webm, encoded with ffmpeg's libraries frame by frame as they come, so
// memory does not grow with the length of the clip.
//
// The encoder runs a fixed number of threads with fixed settings, whatever
// the machine, so two runs give the same decoded frames.
#pragma once

#include <cstdint>
#include <string>

#include "FrameImage.h"

enum class VideoCodec { H264, VP9 };

struct VideoSettings {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t framesPerSecond = 60;
    VideoCodec codec = VideoCodec::H264;
};

// The codec that a file name asks for: VP9 for ".webm", H.264 for ".mp4";
// false for any other ending.
bool VideoCodecForPath(const std::string& path, VideoCodec& codec);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Opens the encoder, touching no file: its own refusal of the settings
    // comes here, before anything is written. name is the file the video
    // will be known by, for the messages. False with a one-line reason.
    bool Prepare(const std::string& name, const VideoSettings& settings, std::string& problem);
    // Starts the container on path (written from the start), after Prepare.
    bool Open(const std::string& path, std::string& problem);
    // One frame of the clip, at the size given to Open.
    bool Add(const RgbImage& frame, std::string& problem);
    // Drains the encoder and finishes the container. The file is complete
    // only after this returned true.
    bool Finish(std::string& problem);

private:
    struct State;
    State* state_ = nullptr;
    void Close();
};
