// The palette: a histogram at five bits per channel, cut into boxes along
// their longest side at the weighted median until there are 255 boxes; each
// box's colour is the mean of the pixels in it. Index 255 is transparent.
#include "GifAnimation.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <climits>
#include <cstring>

namespace {

// Builds one palette shared by all frames and writes the frames as an animated GIF that stores
// only what changed. Count adds each frame to a histogram, Make turns that into at most 255
// colours and a table from bin to palette entry, and IndexOf only reads the table, so counting has
// to be finished before Make, and Make before any lookup. Open writes the header and colour table,
// Add compares each frame's indices with those on screen, and Finish closes the file and reports
// whether that worked.
constexpr int PaletteColours = 255;
constexpr int TransparentIndex = 255;
constexpr int Bins = 32 * 32 * 32;

// Packs the top five bits of each channel into 15 bits, red highest, so the result always lies
// below Bins. For example 200, 100, 50 gives 25, 12, 6 and bin 25 * 1024 + 12 * 32 + 6 = 25990.
int BinOf(const uint8_t* p)
{
    return ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
}

struct Histogram {
    const std::vector<uint64_t>& count;
    const std::vector<std::array<uint64_t, 3>>& sum;
};

// A set of occupied bins; a bin belongs to one box at a time. The other fields are derived from
// bins and are stale after a change until Measure runs again.
struct Box {
    std::vector<int> bins;
    uint64_t population = 0;
    int longestAxis = 0;
    int extent = 0;  // along the longest axis, in bins
};

int Channel(int bin, int axis)
{
    return (bin >> (10 - 5 * axis)) & 31;
}

// On equal extents the earlier axis wins. An extent of 0 means a single bin or none, which
// MedianCut takes as not divisible.
void Measure(Box& box, const Histogram& histogram)
{
    int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
    box.population = 0;
    for (int bin : box.bins) {
        box.population += histogram.count[size_t(bin)];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], Channel(bin, axis));
            high[axis] = std::max(high[axis], Channel(bin, axis));
        }
    }
    box.longestAxis = 0;
    box.extent = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (high[axis] - low[axis] > box.extent) {
            box.extent = high[axis] - low[axis];
            box.longestAxis = axis;
        }
}

// Returns fewer than 255 colours when the frames occupy fewer bins. With nothing counted, the one
// empty box is never cut and yields a single black entry.
std::vector<std::array<uint8_t, 3>> MedianCut(const Histogram& histogram)
{
    std::vector<Box> boxes(1);
    for (int bin = 0; bin < Bins; ++bin)
        if (histogram.count[size_t(bin)] != 0)
            boxes[0].bins.push_back(bin);
    Measure(boxes[0], histogram);

    while (int(boxes.size()) < PaletteColours) {
        // Split where it helps most: many pixels spread over many colours.
        // The square root keeps the flat background from taking every cut.
        int chosen = -1;
        double best = 0.0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].extent == 0 || boxes[i].bins.size() < 2)
                continue;
            // A box of 10000 pixels with extent 2 scores 200, while one of 400 pixels with extent
            // 20 scores 400 and is cut first.
            const double score = std::sqrt(double(boxes[i].population)) * double(boxes[i].extent);
            if (score > best) {
                best = score;
                chosen = int(i);
            }
        }
        if (chosen < 0)
            break;
        Box& box = boxes[size_t(chosen)];
        const int axis = box.longestAxis;
        std::stable_sort(box.bins.begin(), box.bins.end(),
                         [axis](int a, int b) { return Channel(a, axis) < Channel(b, axis); });
        // The weighted median, moved so that both halves keep a bin and the
        // cut falls between two different channel values.
        uint64_t running = 0;
        size_t cut = 1;
        // Stops short of the last bin so the upper half cannot be empty: counts 1, 1, 8 never
        // reach half within the loop and leave cut at 2.
        for (size_t i = 0; i + 1 < box.bins.size(); ++i) {
            running += histogram.count[size_t(box.bins[i])];
            cut = i + 1;
            if (running * 2 >= box.population)
                break;
        }
        while (cut < box.bins.size() && Channel(box.bins[cut], axis) == Channel(box.bins[cut - 1], axis))
            ++cut;
        // The median value ran to the end of the box, so the cut goes after the lowest value
        // instead. Channels 3, 9, 9, 9 end up with cut at 1. The extent is above 0 here, so this
        // second walk stops before the end.
        if (cut == box.bins.size()) {
            cut = 1;
            while (cut < box.bins.size() && Channel(box.bins[cut], axis) == Channel(box.bins[0], axis))
                ++cut;
        }
        Box upper;
        upper.bins.assign(box.bins.begin() + std::ptrdiff_t(cut), box.bins.end());
        box.bins.resize(cut);
        Measure(box, histogram);
        Measure(upper, histogram);
        // This can reallocate boxes and leave the reference box dangling, so it has to come after
        // the last use of box.
        boxes.push_back(std::move(upper));
    }

    std::vector<std::array<uint8_t, 3>> palette;
    // The sums hold full 8-bit values, so the mean is finer than the bins. Adding half the
    // population rounds to nearest: 7 over 2 pixels gives 4.
    for (const Box& box : boxes) {
        uint64_t total[3] = {0, 0, 0};
        for (int bin : box.bins)
            for (int c = 0; c < 3; ++c)
                total[c] += histogram.sum[size_t(bin)][size_t(c)];
        std::array<uint8_t, 3> colour{0, 0, 0};
        if (box.population != 0)
            for (int c = 0; c < 3; ++c)
                colour[size_t(c)] = uint8_t((total[c] + box.population / 2) / box.population);
        palette.push_back(colour);
    }
    return palette;
}

std::string GifError(int error)
{
    const char* text = GifErrorString(error);
    return text ? text : "error";
}

} // namespace


GifPalette::GifPalette() : count_(Bins, 0), sum_(Bins, {0, 0, 0}) {}

void GifPalette::Count(const RgbImage& frame)
{
    for (size_t i = 0; i < frame.pixels.size(); i += 3) {
        const int bin = BinOf(&frame.pixels[i]);
        count_[size_t(bin)] += 1;
        for (int c = 0; c < 3; ++c)
            sum_[size_t(bin)][size_t(c)] += frame.pixels[i + size_t(c)];
    }
}

// Compares each bin with the whole palette once, so that a pixel later costs one lookup. On equal
// distances the lower index stays. Indices end at 254, so no pixel is ever mapped to the
// transparent entry.
void GifPalette::Make()
{
    colours_ = MedianCut(Histogram{count_, sum_});
    // Nearest palette entry for every bin, by the mean of the bin's pixels;
    // a bin the count never saw goes by its centre.
    nearest_.assign(Bins, 0);
    for (int bin = 0; bin < Bins; ++bin) {
        const uint64_t n = count_[size_t(bin)];
        int32_t colour[3];
        for (int c = 0; c < 3; ++c)
            colour[c] = n != 0 ? int32_t((sum_[size_t(bin)][size_t(c)] + n / 2) / n) : (Channel(bin, c) << 3) + 4;
        int32_t bestDistance = INT32_MAX;
        for (size_t i = 0; i < colours_.size(); ++i) {
            int32_t distance = 0;
            for (int c = 0; c < 3; ++c) {
                const int32_t d = colour[c] - int32_t(colours_[i][size_t(c)]);
                distance += d * d;
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                nearest_[size_t(bin)] = uint8_t(i);
            }
        }
    }
}

uint8_t GifPalette::IndexOf(const uint8_t* rgb) const
{
    return nearest_[size_t(BinOf(rgb))];
}

GifWriter::~GifWriter()
{
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

// Takes over the descriptor: it is closed here on the early failures, and by EGifCloseFile once
// gif_ exists. After a later failure gif_ stays set for the destructor to close. Only the
// palette's address is kept, so the palette must outlive the calls to Add.
bool GifWriter::Open(int descriptor, const std::string& name, int32_t width, int32_t height,
                     const GifPalette& palette, std::string& problem)
{
    name_ = name;
    auto failed = [&](const std::string& what) {
        problem = "cannot write " + name_ + ": " + what;
        return false;
    };
    if (palette.Empty()) {
        close(descriptor);
        return failed("no frames for the animation");
    }
    int error = 0;
    gif_ = EGifOpenFileHandle(descriptor, &error);
    if (!gif_) {
        close(descriptor);
        return failed(GifError(error));
    }
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map)
        return failed("out of memory");
    const std::vector<std::array<uint8_t, 3>>& colours = palette.Colours();
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> colour = i < int(colours.size()) ? colours[size_t(i)] : std::array<uint8_t, 3>{0, 0, 0};
        map->Colors[i].Red = colour[0];
        map->Colors[i].Green = colour[1];
        map->Colors[i].Blue = colour[2];
    }
    EGifSetGifVersion(gif_, true);
    // The map can be freed whatever the outcome, because giflib keeps its own copy.
    const bool described = EGifPutScreenDesc(gif_, width, height, 8, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described)
        return failed("the screen description failed");
    // Loop for ever (the application extension that browsers honour).
    const unsigned char loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return failed("the loop extension failed");
    palette_ = &palette;
    width_ = width;
    height_ = height;
    shown_.assign(size_t(width) * size_t(height), 0);
    indices_.resize(shown_.size());
    return true;
}

bool GifWriter::Add(const RgbImage& frame, double seconds, std::string& problem)
{
    auto failed = [&](const char* what) {
        problem = "cannot write " + name_ + ": " + what;
        return false;
    };
    if (!gif_ || !palette_)
        return failed("the animation is not open");
    if (frame.width != width_ || frame.height != height_)
        return failed("a frame of the wrong size");
    // Delays in whole centiseconds, rounded on the running total so the
    // animation neither drifts nor stutters by more than one centisecond.
    const int64_t before = int64_t(std::llround(shownSeconds_ * 100.0));
    shownSeconds_ += seconds;
    const int64_t after = int64_t(std::llround(shownSeconds_ * 100.0));
    // At 1/30 s a frame the totals 3.33, 6.67 and 10 round to 3, 7 and 10, giving delays of 3, 4
    // and 3. No delay goes below 2.
    const int delay = int(std::max<int64_t>(after - before, 2));

    // Starts inside out, so the first changed pixel sets all four sides and right stays -1 if
    // there is none.
    int left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const size_t at = size_t(y) * size_t(width_) + size_t(x);
            const uint8_t index = palette_->IndexOf(&frame.pixels[at * 3]);
            // The first frame is written in full. Later, an unchanged pixel inside the rectangle
            // becomes transparent and lets the earlier picture show through, so shown_ must always
            // match what a viewer has on screen.
            if (framesAdded_ > 0 && index == shown_[at]) {
                indices_[at] = TransparentIndex;
                continue;
            }
            indices_[at] = index;
            shown_[at] = index;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ++framesAdded_;
    if (right < 0) {
        // Nothing changed: a one-pixel transparent image keeps the timing.
        left = top = right = bottom = 0;
    }
    // Leave each frame in place (disposal 1) and mark index 255 clear.
    const unsigned char control[4] = {uint8_t((1 << 2) | 1), uint8_t(delay & 0xff), uint8_t(delay >> 8),
                                      uint8_t(TransparentIndex)};
    // Has to precede the image description, since it applies to the image that follows. The delay
    // goes low byte first: 300 is stored as 44, 1.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR)
        return failed("a frame's timing failed");
    const int w = right - left + 1, h = bottom - top + 1;
    if (EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) == GIF_ERROR)
        return failed("a frame's description failed");
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = top; y <= bottom; ++y) {
        // Only the columns inside the rectangle go out, copied because EGifPutLine takes a
        // writable buffer.
        std::memcpy(line.data(), &indices_[size_t(y) * size_t(width_) + size_t(left)], size_t(w));
        if (EGifPutLine(gif_, line.data(), w) == GIF_ERROR)
            return failed("a frame's pixels could not be written");
    }
    return true;
}

bool GifWriter::Finish(std::string& problem)
{
    if (!gif_) {
        problem = "cannot write " + name_ + ": the animation is not open";
        return false;
    }
    int error = 0;
    GifFileType* gif = gif_;
    // Cleared before closing, because the handle is not usable afterwards even on failure; the
    // destructor then does not close it twice, and a later Add is refused.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        problem = "cannot write " + name_ + ": " + GifError(error);
        return false;
    }
    return true;
}
