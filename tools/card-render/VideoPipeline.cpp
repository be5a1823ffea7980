// The read-back, the colour conversion and the encoder side by side. On the
// drawing thread a frame is read into a free pixel buffer object (BGRA, the
// colour buffer's own layout, so the read is a plain copy), and the one read
// the frame before is mapped and queued for the converter. The converter
// works straight from the mapped buffer (OpenGL's bottom-up rows with a
// negative stride), gives the buffer back at once, and queues the converted
// frame for the coder. Frames go through both queues in the order they were
// drawn; the encoder's two frames are taken in turn. Mapping, unmapping and
// reuse stay on the drawing thread, which owns the context.
//
// GL state relied on: GL_PIXEL_PACK_BUFFER unbound outside these calls, so
// every other glReadPixels (the PNG and GIF frames) still reads into memory.
#define GL_GLEXT_PROTOTYPES 1
#include "VideoPipeline.h"

#include <GL/gl.h>
#include <GL/glext.h>

VideoPipeline::~VideoPipeline()
{
    Abandon();
}

bool VideoPipeline::Start(VideoEncoder& encoder, int32_t width, int32_t height, std::string& problem)
{
    Abandon();
    encoder_ = &encoder;
    width_ = width;
    height_ = height;
    rowBytes_ = size_t(width) * 4;
    const size_t bytes = rowBytes_ * size_t(height);
    slots_.assign(Buffers, Slot{});
    while (glGetError() != GL_NO_ERROR) {
    }
    for (Slot& slot : slots_) {
        glGenBuffers(1, &slot.buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        problem = "no room for the frames on their way to the encoder";
        Release();
        return false;
    }
    added_ = 0;
    reading_ = -1;
    toConvert_.clear();
    toCode_.clear();
    for (bool& taken : frameTaken_)
        taken = false;
    nextFrame_ = 0;
    closing_ = false;
    converted_ = false;
    discard_ = false;
    failed_ = false;
    problem_.clear();
    converter_ = std::thread(&VideoPipeline::Convert, this);
    coder_ = std::thread(&VideoPipeline::Code, this);
    return true;
}

bool VideoPipeline::Failed(std::string& problem)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!failed_)
        return false;
    problem = problem_;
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

// Waits until the converter has let go of the slot, and unmaps it.
bool VideoPipeline::Reclaim(int index, std::string& problem)
{
    Slot& slot = slots_[size_t(index)];
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return slot.use == Use::Free || slot.use == Use::Done || failed_; });
        if (failed_) {
            problem = problem_;
            return false;
        }
        if (slot.use == Use::Free)
            return true;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    std::lock_guard<std::mutex> hold(lock_);
    slot.pixels = nullptr;
    slot.use = Use::Free;
    return true;
}

// Maps a slot that has been read into and queues it for the converter.
bool VideoPipeline::HandOn(int index, std::string& problem)
{
    Slot& slot = slots_[size_t(index)];
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!pixels) {
        problem = "the frame could not be read back from OpenGL";
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        slot.pixels = static_cast<const uint8_t*>(pixels);
        slot.use = Use::Queued;
        toConvert_.push_back(index);
    }
    changed_.notify_all();
    return true;
}

bool VideoPipeline::Add(std::string& problem)
{
    if (!encoder_) {
        problem = "the video is not open";
        return false;
    }
    if (Failed(problem))
        return false;
    const int index = int(added_ % Buffers);
    if (!Reclaim(index, problem))
        return false;
    Slot& slot = slots_[size_t(index)];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.use = Use::Reading;
    ++added_;
    const int previous = reading_;
    reading_ = index;
    return previous < 0 || HandOn(previous, problem);
}

void VideoPipeline::Convert()
{
    const ptrdiff_t stride = -ptrdiff_t(rowBytes_);
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        changed_.wait(hold, [&] { return !toConvert_.empty() || closing_; });
        if (toConvert_.empty())
            break;
        const int index = toConvert_.front();
        toConvert_.pop_front();
        Slot& slot = slots_[size_t(index)];
        const int into = nextFrame_;
        changed_.wait(hold, [&] { return !frameTaken_[into] || failed_ || discard_; });
        bool ok = true;
        std::string problem;
        if (!failed_ && !discard_) {
            const uint8_t* top = slot.pixels + rowBytes_ * size_t(height_ - 1);
            hold.unlock();
            ok = encoder_->Convert(into, top, stride, problem);
            hold.lock();
            if (ok) {
                frameTaken_[into] = true;
                toCode_.push_back(into);
                nextFrame_ = (into + 1) % VideoEncoder::Frames;
            }
        }
        slot.use = Use::Done;
        if (!ok)
            Fail(problem);
        changed_.notify_all();
    }
    converted_ = true;
    changed_.notify_all();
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
    if (converter_.joinable())
        converter_.join();
    if (coder_.joinable())
        coder_.join();
}

bool VideoPipeline::Finish(std::string& problem)
{
    if (!encoder_) {
        problem = "the video is not open";
        return false;
    }
    const bool handed = reading_ < 0 || HandOn(reading_, problem);
    reading_ = -1;
    StopThreads();
    VideoEncoder& encoder = *encoder_;
    Release();
    if (!handed)
        return false;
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
    if (slots_.empty())
        return;
    for (Slot& slot : slots_) {
        if (slot.pixels) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        if (slot.buffer)
            glDeleteBuffers(1, &slot.buffer);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slots_.clear();
    encoder_ = nullptr;
    reading_ = -1;
}
