/*
 * Builds a motion file in two passes over the same data. The first counts and measures, giving the
 * tables and each track's keys their offsets; the second fills a zeroed buffer of the final size.
 * Both walk motions, tables, nodes and tracks in the same order with the same gaps, so a layout
 * change in one has to be made in the other. Track keys come in little-endian and are swapped in
 * the output when the file is big-endian. Name records are written by the mesh writer's
 * gsgm_put_name.
 */
#include "tools/datagen/gsgt_writer.h"

#include <cstring>

#include "tools/datagen/gsgm_writer.h"

namespace datagen {

namespace {

// Indexed by format. The size is also the step from key to key when gsgt_file swaps, so it has to
// agree with swap_key: format 1 has 12 bytes and is swapped as three 4-byte units.
constexpr uint32_t kKeySizes[32] = {4, 12, 8, 4, 4, 8, 12, 16, 20, 12, 8, 4, 2, 4, 6, 8,
                                    8, 8,  8, 4, 4, 4, 8,  8,  8,  4, 4, 4, 4, 1, 4, 4};

void put16(Bytes& b, size_t at, uint16_t v, bool big)
{
    if (big) v = uint16_t(v >> 8 | v << 8);
    std::memcpy(&b[at], &v, 2);
}
void put32(Bytes& b, size_t at, uint32_t v, bool big)
{
    if (big) v = __builtin_bswap32(v);
    std::memcpy(&b[at], &v, 4);
}
void swap_run(uint8_t* p, uint32_t width, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, p += width) {
        if (width == 4) {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        } else if (width == 2) {
            std::swap(p[0], p[1]);
        }
    }
}
// The units of one key that change byte order, by kind and format (none for other pairs).
void swap_key(uint8_t* key, uint32_t kind, uint32_t format)
{
    // Kinds 0 and 1 are compared whole and first, the others by their low half. So 0x10000 is not
    // kind 0 and lands in the low == 0 branch, and 6 | 3 << 16 is treated as 6.
    const uint32_t low = kind & 0xFFFF;
    if (kind == 0) {
        if (format == 1 || format == 9) swap_run(key, 4, 3);
        else if (format == 2 || format == 10) swap_run(key, 2, 4);
        else if (format == 3 || format == 11 || format == 30 || format == 31) swap_run(key, 4, 1);
    } else if (kind == 1) {
        if (format == 6) swap_run(key, 4, 3);
        else if (format == 14) swap_run(key, 2, 3);
    } else if (low == 4) {
        swap_run(key, 2, 2);
    } else if (low == 0) {
        if ((format >= 16 && format <= 18) || (format >= 22 && format <= 24)) swap_run(key, 4, 2);
        else if ((format >= 19 && format <= 21) || (format >= 25 && format <= 27)) swap_run(key, 2, 2);
    } else if (low == 1 || low == 5 || low == 6) {
        if (format == 4) swap_run(key, 4, 1);
        else if (format == 12) swap_run(key, 2, 1);
    }
}
size_t align(size_t v, size_t a) { return (v + a - 1) / a * a; }

}  // namespace

// The 0 for a format past the table makes gsgt_file leave the keys as they were given.
uint32_t gsgt_key_step(uint32_t format) { return format < 32 ? kKeySizes[format] : 0; }

Bytes gsgt_float_keys(const std::vector<float>& values)
{
    Bytes b(values.size() * 4);
    // data() of an empty vector may be null, which memcpy must not get even for 0 bytes.
    if (!values.empty()) std::memcpy(b.data(), values.data(), b.size());
    return b;
}

Bytes gsgt_u16_keys(const std::vector<uint16_t>& values)
{
    Bytes b(values.size() * 2);
    if (!values.empty()) std::memcpy(b.data(), values.data(), b.size());
    return b;
}

Bytes gsgt_file(const GsgtFile& f)
{
    const bool big = f.big_endian;
    uint32_t tables = 0, names = 0, groups = 0, tracks = 0;
    for (const auto& m : f.motions) {
        tables += uint32_t(m.tables.size());
        names += 1 + uint32_t(m.node_names.size());
        groups += uint32_t(m.nodes.size());
        for (const auto& n : m.nodes) tracks += uint32_t(n.size());
    }
    // Each table on its boundary (`a`), or packed at the next odd offset.
    auto next = [&f](size_t at, size_t a) { return f.packed ? at | 1 : align(at, a); };
    // Packed: the bytes in front of each key-frame table (1, so that tables lie at odd and even
    // distances from their motion's part; 2 in a big-endian file, whose key-frame data is
    // swapped as 16-bit values from its start).
    const size_t frame_gap = f.packed ? (big ? 2 : 1) : 0;
    // `at` runs through the whole layout. For gsgt_sample the motion record lies at 128, the two
    // table offsets at 192, the key-frame data at 208 with 18 bytes and the names at 240. Empty
    // tables get offset 0 in the header.
    size_t at = next(128, 16);
    const size_t motions_at = f.motions.empty() ? 0 : at;
    at = next(at + 64 * f.motions.size(), 4);
    const size_t offsets_at = tables ? at : 0;
    at = next(at + 4 * tables, 16);
    const size_t frames_at = at;
    for (const auto& m : f.motions)
        for (const auto& t : m.tables) at += frame_gap + 2 * t.size() + 4;
    const size_t frame_size = at - frames_at;
    at = next(at, 16);
    const size_t names_at = names ? at : 0;
    at = next(at + 32 * names, 4);
    const size_t name_groups_at = f.motions.empty() ? 0 : at;
    at = next(at + 4 * f.motions.size(), 4);
    const size_t track_groups_at = groups ? at : 0;
    at = next(at + 4 * groups, 16);
    const size_t tracks_at = tracks ? at : 0;
    at = next(at + 16 * tracks, 16);
    const size_t keys_at = at;
    // Each track's keys on a 16-byte boundary.
    std::vector<size_t> key_at;
    for (const auto& m : f.motions)
        for (const auto& n : m.nodes)
            for (const auto& t : n) {
                // The range header goes in front of the keys, and it is the keys that must be
                // aligned: at 40 with a 16-byte range, align(56, 16) - 16 gives 48, so the keys
                // start at 64.
                if (!f.packed || t.format == 7) at = align(at + t.range.size(), 16) - t.range.size();
                else at += at % 2 ? 2 : 1;
                key_at.push_back(at + t.range.size());
                at += t.range.size() + t.keys.size();
            }
    at = align(at, 16);
    const size_t key_size = at - keys_at;
    Bytes b(at, 0);

    // Not swapped in either byte order, so the file begins with the letters GSGT.
    put32(b, 0, 0x54475347, false);
    b[4] = f.platform;
    b[5] = big ? 1 : 0;
    put32(b, 8, f.version, big);
    put32(b, 12, uint32_t(b.size()), big);
    gsgm_put_name(b, 0x10, f.name, big);
    // Twenty words fill 0x30 to 0x7F, the rest of the 128-byte header. A count or size comes
    // before its offset, the reverse of the mesh header.
    const uint32_t header[20] = {uint32_t(f.motions.size()), uint32_t(motions_at), tables, uint32_t(offsets_at),
                                 uint32_t(frame_size), frame_size ? uint32_t(frames_at) : 0, names, uint32_t(names_at),
                                 uint32_t(f.motions.size()), uint32_t(name_groups_at), groups, uint32_t(track_groups_at),
                                 tracks, uint32_t(tracks_at), uint32_t(key_size), key_size ? uint32_t(keys_at) : 0,
                                 0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) put32(b, 0x30 + 4 * i, header[i], big);

    // The motions' names first (the first M name records), then each motion's node names.
    uint32_t table = 0, name = uint32_t(f.motions.size()), group = 0, track = 0;
    // Both must advance just as in the first pass: frame_at by the same gap and table size,
    // key_index by one for each track.
    size_t frame_at = frames_at, key_index = 0;
    for (size_t mi = 0; mi < f.motions.size(); ++mi) {
        const GsgtMotion& m = f.motions[mi];
        const size_t r = motions_at + 64 * mi;
        const size_t frame_start = frame_at;
        uint32_t last = 0, motion_tracks = 0;
        for (const auto& t : m.tables) {
            frame_at += frame_gap;
            put32(b, offsets_at + 4 * table++, uint32_t(frame_at), big);
            put16(b, frame_at, uint16_t(t.size()), big);
            for (size_t k = 0; k < t.size(); ++k) put16(b, frame_at + 2 + 2 * k, t[k], big);
            put16(b, frame_at + 2 + 2 * t.size(), 0xFFFF, big);
            frame_at += 2 * t.size() + 4;
            // Takes the last entry as the highest, so frame numbers must rise within a table. For
            // {0, 10} and {0, 5, 10} the result is 11, used when m.frames is 0.
            if (!t.empty() && t.back() + 1u > last) last = t.back() + 1u;
        }
        gsgm_put_name(b, names_at + 32 * mi, m.name, big);
        // First name record and count, 16 bits each, so an index above 65535 loses its high part.
        // In gsgt_sample `name` is 1, after "walk", and the count is 2.
        put16(b, name_groups_at + 4 * mi, uint16_t(name), big);
        put16(b, name_groups_at + 4 * mi + 2, uint16_t(m.node_names.size()), big);
        for (size_t k = 0; k < m.node_names.size(); ++k) gsgm_put_name(b, names_at + 32 * (name + k), m.node_names[k], big);
        const uint32_t first_group = group;
        size_t key_start = 0, key_end = 0;
        for (const auto& n : m.nodes) {
            put16(b, track_groups_at + 4 * group, uint16_t(track), big);
            put16(b, track_groups_at + 4 * group + 2, uint16_t(n.size()), big);
            ++group;
            for (const auto& t : n) {
                const size_t tr = tracks_at + 16 * track++;
                const size_t k = key_at[key_index++];
                // 0 works as not set yet because key data lies past the header. The motion's key
                // part starts at its first track's range header, if there is one, and not at the
                // keys.
                if (!key_start) key_start = k - t.range.size();
                key_end = k + t.keys.size();
                put32(b, tr, t.table, big);
                put32(b, tr + 4, uint32_t(k - t.range.size()), big);
                put32(b, tr + 8, t.format, big);
                put32(b, tr + 12, t.kind, big);
                if (!t.range.empty()) std::memcpy(&b[k - t.range.size()], t.range.data(), t.range.size());
                if (!t.keys.empty()) std::memcpy(&b[k], t.keys.data(), t.keys.size());
                if (big) {
                    swap_run(&b[k - t.range.size()], 2, uint32_t(t.range.size() / 2));
                    const uint32_t step = gsgt_key_step(t.format);
                    // A step of 0 would never end the loop, so it is tested first. Bytes after the
                    // last whole key stay unswapped.
                    for (size_t o = 0; step && o + step <= t.keys.size(); o += step) swap_key(&b[k + o], t.kind, t.format);
                }
                ++motion_tracks;
            }
        }
        // `table` has already moved past this motion's tables, so the first of them is `table`
        // less their number. The key size covers the gaps between tracks too.
        const uint32_t words[16] = {m.attribute, m.frames ? m.frames : last, 0, m.attribute_2, uint32_t(mi),
                                    uint32_t(mi), first_group, uint32_t(m.nodes.size()), motion_tracks,
                                    table - uint32_t(m.tables.size()), uint32_t(m.tables.size()),
                                    uint32_t(key_end - key_start), uint32_t(key_start),
                                    uint32_t(frame_at - frame_start), uint32_t(frame_start), 0};
        for (int k = 0; k < 16; ++k) put32(b, r + 4 * k, words[k], big);
        name += uint32_t(m.node_names.size());
    }
    return b;
}

GsgtFile gsgt_sample()
{
    GsgtFile f;
    GsgtMotion m;
    m.name = "walk";
    m.tables = {{0, 10}, {0, 5, 10}};
    m.node_names = {"root", "arm"};
    // Key counts follow the tables: two 12-byte keys for {0, 10} here, and three keys in each
    // track on table 1. gsgt_file does not compare them.
    GsgtTrack rotation{0, 1, 0, gsgt_float_keys({0, 0, 0, 0, 0.6f, 0}), {}};
    GsgtTrack vector{0, 6, 1, gsgt_float_keys({0, 1, 2, 10, 11, 12}), {}};
    GsgtTrack scalar{1, 4, 5, gsgt_float_keys({0, 0.5f, 1}), {}};
    GsgtTrack extra{1, 12, 6 | 3u << 16, gsgt_u16_keys({0x3C00, 0x4000, 0x4200}), {}};
    m.nodes = {{rotation, vector}, {scalar, extra}};
    f.motions = {m};
    return f;
}

}  // namespace datagen
