// A video's frames on their way from the drawing to the encoder, while the
// next frames are drawn: each frame of the clip is drawn into one of two
// pbuffers of the pipeline's own (drawn exactly as into the program's own
// pbuffer, to the bit), and a thread with a second context waits for that
// frame's drawing to end, reads it back, converts its colours into one of
// the encoder's two frames and hands it to a third thread, which codes it.
// So the drawing of the next frame, the read-back and conversion of this
// one and the coding of the one before overlap, and the drawing waits
// only when every buffer is taken. The buffers bound the memory: a few
// frames, however long the clip.
//
// The drawing thread (the one with the context) calls Start, then Begin
// before and Add after drawing each frame of the clip, and Finish or
// Abandon; the encoder is used only by the pipeline's threads between Start
// and the end.
#pragma once

#include <EGL/egl.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OffscreenGL.h"
#include "VideoEncoder.h"

class VideoPipeline {
public:
    // Pbuffers: one being drawn into, one waiting for (or in) the
    // read-back.
    static constexpr int Buffers = 2;

    VideoPipeline() = default;
    ~VideoPipeline();
    VideoPipeline(const VideoPipeline&) = delete;
    VideoPipeline& operator=(const VideoPipeline&) = delete;

    // Needs gl's context current. encoder is open, for frames of gl's size.
    bool Start(VideoEncoder& encoder, const OffscreenGL& gl, std::string& problem);
    // The next draws go into the clip's next frame (a pbuffer of the
    // pipeline's, made current once it is free; the same size as gl's).
    // False once the encoder has failed, with its reason.
    bool Begin(std::string& problem);
    // The frame drawn since Begin is the clip's next frame; gl's own pbuffer
    // is current again. Reading the colour buffer before Add (glReadPixels)
    // still reads this frame.
    bool Add(std::string& problem);
    // The card's samples during the frame being drawn (between Begin and
    // Add), for a video with sound: coded right after the frame.
    void AddSound(const float* stereo, int32_t frames);
    // Every frame handed on is coded, and the encoder finished: the file is
    // complete when this returns true.
    bool Finish(std::string& problem);
    // Stops the threads and lets go of the buffers; the encoder is left as
    // it is (not finished).
    void Abandon();

private:
    struct Slot {
        EGLSurface surface = EGL_NO_SURFACE;
        void* drawn = nullptr;  // the fence after the frame's draws (a GLsync)
        bool free = true;  // neither drawn into nor waiting to be read
        std::vector<float> sound;  // the frame's samples, interleaved
    };

    VideoEncoder* encoder_ = nullptr;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface mainSurface_ = EGL_NO_SURFACE;
    EGLContext mainContext_ = EGL_NO_CONTEXT;
    EGLContext readerContext_ = EGL_NO_CONTEXT;
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t rowBytes_ = 0;
    std::vector<Slot> slots_;
    std::vector<uint8_t> pixels_;  // the frame read back, rows bottom up
    int64_t added_ = 0;
    int drawing_ = -1;  // the slot between Begin and Add

    std::thread reader_;
    std::thread coder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<int> toRead_;  // slots, oldest first
    std::deque<int> toCode_;  // the encoder's frames, oldest first
    bool frameTaken_[VideoEncoder::Frames] = {};
    std::vector<float> frameSound_[VideoEncoder::Frames];  // each frame's samples
    int nextFrame_ = 0;       // the encoder's frame the next conversion goes into
    bool closing_ = false;    // no more slots will come
    bool converted_ = false;  // the reader is done with the last slot
    bool discard_ = false;    // abandoned: convert and code nothing more
    bool failed_ = false;
    std::string problem_;  // the reason, once failed_

    void Read();
    void Code();
    void Fail(const std::string& problem);
    void StopThreads();
    void Release();
};
