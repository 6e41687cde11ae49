// The "GSGT" motion file: checking a loaded block before anything of it is converted,
// preparation for this machine (byte order, self-relative offsets, keys) and the load buffer.
#if KOVRA_OPTIMIZED
#include "gs/qel_gs_gmt.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_motion.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_relative_ptr.h"
#include "sl/qel_sl_thread.h"

namespace qel {

namespace {

constexpr uint32_t kMagic = 0x54475347;  // "GSGT"
constexpr uint32_t kPoseBytes = 384;
constexpr const char* kRelativePath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_relative_ptr";

// Turns the file offset stored at `field` into a self-relative offset, as relative_ptr_set
// does (the same checks), with a store that assumes no alignment: tables and the records in
// them may lie at any offset. 0 stays 0.
void to_relative(uint8_t* field, const uint8_t* base)
{
    const uint32_t offset = gs::gmt_load<uint32_t>(field);
    if (!offset) return;
    const uint8_t* target = base + offset;
    if (sl::stack_sides_differ(field, target))
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kRelativePath, 38);
    const int64_t distance = target - field;
    int32_t v = 0;  // a cut offset would point into the wrong memory
    if (distance < INT32_MIN || distance > INT32_MAX) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kRelativePath, 42);
    else v = int32_t(distance);
    std::memcpy(field, &v, 4);
}

// Byte swaps through copies: tables and keys may lie at any offset.
void swap32(void* p, size_t words)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < words; ++i) {
        uint32_t v;
        std::memcpy(&v, b + 4 * i, 4);
        v = __builtin_bswap32(v);
        std::memcpy(b + 4 * i, &v, 4);
    }
}
void swap16(void* p, size_t values)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < values; ++i) std::swap(b[2 * i], b[2 * i + 1]);
}

bool range_header(uint32_t kind, uint32_t format) { return kind == 0 && (format == 30 || format == 31); }

// Bytes between two keys; the width byte swapping treats.
uint32_t key_step(uint32_t format) { return format == 8 ? 20 : cgs_motion::get_key_size(format); }

// What byte swapping turns in one key, by kind and format: `count` values of `width` bytes
// (none for the pairs it leaves alone).
struct swap_rule {
    uint32_t width;
    uint32_t count;
};
swap_rule swap_rule_of(uint32_t kind, uint32_t format)
{
    const uint32_t low = kind & 0xFFFF;
    if (kind == 0) {
        if (format == 1 || format == 9) return {4, 3};
        if (format == 2 || format == 10) return {2, 4};
        if (format == 3 || format == 11 || format == 30 || format == 31) return {4, 1};
        return {1, 0};
    }
    if (kind == 1) return format == 6 ? swap_rule{4, 3} : format == 14 ? swap_rule{2, 3} : swap_rule{1, 0};
    if (low == 4 && (kind >> 16) <= 3) return {2, 2};
    if (low == 0) {
        if ((format >= 16 && format <= 18) || (format >= 22 && format <= 24)) return {4, 2};
        if ((format >= 19 && format <= 21) || (format >= 25 && format <= 27)) return {2, 2};
        return {1, 0};
    }
    if (low == 1 || low == 5 || low == 6) return format == 4 ? swap_rule{4, 1} : format == 12 ? swap_rule{2, 1} : swap_rule{1, 0};
    return {1, 0};
}

// Where a track's decoded value goes in the pose record and how many bytes it writes: the
// slot must be one of its kind's (pair slots 0-3, scalar slots 0-7, extra slots 0-63) and the
// value must end inside the 384-byte pose.
bool pose_output_fits(uint32_t kind, uint32_t format)
{
    const uint32_t low = kind & 0xFFFF, k = kind >> 16;
    uint64_t at = 0;
    switch (low) {
    case 0:
        if (k > 3) return false;
        at = 32;
        break;
    case 1:
        if (k != 0 && k != 1 && k != 2 && k != 4) return false;
        at = k == 2 ? 20 : k == 4 ? 24 : 16;
        break;
    case 4:
        if (k > 3) return false;
        at = 64 + 8ull * k;
        break;
    case 5:
        if (k > 7) return false;
        at = 96 + 4ull * k;
        break;
    case 6:
        if (k > 63) return false;
        at = 128 + 4ull * k;
        break;
    default: return false;
    }
    uint32_t bytes = 16;
    if (format == 4 || format == 8 || format == 12 || format == 29) bytes = 4;
    else if (format == 5 || format == 13 || format == 28) bytes = 8;
    else if (format == 6 || format == 14) bytes = 12;
    return at + bytes <= kPoseBytes;
}

// Reads the file form of a block before it is converted: every table inside the block and
// apart from the others, every motion's groups, tables and parts inside theirs, every
// key-frame table sound, every track's table, keys and pose output inside their bounds. `h`
// is the header in this machine's byte order; the tables are still in the file's.
class file_check {
public:
    file_check(const cgs_gmt_header& header, const uint8_t* block, uint64_t size)
        : h(header), b(block), limit(size), swap(header.big_endian != 0)
    {
    }

    bool run()
    {
        if (!table(h.motions, 64ull * h.motion_count) || !table(h.tables, 4ull * h.table_count) ||
            !table(h.frames, h.frame_size) || !table(h.names, 32ull * h.name_count) ||
            !table(h.name_groups, 4ull * h.name_group_count) || !table(h.track_groups, 4ull * h.track_group_count) ||
            !table(h.tracks, 16ull * h.track_count) || !table(h.keys, h.key_size))
            return false;
        if (!rewritten_apart()) return false;
        for (uint32_t i = 0; i < h.name_group_count; ++i)
            if (!inside(u16(at(h.name_groups) + 4 * i), u16(at(h.name_groups) + 4 * i + 2), h.name_count)) return false;
        for (uint32_t i = 0; i < h.track_group_count; ++i)
            if (!inside(u16(at(h.track_groups) + 4 * i), u16(at(h.track_groups) + 4 * i + 2), h.track_count))
                return false;
        // Every key-frame table offset and every track's key offset is made relative, also
        // those no motion names: each lies inside the block.
        for (uint32_t i = 0; i < h.table_count; ++i)
            if (u32(at(h.tables) + 4ull * i) > limit) return false;
        for (uint32_t i = 0; i < h.track_count; ++i)
            if (u32(at(h.tracks) + 16ull * i + 4) > limit) return false;
        for (uint32_t m = 0; m < h.motion_count; ++m)
            if (!motion(at(h.motions) + 64 * m)) return false;
        return !swap || keys_apart();
    }

private:
    const cgs_gmt_header& h;
    const uint8_t* b;
    uint64_t limit;
    bool swap;
    std::vector<std::pair<uint64_t, uint64_t>> key_spans;

    uint32_t u32(uint64_t at) const
    {
        uint32_t v;
        std::memcpy(&v, b + at, 4);
        return swap ? __builtin_bswap32(v) : v;
    }
    uint16_t u16(uint64_t at) const
    {
        uint16_t v;
        std::memcpy(&v, b + at, 2);
        return swap ? __builtin_bswap16(v) : v;
    }
    static uint64_t at(int32_t offset) { return uint32_t(offset); }
    static bool inside(uint64_t first, uint64_t count, uint64_t total) { return first + count <= total; }
    // Inside the block after the header, at any offset (every table is read through copies);
    // an absent table has no size.
    bool table(int32_t offset, uint64_t bytes) const
    {
        if (offset == 0) return bytes == 0;
        return at(offset) >= sizeof(cgs_gmt_header) && at(offset) + bytes <= limit;
    }
    // Tables may share bytes, except where preparing rewrites them: the motion records, the
    // key-frame table offsets and the track records get their offsets converted in place, and
    // in a big-endian file every table is swapped. A rewritten table shares no byte with any
    // other (what the check read would change under it); tables left as they are may share.
    bool rewritten_apart() const
    {
        std::vector<gs::file_span_t> spans;
        auto add = [&](int32_t offset, uint64_t bytes, bool rewritten) {
            if (offset && bytes) spans.push_back({at(offset), at(offset) + bytes, rewritten || swap});
        };
        add(h.motions, 64ull * h.motion_count, true);
        add(h.tables, 4ull * h.table_count, true);
        add(h.frames, h.frame_size, false);
        add(h.names, 32ull * h.name_count, false);
        add(h.name_groups, 4ull * h.name_group_count, false);
        add(h.track_groups, 4ull * h.track_group_count, false);
        add(h.tracks, 16ull * h.track_count, true);
        add(h.keys, h.key_size, false);
        return gs::rewritten_spans_apart(spans.data(), spans.size());
    }
    // In a big-endian file every track's keys are swapped once: no two tracks share bytes.
    bool keys_apart()
    {
        std::sort(key_spans.begin(), key_spans.end());
        for (size_t i = 1; i < key_spans.size(); ++i)
            if (key_spans[i].first < key_spans[i - 1].second) return false;
        return true;
    }

    // A key-frame table: at least one key, frames strictly ascending, the terminator, all
    // inside the motion's part of the key-frame data; its key count.
    bool frame_table(uint64_t start, uint64_t part_end, uint32_t* keys) const
    {
        // At any offset: read through copies here, and a motion keeps each table on an even
        // address of its own block. But a big-endian file's key-frame data is swapped as 16-bit
        // values from its start: there a table must begin an even number of bytes into it.
        if (start + 2 > part_end || (swap && (start - at(h.frames)) % 2)) return false;
        const uint32_t n = u16(start);
        if (n == 0 || start + 2ull * n + 4 > part_end) return false;
        for (uint32_t i = 1; i < n; ++i)
            if (u16(start + 2 + 2 * i) <= u16(start + 2 * i)) return false;
        *keys = n;
        return u16(start + 2 + 2ull * n) == 0xFFFF;
    }

    bool motion(uint64_t r)
    {
        const uint32_t name = u32(r + 0x10), name_group = u32(r + 0x14), first_group = u32(r + 0x18);
        const uint32_t nodes = u32(r + 0x1C), first_table = u32(r + 0x24), tables = u32(r + 0x28);
        const uint32_t key_bytes = u32(r + 0x2C), key_at = u32(r + 0x30);
        const uint32_t frame_bytes = u32(r + 0x34), frame_at = u32(r + 0x38);
        if (name >= h.name_count || name_group >= h.name_group_count) return false;
        if (!inside(first_group, nodes, h.track_group_count) || !inside(first_table, tables, h.table_count)) return false;
        // The motion's parts inside the key and key-frame data. An empty part's offset is still
        // made relative: it lies inside the block.
        if (key_bytes ? !h.keys || key_at < at(h.keys) || uint64_t(key_at) + key_bytes > at(h.keys) + h.key_size
                      : key_at > limit)
            return false;
        if (frame_bytes
                ? !h.frames || frame_at < at(h.frames) || uint64_t(frame_at) + frame_bytes > at(h.frames) + h.frame_size
                : frame_at > limit)
            return false;
        std::vector<uint32_t> key_counts(tables);
        for (uint32_t t = 0; t < tables; ++t) {
            const uint64_t start = u32(at(h.tables) + 4ull * (first_table + t));
            if (!frame_bytes || start < frame_at || !frame_table(start, uint64_t(frame_at) + frame_bytes, &key_counts[t]))
                return false;
        }
        uint32_t track_total = 0;
        for (uint32_t g = 0; g < nodes; ++g) {
            const uint64_t group = at(h.track_groups) + 4ull * (first_group + g);
            const uint32_t first = u16(group), count = u16(group + 2);
            track_total += count;
            for (uint32_t t = first; t < first + count; ++t)
                if (!track(at(h.tracks) + 16ull * t, key_counts, key_at, key_bytes)) return false;
        }
        return track_total == u32(r + 0x20);  // the runtime block is sized by the track count
    }

    bool track(uint64_t r, const std::vector<uint32_t>& key_counts, uint64_t part, uint64_t part_bytes)
    {
        const uint32_t table = u32(r), data = u32(r + 4), format = u32(r + 8), kind = u32(r + 12);
        if (table >= key_counts.size() || format > 31 || !pose_output_fits(kind, format)) return false;
        if (data == 0) return true;  // a track without keys
        const uint64_t header = range_header(kind, format) ? 16 : 0;
        const uint64_t n = key_counts[table];
        const uint64_t bytes = header + (n - 1) * key_step(format) + cgs_motion::get_key_size(format);
        // Swapping stays inside each key and on its width; decoding reads through copies.
        const swap_rule rule = swap_rule_of(kind, format);
        if (uint64_t(rule.width) * rule.count > cgs_motion::get_key_size(format)) return false;
        // Keys are read through copies at any offset; the format asks 16-byte alignment of
        // format 7 only.
        if ((format == 7 && data % 16) || data < part || data + bytes > part + part_bytes) return false;
        key_spans.emplace_back(data, data + bytes);
        return true;
    }
};

void swap_header(cgs_gmt_header* h)
{
    h->version = __builtin_bswap32(h->version);
    h->file_size = __builtin_bswap32(h->file_size);
    swap16(h->name, 1);
    swap32(&h->motion_count, 19);
}

// A copy of a prepared block with every self-relative offset turned back into one from the
// block start, as the file held it. The records of a table that leaves the block keep theirs:
// the check refuses that table before it reads them. An offset that leads outside the block,
// or to its start, becomes one the check refuses.
std::vector<uint8_t> file_form_of(const uint8_t* block, uint64_t size)
{
    std::vector<uint8_t> copy(block, block + size);
    uint8_t* b = copy.data();
    auto back = [&](uint64_t at) {
        const int32_t v = gs::gmt_load<int32_t>(b + at);
        if (!v) return;
        const int64_t file = int64_t(at) + v;
        const uint32_t offset = file > 0 && uint64_t(file) <= size ? uint32_t(file) : UINT32_MAX;
        std::memcpy(b + at, &offset, 4);
    };
    for (size_t field : {offsetof(cgs_gmt_header, motions), offsetof(cgs_gmt_header, tables),
                         offsetof(cgs_gmt_header, frames), offsetof(cgs_gmt_header, names),
                         offsetof(cgs_gmt_header, name_groups), offsetof(cgs_gmt_header, track_groups),
                         offsetof(cgs_gmt_header, tracks), offsetof(cgs_gmt_header, keys)})
        back(field);
    const cgs_gmt_header h = gs::gmt_load<cgs_gmt_header>(b);
    auto inside = [&](int32_t offset, uint64_t bytes) {
        return offset && uint32_t(offset) >= sizeof(cgs_gmt_header) && uint32_t(offset) + bytes <= size;
    };
    if (inside(h.motions, 64ull * h.motion_count))
        for (uint32_t i = 0; i < h.motion_count; ++i) {
            back(uint32_t(h.motions) + 64ull * i + offsetof(gs_gmt_motion_t, frame_offset));
            back(uint32_t(h.motions) + 64ull * i + offsetof(gs_gmt_motion_t, key_offset));
        }
    if (inside(h.tables, 4ull * h.table_count))
        for (uint32_t i = 0; i < h.table_count; ++i) back(uint32_t(h.tables) + 4ull * i);
    if (inside(h.tracks, 16ull * h.track_count))
        for (uint32_t i = 0; i < h.track_count; ++i) back(uint32_t(h.tracks) + 16ull * i + offsetof(gs_gmt_track_t, keys));
    return copy;
}

}  // namespace

HRESULT cgs_gmt_header::initialize(uint64_t block_size)
{
    if (block_size < sizeof(cgs_gmt_header) || magic != kMagic) return E_FAIL;
    if (prepared == 255) {
        // A prepared block is used as it is, once its file form passes the file's check as the
        // loaders read it (in this machine's byte order): a block read from disk may carry the
        // marker with anything behind it. The check may read the whole block: it reads a copy.
        const std::vector<uint8_t> file_form = file_form_of(reinterpret_cast<const uint8_t*>(this), block_size);
        cgs_gmt_header h = gs::gmt_load<cgs_gmt_header>(file_form.data());
        h.big_endian = 0;
        return file_check(h, file_form.data(), block_size).run() ? 1 : E_FAIL;
    }
    // Checked on a copy: a refused block stays as it was.
    cgs_gmt_header h;
    std::memcpy(&h, this, sizeof h);
    if (h.big_endian) swap_header(&h);
    if (!file_check(h, reinterpret_cast<const uint8_t*>(this), block_size).run()) return E_FAIL;
    std::memcpy(this, &h, sizeof h);

    // Every table is rewritten through copies and stores that assume no alignment; the check
    // made sure no rewritten table shares a byte with another.
    auto* base = reinterpret_cast<uint8_t*>(this);
    for (int32_t* field : {&motions, &tables, &frames, &names, &name_groups, &track_groups, &tracks, &keys})
        to_relative(reinterpret_cast<uint8_t*>(field), base);
    const bool swap = big_endian != 0;
    uint8_t* m = table(motions);
    for (uint32_t i = 0; i < (m ? motion_count : 0); ++i) {
        uint8_t* r = m + 64ull * i;
        if (swap) swap32(r, 16);
        to_relative(r + offsetof(gs_gmt_motion_t, frame_offset), base);
        to_relative(r + offsetof(gs_gmt_motion_t, key_offset), base);
    }
    if (uint8_t* t = table(tables)) {
        if (swap) swap32(t, table_count);
        for (uint32_t i = 0; i < table_count; ++i) to_relative(t + 4ull * i, base);
    }
    if (swap) {
        if (auto* f = table(frames)) swap16(f, frame_size / 2);
        if (auto* n = table(names))
            for (uint32_t i = 0; i < name_count; ++i) swap16(n + 32ull * i, 1);
        if (auto* g = table(name_groups)) swap16(g, 2ull * name_group_count);
        if (auto* g = table(track_groups)) swap16(g, 2ull * track_group_count);
        if (auto* t = table(tracks)) swap32(t, 4ull * track_count);
    }
    uint8_t* t = table(tracks);
    for (uint32_t i = 0; i < (t ? track_count : 0); ++i) to_relative(t + 16ull * i + offsetof(gs_gmt_track_t, keys), base);
    for (uint32_t i = 0; swap && i < (m ? motion_count : 0); ++i) {
        const gs_gmt_motion_t record = motion_record(i);
        swap_motion_keys(&record);
    }
    platform = 32;
    big_endian = 0;
    prepared = 255;
    return 0;
}

void cgs_gmt_header::swap_motion_keys(const gs_gmt_motion_t* motion)
{
    for (uint32_t g = 0; g < motion->nodes; ++g) {
        const gs_gmt_group_t group = track_group_record(motion->track_group + g);
        for (uint32_t i = group.first; i < uint32_t(group.first) + group.count; ++i) {
            const gs_gmt_track_t track = track_record(i);
            auto* keys = const_cast<uint8_t*>(track_keys(i));
            if (!keys) continue;
            const uint16_t n = frame_value(key_frame_table(motion->table + track.table), 0);
            const uint32_t format = track.format;
            const uint32_t step = key_step(format);
            if (range_header(track.kind, format)) {
                swap16(keys, 8);
                keys += 16;
            }
            const swap_rule rule = swap_rule_of(track.kind, format);
            for (uint32_t k = 0; rule.count && k < n; ++k) {
                if (rule.width == 4) swap32(keys + uint64_t(k) * step, rule.count);
                else swap16(keys + uint64_t(k) * step, rule.count);
            }
        }
    }
}

uint64_t cgs_gmt_header::compute_motion_size(uint32_t index) const
{
    if (!motions || index >= motion_count) return 0;
    auto up16 = [](uint64_t v) { return (v + 15) & ~uint64_t(15); };
    const gs_gmt_motion_t r = motion_record(index);
    return up16(8ull * (r.tables + 1 + r.nodes)) + up16(8ull * (r.nodes + r.tracks)) + up16(r.frame_size) +
           up16(r.key_size);
}

// ---- reading a prepared file ----

const uint8_t* cgs_gmt_header::follow(const uint8_t* field)
{
    const int32_t v = gs::gmt_load<int32_t>(field);
    if (!v) return nullptr;
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(field) + uintptr_t(intptr_t(v)));
}

gs_gmt_motion_t cgs_gmt_header::motion_record(uint32_t index) const
{
    return gs::gmt_load<gs_gmt_motion_t>(table<const uint8_t>(motions) + 64ull * index);
}
gs_gmt_track_t cgs_gmt_header::track_record(uint32_t index) const
{
    return gs::gmt_load<gs_gmt_track_t>(table<const uint8_t>(tracks) + 16ull * index);
}
gs_gmt_group_t cgs_gmt_header::name_group_record(uint32_t index) const
{
    return gs::gmt_load<gs_gmt_group_t>(table<const uint8_t>(name_groups) + 4ull * index);
}
gs_gmt_group_t cgs_gmt_header::track_group_record(uint32_t index) const
{
    return gs::gmt_load<gs_gmt_group_t>(table<const uint8_t>(track_groups) + 4ull * index);
}
void cgs_gmt_header::copy_names(void* out, uint32_t first, uint32_t count) const
{
    if (count) std::memcpy(out, name_record(first), 32ull * count);
}
const uint8_t* cgs_gmt_header::name_record(uint32_t index) const { return table<const uint8_t>(names) + 32ull * index; }
const uint8_t* cgs_gmt_header::motion_keys(uint32_t motion) const
{
    return follow(table<const uint8_t>(motions) + 64ull * motion + offsetof(gs_gmt_motion_t, key_offset));
}
const uint8_t* cgs_gmt_header::motion_frames(uint32_t motion) const
{
    return follow(table<const uint8_t>(motions) + 64ull * motion + offsetof(gs_gmt_motion_t, frame_offset));
}
const uint8_t* cgs_gmt_header::track_keys(uint32_t track) const
{
    return follow(table<const uint8_t>(tracks) + 16ull * track + offsetof(gs_gmt_track_t, keys));
}
const uint8_t* cgs_gmt_header::key_frame_table(uint32_t index) const
{
    return follow(table<const uint8_t>(tables) + 4ull * index);
}
uint16_t cgs_gmt_header::frame_value(const uint8_t* table, uint32_t i) { return gs::gmt_load<uint16_t>(table + 2ull * i); }

// ---- the load buffer ----

namespace {
void buffer_loaded(int32_t result, csl_buffer* buffer, uint64_t)
{
    cgs_gmt_buffer::on_loaded(result, static_cast<cgs_gmt_buffer*>(buffer));
}
}  // namespace

cgs_gmt_buffer::cgs_gmt_buffer(uint32_t flags, isl_allocator* allocator, callback_t callback, void* context)
    : csl_buffer(flags, allocator, (flags & sl::BUFFER_ASYNC) ? buffer_loaded : nullptr, 0),
      user_callback((flags & sl::BUFFER_ASYNC) ? callback : nullptr),
      user_context((flags & sl::BUFFER_ASYNC) ? context : nullptr)
{
}

int32_t cgs_gmt_buffer::on_loaded(int32_t result, cgs_gmt_buffer* buffer)
{
    if (result >= 0 && buffer->initialize() < 0) result = -1;
    if (buffer->user_callback) buffer->user_callback(result, buffer, buffer->user_context);
    return result;
}

HRESULT cgs_gmt_buffer::initialize()
{
    if (!data || size <= sizeof(cgs_gmt_header)) return E_FAIL;
    return header()->initialize(size);
}

HRESULT cgs_gmt_buffer::prepare()
{
    const HRESULT hr = initialize();
    result = hr < 0 ? RESULT_FAILED : RESULT_LOADED;
    return hr;
}

HRESULT cgs_gmt_buffer::create_from_file(cgs_gmt_buffer** slot, const char* path, uint32_t flags,
                                         isl_allocator* allocator, callback_t callback, void* context)
{
    *slot = nullptr;
    auto* buffer = new cgs_gmt_buffer(flags | sl::BUFFER_NO_NAME, allocator, callback, context);
    if (!buffer) return E_FAIL;
    // In the slot before the read starts: an asynchronous completion may take it from there,
    // even before the start returns (a start refused at once completes with the failure). The
    // start holds a reference of its own so that the buffer outlives it either way.
    *slot = buffer;
    buffer->add_ref();
    HRESULT hr;
    if (flags & sl::BUFFER_ASYNC) hr = buffer->read_async(path);
    else if ((hr = buffer->read_sync(path)) >= 0) hr = buffer->prepare();
    if (hr < 0) {
        // The slot's reference, unless a completion took the buffer out already.
        if (cgs_gmt_buffer* left = __atomic_exchange_n(slot, nullptr, __ATOMIC_ACQ_REL)) sl::buffer_release(left);
    }
    sl::buffer_release(buffer);
    return hr < 0 ? E_FAIL : 0;
}

cgs_gmt_buffer* cgs_gmt_buffer::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    cgs_gmt_buffer* buffer = nullptr;
    create_from_file(&buffer, path, flags, allocator, nullptr, nullptr);
    return buffer;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
