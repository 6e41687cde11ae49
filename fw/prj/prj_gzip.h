// Gzip members (RFC 1952) over zlib: a stream that inflates one member piece by piece into
// the owner's output window, and one-shot inflation, deflation and header/trailer reading.
// Results are zlib's result codes, plus kGzipOutputFull from GzipStream::feed.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace prj {

// GzipStream::feed: the output window is full and input is still pending.
constexpr int32_t kGzipOutputFull = 3;

// A plain record the owner embeds; zeroed to construct it. Only gzip-wrapped data is
// accepted (no raw deflate, no zlib wrapper), and one member per opening.
struct GzipStream {
    enum State : int32_t { kNeverOpened = 0, kOpen = 1, kClosed = 2 };

    z_stream stream;      // zlib's record, whole and first; total_out counts the output
    int32_t last_result;  // of the last inflate or init call
    int32_t state;        // State; kClosed once the member is complete or abandoned

    GzipStream();
    GzipStream(void* output, uint32_t output_size);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Z_STREAM_ERROR on an open stream (left untouched); else the init result.
    int32_t open(void* output, uint32_t output_size);
    // Replaces the output window of an open stream; the produced count runs on.
    void set_output(void* output, uint32_t output_size);
    // Inflates what it can. Input still pending from the last call is used in place of
    // the arguments. 0, kGzipOutputFull, or a negative code (the stream is then closed).
    int32_t feed(const void* input, uint32_t input_size);
    // Inflates one block, with Z_FINISH when finish is set. 0 or a zlib code.
    int32_t feed_all(const void* input, uint32_t input_size, bool finish);
    // Ends an open stream: the end result, else 0.
    int32_t close();
    // Back to the zeroed record (an open stream is ended first); returns 0.
    int32_t reset();
};

// One-shot inflation of a gzip member. *output_size holds the room on entry and the bytes
// produced on success; it is left unchanged on failure. 0 on success, else the zlib code
// (Z_BUF_ERROR when the room was too small or the input was cut short).
int32_t gunzip(void* output, uint64_t* output_size, const void* input, uint32_t input_size);
// One-shot deflation into a gzip member; the same rules.
int32_t gzip(void* output, uint64_t* output_size, const void* input, uint32_t input_size);
// Length of the member header at data, or Z_DATA_ERROR when it is not a gzip header or
// runs past size.
int64_t gzip_header_size(const void* data, size_t size);
// The uncompressed size modulo 2^32 from the trailer, or 0xFFFFFFFF.
uint32_t gzip_original_size(const void* data, size_t size);

}  // namespace prj
