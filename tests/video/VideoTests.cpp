// card-render's clips from outside: MP4 and WebM read back with ffmpeg's
// libraries (size, rate, frame count, codec, and the pictures against the
// PNGs of the same frames, every frame once and in order), the same file
// from run to run, a stretch far into the card against the same frames
// drawn all the way, the card's sound in a clip (codec, length, a bang on
// every burst's frame, loudness), peak memory that does not grow with the
// length of a video or GIF, the progress line on a terminal and off it, and
// runs ended by a signal.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <gif_lib.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DrivenCard.h"
#include "FrameImage.h"
#include "OffscreenGL.h"
#include "RunProgram.h"

namespace fs = std::filesystem;

namespace {

const std::string CardRender = CARD_RENDER_PATH;
const std::string DataFolder = CARD_DATA_PATH;

// Small and quick, with a height that is not a multiple of 16.
constexpr int Width = 192;
constexpr int Height = 108;
constexpr int Rate = 30;

struct Scratch {
    fs::path path;
    Scratch()
    {
        char name[] = "/tmp/card-video-XXXXXX";
        path = mkdtemp(name) ? fs::path(name) : fs::path();
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ProgramResult RenderFrom(const std::string& data, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {CardRender, "--data", data, "--quiet"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunProgram(arguments);
}

ProgramResult Render(const std::vector<std::string>& extra)
{
    return RenderFrom(DataFolder, extra);
}

// --- reading a video back ---------------------------------------------------

struct DecodedVideo {
    std::string problem;  // empty when the file was read to its end
    std::string codec;
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    std::vector<RgbImage> frames;  // full-range RGB, BT.709
};

// Reads the file's best stream of `type` to its end: `opened` once the
// decoder is open, then `take` for every decoded frame. The problem, or
// empty when the stream was read to its end.
std::string DecodeStream(const std::string& path, AVMediaType type,
                         const std::function<void(const AVStream&)>& opened,
                         const std::function<void(const AVFrame&)>& take)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return "cannot open " + path;
    std::string problem;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0)
        stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (stream < 0) {
        problem = type == AVMEDIA_TYPE_VIDEO ? "no video stream" : "no audio stream";
    } else {
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec = avcodec_alloc_context3(decoder);
        codec->thread_count = 1;
        if (!decoder || avcodec_parameters_to_context(codec, parameters) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0) {
            problem = "no decoder";
        } else {
            opened(*format->streams[stream]);
            auto receive = [&]() {
                while (avcodec_receive_frame(codec, frame) >= 0)
                    take(*frame);
            };
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                    receive();
                av_packet_unref(packet);
            }
            avcodec_send_packet(codec, nullptr);
            receive();
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return problem;
}

DecodedVideo Decode(const std::string& path)
{
    DecodedVideo video;
    SwsContext* scaler = nullptr;
    auto opened = [&](const AVStream& stream) {
        const AVCodecParameters* parameters = stream.codecpar;
        video.codec = avcodec_get_name(parameters->codec_id);
        const char* pixelFormat = av_get_pix_fmt_name(AVPixelFormat(parameters->format));
        video.pixelFormat = pixelFormat ? pixelFormat : "";
        video.width = parameters->width;
        video.height = parameters->height;
        video.rate = stream.avg_frame_rate;
    };
    auto take = [&](const AVFrame& frame) {
        if (!scaler) {
            scaler = sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height,
                                    AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                                    nullptr, nullptr);
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(scaler, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        }
        RgbImage image;
        image.width = frame.width;
        image.height = frame.height;
        image.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
        uint8_t* target[1] = {image.pixels.data()};
        const int stride[1] = {image.width * 3};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, target, stride);
        video.frames.push_back(std::move(image));
    };
    video.problem = DecodeStream(path, AVMEDIA_TYPE_VIDEO, opened, take);
    sws_freeContext(scaler);
    return video;
}

RgbImage LoadPng(const std::string& path)
{
    RgbImage image;
    std::string problem;
    EXPECT_TRUE(ReadPng(path, image, problem)) << problem;
    return image;
}

// Peak signal-to-noise ratio over the three channels, in dB.
double Psnr(const RgbImage& a, const RgbImage& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0.0;
    double squares = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        squares += d * d;
    }
    const double mean = squares / double(a.pixels.size());
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The stated tolerance for lossy coding: a decoded frame is the PNG of the
// same frame when their PSNR is at least 30 dB. The card's neighbouring
// frames are closer than that to each other, so the test below also asks
// that the matching PNG be clearly the best of its neighbours.
constexpr double SameFrameDecibels = 30.0;

struct ClipCase {
    const char* name;
    const char* file;
    const char* codec;
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

class VideoClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(VideoClip, HasTheSizeRateLengthAndCodecAskedForAndShowsTheFramesOfThePngs)
{
    const ClipCase& clip = GetParam();
    Scratch scratch;
    // Frames 11 to 50: longer than either encoder looks ahead, and not from 1,
    // so a clip that starts at the wrong frame shows.
    const ProgramResult video = Render({"--size", "192x108", "--fps", "30", "--frames", "11-50", "--video",
                                        scratch / clip.file});
    ASSERT_EQ(video.status, 0) << video.err;
    const ProgramResult pictures =
        Render({"--size", "192x108", "--fps", "30", "--frames", "11,30,31,40", "--out", scratch / "png"});
    ASSERT_EQ(pictures.status, 0) << pictures.err;

    const DecodedVideo decoded = Decode(scratch / clip.file);
    ASSERT_EQ(decoded.problem, "");
    EXPECT_EQ(decoded.codec, clip.codec);
    EXPECT_EQ(decoded.pixelFormat, "yuv420p");
    EXPECT_EQ(decoded.width, Width);
    EXPECT_EQ(decoded.height, Height);
    EXPECT_EQ(decoded.rate.num, Rate);
    EXPECT_EQ(decoded.rate.den, 1);
    ASSERT_EQ(decoded.frames.size(), 40u);

    // Decoded frame i is card frame 11 + i.
    const struct {
        size_t index;
        int frame;
    } pairs[] = {{0, 11}, {19, 30}, {20, 31}, {29, 40}};
    for (const auto& pair : pairs) {
        char name[40];
        std::snprintf(name, sizeof name, "png/frame-%06d.png", pair.frame);
        const RgbImage png = LoadPng(scratch / name);
        const double same = Psnr(decoded.frames[pair.index], png);
        EXPECT_GE(same, SameFrameDecibels) << "decoded frame " << pair.index << " against card frame " << pair.frame;
    }
    // A frame off by one is told apart: card frame 30 is nearer decoded
    // frame 19 than frame 20, and frame 31 the other way round.
    const RgbImage frame30 = LoadPng(scratch / "png/frame-000030.png");
    const RgbImage frame31 = LoadPng(scratch / "png/frame-000031.png");
    EXPECT_GT(Psnr(decoded.frames[19], frame30), Psnr(decoded.frames[19], frame31));
    EXPECT_GT(Psnr(decoded.frames[20], frame31), Psnr(decoded.frames[20], frame30));
    // And the start of the card is not its end.
    EXPECT_LT(Psnr(decoded.frames[0], LoadPng(scratch / "png/frame-000040.png")), SameFrameDecibels);
}

// The frames go from the drawing to the encoder through a queue: every
// decoded frame is nearer the PNG of its own card frame than any other frame
// of the stretch, so a frame dropped, repeated or swapped shows as a
// mismatch, and the count shows a frame lost at either end.
TEST_P(VideoClip, HoldsEveryFrameOnceAndInOrder)
{
    const ClipCase& clip = GetParam();
    Scratch scratch;
    constexpr int First = 1;
    constexpr int Last = 60;
    const std::string stretch = std::to_string(First) + "-" + std::to_string(Last);
    const ProgramResult video =
        Render({"--size", "192x108", "--fps", "30", "--frames", stretch, "--video", scratch / clip.file});
    ASSERT_EQ(video.status, 0) << video.err;
    const ProgramResult pictures =
        Render({"--size", "192x108", "--fps", "30", "--frames", stretch, "--out", scratch / "png"});
    ASSERT_EQ(pictures.status, 0) << pictures.err;

    std::vector<RgbImage> pngs;
    for (int frame = First; frame <= Last; ++frame) {
        char name[40];
        std::snprintf(name, sizeof name, "png/frame-%06d.png", frame);
        pngs.push_back(LoadPng(scratch / name));
    }
    const DecodedVideo decoded = Decode(scratch / clip.file);
    ASSERT_EQ(decoded.problem, "");
    ASSERT_EQ(decoded.frames.size(), pngs.size());
    for (size_t i = 0; i < decoded.frames.size(); ++i) {
        size_t nearest = 0;
        double best = -1.0;
        for (size_t j = 0; j < pngs.size(); ++j) {
            const double score = Psnr(decoded.frames[i], pngs[j]);
            if (score > best) {
                best = score;
                nearest = j;
            }
        }
        EXPECT_EQ(nearest, i) << "decoded frame " << i << " (card frame " << First + int(i) << ") shows card frame "
                              << First + int(nearest);
    }
}

TEST_P(VideoClip, DecodesToTheSameFramesOnEveryRun)
{
    const ClipCase& clip = GetParam();
    Scratch scratch;
    const std::string first = scratch / (std::string("first-") + clip.file);
    const std::string second = scratch / (std::string("second-") + clip.file);
    for (const std::string& path : {first, second}) {
        const ProgramResult run = Render({"--size", "192x108", "--fps", "30", "--seconds", "1.5", "--video", path});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_TRUE(Bytes(first) == Bytes(second)) << "the two files differ";
    const DecodedVideo a = Decode(first);
    const DecodedVideo b = Decode(second);
    ASSERT_EQ(a.problem, "");
    ASSERT_EQ(b.problem, "");
    ASSERT_EQ(a.frames.size(), 45u);  // 1.5 s at 30 frames/s
    ASSERT_EQ(b.frames.size(), a.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i)
        EXPECT_TRUE(a.frames[i].pixels == b.frames[i].pixels) << "decoded frame " << i << " differs";
    EXPECT_FALSE(a.frames[10].pixels == a.frames[11].pixels) << "the clip does not move";
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoClip,
                         ::testing::Values(ClipCase{"Mp4", "card.mp4", "h264"}, ClipCase{"WebM", "card.webm", "vp9"}),
                         [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// --- the clip's sound -------------------------------------------------------------

struct DecodedSound {
    std::string problem;  // empty when the file was read to its end
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> left;  // the decoded samples of each channel
    std::vector<float> right;
};

DecodedSound DecodeSound(const std::string& path)
{
    // (The Opus decoder warns of the start's skipped samples it trims.)
    av_log_set_level(AV_LOG_ERROR);
    DecodedSound sound;
    auto opened = [&](const AVStream& stream) {
        sound.codec = avcodec_get_name(stream.codecpar->codec_id);
        sound.sampleRate = stream.codecpar->sample_rate;
        sound.channels = stream.codecpar->ch_layout.nb_channels;
    };
    auto take = [&](const AVFrame& frame) {
        const AVSampleFormat kind = AVSampleFormat(frame.format);
        const bool planar = av_sample_fmt_is_planar(kind);
        const int step = planar ? 1 : frame.ch_layout.nb_channels;
        for (int channel = 0; channel < 2 && channel < frame.ch_layout.nb_channels; ++channel) {
            const uint8_t* data = planar ? frame.data[channel] : frame.data[0];
            const int first = planar ? 0 : channel;
            std::vector<float>& into = channel == 0 ? sound.left : sound.right;
            for (int i = 0; i < frame.nb_samples; ++i) {
                if (kind == AV_SAMPLE_FMT_FLTP || kind == AV_SAMPLE_FMT_FLT)
                    into.push_back(reinterpret_cast<const float*>(data)[first + i * step]);
                else if (kind == AV_SAMPLE_FMT_S16P || kind == AV_SAMPLE_FMT_S16)
                    into.push_back(reinterpret_cast<const int16_t*>(data)[first + i * step] / 32768.0f);
                else
                    sound.problem = "decoded samples of an unexpected format";
            }
        }
    };
    const std::string problem = DecodeStream(path, AVMEDIA_TYPE_AUDIO, opened, take);
    if (!problem.empty())
        sound.problem = problem;
    return sound;
}

// A copy of the test pictures with the sender's choice of sound beside them.
std::string CardWithSound(const Scratch& scratch, const char* choice)
{
    const fs::path folder = fs::path(scratch / "Data");
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(DataFolder))
        fs::copy_file(entry.path(), folder / entry.path().filename());
    std::ofstream(folder / "Sound.txt") << choice << "\n";
    return folder.string();
}

struct SoundClipCase {
    const char* name;
    const char* file;
    const char* codec;
};

void PrintTo(const SoundClipCase& c, std::ostream* out) { *out << c.name; }

class SoundClip : public ::testing::TestWithParam<SoundClipCase> {};

// The card's sound as a clip carries it: its codec, as long as the
// picture, a bang at the start of every burst's frame (the decoded energy
// a frame at a time), and the same bytes on every run.
TEST_P(SoundClip, BangsOnTheFramesOfTheBurstsAsLongAsThePictureTheSameEveryRun)
{
    const SoundClipCase& clip = GetParam();
    Scratch scratch;
    const std::string data = CardWithSound(scratch, "bursts");
    const std::string first = scratch / (std::string("first-") + clip.file);
    const std::string second = scratch / (std::string("second-") + clip.file);
    for (const std::string& path : {first, second}) {
        const ProgramResult run = RenderFrom(data, {"--size", "64x36", "--fps", "30", "--seconds", "4", "--video", path});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_TRUE(Bytes(first) == Bytes(second)) << "the two files differ";

    // Where the card's own clock puts each frame and each launch, in samples.
    std::vector<int64_t> frameStarts;
    std::vector<size_t> launchFrames;
    int64_t clipSamples = 0;
    {
        OffscreenGL context(64, 36);
        ASSERT_TRUE(context.ok()) << context.error();
        DrivenCard card;
        card.framesPerSecond = Rate;
        std::string problems;
        ASSERT_TRUE(card.Start(data, problems)) << problems;
        for (int frame = 1; frame <= 4 * Rate; ++frame) {
            const uint32_t lastBurstTick = card.card.scene.LastBurstTick;
            frameStarts.push_back(card.card.soundClock);
            card.UpdateOnly();
            if (card.card.scene.LastBurstTick != lastBurstTick)
                launchFrames.push_back(frameStarts.size() - 1);
        }
        clipSamples = card.card.soundClock;
        card.Stop();
    }
    ASSERT_EQ(launchFrames.size(), 4u) << "bursts 0.8, 1.6, 2.4 and 3.2 s in";
    frameStarts.push_back(clipSamples);

    const DecodedSound sound = DecodeSound(first);
    ASSERT_EQ(sound.problem, "");
    EXPECT_EQ(sound.codec, clip.codec);
    EXPECT_EQ(sound.sampleRate, 48000);
    EXPECT_EQ(sound.channels, 2);
    ASSERT_EQ(sound.left.size(), sound.right.size());
    const int64_t frameSamples = 48000 / Rate;
    EXPECT_LE(std::llabs(int64_t(sound.left.size()) - clipSamples), frameSamples)
        << sound.left.size() << " samples for a picture of " << clipSamples;

    // The energy of each frame's stretch of samples; an onset is a frame
    // far louder than the one before it.
    std::vector<double> energy;
    for (size_t f = 0; f + 1 < frameStarts.size(); ++f) {
        double sum = 0.0;
        for (int64_t i = frameStarts[f]; i < frameStarts[f + 1] && i < int64_t(sound.right.size()); ++i)
            sum += double(sound.left[size_t(i)]) * sound.left[size_t(i)] +
                   double(sound.right[size_t(i)]) * sound.right[size_t(i)];
        energy.push_back(sum);
    }
    const double loudest = *std::max_element(energy.begin(), energy.end());
    std::vector<size_t> onsets;
    for (size_t f = 1; f < energy.size(); ++f)
        if (energy[f] > 0.2 * loudest && energy[f] > 4.0 * energy[f - 1])
            onsets.push_back(f);
    EXPECT_EQ(onsets, launchFrames);
}

// Loudness as phones play it: a 30 s clip with either choice measures from
// -18 to -14 LUFS integrated with a true peak at or below -1 dBTP, by
// ffmpeg's own meter.
TEST_P(SoundClip, ThirtySecondsMeasureAsAPhonePlaysThem)
{
#ifdef CARD_SANITIZED
    // The figures are the samples' and the encoders', the same in every
    // build; a sanitizer only makes the four long runs slow.
    GTEST_SKIP() << "measured in the plain build";
#endif
    const SoundClipCase& clip = GetParam();
    for (const char* choice : {"bursts", "tune"}) {
        SCOPED_TRACE(choice);
        Scratch scratch;
        const std::string data = CardWithSound(scratch, choice);
        const std::string path = scratch / clip.file;
        const ProgramResult run = RenderFrom(data, {"--size", "32x18", "--fps", "30", "--seconds", "30", "--video", path});
        ASSERT_EQ(run.status, 0) << run.err;
        const ProgramResult meter =
            RunProgram({CARD_FFMPEG_PATH, "-nostats", "-hide_banner", "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-"});
        ASSERT_EQ(meter.status, 0) << meter.err;
        const std::string& text = meter.err;
        const size_t summary = text.rfind("Summary:");
        ASSERT_NE(summary, std::string::npos) << text;
        const size_t integrated = text.find("I:", summary);
        const size_t peak = text.find("Peak:", summary);
        ASSERT_NE(integrated, std::string::npos) << text;
        ASSERT_NE(peak, std::string::npos) << text;
        const double lufs = std::strtod(text.c_str() + integrated + 2, nullptr);
        const double truePeak = std::strtod(text.c_str() + peak + 5, nullptr);
        EXPECT_GE(lufs, -18.0);
        EXPECT_LE(lufs, -14.0);
        EXPECT_LE(truePeak, -1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, SoundClip,
                         ::testing::Values(SoundClipCase{"Mp4", "card.mp4", "aac"},
                                           SoundClipCase{"WebM", "card.webm", "opus"}),
                         [](const ::testing::TestParamInfo<SoundClipCase>& info) {
                             return std::string(info.param.name);
                         });

// No sound where none is wanted: a card that chose none, or --no-sound.
TEST(SoundClip, NoneChosenOrNoSoundAskedForLeavesTheClipSilent)
{
    Scratch scratch;
    const std::string data = CardWithSound(scratch, "tune");
    const ProgramResult asked = RenderFrom(data, {"--size", "64x36", "--fps", "30", "--seconds", "1", "--no-sound",
                                                  "--video", scratch / "asked.mp4"});
    ASSERT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(DecodeSound(scratch / "asked.mp4").problem, "no audio stream");
    const ProgramResult plain =
        Render({"--size", "64x36", "--fps", "30", "--seconds", "1", "--video", scratch / "plain.webm"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(DecodeSound(scratch / "plain.webm").problem, "no audio stream");
    EXPECT_EQ(Decode(scratch / "plain.webm").frames.size(), 30u);
}

// --- a stretch far into the card ----------------------------------------------

// Before the first frame asked for, the scene is only advanced, not drawn:
// the frames that follow are byte for byte those of a run that drew every
// frame from the first, as PNGs, and the video of the stretch shows them.
TEST(FarIntoTheCard, FramesAreThoseReachedByDrawingAllTheWay)
{
    Scratch scratch;
    const std::vector<std::string> size = {"--size", "192x108", "--fps", "30"};
    auto render = [&](std::vector<std::string> what) {
        what.insert(what.begin(), size.begin(), size.end());
        const ProgramResult run = Render(what);
        EXPECT_EQ(run.status, 0) << run.err;
    };
    // Frame 1 asked for too: every frame up to 400 is drawn.
    render({"--frames", "1,395-400", "--out", scratch / "drawn"});
    render({"--frames", "395-400", "--out", scratch / "advanced"});
    render({"--frames", "395-400", "--video", scratch / "far.mp4"});

    const DecodedVideo video = Decode(scratch / "far.mp4");
    ASSERT_EQ(video.problem, "");
    ASSERT_EQ(video.frames.size(), 6u);
    std::vector<RgbImage> drawn;
    for (int frame = 395; frame <= 400; ++frame) {
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        const std::string all = scratch / "drawn" + name;
        EXPECT_TRUE(Bytes(all) == Bytes(scratch / "advanced" + name)) << name << " differs";
        drawn.push_back(LoadPng(all));
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_GE(Psnr(video.frames[i], drawn[i]), SameFrameDecibels) << "decoded frame " << i;
        for (size_t j = 0; j < drawn.size(); ++j) {
            if (j != i) {
                EXPECT_GT(Psnr(video.frames[i], drawn[i]), Psnr(video.frames[i], drawn[j]))
                    << "decoded frame " << i << " against card frame " << 395 + j;
            }
        }
    }
    // And far in is not the start of the card.
    render({"--frames", "6", "--out", scratch / "start"});
    EXPECT_FALSE(Bytes(scratch / "start/frame-000006.png") == Bytes(scratch / "drawn/frame-000395.png"));
}

// --- the GIF -------------------------------------------------------------------

struct DecodedGif {
    std::string problem;
    int width = 0;
    int height = 0;
    std::vector<int> delays;       // centiseconds
    std::vector<RgbImage> frames;  // as shown, each on top of the one before
};

DecodedGif DecodeGif(const std::string& path)
{
    DecodedGif gif;
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (!file || DGifSlurp(file) != GIF_OK || !file->SColorMap) {
        gif.problem = "cannot read " + path;
        if (file)
            DGifCloseFile(file, &error);
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    RgbImage canvas;
    canvas.width = gif.width;
    canvas.height = gif.height;
    canvas.pixels.assign(size_t(gif.width) * size_t(gif.height) * 3, 0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(file, i, &control);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
        const GifImageDesc& at = image.ImageDesc;
        for (int y = 0; y < at.Height; ++y)
            for (int x = 0; x < at.Width; ++x) {
                const int index = image.RasterBits[size_t(y) * size_t(at.Width) + size_t(x)];
                if (index == control.TransparentColor || index >= map->ColorCount)
                    continue;
                uint8_t* pixel = &canvas.pixels[(size_t(at.Top + y) * size_t(gif.width) + size_t(at.Left + x)) * 3];
                pixel[0] = map->Colors[index].Red;
                pixel[1] = map->Colors[index].Green;
                pixel[2] = map->Colors[index].Blue;
            }
        gif.delays.push_back(control.DelayTime);
        gif.frames.push_back(canvas);
    }
    DGifCloseFile(file, &error);
    return gif;
}

// The stated tolerance for the 255-colour palette: at least 35 dB against
// the PNG of the same frame (about 42 dB here), where the frames a tenth of
// a second or more away score below 22 dB.
constexpr double SameGifFrameDecibels = 35.0;

// The GIF is written in a second pass over the frames, from a fresh start:
// the PNGs written in that pass are byte for byte those of a run without a
// GIF, and every frame of the animation shows the PNG of its card frame.
TEST(GifAnimation, ShowsTheFramesOfThePngsAndLeavesThemAsTheyWere)
{
    Scratch scratch;
    const std::vector<std::string> size = {"--size", "192x108", "--fps", "30"};
    std::vector<std::string> alone = size, together = size;
    alone.insert(alone.end(), {"--frames", "11-41", "--out", scratch / "alone"});
    together.insert(together.end(), {"--frames", "11-41", "--out", scratch / "together", "--gif",
                                     scratch / "card.gif", "--gif-frames", "11-41", "--gif-step", "3"});
    const ProgramResult a = Render(alone);
    const ProgramResult b = Render(together);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    for (int frame = 11; frame <= 41; frame += 5) {
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        const std::string bytes = Bytes(scratch / "alone" + name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(bytes == Bytes(scratch / "together" + name)) << name << " differs when a GIF is made too";
    }

    const DecodedGif gif = DecodeGif(scratch / "card.gif");
    ASSERT_EQ(gif.problem, "");
    EXPECT_EQ(gif.width, Width);
    EXPECT_EQ(gif.height, Height);
    ASSERT_EQ(gif.frames.size(), 11u);  // 11, 14, ..., 41
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        EXPECT_EQ(gif.delays[i], 10) << "frame " << i << ": three frames at 30 frames/s";
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06d.png", int(11 + 3 * i));
        const RgbImage png = LoadPng(scratch / "alone" + name);
        EXPECT_GE(Psnr(gif.frames[i], png), SameGifFrameDecibels) << "GIF frame " << i << " against " << name;
    }
    EXPECT_LT(Psnr(gif.frames[0], LoadPng(scratch / "alone/frame-000041.png")), SameGifFrameDecibels);
}

// --- peak memory -------------------------------------------------------------

struct Ended {
    int status = -1;  // exit status, or -1
    int signal = 0;   // the signal that ended it, or 0
    long peakKiB = 0;
};

// Files cannot grow beyond FileLimitBytes in a child started with
// LimitFileSize: as `ulimit -f` in a shell, with SIGXFSZ at its default
// (which would end the program with its temporary left): card-render must
// make a write past it fail as on a full disk.
constexpr rlim_t FileLimitBytes = 20 * 1024;

void LimitFileSize()
{
    signal(SIGXFSZ, SIG_DFL);
    const struct rlimit limit = {FileLimitBytes, FileLimitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Starts the program with stdout going to /dev/null and stderr to errors
// (or /dev/null); the caller waits for it with Wait.
pid_t Start(const std::vector<std::string>& arguments, const std::string& errors = "/dev/null",
            void (*inChild)() = nullptr)
{
    const int nothing = open("/dev/null", O_WRONLY);
    const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = StartProgram(arguments, nothing, errorFile, inChild);
    close(nothing);
    close(errorFile);
    return child;
}

// The run's arguments with "@" in what standing for target.
std::vector<std::string> WithTarget(std::vector<std::string> arguments, const std::vector<std::string>& what,
                                    const std::string& target)
{
    for (const std::string& argument : what)
        arguments.push_back(argument == "@" ? target : argument);
    return arguments;
}

Ended Wait(pid_t child)
{
    Ended ended;
    int status = 0;
    struct rusage usage {};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        if (WIFEXITED(status))
            ended.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            ended.signal = WTERMSIG(status);
        ended.peakKiB = usage.ru_maxrss;
    }
    return ended;
}

struct MemoryCase {
    const char* name;
    std::vector<std::string> (*arguments)(const Scratch& scratch, int frames);
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class PeakMemory : public ::testing::TestWithParam<MemoryCase> {};

// A run four times as long may not hold more: 16 MB of slack covers the
// heap's moods, while holding the frames of the longer run would take 60 MB
// more at 240x136 (the old GIF writer kept every frame until the end).
TEST_P(PeakMemory, DoesNotGrowWithTheNumberOfFrames)
{
    const MemoryCase& what = GetParam();
    Scratch scratch;
#ifdef CARD_SANITIZED
    // AddressSanitizer keeps freed blocks in a quarantine that fills over a
    // longer run: without it the runs hold what card-render itself holds.
    const char* const options = std::getenv("ASAN_OPTIONS");
    const std::string before = options ? options : "";
    setenv("ASAN_OPTIONS", (before + (before.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
    struct Restore {
        std::string options;
        ~Restore() { setenv("ASAN_OPTIONS", options.c_str(), 1); }
    } restore{before};
#endif
    long peak[2] = {0, 0};
    const int lengths[2] = {150, 600};
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> arguments = {CardRender, "--data", DataFolder, "--quiet", "--size", "240x136"};
        const std::vector<std::string> more = what.arguments(scratch, lengths[i]);
        arguments.insert(arguments.end(), more.begin(), more.end());
        const Ended ended = Wait(Start(arguments));
        ASSERT_EQ(ended.status, 0);
        peak[i] = ended.peakKiB;
    }
    EXPECT_LE(peak[1], peak[0] + 16 * 1024) << "150 frames: " << peak[0] << " kB, 600 frames: " << peak[1] << " kB";
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, PeakMemory,
    ::testing::Values(MemoryCase{"Mp4",
                                 [](const Scratch& scratch, int frames) {
                                     return std::vector<std::string>{"--video", scratch / "card.mp4", "--frames",
                                                                     "1-" + std::to_string(frames)};
                                 }},
                      MemoryCase{"WebM",
                                 [](const Scratch& scratch, int frames) {
                                     return std::vector<std::string>{"--video", scratch / "card.webm", "--frames",
                                                                     "1-" + std::to_string(frames)};
                                 }},
                      MemoryCase{"Gif",
                                 [](const Scratch& scratch, int frames) {
                                     return std::vector<std::string>{"--gif", scratch / "card.gif", "--gif-frames",
                                                                     "1-" + std::to_string(frames), "--gif-step", "1"};
                                 }}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

// --- progress ----------------------------------------------------------------

// Runs the program with stderr (and stdout) on a pseudo-terminal and returns
// everything it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& arguments)
{
    int master = -1;
    std::fflush(nullptr);
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0)
        ExecProgram(arguments);
    std::string text;
    if (child < 0)
        return text;
    char buffer[4096];
    while (true) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the child has closed its side
        text.append(buffer, size_t(n));
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    return text;
}

std::vector<std::string> ProgressRun(const Scratch& scratch, bool quiet)
{
    std::vector<std::string> arguments = {CardRender, "--data", DataFolder, "--size", "192x108", "--frames", "1-40",
                                          "--video", scratch / "card.mp4"};
    if (quiet)
        arguments.push_back("--quiet");
    return arguments;
}

TEST(Progress, OnATerminalOneLineIsRewrittenInPlace)
{
    Scratch scratch;
    const std::string text = RunOnTerminal(ProgressRun(scratch, false));
    EXPECT_EQ(text.rfind("card-render: drawing " + scratch / "card.mp4", 0), 0u) << text;
    EXPECT_NE(text.find("\rcard-render: 40/40 frames, "), std::string::npos) << text;
    EXPECT_NE(text.find("frames/s"), std::string::npos) << text;
    EXPECT_NE(text.find(" left"), std::string::npos) << text;
    EXPECT_NE(text.find("card-render: done: 40 frames"), std::string::npos) << text;
}

TEST(Progress, OffATerminalOneLineAtTheStartAndOneAtTheEnd)
{
    Scratch scratch;
    std::vector<std::string> arguments = ProgressRun(scratch, false);
    const ProgramResult run = RunProgram(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(run.err.rfind("card-render: drawing " + scratch / "card.mp4", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\ncard-render: done: 40 frames in "), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

TEST(Progress, AGifRunReportsTheClipsFramesOnceThoughItDrawsThemTwice)
{
    Scratch scratch;
    const std::vector<std::string> arguments = {CardRender, "--data", DataFolder, "--size", "64x64", "--gif",
                                                scratch / "card.gif", "--gif-frames", "1-12", "--gif-step", "3"};
    const ProgramResult run = RunProgram(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("2 passes"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\ncard-render: done: 12 frames in "), std::string::npos) << run.err;
    // On a terminal each pass counts to the run's 12 frames, not to 24.
    const std::string text = RunOnTerminal(arguments);
    EXPECT_NE(text.find("\rcard-render: pass 2 of 2: 12/12 frames, "), std::string::npos) << text;
    EXPECT_EQ(text.find("/24 frames"), std::string::npos) << text;
}

// A frame far into the card: refused beyond a day of card time, in one
// line; short of it, the run says how long reaching it will take, once.
TEST(FarIntoTheCard, BeyondADayOfCardTimeIsRefusedInOneLine)
{
    Scratch scratch;
    for (const std::vector<std::string>& far : {std::vector<std::string>{"--frames", "5184001"},
                                                 {"--fps", "1", "--frames", "86401"},
                                                 {"--frames-total", "3999999999", "--frames", "1"}}) {
        std::vector<std::string> arguments = {"--size", "64x64", "--out", scratch / "frames"};
        arguments.insert(arguments.end(), far.begin(), far.end());
        const ProgramResult run = Render(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("more than a day of card time into the card"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_TRUE(scratch.Names().empty());
#ifndef CARD_SANITIZED
    // The last frame of the day is drawn (a day of frames takes minutes
    // under a sanitizer: the refusals above are what it checks there).
    const ProgramResult last = Render({"--size", "64x64", "--fps", "1", "--frames", "86400", "--out", scratch / "frames"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_TRUE(fs::exists(scratch.path / "frames" / "frame-086400.png"));
#endif
}

TEST(FarIntoTheCard, SaysOnceHowLongReachingTheFrameTakes)
{
#ifdef CARD_SANITIZED
    GTEST_SKIP() << "only words: the frames before it are not worth running under a sanitizer";
#endif
    Scratch scratch;
    const ProgramResult run = RunProgram({CardRender, "--data", DataFolder, "--size", "64x64", "--frames", "400000",
                                          "--out", scratch.path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string said = "card-render: frame 400000 is far into the card: the 399999 frames before it are run "
                             "first, about ";
    const size_t at = run.err.find(said);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
}

// Under an address-space limit too small for the software OpenGL, the run
// says what it needs instead of crashing inside the driver.
TEST(AddressSpace, TooSmallALimitIsRefusedWithWhatItNeeds)
{
#ifdef CARD_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory does not start under a small address-space limit";
#endif
    Scratch scratch;
    Scratch logs;
    const pid_t child = Start({CardRender, "--data", DataFolder, "--quiet", "--size", "64x64", "--frames", "1",
                               "--out", scratch.path.string()},
                              logs / "err", [] {
                                  const struct rlimit limit = {1024000 * 1024, 1024000 * 1024};
                                  setrlimit(RLIMIT_AS, &limit);
                                  setenv("LP_NUM_THREADS", "8", 1);
                              });
    const Ended ended = Wait(child);
    const std::string err = Bytes(logs / "err");
    EXPECT_EQ(ended.signal, 0) << err;
    EXPECT_EQ(ended.status, 1) << err;
    EXPECT_EQ(err, "card-render: the address space is limited to 1000 MB (ulimit -v), and drawing this at 64x64 "
                   "needs about 1580 MB (the software OpenGL takes about 160 MB for each of its 8 threads): raise "
                   "the limit (ulimit -v 1617920) or give fewer threads with LP_NUM_THREADS\n");
    EXPECT_TRUE(scratch.Names().empty());
}

TEST(Progress, QuietSaysNothingOnATerminalOrOffIt)
{
    Scratch scratch;
    EXPECT_EQ(RunOnTerminal(ProgressRun(scratch, true)), "");
    const ProgramResult run = RunProgram(ProgressRun(scratch, true));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(scratch.path / "card.mp4"));
}

// --- interrupted runs --------------------------------------------------------

struct InterruptCase {
    const char* name;
    int signal;
    const char* file;
    std::vector<std::string> what;  // "@" stands for the target path
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class InterruptedRun : public ::testing::TestWithParam<InterruptCase> {};

// A long run is ended by a signal while its file is being written: the
// earlier file under the name is untouched, the temporary is gone and one
// line says so, even under --quiet (after SIGKILL, which nothing can catch,
// only the clearly named temporary stays).
TEST_P(InterruptedRun, LeavesTheEarlierFileAsItWas)
{
    const InterruptCase& c = GetParam();
    Scratch scratch;
    Scratch logs;
    const std::string target = scratch / c.file;
    std::ofstream(target) << "the earlier file";
    const pid_t child =
        Start(WithTarget({CardRender, "--data", DataFolder, "--quiet", "--size", "64x64", "--long"}, c.what, target),
              logs / "err");
    ASSERT_GT(child, 0);

    // Wait until the temporary is there, then a little longer, so the
    // signal comes in the middle of the writing.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < giveUp) {
        for (const std::string& name : scratch.Names())
            writing = writing || name.find(".part") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, c.signal);
    const Ended ended = Wait(child);
    ASSERT_TRUE(writing) << "no temporary file appeared";
    EXPECT_EQ(ended.signal, c.signal);

    EXPECT_EQ(Bytes(target), "the earlier file");
    EXPECT_EQ(Bytes(logs / "err"),
              c.signal == SIGKILL ? ""
                                  : "card-render: interrupted; nothing was written (a file of the same name is as "
                                    "it was)\n");
    std::vector<std::string> names = scratch.Names();
    if (c.signal == SIGKILL) {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].rfind("." + std::string(c.file) + ".", 0), 0u) << names[0];
        EXPECT_NE(names[0].find(".part"), std::string::npos) << names[0];
        names.erase(names.begin());
    }
    EXPECT_EQ(names, std::vector<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    ::testing::Values(InterruptCase{"Mp4BySigint", SIGINT, "card.mp4", {"--video", "@", "--seconds", "80000"}},
                      InterruptCase{"Mp4BySigterm", SIGTERM, "card.mp4", {"--video", "@", "--seconds", "80000"}},
                      InterruptCase{"WebMBySigterm", SIGTERM, "card.webm", {"--video", "@", "--seconds", "80000"}},
                      InterruptCase{"Mp4BySighup", SIGHUP, "card.mp4", {"--video", "@", "--seconds", "80000"}},
                      InterruptCase{"Mp4BySigkill", SIGKILL, "card.mp4", {"--video", "@", "--seconds", "80000"}},
                      // The animation's file is open through the whole second
                      // pass, which runs on for the frames asked of it.
                      InterruptCase{"GifBySigint", SIGINT, "card.gif",
                                    {"--gif", "@", "--gif-frames", "1-30", "--frames-total", "5000000"}},
                      InterruptCase{"GifBySigterm", SIGTERM, "card.gif",
                                    {"--gif", "@", "--gif-frames", "1-30", "--frames-total", "5000000"}}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

// --- refusals ----------------------------------------------------------------

struct Refusal {
    const char* name;
    // "@" stands for the target, "@gif" for a GIF beside it, "@folder" for
    // a folder named like a video.
    std::vector<std::string> arguments;
    const char* mentions;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class VideoRefusal : public ::testing::TestWithParam<Refusal> {};

// Refused before anything is drawn: one line, a non-zero status, no progress
// line, and the folder as it was (the earlier file under the name untouched).
TEST_P(VideoRefusal, SaysWhyInOneLineAndWritesNothing)
{
    const Refusal& refusal = GetParam();
    Scratch scratch;
    const std::string target = scratch / "card.mp4";
    std::ofstream(target) << "the earlier file";
    fs::create_directory(scratch.path / "folder.mp4");
    std::vector<std::string> arguments = {CardRender, "--data", DataFolder};
    for (const std::string& argument : refusal.arguments)
        arguments.push_back(argument == "@"         ? target
                            : argument == "@gif"    ? scratch / "card.gif"
                            : argument == "@folder" ? scratch / "folder.mp4"
                                                    : argument);
    const ProgramResult run = RunProgram(arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(refusal.mentions), std::string::npos) << run.err;
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"card.mp4", "folder.mp4"}));
    EXPECT_TRUE(fs::is_empty(scratch.path / "folder.mp4"));
    EXPECT_EQ(Bytes(target), "the earlier file");
}

INSTANTIATE_TEST_SUITE_P(
    Options, VideoRefusal,
    ::testing::Values(
        Refusal{"OddWidth", {"--size", "193x108", "--video", "@"}, "even width and height"},
        Refusal{"OddHeight", {"--size", "192x107", "--video", "@"}, "even width and height"},
        Refusal{"ZeroWidth", {"--size", "0x108", "--video", "@"}, "--size"},
        Refusal{"NegativeHeight", {"--size", "192x-108", "--video", "@"}, "--size"},
        Refusal{"ZeroRate", {"--fps", "0", "--video", "@"}, "--fps"},
        Refusal{"NegativeRate", {"--fps", "-30", "--video", "@"}, "--fps"},
        Refusal{"ZeroSeconds", {"--seconds", "0", "--video", "@"}, "--seconds"},
        Refusal{"NegativeSeconds", {"--seconds", "-2", "--video", "@"}, "--seconds"},
        Refusal{"FrameZero", {"--frames", "0-20", "--video", "@"}, "--frames"},
        Refusal{"TwoStretches", {"--frames", "1-20,40-60", "--video", "@"}, "one stretch"},
        Refusal{"FramesAndSeconds", {"--frames", "1-20", "--seconds", "2", "--video", "@"}, "not both"},
        Refusal{"UnknownContainer", {"--video", "card.avi"}, ".mp4 (H.264) or .webm (VP9)"},
        Refusal{"LargerThanOpenGL", {"--size", "65536x64", "--video", "@"}, "larger than OpenGL here can draw"},
        Refusal{"LongerThanTheCap", {"--seconds", "601", "--video", "@"}, "600 s limit; give --long"},
        Refusal{"LongerThanTheCapAtAnotherRate",
                {"--fps", "24", "--frames", "1-14401", "--video", "@"},
                "600 s limit; give --long"},
        Refusal{"GifLongerThanTheCap", {"--gif", "@gif", "--gif-frames", "1-36001"}, "600 s limit; give --long"},
        // --long lifts the cap: what stops this run is the next check.
        Refusal{"LongLiftsTheCap", {"--long", "--seconds", "601", "--size", "65536x64", "--video", "@"},
                "larger than OpenGL here can draw"},
        Refusal{"TargetIsAFolder", {"--video", "@folder"}, "not a file"},
        // A GIF goes only under a name that says GIF: not over the video
        // of the same run, not over a picture of the card.
        Refusal{"GifOverTheVideo", {"--gif", "@", "--video", "@"}, "--gif: '"},
        Refusal{"GifOverAPicture", {"--gif", "Data/Pumaro.texa"}, "must end in .gif"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Without --data and without Data/ where it runs, card-render says where it
// looked and to pass --data, in one line, and writes nothing.
TEST(DataFolder, WithoutOneHereTheMessageSaysWhereItLookedAndToPassData)
{
    Scratch scratch;
    const std::string errors = scratch.path.string() + "-errors";
    const int raw = std::system(("cd '" + scratch.path.string() + "' && '" + CardRender +
                                 "' --size 16x16 --frames 1 2>'" + errors + "' >/dev/null").c_str());
    const std::string said = Bytes(errors);
    fs::remove(errors);
    EXPECT_EQ(WEXITSTATUS(raw), 1) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no Data folder with the card's pictures in " + scratch.path.string()), std::string::npos) << said;
    EXPECT_NE(said.find("where an installed card keeps its pictures; pass --data FOLDER"), std::string::npos) << said;
    EXPECT_TRUE(scratch.Names().empty());
}

// --- failed runs -------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* file;
    std::vector<std::string> what;  // "@" stands for the target path
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

// The file cannot grow past 20 kB, as on a full disk: the run fails with one
// line naming the file, the earlier file is untouched and no temporary stays.
TEST_P(FailedRun, LeavesTheEarlierFileAndNoTemporary)
{
    const FailureCase& c = GetParam();
    Scratch scratch;
    const std::string target = scratch / c.file;
    std::ofstream(target) << "the earlier file";
    const std::string errors = scratch.path.string() + "-errors";
    const Ended ended = Wait(Start(WithTarget({CardRender, "--data", DataFolder, "--quiet", "--size", "192x108"},
                                              c.what, target),
                                   errors, LimitFileSize));
    const std::string said = Bytes(errors);
    fs::remove(errors);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.status, 1) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("cannot write " + target), std::string::npos) << said;
    EXPECT_EQ(Bytes(target), "the earlier file");
    EXPECT_EQ(scratch.Names(), std::vector<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(
    FileTooLarge, FailedRun,
    ::testing::Values(FailureCase{"Mp4", "card.mp4", {"--video", "@", "--seconds", "4"}},
                      FailureCase{"WebM", "card.webm", {"--video", "@", "--seconds", "4"}},
                      FailureCase{"Gif", "card.gif", {"--gif", "@", "--gif-frames", "1-120", "--gif-step", "1"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
