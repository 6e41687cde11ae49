// The program flush around every draw: programs chosen, constant blocks built and bound,
// shaders and the vertex format committed, vertex textures bound and unbound; the
// vertex-format cache and the attribute constants.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_vertex.h"
#include "port/gl/gl_internal.h"
#include "port/gl/gl_program.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_container.h"

namespace {

using ctx = qel::cgs_device_context;

// The low three bits ask ktgl_program_commit to rewrite the shader ids and vertex format, and it
// clears them together. The alpha bit is separate because it can stay set across several commits,
// until a fragment program that reads the alpha row is applied.
constexpr uint32_t kDirtyVertex = 1, kDirtyFragment = 2, kDirtyFormat = 4, kDirtyAlpha = 0x10000;

// Vertex texture slots and texture units of the vertex programs.
constexpr uint32_t kVertexSlot0 = 2048, kVertexSlot3 = 2051;
// Units count from 2048, so 2051 is unit 3 and 2062 is unit 14.
constexpr uint32_t kUnit3 = 2051, kUnit14 = 2062;

// Matrix stacks of the matrix state.
constexpr uint32_t kModelview = 0, kProjection = 1, kTextureStack0 = 3, kProgramStack0 = 19;

// Pool keys of the shared blocks (cached per flush at index key - 2).
enum : uint32_t { kKeyMatrix = 2, kKeyMaterial = 3, kKeyLight = 4, kKeyTextureMatrix = 5, kKeyPoint = 6 };
// The vertex keys 0 and 1 equal their constant slots. The fragment parameters also go to slots 0
// and 1, so their keys start at 16 to keep the two stages' pool entries apart.
constexpr uint32_t kKeyVertexEnv = 0, kKeyVertexLocal = 1, kKeyFragmentEnv = 16, kKeyFragmentLocal = 17;

// The position and four two-float texture-coordinate sets the attribute constants go with.
constexpr uint64_t kAttributeConstantKey = 0x40000003;

using vf_linker = qel::t_avl_tree_value_linker<KtglVfCacheNode, uint64_t, 0, 16>;
using vf_tree = qel::t_avl_tree<KtglVfCacheNode, uint64_t, vf_linker>;
// The linker is given byte offset 16 as a plain number, so moving the key within the node must
// change the template argument too.
static_assert(offsetof(KtglVfCacheNode, key) == 16);

// Null for an id past the table, which callers must handle.
const KtglProgram* record(const KtglProgramState& s, uint32_t id)
{
    return id < s.program_count ? &s.programs[id] : nullptr;
}

// Bits 0 to 15 select vertex textures and bits 16 to 31 are the mask of constant slots the program
// reads. An unknown id yields 0, so nothing is bound for it.
uint64_t flags_of(const KtglProgramState& s, uint32_t id)
{
    const KtglProgram* p = record(s, id);
    return p ? p->flags : 0;
}

// The programs a draw uses: the bound ones while their capability is on, else the defaults.
uint32_t vertex_program(const KtglContext& c)
{
    // The defaults share one table with the other programs: id 0 for the vertex stage here, id 1
    // for the fragment stage below.
    return c.server.vertex_program_enabled ? c.programs.bound_vertex : 0;
}
uint32_t fragment_program(const KtglContext& c)
{
    return c.server.fragment_program_enabled ? c.programs.bound_fragment : 1;
}

const float* top(const KtglContext& c, uint32_t stack)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A stack without storage has a null top and reads as identity, so the block builders need no
    // check of their own.
    const float* m = c.matrices.stacks[stack].top;
    return m ? m : kIdentity;
}

// Row k of a matrix in GL order: elements k, 4 + k, 8 + k, 12 + k.
void write_row(float* out, const float* m, uint32_t k)
{
    // The translation of a GL-order matrix thus lands in the fourth component: for k = 0 the row
    // is m[0], m[4], m[8], m[12].
    out[0] = m[k];
    out[1] = m[4 + k];
    out[2] = m[8 + k];
    out[3] = m[12 + k];
}

void write_rows(float (*rows)[4], const float* m)
{
    for (uint32_t k = 0; k < 4; ++k) write_row(rows[k], m, k);
}

// The inverse of a rotation and translation: transposed rotation, translation -(R^T t).
void rigid_inverse(float* out, const float* m)
{
    // Holds only for a matrix without scale or shear, since the transpose stands in for the
    // inverse. With no rotation and a translation of (2, 0, 0), out[12] becomes -2. out must not
    // be m, because elements of m are still read after out has been written.
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t col = 0; col < 3; ++col) out[4 * col + r] = m[4 * r + col];
        out[12 + r] = -(m[4 * r] * m[12] + m[4 * r + 1] * m[13] + m[4 * r + 2] * m[14]);
    }
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = m[15];
}

// a x b in GL order (b applies first).
void multiply(float* out, const float* a, const float* b)
{
    for (uint32_t col = 0; col < 4; ++col)
        for (uint32_t r = 0; r < 4; ++r) {
            // out must be a separate array: a and b are read again for later elements.
            float sum = 0.0f;
            for (uint32_t k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * col + k];
            out[4 * col + r] = sum;
        }
}

void copy4(float* out, const float* in) { std::memcpy(out, in, 16); }

// ---- the shared blocks ----

void build_matrix_block(const KtglContext& c, float (*rows)[4])
{
    const auto& s = c.programs;
    float m[16];
    // The block is ten matrices of four rows, 40 in all. Rows 0 to 3 are the first program matrix
    // and rows 4 to 7 its inverse, so that matrix must be a pure rotation and translation.
    write_rows(rows + 0, top(c, kProgramStack0));
    rigid_inverse(m, top(c, kProgramStack0));
    write_rows(rows + 4, m);
    write_rows(rows + 8, s.matrices[1]);
    write_rows(rows + 12, s.matrices[2]);
    write_rows(rows + 16, s.matrices[3]);
    // Projection times modelview, with the modelview applied first. The two factors also go out
    // separately, at rows 36 and 24.
    multiply(m, top(c, kProjection), top(c, kModelview));
    write_rows(rows + 20, m);
    write_rows(rows + 24, top(c, kModelview));
    write_rows(rows + 28, s.matrices[6]);
    // The same rigid-matrix condition applies to matrix 6, whose inverse follows it at row 32.
    rigid_inverse(m, s.matrices[6]);
    write_rows(rows + 32, m);
    write_rows(rows + 36, top(c, kProjection));
}

void build_material_block(const KtglContext& c, float (*rows)[4])
{
    // Material colours come from the front material; the last row packs four separate fog values.
    const KtglAttribBlock& b = c.server.block;
    const KtglMaterial& front = b.materials[0];
    copy4(rows[0], front.ambient);
    copy4(rows[1], front.diffuse);
    copy4(rows[2], front.specular);
    copy4(rows[3], front.emission);
    copy4(rows[4], front.shininess);
    rows[5][0] = b.fog_density;
    rows[5][1] = b.fog_start;
    rows[5][2] = b.fog_end;
    rows[5][3] = b.fog_scale;
}

void build_light_block(const KtglContext& c, float (*rows)[4])
{
    // The row order is a fixed layout that takes just some fields of some lights, so a row cannot
    // be computed from a light's index. Inserting one would shift what later rows mean to the
    // programs that read the block.
    const KtglLight* l = c.server.block.lights;
    // Products with the front material: 1 diffuse, 2 specular.
    copy4(rows[0], l[0].diffuse);
    copy4(rows[1], l[0].specular);
    copy4(rows[2], l[1].diffuse);
    copy4(rows[3], l[1].specular);
    copy4(rows[4], l[0].products[1]);
    copy4(rows[5], l[0].products[2]);
    copy4(rows[6], l[1].products[1]);
    copy4(rows[7], l[1].products[2]);
    copy4(rows[8], l[3].diffuse);
    copy4(rows[9], l[3].ambient);
    copy4(rows[10], l[3].products[1]);
    copy4(rows[11], l[5].diffuse);
    copy4(rows[12], l[5].position);
    // Lights 5 and 6 pack a three-float direction with the cutoff cosine in the fourth component,
    // at rows 13 and 16. Rows 14 and 15, between them, belong to light 6.
    for (uint32_t light : {5u, 6u}) {
        float* row = rows[light == 5 ? 13 : 16];
        std::memcpy(row, l[light].spot_direction, 12);
        row[3] = l[light].spot_cos_cutoff;
    }
    copy4(rows[14], l[6].diffuse);
    copy4(rows[15], l[6].position);
    copy4(rows[17], l[7].position);
    // Three attenuation factors share the row with the spot exponent, hence 12 bytes and not 16.
    std::memcpy(rows[18], l[7].attenuation, 12);
    rows[18][3] = l[7].spot_exponent;
    copy4(rows[19], l[7].diffuse);
}

void build_texture_matrix_block(const KtglContext& c, float (*rows)[4])
{
    // {stack, first row, rows} in block order.
    static const uint8_t kParts[8][3] = {
        {kTextureStack0 + 0, 0, 2}, {kTextureStack0 + 1, 0, 2}, {kTextureStack0 + 4, 0, 2}, {kProgramStack0 + 4, 2, 1},
        {kTextureStack0 + 5, 0, 2}, {kProgramStack0 + 5, 2, 1}, {kTextureStack0 + 6, 0, 3}, {kTextureStack0 + 7, 0, 3},
    };
    // Rows are packed without gaps, so a part's position depends on the sizes before it: 2 + 2 + 2
    // + 1 + 2 + 1 + 3 + 3 = 16 rows. The lone row of the fourth part, row 2 of stack 23, lands at
    // row 6.
    uint32_t out = 0;
    for (const auto& part : kParts)
        for (uint32_t k = 0; k < part[2]; ++k) write_row(rows[out++], top(c, part[0]), part[1] + k);
}

void build_point_block(const KtglContext& c, float (*rows)[4])
{
    const KtglAttribBlock& b = c.server.block;
    // The fourth component is not part of the attenuation and is set to 1.
    std::memcpy(rows[0], b.point_attenuation, 12);
    rows[0][3] = 1.0f;
    rows[1][0] = b.point_size;
    rows[1][1] = b.point_size_min;
    rows[1][2] = b.point_size_max;
    rows[1][3] = b.point_fade;
}

// Fills a block's staging rows and uploads them into the pooled buffer of its key.
template <size_t N>
qel::cgs_cb* upload_block(const KtglContext& c, ctx* dc, uint32_t key, void (*fill)(const KtglContext&, float (*)[4]),
                          float (&rows)[N][4])
{
    // The array reference fixes N at compile time, so the row count passed on always matches the
    // staging storage.
    fill(c, rows);
    return ctx::cb_create_from_rows(dc, key, N, rows);
}

// The constant buffer of a shared block, built at most once per flush.
qel::cgs_cb* shared_block(KtglContext& c, ctx* dc, uint32_t key)
{
    KtglProgramState& s = c.programs;
    // The reference aliases the cache entry, so the assignments below fill it. Keys must be 2 to
    // 6, giving entries 0 to 4. A null result is not remembered: the next request in the same
    // flush builds the block again.
    qel::cgs_cb*& cached = s.cached_blocks[key - kKeyMatrix];
    if (cached) return cached;
    switch (key) {
    case kKeyMatrix: cached = upload_block(c, dc, key, build_matrix_block, s.matrix_rows); break;
    case kKeyMaterial: cached = upload_block(c, dc, key, build_material_block, s.material_rows); break;
    case kKeyLight: cached = upload_block(c, dc, key, build_light_block, s.light_rows); break;
    case kKeyTextureMatrix: cached = upload_block(c, dc, key, build_texture_matrix_block, s.texture_matrix_rows); break;
    default: cached = upload_block(c, dc, key, build_point_block, s.point_rows); break;
    }
    return cached;
}

void vertex_stage(KtglContext& c, ctx* dc, uint32_t mask)
{
    // For shared blocks the slot number is also the pool key, so a mask of 0x14 binds slot 4 and
    // then slot 2's counterpart is already done: 0x14 has bits 2 and 4, and slot 2 goes first.
    for (uint32_t slot : {2u, 5u, 4u, 3u, 6u})
        if (mask & (1u << slot)) ctx::set_vs_cb(dc, shared_block(c, dc, slot), slot);
    const KtglProgramState& s = c.programs;
    // The parameter table is one run of rows divided by stage: 0 to 31 vertex environment, 32 to
    // 35 vertex local, 36 to 63 fragment environment, 64 to 79 fragment local. The row counts here
    // and in pixel_stage must keep to those bounds.
    if (mask & 1) ctx::set_vs_cb(dc, ctx::cb_create_from_rows(dc, kKeyVertexEnv, 32, s.params[0]), 0);
    if (mask & 2) ctx::set_vs_cb(dc, ctx::cb_create_from_rows(dc, kKeyVertexLocal, 4, s.params[32]), 1);
}

void pixel_stage(KtglContext& c, ctx* dc, uint32_t mask)
{
    const KtglProgramState& s = c.programs;
    if (mask & 1) ctx::set_ps_cb(dc, ctx::cb_create_from_rows(dc, kKeyFragmentEnv, 28, s.params[36]), 0);
    if (mask & 2) ctx::set_ps_cb(dc, ctx::cb_create_from_rows(dc, kKeyFragmentLocal, 16, s.params[64]), 1);
    // A block the vertex stage already built in this flush is taken from the cache and just bound
    // again.
    for (uint32_t slot : {2u, 4u, 3u})
        if (mask & (1u << slot)) ctx::set_ps_cb(dc, shared_block(c, dc, slot), slot);
}

uint32_t attribute_mask_of(const KtglProgramState& s)
{
    // Bit a stands for attribute a: with attributes 0 and 3 enabled the mask is 0x9.
    uint32_t mask = 0;
    for (uint32_t a = 0; a < KTGL_ATTRIBUTES; ++a)
        if (s.attribute_enabled[a]) mask |= 1u << a;
    return mask;
}

}  // namespace

// Must run before ktgl_program_commit: it settles the combined handle, the vertex format and the
// dirty bits that the commit writes to the device context. Constant blocks and vertex textures are
// bound here directly.
void ktgl_program_flush()
{
    KtglContext* c = ktgl_current();
    if (!c || !c->programs.programs) return;
    KtglProgramState& s = c->programs;
    const uint32_t v = vertex_program(*c);
    const uint32_t f = fragment_program(*c);
    if (v != s.applied_vertex) {
        const KtglProgram* p = record(s, v);
        // A zero low half means the program has no vertex shader id; the previous shader then
        // stays applied.
        if (p && (p->handle & 0xFFFF)) {
            // The combined handle keeps the pixel id in bits 16 to 31 and takes the other 48 bits
            // from the vertex program. The fragment case below replaces exactly the bits kept
            // here, so either program can change without disturbing the other.
            s.applied_handle = (s.applied_handle & 0xFFFF0000ull) | (p->handle & ~0xFFFF0000ull);
            s.vertex_flags = p->flags;
            s.dirty |= kDirtyVertex;
        }
        s.applied_vertex = v;
    }
    if (f != s.applied_fragment) {
        const KtglProgram* p = record(s, f);
        if (s.fragment_lock) {
            // The locked pixel shader stays.
        } else if (p && (p->handle & 0xFFFF0000)) {
            s.applied_handle = (s.applied_handle & ~0xFFFF0000ull) | (p->handle & 0xFFFF0000ull);
            s.fragment_flags = p->flags;
            s.dirty |= kDirtyFragment;
        } else {
            qel::sl::print("ps not load (%d)\n", int32_t(f));
        }
        // Recorded even when nothing was loaded, so the message above prints once per change of
        // program and not at each draw.
        s.applied_fragment = f;
    }
    // Matrices, lights and materials may have changed since the last draw, so the cache must be
    // emptied before either stage asks for a block.
    std::memset(s.cached_blocks, 0, sizeof s.cached_blocks);
    ctx* dc = c->device_context;
    if (!dc) return;
    if (qel::gs::uniform_record_t* u = dc->uniforms) {
        // The two default words a context reset queues are withdrawn.
        u->pending[0] &= ~(uint64_t(3) << 57);
        u->entries[5] = u->entries[6] = 0;
    }
    const uint64_t vertex_flags = flags_of(s, v);
    const uint32_t vertex_mask = uint32_t(vertex_flags >> 16) & 0xFFFF;
    vertex_stage(*c, dc, vertex_mask);
    // Both bits, 9 and 13 of the slot mask, must be set. Such a program reads the attribute
    // constants, so the values, the enable mask and the matching vertex format go out together.
    if ((vertex_mask & 0x2200) == 0x2200) {
        ctx::set_uniform_rows(dc, s.attribute_constants, sizeof s.attribute_constants);
        ctx::set_attribute_mask(dc, attribute_mask_of(s));
        ktgl_set_vertex_format_key(kAttributeConstantKey);
    }
    if (vertex_flags & 0xFFFF) {
        // At most one vertex texture is bound, and bit 0 wins over bit 3. ktgl_program_post_draw
        // tests in the same order so that it unbinds the one bound here.
        if (vertex_flags & 1)
            ktgl_bind_vertex_texture(kVertexSlot0, kUnit14);
        else if (vertex_flags & 8)
            ktgl_bind_vertex_texture(kVertexSlot3, kUnit3);
    }
    pixel_stage(*c, dc, uint32_t(flags_of(s, f) >> 16) & 0xFFFF);
}

void ktgl_program_commit()
{
    KtglContext* c = ktgl_current();
    if (!c || !c->programs.dirty) return;
    KtglProgramState& s = c->programs;
    ctx* dc = c->device_context;
    if (s.dirty & (kDirtyVertex | kDirtyFragment | kDirtyFormat)) {
        if (dc) {
            // The handle is four 16-bit ids, lowest first: 0x0004000300020001 gives vertex 1,
            // pixel 2, reserved 3 and the last id 4.
            dc->vs_id = uint16_t(s.applied_handle);
            dc->ps_id = uint16_t(s.applied_handle >> 16);
            dc->reserved_id = uint16_t(s.applied_handle >> 32);
            dc->gts_id = uint16_t(s.applied_handle >> 48);
            dc->vertex_format = s.vertex_format;
            dc->dirty[0] |= 0xF0;
        }
        s.dirty &= ~(kDirtyVertex | kDirtyFragment | kDirtyFormat);
    }
    // Bit 23 is bit 7 of the slot mask, matching constant slot 7 below. Without it, or without a
    // device context, the alpha bit stays set and the row is sent by a later commit.
    if ((s.fragment_flags & (uint64_t(1) << 23)) && (s.dirty & kDirtyAlpha) && dc) {
        s.dirty &= ~kDirtyAlpha;
        ctx::set_ps_cb_rows(dc, 7, 1, s.alpha_row);
    }
}

void ktgl_program_post_draw()
{
    KtglContext* c = ktgl_current();
    if (!c || !c->programs.programs) return;
    // The program is looked up afresh, so the vertex program binding and its capability must not
    // change between the flush and this call.
    const uint64_t flags = flags_of(c->programs, vertex_program(*c));
    if (flags & 1)
        ktgl_unbind_vertex_texture(kVertexSlot0);
    else if (flags & 8)
        ktgl_unbind_vertex_texture(kVertexSlot3);
}

void ktgl_mark_programs_dirty()
{
    // Makes the next commit resend state that has not changed. The applied program ids are left
    // alone, so the flush does not derive the handle again.
    if (KtglContext* c = ktgl_current()) c->programs.dirty |= kDirtyVertex | kDirtyFragment | kDirtyFormat | kDirtyAlpha;
}

void ktgl_set_draw_vertex_format(qel::cgs_vf* format)
{
    KtglContext* c = ktgl_current();
    if (!c) return;
    // Just the pointer is kept here; it reaches the device context at the next commit.
    c->programs.vertex_format = format;
    c->programs.dirty |= kDirtyFormat;
}

void ktgl_set_vertex_format_key(uint64_t key)
{
    KtglContext* c = ktgl_current();
    if (!c) return;
    vf_tree tree;
    // The tree object is a temporary view: the cache itself is the root held in the context plus
    // the nodes.
    tree.root = c->programs.vf_cache_root;
    KtglVfCacheNode* node = tree.find(key);
    if (!node) {
        // A node the heap cannot give is not made: the key's format is not cached, and the
        // draw has none (as for a key that gives no format).
        node = new (std::nothrow) KtglVfCacheNode{};
        if (!node) return ktgl_set_draw_vertex_format(nullptr);
        node->key = key;
        // A key the library cannot turn into a format is cached as none.
        node->format = qel::gs::vf_create_from_fvf(key);
        tree.insert(node, key);
        // An insertion can change the root, so it must be stored back or the new node could be
        // lost.
        c->programs.vf_cache_root = tree.root;
    }
    ktgl_set_draw_vertex_format(node->format);
}

void ktgl_clear_vf_cache()
{
    KtglContext* c = ktgl_current();
    if (!c) return;
    vf_tree tree;
    tree.root = c->programs.vf_cache_root;
    // Every node is collected in key order before any is freed: the walk reads the links.
    std::vector<KtglVfCacheNode*> nodes;
    vf_tree::trace_t trace;
    for (KtglVfCacheNode* node = tree.leftmost(&trace); node; node = tree.next(&trace)) nodes.push_back(node);
    for (KtglVfCacheNode* node : nodes) {
        // The cache owns the formats as well as the nodes; a key cached as none has nothing to
        // release.
        if (node->format) qel::cgs_vf::release(node->format);
        delete node;
    }
    c->programs.vf_cache_root = 0;
}

void ktgl_detach_attribute_constant(KtglContext* c, uint32_t attribute)
{
    ctx* dc = c->device_context;
    if (!dc) return;
    // The mask word changes (and is marked) only when the bit was set.
    const uint32_t mask = ctx::attribute_mask(dc);
    if (mask & (1u << attribute)) ctx::set_attribute_mask(dc, mask & ~(1u << attribute));
    c->programs.attribute_enabled[attribute] = 0;
}

void ktgl_set_attribute_constant(uint32_t attribute, const void* values, uint32_t count)
{
    KtglContext* c = ktgl_current();
    // The layer keeps 16 attributes: higher ones have no constant.
    if (!c || !c->device_context || attribute >= KTGL_ATTRIBUTES) return;
    // Null values mean the attribute has no constant any more; count is then ignored.
    if (!values) {
        ktgl_detach_attribute_constant(c, attribute);
        return;
    }
    ctx* dc = c->device_context;
    KtglProgramState& s = c->programs;
    const uint32_t bit = 1u << attribute;
    // The mask is set even when the values match, since the attribute may have been detached with
    // its old values still stored.
    ctx::set_attribute_mask(dc, ctx::attribute_mask(dc) | bit);
    if (count > 4) count = 4;
    // A bitwise comparison that avoids an upload when nothing changed. On a difference the whole
    // table is sent, not just this row.
    if (std::memcmp(s.attribute_constants[attribute], values, size_t(count) * 4) != 0) {
        std::memcpy(s.attribute_constants[attribute], values, size_t(count) * 4);
        ctx::set_uniform_rows(dc, s.attribute_constants, sizeof s.attribute_constants);
    }
    s.attribute_enabled[attribute] = 1;
}

void ktgl_clear_colour_constant() { ktgl_set_attribute_constant(3, nullptr, 0); }

void ktgl_set_alpha_test(bool enabled, uint32_t function, float reference)
{
    KtglContext* c = ktgl_current();
    if (!c) return;
    uint32_t* row = c->programs.alpha_row;
    // The test counts as active for any function but GL_ALWAYS, which passes every fragment and so
    // equals no test.
    const uint32_t active = enabled && function != GL_ALWAYS ? 1 : 0;
    // The reference is stored as 0 while the test is inactive, so changing it then does not mark
    // the row dirty.
    const float stored = active ? reference : 0.0f;
    float held;
    // The row holds integer words, so the float goes in and out as raw bits: a reference of 0.5 is
    // stored as 0x3F000000, not rounded to 0.
    std::memcpy(&held, &row[1], 4);
    if (row[0] == active && held == stored) return;
    row[0] = active;
    std::memcpy(&row[1], &stored, 4);
    c->programs.dirty |= kDirtyAlpha;
}
