// libjpeg reports errors through error_exit, which here jumps back to the
// function that set the jump point; those functions hold no object with a
// destructor across libjpeg calls.
#include "JpegFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include <jpeglib.h>

#include "RegularFile.h"

namespace {

// The base must stay the first member: libjpeg hands back only a pointer to it, and the handlers
// cast that to ErrorManager to reach the jump point and the message.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The text is formatted before the jump, into memory
// that outlives the abandoned calls, so the function that set the jump point can return false and
// leave the reason for its caller.
extern "C" void OnJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

extern "C" void OnJpegMessage(j_common_ptr, int)
{
}

uint32_t Read16(const uint8_t* p, bool little)
{
    return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : uint32_t(p[0]) << 8 | p[1];
}

uint32_t Read32(const uint8_t* p, bool little)
{
    return little ? Read16(p, true) | Read16(p + 2, true) << 16
                  : Read16(p, false) << 16 | Read16(p + 2, false);
}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager errors;
    std::FILE* file = nullptr;
    bool created = false;
};

// Header and markers. False with errors.message set.
bool ReadHeader(Decoder& d)
{
    if (setjmp(d.errors.jump))
        return false;
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = OnJpegError;
    d.errors.base.emit_message = OnJpegMessage;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, d.file);
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool Decode(Decoder& d, uint8_t* pixels, size_t rowBytes)
{
    if (setjmp(d.errors.jump))
        return false;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + size_t(d.info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// The texel of the stored picture (sw x sh) that shows at (x, y) upright.
std::pair<uint32_t, uint32_t> StoredTexel(int orientation, uint32_t x, uint32_t y, uint32_t sw,
                                          uint32_t sh)
{
    switch (orientation) {
    case 2: return {sw - 1 - x, y};
    case 3: return {sw - 1 - x, sh - 1 - y};
    case 4: return {x, sh - 1 - y};
    case 5: return {y, x};
    case 6: return {y, sh - 1 - x};
    case 7: return {sw - 1 - y, sh - 1 - x};
    case 8: return {sw - 1 - y, x};
    default: return {x, y};
    }
}

} // namespace

bool LooksLikeJpeg(const uint8_t* bytes, size_t count)
{
    return count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

int ExifOrientation(const uint8_t* app1, size_t size)
{
    static const uint8_t Signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Six signature bytes and the eight of the TIFF header must be there before any is read. Other
    // APP1 content, such as XMP, fails the comparison and counts as upright.
    if (size < 6 + 8 || std::memcmp(app1, Signature, 6) != 0)
        return 1;
    const uint8_t* tiff = app1 + 6;
    const size_t length = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    if (Read16(tiff + 2, little) != 42)
        return 1;
    const uint32_t ifd = Read32(tiff + 4, little);
    // Offsets count from the TIFF header, not from the marker's start. The first test keeps length
    // - ifd from wrapping below zero in the second.
    if (ifd > length || length - ifd < 2)
        return 1;
    const uint32_t entries = Read16(tiff + ifd, little);
    for (uint32_t n = 0; n < entries; ++n) {
        // Computed in 64 bits so that a huge offset cannot wrap round and pass the bounds test.
        // Each entry is 12 bytes, after the two-byte count.
        const uint64_t at = uint64_t(ifd) + 2 + uint64_t(n) * 12;
        if (at + 12 > length)
            return 1;
        const uint8_t* entry = tiff + at;
        if (Read16(entry, little) != 0x0112)
            continue;
        // SHORT, one value, held in the first two bytes of the value field.
        if (Read16(entry + 2, little) != 3 || Read32(entry + 4, little) != 1)
            return 1;
        const uint32_t value = Read16(entry + 8, little);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

bool ReadJpeg(const char* path, RgbaImage& image, std::string* problem, uint32_t reduceTo,
              uint64_t largestTexels, JpegSize* stored)
{
    image = RgbaImage();
    const std::string prefix = std::string("Could not read \"") + path + "\": ";
    auto fail = [&](const std::string& reason) {
        if (problem)
            *problem = prefix + reason + ".";
        return false;
    };
    const ReadableFile opened = OpenReadableFile(path);
    if (!opened.file)
        return fail(opened.kind ? std::string("it is ") + opened.kind + ", not a file"
                                : std::string(std::strerror(opened.error)));
    struct Closer {
        Decoder decoder;
        ~Closer()
        {
            if (decoder.created)
                jpeg_destroy_decompress(&decoder.info);
            if (decoder.file)
                std::fclose(decoder.file);
        }
    } owner;
    Decoder& d = owner.decoder;
    d.file = opened.file;
    uint8_t start[3] = {};
    if (std::fread(start, 1, 3, d.file) != 3 || !LooksLikeJpeg(start, 3))
        return fail("it is not a JPEG file");
    std::rewind(d.file);
    if (!ReadHeader(d))
        return fail(d.errors.message);

    int orientation = 1;
    for (jpeg_saved_marker_ptr marker = d.info.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && (orientation = ExifOrientation(marker->data, marker->data_length)) != 1)
            break;
    if (stored) {
        stored->width = d.info.image_width;
        stored->height = d.info.image_height;
        stored->orientation = orientation;
    }
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return fail("it is a CMYK JPEG, which is not supported; save it as RGB");

    d.info.out_color_space = JCS_EXT_RGBA;
    const uint32_t smaller = std::min(d.info.image_width, d.info.image_height);
    unsigned denominator = 1;
    while (reduceTo != 0 && denominator < 8 && smaller / (denominator * 2) >= reduceTo)
        denominator *= 2;
    d.info.scale_num = 1;
    d.info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&d.info);
    const uint32_t width = d.info.output_width, height = d.info.output_height;
    const uint64_t texels = uint64_t(width) * height;
    if (largestTexels != 0 && texels > largestTexels)
        return fail("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                    ", too large to decode here");

    std::vector<uint8_t> pixels;
    try {
        if (texels * 4 > SIZE_MAX)
            throw std::bad_alloc();
        pixels.resize(size_t(texels) * 4);
        if (orientation != 1)
            image.rgba.resize(pixels.size());
    } catch (const std::bad_alloc&) {
        return fail("there is not enough memory for a " + std::to_string(width) + " x " +
                    std::to_string(height) + " picture");
    }
    if (!Decode(d, pixels.data(), size_t(width) * 4))
        return fail(d.errors.message);

    const bool turned = orientation >= 5;
    image.width = turned ? height : width;
    image.height = turned ? width : height;
    if (orientation == 1) {
        image.rgba = std::move(pixels);
        return true;
    }
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const auto [sx, sy] = StoredTexel(orientation, x, y, width, height);
            std::memcpy(&image.rgba[(size_t(y) * image.width + x) * 4],
                        &pixels[(size_t(sy) * width + sx) * 4], 4);
        }
    return true;
}
