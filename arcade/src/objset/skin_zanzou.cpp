// Afterimage blocks: a light point on an extension bone that leaves a glowing ribbon through
// its recent screen positions, with a flare at its current one; it fades when it turns away
// from the camera and disappears when an occlusion query finds it hidden.
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/objset/skin_blocks.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/shader.h"
#include "fw/prj/prj_assert.h"
#include "port/debug_print.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_relative_ptr.h"

using prj::vecmath::Matrix4f;

namespace {

// Draws a light's glow as a ribbon and a flare in screen space. update() projects the light,
// stores the point in a ring of four and adds one curve piece to a circular triangle strip. disp()
// enters two callbacks: one counts the visible samples of a small quad, which a later update()
// turns into the intensity, and the other draws ribbon and flare. Both receive the address of the
// block's state, so the block must still exist when they run.
constexpr uint32_t kTrailVertices = 240;
constexpr uint32_t kLightObjset = 20;
constexpr float kFacingFull = 0.5f;
constexpr float kFacingNone = -0.2f;
constexpr float kRibbonWidth = 0.1f;
constexpr float kOcclusionSize = 0.05f;
constexpr float kFlareSize = 1.0f;
constexpr float kMinSegment = 0.000001f;
// Marks a query slot that has not been drawn yet, as distinct from 0, which means hidden.
constexpr uint32_t kNoResult = 0xFFFFFFFFu;

// Steps back in a ring of four; adding 4 first keeps the difference from going below zero, so one
// before index 0 is (0 + 4 - 1) & 3 = 3.
uint64_t slot_before(uint64_t index, uint64_t back) { return (index + 4 - back) & 3; }

void set_texture_sampling(uint32_t texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_EDGE));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(GL_LINEAR_MIPMAP_LINEAR));
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool drawable(const AfterimageState* s) { return s->parent && s->parent->matrix && s->trail && s->trail->count; }

}  // namespace

// setup() uses the id one below the result for the flare, so the textures come in pairs: "LIGHT_R"
// gives 1522 for the trail and 1521 for the flare.
int32_t zanzou_trail_texture_id(const char* bone_name)
{
    const char* light = bone_name ? std::strstr(bone_name, "LIGHT_") : nullptr;
    if (!light) return 1514;
    switch (bone_name[6]) {
    case 'C':
        return 1516;
    case 'G':
        return 1518;
    case 'M':
        return 1520;
    case 'R':
        return 1522;
    case 'Y':
        return 1524;
    default:
        return 1514;
    }
}

float zanzou_facing(float d) { return d > kFacingFull ? 1.0f : (d - kFacingNone) / (kFacingFull - kFacingNone); }

ExZanzouBlock::ExZanzouBlock()
{
    state.trail = new TrailGeometry();
    state.trail->buffer.init();
    reset_trail();
}

// The queries are deleted by detach() and not here, so a block that has been set up must be
// detached first.
ExZanzouBlock::~ExZanzouBlock()
{
    if (state.trail) free_vertex_buffer(state.trail->buffer);
    delete state.trail;
}

void ExZanzouBlock::reset_trail()
{
    TrailGeometry* t = state.trail;
    if (!t) return;
    // Two vertices for each curve segment, over all frames of history. The positions have a fixed
    // room of 240 vertices and hold the strip twice, so count may be at most 120; update() and
    // zanzou_draw_trail() check this before using them.
    t->count = 2 * state.history_frames * state.subdivisions;
    t->cursor = t->count;
    t->positions.assign(kTrailVertices * 3, 0.0f);
    t->texcoords.assign(t->count * 2, 0.0f);
    for (uint64_t i = 0; i < t->count / 2; ++i) {
        // The two edges of a pair share u, and v runs across the ribbon. Drawing starts at the
        // newest vertex, so u is 0 at the light and grows towards the tail.
        const float u = float(2 * i) / float(t->count);
        t->texcoords[4 * i + 0] = u;
        t->texcoords[4 * i + 1] = 0.0f;
        t->texcoords[4 * i + 2] = u;
        t->texcoords[4 * i + 3] = 1.0f;
    }
    state.restart = 2;
    for (int i = 0; i < 4; ++i) {
        state.queries[i] = 0;
        state.query_results[i] = kNoResult;
    }
}

void ExZanzouBlock::setup(SkinDisp* skin, const uint8_t* lgt_record, BoneNode* own)
{
    owner = skin;
    kind = kExBlockZanzou;
    record = lgt_record;
    bone = own;
    name = own ? own->name : nullptr;
    const int32_t trail = zanzou_trail_texture_id(name);
    state.trail_texture = uint32_t(objset_get_gl_texture(kLightObjset, trail));
    state.flare_texture = uint32_t(objset_get_gl_texture(kLightObjset, trail - 1));
    float scale_x;
    std::memcpy(&scale_x, lgt_record + 28, sizeof scale_x);
    state.size = scale_x * 0.2f;
    state.bone = bone;
    reset_trail();
    // Must follow reset_trail(), which sets the query names to 0.
    glGenQueries(4, state.queries);
    set_texture_sampling(state.trail_texture);
    set_texture_sampling(state.flare_texture);
}

// With the parent gone, drawable() turns away any callback entered earlier. The names are zeroed
// after deletion, and GL ignores 0 in glDeleteQueries, so a second call deletes nothing.
void ExZanzouBlock::detach()
{
    state.parent = nullptr;
    if (TrailGeometry* t = state.trail) {
        t->positions.clear();
        t->texcoords.clear();
        free_vertex_buffer(t->buffer);
    }
    glDeleteQueries(4, state.queries);
    for (int i = 0; i < 4; ++i) {
        state.queries[i] = 0;
        state.query_results[i] = kNoResult;
    }
    bone = nullptr;
}

void ExZanzouBlock::update()
{
    AfterimageState& s = state;
    TrailGeometry* t = s.trail;
    if (bone && parent) ex_place_bone(bone, parent);
    s.parent = parent;
    if (!s.parent || !s.parent->matrix || !t) return;

    // The light's frame: its bone's placement under the parent's scaled matrix.
    Matrix4f m = *s.parent->matrix;
    if (s.bone) {
        const NodeTransform& bt = s.bone->transform;
        m.translate(bt.translation.x, bt.translation.y, bt.translation.z);
        m.rotate_z(bt.rotation.z);
        m.rotate_y(bt.rotation.y);
        m.rotate_x(bt.rotation.x);
    }
    const MotVec3 position(m.m[3], m.m[7], m.m[11]);
    // The first column is the light's own x axis, the direction it is taken to face.
    MotVec3 axis(m.m[0], m.m[4], m.m[8]);

    // After a camera change the old screen points belong to another view, and joining them to the
    // new one would draw a streak.
    if (camera_is_changed()) s.restart = 2;

    // This slot was drawn three updates ago, as zanzou_draw_occlusion() uses the one just behind
    // query_index. The delay gives GL time to finish the count, so reading it need not stall.
    s.query_index = (s.query_index + 1) & 3;
    uint32_t& result = s.query_results[s.query_index];
    if (result != kNoResult) {
        int32_t available = 0;
        glGetQueryObjectiv(s.queries[s.query_index], GL_QUERY_RESULT_AVAILABLE, &available);
        // If the count is not ready, the stored value stands; after a fresh draw that is 0, so the
        // light counts as hidden for now.
        if (available) glGetQueryObjectuiv(s.queries[s.query_index], GL_QUERY_RESULT, &result);
    }

    float screen[2] = {};
    const float w = dprint_project_point(screen, &position, 1.0f, 0);
    float* cur = s.ring[s.ring_index];
    cur[0] = screen[0];
    cur[1] = screen[1];
    // The third value is not a depth but the projection's scale factor, used below to size the
    // ribbon and the flare.
    cur[2] = w;
    s.ring_index = (s.ring_index + 1) & 3;

    float eye[3] = {};
    camera_get_view_point(eye);
    MotVec3 v(eye[0] - position.x, eye[1] - position.y, eye[2] - position.z);
    normalize_vec3(v);
    normalize_vec3(axis);
    const float facing = zanzou_facing(v.dot(axis));
    // kNoResult is not 0, so a light whose slot has never been drawn counts as visible.
    s.intensity = facing < 0.0f || result == 0 ? 0.0f : facing;

    // For two updates the ring and the whole strip collapse onto the current point, the first of
    // them also with zero intensity. The ribbon starts to grow with the third.
    if (s.restart != 0) {
        if (s.restart == 2) s.intensity = 0.0f;
        for (auto& r : s.ring) std::memcpy(r, cur, sizeof r);
        if (t->positions.size() < 2 * t->count * 3) {
            prj::print("** ASSERT:%s:%d: `%s' failed.\n", "arcade/src/skin_disp", 0, "0");
        } else {
            for (uint64_t i = 0; i < t->positions.size() / 3; ++i) std::memcpy(&t->positions[3 * i], cur, 3 * sizeof(float));
        }
        --s.restart;
    }
    if (t->count == 0 || t->positions.size() < 2 * t->count * 3) return;

    // A Hermite curve through the last three ring points, cut into `subdivisions` segments.
    const uint64_t m4 = s.ring_index;
    // ring_index already names the next slot to fill, so one back is the newest point c, two back
    // is a and three back is p. The piece runs from a to c, and p gives just its starting
    // direction.
    const float* a = s.ring[slot_before(m4, 2)];
    const float* c = s.ring[slot_before(m4, 1)];
    const float* p = s.ring[slot_before(m4, 3)];
    const uint64_t n = s.subdivisions;
    // Room for subdivisions + 1 points, so subdivisions may be at most 4.
    float q[5][3];
    for (int j = 0; j < 3; ++j) {
        q[0][j] = a[j];
        q[n][j] = c[j];
    }
    for (uint64_t k = 1; k < n; ++k) {
        const float u = float(k) / float(n);
        const float u2 = u * u, u3 = u2 * u;
        const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
        // The slope is a - p at the start and c - a at the end. The next piece starts with that
        // same c - a, so the pieces join without a kink.
        for (int j = 0; j < 3; ++j) q[k][j] = h00 * a[j] + h10 * (a[j] - p[j]) + h01 * c[j] + h11 * (c[j] - a[j]);
    }
    // At zero intensity both edges coincide and the piece has no width. With intensity 1, size 0.2
    // and a scale factor of 100 the half width is 2.
    const float half = s.intensity * s.size * c[2] * kRibbonWidth;
    // Fills downwards and writes each vertex twice, count apart, so that count vertices from the
    // cursor on are the whole strip, newest first, without a wrap. With a count of 80, cursor 0
    // goes to 79, the vertex lands at 79 and 159, and the strip is 79 to 158.
    auto push = [t](float x, float y) {
        if (t->cursor == 0) t->cursor = t->count;
        --t->cursor;
        for (uint64_t at : {t->cursor, t->cursor + t->count}) {
            t->positions[3 * at + 0] = x;
            t->positions[3 * at + 1] = y;
            t->positions[3 * at + 2] = 0.0f;
        }
    };
    for (uint64_t k = 1; k <= n; ++k) {
        const float d[3] = {q[k][0] - q[k - 1][0], q[k][1] - q[k - 1][1], q[k][2] - q[k - 1][2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Avoids dividing by a zero length. Two vertices are still pushed, since each update must
        // add 2 * n for the edges to stay paired and the texture coordinates to fit.
        if (len <= kMinSegment) {
            push(q[k][0], q[k][1]);
            push(q[k][0], q[k][1]);
            continue;
        }
        const float nx = d[0] / len, ny = d[1] / len;
        // (-ny, nx) is at right angles to the direction of travel: moving right, the pair lies
        // half above and half below the point in y.
        push(q[k][0] - half * ny, q[k][1] + half * nx);
        push(q[k][0] + half * ny, q[k][1] - half * nx);
    }
}

void ExZanzouBlock::disp()
{
    if (!state.parent || !state.parent->matrix) return;
    entry_object_func(zanzou_draw_occlusion, &state, 0);
    Matrix4f view;
    camera_get_view_matrix(&view);
    view.invert_rigid();
    glPushMatrix();
    glLoadTransposeMatrixf(view.data());
    entry_object_func(zanzou_draw_trail, &state, 1);
    glPopMatrix();
}

void zanzou_draw_occlusion(void* data)
{
    auto* s = static_cast<AfterimageState*>(data);
    if (!drawable(s)) return;
    unbind_shader();
    glPushMatrix();
    if (s->bone && s->bone->matrix) {
        const Matrix4f& b = *s->bone->matrix;
        glTranslatef(b.m[3], b.m[7], b.m[11]);
    }
    // The quad faces the screen.
    Matrix4f mv;
    glGetFloatv(GL_TRANSPOSE_MODELVIEW_MATRIX, mv.data());
    // An identity in the upper 3 by 3 part removes rotation and scale but leaves the translation
    // in place.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mv.m[4 * r + c] = r == c ? 1.0f : 0.0f;
    glLoadTransposeMatrixf(mv.data());
    const uint64_t slot = slot_before(s->query_index, 1);
    const float h = kOcclusionSize * s->size;
    // The quad is there to be counted, so neither colour nor depth may be written; both masks are
    // reopened after the query.
    glColorMask(false, false, false, false);
    glDepthMask(false);
    glBeginQuery(GL_SAMPLES_PASSED, s->queries[slot]);
    glBegin(GL_QUADS);
    glVertex3f(-h, h, 0.0f);
    glVertex3f(-h, -h, 0.0f);
    glVertex3f(h, -h, 0.0f);
    glVertex3f(h, h, 0.0f);
    glEnd();
    glEndQuery(GL_SAMPLES_PASSED);
    glColorMask(true, true, true, true);
    glDepthMask(true);
    glPopMatrix();
    // Replaces kNoResult, so that update() starts asking for this slot's count.
    s->query_results[slot] = 0;
}

void zanzou_draw_trail(void* data)
{
    auto* s = static_cast<AfterimageState*>(data);
    if (!drawable(s)) return;
    TrailGeometry* t = s->trail;
    // The callback runs later than disp(), and the arrays may have been cleared or resized since.
    if (t->positions.size() < 2 * t->count * 3 || t->texcoords.size() < t->count * 2) return;
    unbind_shader();
    // This bit restores the enables but not the blend factors, which are therefore read below and
    // put back by hand.
    glPushAttrib(GL_ENABLE_BIT);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s->trail_texture);
    glEnable(GL_TEXTURE_2D);

    // Screen space, stretched in x about the screen's centre to the draw area's aspect.
    camera_load_gl_matrices(true);
    const ScreenMode* mode = get_screen_mode_cur();
    const double aspect = camera_get_aspect();
    if (mode && mode->height != 0 && aspect != 0.0) {
        // For a 1280 by 720 mode and an aspect of 4:3, r is 1.333 and the shift is -213.3, so x =
        // 640 maps to 853.3 - 213.3 = 640 and the centre stays put.
        const float r = float((double(mode->width) / double(mode->height)) / aspect);
        glMatrixMode(GL_PROJECTION);
        glTranslatef(-(r - 1.0f) * float(mode->width) * 0.5f, 1.0f, 1.0f);
        glScalef(r, 1.0f, 1.0f);
    }
    glMatrixMode(GL_MODELVIEW);

    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    int32_t src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    // Purely additive, so black texels leave the picture unchanged. The colour stays white;
    // intensity shows in the widths of ribbon and flare alone.
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, &t->positions[3 * t->cursor]);
    glTexCoordPointer(2, GL_FLOAT, 8, t->texcoords.data());
    ktgl_program_flush();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, int32_t(t->count));
    ktgl_program_post_draw();

    // One behind the next slot to fill is the current point.
    const float* cur = s->ring[slot_before(s->ring_index, 1)];
    const float x = cur[0], y = cur[1];
    const float half = s->intensity * s->size * cur[2] * kFlareSize;
    const float quad[12] = {x - half, y - half, 0.0f, x - half, y + half, 0.0f,
                            x + half, y - half, 0.0f, x + half, y + half, 0.0f};
    const float uv[8] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    glBindTexture(GL_TEXTURE_2D, s->flare_texture);
    glVertexPointer(3, GL_FLOAT, 12, quad);
    glTexCoordPointer(2, GL_FLOAT, 8, uv);
    ktgl_program_flush();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ktgl_program_post_draw();

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The attribute stacks do not cover the matrices changed above, so the camera has to be
    // applied again.
    camera_apply();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopClientAttrib();
    glPopAttrib();
    glBlendFuncSeparate(uint32_t(src), uint32_t(dst), GL_ONE, GL_ONE);
}
