// Rewrites of a prepared mesh file before a mesh is built from it: subset merging (runs of
// subsets drawing one material from one vertex range become one draw with one palette) and
// the matrix-resource layout (every palette gets a window of at most 256 slots of one shared
// bone-matrix table). Both assume skinned vertices with four weight bytes at offset 12 and
// four blend-index bytes at offset 16.
#if KOVRA_OPTIMIZED
#include <algorithm>
#include <cstring>
#include <vector>

#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_state.h"
#include "qel_gs_internal.h"

namespace qel {

namespace {

constexpr const char* kGmdPath = "sdk/qel_lib4/source/gs/qel_gs_gmd";
constexpr const char* kStaticVectorPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_static_vector";
constexpr const char* kBitsetPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_bitset";
constexpr uint32_t kRunCapacity = 128;
constexpr uint32_t kWrittenCapacity = 128;
constexpr uint32_t kMerged = 0xFFFFFFFFu;
constexpr uint32_t kStripRestart = 0xFFFF;

// The tables of the file may lie at any offset: their records have no alignment of their
// own, and the 16-bit values of the lists are read and written with byte copies.
uint16_t get16(const uint8_t* p, uint64_t at)
{
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}
void put16(uint8_t* p, uint64_t at, uint16_t v) { std::memcpy(p + at, &v, 2); }

bool list_switch_on()
{
    const gs::shared_state* s = gs::current_state();
    return s && s->file_loader_switch;
}

// The vertices a subset covers (base vertex + lowest vertex index on, its vertex count) when
// they lie inside its buffer and carry the skinning bytes; empty otherwise.
struct skin_range {
    uint8_t* first = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;
};
skin_range skin_vertices(cgs_gmd_header* h, const gs_gmd_subset_t& s)
{
    const auto* vbs = h->table<gs_gmd_vb_t>(h->vertex_buffers.offset);
    if (!vbs || s.vertex_buffer >= h->vertex_buffers.count) return {};
    const gs_gmd_vb_t& vb = vbs[s.vertex_buffer];
    const uint64_t first = uint64_t(s.base_vertex) + s.lowest_vertex;
    if (vb.stride < 20 || first + s.vertex_count > vb.vertex_count) return {};
    return {h->table(h->vertex_data.offset) + vb.offset + first * vb.stride, vb.stride, s.vertex_count};
}

bool same_draw(const gs_gmd_subset_t& a, const gs_gmd_subset_t& b)
{
    return a.material == b.material && a.vertex_buffer == b.vertex_buffer && a.base_vertex == b.base_vertex &&
           a.value == b.value;
}

// An 8-bit palette of a subset: its count and bones (none without a palette).
struct palette8 {
    uint32_t count = 0;
    const uint8_t* bones = nullptr;
};
palette8 palette_of(const cgs_gmd_header* h, const gs_gmd_subset_t& s)
{
    if (!s.has_palette) return {};
    const uint8_t* p = h->table(h->palettes.offset) + s.palette_offset;
    return {p[0], p + 1};
}

// The output of one merge pass, in the scratch block; a pass that does not write only
// measures (and notes when the output would not fit).
struct merge_pass {
    cgs_gmd_header* h;
    bool write;
    bool list_switch;
    uint8_t* palettes;
    uint32_t palette_capacity;
    uint32_t palette_used = 0;
    uint16_t* indices;
    uint32_t index_capacity;
    uint32_t index_used = 0;
    bool palette_overflow = false;
    bool index_overflow = false;
    std::vector<uint32_t> written;  // offsets of the palettes written so far

    void put_index(uint16_t v)
    {
        if (index_used < index_capacity) indices[index_used] = v;
        else index_overflow = true;
        ++index_used;
    }
    void append_range(const uint8_t* data, uint32_t first, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) put_index(get16(data, 2ull * (first + i)));
    }

    void merge_subset_run(gs_gmd_subset_t* const* run, uint32_t n)
    {
        uint8_t merged[256];
        int16_t position[256];
        std::fill(position, position + 256, int16_t(-1));
        const palette8 first = palette_of(h, *run[0]);
        uint32_t count = first.count;
        for (uint32_t i = 0; i < first.count; ++i) {
            merged[i] = first.bones[i];
            if (position[first.bones[i]] < 0) position[first.bones[i]] = int16_t(i);
        }
        for (uint32_t r = 1; r < n; ++r) {
            const palette8 p = palette_of(h, *run[r]);
            uint8_t remap[256] = {};
            for (uint32_t e = 0; e < p.count; ++e) {
                const uint8_t bone = p.bones[e];
                if (position[bone] < 0) {  // runs are cut before a palette reaches 256 bones
                    position[bone] = int16_t(count);
                    merged[count++] = bone;
                }
                remap[e] = uint8_t(position[bone]);
            }
            if (!write) continue;
            const skin_range v = skin_vertices(h, *run[r]);
            for (uint32_t i = 0; i < v.count; ++i) {
                uint8_t* vertex = v.first + uint64_t(i) * v.stride;
                for (uint32_t k = 0; k < 4 && vertex[12 + k]; ++k)
                    if (vertex[16 + k] < p.count) vertex[16 + k] = remap[vertex[16 + k]];
            }
            run[r]->index = kMerged;
        }

        // A byte-identical palette written before is reused.
        int64_t offset = -1;
        for (uint32_t at : written)
            if (palettes[at] == count && std::memcmp(palettes + at + 1, merged, count) == 0) {
                offset = at;
                break;
            }
        if (offset < 0) {
            offset = palette_used;
            if (palette_used + 1 + count <= palette_capacity) {
                palettes[palette_used] = uint8_t(count);
                std::memcpy(palettes + palette_used + 1, merged, count);
                if (written.size() < kWrittenCapacity) {
                    written.push_back(palette_used);
                } else if (write) {
                    sl::print(QEL_SL_TAG "%s failed arrays = %d index = %d\n",
                              "qel::t_static_vector<struct gs_gmd_matrix_tbl_t *,128>::set", int(kWrittenCapacity),
                              int(written.size()));
                    sl::check_failed(sl::check_kind::NRETAIL_BREAK, kStaticVectorPath, 34);
                }
            } else {
                palette_overflow = true;
            }
            palette_used += 1 + count;
        }

        const uint8_t* data = h->table(h->indices.offset);
        const uint32_t start = index_used;
        for (uint32_t r = 0; r < n; ++r) {
            if (list_switch) {
                append_range(data, run[r]->list_first, run[r]->list_count);
            } else {
                if (r) put_index(uint16_t(kStripRestart));
                append_range(data, run[r]->strip_first, run[r]->strip_count);
            }
        }
        if (!write) return;
        gs_gmd_subset_t& s = *run[0];
        const uint32_t total = index_used - start;
        if (list_switch) {
            s.list_count = total;
            s.list_first = start;
            s.strip_count = 0x7FFFFFFF;
            s.strip_first = 0;
        } else {
            s.strip_count = total;
            s.strip_first = start;
            s.list_count = 0x7FFFFFFF;
            s.list_first = 0;
        }
        s.third_count = 0;
        s.third_first = 0;
        s.has_palette = count;
        s.palette_offset = uint32_t(offset);
    }

    // The walk over the subsets: runs end at a different draw, at 128 subsets, or before the
    // merged palette would reach 256 bones.
    void walk()
    {
        auto* subsets = h->table<gs_gmd_subset_t>(h->subsets.offset);
        gs_gmd_subset_t* run[kRunCapacity];
        uint32_t n = 0, bones = 0;
        bool present[256] = {};
        for (uint32_t i = 0; i < h->subsets.count; ++i) {
            gs_gmd_subset_t& s = subsets[i];
            const palette8 p = palette_of(h, s);
            uint32_t added = 0;
            if (n) {
                bool seen[256] = {};
                for (uint32_t e = 0; e < p.count; ++e)
                    if (!present[p.bones[e]] && !seen[p.bones[e]]) {
                        seen[p.bones[e]] = true;
                        ++added;
                    }
            }
            if (n && (!same_draw(*run[n - 1], s) || n == kRunCapacity || bones + added > 255)) {
                merge_subset_run(run, n);
                n = 0;
            }
            if (n == 0) {
                std::fill(present, present + 256, false);
                bones = p.count;
                for (uint32_t e = 0; e < p.count; ++e) present[p.bones[e]] = true;
            } else {
                bones += added;
                for (uint32_t e = 0; e < p.count; ++e) present[p.bones[e]] = true;
            }
            run[n++] = &s;
        }
        if (n) merge_subset_run(run, n);
    }
};

uint32_t round128(uint64_t v) { return uint32_t((v + 127) & ~uint64_t(127)); }

// The records of the bone-matrix layout: a final table per palette (by palette number), the
// sort record of a palette and the slot window of one palette.
struct final_matrix_tbl_t {
    uint16_t zero;
    uint16_t distance;    // to the slot header, in 8-byte units
    uint16_t first_slot;  // of the window
    uint16_t slot_count;  // of the window, 1 to 256
};
static_assert(sizeof(final_matrix_tbl_t) == 8);
struct matrix_info_t {
    uint16_t palette;
    uint16_t entries;
};
struct new_matrix_info_t {
    uint16_t lowest;
    uint16_t highest;
};

void put_final(uint8_t* block, uint32_t at, const final_matrix_tbl_t& t) { std::memcpy(block + 8ull * at, &t, 8); }

}  // namespace

void cgs_gmd_header::merge_subsets()
{
    auto* subsets = table<gs_gmd_subset_t>(this->subsets.offset);
    const uint32_t n = this->subsets.count;
    // 16-bit palettes are left as they are: the merged palette is written with byte entries.
    if (!palettes.count || n < 2 || !subsets || (flags & 0x80000000u)) return;
    // So is a block whose rewritten tables share bytes with others (they were checked as the
    // file was, and merging would change them through the other table).
    if (!gs::gmd_rewrites_apart(this, true)) return;
    bool any = false;
    for (uint32_t i = 1; i < n && !any; ++i) any = same_draw(subsets[i - 1], subsets[i]);
    if (!any) return;

    const uint32_t palette_bytes = round128(palettes.count), index_bytes = round128(uint64_t(indices.count) * 2);
    auto* scratch = static_cast<uint8_t*>(gs::alloc(uint64_t(palette_bytes) + index_bytes + round128(uint64_t(n) * 2)));
    if (!scratch) return;
    const bool list_switch = list_switch_on();
    auto pass = [&](bool write) {
        merge_pass p{this, write, list_switch, scratch, palettes.count, 0, reinterpret_cast<uint16_t*>(scratch + palette_bytes),
                     indices.count, 0, false, false, {}};
        p.walk();
        return p;
    };
    // A measuring pass first: the block is rewritten only when the output fits where the
    // input was.
    const merge_pass measured = pass(false);
    if (measured.palette_overflow || measured.palette_used > palettes.count) {
        sl::check_failed(sl::check_kind::ASSERT, kGmdPath, 959);
        gs::free(scratch);
        return;
    }
    if (measured.index_overflow || measured.index_used > indices.count) {
        sl::check_failed(sl::check_kind::ASSERT, kGmdPath, 960);
        gs::free(scratch);
        return;
    }
    const merge_pass done = pass(true);

    // Compact the kept subsets; remap[old] is the new index (0xFFFF merged).
    auto* remap = reinterpret_cast<uint16_t*>(scratch + palette_bytes + index_bytes);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (subsets[i].index == kMerged) {
            remap[i] = 0xFFFF;
            continue;
        }
        remap[i] = uint16_t(kept);
        subsets[i].index = kept;
        if (kept != i) std::memcpy(&subsets[kept], &subsets[i], sizeof(gs_gmd_subset_t));
        ++kept;
    }
    this->subsets.count = kept;

    if (auto* m = table<gs_gmd_material_t>(materials.offset))
        for (uint32_t i = 0; i < materials.count; ++i) {
            const uint32_t first = m[i].first_subset, count = m[i].subset_count;
            uint32_t before = 0, inside = 0;
            for (uint32_t k = 0; k < first && k < n; ++k) before += remap[k] != 0xFFFF;
            for (uint32_t k = first; k < first + count && k < n; ++k) inside += remap[k] != 0xFFFF;
            m[i].first_subset = before;
            m[i].subset_count = inside;
        }

    // Matrix-table lists: merged subsets leave, the others are renumbered (a list shared by
    // several tables once).
    if (auto* lists = table(matrix_lists.offset))
        if (auto* tables = table<const gs_gmd_matrix_tbl_t>(matrix_tables.offset)) {
            std::vector<uint32_t> done_lists;
            for (uint32_t t = 0; t < matrix_tables.count; ++t) {
                const uint32_t at = tables[t].list;
                if (std::find(done_lists.begin(), done_lists.end(), at) != done_lists.end()) continue;
                done_lists.push_back(at);
                uint8_t* list = lists + at;
                uint32_t out = 0;
                for (uint32_t e = 0, entries = get16(list, 0); e < entries; ++e) {
                    const uint16_t value = get16(list, 4 + 4 * e), subset = get16(list, 6 + 4 * e);
                    if (subset >= n || remap[subset] == 0xFFFF) continue;
                    put16(list, 4 + 4 * out, value);
                    put16(list, 6 + 4 * out, remap[subset]);
                    ++out;
                }
                put16(list, 0, uint16_t(out));
            }
        }

    std::memcpy(table(indices.offset), done.indices, uint64_t(done.index_used) * 2);
    indices.count = done.index_used;
    std::memcpy(table(palettes.offset), done.palettes, done.palette_used);
    gs::free(scratch);
}

void cgs_gmd_header::matrix_resource_info_t::release()
{
    gs::free(data);
    gs::free(palette_block);
    *this = {};
}

HRESULT cgs_gmd_header::create_matrix_resource_info(matrix_resource_info_t* result)
{
    *result = {};
    // The subsets and blend indices are rewritten in place: not where they share bytes with a
    // table that was checked as the file was.
    if (!gs::gmd_rewrites_apart(this, false)) return E_FAIL;
    auto* subsets = table<gs_gmd_subset_t>(this->subsets.offset);
    const uint32_t S = subsets ? this->subsets.count : 0;

    if (!palettes.count) {
        // One final table per matrix table, one slot per table's bone.
        const uint32_t n = matrix_tables.count;
        const uint32_t size = (10 * n + 29) & ~15u;
        auto* block = static_cast<uint8_t*>(gs::alloc(size));
        if (!block) return E_FAIL;
        std::memset(block, 0, size);
        const auto* tables = table<const gs_gmd_matrix_tbl_t>(matrix_tables.offset);
        const uint8_t* lists = table(matrix_lists.offset);
        const uint16_t slots = uint16_t(n);
        std::memcpy(block + 8 * n + 8, &slots, 2);
        for (uint32_t i = 0; i < n; ++i) {
            put_final(block, i, {0, uint16_t(n - i), uint16_t(i), 1});
            const uint16_t b = uint16_t(tables[i].bone);
            std::memcpy(block + 8 * n + 10 + 2 * i, &b, 2);
            const uint8_t* list = lists + tables[i].list;
            for (uint32_t e = 0, entries = get16(list, 0); e < entries; ++e) {
                const uint16_t subset = get16(list, 6 + 4 * e);
                if (subset >= S) continue;
                subsets[subset].has_palette = 1;
                subsets[subset].palette_offset = 8 * i;
            }
        }
        *result = {block, size, n, nullptr};
        return 0;
    }

    // The palette block: one offset per subset, then the palettes with 16-bit entries.
    const bool wide = (flags & 0x80000000u) != 0;
    const uint8_t* source = table(palettes.offset);
    const uint64_t widened = wide ? palettes.count : 2ull * palettes.count;
    auto* palette_block = static_cast<uint8_t*>(gs::alloc(4ull * S + widened));
    if (!palette_block) return E_FAIL;
    auto* offsets = reinterpret_cast<uint32_t*>(palette_block);
    auto* entries = reinterpret_cast<uint16_t*>(palette_block + 4ull * S);
    if (wide) std::memcpy(entries, source, palettes.count);
    else
        for (uint32_t i = 0; i < palettes.count; ++i) entries[i] = source[i];
    for (uint32_t i = 0; i < S; ++i) offsets[i] = 4 * S + (wide ? subsets[i].palette_offset : 2 * subsets[i].palette_offset);

    // Number the distinct palettes in subset order.
    std::vector<uint32_t> first_of;          // palette number -> its entry position (16-bit units)
    std::vector<int32_t> number_of(S, -1);   // subset -> palette number
    for (uint32_t i = 0; i < S; ++i) {
        if (!subsets[i].has_palette) continue;
        const uint32_t at = (offsets[i] - 4 * S) / 2;
        auto it = std::find(first_of.begin(), first_of.end(), at);
        number_of[i] = int32_t(it - first_of.begin());
        if (it == first_of.end()) first_of.push_back(at);
    }
    const uint32_t n = uint32_t(first_of.size());
    auto fail = [&]() {
        gs::free(palette_block);
        return E_FAIL;
    };
    // Largest palettes first; equal counts keep their numbering order.
    std::vector<matrix_info_t> infos(n);
    for (uint32_t i = 0; i < n; ++i) infos[i] = {uint16_t(i), entries[first_of[i]]};
    std::stable_sort(infos.begin(), infos.end(),
                     [](const matrix_info_t& a, const matrix_info_t& b) { return a.entries > b.entries; });
    std::vector<uint32_t> by_rank(n);
    for (uint32_t i = 0; i < n; ++i) by_rank[i] = infos[i].palette;

    // Slots: each bone gets one the first time a palette (by rank) names it.
    const uint32_t bone_limit = std::min<uint32_t>(2048, 2 * bone_matrices.count);
    std::vector<int32_t> slot_of_bone(2048, -1);
    std::vector<uint16_t> slots;
    std::vector<std::vector<uint32_t>> entry_slots(n);
    for (uint32_t p : by_rank) {
        const uint16_t* e = entries + first_of[p];
        if (e[0] > 256) return fail();  // no window of 256 slots holds it
        for (uint32_t j = 1; j <= e[0]; ++j) {
            if (e[j] >= bone_limit) {
                sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kBitsetPath, 247);
                return fail();
            }
            if (slot_of_bone[e[j]] < 0) {
                slot_of_bone[e[j]] = int32_t(slots.size());
                slots.push_back(e[j]);
            }
            entry_slots[p].push_back(uint32_t(slot_of_bone[e[j]]));
        }
    }
    const uint32_t distinct = uint32_t(slots.size());

    // Windows: a palette beyond slot 255 whose slots spread over more than 256 moves its
    // lowest entries to duplicate slots above the distinct ones.
    std::vector<new_matrix_info_t> windows(n);
    for (uint32_t p : by_rank) {
        std::vector<uint32_t>& es = entry_slots[p];
        if (es.empty()) {
            windows[p] = {0, 0};
            continue;
        }
        auto low = [&]() { return uint32_t(std::min_element(es.begin(), es.end()) - es.begin()); };
        uint32_t highest = *std::max_element(es.begin(), es.end());
        if (highest <= 255) {
            windows[p] = {0, uint16_t(highest)};
            continue;
        }
        while (highest - es[low()] > 255) {
            uint32_t& entry = es[low()];
            const uint16_t bone = slots[entry];
            uint32_t found = 0;
            for (uint32_t sl_at = std::max(distinct, entry + 1); sl_at < slots.size() && !found; ++sl_at)
                if (slots[sl_at] == bone) found = sl_at;
            if (found) {
                entry = found;
                highest = std::max(highest, found);
            } else {
                if (slots.size() >= 0xFFFF) return fail();
                entry = uint32_t(slots.size());
                slots.push_back(bone);
                highest = entry;
            }
        }
        windows[p] = {uint16_t(es[low()]), uint16_t(highest)};
    }

    const uint32_t slot_count = uint32_t(slots.size());
    const uint32_t size = std::max((8 * n + 25 + 2 * slot_count) & ~15u, (8 * n + 31) & ~15u);
    auto* block = static_cast<uint8_t*>(gs::alloc(size));
    if (!block) return fail();
    std::memset(block, 0, size);
    for (uint32_t p = 0; p < n; ++p)
        put_final(block, p,
                  {0, uint16_t(n - p), windows[p].lowest, uint16_t(windows[p].highest - windows[p].lowest + 1)});
    const uint16_t count16 = uint16_t(slot_count);
    std::memcpy(block + 8 * n + 8, &count16, 2);
    if (slot_count) std::memcpy(block + 8 * n + 10, slots.data(), 2ull * slot_count);

    // Blend indices become window positions; the subset points at its final table.
    for (uint32_t i = 0; i < S; ++i) {
        if (number_of[i] < 0) continue;
        const uint32_t p = uint32_t(number_of[i]);
        const std::vector<uint32_t>& es = entry_slots[p];
        const skin_range v = skin_vertices(this, subsets[i]);
        for (uint32_t k = 0; k < v.count; ++k) {
            uint8_t* vertex = v.first + uint64_t(k) * v.stride;
            if (!vertex[12]) continue;
            auto map = [&](uint8_t index) { return index < es.size() ? uint8_t(es[index] - windows[p].lowest) : index; };
            vertex[16] = map(vertex[16]);
            bool weighted = true;
            for (uint32_t w = 1; w < 4; ++w) {
                weighted = weighted && vertex[12 + w];
                vertex[16 + w] = weighted ? map(vertex[16 + w]) : vertex[16];
            }
        }
        subsets[i].palette_offset = 8 * p;
    }
    *result = {block, size, n, palette_block};
    return 0;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
