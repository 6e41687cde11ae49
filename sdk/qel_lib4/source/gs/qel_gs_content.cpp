// Content-object utilities: mesh block sizes, relative pointers, node subtrees and the byte
// order of vertex arrays.
#include "gs/qel_gs_content.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "gs/qel_gs_state.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#if KOVRA_OPTIMIZED
#include "gs/qel_gs_mesh.h"
#endif
#include "sl/qel_sl_thread.h"

namespace qel {

namespace {

// Helpers for loaded content: they size a mesh's memory from its header, set up and tear down mesh
// objects, store self-relative pointers, measure node ranges and convert vertex data between byte
// orders. The size calculation reads the header by byte offset. The byte-order code drives one
// walker over the fields that an FVF word describes; with a null base the same walk merely
// measures, so the measured size and the conversion cannot disagree.
constexpr const char* kRelativePath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_relative_ptr";

uint32_t word_at(const void* header, uint32_t offset)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(header) + offset, 4);
    return w;
}

// Goes up to the next multiple of 64: 65 becomes 128, while 0 and 64 stay.
uint64_t round64(uint64_t v) { return (v + 63) & ~uint64_t(63); }

}  // namespace

// Adds up the blocks in 64-bit arithmetic, so that a total beyond 32 bits is noticed and reported
// as 0. Flag bit 0 selects a much shorter list of blocks.
uint64_t cgs_mesh::compute_size(const void* header, const void* second_header, uint32_t flags)
{
    const auto W = [header](uint32_t offset) -> uint64_t { return word_at(header, offset); };
    const uint64_t n = W(8) < 0x10008 ? 1 : W(220);
    uint64_t total;
    if (flags & 1) {
        total = (W(60) + W(52) + W(92)) * 64 + round64(W(92) * 32) + round64(2 * n) + round64(W(92));
    } else {
        // The first blocks share 64-byte lines where they fit before the next boundary.
        uint64_t offset = 0;
        // With sizes 40 and 32 the second block would end at 72, so it moves to offset 64 and the
        // next one starts at 96. A block larger than 64 bytes starts on a boundary.
        for (uint64_t size : {W(100) * 8, W(124) * 8, W(116) * 4, 2 * n, W(124) * 8}) {
            if ((offset % 64) && (offset % 64) + size > 64) offset = round64(offset);
            offset += size;
        }
        total = round64(offset);
        total += round64(W(68) * 32);
        // The count is doubled while the top bit of the word at 252 is clear. Flag bit 19
        // overrides that with the second header's word, or with 0 when there is no second header.
        uint64_t v = int32_t(word_at(header, 252)) >= 0 ? W(156) * 2 : W(156);
        if (flags & (1u << 19)) v = second_header ? word_at(second_header, 8) : 0;
        // The arrays after it start on a 64-byte boundary.
        total += round64(v);
        total += (W(52) + 2 * W(76) + W(60)) * 64;
        if (flags & (1u << 11)) total += round64(W(60) * 16);
        if (W(156)) total += W(92) * 64;
        total += round64(W(148));
        if (!(flags & (1u << 9))) total += round64(W(92) * 32);
        total += round64(W(92));
        total += round64(W(116) * 32);
        total += round64(W(124) * 32);
        if ((flags & (1u << 14)) && W(156)) total += round64(W(92) * 32);
        total += round64(W(76) * 4);
        total += 256;
    }
    return total > 0xFFFFFFFFu ? 0 : total;
}

// The top byte of memory survives the clearing, so it has to be set before this is called; the
// remaining fields may hold anything.
void cgs_mesh::construct(cgs_mesh* mesh)
{
    const uint32_t kept = mesh->memory & 0xFF000000u;
    std::memset(static_cast<void*>(mesh), 0, sizeof *mesh);
    mesh->reference_count = 1;
    mesh->memory = kept;
    // The overflowing length of (FLT_MAX, FLT_MAX, FLT_MAX): an unbounded sphere.
    const volatile float big = FLT_MAX;
    mesh->sphere[3] = std::sqrt(big * big + big * big + big * big);
    for (float& h : mesh->half_extents) h = FLT_MAX;
    mesh->orientation[3] = 1.0f;
}

int32_t cgs_mesh::add_ref(cgs_mesh* mesh) { return gs::count_add(&mesh->reference_count); }

// Tears the mesh down without looking at its reference count; that decision is the caller's.
void cgs_mesh::destroy(cgs_mesh* mesh)
{
    gs::shared_state* s = gs::current_state();
#if KOVRA_OPTIMIZED
    if (mesh->id) {
        finalize(mesh);
        gs::mesh_instance_free(mesh->id, mesh);
        mesh->id = 0;
        static const uint8_t kZeroKey[32] = {};
        if (s && std::memcmp(mesh->key, kZeroKey, 32) != 0) gs::mesh_registry_erase(&s->mesh_trees[mesh->flags >> 28], mesh);
    }
#endif
    // The block goes before the mesh, because the pointer to it is stored there.
    if (s && mesh->block) s->active_allocator->free(mesh->block);
    mesh->block = nullptr;
    mesh->lock.~recursive_rwspinlock_t();  // reports a lock still held
    new (&mesh->lock) recursive_rwspinlock_t();
    if (s) s->active_allocator->free(mesh);
}

void t_relative_ptr::set(const void* target)
{
    // The distance is counted from this field's own address in units of four bytes: a target 64
    // bytes further on is stored as 16. The value holds as long as field and target keep their
    // distance, so both can be moved together but not one alone. The reach is about 8 GiB either
    // way.
    const auto here = reinterpret_cast<intptr_t>(this);
    const auto there = reinterpret_cast<intptr_t>(target);
    if ((there & 3) || sl::stack_sides_differ(this, target))
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kRelativePath, 38);
    const int64_t distance = (there - here) / 4;
    if (distance < INT32_MIN || distance > INT32_MAX) {
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kRelativePath, 42);
        return;  // a cut distance would point somewhere else
    }
    offset = int32_t(distance);
}

namespace gs {

uint32_t node_subtree_size(const node_t* nodes, uint32_t count, uint32_t index)
{
    if (index >= count) return 0;
    const node_t& node = nodes[index];
    // A child link pointing forward inside the array ends the range, and the distance to it is the
    // result.
    if (node.child != 0xFFFF && node.child > index && node.child < count) return node.child - index;
    // From the sibling down the first children (or next siblings), while the links lead on.
    uint32_t last = index;
    uint32_t next = node.sibling;
    // Each link has to lead to a higher index, so the loop ends even when links form a circle.
    // From index 2 with sibling 3, whose child 5 has no links, last becomes 5 and the size is 4.
    while (next != 0xFFFF && next > last && next < count) {
        last = next;
        const node_t& n = nodes[next];
        next = n.child != 0xFFFF ? n.child : n.sibling;
    }
    return last - index + 1;
}

namespace {

// Platforms not listed count as little-endian.
bool big_endian(uint32_t platform) { return platform == 1 || platform == 2 || platform == 3 || platform == 6; }

// Walks one vertex: swaps `count` values of `width` bytes, or skips bytes unchanged. A walker
// without bytes only measures.
struct walker {
    uint8_t* base;
    size_t at = 0;
    void swap(uint32_t count, uint32_t width)
    {
        // The position advances in the loop header, so the continue below still moves it on when
        // only measuring.
        for (uint32_t i = 0; i < count; ++i, at += width) {
            if (!base) continue;
            uint8_t* p = base + at;
            if (width == 4) {
                std::swap(p[0], p[3]);
                std::swap(p[1], p[2]);
            } else {
                std::swap(p[0], p[1]);
            }
        }
    }
    void skip(uint32_t bytes) { at += bytes; }
    // Normal, tangent and binormal.
    void vector(uint32_t type)
    {
        // Type 0 is three 4-byte values, type 1 four 2-byte values; the other types take four
        // single bytes, which have no order to change.
        if (type == 0) swap(3, 4);
        else if (type == 1) swap(4, 2);
        else skip(4);
    }
    void colour(uint32_t type)
    {
        if (type == 0) swap(4, 4);
        else if (type == 1) swap(4, 2);
        else skip(4);
    }
};

constexpr uint32_t kMaxTexSlots = 8;


// One vertex of the FVF word, from the walker's position on.
void walk_vertex(walker& w, uint64_t fvf)
{
    const uint32_t position = fvf & 7;
    const bool half_position = (fvf >> 3) & 1;
    const uint32_t weights = (fvf >> 4) & 7;
    const uint32_t weight_type = (fvf >> 7) & 3;
    const uint32_t sets = (fvf >> 28) & 0xF;
    // These steps follow the order of the fields in memory; a changed order would swap the wrong
    // bytes. Three components with the half bit set take 6 bytes, without it 12.
    w.swap(position, half_position ? 2 : 4);
    if (weights) {
        if (weight_type == 0) w.swap(weights, 4);
        else if (weight_type == 1) w.swap(weights, 2);
        else w.skip(4);
    }
    if (fvf & (1u << 9)) w.skip(4);
    if (fvf & (1u << 10)) w.vector((fvf >> 11) & 3);
    if (fvf & (1u << 13)) w.vector((fvf >> 14) & 3);
    if (fvf & (1u << 16)) w.vector((fvf >> 17) & 3);
    if (fvf & (1u << 21)) w.colour((fvf >> 22) & 3);
    if (fvf & (1u << 24)) w.colour((fvf >> 25) & 3);
    if (fvf & (1u << 27)) {
        // At most the eight slots the word describes, empty ones skipped.
        uint32_t handled = 0;
        for (uint32_t slot = 0; slot < kMaxTexSlots && handled < sets; ++slot) {
            const uint32_t code = uint32_t(fvf >> (32 + 4 * slot)) & 0xF;
            // An empty slot does not count towards the sets, so described slots may lie behind
            // gaps.
            if (code == 0xF) continue;
            static const uint32_t kComponents[4] = {2, 3, 4, 1};
            // The upper two bits of the code give the type, the lower two index the component
            // table. Code 5 is type 1 with three components, 6 bytes.
            const uint32_t type = code >> 2;
            if (type == 0) w.swap(kComponents[code & 3], 4);
            else if (type == 1) w.swap(kComponents[code & 3], 2);
            else w.skip(4);
            ++handled;
        }
    } else {
        // Without slot codes each set is two 4-byte values.
        w.swap(2 * (sets < kMaxTexSlots ? sets : kMaxTexSlots), 4);
    }
}

}  // namespace

// Returns the bytes one vertex takes in the walk; 0x403, three position floats and a normal of
// type 0, gives 24.
uint32_t fvf_swap_bytes(uint64_t fvf)
{
    walker w{nullptr};
    walk_vertex(w, fvf);
    return uint32_t(w.at);
}

void fvf_swap_vertices(void* vertices, uint64_t fvf, uint32_t count, uint32_t source_platform,
                       uint32_t destination_platform)
{
    if (source_platform == destination_platform || big_endian(source_platform) == big_endian(destination_platform))
        return;
    // One walker runs through the whole array, each vertex starting where the last one ended, so
    // the vertices have to be packed at exactly fvf_swap_bytes apart. Swapping is its own inverse,
    // so the same walk serves both directions.
    walker w{static_cast<uint8_t*>(vertices)};
    for (uint32_t v = 0; v < count; ++v) walk_vertex(w, fvf);
}

}  // namespace gs
}  // namespace qel
