// libavcodec does the coding, libavformat the container and libswscale the
// RGB to yuv420p conversion. The settings:
// - H.264: libx264, preset "faster", CRF 20, High profile, a short
//   look-ahead, a key frame every two seconds, the index at the front of
//   the file so that playback can start before the download ends.
// - VP9: libvpx, "good" deadline at speed 5, CRF 32, row multithreading,
//   no look-ahead.
// - Both: four threads, BT.709 limited range (what players assume for HD).
// The libraries' own log lines are kept off stderr; the last error they log
// becomes part of the one-line reason when a step fails.
#include "VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Fixed, not taken from the machine: the coded pictures depend on it.
constexpr int EncoderThreads = 4;
// More than the widest read libswscale's vector code makes past its input.
constexpr size_t InputPadding = 64;
// The picture's last rows, which are converted from a copy with that room
// behind it (an even number: each pair of rows makes one row of colour).
constexpr int TailRows = 2;

char LastLibraryError[512];

void KeepLastError(void* object, int level, const char* format, va_list arguments)
{
    (void)object;
    if (level > AV_LOG_ERROR)
        return;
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
    if (LastLibraryError[0] != '\0')
        reason += std::string(" (") + LastLibraryError + ")";
    return reason;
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

struct VideoEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int64_t framesAdded = 0;
    bool headerWritten = false;
    bool vp9 = false;
    std::string path;  // the name in messages
    std::vector<uint8_t> input;  // the picture's last rows, padded for libswscale
};

VideoEncoder::~VideoEncoder()
{
    Close();
}

void VideoEncoder::Close()
{
    if (!state_)
        return;
    sws_freeContext(state_->scaler);
    av_packet_free(&state_->packet);
    av_frame_free(&state_->frame);
    avcodec_free_context(&state_->codec);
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
    LastLibraryError[0] = '\0';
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
    state_->frame = av_frame_alloc();
    state_->packet = av_packet_alloc();
    if (!state_->codec || !state_->stream || !state_->frame || !state_->packet)
        return failed("the encoder could not be set up", AVERROR(ENOMEM));

    AVCodecContext* c = state_->codec;
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, settings.framesPerSecond};
    c->framerate = AVRational{settings.framesPerSecond, 1};
    c->gop_size = 2 * settings.framesPerSecond;
    c->thread_count = EncoderThreads;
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
        av_opt_set(c->priv_data, "preset", "faster", 0);
        av_opt_set(c->priv_data, "profile", "high", 0);
        av_opt_set_double(c->priv_data, "crf", 20.0, 0);
        // Threads share each frame and look only three frames ahead: every
        // frame x264 holds costs about 10 MB at 1920x1080, so this keeps a
        // full-size run well inside 250 MB.
        av_opt_set(c->priv_data, "x264-params", "sliced-threads=1:rc-lookahead=3:bframes=1", 0);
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

    AVFrame* f = state_->frame;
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

    state_->scaler = sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height, AV_PIX_FMT_YUV420P,
                                    SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!state_->scaler)
        return failed("no colour conversion", AVERROR(EINVAL));
    // Full-range RGB in, limited-range BT.709 out.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(state_->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    return true;
}

bool VideoEncoder::Open(const std::string& path, std::string& problem)
{
    if (!state_ || state_->headerWritten) {
        problem = "the video is not prepared";
        return false;
    }
    LastLibraryError[0] = '\0';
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

bool VideoEncoder::Add(const RgbImage& image, std::string& problem)
{
    if (!state_ || !state_->headerWritten) {
        problem = "the video is not open";
        return false;
    }
    AVCodecContext* c = state_->codec;
    if (image.width != c->width || image.height != c->height) {
        problem = "a frame of the wrong size for the video";
        return false;
    }
    LastLibraryError[0] = '\0';
    // The encoder may still hold the previous frame's buffer.
    int code = av_frame_make_writable(state_->frame);
    if (code < 0) {
        problem = "cannot write " + state_->path + ": no room for a frame: " + Reason(code);
        return false;
    }
    // libswscale's vector code reads a little past the end of each input row.
    // Within the picture that lands in the next row; only the last rows go
    // through a small buffer with room behind it, so the frame is not copied.
    const int sourceStride[1] = {image.width * 3};
    const int tail = std::min(image.height, TailRows);
    const int head = image.height - tail;
    if (head > 0) {
        const uint8_t* source[1] = {image.pixels.data()};
        sws_scale(state_->scaler, source, sourceStride, 0, head, state_->frame->data, state_->frame->linesize);
    }
    const size_t tailBytes = size_t(tail) * size_t(sourceStride[0]);
    if (state_->input.size() < tailBytes + InputPadding)
        state_->input.assign(tailBytes + InputPadding, 0);
    std::memcpy(state_->input.data(), image.pixels.data() + size_t(head) * size_t(sourceStride[0]), tailBytes);
    const uint8_t* source[1] = {state_->input.data()};
    sws_scale(state_->scaler, source, sourceStride, head, tail, state_->frame->data, state_->frame->linesize);
    state_->frame->pts = state_->framesAdded++;
    code = avcodec_send_frame(c, state_->frame);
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
    LastLibraryError[0] = '\0';
    int code = avcodec_send_frame(state_->codec, nullptr);
    if (code >= 0)
        code = DrainPackets(state_->codec, state_->packet, state_->stream, state_->format);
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
