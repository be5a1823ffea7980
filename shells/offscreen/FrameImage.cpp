// Frames as pictures: the colour buffer read back upright, scaled down, and
// stored through the picture tool's PNG code, whose bytes depend only on the
// pixels, or as a JPEG through libjpeg (a page's small still picture).
#include "FrameImage.h"

#include <GL/gl.h>
#include <jpeglib.h>

#include "PngFile.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

RgbImage ReadColourBuffer(int32_t width, int32_t height)
{
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    // Tightly packed rows; a pack setting does not touch what is drawn.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    // OpenGL's rows run bottom up; turned upright in place, a row at a time,
    // so a large frame is held once.
    const size_t row = size_t(width) * 3;
    std::vector<uint8_t> spare(row);
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &image.pixels[size_t(top) * row];
        uint8_t* b = &image.pixels[size_t(bottom) * row];
        std::memcpy(spare.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, spare.data(), row);
    }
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

namespace {

// libjpeg reports an error through error_exit, which jumps back here.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Compresses into `file`; false with libjpeg's message.
bool CompressJpeg(std::FILE* file, const RgbImage& image, int quality, std::string& problem)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    if (setjmp(errors.jump)) {
        problem = errors.message;
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Pixel(0, int32_t(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool WriteJpeg(const std::string& path, const RgbImage& image, int quality, std::string& problem)
{
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) {
        problem = path + " cannot be written: " + std::strerror(errno);
        return false;
    }
    bool written = CompressJpeg(file, image, quality, problem);
    if (std::fclose(file) != 0 && written) {
        problem = path + " cannot be written: " + std::strerror(errno);
        written = false;
    }
    if (written && std::rename(part.c_str(), path.c_str()) != 0) {
        problem = path + " cannot be put in place: " + std::strerror(errno);
        written = false;
    }
    if (!written) {
        std::remove(part.c_str());
        if (problem.find(path) == std::string::npos)
            problem = path + ": " + problem;
    }
    return written;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& problem)
{
    return WritePng(path.c_str(), uint32_t(image.width), uint32_t(image.height), 3, image.pixels.data(), &problem);
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& problem)
{
    RgbaImage rgba;
    if (!ReadPng(path.c_str(), rgba, &problem))
        return false;
    image.width = int32_t(rgba.width);
    image.height = int32_t(rgba.height);
    image.pixels.resize(size_t(rgba.width) * size_t(rgba.height) * 3);
    for (size_t i = 0, n = size_t(rgba.width) * size_t(rgba.height); i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            image.pixels[i * 3 + c] = rgba.rgba[i * 4 + c];
    return true;
}
