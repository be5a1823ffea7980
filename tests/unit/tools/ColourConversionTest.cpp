// card-render's BGRA to 4:2:0 conversion against the BT.709 limited-range
// values of known colours, on pictures wide enough for the eight-pixel
// steps and with a remainder after them, given bottom up as OpenGL reads
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ColourConversion.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A picture of BGRA rows stored bottom up (the first stored row is the
// picture's last), with junk in the alpha bytes, which must not matter.
class BottomUpPicture {
public:
    BottomUpPicture(int32_t width, int32_t height) : width_(width), height_(height), bytes_(size_t(width) * height * 4)
    {
        for (size_t i = 3; i < bytes_.size(); i += 4)
            bytes_[i] = uint8_t(i * 37);
    }
    void Set(int32_t x, int32_t y, Rgb c)
    {
        uint8_t* p = &bytes_[(size_t(height_ - 1 - y) * width_ + x) * 4];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    const uint8_t* Top() const { return &bytes_[size_t(height_ - 1) * width_ * 4]; }
    ptrdiff_t Stride() const { return -ptrdiff_t(width_) * 4; }

private:
    int32_t width_, height_;
    std::vector<uint8_t> bytes_;
};

// Output planes with a margin after each row, filled with a marker that
// must survive.
struct Planes {
    static constexpr uint8_t Marker = 0xA5;
    static constexpr int32_t Margin = 5;
    Planes(int32_t width, int32_t height)
        : yStride(width + Margin), cStride(width / 2 + Margin), y(size_t(yStride) * height, Marker),
          u(size_t(cStride) * (height / 2), Marker), v(size_t(cStride) * (height / 2), Marker)
    {
    }
    Yuv420Planes View()
    {
        Yuv420Planes p;
        p.y = y.data();
        p.u = u.data();
        p.v = v.data();
        p.yStride = yStride;
        p.uStride = cStride;
        p.vStride = cStride;
        return p;
    }
    uint8_t Y(int32_t x, int32_t row) const { return y[size_t(row) * yStride + x]; }
    uint8_t U(int32_t x, int32_t row) const { return u[size_t(row) * cStride + x]; }
    uint8_t V(int32_t x, int32_t row) const { return v[size_t(row) * cStride + x]; }
    int32_t yStride, cStride;
    std::vector<uint8_t> y, u, v;
};

struct Known {
    const char* name;
    Rgb colour;
    uint8_t y, cb, cr;
};

// BT.709, limited range, rounded to nearest.
const Known KnownColours[] = {
    {"black", {0, 0, 0}, 16, 128, 128},
    {"white", {255, 255, 255}, 235, 128, 128},
    {"mid grey", {128, 128, 128}, 126, 128, 128},
    {"red", {255, 0, 0}, 63, 102, 240},
    {"green", {0, 255, 0}, 173, 42, 26},
    {"blue", {0, 0, 255}, 32, 240, 118},
    {"yellow", {255, 255, 0}, 219, 16, 138},
    {"cyan", {0, 255, 255}, 188, 154, 16},
    {"magenta", {255, 0, 255}, 78, 214, 230},
};

// 22 x 6: two eight-pixel steps and six pixels after them in every row.
constexpr int32_t Width = 22;
constexpr int32_t Height = 6;

} // namespace

TEST(ColourConversion, KnownColoursEverywhereInThePicture)
{
    for (const Known& known : KnownColours) {
        SCOPED_TRACE(known.name);
        BottomUpPicture picture(Width, Height);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                picture.Set(x, y, known.colour);
        Planes out(Width, Height);
        ConvertBgraToYuv420(picture.Top(), picture.Stride(), Width, Height, out.View());
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                ASSERT_EQ(out.Y(x, y), known.y) << "luma at " << x << "," << y;
        for (int32_t y = 0; y < Height / 2; ++y)
            for (int32_t x = 0; x < Width / 2; ++x) {
                ASSERT_EQ(out.U(x, y), known.cb) << "Cb at " << x << "," << y;
                ASSERT_EQ(out.V(x, y), known.cr) << "Cr at " << x << "," << y;
            }
    }
}

TEST(ColourConversion, EveryPixelAndBlockLandsInItsPlaceTheRightWayUp)
{
    // Each 2 x 2 block its own known colour, chosen by block, and the block
    // in the picture's top-left corner red, so a picture turned upside down
    // or shifted sideways shows.
    BottomUpPicture picture(Width, Height);
    auto known = [](int32_t bx, int32_t by) -> const Known& {
        return KnownColours[size_t(bx + 3 * by) % (sizeof KnownColours / sizeof KnownColours[0])];
    };
    auto shifted = [&](int32_t bx, int32_t by) -> const Known& { return known(bx + 3, by); };
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            picture.Set(x, y, shifted(x / 2, y / 2).colour);
    Planes out(Width, Height);
    ConvertBgraToYuv420(picture.Top(), picture.Stride(), Width, Height, out.View());
    EXPECT_EQ(out.U(0, 0), 102) << "the top-left block is red";
    EXPECT_EQ(out.V(0, 0), 240);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            ASSERT_EQ(out.Y(x, y), shifted(x / 2, y / 2).y) << "luma at " << x << "," << y;
    for (int32_t y = 0; y < Height / 2; ++y)
        for (int32_t x = 0; x < Width / 2; ++x) {
            ASSERT_EQ(out.U(x, y), shifted(x, y).cb) << "Cb at " << x << "," << y;
            ASSERT_EQ(out.V(x, y), shifted(x, y).cr) << "Cr at " << x << "," << y;
        }
    // Nothing past each row's end is written.
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = Width; x < out.yStride; ++x)
            ASSERT_EQ(out.Y(x, y), Planes::Marker);
    for (int32_t y = 0; y < Height / 2; ++y)
        for (int32_t x = Width / 2; x < out.cStride; ++x) {
            ASSERT_EQ(out.U(x, y), Planes::Marker);
            ASSERT_EQ(out.V(x, y), Planes::Marker);
        }
}

TEST(ColourConversion, ChromaIsTheMeanOfEachBlock)
{
    // Every block of the picture half red and half black, split one way in
    // the first steps and the other way in the remainder: Cb and Cr of a
    // half-strength red, and each pixel's own luma.
    auto red = [](int32_t x, int32_t y) { return x < 16 ? x % 2 == 0 : y % 2 == 0; };
    BottomUpPicture picture(Width, Height);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            picture.Set(x, y, red(x, y) ? Rgb{255, 0, 0} : Rgb{0, 0, 0});
    Planes out(Width, Height);
    ConvertBgraToYuv420(picture.Top(), picture.Stride(), Width, Height, out.View());
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            ASSERT_EQ(out.Y(x, y), red(x, y) ? 63 : 16) << x << "," << y;
    for (int32_t y = 0; y < Height / 2; ++y)
        for (int32_t x = 0; x < Width / 2; ++x) {
            ASSERT_EQ(out.U(x, y), 115) << x << "," << y;
            ASSERT_EQ(out.V(x, y), 184) << x << "," << y;
        }
}
