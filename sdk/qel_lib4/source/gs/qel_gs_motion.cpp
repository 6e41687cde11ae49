// Motions: the motion block built from a prepared motion file, reference counts and release
// (queued to the release thread off it), reloads, key cursors, the 32 key decoders and the
// evaluation of a node into a pose.
#if KOVRA_OPTIMIZED
#include "gs/qel_gs_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_gmt.h"
#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_state.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_relative_ptr.h"

namespace qel {

namespace {

constexpr const char* kMotionPath = "sdk/qel_lib4/source/gs/qel_gs_motion";
// These two caps apply to eval_node_at, which works out its own cursors: tables numbered 1024 and
// up are ignored there, while a list of 128 seen tables merely stops saving repeated work.
// create_motion_data also reports a motion with more than 1024 tables.
constexpr uint32_t kLocalCursors = 1024;
constexpr uint32_t kLocalTables = 128;

// Rounds up to a multiple of 16, so 40 becomes 48 and 48 stays 48. The parts of the motion block
// are laid out with it.
uint64_t up16(uint64_t v) { return (v + 15) & ~uint64_t(15); }

// Gives null when there is no current state. add_ref, release and reload use the result directly,
// so they must run while a state exists.
recursive_rwspinlock_t* motion_lock()
{
    gs::shared_state* s = gs::current_state();
    return s ? &s->motion_lock.lock : nullptr;
}

// Byte offset of a track kind's output in the pose record.
uint32_t pose_offset(uint32_t kind)
{
    // A kind packs its type in the low 16 bits and a sub-index in the high 16. For example
    // 0x00020001 is type 1 with sub-index 2 and lands at byte 20. Each offset is a multiple of 4,
    // because the channel descriptor stores it divided by 4.
    const uint32_t low = kind & 0xFFFF, k = kind >> 16;
    switch (low) {
    case 0: return 32;
    case 1: return k == 2 ? 20 : k == 4 ? 24 : 16;
    case 4: return 64 + 8 * k;
    case 5: return 96 + 4 * k;
    case 6: return 128 + 4 * k;
    default: return 0;
    }
}

// ---- decoding ----

struct quat {
    float x, y, z, w;
};

// Divides by the length (reciprocal square root and one Newton step); a zero-length
// quaternion becomes the identity.
quat normalised(quat q)
{
    const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated test so that a NaN length also takes the identity branch instead of
    // spreading through the pose.
    if (!(len2 > 0.0f)) return {0, 0, 0, 1};
    float r = 1.0f / std::sqrt(len2);
    r = r * 0.5f * (3.0f - len2 * r * r);
    return {q.x * r, q.y * r, q.z * r, q.w * r};
}

quat nlerp(quat a, quat b, float t)
{
    // q and -q are the same rotation, so b is negated when the dot product is negative. The blend
    // then takes the shorter way round and does not pass near zero length.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return normalised({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)});
}

quat slerp(quat a, quat b, float t)
{
    const mm::float4 r = mm::slerp(mm::float4{a.x, a.y, a.z, a.w}, mm::float4{b.x, b.y, b.z, b.w}, t);
    return normalised({r.x, r.y, r.z, r.w});
}

// Rebuilds the component a unit quaternion leaves out. Rounding can push the squares slightly
// above 1, and the clamp then gives 0 instead of a NaN. The root is not negative, so a key must be
// stored with the sign that makes its dropped component positive or zero.
float dropped(float a, float b, float c) { return std::sqrt(std::max(0.0f, 1.0f - a * a - b * b - c * c)); }

// Copies the bytes out, so p may have any alignment. Key data and file tables are not bound to the
// alignment of T.
template <class T>
T read(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

quat quat32(uint32_t word)
{
    float q[4];
    gs::gmt_decode_quat32(q, word);
    return {q[0], q[1], q[2], q[3]};
}

// A key against the range header 16 bytes before the first key.
quat quat_ranged(const uint8_t* first_key, uint32_t word)
{
    float offsets[4], extents[4], q[4];
    // The bytes before the first key are the header because create_motion_data moves the key
    // pointer 16 bytes forward for formats 30 and 31 of kind 0. The header is decoded again for
    // each key read.
    gs::gmt_range_header(first_key - 16, offsets, extents);
    gs::gmt_decode_quat_range(q, word, offsets, extents);
    return {q[0], q[1], q[2], q[3]};
}

// The rotation of one key of a quaternion format.
quat rotation_key(uint32_t format, const uint8_t* keys, uint32_t index)
{
    const uint32_t step = cgs_motion::get_key_size(format);
    const uint8_t* k = keys + uint64_t(index) * step;
    // In the 16-bit formats 16384 stands for 1.0, so a stored 8192 reads as 0.5.
    const float s14 = 1.0f / 16384.0f;
    switch (format) {
    case 1:
    case 9: {
        const float x = read<float>(k), y = read<float>(k + 4), z = read<float>(k + 8);
        return {x, y, z, dropped(x, y, z)};
    }
    case 2:
    case 10:
        return normalised({read<int16_t>(k) * s14, read<int16_t>(k + 2) * s14, read<int16_t>(k + 4) * s14,
                           read<int16_t>(k + 6) * s14});
    case 3:
    case 11: return quat32(read<uint32_t>(k));
    case 30:
    case 31: return quat_ranged(keys, read<uint32_t>(k));
    default: break;
    }
    // Rotations about one axis: (s, c) as floats (16-18, 22-24) or 16-bit values (19-21, 25-27).
    const uint32_t axis = (format - 16) % 3;
    // The axis repeats every three formats: format 20 gives (20 - 16) % 3 = 1, the y axis, with
    // 16-bit values. A pair of rounded 16-bit values is rarely of exact unit length, so those are
    // normalised below, while float pairs are returned as stored.
    const bool half = (format >= 19 && format <= 21) || format >= 25;
    float s, c;
    if (half) {
        s = read<int16_t>(k) * s14;
        c = read<int16_t>(k + 2) * s14;
    } else {
        s = read<float>(k);
        c = read<float>(k + 4);
    }
    quat q{0, 0, 0, c};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return half ? normalised(q) : q;
}

using decoder_t = void (*)(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor);

const uint8_t* keys_of(const cgs_motion::channel_t* channel)
{
    return static_cast<const uint8_t*>(sl::relative_ptr_get(&channel->keys));
}
uint32_t format_of(const cgs_motion::channel_t* channel) { return (channel->descriptor >> 8) & 31; }

template <bool Spherical>
void decode_rotation(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor)
{
    const uint32_t format = format_of(channel);
    const uint8_t* keys = keys_of(channel);
    quat q = rotation_key(format, keys, cursor.key);
    // The next key is read only when the fraction is not zero. calc_cursor gives the last key a
    // fraction of 0, so this test is what keeps the read at key + 1 inside the key data. The other
    // decoders that look at a following key make the same test.
    if (cursor.fraction != 0.0f) {
        const quat b = rotation_key(format, keys, cursor.key + 1);
        q = Spherical ? slerp(q, b, cursor.fraction) : nlerp(q, b, cursor.fraction);
    }
    std::memcpy(out, &q, 16);
}

// Floats (Half: binary16 values) interpolated linearly, N per key.
template <uint32_t N, bool Half>
void decode_values(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor)
{
    const uint8_t* keys = keys_of(channel);
    const uint32_t step = N * (Half ? 2 : 4);
    // Reads component i of a key, widening binary16 to float first, so the blend is done in full
    // precision for both storage sizes.
    auto value = [&](uint32_t key, uint32_t i) {
        const uint8_t* p = keys + uint64_t(key) * step + i * (Half ? 2 : 4);
        return Half ? mm::half_to_float(read<uint16_t>(p)) : read<float>(p);
    };
    for (uint32_t i = 0; i < N; ++i) {
        const float a = value(cursor.key, i);
        out[i] = cursor.fraction != 0.0f ? a + cursor.fraction * (value(cursor.key + 1, i) - a) : a;
    }
}

void decode_bytes(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor)
{
    // Four bytes per key, which puts the next key's components at a[4] to a[7]. The result is four
    // bytes as well, filling a single float slot of the pose. Bytes 10 and 20 at fraction 0.3 give
    // 13.
    const uint8_t* a = keys_of(channel) + 4ull * cursor.key;
    uint8_t result[4];
    for (int i = 0; i < 4; ++i) {
        if (cursor.fraction == 0.0f) {
            result[i] = a[i];
            continue;
        }
        const float x = a[i] / 255.0f, y = a[4 + i] / 255.0f;
        const float v = std::nearbyint((x + cursor.fraction * (y - x)) * 255.0f);
        result[i] = uint8_t(std::clamp(v, 0.0f, 255.0f));
    }
    std::memcpy(out, result, 4);
}

void decode_hermite(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor)
{
    const uint8_t* k = keys_of(channel) + 20ull * cursor.key;
    const float p0 = read<float>(k), m0 = read<float>(k + 4), m1 = read<float>(k + 8), p1 = read<float>(k + 12);
    const float t = cursor.fraction;
    if (t == 0.0f) {
        *out = p0;
        return;
    }
    // Cubic Hermite blend whose end values and tangents all come from the one key record, so the
    // following key is not needed. At t = 0.5 the weights are 0.5 for p0, 0.125 for m0, 0.5 for p1
    // and -0.125 for m1.
    const float t2 = t * t, t3 = t2 * t;
    *out = (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
}

void decode_pair(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor)
{
    const uint8_t* k = keys_of(channel) + 4ull * cursor.key;
    const int16_t a = read<int16_t>(k), b = read<int16_t>(k + 2);
    // The two 16-bit values are passed on unblended, followed by a float weight, so this decoder
    // fills two float slots. When both values are equal the weight is forced to 0, as there is
    // nothing to blend between.
    const float weight = a == b ? 0.0f : cursor.fraction;
    std::memcpy(out, k, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(out) + 4, &weight, 4);
}

void decode_byte_scalar(const cgs_motion::channel_t* channel, float* out, const cgs_motion::cursor_t& cursor)
{
    // One byte per key, so k[1] is the next key. The value is scaled to the range 0 to 1.
    const uint8_t* k = keys_of(channel) + cursor.key;
    const float a = k[0] / 255.0f;
    *out = cursor.fraction != 0.0f ? a + cursor.fraction * (k[1] / 255.0f - a) : a;
}

// The decoders of one interpolation mode: formats 1, 2, 16-21 and 30 follow the mode; 3 and
// 11 are always normalised-linear; 9, 10, 22-27 and 31 always spherical.
struct decoder_table {
    decoder_t entries[32];
};
// Fills all 32 entries, so the 5-bit format field of a descriptor can index the table without a
// range check or a null test.
constexpr decoder_table make_table(bool spherical)
{
    decoder_table t{};
    const decoder_t mode = spherical ? decode_rotation<true> : decode_rotation<false>;
    t.entries[0] = decode_bytes;
    t.entries[1] = mode;
    t.entries[2] = mode;
    t.entries[3] = decode_rotation<false>;
    t.entries[4] = decode_values<1, false>;
    t.entries[5] = decode_values<2, false>;
    t.entries[6] = decode_values<3, false>;
    t.entries[7] = decode_values<4, false>;
    t.entries[8] = decode_hermite;
    t.entries[9] = decode_rotation<true>;
    t.entries[10] = decode_rotation<true>;
    t.entries[11] = decode_rotation<false>;
    t.entries[12] = decode_values<1, true>;
    t.entries[13] = decode_values<2, true>;
    t.entries[14] = decode_values<3, true>;
    t.entries[15] = decode_values<4, true>;
    for (int f = 16; f <= 21; ++f) t.entries[f] = mode;
    for (int f = 22; f <= 27; ++f) t.entries[f] = decode_rotation<true>;
    t.entries[28] = decode_pair;
    t.entries[29] = decode_byte_scalar;
    t.entries[30] = mode;
    t.entries[31] = decode_rotation<true>;
    return t;
}
// Index 0 is normalised-linear and index 1 is spherical, matching the argument of
// set_interpolation_mode. The active table is a copy shared by all motions, and it starts out
// spherical.
constexpr decoder_table kModes[2] = {make_table(false), make_table(true)};
decoder_table g_active = kModes[1];

}  // namespace

namespace gs {

void gmt_decode_quat32(float (&q)[4], uint32_t word)
{
    // Each 10-bit field is centred on 512: 0 gives about -0.8756, 512 gives 0 and 1023 gives about
    // 0.8738.
    const float k = 0.87555277f / 512.0f;
    const float c1 = (float((word >> 2) & 0x3FF) - 512.0f) * k;
    const float c2 = (float((word >> 12) & 0x3FF) - 512.0f) * k;
    const float c3 = (float((word >> 22) & 0x3FF) - 512.0f) * k;
    const float d = dropped(c1, c2, c3);
    const uint32_t r = word & 3;
    const float stored[3] = {c1, c2, c3};
    // The low two bits name the component that was dropped, and the stored three fill the other
    // places in order. With r = 1 the result is {c1, d, c2, c3}.
    for (uint32_t i = 0, f = 0; i < 4; ++i) q[i] = i == r ? d : stored[f++];
}

void gmt_range_header(const uint8_t* header, float (&offsets)[4], float (&extents)[4])
{
    for (int i = 0; i < 4; ++i) {
        // The header holds four signed offsets, then four unsigned extents, both in units of
        // 1/32768. Offsets run from -1 to just under 1 and extents from 0 to just under 2: a
        // stored offset of -16384 is -0.5 and an extent of 32768 is 1.0.
        offsets[i] = read<int16_t>(header + 2 * i) * (1.0f / 32768.0f);
        extents[i] = read<uint16_t>(header + 8 + 2 * i) * (1.0f / 32768.0f);
    }
}

void gmt_decode_quat_range(float (&q)[4], uint32_t word, const float (&offsets)[4], const float (&extents)[4])
{
    const uint32_t r = word & 3;
    // The fields are taken from the top of the word downwards, the reverse of gmt_decode_quat32,
    // so the two unpackings cannot be shared.
    const uint32_t fields[3] = {(word >> 22) & 0x3FF, (word >> 12) & 0x3FF, (word >> 2) & 0x3FF};
    float sum = 0;
    for (uint32_t i = 0, f = 0; i < 4; ++i) {
        if (i == r) continue;
        // Offsets and extents are indexed by component, not by field, so those of the dropped
        // component go unused for this key. With offset -0.5 and extent 1.0, a field of 512 gives
        // 0.
        q[i] = offsets[i] + (float(fields[f++]) / 1024.0f) * extents[i];
        sum += q[i] * q[i];
    }
    q[r] = std::sqrt(std::max(0.0f, 1.0f - sum));
}

void quat_interpolate(float (&out)[4], const float (&a)[4], const float (&b)[4], float t, bool spherical)
{
    const quat x{a[0], a[1], a[2], a[3]}, y{b[0], b[1], b[2], b[3]};
    const quat q = spherical ? slerp(x, y, t) : nlerp(x, y, t);
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

void quat_normalise(float (&q)[4])
{
    const quat n = normalised({q[0], q[1], q[2], q[3]});
    q[0] = n.x;
    q[1] = n.y;
    q[2] = n.z;
    q[3] = n.w;
}

}  // namespace gs

uint32_t cgs_motion::get_key_size(uint32_t format)
{
    static const uint8_t kSizes[32] = {4, 12, 8, 4, 4, 8, 12, 16, 16, 12, 8, 4, 2, 4, 6, 8,
                                       8, 8,  8, 4, 4, 4, 8,  8,  8,  4, 4, 4, 4, 1, 4, 4};
    return kSizes[format & 31];
}

void cgs_motion::set_interpolation_mode(uint32_t mode)
{
    // A mode of 2 or more is ignored and leaves the current table in place. The change reaches
    // every later evaluation, whatever the motion.
    if (mode < 2) g_active = kModes[mode];
}

// ---- the block ----

HRESULT cgs_motion::create_motion_data(data_t* out, const cgs_gmt_header* h, uint32_t index)
{
    // The file's records are read through copies: its tables may lie at any offset.
    gs::shared_state* s = gs::current_state();
    if (!s || !h->motions || index >= h->motion_count) return E_FAIL;
    const gs_gmt_motion_t r = h->motion_record(index);
    // Only the low 16 bits are the counts. K is the number of key-frame tables and N the number of
    // nodes.
    const uint32_t K = r.tables & 0xFFFF, N = r.nodes & 0xFFFF;
    const uint8_t* frames_file = h->motion_frames(index);
    const uint8_t* keys_file = h->motion_keys(index);
    // Key-frame tables are read in place as 16-bit words. In the copy of the key-frame data
    // a table keeps its distance from the start of the motion's part; when a table lies an
    // odd number of bytes into the part, a second copy of the part follows the block's four
    // parts one byte further on, and such tables are read from it, on even addresses.
    const uint64_t size = h->compute_motion_size(index);
    bool odd = false;
    for (uint32_t i = 0; i < K && !odd; ++i) odd = (h->key_frame_table(r.table + i) - frames_file) % 2 != 0;
    const uint64_t odd_bytes = odd ? r.frame_size + 1ull : 0;
    // The allocator takes a 32-bit size, so a larger total must fail here; the cast would
    // otherwise cut it down and the copies would run past the block.
    if (size + odd_bytes > 0xFFFFFFFFu) return E_FAIL;
    auto* block = static_cast<uint8_t*>(s->active_allocator->allocate(uint32_t(size + odd_bytes), 16));
    if (!block) return E_FAIL;  // a motion without its block fails its creation
    std::memset(block, 0, size + odd_bytes);
    // Wipes whatever out held without freeing it, so the caller must pass a record that owns
    // nothing. It also leaves the names null, so release_data can be used on the failure path
    // below.
    clear_data(out);
    out->block = block;
    auto** table_ptrs = reinterpret_cast<const uint16_t**>(block);
    // The block opens with K + 1 table pointers and then N node pointers, 8 bytes each. With K = 2
    // and N = 2 the node pointers start at byte 24, the part ends at 40 and the node records begin
    // at 48.
    out->nodes = reinterpret_cast<node_t**>(block + 8ull * (K + 1));
    out->attribute = r.attribute & 0xFFFF;
    out->frames = r.frames;
    out->attribute_2 = r.attribute_2;
    out->node_count = N;

    // The node names from the motion's name group, copied out of the file first.
    const gs_gmt_group_t group = h->name_group_record(r.name_group);
    std::vector<csl_hash> names(group.count);
    if (h->names) h->copy_names(names.data(), group.first, group.count);
    out->names = cgs_name_list::create(h->names ? names.data() : nullptr, h->names ? group.count : 0);
    if (!out->names) {
        release_data(out);
        return E_FAIL;
    }

    uint8_t* part2 = block + up16(8ull * (K + 1 + N));
    // The node part needs 8 bytes for each node's head and 8 for each channel, which relies on the
    // track groups of the nodes adding up to r.tracks.
    uint8_t* frames_copy = part2 + up16(8ull * (N + r.tracks));
    uint8_t* keys_copy = frames_copy + up16(r.frame_size);
    // For a table at odd distance 7 the address is block + size + 8, which is even as long as size
    // is.
    uint8_t* odd_copy = block + size + 1;
    if (r.frame_size) std::memcpy(frames_copy, frames_file, r.frame_size);
    if (odd) std::memcpy(odd_copy, frames_file, r.frame_size);

    // Both names are copied as 30 bytes and terminated here, so the print does not depend on a
    // terminator in the file. K is not reduced: if the check returns, the tables are still all set
    // up.
    if (K > kLocalCursors) {
        char file_name[31], motion_name[31];
        std::memcpy(file_name, h->name + 2, 30);
        file_name[30] = 0;
        std::memcpy(motion_name, h->name_record(r.name) + 2, 30);
        motion_name[30] = 0;
        sl::print(QEL_SL_TAG "%s keyframe over flow\n" QEL_SL_TAG "gmt=%s\n" QEL_SL_TAG "motion=%s(bank=%d)\n" QEL_SL_TAG
                             "key frame num = %d\n",
                  "qel::cgs_motion::create_motion_data", file_name, motion_name, int(index), int(K));
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kMotionPath, 189);
    }
    for (uint32_t i = 0; i < K; ++i) {
        const uint64_t distance = uint64_t(h->key_frame_table(r.table + i) - frames_file);
        table_ptrs[i] = reinterpret_cast<const uint16_t*>((distance % 2 ? odd_copy : frames_copy) + distance);
    }
    // The extra pointer marks the end of the last table, which takes its count word, its frames
    // and one more word. With no tables it points at the start of the frame copy.
    table_ptrs[K] = K ? table_ptrs[K - 1] + table_ptrs[K - 1][0] + 2 : reinterpret_cast<const uint16_t*>(frames_copy);
    out->table_count = K;

    if (r.key_size) std::memcpy(keys_copy, keys_file, r.key_size);
    uint8_t* at = part2;
    for (uint32_t n = 0; n < N; ++n) {
        auto* node = reinterpret_cast<node_t*>(at);
        out->nodes[n] = node;
        const gs_gmt_group_t g = h->track_group_record(r.track_group + n);
        node->index = n;
        node->count = g.count;
        for (uint32_t t = 0; t < g.count; ++t) {
            const gs_gmt_track_t track = h->track_record(g.first + t);
            channel_t& c = node->channels[t];
            const uint32_t kind_bits = (track.kind & 0xFFFF) & 7;
            // Bits 0-7 hold the output slot counted in floats, bits 8-12 the format and bits 13-15
            // the kind. Type 6 with sub-index 3 and format 4 has byte offset 140, so slot 35, and
            // packs to 0xC423.
            c.descriptor = uint16_t((pose_offset(track.kind) / 4) | (track.format & 31) << 8 | kind_bits << 13);
            c.table = uint16_t(track.table);
            c.keys = 0;
            // A track without keys keeps a zero here, and eval_list skips such channels. The key
            // position is stored relative, so it stays valid when the whole block moves.
            if (const uint8_t* k = h->track_keys(g.first + t)) {
                const uint64_t skip = track.kind == 0 && (track.format == 30 || track.format == 31) ? 16 : 0;
                sl::relative_ptr_set(&c.keys, keys_copy + (k - keys_file) + skip);
            }
        }
        at += 8ull * (g.count + 1);
    }
    return 0;
}

void cgs_motion::clear_data(data_t* data) { std::memset(static_cast<void*>(data), 0, sizeof *data); }

// Clears the pointers as it goes, so a second call on the same record does nothing. The node
// pointers lie inside the block and go with it.
void cgs_motion::release_data(data_t* data)
{
    if (data->names) cgs_name_list::release(data->names);
    data->names = nullptr;
    if (data->block)
        if (gs::shared_state* s = gs::current_state()) s->active_allocator->free(data->block);
    data->block = nullptr;
    data->nodes = nullptr;
}

// Moves ownership: the motion's old block and names are released, then the new ones are taken
// over. Clearing the source pointers keeps a later release of data from freeing what the motion
// now owns.
void cgs_motion::adopt_data(cgs_motion* motion, data_t* data)
{
    release_data(&motion->data);
    motion->data = *data;
    data->names = nullptr;
    data->block = nullptr;
    data->nodes = nullptr;
}

void cgs_motion::construct(cgs_motion* motion)
{
    std::memset(static_cast<void*>(motion), 0, sizeof *motion);
    motion->reference_count = 1;
}

cgs_motion* cgs_motion::create(const cgs_gmt_header* header, uint32_t index)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return nullptr;
    auto* motion = static_cast<cgs_motion*>(s->active_allocator->allocate(sizeof(cgs_motion), 16));
    if (!motion) return nullptr;
    construct(motion);
    data_t data;
    clear_data(&data);
    // create_motion_data frees its own block on failure, and the motion's data is still all zero,
    // so releasing the motion drops the single reference from construct and frees just the object.
    if (create_motion_data(&data, header, index) < 0) {
        release(motion);
        return nullptr;
    }
    adopt_data(motion, &data);
    return motion;
}

int32_t cgs_motion::add_ref(cgs_motion* motion)
{
    recursive_rwspinlock_t* lock = motion_lock();
    // A read lock lets several add_ref calls run together but keeps out release, which holds the
    // write lock from the drop of the count to the free. The caller must already hold a reference.
    lock->lock_read();
    const int32_t n = gs::count_add(&motion->reference_count);
    lock->unlock_read();
    return n;
}

int32_t cgs_motion::release(cgs_motion* motion)
{
    if (!motion) return 0;
    // When the release is queued, the count has not been dropped here and the 1 returned is not
    // the real count. Callers can only take it to mean that the motion was not freed by this call.
    if (gs::deferred_release_push(motion, 6)) return 1;
    recursive_rwspinlock_t* lock = motion_lock();
    lock->lock();
    const int32_t n = gs::count_drop(&motion->reference_count);
    if (n == 0) {
        release_data(&motion->data);
        gs::current_state()->active_allocator->free(motion);
    }
    lock->unlock();
    return n;
}

// Takes no lock, unlike reload, so the caller must keep other threads off the motion. The new data
// is built first, and a failure leaves the old data in place.
HRESULT cgs_motion::replace_data(cgs_motion* motion, const cgs_gmt_header* header, uint32_t index)
{
    data_t data;
    clear_data(&data);
    if (create_motion_data(&data, header, index) < 0) return E_FAIL;
    adopt_data(motion, &data);
    return 0;
}

HRESULT cgs_motion::reload(cgs_motion* motion, const cgs_gmt_header* header, uint64_t size, uint32_t index)
{
    if (!header || size < sizeof(cgs_gmt_header) || index >= header->motion_count || header->prepared != 255)
        return E_FAIL;
    data_t data;
    clear_data(&data);
    // Built before the lock is taken, so the lock covers just the swap and the release of the old
    // data. If building fails the motion is unchanged.
    if (create_motion_data(&data, header, index) < 0) return E_FAIL;
    recursive_rwspinlock_t* lock = motion_lock();
    lock->lock();
    adopt_data(motion, &data);
    lock->unlock();
    return 0;
}

HRESULT cgs_motion::reload_from_file(cgs_motion* motion, const char* path, uint32_t index, isl_allocator* allocator)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return E_FAIL;
    cgs_gmt_buffer* buffer = cgs_gmt_buffer::create_from_file(path, 0x4000000u, allocator ? allocator : s->active_allocator);
    if (!buffer) return E_FAIL;
    const HRESULT hr = reload(motion, buffer->header(), buffer->size, index);
    // The file buffer can go as soon as reload returns, since the motion keeps its own copies of
    // the names, frames and keys.
    sl::buffer_release(buffer);
    return hr;
}

// Adjusts the absolute pointers after the block's bytes have been copied to new_block. The copy
// must come first, because the node and table pointers are read from the new place while still
// holding old addresses. Channel key positions are relative and need no change, and the old block
// is not freed here.
void cgs_motion::rebase(cgs_motion* motion, void* new_block)
{
    const intptr_t distance = reinterpret_cast<intptr_t>(new_block) - reinterpret_cast<intptr_t>(motion->data.block);
    if (!distance) return;
    auto move = [distance](auto* p) { return reinterpret_cast<decltype(p)>(reinterpret_cast<intptr_t>(p) + distance); };
    motion->data.block = new_block;
    motion->data.nodes = move(motion->data.nodes);
    for (uint32_t i = 0; i < motion->data.node_count; ++i) motion->data.nodes[i] = move(motion->data.nodes[i]);
    auto** tables = static_cast<const uint16_t**>(new_block);
    // Runs to table_count inclusive, because the end marker after the last table is a pointer too.
    for (uint32_t i = 0; i <= motion->data.table_count; ++i) tables[i] = move(tables[i]);
}

// ---- cursors and evaluation ----

void cgs_motion::calc_cursor(const uint16_t* table, cursor_t* cursor, uint32_t frame, float time)
{
    const uint32_t n = table[0];
    const uint16_t* f = table + 1;
    // Differences in wrapping 32-bit arithmetic, read as signed.
    const int32_t from_first = int32_t(frame - f[0]);
    // One unsigned test catches both ends: a frame before the first key wraps to a huge value.
    // Such frames hold the first key and frames at or after the last key hold the last, each with
    // fraction 0.
    if (uint32_t(from_first) >= uint32_t(f[n - 1] - f[0])) {
        *cursor = {from_first < 0 ? 0u : n - 1, 0.0f};
        return;
    }
    uint32_t lo = 0, hi = n;
    while (hi > lo) {
        // Looks for the interval that holds the frame. With keys at 0, 10 and 30, frame 15 and
        // time 15.5, mid is 1, the interval is 20 long and the frame is 5 into it, so the cursor
        // is key 1 with fraction 5.5 / 20 = 0.275.
        const uint32_t mid = (lo + hi) / 2;
        const int32_t d = int32_t(f[mid + 1]) - f[mid];
        const int32_t from = int32_t(frame - f[mid]);
        if (uint32_t(from) < uint32_t(d)) {
            *cursor = {mid, (time - float(f[mid])) / float(d)};
            return;
        }
        if (from < 0) hi = mid;
        else lo = mid + 1;
    }
    *cursor = {n - 1, 0.0f};
}

void cgs_motion::calc_cursors(const cgs_motion* motion, cursor_t* cursors, float time)
{
    // The negated test turns NaN as well as negative times into 0. The cursors array must have
    // room for table_count entries.
    if (!(time >= 0.0f)) time = 0.0f;
    const uint32_t frame = frame_of(time);
    for (uint32_t i = 0; i < motion->data.table_count; ++i) calc_cursor(motion->tables()[i], &cursors[i], frame, time);
}

namespace {
// The channels of a node in list order; channels of tables at or past `tables` are left out.
void eval_list(const cgs_motion::node_t* node, cgs_motion::pose_t* pose, const cgs_motion::cursor_t* cursors,
               uint32_t kind_mask, uint32_t tables)
{
    auto* base = reinterpret_cast<float*>(pose);
    for (uint32_t i = 0; i < node->count; ++i) {
        const cgs_motion::channel_t& c = node->channels[i];
        // d is the channel's kind as a single bit, or 0 when the caller did not ask for that kind.
        const uint32_t d = kind_mask & (1u << (c.descriptor >> 13));
        if (!d || !c.keys || c.table >= tables) continue;
        const uint32_t slot = c.descriptor & 0xFF;
        // Bit 6 is kind 6, whose output starts at byte 128, or slot 32. Subtracting 32 therefore
        // gives the sub-index, so slot 35 sets bit 3.
        if (d == 0x40) pose->extra_mask |= 1ull << (slot - 32);
        pose->kind_mask |= d;
        g_active.entries[(c.descriptor >> 8) & 31](&c, base + slot, cursors[c.table]);
    }
}
}  // namespace

void cgs_motion::eval_channels(const node_t* node, pose_t* pose, const cursor_t* cursors, uint32_t kind_mask)
{
    // Table numbers are 16 bits wide, so this limit leaves no channel out. The pose is not cleared
    // here, so results add to whatever it already holds.
    eval_list(node, pose, cursors, kind_mask, 0xFFFFFFFFu);
}

void cgs_motion::eval_node(const cgs_motion* motion, pose_t* pose, uint32_t index, player_t* player, uint32_t kind_mask)
{
    if (index >= motion->data.node_count) {
        sl::check_failed(sl::check_kind::ASSERT, kMotionPath, 348);
        return;
    }
    // Kind 6 values start right after these 128 bytes and keep their old contents, so a reader
    // should use only those whose bit is set in extra_mask.
    std::memset(static_cast<void*>(pose), 0, 128);
    const node_t* node = motion->data.nodes[index];
    uint32_t selected = 0;
    for (uint32_t i = 0; i < node->count; ++i) {
        const channel_t& c = node->channels[i];
        if (!(kind_mask & (1u << (c.descriptor >> 13)))) continue;
        ++selected;
        // The player keeps one bit per table to show that its cursor is ready, so nodes that share
        // a table compute it once; table 70 is bit 6 of word 1. Whoever changes the player's frame
        // or time must clear these bits, or old cursors are used again.
        uint64_t& word = player->computed[c.table / 64];
        const uint64_t bit = 1ull << (c.table % 64);
        if (word & bit) continue;
        word |= bit;
        calc_cursor(motion->tables()[c.table], &player->cursors[c.table], player->frame, player->time);
    }
    if (selected) eval_channels(node, pose, player->cursors, kind_mask);
}

void cgs_motion::eval_node_at(const cgs_motion* motion, pose_t* pose, uint32_t index, float time, uint32_t kind_mask)
{
    if (index >= motion->data.node_count) {
        sl::check_failed(sl::check_kind::ASSERT, kMotionPath, 307);
        return;
    }
    std::memset(static_cast<void*>(pose), 0, 128);
    const node_t* node = motion->data.nodes[index];
    if (node->count >= kLocalTables) sl::check_failed(sl::check_kind::ASSERT, kMotionPath, 320);
    if (!(time >= 0.0f)) time = 0.0f;
    const uint32_t frame = frame_of(time);
    // The local arrays hold 1024 cursors and 128 distinct tables: channels of tables beyond
    // the cursors are not evaluated, and a full list only stops the sharing of cursors.
    std::vector<cursor_t> cursors(kLocalCursors);
    uint16_t seen[kLocalTables];
    uint32_t seen_count = 0, selected = 0;
    for (uint32_t i = 0; i < node->count; ++i) {
        const channel_t& c = node->channels[i];
        if (!(kind_mask & (1u << (c.descriptor >> 13))) || c.table >= kLocalCursors) continue;
        ++selected;
        if (std::find(seen, seen + seen_count, c.table) != seen + seen_count) continue;
        calc_cursor(motion->tables()[c.table], &cursors[c.table], frame, time);
        // Once the list is full, a table not in it is simply computed again with the same result,
        // so the pose does not change.
        if (seen_count < kLocalTables) seen[seen_count++] = c.table;
    }
    if (selected) eval_list(node, pose, cursors.data(), kind_mask, kLocalCursors);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
