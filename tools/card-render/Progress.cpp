// The line in place is redrawn with a carriage return and cleared to its
// end, so a shorter line leaves nothing of a longer one behind.
#include "Progress.h"

#include <cinttypes>
#include <cmath>

namespace {

constexpr double RedrawSeconds = 0.25;

} // namespace

std::string ShortDuration(double seconds)
{
    const int64_t whole = int64_t(std::llround(std::max(seconds, 0.0)));
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%" PRId64 " h %02" PRId64 " min", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%" PRId64 " min %02" PRId64 " s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%" PRId64 " s", whole);
    return text;
}

Progress::Progress(std::FILE* stream, bool terminal, bool quiet, const std::string& what, int64_t total,
                   int64_t clipFrames, int passes)
    : stream_(stream), terminal_(terminal), quiet_(quiet), what_(what), total_(total), clipFrames_(clipFrames),
      passes_(passes)
{
}

double Progress::Elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void Progress::Start()
{
    started_ = shown_ = std::chrono::steady_clock::now();
    if (quiet_)
        return;
    // What is drawn goes on a line of its own, so the line redrawn in place
    // stays short enough not to wrap (a wrapped line cannot be redrawn).
    std::fprintf(stream_, "card-render: drawing %s\n", what_.c_str());
    if (terminal_)
        Show();
    std::fflush(stream_);
}

void Progress::Show()
{
    const double elapsed = Elapsed();
    const double rate = elapsed > 0.0 && done_ > 0 ? double(done_) / elapsed : 0.0;
    std::string left = "time left unknown";
    if (rate > 0.0)
        left = ShortDuration(double(total_ - done_) / rate) + " left";
    // Two passes count the frames of each against the frames it runs, so
    // the count goes as far as the run's own frames, twice.
    std::string pass;
    int64_t shown = done_;
    int64_t of = total_;
    if (passes_ == 2) {
        const int64_t firstPass = total_ - clipFrames_;
        const bool second = done_ > firstPass;
        pass = second ? "pass 2 of 2: " : "pass 1 of 2: ";
        shown = second ? done_ - firstPass : done_;
        of = second ? clipFrames_ : firstPass;
    }
    std::fprintf(stream_, "\rcard-render: %s%" PRId64 "/%" PRId64 " frames, %.1f frames/s, %s\033[K", pass.c_str(),
                 shown, of, rate, left.c_str());
    std::fflush(stream_);
    lineOpen_ = true;
}

void Progress::Update(int64_t done)
{
    done_ = done;
    if (quiet_ || !terminal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - shown_).count() < RedrawSeconds)
        return;
    shown_ = now;
    Show();
}

void Progress::Finish()
{
    if (quiet_)
        return;
    const double elapsed = Elapsed();
    const double rate = elapsed > 0.0 ? double(clipFrames_) / elapsed : 0.0;
    if (terminal_) {
        Show();
        std::fputc('\n', stream_);
        lineOpen_ = false;
    }
    std::fprintf(stream_, "card-render: done: %" PRId64 " frames in %s (%.1f frames/s)\n", clipFrames_,
                 ShortDuration(elapsed).c_str(), rate);
    std::fflush(stream_);
}

void Progress::Abandon()
{
    if (lineOpen_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        lineOpen_ = false;
    }
}
