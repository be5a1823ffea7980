// A clip of the frames as a video file that phones and messengers play:
// H.264 in MP4 (yuv420p, BT.709), or VP9 in WebM when the name ends in
// .webm, encoded with ffmpeg's libraries frame by frame as they come, so
// memory does not grow with the length of the clip. With sound, the card's
// own samples go beside it: AAC in MP4, Opus in WebM, 48 kHz stereo.
//
// The encoder's threads follow the cores this process may run on (within a
// bound); everything else is fixed, so two runs on one machine write the
// same file, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class VideoCodec { H264, VP9 };

struct VideoSettings {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t framesPerSecond = 60;
    VideoCodec codec = VideoCodec::H264;
    // An audio stream of the card's samples (EncodeSound).
    bool sound = false;
};

// The threads the encoder uses: one per core this process may run on, at
// most MostEncoderThreads (past that x264's slices gained nothing here).
constexpr int32_t MostEncoderThreads = 8;
int32_t EncoderThreadsHere();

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
    // The encoder's own frames, so that one can be converted while the
    // other is coded (by two threads; each frame is used by one at a time).
    static constexpr int Frames = 2;
    // One frame of the clip, 8-bit BGRA (alpha ignored) at the size given
    // to Prepare: top is the picture's top row and stride the step from a
    // row to the one below (negative for OpenGL's rows, which run bottom
    // up). Converts it into the encoder's frame number into; the pixels are
    // not needed once this returns.
    bool Convert(int into, const uint8_t* top, ptrdiff_t stride, std::string& problem);
    // Codes the encoder's frame number from (converted, in the clip's
    // order), and writes what the encoder has ready.
    bool Encode(int from, std::string& problem);
    // The card's samples during the frame last coded (48 kHz stereo,
    // interleaved), called on the thread that codes, after Encode.
    bool EncodeSound(const float* stereo, int32_t frames, std::string& problem);
    // Whether the video was prepared with sound (after Prepare, until the end).
    bool HasSound() const;
    // Drains the encoder and finishes the container. The file is complete
    // only after this returned true.
    bool Finish(std::string& problem);

private:
    struct State;
    State* state_ = nullptr;
    void Close();
    bool PrepareSound(std::string& problem);
    // Codes the first `frames` samples held back as one frame.
    bool SendSound(int32_t frames, std::string& problem);
};
