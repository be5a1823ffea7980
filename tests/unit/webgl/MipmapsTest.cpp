// The browser's mipmaps against the ones GLU builds on Mesa: every level of
// every test picture must hold the same bytes, so that the browser card
// samples the same texels as the desktop card.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <vector>

#include "Mipmaps.h"
#include "LayerTestContext.h"

namespace {

// Turns each case into repeatable noise, sends it through gluBuild2DMipmaps and through
// BuildMipmapChain, and compares the two chains. GLU's levels have to be read back from a texture,
// while ours come straight from memory. The number of levels and their sizes are checked before
// the bytes, since the byte loop indexes both chains alike.
struct PictureCase {
    const char* name;
    int width;
    int height;
    int channels;
};

// Noise with some hard edges, so that every rounding shows somewhere.
std::vector<uint8_t> TestPicture(int width, int height, int channels)
{
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * size_t(channels));
    // The seed depends only on the shape, so a case gets the same picture on every run: 64x64 with
    // 3 channels starts from 12345 + 2435 = 14780.
    uint32_t state = 12345u + uint32_t(width * 31 + height * 7 + channels);
    for (uint8_t& t : texels) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period.
        t = uint8_t(state >> 24);
    }
    return texels;
}

std::vector<MipmapLevel> GluLevels(const std::vector<uint8_t>& texels, int width, int height, int channels)
{
    // Anything but 3 channels is read as RGBA, so a case must have 3 or 4.
    const GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed without padding. At the default alignment of 4, a 2-pixel RGB row would take
    // 8 bytes instead of 6, and reading it back would run past the vector.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GLU first scales sides that are not powers of two to a near one, so 100x37 starts its chain
    // at 128x32.
    EXPECT_EQ(0, gluBuild2DMipmaps(GL_TEXTURE_2D, channels, width, height, format, GL_UNSIGNED_BYTE,
                                   texels.data()));
    std::vector<MipmapLevel> levels;
    // An undefined level reports width 0 and ends the loop, as does 1x1. A 64x8 picture gives
    // seven levels, the short side staying at 1 from 8x1 on.
    for (int level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0)
            break;
        MipmapLevel got;
        got.width = w;
        got.height = h;
        got.texels.resize(size_t(w) * size_t(h) * size_t(channels));
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, got.texels.data());
        levels.push_back(std::move(got));
        if (w == 1 && h == 1)
            break;
    }
    glDeleteTextures(1, &name);
    return levels;
}

class MipmapsAgainstGlu : public ::testing::TestWithParam<PictureCase> {};

TEST_P(MipmapsAgainstGlu, EveryLevelHoldsTheSameBytes)
{
    ASSERT_TRUE(LayerTestContext().ok()) << LayerTestContext().error();
    const PictureCase& c = GetParam();
    const std::vector<uint8_t> texels = TestPicture(c.width, c.height, c.channels);
    const std::vector<MipmapLevel> expected = GluLevels(texels, c.width, c.height, c.channels);
    const std::vector<MipmapLevel> ours =
        BuildMipmapChain(texels.data(), c.width, c.height, c.channels, c.width * c.channels, 4096);
    ASSERT_EQ(expected.size(), ours.size());
    for (size_t level = 0; level < ours.size(); ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_EQ(expected[level].width, ours[level].width);
        ASSERT_EQ(expected[level].height, ours[level].height);
        size_t differing = 0;
        int worst = 0;
        for (size_t i = 0; i < ours[level].texels.size(); ++i) {
            const int d = std::abs(int(expected[level].texels[i]) - int(ours[level].texels[i]));
            // One differing byte fails the level; the worst difference only goes into the message,
            // to tell rounding from a wrong texel.
            differing += d != 0;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(0u, differing) << "worst difference " << worst << " of " << ours[level].texels.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, MipmapsAgainstGlu,
                         ::testing::Values(PictureCase{"rgb_square", 64, 64, 3}, PictureCase{"rgba_square", 32, 32, 4},
                                           PictureCase{"rgb_wide", 64, 8, 3}, PictureCase{"rgba_tall", 4, 32, 4},
                                           PictureCase{"rgba_odd_sides", 100, 37, 4}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

} // namespace
