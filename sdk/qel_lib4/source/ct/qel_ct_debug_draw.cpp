// Debug drawing of the collision library. Nodes pick their shapes (filter, exclusion group) and
// set the world matrix; each shape draws itself: an outline through the push-draw line batch,
// a flat body in its colour or, for colour 0, a lit grey body; spheres and capsules go through
// the device context's primitive meshes instead.
#include "ct/qel_ct_shape.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct_node_bone_instance.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_node_primitive.h"
#include "ct/qel_ct_node_shape_group.h"
#include "ct/qel_ct_primitive.h"
#include "ct/qel_ct_transform.h"
#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_push_draw.h"
#include "qel_ct_vector.h"

namespace qel {

namespace {

using ctx = cgs_device_context;
using pd = cgs_push_draw;

// Position and colour for lines and flat triangles; position and normal for lit triangles.
constexpr uint64_t kLineKey = gs::push_draw_key(10, 10, 16);
constexpr uint64_t kFlatKey = gs::push_draw_key(10, 3, 16);
constexpr uint64_t kLitKey = gs::push_draw_key(22, 22, 24);
static_assert(kLineKey == 0x10000a000aull && kFlatKey == 0x100003000aull && kLitKey == 0x1800160016ull);

// The default look: lit grey body, dark grey outline.
constexpr uint32_t kOutlineGrey = 0xff202020u;
constexpr uint64_t kFillBits = 3, kFillWireframe = 2;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint16_t kLitShader = 22;

struct flat_vertex_t {
    float x, y, z;
    uint32_t colour;
};
struct lit_vertex_t {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(flat_vertex_t) == 16 && sizeof(lit_vertex_t) == 24);

flat_vertex_t flat(const mm::float4& p, uint32_t colour) { return {p.x, p.y, p.z, colour}; }
lit_vertex_t lit(const mm::float4& p, const mm::float4& n) { return {p.x, p.y, p.z, n.x, n.y, n.z}; }

// The outline of a coloured body: each colour byte divided by 4, alpha kept.
uint32_t quarter(uint32_t colour) { return ((colour >> 2) & 0x3f3f3fu) | (colour & 0xff000000u); }
bool wireframe(const ctx* c) { return (c->state.raster_key & kFillBits) == kFillWireframe; }
bool attribute_passes(const ct_shape& s, uint32_t attribute_mask, uint32_t attribute_value)
{
    return (attribute_mask & s.attribute()) == attribute_value;
}

// The node-side selection: the filter (any shared bit for -1, else exactly filter_match) and
// the exclusion group.
bool selected(const ct_shape& s, uint32_t filter, uint64_t exclude_mask, int32_t filter_match)
{
    if ((exclude_mask >> ((s.word >> 22) & 63)) & 1) return false;
    const uint32_t shared = filter & s.mask;
    return filter_match == -1 ? shared != 0 : shared == uint32_t(filter_match);
}

const mm::float4x4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

void set_matrix(ctx* c, const mm::float4x4* matrix)
{
    pd::set_matrix(c, &(matrix ? *matrix : kIdentity).r[0].x);
}

// Lines of one colour between the points, through the line batch: `push` is the indexed
// push-draw form (lines or a line strip).
using indexed_push_t = void (*)(ctx*, const void*, uint32_t, const uint16_t*, uint32_t);
template <size_t N>
void push_outline(ctx* c, const mm::float4 (&points)[N], uint32_t colour, indexed_push_t push,
                  const uint16_t* indices, uint32_t index_count)
{
    flat_vertex_t o[N];
    for (size_t k = 0; k < N; ++k) o[k] = flat(points[k], colour);
    pd::begin_lines(c, kLineKey);
    push(c, o, N, indices, index_count);
    pd::end_lines(c);
}

// Box corners by their bits (bit 0 x, 1 y, 2 z); 12 edges, and 12 triangles two per face.
constexpr uint16_t kBoxLines[24] = {0, 2, 2, 6, 1, 5, 5, 7, 0, 4, 4, 5, 2, 3, 3, 7, 0, 1, 1, 3, 4, 6, 6, 7};
constexpr uint16_t kBoxTriangles[36] = {4, 2, 0, 4, 6, 2, 3, 5, 1, 3, 7, 5, 1, 4, 0, 1, 5, 4,
                                        6, 3, 2, 6, 7, 3, 2, 1, 0, 2, 3, 1, 5, 6, 4, 5, 7, 6};

// `face(f, &quadrangle)` gives face f's corners and its outward normal.
template <class Face>
void draw_box(ctx* c, uint32_t colour, const mm::float4 (&corners)[8], Face&& face)
{
    if (colour && !wireframe(c)) {
        flat_vertex_t v[8];
        for (int k = 0; k < 8; ++k) v[k] = flat(corners[k], colour);
        pd::begin_triangles(c, kFlatKey);
        pd::push_triangles_indexed(c, v, 8, kBoxTriangles, 36);
        pd::end_triangles(c);
    } else if (!colour && !wireframe(c)) {
        lit_vertex_t v[36];
        for (int f = 0; f < 6; ++f) {
            ct::quadrangle_t q;
            const mm::float4 n = face(f, &q);
            const int order[6] = {3, 0, 1, 3, 1, 2};
            for (int k = 0; k < 6; ++k) v[6 * f + k] = lit(q.v[order[k]], n);
        }
        pd::begin_triangles(c, kLitKey);
        pd::push_triangles(c, v, 36);
        pd::end_triangles(c);
    }
    push_outline(c, corners, colour ? quarter(colour) : kOutlineGrey, pd::push_lines_indexed, kBoxLines, 24);
}

// The material of the primitive meshes: alpha in row 0, red, green and blue in row 2.
void set_material(ctx* c, uint32_t colour)
{
    const float k = ctv::word_as_float(0x3b808081u);  // 1 / 255
    const float rows[12] = {0.0f, 0.0f, 0.0f, float(colour >> 24) * k, 0.0f, 0.0f, 0.0f, 0.0f,
                            float(colour & 255) * k, float((colour >> 8) & 255) * k, float((colour >> 16) & 255) * k,
                            0.0f};
    ctx::set_material_matrix(c, rows);
}

void set_fill(ctx* c, uint64_t bits)
{
    c->state.raster_key = (c->state.raster_key & ~kFillBits) | bits;
    c->dirty[0] |= 1;
}

// A sphere or capsule: its geometry, read as the primitive record, drawn as one instance of
// the primitive mesh of level 0 (`mesh` the mesh's slot in the state record, `vertex_size` its
// vertex stride).
template <class Record>
void draw_round(ctx* c, uint32_t colour, const void* geometry, uint32_t mesh, uint32_t vertex_size)
{
    Record record;
    std::memcpy(&record, geometry, sizeof record);
    const uint64_t fill = c->state.raster_key & kFillBits;
    if (colour) {
        if (fill != kFillWireframe) {
            set_material(c, colour);
            ctx::primitive_draw(c, &record, 1, 0);
        }
        set_fill(c, kFillWireframe);
        set_material(c, quarter(colour));
        ctx::primitive_draw(c, &record, 1, 0);
    } else {
        set_material(c, kOutlineGrey);
        if (fill != kFillWireframe) {
            ctx::primitive_draw(c, &record, 1, 0);
            // Once more lit: the primitive's own shaders with the lit pixel shader.
            gs::shared_state* s = gs::current_state();
            auto* vb = s ? static_cast<cgs_vb*>(s->primitive_vertex_buffers[mesh]) : nullptr;
            if (vb && c->d3d_context) {
                c->ps_id = kLitShader;
                c->vertex_format = nullptr;
                c->dirty[0] |= 0xF0;
                if (c->topology != kTriangleStrip) {
                    c->topology = kTriangleStrip;
                    c->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(kTriangleStrip));
                }
                ctx::set_vb(c, vb, 0, 0, vertex_size);
                ctx::draw_instanced_up(c, &record, vb->byte_size / vertex_size, 1, sizeof record, 0);
            }
        }
        set_fill(c, kFillWireframe);
        ctx::primitive_draw(c, &record, 1, 0);
    }
    set_fill(c, fill);
}

}  // namespace

// ---- shapes ----------------------------------------------------------------------------------

void ct_shape_aabox::debug_draw(ctx* c, uint32_t colour, uint32_t attribute_mask, uint32_t attribute_value) const
{
    if (!attribute_passes(*this, attribute_mask, attribute_value)) return;
    mm::float4 corners[8];
    ct_aabox_corners(corners, geometry.aabox);
    draw_box(c, colour, corners, [this](int f, ct::quadrangle_t* q) { return ct_aabox_face(q, geometry.aabox, f)->normal; });
}

void ct_shape_orbox::debug_draw(ctx* c, uint32_t colour, uint32_t attribute_mask, uint32_t attribute_value) const
{
    if (!attribute_passes(*this, attribute_mask, attribute_value)) return;
    mm::float4 corners[8];
    ct_orbox_corners(corners, geometry.orbox);
    draw_box(c, colour, corners, [this](int f, ct::quadrangle_t* q) {
        ct_orbox_face(q, geometry.orbox, f);
        return ct_orbox_face_normal(geometry.orbox, f);
    });
}

void ct_shape_quadrangle::debug_draw(ctx* c, uint32_t colour, uint32_t attribute_mask, uint32_t attribute_value) const
{
    if (!attribute_passes(*this, attribute_mask, attribute_value)) return;
    const ct::quadrangle_t& q = geometry.quadrangle;
    const mm::float4 strip[4] = {q.v[0], q.v[1], q.v[3], q.v[2]};
    if (!wireframe(c)) {
        if (colour) {
            flat_vertex_t v[4];
            for (int k = 0; k < 4; ++k) v[k] = flat(strip[k], colour);
            pd::begin_triangles(c, kFlatKey);
            pd::push_triangle_strip(c, v, 4);
        } else {
            lit_vertex_t v[4];
            for (int k = 0; k < 4; ++k) v[k] = lit(strip[k], q.normal);
            pd::begin_triangles(c, kLitKey);
            pd::push_triangle_strip(c, v, 4);
        }
        pd::end_triangles(c);
    }
    static constexpr uint16_t kOutline[5] = {0, 1, 3, 2, 0};  // v0 v1 v2 v3 v0
    push_outline(c, strip, colour ? quarter(colour) : kOutlineGrey, pd::push_line_strip_indexed, kOutline, 5);
}

void ct_shape_triangle::debug_draw(ctx* c, uint32_t colour, uint32_t attribute_mask, uint32_t attribute_value) const
{
    if (!attribute_passes(*this, attribute_mask, attribute_value)) return;
    const ct::triangle_t& t = geometry.triangle;
    if (colour) {
        if (!wireframe(c)) {
            flat_vertex_t v[3];
            for (int k = 0; k < 3; ++k) v[k] = flat(t.v[k], colour);
            pd::begin_triangles(c, kFlatKey);
            pd::push_triangles(c, v, 3);
            pd::end_triangles(c);
        }
        static constexpr uint16_t kOutline[4] = {0, 1, 2, 0};
        push_outline(c, t.v, quarter(colour), pd::push_line_strip_indexed, kOutline, 4);
    } else if (!wireframe(c)) {
        // Colour 0 draws the lit body alone.
        lit_vertex_t v[3];
        for (int k = 0; k < 3; ++k) v[k] = lit(t.v[k], t.normal);
        pd::begin_triangles(c, kLitKey);
        pd::push_triangles(c, v, 3);
        pd::end_triangles(c);
    }
}

void ct_shape_sphere::debug_draw(ctx* c, uint32_t colour, uint32_t attribute_mask, uint32_t attribute_value) const
{
    if (!attribute_passes(*this, attribute_mask, attribute_value)) return;
    static_assert(sizeof(gs::primitive_sphere3_t) == sizeof geometry.sphere);
    draw_round<gs::primitive_sphere3_t>(c, colour, &geometry.sphere, 0, 12);
}

void ct_shape_capsule::debug_draw(ctx* c, uint32_t colour, uint32_t attribute_mask, uint32_t attribute_value) const
{
    if (!attribute_passes(*this, attribute_mask, attribute_value)) return;
    static_assert(sizeof(gs::primitive_sphere4_t) == sizeof geometry.capsule);
    draw_round<gs::primitive_sphere4_t>(c, colour, &geometry.capsule, 3, 16);
}

// ---- nodes -----------------------------------------------------------------------------------

namespace {

// One shape of a node, drawn when the node's selection takes it.
void draw_selected(ctx* c, const ct_shape& s, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                   uint32_t attribute_mask, uint32_t attribute_value, int32_t filter_match)
{
    if (selected(s, filter, exclude_mask, filter_match)) s.debug_draw(c, colour, attribute_mask, attribute_value);
}

}  // namespace

// The plain form of a node's drawing is its excluding form with nothing excluded.
#define KOVRA_CT_DRAW_PLAIN(Node)                                                                                      \
    void Node::debug_draw(ctx* c, uint32_t colour, uint32_t filter, const mm::float4x4* matrix,                       \
                          uint32_t attribute_mask, uint32_t attribute_value, int32_t filter_match)                     \
    {                                                                                                                  \
        debug_draw_excl(c, colour, filter, 0, matrix, attribute_mask, attribute_value, filter_match);                 \
    }

void ct_node_gct::debug_draw_excl(ctx* c, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                                  const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_value,
                                  int32_t filter_match)
{
    // Both batches stay open over the walk, so the shapes' own opens only count.
    pd::begin_triangles(c, kFlatKey);
    pd::begin_lines(c, kLineKey);
    set_matrix(c, matrix);
    for (uint32_t i = 0; i < shape_count; ++i) {
        alignas(16) unsigned char buffer[128];
        if (const ct_shape* s = header->make_shape(buffer, header->shapes() + i))
            draw_selected(c, *s, colour, filter, exclude_mask, attribute_mask, attribute_value, filter_match);
    }
    pd::end_triangles(c);
    pd::end_lines(c);
}
KOVRA_CT_DRAW_PLAIN(ct_node_gct)

void ct_node_primitive::debug_draw_excl(ctx* c, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                                        const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_value,
                                        int32_t filter_match)
{
    set_matrix(c, matrix);
    draw_selected(c, *shape(), colour, filter, exclude_mask, attribute_mask, attribute_value, filter_match);
}
KOVRA_CT_DRAW_PLAIN(ct_node_primitive)

void ct_node_shape_group::debug_draw_excl(ctx* c, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                                          const mm::float4x4* matrix, uint32_t attribute_mask,
                                          uint32_t attribute_value, int32_t filter_match)
{
    set_matrix(c, matrix);
    for (uint32_t i = 0; i < shape_count; ++i)
        draw_selected(c, *slot(i), colour, filter, exclude_mask, attribute_mask, attribute_value, filter_match);
}
KOVRA_CT_DRAW_PLAIN(ct_node_shape_group)

void ct_node_shape_indirect::debug_draw_excl(ctx* c, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                                             const mm::float4x4* matrix, uint32_t attribute_mask,
                                             uint32_t attribute_value, int32_t filter_match)
{
    set_matrix(c, matrix);
    draw_selected(c, *shape, colour, filter, exclude_mask, attribute_mask, attribute_value, filter_match);
}
KOVRA_CT_DRAW_PLAIN(ct_node_shape_indirect)

void ct_node_bone_instance::debug_draw_excl(ctx* c, uint32_t colour, uint32_t filter, uint64_t exclude_mask,
                                            const mm::float4x4* matrix, uint32_t attribute_mask,
                                            uint32_t attribute_value, int32_t filter_match)
{
    const uint64_t skip = disabled_bones | exclude_mask;
    const mm::float4x4& caller = matrix ? *matrix : kIdentity;
    // The exclusion word has 64 bits: bones from 64 up are never drawn.
    const uint32_t bones = bone_count < 64 ? bone_count : 64;
    for (uint32_t i = 0; i < bones; ++i) {
        if ((skip >> i) & 1) continue;
        const mm::float4x4 m = mm::matrix_multiply_affine(world(i), caller);
        // The batches are opened and closed per bone, so that what one bone pushed is drawn
        // under its matrix before the next bone sets its own.
        pd::begin_triangles(c, kFlatKey);
        pd::begin_lines(c, kLineKey);
        child->debug_draw_excl(c, colour, filter, skip | ~(uint64_t(1) << i), &m, attribute_mask, attribute_value,
                               filter_match);
        pd::end_triangles(c);
        pd::end_lines(c);
    }
}
KOVRA_CT_DRAW_PLAIN(ct_node_bone_instance)

#undef KOVRA_CT_DRAW_PLAIN

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
