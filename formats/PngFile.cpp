// libpng reports errors by longjmp. Every call into it happens in a function
// that sets the jump point first and holds no object with a destructor of
// its own across the calls; the message is kept in the reader's state.
#include "PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

#include "RegularFile.h"
#include "SafeOutput.h"

struct PngReader::State {
    std::string path;
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[200] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    uint32_t nextRow = 0;
    std::vector<uint8_t> whole; // an interlaced picture, once assembled
};

namespace {

std::string ReadPrefix(const std::string& path)
{
    return "Could not read \"" + path + "\": ";
}

void Tell(std::string* problem, std::string sentence)
{
    if (problem)
        *problem = std::move(sentence);
}

extern "C" void OnPngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngReader::State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "damaged file");
    png_longjmp(png, 1);
}

extern "C" void OnPngWarning(png_structp, png_const_charp)
{
}

// The header, and the conversions that turn every kind of PNG into 8-bit
// RGBA. False with state.message set when libpng gave up.
bool ReadHeader(PngReader::State& state)
{
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, state.file);
    // The size check is ours (the card's limits are far below libpng's).
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // A chunk's header may claim gigabytes, and this libpng allocates what a
    // text chunk claims before it reads a byte of it (its chunk limit only
    // bounds what is decompressed). The picture needs only the header, the
    // palette, the transparency and the texels (which are streamed), so
    // every other chunk is skipped unread, whatever it claims; the limits
    // stay as a second guard.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, PngMaxChunkBytes);
    png_set_chunk_cache_max(png, PngMaxChunks);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth == 16)
        png_set_scale_16(png);
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    state.interlaced = interlace != PNG_INTERLACE_NONE;
    if (state.interlaced)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8) {
        std::snprintf(state.message, sizeof state.message, "unsupported kind of PNG");
        return false;
    }
    state.width = width;
    state.height = height;
    return true;
}

bool ReadOneRow(PngReader::State& state, uint8_t* row)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_read_row(state.png, row, nullptr);
    return true;
}

bool ReadAllPasses(PngReader::State& state, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_read_image(state.png, rows);
    return true;
}

} // namespace

PngReader::PngReader() = default;

PngReader::~PngReader()
{
    if (state_) {
        if (state_->png)
            png_destroy_read_struct(&state_->png, &state_->info, nullptr);
        if (state_->file)
            std::fclose(state_->file);
    }
}

bool LooksLikePng(const uint8_t* bytes, size_t count)
{
    return count >= 8 && png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) == 0;
}

bool PngReader::Open(const char* path, std::string* problem)
{
    state_.reset(new State);
    State& state = *state_;
    state.path = path;
    const std::string prefix = ReadPrefix(path);
    const ReadableFile opened = OpenReadableFile(path);
    if (!opened.file) {
        Tell(problem, prefix + (opened.kind ? std::string("it is ") + opened.kind + ", not a file"
                                            : std::string(std::strerror(opened.error))) + ".");
        return false;
    }
    state.file = opened.file;
    uint8_t signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, state.file) != sizeof signature ||
        !LooksLikePng(signature, sizeof signature)) {
        Tell(problem, prefix + "it is not a PNG file.");
        return false;
    }
    std::rewind(state.file);
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    state.info = state.png ? png_create_info_struct(state.png) : nullptr;
    if (!state.info) {
        Tell(problem, prefix + "there is not enough memory to read it.");
        return false;
    }
    if (!ReadHeader(state)) {
        Tell(problem, prefix + state.message + ".");
        return false;
    }
    return true;
}

uint32_t PngReader::Width() const
{
    return state_ ? state_->width : 0;
}

uint32_t PngReader::Height() const
{
    return state_ ? state_->height : 0;
}

bool PngReader::Interlaced() const
{
    return state_ && state_->interlaced;
}

bool PngReader::NextRow(uint8_t* rgba, std::string* problem)
{
    State& state = *state_;
    const std::string prefix = ReadPrefix(state.path);
    if (state.nextRow >= state.height) {
        Tell(problem, prefix + "there are no more rows.");
        return false;
    }
    const size_t rowBytes = size_t(state.width) * 4;
    if (!state.interlaced) {
        if (!ReadOneRow(state, rgba)) {
            Tell(problem, prefix + state.message + ".");
            return false;
        }
        ++state.nextRow;
        return true;
    }
    if (state.nextRow == 0) {
        const uint64_t bytes = uint64_t(rowBytes) * state.height;
        std::vector<png_bytep> rows;
        try {
            if (bytes > SIZE_MAX)
                throw std::bad_alloc();
            state.whole.resize(size_t(bytes));
            rows.resize(state.height);
        } catch (const std::bad_alloc&) {
            Tell(problem, prefix + "there is not enough memory for this interlaced " +
                              std::to_string(state.width) + " x " + std::to_string(state.height) +
                              " picture.");
            return false;
        }
        for (uint32_t y = 0; y < state.height; ++y)
            rows[y] = &state.whole[size_t(y) * rowBytes];
        if (!ReadAllPasses(state, rows.data())) {
            Tell(problem, prefix + state.message + ".");
            return false;
        }
    }
    std::memcpy(rgba, &state.whole[size_t(state.nextRow) * rowBytes], rowBytes);
    if (++state.nextRow == state.height)
        std::vector<uint8_t>().swap(state.whole);
    return true;
}

bool ReadPng(const char* path, RgbaImage& image, std::string* problem)
{
    image = RgbaImage();
    PngReader reader;
    if (!reader.Open(path, problem))
        return false;
    const uint64_t bytes = uint64_t(reader.Width()) * reader.Height() * 4;
    try {
        if (bytes > SIZE_MAX)
            throw std::bad_alloc();
        image.rgba.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        Tell(problem, ReadPrefix(path) + "there is not enough memory for a " +
                          std::to_string(reader.Width()) + " x " + std::to_string(reader.Height()) +
                          " picture.");
        return false;
    }
    for (uint32_t y = 0; y < reader.Height(); ++y)
        if (!reader.NextRow(&image.rgba[size_t(y) * reader.Width() * 4], problem)) {
            image = RgbaImage();
            return false;
        }
    image.width = reader.Width();
    image.height = reader.Height();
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
        Tell(problem, std::string("Could not write \"") + path + "\": " + reason + ".");
        return false;
    }
    return output.Commit(problem);
}
