// The "GSGM" mesh file: checking a loaded block before anything of it is converted,
// preparation for this machine, export for any platform, and the load buffer.
#if KOVRA_OPTIMIZED
#include "gs/qel_gs_gmd.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gs/qel_gs_content.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_vertex.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_relative_ptr.h"

namespace qel {

namespace sl {

uint16_t* endian_swap16(uint16_t* values, uint32_t count)
{
    // Byte copies: the values of a file table may lie at any address.
    auto* p = reinterpret_cast<uint8_t*>(values);
    auto one = [](uint8_t* at) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        v = __builtin_bswap16(v);
        std::memcpy(at, &v, 2);
    };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        one(p + 2 * i);
        one(p + 2 * i + 2);
        one(p + 2 * i + 4);
        one(p + 2 * i + 6);
    }
    for (; i < count; ++i) one(p + 2 * i);
    return values;
}

}  // namespace sl

namespace {

constexpr uint32_t kMinVersion = 0x10008;
constexpr uint32_t kEx2Version = 0x20004;
constexpr uint32_t kLowestVertexVersion = 0x30007;
constexpr uint32_t kNone16 = 0xFFFF;

bool big_platform(uint32_t code) { return code == 1 || code == 2 || code == 3 || code == 6; }

// Byte by byte: a table may lie at any offset of the file.
void swap32(void* p, size_t words)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < words; ++i) std::reverse(b + 4 * i, b + 4 * i + 4);
}

void swap16(void* p, size_t values) { sl::endian_swap16(static_cast<uint16_t*>(p), uint32_t(values)); }

// The header fields that change byte order: 0x08, 0x0C, 0x10 and the 52 words from 0x30.
void swap_header(cgs_gmd_header* h)
{
    h->version = __builtin_bswap32(h->version);
    h->file_size = __builtin_bswap32(h->file_size);
    h->name.value = __builtin_bswap16(h->name.value);
    swap32(&h->bones, 52);
}

// The offset fields that preparation turns self-relative (0xE0 only from 0x20004).
const int32_t* offset_field(const cgs_gmd_header* h, int i)
{
    const gs_gmd_table_t* first = &h->bones;
    if (i < 14) return &first[i].offset;
    if (i == 14) return &h->material_ex.offset;
    if (i == 15) return &h->values16.offset;
    return &h->material_ex2;
}
int32_t* offset_field(cgs_gmd_header* h, int i)
{
    return const_cast<int32_t*>(offset_field(static_cast<const cgs_gmd_header*>(h), i));
}
int offset_field_count(const cgs_gmd_header* h) { return h->version >= kEx2Version ? 17 : 16; }
// Offset field `i` of a prepared block as the file holds it: from the file start (0 absent).
int32_t file_offset(cgs_gmd_header* h, int i)
{
    const int32_t* field = offset_field(h, i);
    return *field ? int32_t(reinterpret_cast<intptr_t>(field) + *field - reinterpret_cast<intptr_t>(h)) : 0;
}

// Swaps the contents of every present table of a block whose offsets are self-relative, by
// the rules of the file; the vertex buffers are left to their own records.
void swap_tables(cgs_gmd_header* h)
{
    auto rows = [&](const gs_gmd_table_t& t, size_t record, size_t words) {
        if (auto* p = h->table(t.offset))
            for (uint32_t i = 0; i < t.count; ++i) swap32(p + i * record, words);
    };
    rows(h->bones, 128, 32);
    rows(h->matrix_tables, 64, 16);
    rows(h->subsets, 64, 16);
    rows(h->bone_matrices, 64, 16);
    if (auto* p = h->table(h->materials.offset))
        for (uint32_t i = 0; i < h->materials.count; ++i) {
            swap32(p + i * 128, 7);  // the word at 0x1C holds single bytes
            swap32(p + i * 128 + 0x20, 24);
        }
    if (auto* p = h->table(h->attributes.offset))
        for (uint32_t i = 0; i < h->attributes.count; ++i) swap16(p + i * 16, 2);
    for (const gs_gmd_table_t* t : {&h->texture_names, &h->shader_names, &h->bone_names})
        if (auto* p = h->table(t->offset))
            for (uint32_t i = 0; i < t->count; ++i) swap16(p + i * 32, 1);
    if (auto* p = h->table(h->indices.offset)) swap16(p, h->indices.count);
    if (auto* p = h->table(h->matrix_lists.offset)) swap16(p, h->matrix_lists.count / 2);
    if (h->flags & 0x80000000u)
        if (auto* p = h->table(h->palettes.offset)) swap16(p, h->palettes.count / 2);
    if (auto* p = h->table(h->values16.offset)) swap16(p, h->values16.count);
    if (auto* p = h->table(h->material_ex.offset))
        for (uint32_t i = 0; i < h->material_ex.count; ++i) {
            swap32(p + i * 128, 16);
            swap16(p + i * 128 + 0x40, 30);
            swap32(p + i * 128 + 0x7C, 1);
        }
    if (h->version >= kEx2Version)
        if (auto* p = h->table(h->material_ex2))
            for (uint32_t i = 0; i < h->material_ex.count; ++i) {
                swap16(p + i * 128, 8);
                swap32(p + i * 128 + 0x10, 1);
            }
}

// How a rewrite in place treats the vertices: leaves them, rewrites each buffer's own bytes
// (a byte-order conversion: vertex buffers that share bytes would be converted twice), or
// rewrites bytes inside them whatever buffer they belong to (the blend indices of the
// preprocessing passes: buffers may share vertices, a table may not).
enum class vertex_rewrite { none, each, joined };
constexpr uint32_t kAllTables = 0x1FFFF;
constexpr uint32_t table_bit(int i) { return 1u << i; }  // in the order of offset_field
constexpr int kSubsetTable = 2, kMaterialTable = 3, kIndexTable = 11, kListTable = 12, kPaletteTable = 13;

// The bytes of table `i` (the order of offset_field); the vertex data (7) has its buffers' spans
// instead.
uint64_t table_bytes(const cgs_gmd_header& h, int i)
{
    static constexpr uint32_t kRecord[14] = {128, 64, 64, 128, 16, 64, 32, 0, 32, 32, 32, 2, 1, 1};
    if (i < 14) return uint64_t(kRecord[i]) * (&h.bones)[i].count;
    if (i == 14 || i == 16) return 128ull * h.material_ex.count;
    return 2ull * h.values16.count;
}

// Tables and vertex buffers may share bytes, except where a rewrite in place changes them:
// the conversion of one would change what was checked of another, or swap shared bytes twice.
// A rewritten span shares no byte with any other. `rewritten` holds a bit per table (the
// order of offset_field). `h` holds offsets from the file start in this machine's byte order;
// the vertex-buffer records in `b` are read swapped with `swap`.
bool spans_apart(const cgs_gmd_header& h, const uint8_t* b, bool swap, uint32_t rewritten, vertex_rewrite vertices)
{
    std::vector<gs::file_span_t> spans, vertex_spans;
    auto add = [](std::vector<gs::file_span_t>& to, uint32_t offset, uint64_t bytes, bool is_rewritten) {
        if (offset && bytes) to.push_back({offset, offset + bytes, is_rewritten});
    };
    for (int i = 0; i < offset_field_count(&h); ++i)
        if (i != 7) add(spans, uint32_t(*offset_field(&h, i)), table_bytes(h, i), rewritten & table_bit(i));
    for (uint32_t i = 0; i < h.vertex_buffers.count; ++i) {
        const uint32_t r = uint32_t(h.vertex_buffers.offset) + i * 32;
        uint32_t offset, size;
        std::memcpy(&offset, b + r + 0x10, 4);
        std::memcpy(&size, b + r + 0x14, 4);
        if (swap) {
            offset = __builtin_bswap32(offset);
            size = __builtin_bswap32(size);
        }
        add(vertex_spans, uint32_t(h.vertex_data.offset) + offset, size, vertices != vertex_rewrite::none);
    }
    if (vertices == vertex_rewrite::joined) {
        // Buffers that share vertices make one rewritten stretch.
        std::sort(vertex_spans.begin(), vertex_spans.end(),
                  [](const gs::file_span_t& x, const gs::file_span_t& y) { return x.begin < y.begin; });
        std::vector<gs::file_span_t> joined;
        for (const gs::file_span_t& v : vertex_spans) {
            if (!joined.empty() && v.begin < joined.back().end) joined.back().end = std::max(joined.back().end, v.end);
            else joined.push_back(v);
        }
        vertex_spans.swap(joined);
    }
    spans.insert(spans.end(), vertex_spans.begin(), vertex_spans.end());
    return gs::rewritten_spans_apart(spans.data(), spans.size());
}

// The header of a prepared block with its offsets from the file start, as the spans read them.
cgs_gmd_header file_form_of(cgs_gmd_header* prepared)
{
    cgs_gmd_header h;
    std::memcpy(&h, prepared, sizeof h);
    for (int i = 0; i < offset_field_count(prepared); ++i) *offset_field(&h, i) = file_offset(prepared, i);
    return h;
}

// Reads the file form of a block before it is converted: every table inside the file, and
// every count, index and range that the preparation and the mesh build follow inside its
// table. `h` is the header already in this machine's byte order; the table contents are
// still in the file's.
class file_check {
public:
    file_check(const cgs_gmd_header& header, const uint8_t* block) : h(header), b(block), swap(header.swapped != 0) {}

    bool run() { return layout() && bones() && subsets() && materials() && matrix_tables() && apart(); }

    // Every table after the header and inside the file, its count of records included, and
    // every vertex buffer inside the vertex data.
    bool layout() const { return tables() && vertex_buffers(); }

private:
    bool tables() const
    {
        if (h.file_size < sizeof(cgs_gmd_header)) return false;
        if (!table(h.bones, 128) || !table(h.matrix_tables, 64) || !table(h.subsets, 64) || !table(h.materials, 128) ||
            !table(h.attributes, 16) || !table(h.bone_matrices, 64) || !table(h.vertex_buffers, 32) ||
            !table({h.vertex_data.offset, 0}, 1) || !table(h.texture_names, 32) || !table(h.shader_names, 32) ||
            !table(h.bone_names, 32) || !table(h.indices, 2) || !table(h.matrix_lists, 1) || !table(h.palettes, 1) ||
            !table(h.material_ex, 128) || !table(h.values16, 2))
            return false;
        return h.version < kEx2Version || table({h.material_ex2, h.material_ex.count}, 128);
    }

    const cgs_gmd_header& h;
    const uint8_t* b;
    bool swap;

    uint32_t u32(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, b + at, 4);
        return swap ? __builtin_bswap32(v) : v;
    }
    uint16_t u16(uint32_t at) const
    {
        uint16_t v;
        std::memcpy(&v, b + at, 2);
        return swap ? __builtin_bswap16(v) : v;
    }
    static uint32_t at(const gs_gmd_table_t& t) { return uint32_t(t.offset); }
    // After the header and inside the file, at any offset; an absent table has no count.
    bool table(const gs_gmd_table_t& t, uint64_t record) const
    {
        if (t.offset == 0) return t.count == 0;
        const uint64_t start = at(t);
        return start >= sizeof(cgs_gmd_header) && start + record * t.count <= h.file_size;
    }
    static bool range(uint32_t first, uint32_t count, uint32_t total) { return uint64_t(first) + count <= total; }

    bool bones() const
    {
        if (h.bones.count != h.bone_names.count) return false;
        for (uint32_t i = 0; i < h.bones.count; ++i) {
            const uint32_t r = at(h.bones) + i * 128;
            for (uint32_t link : {u32(r + 4) & 0xFFFF, u32(r + 8) & 0xFFFF})
                if (link != kNone16 && (link <= i || link >= h.bones.count)) return false;
            if (u32(r + 0x18) >= h.bone_names.count) return false;
        }
        // The stack flags of the bones with matrices keep the level the build counts between 0
        // and 1023.
        int32_t depth = 0;
        for (uint32_t j = 0; j < std::min(h.bone_matrices.count, h.bones.count); ++j) {
            const uint32_t stack = u32(at(h.bones) + j * 128 + 0x14);
            depth += int32_t(stack & 1) - int32_t((stack >> 1) & 1);
            if (depth < 0 || depth > 1023) return false;
        }
        return true;
    }
    // A swapped file rewrites everything; otherwise the subsets of a version that gets their
    // lowest vertex written, and the vertices of a big-endian platform.
    bool apart() const
    {
        const uint32_t tables = swap ? kAllTables : h.version < kLowestVertexVersion ? table_bit(kSubsetTable) : 0;
        const bool vertices = swap || big_platform(h.platform);
        return spans_apart(h, b, swap, tables, vertices ? vertex_rewrite::each : vertex_rewrite::none);
    }
    bool vertex_buffers() const
    {
        if (h.vertex_buffers.count && !h.vertex_data.offset) return false;
        const uint64_t data_size = h.vertex_data.offset ? h.file_size - at(h.vertex_data) : 0;
        for (uint32_t i = 0; i < h.vertex_buffers.count; ++i) {
            const uint32_t r = at(h.vertex_buffers) + i * 32;
            const uint64_t fvf = swap ? (uint64_t(u32(r + 8)) << 32 | u32(r + 12)) : (u32(r + 8) | uint64_t(u32(r + 12)) << 32);
            const uint64_t count = u32(r + 4), size = u32(r + 0x14);
            if (u32(r + 0x10) + size > data_size) return false;
            // Every buffer is created with its word, also one without vertices.
            if (!gs::fvf_is_valid(fvf)) return false;
            // A zero stride would let any count pass and the byte-order walk run on for it.
            if (count && !u32(r + 0x18)) return false;
            if (count * u32(r + 0x18) > size || count * gs::fvf_swap_bytes(fvf) > size) return false;
        }
        return true;
    }
    uint32_t vb_vertices(uint32_t vb) const { return u32(at(h.vertex_buffers) + vb * 32 + 4); }
    bool subsets() const
    {
        const bool wide = (h.flags & 0x80000000u) != 0;
        for (uint32_t i = 0; i < h.subsets.count; ++i) {
            const uint32_t r = at(h.subsets) + i * 64;
            if (u32(r + 4) >= h.materials.count || u32(r + 8) >= h.vertex_buffers.count) return false;
            for (uint32_t range_at : {0x10u, 0x18u, 0x20u})
                if (!range(u32(r + range_at + 4), u32(r + range_at), h.indices.count)) return false;
            if (h.version < kLowestVertexVersion && u32(r + 0x24) >= h.indices.count) return false;
            if (!range(u32(r + 0x38), u32(r + 0x0C), vb_vertices(u32(r + 8)))) return false;
            if (u32(r + 0x28)) {
                const uint32_t offset = u32(r + 0x2C), width = wide ? 2 : 1;
                if (offset % width || !range(offset, width, h.palettes.count)) return false;
                const uint32_t n = wide ? u16(at(h.palettes) + offset) : b[at(h.palettes) + offset];
                if (!range(offset + width, n * width, h.palettes.count)) return false;
            }
        }
        return true;
    }
    bool materials() const
    {
        for (uint32_t i = 0; i < h.materials.count; ++i) {
            const uint32_t r = at(h.materials) + i * 128;
            if (u32(r + 4) >= h.attributes.count || u32(r + 8) >= h.shader_names.count) return false;
            if (!range(u32(r + 0x0C), u32(r + 0x10), h.subsets.count)) return false;
            for (uint32_t t = 0; t < 7; ++t) {
                const uint32_t texture = u32(r + 0x20 + 4 * t) & 0xFFFF;
                if (texture != kNone16 && texture >= h.texture_names.count) return false;
            }
        }
        return true;
    }
    bool matrix_tables() const
    {
        for (uint32_t i = 0; i < h.matrix_tables.count; ++i) {
            const uint32_t list = u32(at(h.matrix_tables) + i * 64 + 0x0C);
            if (list % 2 || !range(list, 4, h.matrix_lists.count)) return false;
            const uint32_t n = u16(at(h.matrix_lists) + list);
            if (!range(list + 4, 4 * n, h.matrix_lists.count)) return false;
            for (uint32_t e = 0; e < n; ++e)
                if (u16(at(h.matrix_lists) + list + 4 + 4 * e + 2) >= h.subsets.count) return false;
        }
        return true;
    }
};

}  // namespace

bool gs::gmd_rewrites_apart(cgs_gmd_header* prepared, bool merging)
{
    const uint32_t tables = merging ? table_bit(kSubsetTable) | table_bit(kMaterialTable) | table_bit(kIndexTable) |
                                          table_bit(kListTable) | table_bit(kPaletteTable)
                                    : table_bit(kSubsetTable);
    // The blend indices are rewritten where there are palettes (the layout without palettes
    // changes the subsets only).
    const bool vertices = merging || prepared->palettes.count;
    return spans_apart(file_form_of(prepared), reinterpret_cast<const uint8_t*>(prepared), false, tables,
                       vertices ? vertex_rewrite::joined : vertex_rewrite::none);
}

bool gs::rewritten_spans_apart(file_span_t* spans, size_t count)
{
    std::sort(spans, spans + count, [](const file_span_t& a, const file_span_t& b) { return a.begin < b.begin; });
    // A stretch overlaps one that begins no later when it begins before that one's end.
    uint64_t any_end = 0, rewritten_end = 0;
    for (size_t i = 0; i < count; ++i) {
        const file_span_t& s = spans[i];
        if (s.begin < (s.rewritten ? any_end : rewritten_end)) return false;
        any_end = std::max(any_end, s.end);
        if (s.rewritten) rewritten_end = std::max(rewritten_end, s.end);
    }
    return true;
}

const char* gs_gmd_name_t::copy(char (&out)[31]) const
{
    std::memcpy(out, text, 30);
    out[30] = 0;
    return out;
}

// ---- subsets ----

namespace {
bool list_switch()
{
    const gs::shared_state* s = gs::current_state();
    return s && s->file_loader_switch;
}
const uint16_t* index_at(const cgs_gmd_header* header, uint32_t first)
{
    return header->table<const uint16_t>(header->indices.offset) + first;
}
// The index data may lie at any offset: an index is read with a byte copy.
uint16_t index_value(const cgs_gmd_header* header, uint32_t at)
{
    uint16_t v;
    std::memcpy(&v, index_at(header, at), 2);
    return v;
}
}  // namespace

uint32_t gs_gmd_subset_t::get_topology() const { return list_switch() || list_count < strip_count ? 4 : 5; }

uint32_t gs_gmd_subset_t::get_index_count(bool force_list) const
{
    if (force_list || list_switch()) return list_count;
    return list_count < strip_count ? list_count : strip_count;
}

const uint16_t* gs_gmd_subset_t::get_indices(const cgs_gmd_header* header, bool force_list) const
{
    if (force_list || list_switch() || list_count < strip_count) return index_at(header, list_first);
    return index_at(header, strip_first);
}

uint32_t gs_gmd_subset_t::get_strip_index_count() const { return list_switch() ? list_count : strip_count; }
uint32_t gs_gmd_subset_t::get_strip_draw_count() const { return list_switch() ? list_count : strip_count + 1; }

const uint16_t* gs_gmd_subset_t::get_strip_indices(const cgs_gmd_header* header) const
{
    return index_at(header, list_switch() ? list_first : strip_first);
}

// ---- vertex buffers ----

void gs_gmd_vb_t::initialize(cgs_gmd_header* header)
{
    if (header->swapped) {
        swap32(this, 2);
        swap32(&offset, 3);
        fvf = __builtin_bswap64(fvf);
    }
    gs::fvf_swap_vertices(header->table(header->vertex_data.offset) + offset, fvf, vertex_count, header->platform, 32);
}

void gs_gmd_vb_t::export_for_platform(cgs_gmd_header* header, uint32_t code)
{
    gs::fvf_swap_vertices(header->table(header->vertex_data.offset) + offset, fvf, vertex_count, header->platform, code);
    if (big_platform(code)) {
        swap32(this, 2);
        swap32(&offset, 3);
        fvf = __builtin_bswap64(fvf);
    }
}

// ---- the header ----

HRESULT cgs_gmd_header::initialize() { return initialize(file_size); }

HRESULT cgs_gmd_header::initialize(uint64_t block_size)
{
    if (block_size < sizeof(cgs_gmd_header) || std::memcmp(magic, "GSGM", 4) != 0) return E_FAIL;
    if (prepared) {
        // A prepared block is used as it is, once every table it points to, read back from the
        // file start, lies inside it with all its records, and every vertex buffer inside the
        // vertex data: a block read from disk may carry the marker with anything behind it.
        // Only the layout: merging and the matrix layout rewrite the subsets, indices, lists
        // and palettes of a prepared block past what the file's check accepts.
        if (version < kMinVersion || file_size > block_size) return E_FAIL;
        for (int i = 0; i < offset_field_count(this); ++i)
            if (*offset_field(this, i) && file_offset(this, i) <= 0) return E_FAIL;
        cgs_gmd_header file_form = file_form_of(this);
        file_form.swapped = 0;  // the loaders read the block in this machine's byte order
        return file_check(file_form, reinterpret_cast<const uint8_t*>(this)).layout() ? 1 : E_FAIL;
    }
    // Checked on a copy: a refused block stays as it was.
    cgs_gmd_header h;
    std::memcpy(&h, this, sizeof h);
    if (h.swapped) swap_header(&h);
    if (h.version < kMinVersion) return E_FAIL;
    if (h.file_size > block_size || !file_check(h, reinterpret_cast<const uint8_t*>(this)).run()) return E_FAIL;
    std::memcpy(this, &h, sizeof h);

    auto* base = reinterpret_cast<uint8_t*>(this);
    for (int i = 0; i < offset_field_count(this); ++i) {
        int32_t* field = offset_field(this, i);
        if (*field) sl::relative_ptr_set(field, base + uint32_t(*field));
    }
    if (swapped) swap_tables(this);
    auto* vbs = table<gs_gmd_vb_t>(vertex_buffers.offset);
    for (uint32_t i = 0; i < (vbs ? vertex_buffers.count : 0); ++i) vbs[i].initialize(this);
    if (version < kLowestVertexVersion)
        if (auto* s = table<gs_gmd_subset_t>(subsets.offset))
            for (uint32_t i = 0; i < subsets.count; ++i) s[i].lowest_vertex = index_value(this, s[i].strip_first);
    platform = 32;
    swapped = 0;
    prepared = 255;
    return 0;
}

HRESULT cgs_gmd_header::export_for_platform(uint32_t code)
{
    if (std::memcmp(magic, "GSGM", 4) != 0 || prepared == 0) return E_FAIL;
    const bool big = big_platform(code);
    if (big) {
        // Swapping rewrites every table in place: tables that share bytes would be swapped
        // twice, and preparation refuses such a big-endian file. Such a block is kept as it is.
        const cgs_gmd_header file_form = file_form_of(this);
        if (!spans_apart(file_form, reinterpret_cast<const uint8_t*>(this), false, kAllTables, vertex_rewrite::each))
            return E_FAIL;
    }
    if (code != 32) {
        auto* vbs = table<gs_gmd_vb_t>(vertex_buffers.offset);
        for (uint32_t i = 0; i < (vbs ? vertex_buffers.count : 0); ++i) vbs[i].export_for_platform(this, code);
        if (big) swap_tables(this);
    }
    for (int i = 0; i < offset_field_count(this); ++i) *offset_field(this, i) = file_offset(this, i);
    if (big) swap_header(this);
    swapped = big ? 1 : 0;
    platform = uint8_t(code);
    prepared = 0;
    return 0;
}

uint64_t cgs_gmd_header::estimate_gpu_size() const
{
    auto round = [](uint64_t v) { return (v + 4095) & ~uint64_t(4095); };
    uint64_t vertices = 0, indices_total = 0;
    if (auto* vbs = table<const gs_gmd_vb_t>(vertex_buffers.offset))
        for (uint32_t i = 0; i < vertex_buffers.count; ++i) vertices += round(vbs[i].size);
    if (auto* s = table<const gs_gmd_subset_t>(subsets.offset))
        for (uint32_t i = 0; i < subsets.count; ++i) {
            uint32_t most = s[i].list_count > s[i].third_count ? s[i].list_count : s[i].third_count;
            if (s[i].strip_count > most) most = s[i].strip_count;
            indices_total += 2 + uint64_t(most);
        }
    return vertices + round(indices_total * 2);
}

// ---- the load buffer ----

namespace {
void buffer_loaded(int32_t result, csl_buffer* buffer, uint64_t)
{
    cgs_gmd_buffer::on_loaded(result, static_cast<cgs_gmd_buffer*>(buffer));
}
}  // namespace

cgs_gmd_buffer::cgs_gmd_buffer(uint32_t flags, isl_allocator* allocator, callback_t callback, void* owner_value)
    : csl_buffer(flags, allocator, (flags & sl::BUFFER_ASYNC) ? buffer_loaded : nullptr, 0),
      user_callback(callback), owner(owner_value)
{
}

int32_t cgs_gmd_buffer::on_loaded(int32_t result, cgs_gmd_buffer* buffer)
{
    if (result >= 0 && buffer->initialize() < 0) result = -1;
    if (buffer->user_callback) buffer->user_callback(result, buffer, buffer->owner);
    return result;
}

HRESULT cgs_gmd_buffer::initialize()
{
    if (!data || size < 4 || std::memcmp(data, "GSGM", 4) != 0) return E_FAIL;
    return header()->initialize(size);
}

HRESULT cgs_gmd_buffer::prepare()
{
    const HRESULT hr = initialize();
    result = hr < 0 ? RESULT_FAILED : RESULT_LOADED;
    return hr;
}

HRESULT cgs_gmd_buffer::create_from_file(cgs_gmd_buffer** slot, const char* path, uint32_t flags,
                                         isl_allocator* allocator, callback_t callback, void* owner)
{
    auto* buffer = new cgs_gmd_buffer(flags, allocator, callback, owner);
    HRESULT hr = E_FAIL;
    if (buffer) {
        if (flags & sl::BUFFER_ASYNC) hr = buffer->read_async(path);
        else if ((hr = buffer->read_sync(path)) >= 0) hr = buffer->prepare();
    }
    if (hr < 0) {
        sl::print("[!qel_lib         !]%s() initialize error\n[!qel_lib         !]file:%s\n",
                  "qel::cgs_gmd_buffer::create_from_file", path);
        if (buffer) sl::buffer_release(buffer);
        *slot = nullptr;
        return E_FAIL;
    }
    *slot = buffer;
    return 0;
}

cgs_gmd_buffer* cgs_gmd_buffer::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    cgs_gmd_buffer* buffer = nullptr;
    create_from_file(&buffer, path, flags, allocator, nullptr, nullptr);
    return buffer;
}

HRESULT cgs_gmd_buffer::save(const char* path, uint32_t code)
{
    cgs_gmd_header* h = header();
    if (!h) return E_FAIL;
    const uint32_t bytes = h->file_size;
    if (h->export_for_platform(code) < 0) return E_FAIL;
    void* file = sl::file_create_for_write(path);
    HRESULT hr = E_FAIL;
    if (file) {
        static const uint8_t kZero[128] = {};
        bool ok = sl::file_handle_write(file, h, bytes) == int64_t(bytes);
        const uint32_t pad = (128 - bytes % 128) % 128;
        if (ok && pad) ok = sl::file_handle_write(file, kZero, pad) == int64_t(pad);
        sl::file_handle_close(file);
        hr = ok ? 0 : E_FAIL;
    }
    initialize();
    return hr;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
