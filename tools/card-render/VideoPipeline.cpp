// The drawing, the read-back and the encoder side by side. On the drawing
// thread each frame of the clip is drawn into a free pbuffer of the
// pipeline's, and a fence after its draws goes with it to the reader. The
// reader, with a second context on the same display, makes that pbuffer
// current, waits on that fence only (not on the frame being drawn after
// it), copies the frame out (BGRA, the pbuffer's own layout, so a plain
// copy), gives the pbuffer back at once, converts it straight from the copy
// (OpenGL's bottom-up rows with a negative stride) and queues the converted
// frame for the coder. A pbuffer is current on one thread at a time: the
// drawing thread goes back to the program's own pbuffer after each frame,
// the reader lets go of the frame's after reading it. Frames go through
// both queues in the order they were drawn; the encoder's two frames are
// taken in turn.
//
// The frames are drawn into pbuffers, not framebuffer objects, because
// Mesa draws into a window's or pbuffer's colour buffer upside down
// compared with a framebuffer object, which rounds a few edge pixels of a
// frame differently; drawn this way, the clip's frames are the PNG frames.
#define GL_GLEXT_PROTOTYPES 1
#include "VideoPipeline.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// How long one wait on a fence lasts before it is tried again (ns).
constexpr GLuint64 FenceWait = 1000000000;

} // namespace

VideoPipeline::~VideoPipeline()
{
    Abandon();
}

bool VideoPipeline::Start(VideoEncoder& encoder, const OffscreenGL& gl, std::string& problem)
{
    Abandon();
    encoder_ = &encoder;
    display_ = gl.display().display;
    mainSurface_ = gl.surface();
    mainContext_ = gl.context();
    width_ = gl.width();
    height_ = gl.height();
    rowBytes_ = size_t(width_) * 4;
    readerContext_ = CreateOffscreenContext(gl.display(), gl.context());
    if (readerContext_ == EGL_NO_CONTEXT) {
        problem = "no second OpenGL context to read the frames back with";
        Release();
        return false;
    }
    slots_.assign(Buffers, Slot{});
    for (Slot& slot : slots_) {
        slot.surface = CreateOffscreenSurface(gl.display(), width_, height_);
        if (slot.surface == EGL_NO_SURFACE) {
            problem = "no room for the frames on their way to the encoder";
            Release();
            return false;
        }
    }
    pixels_.assign(rowBytes_ * size_t(height_), 0);
    added_ = 0;
    drawing_ = -1;
    toRead_.clear();
    toCode_.clear();
    for (bool& taken : frameTaken_)
        taken = false;
    nextFrame_ = 0;
    closing_ = false;
    converted_ = false;
    discard_ = false;
    failed_ = false;
    problem_.clear();
    reader_ = std::thread(&VideoPipeline::Read, this);
    coder_ = std::thread(&VideoPipeline::Code, this);
    return true;
}

// Called with the lock held.
void VideoPipeline::Fail(const std::string& problem)
{
    if (!failed_) {
        failed_ = true;
        problem_ = problem;
    }
    changed_.notify_all();
}

bool VideoPipeline::Begin(std::string& problem)
{
    if (!encoder_ || drawing_ >= 0) {
        problem = "the video is not open";
        return false;
    }
    const int index = int(added_ % Buffers);
    Slot& slot = slots_[size_t(index)];
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return slot.free || failed_; });
        if (failed_) {
            problem = problem_;
            return false;
        }
        slot.free = false;
    }
    if (!eglMakeCurrent(display_, slot.surface, slot.surface, mainContext_)) {
        std::lock_guard<std::mutex> hold(lock_);
        slot.free = true;
        problem = "the frame's pbuffer cannot be drawn into";
        return false;
    }
    drawing_ = index;
    return true;
}

bool VideoPipeline::Add(std::string& problem)
{
    if (drawing_ < 0) {
        problem = "no frame of the video was begun";
        return false;
    }
    // The slot is not queued yet, so the fence can be stored without the
    // lock (and on a failure here Release deletes it).
    Slot& slot = slots_[size_t(drawing_)];
    slot.drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Starts the drawing of this frame without waiting for it, and lets go
    // of its pbuffer for the reader.
    glFlush();
    const bool back = eglMakeCurrent(display_, mainSurface_, mainSurface_, mainContext_) == EGL_TRUE;
    if (!slot.drawn || !back) {
        problem = "the frame could not be read back from OpenGL";
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        toRead_.push_back(drawing_);
    }
    changed_.notify_all();
    drawing_ = -1;
    ++added_;
    return true;
}

void VideoPipeline::AddSound(const float* stereo, int32_t frames)
{
    if (drawing_ < 0)
        return;
    // The slot is not queued yet: only this thread touches it.
    std::vector<float>& sound = slots_[size_t(drawing_)].sound;
    sound.assign(stereo, stereo + 2 * ptrdiff_t(frames));
}

void VideoPipeline::Read()
{
    const uint8_t* top = pixels_.data() + rowBytes_ * size_t(height_ - 1);
    const ptrdiff_t stride = -ptrdiff_t(rowBytes_);
    std::vector<float> sound;
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        changed_.wait(hold, [&] { return !toRead_.empty() || closing_; });
        if (toRead_.empty())
            break;
        const int index = toRead_.front();
        toRead_.pop_front();
        Slot& slot = slots_[size_t(index)];
        const bool wanted = !failed_ && !discard_;
        hold.unlock();
        bool ok = eglMakeCurrent(display_, slot.surface, slot.surface, readerContext_) == EGL_TRUE;
        std::string problem = "the frame could not be read back from OpenGL";
        if (ok) {
            // The fence is deleted here whatever happens to the frame.
            GLsync drawn = static_cast<GLsync>(slot.drawn);
            slot.drawn = nullptr;
            if (wanted) {
                GLenum state = GL_TIMEOUT_EXPIRED;
                while (state == GL_TIMEOUT_EXPIRED)
                    state = glClientWaitSync(drawn, 0, FenceWait);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
                ok = state != GL_WAIT_FAILED && glGetError() == GL_NO_ERROR;
            }
            glDeleteSync(drawn);
            ok = eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, readerContext_) == EGL_TRUE && ok;
        }
        hold.lock();
        // The pbuffer is free again: the frame is in pixels_ now, and its
        // samples here until the encoder's frame it goes into is free.
        sound.swap(slot.sound);
        slot.sound.clear();
        slot.free = true;
        changed_.notify_all();
        const int into = nextFrame_;
        changed_.wait(hold, [&] { return !frameTaken_[into] || failed_ || discard_; });
        frameSound_[into].swap(sound);
        if (ok && wanted && !failed_ && !discard_) {
            hold.unlock();
            ok = encoder_->Convert(into, top, stride, problem);
            hold.lock();
            if (ok) {
                frameTaken_[into] = true;
                toCode_.push_back(into);
                nextFrame_ = (into + 1) % VideoEncoder::Frames;
            }
        }
        if (!ok)
            Fail(problem);
        changed_.notify_all();
    }
    converted_ = true;
    changed_.notify_all();
    hold.unlock();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
}

void VideoPipeline::Code()
{
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        changed_.wait(hold, [&] { return !toCode_.empty() || converted_; });
        if (toCode_.empty())
            return;
        const int from = toCode_.front();
        toCode_.pop_front();
        bool ok = true;
        std::string problem;
        if (!failed_ && !discard_) {
            hold.unlock();
            ok = encoder_->Encode(from, problem);
            if (ok && encoder_->HasSound())
                ok = encoder_->EncodeSound(frameSound_[from].data(), int32_t(frameSound_[from].size() / 2), problem);
            hold.lock();
        }
        frameTaken_[from] = false;
        if (!ok)
            Fail(problem);
        changed_.notify_all();
    }
}

void VideoPipeline::StopThreads()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable())
        reader_.join();
    if (coder_.joinable())
        coder_.join();
}

bool VideoPipeline::Finish(std::string& problem)
{
    if (!encoder_) {
        problem = "the video is not open";
        return false;
    }
    const bool begun = drawing_ >= 0;
    StopThreads();
    VideoEncoder& encoder = *encoder_;
    Release();
    if (begun) {
        problem = "a frame of the video was begun and never added";
        return false;
    }
    if (failed_) {
        problem = problem_;
        return false;
    }
    return encoder.Finish(problem);
}

void VideoPipeline::Abandon()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        discard_ = true;
    }
    StopThreads();
    Release();
}

void VideoPipeline::Release()
{
    if (drawing_ >= 0)
        eglMakeCurrent(display_, mainSurface_, mainSurface_, mainContext_);
    drawing_ = -1;
    for (Slot& slot : slots_) {
        // Fences the reader never took (it stopped early).
        if (slot.drawn)
            glDeleteSync(static_cast<GLsync>(slot.drawn));
        if (slot.surface != EGL_NO_SURFACE)
            eglDestroySurface(display_, slot.surface);
    }
    slots_.clear();
    pixels_.clear();
    pixels_.shrink_to_fit();
    if (readerContext_ != EGL_NO_CONTEXT) {
        eglDestroyContext(display_, readerContext_);
        readerContext_ = EGL_NO_CONTEXT;
    }
    encoder_ = nullptr;
}
