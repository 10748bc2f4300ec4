// Where the rows of a picture converted from PCX go: the interface the PNG and netpbm writers
// offer the conversions and the row pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "tools/pcx/files.h"

namespace pcxtool {

// Scratch bytes an encoded row may store past its end.
constexpr size_t kEncodeSlack = 1;

// Where decoded rows go: a PNG or netpbm writer.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Chooses the output's form for a picture whose rows come as `format` pixels (indices into
    // the picture's palette, or colours); false with *error when the form asked for cannot
    // hold it.
    virtual bool Plan(const pcxkit::PcxPicture& picture, pcxkit::PixelFormat format,
                      std::string* error) = 0;
    // The file name extension of the planned output, without the dot.
    virtual const char* Extension() const = 0;
    // Every extension Extension() may give, whatever the picture.
    virtual std::vector<const char*> Extensions() const = 0;
    // Writes the output's header; false when writing failed.
    virtual bool Begin(Output& output) = 0;
    // One row of the picture's width of pixels; false when writing failed.
    virtual bool Row(const uint8_t* row) = 0;

    // A sink whose rows each become the same number of output bytes, independently of the
    // other rows, and whose output can be written at any place (a file written under a
    // temporary name) says how many, once Begin succeeded: a large picture's rows are then
    // encoded and written on several threads at once through Encode and PutAt, instead of going
    // through Row. 0, the default: every row goes through Row, in order.
    virtual size_t EncodedRowBytes() const { return 0; }
    // Where in the output the encoded rows start: what Begin wrote comes before.
    virtual uint64_t EncodedRowsAt() const { return 0; }
    // Makes one row into EncodedRowBytes() bytes at out, which has kEncodeSlack bytes of room
    // past them (a following row overwrites them); called on several threads at once.
    virtual void Encode(const uint8_t* /*row*/, uint8_t* /*out*/) const {}
    // Writes encoded bytes at `offset` of the output; called on several threads at once, each
    // for a part of its own. False when writing failed.
    virtual bool PutAt(const uint8_t* /*data*/, size_t /*size*/, uint64_t /*offset*/) {
        return false;
    }
    // After the last row; false when writing failed.
    virtual bool Finish() { return true; }
    // Why writing failed.
    virtual std::string Error() const = 0;
};

}  // namespace pcxtool
