// The progress of a long run on stderr: a line at the start saying what is
// drawn and one at the end; on a terminal, between them, one line rewritten
// in place (frames done of the total, frames per second, time left). When
// stderr is something else (a file, a pipe, a log) there are only the two
// lines, so logs stay short. Quiet runs say nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class Progress {
public:
    // what: the run in a few words, e.g. "card.mp4, 600 frames at 1920x1080".
    // total: the frames that will be drawn, over every pass. clipFrames:
    // the frames of the run itself (a GIF's, counted once however many
    // passes draw them), which the line in place counts pass by pass and
    // the line at the end reports. With two passes, the first runs
    // total - clipFrames frames and the second clipFrames.
    Progress(std::FILE* stream, bool terminal, bool quiet, const std::string& what, int64_t total,
             int64_t clipFrames, int passes = 1);

    void Start();
    // done: frames drawn so far, over every pass. Redraws the line at most
    // every few tenths of a second.
    void Update(int64_t done);
    // The run has succeeded.
    void Finish();
    // The run has failed: end the line in place, so the reason that follows
    // starts on a line of its own.
    void Abandon();

private:
    std::FILE* stream_;
    bool terminal_;
    bool quiet_;
    std::string what_;
    int64_t total_;
    int64_t clipFrames_;
    int passes_;
    int64_t done_ = 0;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point shown_;
    void Show();
    double Elapsed() const;
};

// "1 min 05 s", "42 s": a span of time as the progress line shows it.
std::string ShortDuration(double seconds);
