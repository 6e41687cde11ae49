/*
 * Builds container bytes in two steps: a body is encoded from tokens or chunks, then
 * sllz_container puts a 16-byte header before it. The whole-container helpers derive the
 * uncompressed size from their input, while the lower-level ones take header fields and chunk
 * sizes as given, so mismatched values can be written too. Nothing is shared between calls, and
 * equal input gives equal bytes.
 */
#include "tools/datagen/sllz_writer.h"

#include <stdexcept>

#include "tools/datagen/gzip_member.h"

namespace test_support {

Bytes sllz_container(const SllzHeader& h, const Bytes& body)
{
    // A shorter magic is padded with zeros and a longer one cut, keeping later fields at fixed
    // offsets.
    Bytes out(h.magic.begin(), h.magic.end());
    out.resize(4);
    out.push_back(h.big_endian ? 1 : 0);
    out.push_back(h.method);
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = h.big_endian ? 8 * (bytes - 1 - i) : 8 * i;
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    put(h.version, 2);
    put(h.uncompressed, 4);
    put(h.container ? h.container : static_cast<uint32_t>(16 + body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

LzToken lz_literal(uint8_t byte) { return {false, byte, 1, 0}; }
LzToken lz_match(uint32_t length, uint32_t distance) { return {true, 0, length, distance}; }

std::vector<LzToken> lz_literals(const std::string& text)
{
    std::vector<LzToken> tokens;
    for (char c : text) tokens.push_back(lz_literal(static_cast<uint8_t>(c)));
    return tokens;
}

uint32_t lz_output_length(const std::vector<LzToken>& tokens)
{
    uint32_t n = 0;
    for (const LzToken& t : tokens) n += t.length;
    return n;
}

Bytes sllz_lz_body(const std::vector<LzToken>& tokens)
{
    if (tokens.empty()) throw std::invalid_argument("no tokens");
    Bytes body{0};
    // An index rather than a pointer, since push_back may move the buffer. Eight literals give
    // flag, seven bytes, flag, last byte.
    size_t flag_at = 0;
    int used = 0;
    for (const LzToken& t : tokens) {
        if (t.match) body[flag_at] |= static_cast<uint8_t>(0x80 >> used);
        if (++used == 8) {
            flag_at = body.size();
            body.push_back(0);
            used = 0;
        }
        if (t.match) {
            if (t.length < 3 || t.length > 18 || t.distance < 1 || t.distance > 4096) {
                throw std::invalid_argument("match out of range");
            }
            // Length 5 at distance 20 stores 2 and 19 (0x13): the bytes are 0x32, then 0x01.
            body.push_back(static_cast<uint8_t>(((t.distance - 1) & 15) << 4 | (t.length - 3)));
            body.push_back(static_cast<uint8_t>((t.distance - 1) >> 4));
        } else {
            body.push_back(t.literal);
        }
    }
    return body;
}

Bytes sllz_lz(const std::vector<LzToken>& tokens)
{
    SllzHeader h;
    h.method = 1;
    h.uncompressed = lz_output_length(tokens);
    return sllz_container(h, sllz_lz_body(tokens));
}

SllzChunk sllz_deflated(const Bytes& data) { return {zlib_wrapped(data), static_cast<uint32_t>(data.size()), false}; }

Bytes zlib_needing_dictionary(const Bytes& stream)
{
    Bytes out = stream;
    const uint32_t cmf = out.at(0);
    uint32_t flg = (out.at(1) & 0xC0) | 0x20;
    // zlib requires the two header bytes, read big-endian, to be a multiple of 31. From 78 9C, flg
    // becomes A0; 0x78A0 leaves 4, so 27 is added, giving 78 BB. The outer remainder turns 31 into
    // 0.
    flg += (31 - (cmf * 256 + flg) % 31) % 31;
    out[1] = static_cast<uint8_t>(flg);
    out.insert(out.begin() + 2, {0x12, 0x34, 0x56, 0x78});
    return out;
}
SllzChunk sllz_stored(const Bytes& data) { return {data, static_cast<uint32_t>(data.size()), true}; }

Bytes sllz_chunk_bytes(const SllzChunk& chunk, uint32_t size)
{
    if (size == 0) size = static_cast<uint32_t>(5 + chunk.payload.size());
    // Sixteen bits cover sizes 1 to 65536; 0 would wrap to the same FF FF as 65536.
    const uint32_t less_one = chunk.uncompressed - 1;
    Bytes out{static_cast<uint8_t>((chunk.stored ? 0x80 : 0) | ((size >> 16) & 0x7F)), static_cast<uint8_t>(size >> 8),
              static_cast<uint8_t>(size), static_cast<uint8_t>(less_one >> 8), static_cast<uint8_t>(less_one)};
    out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
    return out;
}

Bytes sllz_chunks(const std::vector<SllzChunk>& chunks)
{
    SllzHeader h;
    h.method = 2;
    Bytes body;
    for (const SllzChunk& c : chunks) {
        h.uncompressed += c.uncompressed;
        const Bytes b = sllz_chunk_bytes(c);
        body.insert(body.end(), b.begin(), b.end());
    }
    return sllz_container(h, body);
}

void put_le32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

Bytes noise(size_t length, uint32_t seed)
{
    Bytes out(length);
    // The + 1 keeps seed 0 from a zero state, which the shifts and xors below could never leave.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

}  // namespace test_support
