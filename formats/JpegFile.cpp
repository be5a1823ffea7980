// libjpeg reports errors through error_exit, which here jumps back to the
// function that set the jump point. Every call into libjpeg happens in such
// a function, and those hold no object with a destructor across the calls.
#include "JpegFile.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h> // after <cstdio>: it uses FILE
#include <jerror.h>

#include "RegularFile.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg warns about damaged data (a cut file, a broken scan) and decodes
// around it, grey where data is missing: such a picture is refused, as a
// damaged PNG is. Only warnings about the file's labels, which do not
// change its texels, pass.
extern "C" void OnJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    const int code = info->err->msg_code;
    if (code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC)
        return;
    OnJpegError(info);
}

// More scans than this (a real photo has at most a few dozen) are refused:
// each scan passes over the whole picture again.
extern "C" void OnJpegProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= int(JpegMaxScans))
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, sizeof errors->message,
                  "it has more than %u scans, more than a photo ever needs", JpegMaxScans);
    std::longjmp(errors->jump, 1);
}

// What libjpeg keeps for a progressive picture: every component's
// coefficients, 64 of two bytes per 8 x 8 block, at the file's full size
// whatever the scale it is decoded at.
uint64_t ProgressiveBufferBytes(const jpeg_decompress_struct& info)
{
    uint64_t bytes = 0;
    for (int n = 0; n < info.num_components; ++n) {
        const jpeg_component_info& c = info.comp_info[n];
        const uint64_t across = (uint64_t(c.width_in_blocks) + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const uint64_t down = (uint64_t(c.height_in_blocks) + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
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

} // namespace

struct JpegReader::State {
    std::string path;
    jpeg_decompress_struct info;
    ErrorManager errors;
    std::FILE* file = nullptr;
    jpeg_progress_mgr progress {};
    bool created = false;
    bool started = false;
    bool cmyk = false;
    int orientation = 1;
    uint32_t storedWidth = 0, storedHeight = 0;   // the file's own size
    uint32_t decodedWidth = 0, decodedHeight = 0; // as stored, after reduction
    uint32_t width = 0, height = 0;               // upright, after reduction
    uint32_t nextRow = 0;
    std::vector<uint8_t> row;   // one stored row, for a mirrored photo
    std::vector<uint8_t> whole; // the upright picture, for a turned photo
};

namespace {

// Header, markers and the decoded size. False with errors.message set.
bool ReadHeader(JpegReader::State& s, uint32_t reduceTo)
{
    if (setjmp(s.errors.jump))
        return false;
    s.info.err = jpeg_std_error(&s.errors.base);
    s.errors.base.error_exit = OnJpegError;
    s.errors.base.emit_message = OnJpegMessage;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.progress.progress_monitor = OnJpegProgress;
    s.info.progress = &s.progress;
    jpeg_stdio_src(&s.info, s.file);
    jpeg_save_markers(&s.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&s.info, TRUE);
    for (jpeg_saved_marker_ptr marker = s.info.marker_list; marker && s.orientation == 1; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1)
            s.orientation = ExifOrientation(marker->data, marker->data_length);
    s.storedWidth = s.info.image_width;
    s.storedHeight = s.info.image_height;
    s.cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
    if (s.cmyk)
        return true;
    if (s.info.progressive_mode && ProgressiveBufferBytes(s.info) > JpegMaxProgressiveBytes) {
        std::snprintf(s.errors.message, sizeof s.errors.message,
                      "it is a progressive JPEG of %u x %u, which would take %llu MB to decode, more than "
                      "the %llu MB allowed; save it as a baseline (not progressive) JPEG or as a PNG",
                      unsigned(s.storedWidth), unsigned(s.storedHeight),
                      (unsigned long long)((ProgressiveBufferBytes(s.info) + 999999) / 1000000),
                      (unsigned long long)(JpegMaxProgressiveBytes / 1000000));
        return false;
    }
    s.info.out_color_space = JCS_EXT_RGBA;
    const uint32_t smaller = std::min(s.storedWidth, s.storedHeight);
    unsigned denominator = 1;
    while (reduceTo != 0 && denominator < 8 && smaller / (denominator * 2) >= reduceTo)
        denominator *= 2;
    s.info.scale_num = 1;
    s.info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&s.info);
    s.decodedWidth = s.info.output_width;
    s.decodedHeight = s.info.output_height;
    return true;
}

bool StartDecoding(JpegReader::State& s)
{
    if (setjmp(s.errors.jump))
        return false;
    jpeg_start_decompress(&s.info);
    return true;
}

// The next stored row into decodedWidth * 4 bytes.
bool ReadStoredRow(JpegReader::State& s, uint8_t* rgba)
{
    if (setjmp(s.errors.jump))
        return false;
    JSAMPROW row = rgba;
    if (jpeg_read_scanlines(&s.info, &row, 1) == 1)
        return true;
    std::snprintf(s.errors.message, sizeof s.errors.message, "the picture ends before its last row");
    return false;
}

// Where stored texel (sx, sy) of a sw x sh picture shows upright.
void UprightTexel(int orientation, uint32_t sx, uint32_t sy, uint32_t sw, uint32_t sh, uint32_t& x,
                  uint32_t& y)
{
    switch (orientation) {
    case 2: x = sw - 1 - sx; y = sy; break;
    case 3: x = sw - 1 - sx; y = sh - 1 - sy; break;
    case 4: x = sx; y = sh - 1 - sy; break;
    case 5: x = sy; y = sx; break;
    case 6: x = sh - 1 - sy; y = sx; break;
    case 7: x = sh - 1 - sy; y = sw - 1 - sx; break;
    case 8: x = sy; y = sw - 1 - sx; break;
    default: x = sx; y = sy; break;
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
    if (ifd > length || length - ifd < 2)
        return 1;
    const uint32_t entries = Read16(tiff + ifd, little);
    for (uint32_t n = 0; n < entries; ++n) {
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

JpegReader::JpegReader() = default;

JpegReader::~JpegReader()
{
    if (state_) {
        if (state_->created)
            jpeg_destroy_decompress(&state_->info);
        if (state_->file)
            std::fclose(state_->file);
    }
}

bool JpegReader::Open(const char* path, uint32_t reduceTo, std::string* problem)
{
    state_.reset(new State);
    State& s = *state_;
    s.path = path;
    auto fail = [&](const std::string& reason) {
        if (problem)
            *problem = "Could not read \"" + s.path + "\": " + reason + ".";
        return false;
    };
    const ReadableFile opened = OpenReadableFile(path);
    if (!opened.file)
        return fail(opened.kind ? std::string("it is ") + opened.kind + ", not a file"
                                : std::string(std::strerror(opened.error)));
    s.file = opened.file;
    uint8_t start[3] = {};
    if (std::fread(start, 1, 3, s.file) != 3 || !LooksLikeJpeg(start, 3))
        return fail("it is not a JPEG file");
    std::rewind(s.file);
    if (!ReadHeader(s, reduceTo))
        return fail(s.errors.message);
    if (s.cmyk)
        return fail("it is a CMYK JPEG, which is not supported; save it as RGB");
    const bool turned = s.orientation >= 5;
    s.width = turned ? s.decodedHeight : s.decodedWidth;
    s.height = turned ? s.decodedWidth : s.decodedHeight;
    return true;
}

uint32_t JpegReader::Width() const
{
    return state_ ? state_->width : 0;
}

uint32_t JpegReader::Height() const
{
    return state_ ? state_->height : 0;
}

uint32_t JpegReader::StoredWidth() const
{
    return state_ ? state_->storedWidth : 0;
}

uint32_t JpegReader::StoredHeight() const
{
    return state_ ? state_->storedHeight : 0;
}

int JpegReader::Orientation() const
{
    return state_ ? state_->orientation : 1;
}

bool JpegReader::NextRow(uint8_t* rgba, std::string* problem)
{
    State& s = *state_;
    auto fail = [&](const std::string& reason) {
        if (problem)
            *problem = "Could not read \"" + s.path + "\": " + reason + ".";
        return false;
    };
    if (s.nextRow >= s.height)
        return fail("there are no more rows");
    const size_t rowBytes = size_t(s.width) * 4;
    const bool streamed = s.orientation <= 2;
    if (!s.started) {
        const uint64_t wholeBytes = uint64_t(s.decodedWidth) * s.decodedHeight * 4;
        try {
            if (s.orientation == 2)
                s.row.resize(rowBytes);
            if (!streamed) {
                if (wholeBytes > SIZE_MAX)
                    throw std::bad_alloc();
                s.whole.resize(size_t(wholeBytes));
                s.row.resize(size_t(s.decodedWidth) * 4);
            }
        } catch (const std::bad_alloc&) {
            return fail("there is not enough memory for a turned " + std::to_string(s.width) + " x " +
                        std::to_string(s.height) + " photo");
        }
        if (!StartDecoding(s))
            return fail(s.errors.message);
        s.started = true;
        for (uint32_t sy = 0; !streamed && sy < s.decodedHeight; ++sy) {
            if (!ReadStoredRow(s, s.row.data()))
                return fail(s.errors.message);
            for (uint32_t sx = 0; sx < s.decodedWidth; ++sx) {
                uint32_t x = 0, y = 0;
                UprightTexel(s.orientation, sx, sy, s.decodedWidth, s.decodedHeight, x, y);
                std::memcpy(&s.whole[(size_t(y) * s.width + x) * 4], &s.row[size_t(sx) * 4], 4);
            }
        }
    }
    if (s.orientation == 1) {
        if (!ReadStoredRow(s, rgba))
            return fail(s.errors.message);
    } else if (s.orientation == 2) {
        if (!ReadStoredRow(s, s.row.data()))
            return fail(s.errors.message);
        for (uint32_t x = 0; x < s.width; ++x)
            std::memcpy(&rgba[size_t(x) * 4], &s.row[size_t(s.width - 1 - x) * 4], 4);
    } else {
        std::memcpy(rgba, &s.whole[size_t(s.nextRow) * rowBytes], rowBytes);
    }
    if (++s.nextRow == s.height)
        std::vector<uint8_t>().swap(s.whole);
    return true;
}
