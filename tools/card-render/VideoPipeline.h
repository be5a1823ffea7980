// A video's frames on their way from the colour buffer to the encoder,
// while the next frames are drawn: each frame is read back into one of two
// pixel buffer objects, one thread converts its colours from there (no
// copy, no flip) into one of the encoder's two frames, and another codes
// them, so drawing, conversion and coding overlap and the drawing waits
// only when every buffer is taken. The buffers bound the memory: a few
// frames, however long the clip.
//
// The drawing thread (the one with the context) calls Start, Add after each
// frame is drawn, and Finish or Abandon; the encoder is used only by the
// pipeline's threads between Start and the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VideoEncoder.h"

class VideoPipeline {
public:
    // Frames read back: one being read, one waiting for (or in) the
    // conversion. Each holds a frame of BGRA.
    static constexpr int Buffers = 2;

    VideoPipeline() = default;
    ~VideoPipeline();
    VideoPipeline(const VideoPipeline&) = delete;
    VideoPipeline& operator=(const VideoPipeline&) = delete;

    // Needs the current context. encoder is open, for frames of this size.
    bool Start(VideoEncoder& encoder, int32_t width, int32_t height, std::string& problem);
    // The colour buffer as it is now is the clip's next frame. False once
    // the encoder has failed, with its reason.
    bool Add(std::string& problem);
    // Every frame handed on is coded, and the encoder finished: the file is
    // complete when this returns true.
    bool Finish(std::string& problem);
    // Stops the threads and lets go of the buffers; the encoder is left as
    // it is (not finished).
    void Abandon();

private:
    enum class Use { Free, Reading, Queued, Done };
    struct Slot {
        unsigned buffer = 0;              // the pixel buffer object
        const uint8_t* pixels = nullptr;  // mapped while Queued or Done
        Use use = Use::Free;
    };

    VideoEncoder* encoder_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t rowBytes_ = 0;
    std::vector<Slot> slots_;
    int64_t added_ = 0;
    int reading_ = -1;  // the slot last read into, not yet handed on

    std::thread converter_;
    std::thread coder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<int> toConvert_;  // slots, oldest first
    std::deque<int> toCode_;     // the encoder's frames, oldest first
    bool frameTaken_[VideoEncoder::Frames] = {};
    int nextFrame_ = 0;       // the encoder's frame the next conversion goes into
    bool closing_ = false;    // no more slots will come
    bool converted_ = false;  // the converter is done with the last slot
    bool discard_ = false;    // abandoned: convert and code nothing more
    bool failed_ = false;
    std::string problem_;  // the reason, once failed_

    void Convert();
    void Code();
    void Fail(const std::string& problem);
    bool HandOn(int slot, std::string& problem);
    bool Reclaim(int slot, std::string& problem);
    bool Failed(std::string& problem);
    void StopThreads();
    void Release();
};
