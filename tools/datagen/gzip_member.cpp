/*
 * Builds gzip and zlib streams in memory from a byte buffer. Every stream goes through
 * deflate_with, whose window-bits argument decides which wrapper zlib puts round the data.
 * gzip_member asks for bare deflate data instead and adds its own header and trailer, so a caller
 * can give the header a method or flags that zlib would not write while the body stays ordinary
 * deflate data. sample_text supplies repeatable input.
 */
#include "tools/datagen/gzip_member.h"

#include <zlib.h>

#include <stdexcept>

namespace test_support {
namespace {

Bytes deflate_with(const Bytes& data, int window_bits)
{
    z_stream s{};
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The buffer holds the worst case for this input, so a single deflate call with Z_FINISH can
    // end the stream; any result but Z_STREAM_END counts as a failure.
    Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 64);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes zlib_gzip(const Bytes& data) { return deflate_with(data, 31); }
Bytes zlib_wrapped(const Bytes& data) { return deflate_with(data, 15); }

Bytes gzip_header(const GzipHeader& h)
{
    uint8_t flags = h.extra_flags;
    if (h.header_crc) flags |= 0x02;
    if (!h.extra.empty()) flags |= 0x04;
    if (!h.name.empty()) flags |= 0x08;
    if (!h.comment.empty()) flags |= 0x10;
    // The time field holds 0x12345678, low byte first, so the output does not depend on the clock.
    Bytes out = {0x1F, 0x8B, h.method, flags, 0x78, 0x56, 0x34, 0x12, 0x00, 0x03};
    if (!h.extra.empty()) {
        out.push_back(static_cast<uint8_t>(h.extra.size()));
        out.push_back(static_cast<uint8_t>(h.extra.size() >> 8));
        out.insert(out.end(), h.extra.begin(), h.extra.end());
    }
    for (const std::string* text : {&h.name, &h.comment}) {
        if (text->empty()) continue;
        out.insert(out.end(), text->begin(), text->end());
        out.push_back(0);
    }
    if (h.header_crc) {
        // Taken last, because the check covers every header byte before it, flags, name and
        // comment included.
        uint32_t crc = static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size())));
        out.push_back(static_cast<uint8_t>(crc));
        out.push_back(static_cast<uint8_t>(crc >> 8));
    }
    return out;
}

Bytes gzip_member(const Bytes& data, const GzipHeader& header)
{
    Bytes out = gzip_header(header);
    Bytes body = deflate_with(data, -15);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
    // ISIZE is the length modulo 2^32, which the cast gives.
    put32(out, static_cast<uint32_t>(data.size()));
    return out;
}

Bytes sample_text(size_t length)
{
    Bytes out;
    out.reserve(length);
    // The fixed seed makes the text repeatable: a shorter text is a prefix of a longer one.
    uint32_t x = 12345;
    while (out.size() < length) {
        x = x * 1103515245u + 12345u;
        // Words from a small vocabulary: repetitive enough to compress, varied enough to
        // need literals and matches.
        static const char* const kWords[] = {"round ", "fight ", "stage ", "guard ", "throw ", "ring out\n"};
        for (const char* c = kWords[(x >> 16) % 6]; *c && out.size() < length; ++c) {
            out.push_back(static_cast<uint8_t>(*c));
        }
        if ((x >> 8) % 5 == 0 && out.size() < length) out.push_back(static_cast<uint8_t>('0' + (x >> 20) % 10));
    }
    return out;
}

}  // namespace test_support
