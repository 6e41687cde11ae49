// The sun of a stage: the disc drawn into the scene and measured with occlusion queries, the
// lens-flare ghosts added to the scene picture and the glare textures of the tone map.
#include <cmath>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/shader.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/gl/ktgl.h"

namespace {

// The sun texture: texture 1137 of object set 21.
constexpr uint32_t kSunObjset = 21;
constexpr int32_t kSunTexture = 1137;

// The sun's angular radius.
constexpr float kSunAngle = 0.0136591f;

// position is a factor on the line from the screen centre to the sun: 0 is the centre, 1 the sun,
// and negative values lie on the opposite side. qu and qv pick one quarter of the ghost texture.
struct Ghost {
    float position;
    float size;
    float brightness;
    float qu;
    float qv;
};
const Ghost kGhosts[8] = {
    {-0.7f, 1.3f, 0.8f, 0.0f, 0.0f},  {-0.3f, 1.0f, 1.0f, 0.5f, 0.0f},  {0.35f, 1.0f, 1.0f, 0.0f, 0.5f},
    {0.5f, 1.1f, 1.0f, 0.5f, 0.5f},   {-0.45f, 2.5f, 0.4f, 0.0f, 0.0f}, {-0.8f, 0.8f, 0.5f, 0.5f, 0.0f},
    {0.2f, 0.5f, 0.8f, 0.0f, 0.5f},   {0.41f, 0.5f, 0.8f, 0.5f, 0.5f},
};

// Outside 0 to 1 the texture reads as transparent black, so a rotated or shrunken glare does not
// smear its edge texels. The given unit stays active, and bind_glare relies on that for its matrix
// calls.
void bind_border_texture(int32_t unit, uint32_t name)
{
    static const float kBorder[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kBorder);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GL_CLAMP_TO_BORDER));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GL_CLAMP_TO_BORDER));
}

// Reads a query result when it is there; a slot never issued (-1) is left alone.
void read_query(uint32_t name, int32_t* sample)
{
    if (*sample == -1) return;
    int32_t available = 0;
    glGetQueryObjectiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    // A result that is not ready keeps the old count, so the CPU does not wait for the GPU.
    if (available == 0) return;
    uint32_t result = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &result);
    *sample = int32_t(result);
}

}  // namespace

void PostProcess::set_sun(const SunTextures* t, float intensity, int32_t count)
{
    // Zero is the off switch that measure_sun, draw_ghosts, bind_glare and unbind_glare test. With
    // no usable glare texture the other sun fields keep their old values.
    sun_glare = 0;
    if (!t || t->glare == 0 || t->glare == 0xFFFFFFFFu) return;
    sun_glare = t->glare;
    sun_glare2 = t->glare2;
    ghost_texture = t->ghosts;
    sun_intensity = intensity;
    ghost_count = count;
}

// h is half the side length. The texture coordinates are fixed, so a larger quad shows the same
// middle part of the picture, only bigger.
void PostProcess::draw_sun_quad(float h)
{
    const float corners[4][3] = {{-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}, {h, h, 0.0f}};
    const float uv[1][4][2] = {{{0.15f, 0.85f}, {0.15f, 0.15f}, {0.85f, 0.15f}, {0.85f, 0.85f}}};
    post_process_draw_quad(corners, uv, 1);
}

void PostProcess::draw_ghost_quad(int32_t i)
{
    // The double remainder also maps negative indices into the table: -1 becomes 7.
    const Ghost& g = kGhosts[((i % 8) + 8) % 8];
    // Makes the quad as many pixels high as wide in a 0 to 1 screen space. At 512 by 256, a is 1,
    // so the height is 2 * 256 = 512 pixels.
    const float a = used_height[0] ? float(used_width[0]) * 0.5f / float(used_height[0]) : 0.0f;
    const float corners[4][3] = {{-0.5f, a, 0.0f}, {-0.5f, -a, 0.0f}, {0.5f, -a, 0.0f}, {0.5f, a, 0.0f}};
    const float uv[1][4][2] = {{{g.qu, g.qv + 0.5f}, {g.qu, g.qv}, {g.qu + 0.5f, g.qv}, {g.qu + 0.5f, g.qv + 0.5f}}};
    post_process_draw_quad(corners, uv, 1);
}

// Must run after set_sun and before draw_ghosts and bind_glare, which use the screen position,
// visibility and scale computed here.
void PostProcess::measure_sun()
{
    if (sun_glare == 0) return;
    const int32_t sun_texture = objset_get_gl_texture(kSunObjset, kSunTexture);
    if (sun_texture == -1) return;
    const float W = float(init_width);
    const float H = float(init_height);
    static const float kSunSin = std::sin(kSunAngle);
    static const float kSunSpread = 2.0f * std::tan(kSunAngle) * 0.94f;

    // Position and colour of the sun: light 2 when it is directional, else light 1 far away.
    LightSet* set = get_light_set(0);
    Light* sun_light = get_light(set, 2);
    prj::vecmath::Vector3<float> p;
    float color[4] = {};
    if (light_get_type(sun_light) == 1) {
        light_get_position(sun_light, &p.x);
        light_get_diffuse(sun_light, color);
    } else {
        Light* l1 = get_light(set, 1);
        light_get_position(l1, &p.x);
        p.normalize();
        p.scale(500.0f);
        light_get_lit_color(l1, color);
        // The derived sun is stored in light 2 as type 1, so later calls take the first branch
        // until that light's type changes.
        light_set_type(sun_light, 1);
        light_set_position(sun_light, p.x, p.y, p.z);
        light_set_diffuse(sun_light, color[0], color[1], color[2], color[3]);
    }
    prj::vecmath::Vector3<float> screen;
    camera_world_to_screen_size(&screen, &p, 0.0f, false);
    sun_screen[0] = screen.x;
    sun_screen[1] = screen.y;
    sun_screen[2] = screen.z;

    // The sample count of a fully visible disc.
    const double t = std::tan(double(camera_get_fov()) * 0.0174533 * 0.5);
    // Converts a pixel offset from the screen centre into an offset on a view plane at distance 1;
    // the top edge gives t.
    const double rate = t / (double(H) * 0.5);
    const double dx = (double(screen.x) - double(W) * 0.5) * rate;
    const double dy = (double(screen.y) - double(H) * 0.5) * rate;
    const double r = std::sqrt(dx * dx + 1.0 + dy * dy);
    const double k = double(kSunSpread) / t;
    // The disc covers more pixels away from the view axis, hence the cube of r: it is 1 at the
    // centre, and about 2.83 where dx is 1 and dy is 0.
    const float expected = float(r * r * r * 0.5 * (double(used_width[0]) * k) * (double(used_height[0]) * k));

    float eye[3];
    camera_get_view_point(eye);
    const float ex = eye[0] - p.x;
    const float ey = eye[1] - p.y;
    const float ez = eye[2] - p.z;
    // Half size of the disc at the sun's distance. At 500 units it is about 6.83, so the inner,
    // outer and visible quads below use about 1.37, 13.7 and 7.5.
    const float disc = std::sqrt(ex * ex + ey * ey + ez * ez) * kSunSin;
    // 0.0523599 is 3 degrees in radians, which makes the factor about 730.
    const float boost = float(1.0 / (1.0 - std::cos(0.0523599)));
    color[0] *= boost;
    color[1] *= boost;
    color[2] *= boost;

    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Replaces the rotation with the identity but keeps the translation, so the quad faces the
    // camera.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m[c * 4 + row] = c == row ? 1.0f : 0.0f;
    glLoadMatrixf(m);
    glMaterialfv(GL_FRONT, GL_EMISSION, color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uint32_t(sun_texture));
    bind_shader(kPostShaderSun);
    ktgl_program_flush();
    // With colour and depth writes off, the two measuring quads are counted without changing the
    // picture.
    glColorMask(false, false, false, false);
    glDepthMask(false);

    // Four query slots are used in turn. When the index moves from 0 to 1, slot 0 is issued and
    // slot 1, issued three calls earlier, is read, which gives the GPU time to finish.
    query_index = (query_index + 1) % 4;
    const int32_t q = (query_index + 3) % 4;
    glBeginQuery(GL_SAMPLES_PASSED, sun_queries_inner[q]);
    draw_sun_quad(0.2f * disc);
    glEndQuery(GL_SAMPLES_PASSED);
    glBeginQuery(GL_SAMPLES_PASSED, sun_queries_outer[q]);
    draw_sun_quad(2.0f * disc);
    glEndQuery(GL_SAMPLES_PASSED);
    // Marks the slot as issued: read_query and the sum below ignore a slot that still holds -1.
    if (sun_samples_inner[q] == -1) sun_samples_inner[q] = 0;
    if (sun_samples_outer[q] == -1) sun_samples_outer[q] = 0;

    glColorMask(true, true, true, true);
    glDepthMask(true);
    const int32_t c = query_index;
    read_query(sun_queries_inner[c], &sun_samples_inner[c]);
    read_query(sun_queries_outer[c], &sun_samples_outer[c]);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    draw_sun_quad(1.1f * disc);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, 0);
    unbind_shader();
    // Emission is lasting GL state, so it is set back to black to keep later objects from glowing.
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    ktgl_program_post_draw();
    glPopMatrix();

    // Defaults for a hidden sun: 100 is above the limit of 50 in bind_glare, so the second layer
    // stays off, and visibility 0 makes draw_ghosts return early.
    glare_scale = 100.0f;
    sun_visibility = 0.0f;
    const float x = screen.x;
    const float y = screen.y;
    // The sun may lie up to one screen size outside the picture. Beyond that, or with a NaN
    // coordinate, the glare stays off until set_sun is called again.
    if (!(screen.z < 0.0f && x >= -W && x <= 2.0f * W && y >= -H && y <= 2.0f * H)) {
        sun_glare = 0;
        return;
    }
    float sum = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
        if (sun_samples_outer[i] != -1) sum += std::fmin(expected, float(sun_samples_outer[i]));
    // Dividing by four full discs smooths changes and counts unissued slots as zero. With 400
    // expected and counts of 400, 400, 200 and 0, the ratio is 0.625 and the visibility about
    // 0.79.
    const float ratio = expected > 0.0f ? sum / (4.0f * expected) : 0.0f;
    if (x < 20.0f || x > W - 20.0f || y < 20.0f || y > H - 20.0f) {
        sun_visibility = 1.0f;
        // Near or past the border the quad can be cut off, so its count says little about
        // occlusion. A full count is stored instead, which keeps the average from dropping as the
        // sun comes back in.
        if (sun_samples_outer[c] != -1) sun_samples_outer[c] = prj::truncate_to_int32(expected);
    } else {
        sun_visibility = std::sqrt(ratio > 0.0f ? ratio : 0.0f);
    }
    if (ratio > 0.0f && uint32_t(sun_samples_inner[c]) > 0u)
        glare_scale = sun_intensity * 0.4f / std::fmax(0.005f, ratio - 0.6f);
}

void PostProcess::draw_ghosts()
{
    if (sun_glare == 0 || ghost_count <= 0) return;
    if (ghost_count > 8) ghost_count = 8;
    const int32_t W = init_width;
    const int32_t H = init_height;
    if (W == 0 || H == 0) return;
    const float sx = (sun_screen[0] - float(W / 2)) / float(W);
    const float sy = -(sun_screen[1] - float(H / 2)) / float(H);
    // Ghosts weaken as the sun leaves the centre: at full visibility f is 1.1 there and 0.6 at the
    // middle of a side edge.
    const double f = (1.1 - std::sqrt(double(sx) * sx + double(sy) * sy)) * double(sun_visibility);
    if (f < 0.001) return;
    // Turns the quad's upward axis towards the sun: a sun straight to the right gives 0 - 90 = -90
    // degrees.
    const float angle = float(std::atan2(sy, sx) * 57.29578f - 90.0f);
    const float size = float(f * f * 0.03 + 0.02);

    chain[0].begin_render(0);
    glViewport(0, 0, used_width[0], used_height[0]);
    setup_2d();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    set_shader_param(27, 5);
    bind_shader(kPostShaderReduce);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, ghost_texture);
    for (int32_t i = 0; i < ghost_count; ++i) {
        const Ghost& g = kGhosts[i];
        glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 3, 0.0f, 0.0f, 0.0f, float(f) * g.brightness * flare[2]);
        glPushMatrix();
        // With sx at 0.4, the first ghost lands at 0.5 - 0.28 = 0.22, across the centre from the
        // sun.
        glTranslatef(sx * g.position + 0.5f, sy * g.position + 0.5f, 0.0f);
        glScalef(size * g.size, size * g.size, 1.0f);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        draw_ghost_quad(i);
        glPopMatrix();
    }
}

// The result tells whether the second layer was set up and must be passed on to unbind_glare,
// which pops the matrices pushed here.
bool PostProcess::bind_glare()
{
    if (sun_glare == 0) {
        set_shader_param(14, 0);
        return false;
    }
    const float W = float(init_width);
    const float u = W != 0.0f ? sun_screen[0] / W : 0.0f;
    const float w = W != 0.0f ? (sun_screen[1] - float(init_height)) / W : 0.0f;
    set_shader_param(14, 1);
    glMatrixMode(GL_TEXTURE);
    // Must come before the push, because it selects unit 4 and each texture unit has its own
    // matrix stack.
    bind_border_texture(4, sun_glare);
    glPushMatrix();
    glTranslatef(0.5f, 0.5f, 0.0f);
    glScalef(0.75f, 0.75f, 1.0f);
    glRotatef(u * 25.0f, 0.0f, 0.0f, 1.0f);
    // The calls act on the coordinates in reverse order: the sun moves to the origin, then the
    // picture is turned and scaled about it, and 0.5 puts the texture's centre there.
    glTranslatef(-u, w, 0.0f);
    const bool second = glare_scale < 50.0f;
    if (second) {
        set_shader_param(14, 2);
        bind_border_texture(5, sun_glare2);
        glPushMatrix();
        glTranslatef(0.5f, 0.5f, 0.0f);
        // A larger scale makes the layer smaller: 16 shrinks it to a sixteenth of the screen
        // width, 1 gives the full width.
        glScalef(glare_scale, glare_scale, 1.0f);
        glRotatef(u * 60.0f, 0.0f, 0.0f, 1.0f);
        glTranslatef(-u, w, 0.0f);
    }
    glMatrixMode(GL_MODELVIEW);
    return second;
}

void PostProcess::unbind_glare(bool second)
{
    // sun_glare must not change between bind_glare and this call, or the pushes and pops no longer
    // match.
    if (sun_glare == 0) return;
    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + 4);
    glPopMatrix();
    if (second) {
        glActiveTexture(GL_TEXTURE0 + 5);
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}
