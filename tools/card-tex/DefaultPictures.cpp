// How the default pictures are computed. Texel (i, j) is sampled at its
// centre in coordinates from -1 to 1 with y pointing up; row j = 0 is the
// bottom row and is stored first, so the pictures show upright.
#include "DefaultPictures.h"

#include "TextureOutput.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr uint32_t StarSize = 64;
constexpr uint32_t SpriteSize = 128;

double Clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}

uint8_t ToByte(double v)
{
    return static_cast<uint8_t>(std::floor(Clamp01(v) * 255.0 + 0.5));
}

TexturePicture NewPicture(uint32_t size, int bytesPerTexel)
{
    TexturePicture picture;
    picture.width = size;
    picture.height = size;
    picture.bytesPerTexel = bytesPerTexel;
    picture.texels.reset(new uint8_t[static_cast<size_t>(picture.TexelBytes())]());
    return picture;
}

// Centre of texel index i in -1..1.
double Coordinate(uint32_t i, uint32_t size)
{
    return (i + 0.5) * 2.0 / size - 1.0;
}

// Fill a white RGB star from a brightness function of (x, y). The glow is
// forced to reach exactly zero one texel inside the border, so the outer
// ring of texels is black: with additive blending the quad's square outline
// never shows, and the REPEAT wrap cannot bleed the opposite edge in.
template <typename Brightness>
TexturePicture MakeStar(Brightness brightness)
{
    TexturePicture picture = NewPicture(StarSize, 3);
    const double reach = 1.0 - 2.0 / StarSize;
    for (uint32_t j = 0; j < StarSize; ++j) {
        for (uint32_t i = 0; i < StarSize; ++i) {
            const double x = Coordinate(i, StarSize) / reach;
            const double y = Coordinate(j, StarSize) / reach;
            const double r2 = x * x + y * y;
            const double v = r2 >= 1.0 ? 0.0 : brightness(x, y, r2);
            uint8_t* texel = &picture.texels[(size_t(j) * StarSize + i) * 3];
            texel[0] = texel[1] = texel[2] = ToByte(v);
        }
    }
    return picture;
}

// Falls smoothly from 1 at r = 0 to 0 (with zero slope) at r = radius.
double Bump(double r2, double radius, int power)
{
    const double t = 1.0 - r2 / (radius * radius);
    if (t <= 0.0)
        return 0.0;
    double v = 1.0;
    for (int n = 0; n < power; ++n)
        v *= t;
    return v;
}

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double along = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    const double ex = px - (ax + along * dx);
    const double ey = py - (ay + along * dy);
    return std::sqrt(ex * ex + ey * ey);
}

struct Stroke {
    double ax, ay, bx, by, halfWidth;
};

} // namespace

TexturePicture MakeRoundGlow()
{
    return MakeStar([](double, double, double r2) {
        return 0.7 * Bump(r2, 1.0, 3) + 0.3 * Bump(r2, 0.3, 2);
    });
}

TexturePicture MakeSparkleGlow()
{
    return MakeStar([](double x, double y, double r2) {
        // Two thin rays along the axes, narrowing towards their tips, over
        // a small round glow; the whole is faded out towards the rim.
        const double rim = Bump(r2, 1.0, 2);
        const double rayX = 1.0 / (1.0 + (y * y) / (0.0009 * (1.0 - x * x) + 0.00005));
        const double rayY = 1.0 / (1.0 + (x * x) / (0.0009 * (1.0 - y * y) + 0.00005));
        const double glow = 0.55 * Bump(r2, 0.55, 3) + 0.35 * Bump(r2, 0.18, 2);
        return glow + 0.75 * rim * std::max(rayX, rayY);
    });
}

TexturePicture MakeSoftHalo()
{
    return MakeStar([](double, double, double r2) {
        const double r = std::sqrt(r2);
        const double wide = 1.0 - r2;
        const double halo = 0.45 * wide * std::sqrt(wide);
        const double ringOffset = (r - 0.62) / 0.16;
        const double ring = 0.18 * Bump(ringOffset * ringOffset, 1.0, 2) * Bump(r2, 1.0, 1);
        const double core = 0.55 * Bump(r2, 0.22, 2);
        return halo + ring + core;
    });
}

TexturePicture MakeSnowflake()
{
    // One arm along +x: a shaft with two pairs of side branches at 60
    // degrees; the six arms are this arm turned by multiples of 60 degrees.
    const double s3 = std::sqrt(3.0) / 2.0;
    const Stroke arm[] = {
        {0.10, 0.0, 0.84, 0.0, 0.040},
        {0.40, 0.0, 0.40 + 0.5 * 0.26, s3 * 0.26, 0.032},
        {0.40, 0.0, 0.40 + 0.5 * 0.26, -s3 * 0.26, 0.032},
        {0.62, 0.0, 0.62 + 0.5 * 0.16, s3 * 0.16, 0.028},
        {0.62, 0.0, 0.62 + 0.5 * 0.16, -s3 * 0.16, 0.028},
    };
    const double turn[6][2] = {{1, 0}, {0.5, s3}, {-0.5, s3}, {-1, 0}, {-0.5, -s3}, {0.5, -s3}};
    Stroke strokes[6 * 5];
    size_t count = 0;
    for (const auto& t : turn) {
        for (const Stroke& s : arm) {
            strokes[count++] = {s.ax * t[0] - s.ay * t[1], s.ax * t[1] + s.ay * t[0],
                                s.bx * t[0] - s.by * t[1], s.bx * t[1] + s.by * t[0],
                                s.halfWidth};
        }
    }

    TexturePicture picture = NewPicture(SpriteSize, 4);
    const double texel = 2.0 / SpriteSize;
    for (uint32_t j = 0; j < SpriteSize; ++j) {
        for (uint32_t i = 0; i < SpriteSize; ++i) {
            const double x = Coordinate(i, SpriteSize);
            const double y = Coordinate(j, SpriteSize);
            const double r = std::sqrt(x * x + y * y);
            // Signed distance to the flake's outline: negative inside.
            double inside = std::abs(r - 0.16) - 0.035;         // the hub ring
            inside = std::min(inside, r - 0.06);                // its centre dot
            for (size_t n = 0; n < count; ++n) {
                const Stroke& s = strokes[n];
                inside = std::min(inside, SegmentDistance(x, y, s.ax, s.ay, s.bx, s.by) - s.halfWidth);
            }
            // Coverage over one texel's width gives a clean, smooth edge.
            const double alpha = Clamp01(0.5 - inside / texel);
            // Colour is defined everywhere, transparent texels included, so
            // filtering never pulls a dark fringe into the edges.
            const double icy = Clamp01(r / 0.9);
            uint8_t* out = &picture.texels[(size_t(j) * SpriteSize + i) * 4];
            out[0] = ToByte(1.0 - 0.38 * icy);
            out[1] = ToByte(1.0 - 0.16 * icy);
            out[2] = ToByte(1.0);
            out[3] = ToByte(alpha);
        }
    }
    return picture;
}

bool WriteDefaultPictures(const std::string& directory, std::string* problem,
                          PictureReplacing replacing)
{
    std::error_code error;
    // The folders this call makes, deepest first, so that a card folder that
    // could not be finished is taken away again.
    std::vector<std::filesystem::path> made;
    for (std::filesystem::path at = std::filesystem::absolute(directory, error).lexically_normal();
         !at.empty() && at != at.parent_path(); at = at.parent_path()) {
        std::error_code missing;
        if (at.filename().empty())
            continue; // "DIR/" has an empty last part
        if (std::filesystem::symlink_status(at, missing).type() != std::filesystem::file_type::not_found)
            break;
        made.push_back(at);
    }
    std::filesystem::create_directories(directory, error);
    if (error) {
        if (problem)
            *problem = "Could not create \"" + directory + "\": " + error.message() + ".";
        return false;
    }
    struct Named {
        const char* name;
        TexturePicture (*make)();
    };
    const Named pictures[] = {{"Star1.tex", MakeRoundGlow},
                              {"Star2.tex", MakeSparkleGlow},
                              {"Star3.tex", MakeSoftHalo},
                              {"Pumaro.texa", MakeSnowflake}};
    for (const Named& named : pictures) {
        const std::string path = (std::filesystem::path(directory) / named.name).string();
        if (replacing == KeepPictures && std::filesystem::symlink_status(path, error).type() !=
                                             std::filesystem::file_type::not_found) {
            if (problem)
                *problem = "\"" + path + "\" already exists; pictures that are there are never " +
                           "replaced, so choose a new folder.";
            return false;
        }
    }
    std::vector<std::string> written;
    for (const Named& named : pictures) {
        const std::string path = (std::filesystem::path(directory) / named.name).string();
        if (!WriteTextureFile(path.c_str(), named.make(), problem)) {
            // A new card folder is made whole or not at all (a disk that
            // fills half-way must not leave a folder that new then refuses):
            // the pictures written here were not there before.
            if (replacing == KeepPictures) {
                for (const std::string& done : written)
                    std::filesystem::remove(done, error);
                for (const std::filesystem::path& folder : made)
                    std::filesystem::remove(folder, error); // only while empty
            }
            return false;
        }
        written.push_back(path);
    }
    return true;
}
