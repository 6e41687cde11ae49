// The motion clip writer: one motion of a prepared motion file cut to a frame range and
// written as a motion file of its own, boundary keys interpolated in each track's format and
// re-encoded, so the clip plays the source's poses between its first and last frame.
#if KOVRA_OPTIMIZED
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_motion.h"
#include "mm/qel_mm.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"

namespace qel {

namespace {

// Cuts frames s to e out of one motion and writes them as a complete single-motion file.
// create_gmt_file first rebuilds the key-frame tables, noting for each the first source key kept
// and whether an end falls between two keys. It then copies each track's keys by that record and
// overwrites the boundary keys through interpolate_key or interpolate_range_key, which decode,
// blend and re-encode in the track's own format. Once all block sizes are known, the section
// offsets are computed and the image is filled in one zeroed buffer and written. The size helpers
// and the interpolators must agree on every kind and format pair, because key offsets are
// multiples of the key size.
constexpr const char* kGmtPath = "sdk/qel_lib4/source/gs/qel_gs_gmt";

// Copies bytes instead of storing through a cast pointer, so p may have any alignment; 2-byte
// fields and packed keys rely on that.
template <class T>
void put(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Works for any nonzero a, not just powers of two. A multiple stays as it is: 64 to 32 gives 64,
// 65 gives 96, and 0 stays 0, so an empty block takes no room.
uint64_t round_up(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Signed fixed point with 16384 as one, so 1.0 becomes 16384 and 2.0 would be 32768 and is held at
// 32767. The clamp comes before the cast because converting an out-of-range float to an integer is
// undefined.
int16_t saturate16(float v)
{
    const float r = std::nearbyint(v * 16384.0f);
    return int16_t(std::clamp(r, -32768.0f, 32767.0f));
}

bool axis_kind(uint32_t kind) { return kind == 0x10000 || kind == 0x20000 || kind == 0x30000; }
bool component_kind(uint32_t kind) { return kind == 0x10001 || kind == 0x20001 || kind == 0x40001; }
bool pair_kind(uint32_t kind) { return (kind & 0xFFFF) == 4 && (kind >> 16) <= 3; }
// Only the low half is tested, so any high half is accepted here, unlike the pair kinds above,
// whose high half must be 0 to 3.
bool scalar_kind(uint32_t kind) { return (kind & 0xFFFF) == 5 || (kind & 0xFFFF) == 6; }

// Rotations of the quaternion formats of kind 0 (1-3, 9-11) and of one axis (16-27).
void read_rotation(float (&q)[4], const uint8_t* k, uint32_t kind, uint32_t format)
{
    if (kind == 0) {
        if (format == 1 || format == 9) {
            for (int i = 0; i < 3; ++i) q[i] = gs::gmt_load<float>(k + 4 * i);
            // The fourth component is not stored; it is rebuilt as the non-negative root of what
            // the other three leave of unit length. The max keeps rounding that pushes the sum
            // past 1 from giving the root of a negative number.
            q[3] = std::sqrt(std::max(0.0f, 1.0f - q[0] * q[0] - q[1] * q[1] - q[2] * q[2]));
        } else if (format == 2 || format == 10) {
            for (int i = 0; i < 4; ++i) q[i] = gs::gmt_load<int16_t>(k + 2 * i) / 16384.0f;
            // Four separately rounded 16-bit values are no longer exactly of unit length, so they
            // are normalised before blending.
            gs::quat_normalise(q);
        } else {
            gs::gmt_decode_quat32(q, gs::gmt_load<uint32_t>(k));
        }
        return;
    }
    // One axis: the (axis lane, w) pair as a quaternion.
    const uint32_t axis = (format - 16) % 3;
    const bool half = (format >= 19 && format <= 21) || format >= 25;
    q[0] = q[1] = q[2] = 0;
    q[axis] = half ? gs::gmt_load<int16_t>(k) / 16384.0f : gs::gmt_load<float>(k);
    q[3] = half ? gs::gmt_load<int16_t>(k + 2) / 16384.0f : gs::gmt_load<float>(k + 4);
    if (half) gs::quat_normalise(q);
}

// The inverse of read_rotation; the two must branch on the same formats. It may negate q in place,
// so the caller's array is not preserved.
void write_rotation(uint8_t* out, float (&q)[4], uint32_t kind, uint32_t format)
{
    if (kind == 0) {
        if (format == 1 || format == 9) {
            // This format drops the fourth component and the reader rebuilds it as non-negative.
            // Negating all four leaves the rotation unchanged, whereas storing the first three of
            // a quaternion with negative w would read back as a different rotation.
            if (q[3] < 0)
                for (float& c : q) c = -c;
            for (int i = 0; i < 3; ++i) put(out + 4 * i, q[i]);
        } else if (format == 2 || format == 10) {
            for (int i = 0; i < 4; ++i) put(out + 2 * i, saturate16(q[i]));
        } else {
            put(out, gs::gmt_encode_quat32(q));
        }
        return;
    }
    const uint32_t axis = (format - 16) % 3;
    if ((format >= 19 && format <= 21) || format >= 25) {
        put(out, saturate16(q[axis]));
        put(out + 2, saturate16(q[3]));
    } else {
        put(out, q[axis]);
        put(out + 4, q[3]);
    }
}

// These formats store keys just as their counterparts do (9-11 as 1-3, 22-27 as 16-21, 31 as 30).
// The difference is the flag handed to quat_interpolate, so a format missing here would be blended
// the other way at clip ends.
bool spherical_format(uint32_t format) { return format == 9 || format == 10 || format == 11 || (format >= 22 && format <= 27) || format == 31; }

// The new key-frame table of one source table and what of it is interpolated.
struct key_frame_info_t {
    std::vector<uint16_t> frames;
    // Index in the source table of the first key kept. Kept keys are consecutive, so this and the
    // size of frames describe the whole range to copy.
    uint32_t first = 0;
    bool start_interpolated = false;
    bool end_interpolated = false;
};

}  // namespace

namespace gs {

// Drops the component of largest magnitude and packs the other three in ten bits each. The dropped
// index takes bits 0-1 and the fields follow in component order from bits 2, 12 and 22. On a tie
// the lowest index is dropped.
uint32_t gmt_encode_quat32(const float (&in)[4])
{
    float q[4] = {in[0], in[1], in[2], in[3]};
    uint32_t r = 0;
    for (uint32_t i = 1; i < 4; ++i)
        if (std::fabs(q[i]) > std::fabs(q[r])) r = i;
    // The dropped component's sign is not stored, so the quaternion is turned to make it positive;
    // q and -q are the same rotation.
    if (q[r] < 0)
        for (float& c : q) c = -c;
    uint32_t key = r, shift = 2;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == r) continue;
        // Maps about -0.8756..0.8756 onto 0..1023. With the largest component dropped, the others
        // of a unit quaternion stay within 0.7071, which gives (0.7071 + 0.8756) * 584.2 = 924.6,
        // stored as 925.
        const float field = std::nearbyint((q[i] + 0.87555277f) * 584.20239f);
        key |= uint32_t(std::clamp(field, 0.0f, 1023.0f)) << shift;
        shift += 10;
    }
    return key;
}

// Packs three components as ten-bit positions within the track's own ranges, leaving out the one
// whose rebuilding does least harm. All four are quantised first, so that each choice is judged on
// the values a decoder would see.
uint32_t gmt_encode_quat_range(const float (&q)[4], const float (&offsets)[4], const float (&extents)[4])
{
    uint32_t fields[4];
    float decoded[4];
    for (int i = 0; i < 4; ++i) {
        float v = 0;
        // A component that hardly varies has an extent near zero; it keeps field 0, which decodes
        // to the offset, and the division is avoided.
        if (extents[i] > 1.1920929e-7f) v = std::max(q[i] - offsets[i], 0.0f) / extents[i];
        // Fields count in 1/1024 steps but stop at 1023, so the very top of a range decodes as
        // offset + 0.999 * extent.
        fields[i] = uint32_t(std::clamp(std::nearbyint(v * 1024.0f), 0.0f, 1023.0f));
        decoded[i] = offsets[i] + (float(fields[i]) / 1024.0f) * extents[i];
    }
    // The component rebuilt from the others that lands closest; a later one wins ties.
    uint32_t best = 0;
    float best_error = INFINITY;
    for (uint32_t r = 0; r < 4; ++r) {
        float sum = 0;
        for (uint32_t i = 0; i < 4; ++i)
            if (i != r) sum += decoded[i] * decoded[i];
        // The rebuilt root is non-negative, so leaving out a negative component is costly: -0.5
        // would come back as 0.5, an error of 1. That steers the choice without negating the
        // quaternion, which could push components out of their ranges.
        float error = std::fabs(std::sqrt(std::max(0.0f, 1.0f - sum)) - q[r]);
        for (uint32_t i = 0; i < 4; ++i)
            if (i != r) error += std::fabs(decoded[i] - q[i]);
        if (error <= best_error) {
            best_error = error;
            best = r;
        }
    }
    // Here the fields go downwards from bits 22, 12 and 2, the reverse of gmt_encode_quat32; the
    // index still takes the low two bits.
    uint32_t key = best, shift = 22;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == best) continue;
        key |= fields[i] << shift;
        shift -= 10;
    }
    return key;
}

}  // namespace gs

namespace {

// Bytes of one key and the unit its bytes are swapped in, by kind and format; a scalar kind
// with a format of no row, and a kind of no row, count 0 bytes with unit 1 (known false).
struct key_layout_t {
    uint32_t bytes, unit;
    bool known;
};
key_layout_t key_layout(uint32_t kind, uint32_t format)
{
    if (kind == 0) {
        if (format == 1 || format == 9) return {12, 4, true};
        if (format == 2 || format == 10) return {8, 2, true};
        if (format == 3 || format == 11 || format == 30 || format == 31) return {4, 4, true};
        // A known kind with an unlisted format counts 0 bytes but stays known, so the size queries
        // report no failed check for it. Only scalar kinds and unlisted kinds do that.
        return {0, 1, true};
    }
    if (kind == 1) return format == 6 ? key_layout_t{12, 4, true} : format == 14 ? key_layout_t{6, 2, true} : key_layout_t{0, 1, true};
    if (component_kind(kind))
        return format == 4 ? key_layout_t{4, 4, true} : format == 12 ? key_layout_t{2, 2, true} : key_layout_t{0, 1, true};
    if (pair_kind(kind)) return {4, 2, true};
    if (axis_kind(kind)) {
        if ((format >= 16 && format <= 18) || (format >= 22 && format <= 24)) return {8, 4, true};
        if ((format >= 19 && format <= 21) || (format >= 25 && format <= 27)) return {4, 2, true};
        return {0, 1, true};
    }
    if (scalar_kind(kind)) {
        if (format == 4) return {4, 4, true};
        if (format == 12) return {2, 2, true};
        if (format == 29) return {1, 1, true};
    }
    return {0, 1, false};
}

}  // namespace

uint32_t cgs_gmt_header::get_key_size(uint32_t kind, uint32_t format)
{
    const key_layout_t k = key_layout(kind, format);
    if (!k.known) sl::check_failed(sl::check_kind::DEBUG_BREAK, kGmtPath, scalar_kind(kind) ? 390 : 484);
    return k.bytes;
}

// The two range formats put a 16-byte header before their keys, from which the offsets and extents
// of all keys in the track are read. Key addresses must be taken from behind it.
uint32_t cgs_gmt_header::get_track_header_size(uint32_t kind, uint32_t format)
{
    return kind == 0 && (format == 30 || format == 31) ? 16 : 0;
}

// A 12-byte key of three floats is swapped in units of 4 and a 6-byte key of three halves in units
// of 2, so the unit cannot be derived from the key size alone.
uint32_t cgs_gmt_header::get_key_unit(uint32_t kind, uint32_t format)
{
    const key_layout_t k = key_layout(kind, format);
    if (!k.known) sl::check_failed(sl::check_kind::DEBUG_BREAK, kGmtPath, scalar_kind(kind) ? 1070 : 1166);
    return k.unit;
}

// Blends adjacent keys a and b at fraction t and writes the result to out in the same format.
// Format pairs without a branch leave out untouched, so the caller must have filled it beforehand.
void cgs_gmt_header::interpolate_key(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t kind, uint32_t format,
                                     float t)
{
    if (scalar_kind(kind) || component_kind(kind)) {
        if (format == 4) put(out, gs::gmt_load<float>(a) + t * (gs::gmt_load<float>(b) - gs::gmt_load<float>(a)));
        else if (format == 12) {
            const float x = gs::gmt_load<uint16_t>(a), y = gs::gmt_load<uint16_t>(b);
            // The cast truncates: 100 and 103 at one half give 101.5, stored as 101. The byte
            // format below rounds instead.
            put(out, uint16_t(x + t * (y - x)));
        } else if (format == 29 && scalar_kind(kind)) {
            const float x = a[0] / 255.0f, y = b[0] / 255.0f;
            out[0] = uint8_t(std::clamp(std::nearbyint((x + t * (y - x)) * 255.0f), 0.0f, 255.0f));
        } else if (scalar_kind(kind)) {
            sl::check_failed(sl::check_kind::DEBUG_BREAK, kGmtPath, 542);
        }
        return;
    }
    if ((kind == 0 && (format <= 3 || (format >= 9 && format <= 11))) ||
        (axis_kind(kind) && format >= 16 && format <= 27)) {
        if (kind == 0 && format == 0) return;
        float qa[4], qb[4], q[4];
        read_rotation(qa, a, kind, format);
        read_rotation(qb, b, kind, format);
        gs::quat_interpolate(q, qa, qb, t, spherical_format(format));
        write_rotation(out, q, kind, format);
        return;
    }
    if (kind == 1) {
        if (format == 6)
            for (int i = 0; i < 3; ++i) put(out + 4 * i, gs::gmt_load<float>(a + 4 * i) + t * (gs::gmt_load<float>(b + 4 * i) - gs::gmt_load<float>(a + 4 * i)));
        else if (format == 14)
            for (int i = 0; i < 3; ++i) {
                // Halves are widened to float for the blend, since their bit patterns cannot be
                // averaged as integers.
                const float x = mm::half_to_float(gs::gmt_load<uint16_t>(a + 2 * i)), y = mm::half_to_float(gs::gmt_load<uint16_t>(b + 2 * i));
                put(out + 2 * i, mm::float_to_half(x + t * (y - x)));
            }
        return;
    }
    if (pair_kind(kind)) {
        // Pairs are not blended; the earlier key is held. At the end of a clip this replaces the
        // copied later key, whose value lies beyond the last frame.
        std::memcpy(out, a, 4);
        return;
    }
    // Kind 0 may arrive here with a range format, which needs offsets and extents this method does
    // not have; create_gmt_file sends those keys to interpolate_range_key.
    if (!axis_kind(kind) && kind != 0) sl::check_failed(sl::check_kind::DEBUG_BREAK, kGmtPath, 1043);
}

// Source keys and result share one set of offsets and extents, so the track's header can be copied
// into the clip unchanged.
void cgs_gmt_header::interpolate_range_key(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t format, float t,
                                           const float (&offsets)[4], const float (&extents)[4])
{
    float qa[4], qb[4], q[4];
    gs::gmt_decode_quat_range(qa, gs::gmt_load<uint32_t>(a), offsets, extents);
    gs::gmt_decode_quat_range(qb, gs::gmt_load<uint32_t>(b), offsets, extents);
    gs::quat_interpolate(q, qa, qb, t, format == 31);
    put(out, gs::gmt_encode_quat_range(q, offsets, extents));
}

HRESULT cgs_gmt_header::create_gmt_file(const char* path, uint32_t index, uint32_t s, uint32_t e) const
{
    // The source's records are read through copies: its tables may lie at any offset.
    if (!motions || index >= motion_count || prepared != 255) {
        sl::check_failed(sl::check_kind::ASSERT, kGmtPath, 1331);
        sl::print(QEL_SL_TAG "%s() no motion %d\n", "qel::cgs_gmt_header::create_gmt_file", int(index));
        return E_FAIL;
    }
    const gs_gmt_motion_t r = motion_record(index);
    // Both ends are inclusive and s must be below e, so a clip spans at least one frame step and
    // its two boundary keys never fall on the same frame.
    if (s > r.frames || e > r.frames || s >= e) {
        sl::check_failed(sl::check_kind::ASSERT, kGmtPath, 1335);
        sl::print(QEL_SL_TAG "%s() frames %d-%d outside 0-%d\n", "qel::cgs_gmt_header::create_gmt_file", int(s),
                  int(e), int(r.frames));
        return E_FAIL;
    }

    // The new key-frame tables.
    std::vector<key_frame_info_t> infos(r.tables);
    uint64_t frame_bytes = 0;
    for (uint32_t i = 0; i < r.tables; ++i) {
        const uint8_t* src = key_frame_table(r.table + i);
        const uint32_t n = frame_value(src, 0);
        std::vector<uint16_t> f(n);
        for (uint32_t j = 0; j < n; ++j) f[j] = frame_value(src, j + 1);
        key_frame_info_t& info = infos[i];
        bool any = false;
        for (uint32_t j = 0; j < n; ++j) {
            bool keep = false;
            if (f[j] < s) {
                // A key before s is kept only when the next lies beyond s, so the pair straddles
                // the start. If the next is exactly on s, that key serves as it is. Keys 0, 10,
                // 20, 30 cut to 5-25 keep key 0 for frame 5.
                if (j + 1 < n && f[j + 1] > s) keep = info.start_interpolated = true;
            } else if (f[j] <= e) {
                keep = true;
            } else if (j > 0 && f[j - 1] < e) {
                keep = info.end_interpolated = true;
            }
            if (!keep) continue;
            if (!any) info.first = j;
            any = true;
            info.frames.push_back(uint16_t(f[j] < s ? 0 : f[j] - s));
        }
        // No key lies in or around the range: the table starts after e or ends before s. The
        // nearest key, first or last, then stands alone at frame 0 and holds its value through the
        // clip.
        if (!any) {
            info.first = f[0] > e ? 0 : n - 1;
            info.frames = {0};
        }
        if (info.start_interpolated) info.frames.front() = 0;
        // The key past e was pushed with its own distance, 30 - 5 = 25, and is pulled back to the
        // last clip frame, 20.
        if (info.end_interpolated) info.frames.back() = uint16_t(e - s);
        // Two bytes per frame plus the leading count and the closing 0xFFFF; the fill loop below
        // must advance by the same amount.
        frame_bytes += 2 * info.frames.size() + 4;
    }

    // The new key blocks, boundary keys interpolated from the source keys.
    struct track_info_t {
        gs_gmt_track_t source;
        std::vector<uint8_t> block;
    };
    std::vector<track_info_t> tracks_out;
    uint64_t key_bytes = 0;
    for (uint32_t g = 0; g < r.nodes; ++g) {
        const gs_gmt_group_t group = track_group_record(r.track_group + g);
        for (uint32_t i = group.first; i < uint32_t(group.first) + group.count; ++i) {
            const gs_gmt_track_t t = track_record(i);
            const key_frame_info_t& info = infos[t.table];
            uint32_t m = get_key_size(t.kind, t.format), h = get_track_header_size(t.kind, t.format);
            // A pair whose clip keys would not be the size the loader reads for its format is
            // written without keys, as a track that evaluates to nothing.
            if (m != cgs_motion::get_key_size(t.format) || t.format == 8) m = h = 0;
            const uint32_t count = uint32_t(info.frames.size());
            // The block starts zeroed, so a track without source keys still gets a block of the
            // full size.
            track_info_t out{t, std::vector<uint8_t>(uint64_t(m) * count + h, 0)};
            const uint8_t* src = track_keys(i);
            if (src && m) {
                const uint8_t* frames = key_frame_table(r.table + t.table);
                auto f = [frames](uint32_t j) { return frame_value(frames, j + 1); };
                const uint8_t* keys = src + h;
                std::memcpy(out.block.data(), src, h);
                // Copies the consecutive run of kept keys whole; only the boundary keys are then
                // replaced. With m equal to 0 this is skipped and the block stays empty.
                std::memcpy(out.block.data() + h, keys + uint64_t(info.first) * m, uint64_t(m) * count);
                float range_offsets[4], range_extents[4];
                if (h) gs::gmt_range_header(src, range_offsets, range_extents);
                auto interpolate = [&](uint8_t* dst, uint32_t j, uint32_t frame) {
                    // Key j lies before the frame and key j + 1 after it, so the unsigned
                    // differences cannot wrap and the divisor is not zero. Frame 5 between keys 0
                    // and 10 gives 0.5.
                    const float fraction = float(frame - f(j)) / float(f(j + 1) - f(j));
                    const uint8_t* a = keys + uint64_t(j) * m;
                    if (h) interpolate_range_key(dst, a, a + m, t.format, fraction, range_offsets, range_extents);
                    else interpolate_key(dst, a, a + m, t.kind, t.format, fraction);
                };
                if (info.start_interpolated) interpolate(out.block.data() + h, info.first, s);
                // The last kept key is first + count - 1, so the straddling pair starts one
                // earlier. Blending reads the source keys, not the block, so two kept keys can
                // serve both ends without the start result leaking into the end.
                if (info.end_interpolated) interpolate(out.block.data() + h + uint64_t(m) * (count - 1), info.first + count - 2, e);
            }
            key_bytes += round_up(out.block.size(), 32);
            tracks_out.push_back(std::move(out));
        }
    }

    // The layout.
    const gs_gmt_group_t name_group = name_group_record(r.name_group);
    const uint32_t K = r.tables, N = r.nodes, T = uint32_t(tracks_out.size());
    // Sections follow one another: table offsets at 0xC0, frame tables at A, names at B, the name
    // group at C, track groups at D, track records at E and key blocks at F. Each size here must
    // match what the fill code below writes.
    const uint64_t A = 0xC0 + round_up(4ull * K, 64);
    const uint64_t B = A + round_up(frame_bytes, 128);
    const uint64_t C = B + 32ull * (1 + name_group.count);
    const uint64_t D = C + 32;
    const uint64_t E = D + round_up(4ull * N, 8);
    const uint64_t F = E + 16ull * T;
    const uint64_t content = F + round_up(key_bytes, 128);
    const uint64_t image_size = round_up(content, 2048);
    // Bounds the image before the offsets and the write size are narrowed to 32 bits.
    if (image_size > 0x7FFFFFFF) return E_FAIL;
    auto* image = static_cast<uint8_t*>(sl::mem_alloc(image_size, 32));
    if (!image) {
        sl::print(QEL_SL_TAG "%s() no memory for '%s'\n", "qel::cgs_gmt_header::create_gmt_file", path);
        return E_FAIL;
    }
    std::memset(image, 0, image_size);
    put<uint32_t>(image, 0x54475347);
    image[4] = 33;
    put<uint32_t>(image + 8, 0x00020002);
    put(image + 0x0C, uint32_t(content));
    // The key as csl_hash::set makes it, so that the file is found again by its own path.
    csl_hash key;
    csl_hash::set(&key, path);
    std::memcpy(image + 0x10, &key, 32);
    // Eight pairs, each a count or byte size followed by the offset of its section.
    const uint32_t header_words[16] = {1, 0x80, K, 0xC0, uint32_t(round_up(frame_bytes, 128)), uint32_t(A),
                                       1u + name_group.count, uint32_t(B), 1, uint32_t(C), N, uint32_t(D),
                                       T, uint32_t(E), uint32_t(key_bytes), uint32_t(F)};
    std::memcpy(image + 0x30, header_words, sizeof header_words);
    const uint32_t motion_words[16] = {r.attribute, e - s, 0, r.attribute_2, 0, 0, 0, N, T, 0, K,
                                       uint32_t(key_bytes), uint32_t(F), uint32_t(round_up(frame_bytes, 128)), uint32_t(A), 0};
    std::memcpy(image + 0x80, motion_words, sizeof motion_words);
    uint64_t at = A;
    for (uint32_t i = 0; i < K; ++i) {
        put(image + 0xC0 + 4 * i, uint32_t(at));
        put(image + at, uint16_t(infos[i].frames.size()));
        std::memcpy(image + at + 2, infos[i].frames.data(), 2 * infos[i].frames.size());
        put(image + at + 2 + 2 * infos[i].frames.size(), uint16_t(0xFFFF));
        at += 2 * infos[i].frames.size() + 4;
    }
    std::memcpy(image + B, name_record(r.name), 32);
    copy_names(image + B + 32, name_group.first, name_group.count);
    // The motion's own name occupies slot 0, so its copied name group starts at index 1.
    put(image + C, uint16_t(1));
    put(image + C + 2, uint16_t(name_group.count));
    // Tracks were collected group by group, so a running total gives each group's first index in
    // the new track list.
    uint32_t running = 0;
    for (uint32_t g = 0; g < N; ++g) {
        const uint16_t count = track_group_record(r.track_group + g).count;
        put(image + D + 4 * g, uint16_t(running));
        put(image + D + 4 * g + 2, count);
        running += count;
    }
    at = F;
    for (uint32_t i = 0; i < T; ++i) {
        const track_info_t& t = tracks_out[i];
        // The table index is kept because the new tables stand in the source's order from 0. An
        // empty block gets offset 0 instead of the address of the next track's keys.
        const uint32_t words[4] = {t.source.table, t.block.empty() ? 0u : uint32_t(at), t.source.format, t.source.kind};
        std::memcpy(image + E + 16ull * i, words, 16);
        if (!t.block.empty()) std::memcpy(image + at, t.block.data(), t.block.size());
        at += round_up(t.block.size(), 32);
    }

    const sl::handle_t file = sl::file_creat(path);
    // A short write counts as failure. The file is closed and the image freed before the result is
    // examined, so both paths release them.
    const bool written = file && sl::file_write(file, image, uint32_t(image_size)) == int64_t(image_size);
    if (file) sl::file_close(file);
    sl::mem_free(image);
    if (!written) {
        sl::print(QEL_SL_TAG "%s() '%s' not written\n", "qel::cgs_gmt_header::create_gmt_file", path);
        return E_FAIL;
    }
    return 0;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
