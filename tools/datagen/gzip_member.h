// Writes gzip members (for tests and the sample root): by zlib's own gzip writer, or by hand with a chosen header
// (method, name, comment, extra field, header check value) around raw deflate data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

Bytes to_bytes(const std::string& text);

// A whole member as zlib writes it (window bits 31).
Bytes zlib_gzip(const Bytes& data);
// The same data with zlib's own wrapper (window bits 15), which is not gzip.
Bytes zlib_wrapped(const Bytes& data);

struct GzipHeader {
    uint8_t method = 8;
    uint8_t extra_flags = 0;  // FLG bits beyond those the fields below set
    std::string name;         // FNAME when not empty
    std::string comment;      // FCOMMENT when not empty
    Bytes extra;              // FEXTRA when not empty
    bool header_crc = false;  // FHCRC: the low 16 bits of the CRC-32 of the header
};

Bytes gzip_header(const GzipHeader& header);
// Header, raw deflate data, CRC-32 and ISIZE.
Bytes gzip_member(const Bytes& data, const GzipHeader& header);

// Text of the given length that compresses into several deflate blocks.
Bytes sample_text(size_t length);

}  // namespace test_support
