// PNG through libpng with explicit settings, so the bytes depend only on the
// pixels; libpng reports errors by longjmp, kept inside each function.
#include "FrameImage.h"

#include <GL/gl.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

RgbImage ReadColourBuffer(int32_t width, int32_t height)
{
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    std::vector<uint8_t> upsideDown(image.pixels.size());
    // Tightly packed rows; a pack setting does not touch what is drawn.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, upsideDown.data());
    const size_t row = size_t(width) * 3;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&image.pixels[size_t(y) * row], &upsideDown[size_t(height - 1 - y) * row], row);
    return image;
}

RgbImage ScaleDown(const RgbImage& source, int32_t width, int32_t height)
{
    RgbImage target;
    target.width = width;
    target.height = height;
    target.pixels.resize(size_t(width) * size_t(height) * 3);
    for (int32_t ty = 0; ty < height; ++ty) {
        const int64_t y0 = int64_t(ty) * source.height / height;
        int64_t y1 = int64_t(ty + 1) * source.height / height;
        if (y1 <= y0)
            y1 = y0 + 1;
        for (int32_t tx = 0; tx < width; ++tx) {
            const int64_t x0 = int64_t(tx) * source.width / width;
            int64_t x1 = int64_t(tx + 1) * source.width / width;
            if (x1 <= x0)
                x1 = x0 + 1;
            uint64_t sum[3] = {0, 0, 0};
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x) {
                    const uint8_t* p = source.Pixel(int32_t(x), int32_t(y));
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            const uint64_t count = uint64_t((y1 - y0) * (x1 - x0));
            uint8_t* out = &target.pixels[(size_t(ty) * size_t(width) + size_t(tx)) * 3];
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((sum[c] + count / 2) / count);
        }
    }
    return target;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& problem)
{
    FileHandle file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        problem = "cannot write " + path + ": out of memory";
        return false;
    }
    std::vector<png_bytep> rows(size_t(image.height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        problem = "cannot write " + path + ": the PNG encoder failed";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    for (int32_t y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.Pixel(0, y));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& problem)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        problem = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        problem = "cannot read " + path + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = "cannot read " + path + ": not a readable PNG";
        return false;
    }
    png_init_io(png, file.get());
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND, nullptr);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        problem = "cannot read " + path + ": not an RGB picture";
        return false;
    }
    png_bytepp rows = png_get_rows(png, info);
    image.width = int32_t(width);
    image.height = int32_t(height);
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    for (png_uint_32 y = 0; y < height; ++y)
        for (png_uint_32 x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.pixels[(size_t(y) * width + x) * 3 + size_t(c)] = rows[y][size_t(x) * size_t(channels) + size_t(c)];
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
