// The environment cube map: the task "ENVMAP" draws the stage from just above its origin into the
// six faces of the cube texture (and six previews), blurred and colour-corrected, once per stage.
#include <cstdio>
#include <cstring>
#include <vector>
#include <sstream>
#include <string>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_assert.h"
#include "platform/kovra_fs.h"
#include "port/gl/ktgl.h"
#include "port/task.h"

namespace {

// disp draws nothing and envmap_update renders nothing until a texture with this id exists.
constexpr uint32_t kCubeTextureId = 1136;
// The low bits are zero, so or-ing in the counter gives the ids 0x2A000000 to 0x2A000005.
constexpr uint32_t kPreviewIdBase = 0x2A000000;
constexpr int32_t kPreviewSize = 128;

// One row per cube face, in the order of the GL face enums, because render_face adds the row index
// to GL_TEXTURE_CUBE_MAP_POSITIVE_X. The look vectors apply after the z mirror of
// load_face_camera: row 4 looks along -z and so sees the world's +z side. preview is the sprite
// position that disp uses.
struct FaceRow {
    float look[3];
    float up[3];
    float preview[2];
};
const FaceRow kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {256, 256}},  {{-1, 0, 0}, {0, 1, 0}, {0, 256}},  {{0, 1, 0}, {0, 0, 1}, {128, 128}},
    {{0, -1, 0}, {0, 0, -1}, {128, 384}}, {{0, 0, -1}, {0, 1, 0}, {128, 256}}, {{0, 0, 1}, {0, 1, 0}, {384, 256}},
};

class TaskEnvmap : public Task {
public:
    bool init() override;
    bool ctrl() override { return false; }
    bool dest() override;
    void disp() override;

    void reset();
    void render_face(int32_t i, TEXTURE* cube);
    // Detaches a borrowed texture from the face target, which never owns it.
    void detach()
    {
        face_target.color_texture = nullptr;
        face_target.depth_texture = nullptr;
    }

    // Set by envmap_request_update and consumed by the next envmap_update that finds the task
    // alive.
    uint8_t update_requested = 0;
    int32_t preview_counter = 0;
    // Holds one framebuffer per mip level drawn; the cube and the previews are only attached to it
    // for the time of a draw.
    RenderTexture face_target;
    uint8_t show_previews = 0;
    TEXTURE* previews[6] = {};
    // Each pass runs two box filters, from a to b and back, so 5 passes mean ten filters.
    int32_t blur_passes = 5;
    ImgfColorToneParams correction = {};
    // Stage number of the last rendering; envmap_update skips a request for the same number.
    int32_t last_stage = -1;
};

TaskEnvmap* g_envmap = nullptr;

}  // namespace

// Starts from a fresh struct so that fields not set here, such as offset, keep nothing from a
// correction file loaded earlier.
void envmap_reset_correction(ImgfColorToneParams* c)
{
    *c = ImgfColorToneParams{};
    c->gain[0] = c->gain[1] = c->gain[2] = 1.0f;
    c->saturation = 0.2f;
    c->brightness = -0.8f;
    c->contrast = 0.4f;
}

namespace {

void load_face_camera(const FaceRow& face)
{
    const double eye[3] = {0.0, 0.25, 0.0};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 90 degree field with aspect 1 covers exactly one cube face, so the six pictures meet at
    // their edges.
    gluPerspective(90.0, 1.0, 0.0001, 3000.0);
    // The same view goes into program matrix 0, which ARB vertex programs can read, and into the
    // fixed modelview matrix.
    for (uint32_t mode : {GL_MATRIX0_ARB, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
        gluLookAt(eye[0], eye[1], eye[2], eye[0] + face.look[0], eye[1] + face.look[1], eye[2] + face.look[2],
                  face.up[0], face.up[1], face.up[2]);
        // Mirrors the world in z before the view is applied. This reverses the winding of
        // triangles, which is why render_face switches the front face to clockwise while it draws.
        glScalef(1.0f, 1.0f, -1.0f);
    }
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void TaskEnvmap::reset()
{
    update_requested = 0;
    show_previews = 0;
    blur_passes = 5;
    // Forgetting the stage lets the next request render again even if the stage has not changed.
    last_stage = -1;
    envmap_reset_correction(&correction);
}

bool TaskEnvmap::init()
{
    reset();
    // reset leaves this counter alone, so it restarts here and a reopened task uses the same six
    // preview ids.
    preview_counter = 0;
    for (TEXTURE*& preview : previews) {
        preview = create_texture_2d(kPreviewIdBase | uint32_t(preview_counter), GL_RGBA8, kPreviewSize, kPreviewSize,
                                    0, nullptr);
        ++preview_counter;
    }
    return true;
}

bool TaskEnvmap::dest()
{
    for (TEXTURE*& preview : previews) {
        release_texture(preview);
        // The null pointer makes disp and render_face skip this preview from now on.
        preview = nullptr;
    }
    // The borrowed pointers must go before release, since face_target does not own those textures.
    detach();
    face_target.release();
    reset();
    return true;
}

void TaskEnvmap::disp()
{
    if (!get_texture(kCubeTextureId) || !show_previews) return;
    for (int32_t i = 0; i < 6; ++i) {
        if (!previews[i]) continue;
        SprArgs args;
        args.texture = previews[i];
        args.flags = 0x20000000;
        args.position[0] = kFaces[i].preview[0];
        args.position[1] = kFaces[i].preview[1];
        spr_put(args);
    }
}

void TaskEnvmap::render_face(int32_t i, TEXTURE* cube)
{
    if (!cube || cube->internal_format != GL_RGBA8) return;
    RenderTexture* a = rndpass_get_texture_at(0, 0);
    RenderTexture* b = rndpass_get_texture_at(8, 0);
    if (!a || !b) return;
    a->begin_render(0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    load_face_camera(kFaces[i]);
    glFrontFace(GL_CW);
    rndpass_draw_objects(true);
    glFrontFace(GL_CCW);

    const float scale[2] = {1.0f, 1.0f};
    // The two work textures swap roles. With 5 passes, a ends with ten filters applied and b with
    // nine; the cube levels below are drawn from b and the preview from a.
    for (int32_t p = 0; p < blur_passes; ++p) {
        imgf_box_filter_rt_plain(b, 0, a, 0, 2, scale);
        imgf_box_filter_rt_plain(a, 0, b, 0, 2, scale);
    }

    int32_t max_level = 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->gl_name);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &max_level);
    if (max_level > 2) max_level = 2;
    if (max_level < 0) max_level = 0;
    // The limit of 0 to 2 is written back to the texture, so sampling stays within the levels
    // drawn below. An untouched GL default of 1000 becomes 2, which gives three levels.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, max_level);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // Too few framebuffers for the levels: the old set is dropped so that reserve_fbo can build a
    // larger one.
    if (face_target.fbo_count < max_level + 1) {
        detach();
        face_target.release();
    }
    if (face_target.reserve_fbo(max_level) != 0) {
        prj::print("reserve_fbo  Err !!\n");
    } else {
        const uint32_t face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(i);
        // The work textures are 8-bit: the correction is drawn through the colour-tone program.
        for (int32_t level = 0; level <= max_level; ++level) {
            face_target.attach_textures(face, cube, level, nullptr);
            face_target.begin_render(level);
            imgf_color_tone_draw(b->get_texture_name(), cube->get_width(level), cube->get_height(level), &correction);
            RenderTexture::end_render();
        }
        if (previews[i]) {
            face_target.attach_textures(GL_TEXTURE_2D, previews[i], 0, nullptr);
            face_target.begin_render(0);
            imgf_color_tone_draw(a->get_texture_name(), kPreviewSize, kPreviewSize, &correction);
            RenderTexture::end_render();
        }
        detach();
    }
    // Also reached when reserve_fbo fails, so the function ends rendering on that path too.
    RenderTexture::end_render();
}

// ---- interface ----

void envmap_create()
{
    if (g_envmap) return;
    g_envmap = new TaskEnvmap();
}

void envmap_destroy()
{
    if (g_envmap) g_envmap->detach();
    delete g_envmap;
    g_envmap = nullptr;
}

bool open_envmap_task(Task* parent)
{
    // The result is true only while an older run still blocks the start. That run is then told to
    // end, and the caller can try again later; false means started, or no task object to start.
    if (!g_envmap) return false;
    if (start_child_task(g_envmap, parent, "ENVMAP")) {
        g_envmap->reset();
        return false;
    }
    prj::print("%s: envmap task has not been closed.", "open_envmap_task");
    if (!is_task_ending(g_envmap)) kill_task(g_envmap);
    return true;
}

void close_envmap_task()
{
    if (g_envmap) kill_task(g_envmap);
}

void envmap_request_update()
{
    if (g_envmap) g_envmap->update_requested = 1;
}

bool envmap_is_alive() { return g_envmap && is_task_alive(g_envmap); }

void envmap_update()
{
    if (!envmap_is_alive()) return;
    TaskEnvmap* t = g_envmap;
    TEXTURE* cube = get_texture(kCubeTextureId);
    if (cube && t->update_requested) {
        const int32_t stage = get_stage_number();
        // After stage 5 has been drawn, another request for 5 does nothing, while one for 6
        // redraws the six faces.
        if (stage != t->last_stage) {
            t->last_stage = stage;
            for (int32_t i = 0; i < 6; ++i) t->render_face(i, cube);
        }
    }
    // Cleared even if the cube was missing or the stage unchanged, so such a request is dropped
    // rather than kept for later.
    t->update_requested = 0;
}

void envmap_load_correction(const void* text, uint64_t size)
{
    if (!g_envmap || !text) return;
    std::istringstream in(std::string(static_cast<const char*>(text), size_t(size)));
    float v[9] = {};
    // Expects nine numbers separated by white space: three gains, three offsets, saturation,
    // brightness, contrast. Values after the end of a short text stay 0.
    for (float& value : v) in >> value;
    ImgfColorToneParams& c = g_envmap->correction;
    c = ImgfColorToneParams{};
    for (int k = 0; k < 3; ++k) {
        c.gain[k] = v[k];
        c.offset[k] = v[3 + k];
    }
    c.saturation = v[6];
    c.brightness = v[7];
    c.contrast = v[8];
}

void envmap_get_correction(ImgfColorToneParams* out)
{
    if (g_envmap && out) *out = g_envmap->correction;
}

void envmap_set_correction(const ImgfColorToneParams* in)
{
    if (g_envmap && in) g_envmap->correction = *in;
}

int32_t envmap_get_last_stage() { return g_envmap ? g_envmap->last_stage : -1; }

uint8_t envmap_get_show_previews() { return g_envmap ? g_envmap->show_previews : 0; }

void envmap_set_show_previews(uint8_t on)
{
    if (g_envmap) g_envmap->show_previews = on;
}

void envmap_reset()
{
    if (g_envmap) g_envmap->reset();
}

void envmap_render_face(int32_t face, TEXTURE* cube)
{
    // Draws at once, without looking at update_requested or last_stage and without changing them.
    if (g_envmap && face >= 0 && face < 6) g_envmap->render_face(face, cube);
}

void envmap_copy_to_face(TEXTURE* cube, int32_t face)
{
    if (!cube || face < 0 || face >= 6) return;
    int32_t viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->gl_name);
    // Copies from the lower left corner of the current read framebuffer into level 0, using only
    // the width and height of the viewport. The viewport must not be larger than the face, or GL
    // rejects the copy.
    glCopyTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), 0, 0, 0, 0, 0, viewport[2], viewport[3]);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void envmap_reload_correction(int32_t which)
{
    const char* code = light_stage_code(get_stage_number());
    // A nonzero which selects the rom folder, zero the ram folder. A stage without a code gives a
    // name that ends in "envmap_correct_.txt".
    const std::string path = std::string(which ? "media/rom/light_param/envmap_correct_" : "media/ram/light_param/envmap_correct_") +
                             (code ? code : "") + ".txt";
    std::FILE* file = kp_crt_fsopen(path.c_str(), "rb");
    // A file that cannot be opened leaves the current correction in force.
    if (!file) {
        prj::print("ERROR : can not open %s\n", path.c_str());
        return;
    }
    std::vector<char> text;
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.insert(text.end(), chunk, chunk + n);
    std::fclose(file);
    prj::print("Load : %s\n", path.c_str());
    envmap_load_correction(text.data(), text.size());
}
