// The texture loaders on a real offscreen GL context, over tables of small
// files: what the texture holds (level 0, mipmap chain, parameters, binding),
// or for a damaged file that nothing was made and the sentence says why.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <new>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "OffscreenGL.h"
#include "Texture.h"

// Every texel block is allocated through the nothrow array new; watching it
// shows that a damaged header never leads to a large allocation, and lets a
// test make the allocation fail.
namespace {
// The tests set both variables and the nothrow operator new[] below reads them. SetUp resets them
// before each test and the refusal tests clear the size again before each load, so a 0 afterwards
// means that no block was requested through that operator.
size_t LargestNothrowRequest = 0;
bool FailNothrowRequests = false;
} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // The maximum is updated before the forced failure below, so a refused request is still
    // recorded. FailedAllocationIsRefused depends on this order to read back 24.
    if (size > LargestNothrowRequest)
        LargestNothrowRequest = size;
    if (FailNothrowRequests)
        return nullptr;
    // malloc(0) may return null, which a nothrow caller would take for a failed allocation, so a
    // request for zero bytes asks for one.
    return std::malloc(size ? size : 1);
}

// Both array forms of new here take their blocks from malloc, so the array deletes must hand them
// back with free. Replacing just one side would mix two allocators.
void operator delete[](void* block) noexcept
{
    std::free(block);
}

// The compiler may call this sized form when it knows the block's size. free does not need the
// size.
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

// The throwing form does not touch LargestNothrowRequest or obey FailNothrowRequests, so the
// measurements cover nothrow requests alone. It is replaced to stay paired with the deletes above.
void* operator new[](std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each test a folder of its own, named after the seed and the running test. It must be
// called from inside a test, because current_test_info() is null elsewhere. Nothing here removes
// the folder, and a later run with the same seed gets the same one, leftovers included.
std::filesystem::path TestDirectory()
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("card-texture-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the bytes into the current test's folder, replacing an older file of that name, and
// returns the path. If the file cannot be opened the path is returned all the same, and the
// failure shows up later in what the loader reports.
std::string WriteFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = (TestDirectory() / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return path;
    // An empty vector may have a null data pointer, so the write is skipped. The open above has
    // already created the zero-byte file that the "empty" case needs.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// Header plus texels; each texel's bytes are distinct so any misplaced byte shows.
Bytes Picture(uint16_t width, uint16_t height, int bytesPerTexel, size_t keep = SIZE_MAX)
{
    // Width comes first, then height, each as 16 bits with the low byte first: 4 x 2 becomes 04 00
    // 02 00.
    Bytes bytes = {uint8_t(width & 0xFF), uint8_t(width >> 8), uint8_t(height & 0xFF),
                   uint8_t(height >> 8)};
    // The step of 7 is odd, so the byte values repeat only after 256 bytes. The 8 x 4 RGBA picture
    // has 128 bytes of texels, all different.
    for (size_t n = 0; n < size_t(width) * height * bytesPerTexel; ++n)
        bytes.push_back(uint8_t(17 + n * 7));
    // keep counts the header too: keeping 27 bytes of a 4 x 2 RGB picture leaves it one short of
    // the 28 it needs. The default cuts nothing.
    if (keep < bytes.size())
        bytes.resize(keep);
    return bytes;
}

// Runs the tests against one shared context and starts each with cleared allocation watches and no
// pending GL error.
class TextureLoaderTest : public ::testing::Test {
protected:
    // One context for the whole run, never destroyed: tearing EGL down at
    // exit unloads the driver, and the leak checker would then report the
    // driver's own bookkeeping as lost blocks of an unknown module.
    static void SetUpTestSuite()
    {
        // Test suite setup runs again when the tests are repeated in one process, and this check
        // then keeps the first context.
        if (!context)
            context = new OffscreenGL(16, 16);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // working context.
        ASSERT_TRUE(context->ok()) << context->error();
        LargestNothrowRequest = 0;
        FailNothrowRequests = false;
        // GL can hold several error flags and glGetError returns one per call, so they are drained
        // until none is left. Otherwise an error from an earlier test would fail a later check for
        // GL_NO_ERROR.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    static OffscreenGL* context;
};

OffscreenGL* TextureLoaderTest::context = nullptr;

// Asks about one mipmap level of whichever texture is bound. The -1 stays if the query writes
// nothing, while a level without an image reports a width of 0.
GLint Level(GLint level, GLenum what)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

// Level 0 as bytes, rows t = 0 first, packed without row padding.
Bytes LevelZero(int bytesPerTexel)
{
    // The size is taken from the texture and not from the file, because a picture whose sides are
    // not powers of two is rescaled on loading.
    const GLint width = Level(0, GL_TEXTURE_WIDTH);
    const GLint height = Level(0, GL_TEXTURE_HEIGHT);
    Bytes texels(size_t(width) * height * bytesPerTexel);
    // With the default alignment of 4, the six-byte rows of a 2 x 2 RGB texture would start eight
    // bytes apart, which misplaces the second row and writes past the end of the 12-byte vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, bytesPerTexel == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                  texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

// Every level from the (power-of-two) level 0 down to 1 x 1 is present.
void ExpectCompleteMipmapChain(GLint width0, GLint height0)
{
    // A failed ASSERT here leaves this helper only; the calling test carries on with its next
    // statement.
    ASSERT_EQ(Level(0, GL_TEXTURE_WIDTH), width0);
    ASSERT_EQ(Level(0, GL_TEXTURE_HEIGHT), height0);
    GLint width = width0, height = height0, level = 0;
    // Each side halves until it reaches 1 and then stays there: 8 x 4 is followed by 4 x 2, 2 x 1
    // and 1 x 1. A 1 x 1 texture skips the loop, and the check after it looks at level 1.
    while (width > 1 || height > 1) {
        ++level;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        EXPECT_EQ(Level(level, GL_TEXTURE_WIDTH), width) << "level " << level;
        EXPECT_EQ(Level(level, GL_TEXTURE_HEIGHT), height) << "level " << level;
    }
    EXPECT_EQ(Level(level + 1, GL_TEXTURE_WIDTH), 0) << "nothing after 1 x 1";
}

// One good file and what it should become. bytesPerTexel selects the loader, 4 for RGBA and 3 for
// RGB, and also the expected internal format.
struct LoadedCase {
    const char* name;
    Bytes file;
    int bytesPerTexel;
    GLint width0, height0; // level 0 as built (power-of-two sizes stay as they are)
    bool levelZeroIsFile;  // level 0 must equal the stored texels byte for byte
};

// Takes each file through writing, loading, inspection and deletion. The inspection queries the
// bound texture, so it relies on the loader leaving the new one bound.
TEST_F(TextureLoaderTest, GoodFilesBecomeCompleteTextures)
{
    Bytes trailing = Picture(4, 2, 3);
    // Seven bytes after the texels must not stop the load. The comparison with level 0 ends at the
    // last texel, so they are left out of it.
    trailing.insert(trailing.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    // The 5 x 3 and 3 x 5 pictures are expected at 4 x 4. Rescaling changes their texels, so their
    // level 0 is not compared with the file.
    const LoadedCase cases[] = {
        {"rgb_4x2", Picture(4, 2, 3), 3, 4, 2, true},
        {"rgba_1x1", Picture(1, 1, 4), 4, 1, 1, true},
        {"rgb_4x2_trailing_bytes", trailing, 3, 4, 2, true},
        {"rgba_8x4", Picture(8, 4, 4), 4, 8, 4, true},
        {"rgb_2x2_six_byte_rows", Picture(2, 2, 3), 3, 2, 2, true},
        {"rgb_5x3_npot", Picture(5, 3, 3), 3, 4, 4, false},
        {"rgba_3x5_npot", Picture(3, 5, 4), 4, 4, 4, false},
    };
    // The smallest RGB case is the format's own example: 28 bytes, 04 00 02 00.
    ASSERT_EQ(cases[0].file.size(), 28u);
    ASSERT_EQ(Bytes(cases[0].file.begin(), cases[0].file.begin() + 4), Bytes({4, 0, 2, 0}));
    ASSERT_EQ(cases[1].file.size(), 8u);
    for (const LoadedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, c.file);
        std::string problem = "untouched";
        const GLuint name =
            c.bytesPerTexel == 4 ? LoadTextureRGBA(path.c_str(), &problem) : LoadTextureRGB(path.c_str(), &problem);
        // Without a texture the checks below would describe texture 0, so a failure here ends the
        // test, including the remaining cases.
        ASSERT_NE(name, 0u) << problem;
        EXPECT_EQ(problem, "untouched") << "a good load leaves the problem alone";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), name) << "the new texture is left bound";
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the unpack alignment is put back";

        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, GL_REPEAT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, GL_REPEAT);
        EXPECT_EQ(Level(0, GL_TEXTURE_INTERNAL_FORMAT), c.bytesPerTexel == 4 ? GL_RGBA : GL_RGB);

        ExpectCompleteMipmapChain(c.width0, c.height0);
        if (c.levelZeroIsFile) {
            // glGetTexImage returns row t = 0 first: the first stored row.
            const Bytes stored(c.file.begin() + 4,
                               c.file.begin() + 4 + size_t(c.width0) * c.height0 * c.bytesPerTexel);
            EXPECT_EQ(LevelZero(c.bytesPerTexel), stored);
        }
        DeleteTexture(name);
        EXPECT_FALSE(glIsTexture(name));
    }
}

// Rows of one colour each, a different colour per row. Read as stored, the
// rescaled level 0 keeps every row uniform, with the first stored row at
// t = 0 and the last at the top; read with four-byte row padding the rows
// would be skewed and colours would run along each row.
TEST_F(TextureLoaderTest, RgbWidthsNotAMultipleOfFourLoadAsStored)
{
    const uint8_t rowColours[3][3] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}};
    // Rows of 3 and 5 RGB texels take 9 and 15 bytes. Read with four-byte alignment they would be
    // taken as 12 and 16 bytes long.
    for (uint16_t width : {uint16_t(3), uint16_t(5)}) {
        SCOPED_TRACE("width " + std::to_string(width));
        Bytes file = {uint8_t(width), 0, 3, 0};
        for (const auto& colour : rowColours)
            for (uint16_t x = 0; x < width; ++x)
                file.insert(file.end(), colour, colour + 3);
        const std::string path = WriteFile("rows_" + std::to_string(width) + ".tex", file);
        const GLuint name = LoadTextureRGB(path.c_str());
        ASSERT_NE(name, 0u);
        ExpectCompleteMipmapChain(4, 4);
        const Bytes level0 = LevelZero(3);
        // Each texel is compared with the first of its row, with a tolerance of 1 for rounding in
        // the rescale. Green of texel 1 in row 2, for example, is byte (2 * 4 + 1) * 3 + 1 = 28.
        for (int row = 0; row < 4; ++row)
            for (int x = 1; x < 4; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(level0[(row * 4 + x) * 3 + c], level0[row * 4 * 3 + c], 1)
                        << "row " << row << " texel " << x << " differs from the row's first";
        // Three stored rows become four, so the inner rows may be blends and just the outer two
        // are held to a stored colour. Byte 3 * 4 * 3 = 36 starts the top row.
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(level0[c], rowColours[0][c], 1) << "bottom row";
            EXPECT_NEAR(level0[3 * 4 * 3 + c], rowColours[2][c], 1) << "top row";
        }
        DeleteTexture(name);
    }
}

// One damaged file, the loader to try it with (4 for RGBA, 3 for RGB) and the exact text expected.
struct RefusedCase {
    const char* name;
    Bytes file;
    int bytesPerTexel;
    const char* reason; // the sentence after Could not load "<path>":
};

TEST_F(TextureLoaderTest, DamagedFilesAreRefusedWithTheReason)
{
    // The sizes needed include the header: 4 x 2 RGBA takes 4 + 32 = 36 bytes. For 32768 x 32768
    // RGBA the total is 4,294,967,300, which would wrap to 4 in 32 bits and let the 12-byte file
    // pass as long enough.
    const RefusedCase cases[] = {
        {"empty", {}, 3, "the file is 0 bytes, too short to hold the 4-byte header."},
        {"header_3_bytes", {4, 0, 2}, 3, "the file is 3 bytes, too short to hold the 4-byte header."},
        {"header_1_byte", {4}, 4, "the file is 1 byte, too short to hold the 4-byte header."},
        {"texels_one_short", Picture(4, 2, 3, 27), 3,
         "the file is 27 bytes but a 4 x 2 RGB picture needs 28."},
        {"rgba_read_as_rgba_short", Picture(4, 2, 3), 4,
         "the file is 28 bytes but a 4 x 2 RGBA picture needs 36."},
        {"zero_width", {0, 0, 2, 0, 1, 2, 3}, 3,
         "the header says the picture is 0 x 2, but width and height must both be at least 1."},
        {"zero_height", {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4,
         "the header says the picture is 2 x 0, but width and height must both be at least 1."},
        {"width_32768_one_row", {0x00, 0x80, 0x01, 0x00, 1, 2, 3, 4, 5, 6}, 3,
         "the file is 10 bytes but a 32768 x 1 RGB picture needs 98,308."},
        // 00 80 is 32768, not negative: this header asks for 4 GiB.
        {"width_32768", {0x00, 0x80, 0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}, 4,
         "the file is 12 bytes but a 32768 x 32768 RGBA picture needs 4,294,967,300."},
        {"width_65535", {0xFF, 0xFF, 0x40, 0x00, 1, 2, 3}, 3,
         "the file is 7 bytes but a 65535 x 64 RGB picture needs 12,582,724."},
        // Photos copied in under a picture's name, told by their signatures.
        {"png_in_place", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}, 4,
         "the file is a PNG picture, not one in the card's own format: convert it with card-tex from-png."},
        {"jpeg_in_place", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}, 3,
         "the file is a JPEG picture, not one in the card's own format: convert it with card-tex from-png."},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, c.file);
        // A texture of the test's own is bound first, so that a loader which binds something else,
        // or resets the binding to 0, is noticed.
        GLuint probe = 0;
        glGenTextures(1, &probe);
        glBindTexture(GL_TEXTURE_2D, probe);
        // Cleared for each case, because the variable keeps a maximum and would carry a request
        // over from the case before.
        LargestNothrowRequest = 0;
        std::string problem;
        const GLuint name = c.bytesPerTexel == 4 ? LoadTextureRGBA(path.c_str(), &problem)
                                                 : LoadTextureRGB(path.c_str(), &problem);
        EXPECT_EQ(name, 0u);
        EXPECT_EQ(problem, "Could not load \"" + path + "\": " + c.reason);
        EXPECT_EQ(LargestNothrowRequest, 0u) << "nothing is allocated for a refused file";
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), probe) << "no texture was bound";
        EXPECT_FALSE(glIsTexture(probe + 1)) << "no texture was made";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glDeleteTextures(1, &probe);
        // The problem argument may be left out.
        EXPECT_EQ(c.bytesPerTexel == 4 ? LoadTextureRGBA(path.c_str()) : LoadTextureRGB(path.c_str()), 0u);
    }
}

// TestDirectory creates the folder, so the file is the one part of the path that does not exist.
TEST_F(TextureLoaderTest, MissingFileIsRefused)
{
    const std::string missing = (TestDirectory() / "Star9.tex").string();
    std::string problem;
    EXPECT_EQ(LoadTextureRGB(missing.c_str(), &problem), 0u);
    EXPECT_EQ(problem, "Could not load \"" + missing + "\": the file is missing.");
}

// Names that are not files are refused by what they are, without waiting
// for a writer on a named pipe and without reading a device.
TEST_F(TextureLoaderTest, NamesThatAreNotFilesAreRefusedByKind)
{
    const std::filesystem::path dir = TestDirectory();
    const std::string pipe = (dir / "pipe.tex").string(), null = (dir / "null.tex").string(),
                      zero = (dir / "zero.texa").string(), block = (dir / "disk.tex").string(),
                      sock = (dir / "sock.tex").string(), link = (dir / "link.tex").string();
    // mkfifo, mknod, bind and create_symlink all fail on a name that already exists, so leftovers
    // of an earlier run are removed first.
    for (const std::string& path : {pipe, null, zero, block, sock, link})
        std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "the tests run as root";
    // Reading this device never reaches an end of file, so a loader that tried to read it to the
    // end would not come back.
    ASSERT_EQ(mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    ASSERT_EQ(mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
    // The link leads to the pipe, and the table expects it to be reported as what it points to,
    // not as a link.
    std::filesystem::create_symlink(pipe, link);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero,
    // which the zeroed address already holds.
    ASSERT_LT(sock.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, sock.c_str(), sock.size());
    // Binding is what creates the socket's name in the folder; no connection is needed for the
    // test.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        int bytesPerTexel;
        const char* kind;
    } cases[] = {
        {pipe, 3, "a named pipe"},         {link, 3, "a named pipe"},
        {null, 3, "a character device"},   {zero, 4, "a character device"},
        {block, 3, "a block device"},      {sock, 3, "a socket"},
        {dir.string(), 4, "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LargestNothrowRequest = 0;
        // The load runs on a second thread so that a blocked open can be timed. A GL context is
        // current per thread and none is made current on this one, so the refusal has to come
        // before any use of GL.
        auto load = std::async(std::launch::async, [&] {
            std::string problem;
            const GLuint name = c.bytesPerTexel == 4 ? LoadTextureRGBA(c.path.c_str(), &problem)
                                                     : LoadTextureRGB(c.path.c_str(), &problem);
            return std::make_pair(name, problem);
        });
        // The future from std::async waits for its task when destroyed. A load still stuck on the
        // pipe would therefore hang the return made by FAIL, which is why the pipe is given a
        // writer first.
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the stuck open go on (a writer frees it) and fail.
            std::FILE* writer = std::fopen(pipe.c_str(), "wb");
            if (writer)
                std::fclose(writer);
            FAIL() << "the load waited on " << c.path;
        }
        // get() also orders the other thread's writes before this point, so LargestNothrowRequest
        // can be read below without a lock.
        const auto [name, problem] = load.get();
        EXPECT_EQ(name, 0u);
        EXPECT_EQ(problem, "Could not load \"" + c.path + "\": it is " + c.kind + ", not a file.");
        EXPECT_EQ(LargestNothrowRequest, 0u);
    }
    close(listener);
}

// Pictures are measured against the context's own largest texture before
// anything is allocated: a sparse file that really is as long as its
// 65535 x 65535 header asks (17 GB, nearly all holes) is refused at once.
TEST_F(TextureLoaderTest, PicturesLargerThanTheContextHoldsAreRefusedBeforeAllocating)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    // A header side holds at most 65535, so the limit must be lower for largest + 1 to fit. With a
    // limit of 65535 the cast below would wrap to 0 and test a different refusal.
    ASSERT_LT(largest, 65535);
    std::printf("GL_MAX_TEXTURE_SIZE here: %d\n", largest);
    const std::string side = std::to_string(largest);

    const std::string giant = WriteFile("giant.texa", {0xFF, 0xFF, 0xFF, 0xFF});
    // Lengthens the file without writing texels. The 64-bit factor keeps 65535 * 65535 * 4 from
    // overflowing. As the length now matches the header, the file cannot be refused for being too
    // short.
    std::filesystem::resize_file(giant, 4 + uint64_t(65535) * 65535 * 4);
    // Each of these two is one texel too large in one direction, so width and height are tested
    // separately.
    const std::string wide = WriteFile("wide.tex", Picture(uint16_t(largest + 1), 1, 3));
    const std::string tall = WriteFile("tall.texa", Picture(1, uint16_t(largest + 1), 4));
    const struct {
        std::string path;
        int bytesPerTexel;
        std::string size;
    } cases[] = {
        {giant, 4, "65535 x 65535"},
        {wide, 3, std::to_string(largest + 1) + " x 1"},
        {tall, 4, "1 x " + std::to_string(largest + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LargestNothrowRequest = 0;
        std::string problem;
        const GLuint name = c.bytesPerTexel == 4 ? LoadTextureRGBA(c.path.c_str(), &problem)
                                                 : LoadTextureRGB(c.path.c_str(), &problem);
        EXPECT_EQ(name, 0u);
        EXPECT_EQ(problem, "Could not load \"" + c.path + "\": the picture is " + c.size +
                               ", larger than the " + side + " x " + side + " that OpenGL can hold.");
        EXPECT_EQ(LargestNothrowRequest, 0u) << "refused before allocating";
    }
    // Removed straight away because of its 17 GB nominal length; the other files stay in the
    // folder.
    std::filesystem::remove(giant);

    // Exactly the largest side still loads.
    const std::string edge = WriteFile("edge.tex", Picture(uint16_t(largest), 1, 3));
    const GLuint name = LoadTextureRGB(edge.c_str());
    EXPECT_NE(name, 0u);
    DeleteTexture(name);
}

TEST_F(TextureLoaderTest, FailedAllocationIsRefused)
{
    const std::string path = WriteFile("good.tex", Picture(4, 2, 3));
    // Requests fail only for the duration of the load. The flag is cleared before the checks so
    // that later nothrow allocations work again.
    FailNothrowRequests = true;
    std::string problem;
    const GLuint name = LoadTextureRGB(path.c_str(), &problem);
    FailNothrowRequests = false;
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(problem, "Could not load \"" + path +
                           "\": there is not enough memory for a 4 x 2 RGB picture (24 bytes).");
    // 4 * 2 * 3 = 24, so the header's 4 bytes are not part of the block.
    EXPECT_EQ(LargestNothrowRequest, 24u) << "exactly the texel block is asked for";
}

// The two pictures differ in width, 2 and 4, so the level 0 width confirms which texture is bound.
// The second load leaves its own texture bound, so binding the first has to make a real change.
TEST_F(TextureLoaderTest, BindAndDeleteWorkByName)
{
    const std::string a = WriteFile("a.texa", Picture(2, 2, 4));
    const std::string b = WriteFile("b.tex", Picture(4, 4, 3));
    const GLuint first = LoadTextureRGBA(a.c_str());
    const GLuint second = LoadTextureRGB(b.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(first, second);
    GLint bound = 0;
    BindTexture(first);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), first);
    EXPECT_EQ(Level(0, GL_TEXTURE_WIDTH), 2);
    BindTexture(second);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), second);
    EXPECT_EQ(Level(0, GL_TEXTURE_WIDTH), 4);
    // The second texture is bound at this point, so this also shows that deletion goes by name and
    // not by binding.
    DeleteTexture(first);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(second));
    DeleteTexture(second);
    EXPECT_FALSE(glIsTexture(second));
}

} // namespace
