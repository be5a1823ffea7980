// Rescaling an RGBA picture to a new size: area averaging when shrinking,
// bilinear interpolation when enlarging. The source is read one row at a
// time, top first, and only the rows the current output row needs are held
// (as output-width rows), so shrinking a huge picture needs memory in
// proportion to the output, not the input.
#pragma once

#include <string>

#include "PngFile.h"

// Rows of 8-bit RGBA, top first, each read once and in order.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual bool NextRow(uint8_t* rgba, std::string* problem) = 0;
};

// A picture reader (PngReader, JpegReader) as a row source.
template <class Reader>
class ReaderRows : public RowSource {
public:
    explicit ReaderRows(Reader& reader) : reader_(reader) {}
    uint32_t Width() const override { return reader_.Width(); }
    uint32_t Height() const override { return reader_.Height(); }
    bool NextRow(uint8_t* rgba, std::string* problem) override { return reader_.NextRow(rgba, problem); }

private:
    Reader& reader_;
};

// The part of the source that is resampled.
struct SourceWindow {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Resample the window of the source to width x height and put it into
// target (already sized) with its top left corner at (atX, atY). Colour is
// weighted by alpha while filtering, so fully transparent texels lend no
// colour to the edges of what they surround. False with the source's
// sentence when a row cannot be read.
bool ResampleInto(RowSource& source, const SourceWindow& window, uint32_t width, uint32_t height,
                  RgbaImage& target, uint32_t atX, uint32_t atY, std::string* problem);
