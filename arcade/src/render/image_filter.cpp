// The GPU image filters: one quad over the destination level per filter, with a fragment
// program of the eight built-in filter programs (or the RIPPLE shader, or the caller's program).
#include "arcade/src/render/image_filter.h"

#include <cstring>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/image_filter_programs.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/render_texture.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"

namespace {

// Runs the filters as bracketed passes: imgf_begin saves GL state and texture level ranges in
// g_pass, the filter binds a program and textures and draws one quad, and imgf_end restores what
// was saved. Taps are made by shifting the quad's texture coordinates, one set per tap. The plain
// functions draw into whatever target is bound, while the _rt forms bind a RenderTexture level
// around them. Passes can't nest, as g_pass holds only one, and imgf_create_programs must run
// before a built-in program is used. imgf_copy stands apart and moves texels through system
// memory.
struct PassTexture {
    uint32_t name;
    int32_t width, height;
    int32_t base_level, max_level;
};

// What imgf_end needs to undo a pass, and where the filters get the level sizes they scale by. An
// entry with name 0 is unused and is skipped on restore.
struct FilterPass {
    PassTexture textures[3];  // destination, source, second source
    int32_t count;
};

// Number of imgf_create_programs calls not yet matched by a release. The program names are valid
// only while it is above 0.
int32_t g_program_refs = 0;
uint32_t g_programs[kImgfProgramCount] = {};
uint32_t g_tone_program = 0;
FilterPass g_pass = {};
// When set, it replaces spr_draw_multi_texture for every quad drawn here.
ImgfQuadDraw g_quad_draw = nullptr;

// Tap offsets by kind, in source texels before the caller's scale. Kinds 0 to 2 fill four entries
// and leave the rest zero; kind 3 fills all eight.
const float kBoxOffsets[4][8][2] = {
    {{1, 0}, {0, 1}, {-1, 0}, {0, -1}},
    {{0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}},
    {{0.5f, -1.5f}, {-1.5f, 0.5f}, {1.5f, -0.5f}, {-0.5f, 1.5f}},
    {{3.5f, -3.5f}, {-1.5f, -3.5f}, {1.5f, -1.5f}, {-3.5f, -1.5f}, {3.5f, 1.5f}, {-1.5f, 1.5f}, {1.5f, 3.5f},
     {-3.5f, 3.5f}},
};
// The centre first, then one step to each side in u and in v.
const float kRippleOffsets[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// The pass entries: 0 the destination, 1 the source, 2 the second source.
const PassTexture& dst_of() { return g_pass.textures[0]; }
const PassTexture& src_of() { return g_pass.textures[1]; }

// Draws the destination rectangle in pixels with count sets of texture coordinates. Each set lists
// its corners in the same order as corners: (0, h), (0, 0), (w, 0), (w, h). It relies on the
// projection and size set up by begin_pass.
void draw_quad(const float coords[][4][2], int32_t count)
{
    const float w = float(dst_of().width), h = float(dst_of().height);
    const float corners[4][3] = {{0, h, 0}, {0, 0, 0}, {w, 0, 0}, {w, h, 0}};
    if (g_quad_draw)
        g_quad_draw(corners, coords, count);
    else
        spr_draw_multi_texture(corners, coords, count);
}

// Texture coordinates of the quad corners (0, h), (0, 0), (w, 0), (w, h) under the flip rule,
// shifted by (dx, dy).
void corner_coords(float out[4][2], bool flipped, float dx, float dy)
{
    static const float kFlipped[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    static const float kPlain[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The two tables differ only in v: with flipped the top edge y = h reads v = 1, without it v =
    // 0.
    const float(*c)[2] = flipped ? kFlipped : kPlain;
    for (int i = 0; i < 4; ++i) {
        out[i][0] = c[i][0] + dx;
        out[i][1] = c[i][1] + dy;
    }
}

// Binds directly in GL and then records the name in the state cache, if there is one; otherwise
// the cache would go on naming the program bound before. Local parameters go to the bound program,
// so filters set them after this call.
void bind_filter_program(int32_t index)
{
    const uint32_t id = g_programs[index];
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, id);
    if (GLStateCache* cache = get_gl_state_cache()) cache->fragment_program_binding = id;
}

// Leaves unit 0 active whichever unit was bound, so later texture calls act on unit 0. A name of 0
// clears the unit.
void bind_unit(uint32_t unit, uint32_t name)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    glActiveTexture(GL_TEXTURE0);
}

// Box filter taps of a kind: the count, or 0 for a kind without a row (then the centre tap).
int32_t box_taps(int32_t kind) { return kind >= 0 && kind <= 2 ? 4 : kind == 3 ? 8 : 0; }

// Fills n coordinate sets, each shifted by its tap offset x scale / source size. With scale 1 and
// a source 256 wide, an offset of 1 moves u by 1/256. For a kind that has a row, n must not exceed
// box_taps(kind).
void box_coords(float coords[8][4][2], int32_t kind, int32_t n, bool flipped, const float scale[2])
{
    // A source of unknown size gets no shift instead of a division by zero.
    const float sx = src_of().width > 0 ? scale[0] / float(src_of().width) : 0.0f;
    const float sy = src_of().height > 0 ? scale[1] / float(src_of().height) : 0.0f;
    for (int32_t t = 0; t < n; ++t) {
        // A kind without a row must not index the table, so its taps all read the centre.
        const float ox = box_taps(kind) ? kBoxOffsets[kind][t][0] : 0.0f;
        const float oy = box_taps(kind) ? kBoxOffsets[kind][t][1] : 0.0f;
        corner_coords(coords[t], flipped, ox * sx, oy * sy);
    }
}

// Gives 0 for a missing colour texture, which the plain filters then refuse as an invalid
// parameter.
uint32_t color_name(const RenderTexture* rt) { return rt && rt->color_texture ? rt->color_texture->gl_name : 0; }

}  // namespace

void imgf_set_quad_draw(ImgfQuadDraw draw) { g_quad_draw = draw; }

// Puts the file's state back to its initial values without any GL call, so program names still
// held are forgotten, not deleted.
void static_objects_image_filter()
{
    g_program_refs = 0;
    std::memset(g_programs, 0, sizeof g_programs);
    g_tone_program = 0;
    g_pass = {};
    g_quad_draw = nullptr;
}

// ---- programs ----

void imgf_create_programs()
{
    // Only the first user builds the programs; later calls just add a reference, and each needs
    // its own release.
    if (g_program_refs > 0) {
        ++g_program_refs;
        return;
    }
    glGenProgramsARB(kImgfProgramCount, g_programs);
    for (int32_t i = 0; i < kImgfProgramCount; ++i) {
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, g_programs[i]);
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, kImgfProgramImages[i].size, kImgfProgramImages[i].data);
    }
    glGenProgramsARB(1, &g_tone_program);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, g_tone_program);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, kImgfColorToneProgramImage.size, kImgfColorToneProgramImage.data);
    g_program_refs = 1;
}

void imgf_release_programs()
{
    // A release without a matching create does nothing, so the count can't go below 0.
    if (g_program_refs == 0) return;
    if (g_program_refs > 1) {
        --g_program_refs;
        return;
    }
    glDeleteProgramsARB(kImgfProgramCount, g_programs);
    glDeleteProgramsARB(1, &g_tone_program);
    g_program_refs = 0;
    std::memset(g_programs, 0, sizeof g_programs);
    g_tone_program = 0;
}

int32_t imgf_get_program_refs() { return g_program_refs; }
// Gives 0, which is no program, for an index out of range and while the programs are not created.
uint32_t imgf_get_program(int32_t i) { return i >= 0 && i < kImgfProgramCount ? g_programs[i] : 0; }

// ---- the pass ----

namespace {

// The pass over the destination's level, or over width x height of the bound target when the
// destination is not a 2D texture the pass can read (width above 0).
void begin_pass(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, uint32_t src2, int32_t src2_level,
                int32_t width, int32_t height)
{
    // Saves the enable flags and viewport changed below, for glPopAttrib in imgf_end. The program
    // binding is not part of these bits, so a filter's program stays bound after the pass.
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glActiveTexture(GL_TEXTURE0);
    // Entries without a texture keep name 0 and size 0 from this reset.
    g_pass = {};
    const uint32_t names[3] = {dst, src, src2};
    const int32_t levels[3] = {dst_level, src_level, src2_level};
    for (int32_t i = 0; i < 3; ++i) {
        PassTexture& t = g_pass.textures[i];
        if (!names[i]) continue;
        t.name = names[i];
        glBindTexture(GL_TEXTURE_2D, t.name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels[i], GL_TEXTURE_WIDTH, &t.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels[i], GL_TEXTURE_HEIGHT, &t.height);
        // The level range is read before the lines below change it, so that imgf_end can put it
        // back.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &t.base_level);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &t.max_level);
        // Sources are pinned to the one level asked for, so sampling can't choose another. The
        // destination keeps its range, as it is drawn to and not sampled.
        if (i > 0) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, levels[i]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels[i]);
        }
        // Unit 0 is left without a texture, which is why the filters bind their sources after the
        // pass has begun.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Replaces the size read from GL. imgf_begin passes 0 here and so keeps the size of the
    // destination level.
    if (width > 0) {
        g_pass.textures[0].width = width;
        g_pass.textures[0].height = height;
    }
    const PassTexture& d = dst_of();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one destination pixel with the origin at the bottom left, matching the corners
    // in draw_quad.
    gluOrtho2D(0.0, double(d.width), 0.0, double(d.height));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, d.width, d.height);
}

}  // namespace

void imgf_begin(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, uint32_t src2, int32_t src2_level)
{
    begin_pass(dst, dst_level, src, src_level, src2, src2_level, 0, 0);
}

// Closes the pass opened by imgf_begin or begin_pass and must run exactly once for it, since the
// matrix and attribute stacks were pushed there.
void imgf_end()
{
    glActiveTexture(GL_TEXTURE0);
    for (const PassTexture& t : g_pass.textures) {
        if (!t.name) continue;
        glBindTexture(GL_TEXTURE_2D, t.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, t.base_level);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.max_level);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    for (uint32_t unit = 0; unit < 4; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // begin_pass left the modelview matrix current, so this pops modelview first and projection
    // next. A filter that changed the matrix mode in between would unbalance the stacks.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    // The destination and source sizes are gone from here on, so filters read them before ending
    // the pass.
    g_pass = {};
}

// ---- filters ----

void imgf_box_filter(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, int32_t kind,
                     const float scale[2], const float weight[4], const float add[4])
{
    if (!dst || !src) {
        prj::print("imgf_box_filter : invalid param.\n");
        return;
    }
    imgf_begin(dst, dst_level, src, src_level, 0, 0);
    // Kind 3 has eight taps and its own program. Any other kind uses four, and an unknown one
    // reads the centre four times.
    const int32_t n = kind == 3 ? 8 : 4;
    bind_filter_program(n == 8 ? 1 : 0);
    // The weight is quartered for the eight-tap program as well: a weight of 1 arrives as 0.25 in
    // both cases.
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, weight[0] * 0.25f, weight[1] * 0.25f, weight[2] * 0.25f,
                                 weight[3] * 0.25f);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, add[0], add[1], add[2], add[3]);
    bind_unit(0, src);
    glColor4f(1, 1, 1, 1);
    float coords[8][4][2];
    box_coords(coords, kind, n, ktgl_texture_test_flag(src, src_level), scale);
    draw_quad(coords, n);
    imgf_end();
}

void imgf_box_filter_rt(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                        int32_t kind, const float scale[2], const float weight[4], const float add[4])
{
    if (!target || !source) {
        prj::print("imgf_box_filter : invalid param.\n");
        return;
    }
    // Once begin_render has run, end_render follows even if the inner call refuses a missing
    // colour texture, so the two stay paired.
    target->begin_render(level);
    imgf_box_filter(color_name(target), level, color_name(source), source_level, kind, scale, weight, add);
    RenderTexture::end_render();
}

void imgf_box_filter_rt_plain(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                              int32_t kind, const float scale[2])
{
    // A weight of 1 and an added colour of 0 leave just the plain box filter.
    const float one[4] = {1, 1, 1, 1};
    const float zero[4] = {0, 0, 0, 0};
    imgf_box_filter_rt(target, level, source, source_level, kind, scale, one, zero);
}

// Box filter over src with a second texture on unit 1. The taps are spaced by the size of src
// alone, and there is no added colour as in imgf_box_filter.
void imgf_box_add_filter(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, uint32_t src2,
                         int32_t src2_level, int32_t kind, const float scale[2], const float weight[4])
{
    if (!dst || !src || !src2) {
        prj::print("imgf_box_add_filter : invalid param.\n");
        return;
    }
    imgf_begin(dst, dst_level, src, src_level, src2, src2_level);
    const int32_t n = kind == 3 ? 8 : 4;
    bind_filter_program(n == 8 ? 4 : 3);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, weight[0] * 0.25f, weight[1] * 0.25f, weight[2] * 0.25f,
                                 weight[3] * 0.25f);
    bind_unit(0, src);
    bind_unit(1, src2);
    // Red and green hold the position in the quad, x / w and y / h, which the rasteriser
    // interpolates alongside the tap coordinates. The corners must stay in the order used by
    // draw_quad.
    static const float kCornerColors[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}};
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 16, kCornerColors);
    float coords[8][4][2];
    box_coords(coords, kind, n, ktgl_texture_test_flag(src, src_level), scale);
    draw_quad(coords, n);
    glDisableClientState(GL_COLOR_ARRAY);
    // GL leaves the current colour undefined after drawing with a colour array, so it is set back
    // to white.
    glColor4f(1, 1, 1, 1);
    imgf_end();
}

void imgf_box_add_filter_rt(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                            RenderTexture* source2, int32_t source2_level, int32_t kind, const float scale[2],
                            const float weight[4])
{
    if (!target || !source || !source2) {
        prj::print("imgf_box_add_filter : invalid param.\n");
        return;
    }
    target->begin_render(level);
    imgf_box_add_filter(color_name(target), level, color_name(source), source_level, color_name(source2),
                        source2_level, kind, scale, weight);
    RenderTexture::end_render();
}

// Unlike the other plain filters, it ends by copying the result into level 0 of dst. The quad
// first covers the lower left part of the bound target, dst's width by height, and overwrites what
// was there.
void imgf_sub_filter(uint32_t dst, uint32_t src, uint32_t src2)
{
    if (!dst || !src || !src2) {
        prj::print("imgf_sub_filter : invalid param.\n");
        return;
    }
    imgf_begin(dst, 0, src, 0, src2, 0);
    bind_filter_program(2);
    bind_unit(1, src2);
    bind_unit(0, src);
    float coords[1][4][2];
    corner_coords(coords[0], ktgl_texture_test_flag(src, 0), 0, 0);
    draw_quad(coords, 1);
    // bind_unit left unit 0 active, so this replaces src there as the texture that receives the
    // copy.
    glBindTexture(GL_TEXTURE_2D, dst);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, dst_of().width, dst_of().height);
    imgf_end();
}

// Draws src with a single unshifted tap and hands color to the program as its parameter 0.
void imgf_no_filter_sub(uint32_t dst, int32_t dst_level, uint32_t src, int32_t src_level, const float color[4])
{
    if (!dst || !src) {
        prj::print("imgf_no_filter_sub : invalid param.\n");
        return;
    }
    imgf_begin(dst, dst_level, src, src_level, 0, 0);
    bind_filter_program(7);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, color[0], color[1], color[2], color[3]);
    bind_unit(0, src);
    glColor4f(1, 1, 1, 1);
    float coords[1][4][2];
    corner_coords(coords[0], ktgl_texture_test_flag(src, src_level), 0, 0);
    draw_quad(coords, 1);
    imgf_end();
}

void imgf_no_filter_sub_rt(RenderTexture* target, int32_t level, RenderTexture* source, int32_t source_level,
                           const float color[4])
{
    if (!target || !source) {
        prj::print("imgf_no_filter_sub : invalid param.\n");
        return;
    }
    target->begin_render(level);
    imgf_no_filter_sub(color_name(target), level, color_name(source), source_level, color);
    RenderTexture::end_render();
}

void imgf_ripple_filter_sub(uint32_t dst, uint32_t src, uint32_t src2, const float param[4])
{
    if (!dst || !src || !src2) {
        prj::print("imgf_ripple_filter_sub : invalid param.\n");
        return;
    }
    // src2 is left out of the pass, so its level range is neither pinned nor restored; it is only
    // bound to unit 1.
    imgf_begin(dst, 0, src, 0, 0, 0);
    bind_shader_by_name("RIPPLE");
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, param[0], param[1], param[2], param[3]);
    bind_unit(0, src);
    bind_unit(1, src2);
    glColor4f(1, 1, 1, 1);
    const bool flipped = ktgl_texture_test_flag(src, 0);
    // param[1] is the tap distance in source texels as well as part of the program's parameter: a
    // value of 2 on a source 512 wide shifts u by 2/512.
    const float sx = src_of().width > 0 ? param[1] / float(src_of().width) : 0.0f;
    const float sy = src_of().height > 0 ? param[1] / float(src_of().height) : 0.0f;
    float coords[5][4][2];
    for (int32_t k = 0; k < 5; ++k) corner_coords(coords[k], flipped, kRippleOffsets[k][0] * sx, kRippleOffsets[k][1] * sy);
    draw_quad(coords, 5);
    bind_unit(1, 0);
    bind_unit(0, 0);
    unbind_shader();
    imgf_end();
}

void imgf_ripple_filter_sub_rt(RenderTexture* target, RenderTexture* source, RenderTexture* source2,
                               const float param[4])
{
    if (!target || !source || !source2) {
        prj::print("imgf_ripple_filter_sub : invalid param.\n");
        return;
    }
    target->begin_render(0);
    const uint32_t format = target->color_texture ? target->color_texture->internal_format : 0;
    // Parameter 39 is 1 for a 32-bit or 16-bit float RGBA target and 0 for any other, including a
    // target without a colour texture. It is set before the filter binds RIPPLE.
    set_shader_param(39, format == GL_RGBA32F || format == GL_RGBA16F ? 1 : 0);
    imgf_ripple_filter_sub(color_name(target), color_name(source), color_name(source2), param);
    RenderTexture::end_render();
}

// Draws with the fragment program the caller has bound; the pass only enables fragment programs.
// Offsets are in source texels, one coordinate set each.
void imgf_user_filter_sub(uint32_t dst, uint32_t src, int32_t count, const float offsets[][2])
{
    // The draw has eight texture-coordinate sets: a longer list is refused like a missing one.
    if (!dst || !src || count <= 0 || count > 8 || !offsets) {
        prj::print("imgf_user_filter_sub : invalid param.\n");
        return;
    }
    imgf_begin(dst, 0, src, 0, 0, 0);
    bind_unit(0, src);
    glColor4f(1, 1, 1, 1);
    const bool flipped = ktgl_texture_test_flag(src, 0);
    const float iw = src_of().width > 0 ? 1.0f / float(src_of().width) : 0.0f;
    const float ih = src_of().height > 0 ? 1.0f / float(src_of().height) : 0.0f;
    float coords[8][4][2];
    for (int32_t i = 0; i < count; ++i) corner_coords(coords[i], flipped, offsets[i][0] * iw, offsets[i][1] * ih);
    draw_quad(coords, count);
    bind_unit(0, 0);
    imgf_end();
}

void imgf_user_filter_sub_rt(RenderTexture* target, RenderTexture* source, int32_t count, const float offsets[][2])
{
    if (!target || !source) {
        prj::print("imgf_user_filter_sub : invalid param.\n");
        return;
    }
    // count and offsets are checked by the inner call, which may draw nothing; the render target
    // is still ended.
    target->begin_render(0);
    imgf_user_filter_sub(color_name(target), color_name(source), count, offsets);
    RenderTexture::end_render();
}

// Copies every level of src into dst through a buffer in system memory. Both must have the same
// format, size and last level; otherwise it returns without a message and without touching dst.
void imgf_copy(TEXTURE* dst, TEXTURE* src)
{
    if (!dst || !src || dst == src) return;
    if (dst->internal_format != src->internal_format || dst->max_level != src->max_level ||
        dst->width != src->width || dst->height != src->height)
        return;
    const bool compressed = (src->flags & 1) != 0;
    // max_level is the index of the last level, so a texture with max_level 0 still has one level
    // copied.
    for (int32_t level = 0; level <= src->max_level; ++level) {
        const int32_t size = src->get_level_size(level);
        if (size <= 0) return;
        void* buffer = module_heap_alloc(0, size_t(size), "imgf_copy()", 0);
        if (!buffer) return;
        const int32_t w = src->get_width(level), h = src->get_height(level);
        glBindTexture(src->target, src->gl_name);
        if (compressed) {
            // Compressed blocks are copied as they are, with no decoding and encoding in between,
            // which works because the formats are equal.
            glGetCompressedTexImage(src->target, level, buffer);
            glBindTexture(dst->target, dst->gl_name);
            glCompressedTexSubImage2D(dst->target, level, 0, 0, w, h, dst->internal_format, size, buffer);
        } else {
            uint32_t format = 0, type = 0;
            get_pixel_format_and_type(src->internal_format, &format, &type);
            glGetTexImage(src->target, level, format, type, buffer);
            glBindTexture(dst->target, dst->gl_name);
            glTexSubImage2D(dst->target, level, 0, 0, w, h, format, type, buffer);
        }
        module_heap_free(0, buffer);
    }
    glBindTexture(dst->target, 0);
}

// Draws src with colour adjustments over width x height of the bound target. A width of 0 has to
// be refused here, because begin_pass would take it to mean the size of a destination texture, and
// none is given.
void imgf_color_tone_draw(uint32_t src, int32_t width, int32_t height, const ImgfColorToneParams* p)
{
    if (!src || !p || width <= 0 || height <= 0) return;
    begin_pass(0, 0, src, 0, 0, 0, width, height);
    // The tone program is kept outside g_programs, so it is bound and entered in the state cache
    // here instead of through bind_filter_program.
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, g_tone_program);
    if (GLStateCache* cache = get_gl_state_cache()) cache->fragment_program_binding = g_tone_program;
    // Hue and saturation travel in the fourth component of the gain and offset vectors, so three
    // parameters hold all the settings.
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, p->gain[0], p->gain[1], p->gain[2], p->hue);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, p->offset[0], p->offset[1], p->offset[2], p->saturation);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, p->brightness, p->contrast, p->invert ? 1.0f : 0.0f, 0.0f);
    bind_unit(0, src);
    glColor4f(1, 1, 1, 1);
    float coords[1][4][2];
    corner_coords(coords[0], ktgl_texture_test_flag(src, 0), 0, 0);
    draw_quad(coords, 1);
    imgf_end();
}
