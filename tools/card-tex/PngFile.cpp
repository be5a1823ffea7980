// libpng's simplified interface reports errors through the image record
// instead of longjmp, which keeps this code free of setjmp.
#include "PngFile.h"

#include <png.h>

#include "SafeOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReadPng(const char* path, RgbaImage& image, std::string* problem)
{
    const std::string prefix = std::string("Could not read \"") + path + "\": ";
    std::FILE* probe = std::fopen(path, "rb");
    if (!probe) {
        if (problem)
            *problem = prefix + std::strerror(errno) + ".";
        return false;
    }
    unsigned char signature[8] = {};
    const size_t got = std::fread(signature, 1, sizeof signature, probe);
    std::fclose(probe);
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        if (problem)
            *problem = prefix + "it is not a PNG file.";
        return false;
    }

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        if (problem)
            *problem = prefix + png.message + ".";
        return false;
    }
    // 16-bit files are most often plain sRGB pictures saved at a higher
    // depth; reading them as linear light would darken every mid tone.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    png.format = PNG_FORMAT_RGBA;
    const uint64_t bytes = uint64_t(png.width) * png.height * 4;
    if (png.width == 0 || png.height == 0 || bytes > (uint64_t(1) << 32)) {
        png_image_free(&png);
        if (problem)
            *problem = prefix + "the picture is too large.";
        return false;
    }
    image.width = png.width;
    image.height = png.height;
    image.rgba.assign(static_cast<size_t>(bytes), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        if (problem)
            *problem = prefix + png.message + ".";
        png_image_free(&png);
        image = RgbaImage();
        return false;
    }
    return true;
}

bool WritePng(const char* path, uint32_t width, uint32_t height, int channels,
              const uint8_t* rows, std::string* problem)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;

    SafeOutput output;
    if (!output.Open(path, problem))
        return false;
    if (!png_image_write_to_stdio(&png, output.File(), 0, rows, 0, nullptr)) {
        const std::string reason = png.message[0] ? png.message : "the write failed";
        output.Abort();
        if (problem)
            *problem = std::string("Could not write \"") + path + "\": " + reason + ".";
        return false;
    }
    return output.Commit(problem);
}
