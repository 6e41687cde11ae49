// Sprite records, the draw lists and their drawing through the GL layer.
#include <bit>
#include <cmath>
#include <cstring>

#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite_db.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"
#include "sdk/qel_lib4/include/gs/qel_gs_context.h"
#include "sdk/qel_lib4/include/sl/qel_sl_poison.h"

namespace {

using prj::vecmath::Matrix4f;

// As a record's resolution_mode or size_resolution_mode this value means "already in the current
// units": correctResolution skips that conversion, and put leaves such a size mode as the caller
// gave it.
constexpr int32_t kNoResolution = 15;
constexpr int32_t kDefaultShader = 47;
// Written to the cache by sprite_gl_begin so that the first record finds a different shader there
// and binds its own.
constexpr int32_t kNoShader = 49;
constexpr int32_t kUnits = 8;
constexpr int32_t kMaxChain = 4;
// Skew and rotation angles no larger than this count as zero in calcVertex, which then skips their
// tangent or matrix step.
constexpr float kTiny = 0.000001f;
constexpr double kSpriteNear = 0.2;
constexpr double kSpriteFar = 3000.0;

SprMgr* g_mgr = nullptr;
// Quads handed out here are referenced by records until they are drawn, so the pool may be reset
// only when no queued record points into it; SprMgr::clear empties the lists first for that
// reason.
SprArgs::Quad g_pool[kSprVertexPoolSize];
uint64_t g_pool_used = 0;

// What the drawing last gave the GL layer, so that it calls the layer only on a change.
struct GlCache {
    // The cache tells the truth only between sprite_gl_begin and sprite_gl_end. A direct GL call
    // in between that changes one of these states must put it back, or a later cached call is
    // skipped wrongly.
    int32_t shader;
    uint32_t active_unit;
    bool texture_2d[kUnits];
    uint32_t bound[kUnits];
    bool blend;
    uint32_t factors[4];
    // The texture count the default shader's switches were last set for; -1 after another shader
    // was bound, which forces the next default-shader record to set them again.
    int32_t texture_count;
};
GlCache g_cache;

// The scratch arrays of every draw.
float g_corners[4][3];
// Corners and coordinates run (0, 0), (0, h), (w, h), (w, 0), so corners 0 and 2 are the ends of a
// diagonal. GL reads these arrays at draw time: refilling them is enough for the next quad while
// scratch_pointers is in force.
float g_coords[4][2];

// One row per blend mode: source and destination factor for colour, then for alpha. Rows 0 to 3
// end in GL_ZERO, GL_ONE, which leaves the target's alpha as it was; row 4 overwrites colour and
// alpha.
constexpr uint32_t kBlendTable[5][4] = {
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE},
    {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE},
    {GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE},
    {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
};
constexpr uint32_t kBlendReset[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};

// The frame's device context; none before the GL context exists.
qel::cgs_device_context* device()
{
    const KtglContext* gl = ktgl_get_context();
    return gl ? gl->device_context : nullptr;
}
void begin_event(const char* name) { qel::cgs_device_context::begin_event(device(), name); }
void end_event() { qel::cgs_device_context::end_event(device()); }

// Has to come before cache_texture_2d and cache_bind, which act on the active unit and index the
// cache by it. The unit must be below kUnits.
void cache_unit(uint32_t unit)
{
    if (g_cache.active_unit == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    g_cache.active_unit = unit;
}

void cache_texture_2d(bool on)
{
    const uint32_t u = g_cache.active_unit;
    if (g_cache.texture_2d[u] == on) return;
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    g_cache.texture_2d[u] = on;
}

void cache_bind(uint32_t name)
{
    const uint32_t u = g_cache.active_unit;
    if (g_cache.bound[u] == name) return;
    glBindTexture(GL_TEXTURE_2D, name);
    g_cache.bound[u] = name;
}

void cache_factors(const uint32_t f[4])
{
    if (std::memcmp(g_cache.factors, f, sizeof(g_cache.factors)) == 0) return;
    glBlendFuncSeparate(f[0], f[1], f[2], f[3]);
    std::memcpy(g_cache.factors, f, sizeof(g_cache.factors));
}

// Strides are 12 bytes for three floats and 8 for two. The coordinate pointer goes to the client's
// active texture unit, so unit 0 must be selected there.
void scratch_pointers()
{
    glVertexPointer(3, GL_FLOAT, 12, g_corners);
    glTexCoordPointer(2, GL_FLOAT, 8, g_coords);
}

// Rectangle textures are addressed in texels, 2D ones from 0 to 1; calcTexture and put ask this
// before they divide by the texture's size.
bool is_rect(const TEXTURE* t) { return t->target == GL_TEXTURE_RECTANGLE_ARB; }

// Binds a texture on the active unit: a rectangle texture directly, a 2D one through the cache.
void bind_texture(const TEXTURE* t)
{
    // The unit's cached 2D enable may still be on here; with both targets enabled, fixed-function
    // GL samples the rectangle one.
    if (is_rect(t)) {
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t->gl_name);
        return;
    }
    cache_texture_2d(true);
    cache_bind(t->gl_name);
}

void unbind_texture(const TEXTURE* t)
{
    if (is_rect(t)) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        return;
    }
    cache_texture_2d(false);
    cache_bind(0);
}

void set_shader_switches(int32_t n)
{
    if (n >= 2) {
        shader_params[4] = shader_params[5] = shader_params[6] = shader_params[7] = 0;
        shader_params[8] = n;
    } else if (n == 1) {
        shader_params[8] = 1;
        shader_params[7] = 1;
    } else {
        shader_params[8] = 0;
    }
}

// Gets the shader for a record that draws n textures. Shader 0 is replaced by the default in the
// record itself. The default is bound again when n changes, as its switches depend on n: two
// records with one texture each bind once, and a third without texture binds again.
void select_shader(SprArgs* r, int32_t n)
{
    begin_event("bind_shader");
    if (r->shader == 0) {
        r->shader = kDefaultShader;
        if (g_cache.shader != kDefaultShader || g_cache.texture_count != n) {
            set_shader_switches(n);
            bind_shader(kDefaultShader);
            g_cache.shader = kDefaultShader;
            g_cache.texture_count = n;
            ktgl_program_flush();
        }
    } else if (r->shader != g_cache.shader) {
        bind_shader(r->shader);
        g_cache.shader = r->shader;
        g_cache.texture_count = -1;
        ktgl_program_flush();
    }
    end_event();
}

void draw_single(const SprArgs* r, const SprArgs::TexCoord& entry)
{
    begin_event("single");
    cache_unit(0);
    bind_texture(entry.texture);
    if (r->vertices) {
        glEnableClientState(GL_COLOR_ARRAY);
        // These quads come with coordinates that put has already converted, so entry.uv is not
        // used. The stride steps over whole Quad entries, whose fields lie interleaved.
        const SprArgs::Quad* v = r->vertices;
        glVertexPointer(3, GL_FLOAT, sizeof(SprArgs::Quad), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(SprArgs::Quad), &v->u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SprArgs::Quad), v->color);
        glDrawArrays(GL_QUADS, 0, int32_t(r->vertex_count));
        // The pointers now lead into the record's quads; the next draw expects the scratch arrays.
        // The current colour is undefined after a draw with a colour array, which is why each
        // drawObject sets its own first.
        scratch_pointers();
        glDisableClientState(GL_COLOR_ARRAY);
    } else {
        std::memcpy(g_coords, entry.uv, sizeof(g_coords));
        glDrawArrays(GL_QUADS, 0, 4);
    }
    unbind_texture(entry.texture);
    end_event();
}

// Draws one quad with n textures, entry i on unit i, each with its own coordinates over the shared
// g_corners. A record's own vertices play no part on this path.
void draw_multi(const SprArgs::TexCoord* entries, int32_t n)
{
    static const float kBorder[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    begin_event("multi");
    for (int32_t i = 0; i < n; ++i) {
        cache_unit(uint32_t(i));
        bind_texture(entries[i].texture);
        if (is_rect(entries[i].texture)) continue;
        // A linked texture may cover just part of the quad, so coordinates can leave 0 to 1; the
        // border makes it transparent black there. Wrap mode and border belong to the texture
        // object and stay set after the draw, while the environment mode is put back below.
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kBorder);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_BORDER));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_BORDER));
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, float(GL_COMBINE));
        glTexEnvf(GL_TEXTURE_ENV, GL_COMBINE_RGB, float(GL_REPLACE));
        glTexEnvf(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, float(GL_MODULATE));
    }
    begin_event("glBegin()");
    for (int32_t i = 0; i < n; ++i) {
        glClientActiveTexture(GL_TEXTURE0 + uint32_t(i));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 8, entries[i].uv);
    }
    glVertexPointer(3, GL_FLOAT, 12, g_corners);
    glDrawArrays(GL_QUADS, 0, 4);
    for (int32_t i = 0; i < n; ++i) {
        glClientActiveTexture(GL_TEXTURE0 + uint32_t(i));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // The loop above also switched off the coordinate array of unit 0. It is selected and enabled
    // again before scratch_pointers, which would otherwise set the pointer of the last unit.
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    scratch_pointers();
    end_event();
    for (int32_t i = 0; i < n; ++i) {
        cache_unit(uint32_t(i));
        unbind_texture(entries[i].texture);
        if (!is_rect(entries[i].texture)) glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, float(GL_MODULATE));
    }
    end_event();
}

// Draws a line strip of scratch corners a and b.
void draw_line(const float* a, const float* b)
{
    // Overwrites scratch corners 0 and 1, so g_corners no longer holds the record's quad
    // afterwards; callers pass copies or pool vertices.
    std::memcpy(g_corners[0], a, sizeof(g_corners[0]));
    std::memcpy(g_corners[1], b, sizeof(g_corners[1]));
    glDrawArrays(GL_LINES, 0, 2);
}

// Draws by the record's kind in the colour set by apply_color: a line along the diagonal from
// corner 0 to corner 2, a filled quad, its frame, or a list of lines. Other kinds draw nothing.
// Coordinate arrays are off meanwhile, as nothing is sampled.
void draw_untextured(const SprArgs* r)
{
    begin_event("no tex");
    cache_texture_2d(false);
    switch (r->kind) {
    case SPR_KIND_LINE: {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        const float a[3] = {g_corners[0][0], g_corners[0][1], g_corners[0][2]};
        const float b[3] = {g_corners[2][0], g_corners[2][1], g_corners[2][2]};
        draw_line(a, b);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    }
    case SPR_KIND_QUAD:
    case SPR_KIND_FRAME:
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 12, g_corners);
        glDrawArrays(r->kind == SPR_KIND_QUAD ? GL_QUADS : GL_LINE_LOOP, 0, 4);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 12, g_corners);
        break;
    case SPR_KIND_LINES:
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (r->vertices) {
            // Each pair of vertices is one line, and an odd last vertex is dropped: 5 vertices
            // give 2 lines. draw_line copies 12 bytes from &x, so x, y and z must stay adjacent in
            // Quad. The colours of the vertices are not used.
            for (uint64_t k = 0; k < r->vertex_count / 2; ++k)
                draw_line(&r->vertices[2 * k].x, &r->vertices[2 * k + 1].x);
        } else {
            const float a[3] = {g_corners[0][0], g_corners[0][1], g_corners[0][2]};
            const float b[3] = {g_corners[2][0], g_corners[2][1], g_corners[2][2]};
            draw_line(a, b);
        }
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        break;
    default:
        break;
    }
    cache_texture_2d(true);
    end_event();
}

// Draws over the record just drawn, in opaque white and with the shader that is still bound,
// around g_corners as the draw left them.
void draw_outline()
{
    cache_unit(0);
    cache_texture_2d(false);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, g_corners);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, g_corners);
    cache_texture_2d(true);
}

void convert_xy(float* xy, int32_t to, int32_t from) { screen_mode_convert_pos(xy, to, xy, from); }

}  // namespace

// ---- the vertex pool ----

uint64_t spr_vertex_pool_used() { return g_pool_used; }

// In the sanitizer build only the entries taken since the last reset are live.
SprArgs::Quad* spr_vertex_pool_take(uint64_t count)
{
    // Written as a subtraction so that a huge count cannot wrap round; g_pool_used never exceeds
    // the pool size. With 10 entries left, a request for 11 gets null and takes nothing.
    if (count > kSprVertexPoolSize - g_pool_used) return nullptr;
    SprArgs::Quad* first = g_pool + g_pool_used;
    g_pool_used += count;
    qel::sl::region_unpoison(first, count * sizeof(SprArgs::Quad));
    return first;
}

void spr_vertex_pool_reset()
{
    g_pool_used = 0;
    qel::sl::region_poison(g_pool, sizeof g_pool);
}

void static_objects_sprite() { spr_vertex_pool_reset(); }

// ---- records ----

void SprArgs::reset() { *this = SprArgs{}; }

// The first size wins: state bit 0 blocks later calls. A caller that sets a size before put
// therefore keeps it when put offers the sprite's own. Without the bit drawObject collapses all
// corners to zero.
void SprArgs::set_size(float width, float height)
{
    if (state & 1u) return;
    size[0] = width;
    size[1] = height;
    size[2] = 0.0f;
    state |= 1u;
}

// As with set_size the first call wins, here through state bit 1. The rectangle is in texels from
// the top left; a record without it is drawn untextured even if it has a texture.
void SprArgs::set_tex_rect(float x, float y, float width, float height)
{
    if (state & 2u) return;
    tex_rect[0] = x;
    tex_rect[1] = y;
    tex_rect[2] = width;
    tex_rect[3] = height;
    state |= 2u;
}

// Appends other, with whatever is chained behind it, and does nothing if it is already in the
// chain. The linked kind stops drawObject from drawing it by itself; it then shows as an extra
// texture of the first record. Chains must not lead back to themselves, because the walks over
// them end at a null next.
void SprArgs::link(SprArgs* other)
{
    if (!other || other == this) return;
    SprArgs* last = this;
    while (last->next) {
        if (last->next == other) return;
        last = last->next;
    }
    last->next = other;
    other->kind = SPR_KIND_LINKED;
}

// Copies the quads into the pool with position and scale already applied, then resets both so that
// they do not count twice. Set position and scale before this call; rotation, skew and anchor do
// not reach the vertices. With null quads or a full pool the record stays unchanged.
void SprArgs::set_vertices(const Quad* quads, uint64_t count)
{
    if (!quads) return;
    Quad* to = spr_vertex_pool_take(count);
    if (!to) return;
    Matrix4f m;
    m.set_identity();
    m.translate(position[0], position[1], position[2]);
    m.scale(scale[0], scale[1], scale[2]);
    for (uint64_t i = 0; i < count; ++i) {
        to[i] = quads[i];
        prj::vecmath::Point3<float> p(quads[i].x, quads[i].y, quads[i].z);
        m.transform_point(p, p);
        to[i].x = p.x;
        to[i].y = p.y;
        to[i].z = p.z;
    }
    vertices = to;
    vertex_count = count;
    position[0] = position[1] = position[2] = 0.0f;
    scale[0] = scale[1] = scale[2] = 1.0f;
}

void SprArgs::apply_color() const
{
    // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF4020 gives red
    // 0xFF, green 0x40, blue 0x20 and alpha 0x80.
    glColor4ub(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24));
}

void spr_blend_factors(int32_t blend_mode, uint32_t out[4])
{
    // A mode outside 0 to 4, such as -1 or 5, falls back to row 0, ordinary alpha blending.
    const int32_t mode = blend_mode >= 0 && blend_mode <= 4 ? blend_mode : 0;
    std::memcpy(out, kBlendTable[mode], sizeof(kBlendTable[mode]));
}

// Converts a whole chain from the resolutions its records were written for to the current screen
// mode. It multiplies in place, so a second pass over the same record would scale it again: a
// record is meant to be drawn once.
void SprArgs::correctResolution(SprArgs* r)
{
    begin_event("correctResolution()");
    const int32_t game = *get_screen_mode_id();
    for (SprArgs* p = r; p; p = p->next) {
        if (p->resolution_mode != kNoResolution) {
            convert_xy(p->position, game, p->resolution_mode);
            float s[2];
            screen_mode_scale(s, game, p->resolution_mode);
            // Depth has no screen axis of its own and follows the vertical factor; element 11 of
            // the matrix is scaled by the same amount.
            p->position[2] *= s[1];
            p->matrix.m[2 * 4 + 3] *= s[1];
            for (uint64_t i = 0; p->vertices && i < p->vertex_count; ++i)
                convert_xy(&p->vertices[i].x, game, p->resolution_mode);
        }
        if (p->size_resolution_mode != kNoResolution) {
            float s[2];
            screen_mode_scale(s, game, p->size_resolution_mode);
            // The factor goes into scale and not into size, so anchors, skew and texture
            // coordinates in calcVertex and calcTexture keep working in the sprite's own pixels.
            p->scale[0] *= s[0];
            p->scale[1] *= s[1];
        }
    }
    end_event();
}

// Builds the four corners from size, position, scale and, unless SPR_NO_TRANSFORM is set, anchor,
// flips, skew and rotation, then combines them with the record's matrix. The anchor and flips are
// written back to the record, so a second call would undo a flip. The optional matrix output lets
// calcTexture map points back into the sprite.
void SprArgs::calcVertex(SprArgs* r, float corners[4][3], Matrix4f* matrix)
{
    begin_event("calcVertex()");
    const float w = r->size[0];
    const float h = r->size[1];
    float c[4][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, h, 0.0f}, {w, h, 0.0f}, {w, 0.0f, 0.0f}};
    Matrix4f m;
    m.set_identity();
    if (r->flags & SPR_NO_TRANSFORM) {
        begin_event("NO TRANSFORM");
        m.translate(r->position[0], r->position[1], r->position[2]);
        m.scale(r->scale[0], r->scale[1], r->scale[2]);
    } else {
        begin_event("TRANSFORM");
        struct Anchor {
            uint32_t bit;
            float x, y;
        };
        const Anchor anchors[] = {
            {SPR_ANCHOR_TL, 0.0f, 0.0f},         {SPR_ANCHOR_ML, 0.0f, h * 0.5f},     {SPR_ANCHOR_BL, 0.0f, h},
            {SPR_ANCHOR_TC, w * 0.5f, 0.0f},     {SPR_ANCHOR_C, w * 0.5f, h * 0.5f},  {SPR_ANCHOR_BC, w * 0.5f, h},
            {SPR_ANCHOR_TR, w, 0.0f},            {SPR_ANCHOR_MR, w, h * 0.5f},        {SPR_ANCHOR_BR, w, h},
        };
        // If several anchor bits are set, the last match in the table wins; with none set the
        // record's own anchor stays.
        for (const Anchor& a : anchors) {
            if (!(r->flags & a.bit)) continue;
            r->anchor[0] = a.x;
            r->anchor[1] = a.y;
            r->anchor[2] = 0.0f;
        }
        // A negative scale mirrors the sprite about its anchor. Turning the angle round as well
        // gives the mirror image of the rotated sprite; with both flips the angle is negated twice
        // and ends as it began.
        if (r->flags & SPR_FLIP_X) {
            r->scale[0] = -r->scale[0];
            r->rotation[2] = -r->rotation[2];
        }
        if (r->flags & SPR_FLIP_Y) {
            r->scale[1] = -r->scale[1];
            r->rotation[2] = -r->rotation[2];
        }
        // Shears about the middle of the height, so the centre stays put: with h = 100 and a
        // tangent of 0.1, d is 5, and the top edge moves by +5 and the bottom edge by -5.
        if (std::fabs(r->skew[0]) > kTiny) {
            const float d = std::tan(r->skew[0]) * h * 0.5f;
            c[0][0] += d;
            c[3][0] += d;
            c[1][0] -= d;
            c[2][0] -= d;
        }
        if (std::fabs(r->skew[1]) > kTiny) {
            const float e = std::tan(r->skew[1]) * w * 0.5f;
            c[0][1] -= e;
            c[1][1] -= e;
            c[2][1] += e;
            c[3][1] += e;
        }
        m.translate(r->position[0], r->position[1], r->position[2]);
        if (std::fabs(r->rotation[0]) > kTiny) m.rotate_x(r->rotation[0]);
        if (std::fabs(r->rotation[1]) > kTiny) m.rotate_y(r->rotation[1]);
        if (std::fabs(r->rotation[2]) > kTiny) m.rotate_z(r->rotation[2]);
        m.scale(r->scale[0], r->scale[1], r->scale[2]);
        m.translate(-r->anchor[0], -r->anchor[1], -r->anchor[2]);
    }
    end_event();
    Matrix4f placed;
    placed.mul(m, r->matrix);
    for (int32_t i = 0; i < 4; ++i) {
        prj::vecmath::Point3<float> p(c[i][0], c[i][1], c[i][2]);
        placed.transform_point(p, p);
        corners[i][0] = p.x;
        corners[i][1] = p.y;
        corners[i][2] = p.z;
    }
    if (matrix) *matrix = placed;
    end_event();
}

// Fills one entry per texture of the chain and returns their number. Entry 0 spans the record's
// own rectangle. The first record's corners are carried back through each linked record's inverted
// placement, which tells where they fall in that sprite's pixels.
int32_t SprArgs::calcTexture(SprArgs* r, TexCoord* out, const float corners[4][3])
{
    begin_event("calcTexture()");
    SprArgs* records[kMaxChain] = {r};
    int32_t n = 1;
    const float tw = r->tex_rect[2];
    const float th = r->tex_rect[3];
    const float own[4][2] = {{0.0f, 0.0f}, {0.0f, th}, {tw, th}, {tw, 0.0f}};
    std::memcpy(out[0].uv, own, sizeof(own));
    // A chain draws at most four textures; a linked record without a texture has none to add.
    for (SprArgs* p = r->next; p && n < kMaxChain; p = p->next) {
        if (!p->texture) continue;
        float its[4][3];
        Matrix4f m;
        calcVertex(p, its, &m);
        // For example, with a first quad from x = 0 to 100 and an unscaled linked sprite at x =
        // 20, its coordinates run from -20 to 80: it appears at its own place, cut off at the
        // first quad's edges.
        m.invert();
        for (int32_t i = 0; i < 4; ++i) {
            prj::vecmath::Point3<float> q(corners[i][0], corners[i][1], corners[i][2]);
            m.transform_point(q, q);
            out[n].uv[i][0] = q.x;
            out[n].uv[i][1] = q.y;
        }
        records[n++] = p;
    }
    // The first texture's target decides the units for the whole chain.
    const bool rect = is_rect(r->texture);
    for (int32_t k = 0; k < n; ++k) {
        const SprArgs* p = records[k];
        const TEXTURE* t = p->texture;
        out[k].texture = p->texture;
        out[k].flags = p->flags;
        const float width = t->width > 0 ? float(t->width) : 1.0f;
        const float height = t->height > 0 ? float(t->height) : 1.0f;
        const float su = rect ? 1.0f : 1.0f / width;
        const float sv = rect ? 1.0f : 1.0f / height;
        for (int32_t i = 0; i < 4; ++i) {
            const float x = out[k].uv[i][0];
            const float y = out[k].uv[i][1];
            out[k].uv[i][0] = (p->tex_rect[0] + x) * su;
            // Sprite rectangles count down from the top, GL coordinates up from the bottom. With a
            // height of 128, a rectangle at y = 32 and a corner at y = 0, v is (128 - 32) / 128 =
            // 0.75; a rectangle texture keeps 96.
            out[k].uv[i][1] = (float(t->height) - (p->tex_rect[1] + y)) * sv;
        }
    }
    end_event();
    return n;
}

// Draws one record with its chain. The order matters: the resolution is corrected before the
// corners are computed from position and scale, and calcTexture needs those corners. The number of
// textures then picks both the shader switches and the draw path. Colour, blending and shader come
// from the first record alone.
void SprArgs::drawObject(SprArgs* r)
{
    if (r->kind == SPR_KIND_LINKED) return;
    begin_event("SprArgs::drawObject()");
    begin_event("correct");
    r->apply_color();
    correctResolution(r);
    end_event();
    if (r->state & 1u) {
        calcVertex(r, g_corners, nullptr);
    } else {
        std::memset(g_corners, 0, sizeof(g_corners));
    }
    TexCoord entries[kMaxChain];
    const int32_t n = (r->state & 2u) && r->texture ? calcTexture(r, entries, g_corners) : 0;

    if (r->flags & SPR_NO_BLEND) {
        if (g_cache.blend) {
            glDisable(GL_BLEND);
            g_cache.blend = false;
        }
    } else {
        if (!g_cache.blend) {
            glEnable(GL_BLEND);
            g_cache.blend = true;
        }
        uint32_t f[4];
        spr_blend_factors(r->blend_mode, f);
        cache_factors(f);
    }
    select_shader(r, n);

    if (n == 1) {
        draw_single(r, entries[0]);
    } else if (n > 1) {
        draw_multi(entries, n);
    } else {
        draw_untextured(r);
    }
    if (r->flags & SPR_OUTLINE) draw_outline();
    ktgl_program_post_draw();
    end_event();
}

void SprArgs::drawGlutFont(SprArgs* r)
{
    begin_event("SprArgs::drawGlutFont()");
    r->apply_color();
    if (g_cache.texture_2d[g_cache.active_unit]) cache_texture_2d(false);
    cache_texture_2d(true);
    end_event();
}

// Draws one quad with the textures the caller has already bound to units 0 to count - 1;
// coordinates must hold count sets. It bypasses the cache and leaves 2D texturing off on all
// units, so it belongs outside a sprite_gl_begin and sprite_gl_end pair.
void spr_draw_multi_texture(const float corners[4][3], const float coordinates[][4][2], int32_t count)
{
    if (count < 0) count = 0;
    if (count > kUnits) count = kUnits;
    ktgl_program_flush();
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int32_t i = 0; i < kUnits; ++i) {
        glActiveTexture(GL_TEXTURE0 + uint32_t(i));
        if (i < count) {
            glEnable(GL_TEXTURE_2D);
            glClientActiveTexture(GL_TEXTURE0 + uint32_t(i));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 8, coordinates[i]);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }
    glVertexPointer(3, GL_FLOAT, 12, corners);
    glDrawArrays(GL_QUADS, 0, 4);
    for (int32_t i = 0; i < kUnits; ++i) {
        glActiveTexture(GL_TEXTURE0 + uint32_t(i));
        glDisable(GL_TEXTURE_2D);
        if (i < count) {
            glClientActiveTexture(GL_TEXTURE0 + uint32_t(i));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_VERTEX_ARRAY);
    ktgl_program_post_draw();
}

// Brings GL and the cache to one known state, with direct calls because cached ones could be
// skipped. Units above 0 are merely recorded as off and unbound, so the caller must hand them over
// that way. Each call needs its sprite_gl_end, which pops the matrix and client state pushed here.
void sprite_gl_begin()
{
    g_cache.shader = kNoShader;
    g_cache.active_unit = 0;
    g_cache.blend = false;
    std::memcpy(g_cache.factors, kBlendReset, sizeof(kBlendReset));
    g_cache.texture_count = -1;
    for (int32_t i = 0; i < kUnits; ++i) {
        g_cache.texture_2d[i] = false;
        g_cache.bound[i] = 0;
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendFuncSeparate(kBlendReset[0], kBlendReset[1], kBlendReset[2], kBlendReset[3]);
    cache_texture_2d(true);

    glPushMatrix();
    glLoadIdentity();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    scratch_pointers();
}

// The matrix is popped from the current stack, so the matrix mode must be the one sprite_gl_begin
// was called in.
void sprite_gl_end()
{
    glPopClientAttrib();
    cache_unit(0);
    cache_texture_2d(false);
    cache_factors(kBlendReset);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    unbind_shader();
    glPopMatrix();
}

// ---- the manager's draw side ----

SprMgr::SprMgr()
    : aspect_(0.0f), viewport_mode_(0), viewport_{0.0f, 0.0f, 0.0f, 0.0f}, default_layer_(0),
      layer1_mode_(kNoResolution)
{
}

SprMgr::~SprMgr() { release_all(); }

// Copies a record into the store and queues it by layer and priority. Null means nothing was
// stored: layer or priority out of range, the id's set not ready, or no such entry. The pointer
// stays good until clear, since the store grows by blocks that do not move.
SprArgs* SprMgr::put(const SprArgs& args)
{
    const int32_t layer = (args.layer == -1 ? default_layer_ : args.layer) + args.layer_offset;
    if (layer < 0 || layer >= kSprLayerCount || args.priority < 0 || args.priority >= kSprPriorityCount)
        return nullptr;
    TEXTURE* texture = args.texture;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mode = args.size_resolution_mode;
    if (args.id != -1) {
        SPRSET* set = ready_set_of(args.id);
        if (!set) return nullptr;
        // An id holds the class in its top 4 bits, the set index in the next 12 and the number in
        // the low 16: 0x10050003 is texture 3 of set 5, and class 0 is a sprite.
        const uint32_t id_class = uint32_t(args.id) >> 28;
        const int32_t number = args.id & 0xFFFF;
        if (id_class == 1) {
            if (number >= set->header->texture_count) return nullptr;
            texture = set->texture(number);
            mode = 9;
        } else if (id_class == 0) {
            const SprInfo* info = set->sprite_info(number);
            if (!info || info->texture < 0 || info->texture >= set->header->texture_count) return nullptr;
            texture = set->texture(info->texture);
            rect[0] = std::trunc(info->x);
            rect[1] = std::trunc(info->y);
            rect[2] = std::trunc(info->width);
            rect[3] = std::trunc(info->height);
            mode = set->sprite_attr(number)->resolution_mode;
        } else {
            return nullptr;
        }
        if (id_class == 1 && texture) {
            rect[2] = float(texture->width);
            rect[3] = float(texture->height);
        }
    }
    const size_t block = stored_count_ / kStoreBlock;
    // The count grows by one at a time, so the block needed is at most one past the end. Blocks
    // outlive clear and are filled again from the first.
    if (block == store_.size()) store_.push_back(std::make_unique<SprArgs[]>(kStoreBlock));
    SprArgs* s = &store_[block][stored_count_ % kStoreBlock];
    *s = args;
    ++stored_count_;
    lists_[layer * kSprPriorityCount + args.priority].push_back(s);
    // One bit per priority marks a list that may hold records; flush and clear visit just the
    // marked lists, so the bit must go with the push.
    used_[layer] |= 1u << args.priority;
    if (args.id == -1) {
        if (s->texture) {
            s->set_size(float(s->texture->width), float(s->texture->height));
            s->set_tex_rect(0.0f, 0.0f, float(s->texture->width), float(s->texture->height));
        }
    } else {
        s->texture = texture;
        s->set_size(rect[2], rect[3]);
        s->set_tex_rect(rect[0], rect[1], rect[2], rect[3]);
        if (s->size_resolution_mode != kNoResolution) s->size_resolution_mode = mode;
    }
    if (s->texture && s->vertices) {
        const float w = s->texture->width > 0 ? float(s->texture->width) : 1.0f;
        const float h = float(s->texture->height);
        const bool rect_texture = is_rect(s->texture);
        // Turns the quads' texel coordinates into GL's, in place, so the same pool quads must not
        // go through here twice. At height 128, v = 32 becomes 96 for a rectangle texture and 0.75
        // for a 2D one.
        for (uint64_t i = 0; i < s->vertex_count; ++i) {
            SprArgs::Quad& q = s->vertices[i];
            if (rect_texture) {
                q.v = h - q.v;
            } else {
                q.u = q.u / w;
                q.v = (h - q.v) / (h > 0.0f ? h : 1.0f);
            }
        }
    }
    return s;
}

// Ends the life of all pointers that put returned and of the pool's quads. flush empties lists but
// frees neither, so without this call store and pool keep filling up.
void SprMgr::clear()
{
    for (int32_t layer = 0; layer < kSprLayerCount; ++layer) {
        for (uint32_t bits = used_[layer]; bits != 0; bits &= bits - 1)
            lists_[layer * kSprPriorityCount + std::countr_zero(bits)].clear();
        used_[layer] = 0;
    }
    stored_count_ = 0;
    spr_vertex_pool_reset();
}

// Draws and empties one layer. Layer 1 keeps the caller's projection and viewport; the others get
// a camera under which one unit at depth 0 is one pixel of the screen mode. That projection stays
// loaded afterwards, since just the viewport is saved.
void SprMgr::flush(int32_t layer)
{
    if (layer < 0 || layer >= kSprLayerCount) return;
    begin_event("SprMgr::flush()");
    sprite_gl_begin();
    glPushAttrib(GL_VIEWPORT_BIT);
    const ScreenMode* game = get_screen_mode();
    if (layer != 1) {
        const double w = double(game->width);
        const double h = double(game->height);
        const double d = double(camera_get_screen_distance());
        // Half the near plane's height, chosen so that the view is exactly h high at distance d: h
        // = 720 and d = 1000 give 0.072 at 0.2, which grows to 360 at 1000. The aspect ratio comes
        // from init, which must have run.
        const double hh = (h * 0.5) * kSpriteNear / d;
        const double hw = hh * double(aspect_);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom and top are swapped so that y grows downwards, as sprite positions do.
        glFrustum(-hw, hw, hh, -hh, kSpriteNear, kSpriteFar);
        gluLookAt(w * 0.5, h * 0.5, d, w * 0.5, h * 0.5, 0.0, 0.0, 1.0, 0.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    int32_t* game_mode = get_screen_mode_id();
    float p0[2] = {viewport_[0], viewport_[1]};
    float p1[2] = {viewport_[0] + viewport_[2], viewport_[1] + viewport_[3]};
    convert_xy(p0, *game_mode, viewport_mode_);
    convert_xy(p1, *game_mode, viewport_mode_);
    const int32_t saved_mode = *game_mode;
    if (layer != 1) {
        // Both corners were converted, and the size is their difference, so an offset added by the
        // conversion does not end up in the width or height.
        glViewport(int32_t(p0[0]), int32_t(p0[1]), int32_t(p1[0] - p0[0]), int32_t(p1[1] - p0[1]));
    } else if (layer1_mode_ != kNoResolution) {
        *game_mode = layer1_mode_;
    }
    // The lists in priority order; the bits are read again after each list.
    for (int32_t priority = 0; priority < kSprPriorityCount; ++priority) {
        const uint32_t ahead = used_[layer] >> priority;
        if (ahead == 0) break;
        // Jumps over empty lists: with bits 2 and 5 set, the loop goes from 0 to 2, steps to 3,
        // and jumps on to 5.
        priority += std::countr_zero(ahead);
        std::vector<SprArgs*>& records = lists_[layer * kSprPriorityCount + priority];
        for (SprArgs* r : records) SprArgs::drawObject(r);
        records.clear();
        used_[layer] &= ~(1u << priority);
    }
    *game_mode = saved_mode;
    glPopAttrib();
    sprite_gl_end();
    end_event();
}

// The rectangle is stored in the units of the given mode and converted at each flush, so a change
// of screen mode in between is followed.
void SprMgr::set_viewport(int32_t mode, float x, float y, float width, float height)
{
    viewport_mode_ = mode;
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
}

// Bad indexes get a shared empty list, so the reference is valid in any case. flush and clear
// empty the real lists behind it.
const std::vector<SprArgs*>& SprMgr::list(int32_t layer, int32_t priority) const
{
    static const std::vector<SprArgs*> none;
    if (layer < 0 || layer >= kSprLayerCount || priority < 0 || priority >= kSprPriorityCount) return none;
    return lists_[layer * kSprPriorityCount + priority];
}

// Has to run before flush, which empties the lists. A record without an id (-1) prints sprite id
// -1, and its set is looked up under index 0xFFF.
void SprMgr::dump_lists(int32_t layer, int32_t offset)
{
    const int32_t l = layer + offset;
    if (l < 0 || l >= kSprLayerCount) return;
    const SprDb* db = get_spr_db();
    for (int32_t priority = 0; priority < kSprPriorityCount; ++priority) {
        for (const SprArgs* r : lists_[l * kSprPriorityCount + priority]) {
            const int32_t set_index = (r->id >> 16) & 0xFFF;
            const int32_t set_id = db ? db->get_set_by_index(set_index).id : -1;
            int32_t sprite_id = -1;
            if (db && r->id != -1) {
                const bool texture = (uint32_t(r->id) >> 28) == 1;
                const SprDb::Set& set = db->get_set_by_index(set_index);
                sprite_id = texture ? db->get_texture_entry(set.id, r->id & 0xFFFF).id
                                    : db->get_sprite_by_key(set.id, r->id & 0xFFFF).id;
            }
            prj::print("PRIO:%2d  ID:0x%08x  SETUID:%4d  SPRUID:%4d\n", priority, uint32_t(r->id), set_id, sprite_id);
        }
    }
}

SprMgr* get_spr_mgr() { return g_mgr; }

// A repeated call keeps the existing manager with its sets and queued records.
void spr_mgr_create()
{
    if (!g_mgr) g_mgr = new SprMgr;
}

// Deleting the manager releases all its sets; the pointer is cleared so that spr_mgr_create can
// make a new one.
void spr_mgr_destroy()
{
    delete g_mgr;
    g_mgr = nullptr;
}
