// libavcodec does the coding and libavformat the container; the BGRA to
// yuv420p conversion is card-render's own (ColourConversion.h), about eight
// times as fast as libswscale's for this one case. The settings:
// - H.264: libx264, preset "faster", CRF 20, High profile, a short
//   look-ahead, one B-frame, the diamond motion search, a key frame every
//   two seconds, the index at the front of the file so that playback can
//   start before the download ends.
//   Its threads share each frame (slices): threads that each code a frame
//   of their own ran no faster beside the drawing, and every one holds
//   frames of its own, about 15 MB at 1920x1080, which would take a
//   full-size run past 250 MB.
// - VP9: libvpx, "good" deadline at speed 5, CRF 32, row multithreading,
//   no look-ahead.
// - Both: EncoderThreadsHere() threads for the encoder, BT.709 limited
//   range (what players assume for HD).
// - Sound: ffmpeg's own AAC encoder at 160 kb/s in MP4, libopus at
//   128 kb/s in WebM, both bit-exact, fed whole frames of the codec's size
//   (the last one as short as the clip leaves it) with their time stamps in
//   samples.
// The libraries' own log lines are kept off stderr; the last error they log
// becomes part of the one-line reason when a step fails.
#include "VideoEncoder.h"

#include "ColourConversion.h"
#include "Synth.h"

#include <sched.h>
#include <sys/prctl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The libraries log from their own threads too.
std::mutex LastErrorLock;
char LastLibraryError[512];

void KeepLastError(void* object, int level, const char* format, va_list arguments)
{
    (void)object;
    if (level > AV_LOG_ERROR)
        return;
    std::lock_guard<std::mutex> hold(LastErrorLock);
    std::vsnprintf(LastLibraryError, sizeof LastLibraryError, format, arguments);
    const size_t length = std::strlen(LastLibraryError);
    if (length > 0 && LastLibraryError[length - 1] == '\n')
        LastLibraryError[length - 1] = '\0';
}

std::string Reason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    std::string reason = text;
    std::lock_guard<std::mutex> hold(LastErrorLock);
    if (LastLibraryError[0] != '\0')
        reason += std::string(" (") + LastLibraryError + ")";
    return reason;
}

void ForgetLastError()
{
    std::lock_guard<std::mutex> hold(LastErrorLock);
    LastLibraryError[0] = '\0';
}

bool EndsWith(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i])
            return false;
    return true;
}

} // namespace

int32_t EncoderThreadsHere()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int count = 1;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        count = CPU_COUNT(&cores);
    return std::max(1, std::min(count, int(MostEncoderThreads)));
}

bool VideoCodecForPath(const std::string& path, VideoCodec& codec)
{
    if (EndsWith(path, ".webm")) {
        codec = VideoCodec::VP9;
        return true;
    }
    if (EndsWith(path, ".mp4")) {
        codec = VideoCodec::H264;
        return true;
    }
    return false;
}

namespace {

// Hands every packet the encoder has ready to the container.
int DrainPackets(AVCodecContext* codec, AVPacket* packet, AVStream* stream, AVFormatContext* format)
{
    while (true) {
        int code = avcodec_receive_packet(codec, packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return 0;
        if (code < 0)
            return code;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        code = av_interleaved_write_frame(format, packet);
        if (code < 0)
            return code;
    }
}

} // namespace

struct VideoEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frames[VideoEncoder::Frames] = {};  // converted, to be coded
    AVPacket* packet = nullptr;
    int64_t framesAdded = 0;
    bool headerWritten = false;
    bool converted[VideoEncoder::Frames] = {};  // holds a picture not yet sent
    bool vp9 = false;
    std::string path;  // the name in messages
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* audioFrame = nullptr;
    std::vector<float> samples;  // interleaved, not yet a whole frame
    int64_t samplesSent = 0;
};

VideoEncoder::~VideoEncoder()
{
    Close();
}

void VideoEncoder::Close()
{
    if (!state_)
        return;
    av_packet_free(&state_->packet);
    for (AVFrame*& frame : state_->frames)
        av_frame_free(&frame);
    avcodec_free_context(&state_->codec);
    av_frame_free(&state_->audioFrame);
    avcodec_free_context(&state_->audio);
    if (state_->format) {
        if (state_->format->pb)
            avio_closep(&state_->format->pb);
        avformat_free_context(state_->format);
    }
    delete state_;
    state_ = nullptr;
}

bool VideoEncoder::Prepare(const std::string& name, const VideoSettings& settings, std::string& problem)
{
    Close();
    av_log_set_callback(KeepLastError);
    ForgetLastError();
    state_ = new State;
    state_->path = name;
    state_->vp9 = settings.codec == VideoCodec::VP9;
    auto failed = [&](const std::string& what, int code) {
        problem = "cannot write " + name + ": " + what + ": " + Reason(code);
        Close();
        return false;
    };

    const bool vp9 = state_->vp9;
    // The container is named, not guessed: the file will carry a temporary name.
    int code = avformat_alloc_output_context2(&state_->format, nullptr, vp9 ? "webm" : "mp4", nullptr);
    if (code < 0)
        return failed("no container", code);
    const char* encoderName = vp9 ? "libvpx-vp9" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder) {
        problem = std::string("cannot write ") + name + ": this ffmpeg has no " + encoderName + " encoder";
        Close();
        return false;
    }
    state_->codec = avcodec_alloc_context3(encoder);
    state_->stream = avformat_new_stream(state_->format, nullptr);
    bool allocated = true;
    for (AVFrame*& frame : state_->frames)
        allocated = (frame = av_frame_alloc()) != nullptr && allocated;
    state_->packet = av_packet_alloc();
    if (!allocated || !state_->codec || !state_->stream || !state_->packet)
        return failed("the encoder could not be set up", AVERROR(ENOMEM));

    AVCodecContext* c = state_->codec;
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, settings.framesPerSecond};
    c->framerate = AVRational{settings.framesPerSecond, 1};
    c->gop_size = 2 * settings.framesPerSecond;
    c->thread_count = EncoderThreadsHere();
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->sample_aspect_ratio = AVRational{1, 1};
    if (state_->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (vp9) {
        c->bit_rate = 0;  // constant quality
        av_opt_set(c->priv_data, "deadline", "good", 0);
        av_opt_set_int(c->priv_data, "cpu-used", 5, 0);
        av_opt_set_int(c->priv_data, "crf", 32, 0);
        av_opt_set_int(c->priv_data, "row-mt", 1, 0);
        // No frames held back for alternate references: each costs about
        // 4 MB at 1920x1080, and at this quality setting the files come out
        // the same size without them.
        av_opt_set_int(c->priv_data, "lag-in-frames", 0, 0);
    } else {
        // x264 asks for huge pages for its larger buffers and rounds each
        // one up to whole 2 MB pages, which at 1920x1080 holds about 20 MB
        // more for the same frames; ordinary pages code as fast here. (The
        // setting is the process's; nothing else here asks for huge pages.)
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        av_opt_set(c->priv_data, "preset", "faster", 0);
        av_opt_set(c->priv_data, "profile", "high", 0);
        av_opt_set_double(c->priv_data, "crf", 20.0, 0);
        // Threads share each frame and look only three frames ahead: every
        // frame x264 holds costs about 10 MB at 1920x1080, so this keeps a
        // full-size run inside 250 MB. With one B-frame there is nothing for
        // the adaptive choice to weigh but "B or not", which it answers
        // "B" here anyway; b-adapt=0 skips the weighing (about a tenth of
        // x264's time on this card, the same frames). The card's motion is
        // slow and smooth, so the smallest motion search (diamond) finds what
        // the preset's hexagon finds: 0.01 dB less, 0.04 % larger, a tenth
        // less of x264's time.
        av_opt_set(c->priv_data, "x264-params", "sliced-threads=1:rc-lookahead=3:bframes=1:b-adapt=0:me=dia", 0);
    }
    code = avcodec_open2(c, encoder, nullptr);
    if (code < 0) {
        problem = std::string("the ") + (vp9 ? "VP9" : "H.264") + " encoder refuses " +
                  std::to_string(settings.width) + "x" + std::to_string(settings.height) + " at " +
                  std::to_string(settings.framesPerSecond) + " frames/s: " + Reason(code);
        Close();
        return false;
    }
    code = avcodec_parameters_from_context(state_->stream->codecpar, c);
    if (code < 0)
        return failed("the stream could not be described", code);
    state_->stream->time_base = c->time_base;
    state_->stream->avg_frame_rate = c->framerate;

    for (AVFrame* f : state_->frames) {
        f->format = c->pix_fmt;
        f->width = c->width;
        f->height = c->height;
        f->color_range = c->color_range;
        f->colorspace = c->colorspace;
        f->color_primaries = c->color_primaries;
        f->color_trc = c->color_trc;
        code = av_frame_get_buffer(f, 0);
        if (code < 0)
            return failed("no room for a frame", code);
    }

    if (settings.sound)
        return PrepareSound(problem);
    return true;
}

bool VideoEncoder::PrepareSound(std::string& problem)
{
    const bool vp9 = state_->vp9;
    auto failed = [&](const std::string& what, int code) {
        problem = "cannot write " + state_->path + ": " + what + ": " + Reason(code);
        Close();
        return false;
    };
    const char* encoderName = vp9 ? "libopus" : "aac";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder) {
        problem = "cannot write " + state_->path + ": this ffmpeg has no " + encoderName + " encoder";
        Close();
        return false;
    }
    state_->audio = avcodec_alloc_context3(encoder);
    state_->audioStream = avformat_new_stream(state_->format, nullptr);
    state_->audioFrame = av_frame_alloc();
    if (!state_->audio || !state_->audioStream || !state_->audioFrame)
        return failed("the sound's encoder could not be set up", AVERROR(ENOMEM));
    AVCodecContext* a = state_->audio;
    a->sample_rate = SoundRate;
    av_channel_layout_default(&a->ch_layout, 2);
    a->sample_fmt = vp9 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
    a->bit_rate = vp9 ? 128000 : 160000;
    a->time_base = AVRational{1, SoundRate};
    a->flags |= AV_CODEC_FLAG_BITEXACT;
    // The bangs and the crackle are noise, which the AAC encoder would
    // otherwise stand in for with noise of its own: peaks of several dB
    // above the card's own, past the loudness's true-peak ceiling.
    if (!vp9)
        av_opt_set_int(a->priv_data, "aac_pns", 0, 0);
    if (state_->format->oformat->flags & AVFMT_GLOBALHEADER)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int code = avcodec_open2(a, encoder, nullptr);
    if (code < 0)
        return failed(std::string("the ") + encoderName + " encoder refuses 48 kHz stereo", code);
    code = avcodec_parameters_from_context(state_->audioStream->codecpar, a);
    if (code < 0)
        return failed("the sound's stream could not be described", code);
    state_->audioStream->time_base = a->time_base;
    return true;
}

bool VideoEncoder::SendSound(int32_t frames, std::string& problem)
{
    AVCodecContext* a = state_->audio;
    AVFrame* f = state_->audioFrame;
    av_frame_unref(f);
    f->format = a->sample_fmt;
    f->sample_rate = a->sample_rate;
    f->nb_samples = frames;
    int code = av_channel_layout_copy(&f->ch_layout, &a->ch_layout);
    if (code >= 0)
        code = av_frame_get_buffer(f, 0);
    if (code >= 0) {
        const float* in = state_->samples.data();
        if (a->sample_fmt == AV_SAMPLE_FMT_FLT) {
            std::memcpy(f->data[0], in, size_t(frames) * 2 * sizeof(float));
        } else {
            float* left = reinterpret_cast<float*>(f->data[0]);
            float* right = reinterpret_cast<float*>(f->data[1]);
            for (int32_t i = 0; i < frames; ++i) {
                left[i] = in[2 * i];
                right[i] = in[2 * i + 1];
            }
        }
        f->pts = state_->samplesSent;
        state_->samplesSent += frames;
        state_->samples.erase(state_->samples.begin(), state_->samples.begin() + 2 * ptrdiff_t(frames));
        code = avcodec_send_frame(a, f);
    }
    if (code >= 0)
        code = DrainPackets(a, state_->packet, state_->audioStream, state_->format);
    if (code < 0) {
        problem = "cannot write " + state_->path + ": the sound: " + Reason(code);
        return false;
    }
    return true;
}

bool VideoEncoder::HasSound() const
{
    return state_ && state_->audio;
}

bool VideoEncoder::EncodeSound(const float* stereo, int32_t frames, std::string& problem)
{
    if (!state_ || !state_->audio) {
        problem = "the video has no sound";
        return false;
    }
    ForgetLastError();
    state_->samples.insert(state_->samples.end(), stereo, stereo + 2 * ptrdiff_t(frames));
    const int32_t size = state_->audio->frame_size;
    while (int64_t(state_->samples.size()) >= 2 * int64_t(size))
        if (!SendSound(size, problem))
            return false;
    return true;
}

bool VideoEncoder::Open(const std::string& path, std::string& problem)
{
    if (!state_ || state_->headerWritten) {
        problem = "the video is not prepared";
        return false;
    }
    ForgetLastError();
    auto failed = [&](const std::string& what, int code) {
        problem = "cannot write " + state_->path + ": " + what + ": " + Reason(code);
        Close();
        return false;
    };
    // The MP4 muxer reads the file back by this name to move its index to the front.
    av_freep(&state_->format->url);
    state_->format->url = av_strdup(path.c_str());
    if (!state_->format->url)
        return failed("no room for the name", AVERROR(ENOMEM));
    int code = avio_open(&state_->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0)
        return failed("cannot open it", code);
    AVDictionary* muxing = nullptr;
    if (!state_->vp9)
        av_dict_set(&muxing, "movflags", "+faststart", 0);
    state_->format->flags |= AVFMT_FLAG_BITEXACT;
    code = avformat_write_header(state_->format, &muxing);
    av_dict_free(&muxing);
    if (code < 0)
        return failed("the header could not be written", code);
    state_->headerWritten = true;
    return true;
}


bool VideoEncoder::Convert(int into, const uint8_t* top, ptrdiff_t stride, std::string& problem)
{
    if (!state_ || !state_->headerWritten || into < 0 || into >= Frames) {
        problem = "the video is not open";
        return false;
    }
    AVFrame* frame = state_->frames[into];
    AVCodecContext* c = state_->codec;
    if (std::abs(stride) < ptrdiff_t(c->width) * 4) {
        problem = "a frame of the wrong size for the video";
        return false;
    }
    ForgetLastError();
    // The encoder may still hold the previous frame's buffer.
    const int code = av_frame_make_writable(frame);
    if (code < 0) {
        problem = "cannot write " + state_->path + ": no room for a frame: " + Reason(code);
        return false;
    }
    Yuv420Planes planes;
    planes.y = frame->data[0];
    planes.u = frame->data[1];
    planes.v = frame->data[2];
    planes.yStride = frame->linesize[0];
    planes.uStride = frame->linesize[1];
    planes.vStride = frame->linesize[2];
    ConvertBgraToYuv420(top, stride, c->width, c->height, planes);
    state_->converted[into] = true;
    return true;
}

bool VideoEncoder::Encode(int from, std::string& problem)
{
    if (!state_ || from < 0 || from >= Frames || !state_->converted[from]) {
        problem = "no frame to code";
        return false;
    }
    AVFrame* frame = state_->frames[from];
    ForgetLastError();
    AVCodecContext* c = state_->codec;
    state_->converted[from] = false;
    frame->pts = state_->framesAdded++;
    int code = avcodec_send_frame(c, frame);
    if (code >= 0)
        code = DrainPackets(c, state_->packet, state_->stream, state_->format);
    if (code < 0) {
        problem = "cannot write " + state_->path + ": " + Reason(code);
        return false;
    }
    return true;
}

bool VideoEncoder::Finish(std::string& problem)
{
    if (!state_ || !state_->headerWritten) {
        problem = "the video is not open";
        return false;
    }
    ForgetLastError();
    int code = avcodec_send_frame(state_->codec, nullptr);
    if (code >= 0)
        code = DrainPackets(state_->codec, state_->packet, state_->stream, state_->format);
    if (code >= 0 && state_->audio) {
        // The sound's last frame, as short as the clip's end makes it, then
        // what the encoder still holds.
        const int32_t left = int32_t(state_->samples.size() / 2);
        if (left > 0 && !SendSound(left, problem)) {
            Close();
            return false;
        }
        code = avcodec_send_frame(state_->audio, nullptr);
        if (code >= 0)
            code = DrainPackets(state_->audio, state_->packet, state_->audioStream, state_->format);
    }
    if (code >= 0)
        code = av_write_trailer(state_->format);
    if (code >= 0)
        code = avio_closep(&state_->format->pb);
    if (code < 0) {
        problem = "cannot write " + state_->path + ": " + Reason(code);
        Close();
        return false;
    }
    Close();
    return true;
}
