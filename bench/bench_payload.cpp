/*
 * Fills one byte vector with sections of vertices, indices, text, noise and zeros until it reaches
 * kPayloadSize, then packs that same vector once as gzip and twice as SLLZ. One Random is passed
 * by reference through every section, so adding or removing a draw anywhere changes the bytes that
 * follow. The work runs inside the static initialiser of payload(). A packer that fails prints to
 * stderr and leaves its vector empty, and the program goes on.
 */
#include "bench/bench_payload.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fw/prj/prj_gzip.h"
#include "sl/qel_sl_lz.h"

namespace bench {

namespace {

// A small fixed-seed generator (xorshift), so that the payload is the same on every machine.
struct Random {
    // Must not start at zero: shifts and xors of zero give zero, and every draw would then be 0.
    uint32_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }
};

void put(Bytes& out, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// Vertex records of a smooth surface: position, normal and texture coordinate floats.
void vertices(Bytes& out, Random& r, size_t bytes)
{
    const float phase = float(r.below(1000)) / 100.0f;
    // Whole 32-byte records, rounded up: 16385 bytes asked for gives 513 records, 16416 bytes.
    for (size_t i = 0; i * 32 < bytes; ++i) {
        const float u = float(i % 64) / 63.0f;
        const float v = float(i / 64) / 63.0f;
        const float h = std::sin(u * 6.0f + phase) * std::cos(v * 4.0f) * 0.25f;
        const float record[8] = {u - 0.5f, h, v - 0.5f, 0.0f, 1.0f, 0.0f, u, v};
        put(out, record, sizeof record);
    }
}

// Triangle indices of a grid, 16-bit.
void indices(Bytes& out, Random& r, size_t bytes)
{
    const uint16_t base = uint16_t(r.below(4096));
    // The 16-bit counter bounds `bytes`: above 65535 * 12 it would wrap and the loop would not
    // end. make_plain asks for 65535 at most, which is 5462 cells.
    for (uint16_t i = 0; size_t(i) * 12 < bytes; ++i) {
        // Rows are 64 vertices apart. With base 100 the first cell is 100, 101, 164, 165, written
        // as triangles 100 164 101 and 101 164 165.
        const uint16_t a = uint16_t(base + i), b = uint16_t(a + 1), c = uint16_t(a + 64), d = uint16_t(c + 1);
        const uint16_t tri[6] = {a, c, b, b, c, d};
        put(out, tri, sizeof tri);
    }
}

// Key/value text of a parameter file.
void text(Bytes& out, Random& r, size_t bytes)
{
    static const char* const kKeys[] = {"motion", "hit.damage", "hit.stun", "guard.push", "frame.start",
                                        "frame.active", "frame.recover", "effect.id", "sound.cue", "camera.shake"};
    // Counted from the current size, because `out` already holds earlier sections; the last line
    // may run past it.
    const size_t end = out.size() + bytes;
    char line[96];
    while (out.size() < end) {
        const int n = std::snprintf(line, sizeof line, "chara%02u.%s.%u=%u,%u.%02u\n", r.below(12),
                                    kKeys[r.below(10)], r.below(40), r.below(200), r.below(10), r.below(100));
        put(out, line, size_t(n));
    }
}

// Bytes no compressor shrinks (already packed texture data, say).
void noise(Bytes& out, Random& r, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) out.push_back(uint8_t(r.next() >> 24));
}

Bytes make_plain()
{
    Random r{0x6B6F7672};
    Bytes out;
    out.reserve(kPayloadSize + 65536);
    while (out.size() < kPayloadSize) {
        const size_t size = 16384 + r.below(49152);
        // Shares are by section, not by byte: noise and zeros each get one draw in ten, but at a
        // quarter and half of the drawn size.
        switch (r.below(10)) {
        case 0: case 1: case 2: vertices(out, r, size); break;
        case 3: case 4: indices(out, r, size); break;
        case 5: case 6: case 7: text(out, r, size); break;
        case 8: noise(out, r, size / 4); break;
        default: out.insert(out.end(), size / 2, 0); break;
        }
    }
    // Cuts the section that crossed the limit, possibly in the middle of a record.
    out.resize(kPayloadSize);
    return out;
}

Bytes packed_gzip(const Bytes& plain)
{
    Bytes out(plain.size() + plain.size() / 8 + 1024);
    // In: the capacity of `out`. Out: the packed length, which the resize below relies on.
    uint64_t size = out.size();
    if (prj::gzip(out.data(), &size, plain.data(), uint32_t(plain.size())) != 0) {
        std::fprintf(stderr, "kovra-bench: the payload does not pack as gzip\n");
        return {};
    }
    out.resize(size);
    return out;
}

Bytes packed_sllz(const Bytes& plain, uint32_t method)
{
    Bytes out(plain.size() + plain.size() / 8 + 1024);
    const int32_t size = qel::sl::lz_compress_to(out.data(), uint32_t(out.size()), plain.data(),
                                                 uint32_t(plain.size()), method);
    if (size < 0) {
        std::fprintf(stderr, "kovra-bench: the payload does not pack as SLLZ method %u\n", method);
        return {};
    }
    out.resize(size_t(size));
    return out;
}

}  // namespace

const Payload& payload()
{
    // A function-local static, so the first caller pays for the building and later calls return
    // the same object. `plain` has to be made first, since the three packers read it.
    static const Payload built = [] {
        Payload p;
        p.plain = make_plain();
        p.gzip = packed_gzip(p.plain);
        p.sllz_lz = packed_sllz(p.plain, qel::sl::kLzMethodLz);
        p.sllz_chunks = packed_sllz(p.plain, qel::sl::kLzMethodChunks);
        return p;
    }();
    return built;
}

}  // namespace bench
