// The snow ring: a height map of the ring floor that the fighters' bones press marks into; the
// map is turned into normal and light maps and published to the floor shaders.
#include "arcade/src/effect/effect_snow_ring.h"

#include <cmath>
#include <cstring>

#include "arcade/src/aet/spr_args.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/texture.h"
#include "fw/prj/prj_assert.h"
#include "port/fade.h"
#include "port/gl/ktgl.h"
#include "port/hook.h"
#include "port/module_heap.h"
#include "sdk/qel_lib4/include/gs/qel_gs_context.h"

// Keeps a height map of the ring floor, lowers it where tracked bones touch the snow and derives
// the floor's shading from it. Each displayed frame, disp collects the marks in the ring's list
// and queues that list by address. snow_ring_pass later draws it into the map, then makes normals,
// a light map and a filtered copy, in that order, since each step reads the one before. Setup has
// to come first: it registers the pass callback and the reset hook and sets the active flag that
// the other steps test. Release undoes all of this.
const SnowRingParam snow_ring_param = {16, 0.2f, 0.2f, 12.0f, 6.0f, 9934, 9932, 9935, 9936, 3277033, 3};

const int32_t snow_ring_bones[kSnowRingTrackCount] = {0,   10,  72,  101, 73,  102, 128, 134,
                                                      93,  122, 133, 139, 131, 137, 132, 138};

namespace {

// Set by the task's init on whatever stage it runs, so a non-null pointer can still lead to a ring
// that was not set up and is inactive.
SnowRing* g_snow_ring = nullptr;

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

// Runs from display list 22 while snow_ring_pass has the snow map bound as render target. The data
// is the ring's own list, not a copy, so the list and its arrays must stay unchanged between
// queueing and this call.
void snow_ring_draw_footprints(void* data)
{
    const SnowRingFootprints* list = static_cast<const SnowRingFootprints*>(data);
    // Only red holds the height that is lowered here, so the other channels are masked off and
    // must be unmasked again at the end.
    glColorMask(true, false, false, false);
    bind_shader_by_name("SN_FOOT");
    ktgl_program_flush();
    // The matching pop restores the client arrays, including the generic attribute 14 enabled
    // below.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_POINT_SPRITE);
    // The footprint lowers the red height channel.
    glEnable(GL_BLEND);
    // Reverse subtract with both factors at one gives map minus sprite: a height of 0.8 under a
    // sprite value of 0.1 becomes 0.7. Overlapping marks therefore deepen each other.
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glBlendFunc(GL_ONE, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    if (list->texture) glBindTexture(GL_TEXTURE_2D, list->texture->gl_name);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, 1);
    glVertexPointer(3, GL_FLOAT, 12, list->positions);
    glColorPointer(4, GL_UNSIGNED_BYTE, 4, list->colors);
    glPointSize(list->point_size);
    // With this enabled the vertex program supplies the point size, which lets attribute 14 carry
    // a size for each mark.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, int32_t(GL_LOWER_LEFT));
    glEnableVertexAttribArray(14);
    glVertexAttribPointer(14, 1, int32_t(GL_FLOAT), false, 4, list->sizes);
    glDrawArrays(GL_POINTS, 0, list->count);
    glDisable(GL_BLEND);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, 0);
    glPointSize(1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Server state is not covered by the client attribute pop, so blending, point size and sprite
    // state are put back by hand.
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, 0);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glDisable(GL_POINT_SPRITE);
    glPopClientAttrib();
    ktgl_program_post_draw();
    glColorMask(true, true, true, true);
    unbind_shader();
}

// Works through render textures 5 (height), 2 (a target that is pointed at other textures) and 6
// (light). Each stage checks its own inputs, so a missing texture drops the stages that need it
// and the rest still run.
void snow_ring_pass(void* data)
{
    SnowRing* ring = static_cast<SnowRing*>(data);
    if (!ring->active || !ring->footprints_on) return;
    KtglContext* gl = ktgl_get_context();
    qel::cgs_device_context* context = gl ? gl->device_context : nullptr;
    qel::cgs_device_context::begin_event(context, "pass_snowmap");
    RenderTexture* snow = rndpass_get_texture(5);
    if (snow) {
        if (snow->begin_render(0) < 0) {
            prj::print("rt_snow->begin_render() error.\n");
        } else {
            camera_apply();
            // List 22 holds the footprint callback queued by snow_ring_footprints; with no marks
            // this frame the map is left as it is.
            if (object_list_count(22) > 0) disp_object(22, 0, 0);
            snow->end_render();
        }
    }
    const TEXTURE* normal = get_texture(uint32_t(ring->normal_texture));
    RenderTexture* copy = rndpass_get_texture(2);
    RenderTexture* light = rndpass_get_texture(6);
    if (normal && copy && snow) {
        // Redirects this target to level 0 of the normal texture, so that the filter below writes
        // the normals there.
        copy->bind_texture_level(normal->gl_name, 0, 0);
        if (copy->begin_render(0) >= 0) {
            bind_shader(32);  // "SN_NRM"
            // The centre and its four direct neighbours: the height differences between them give
            // the slope at a texel.
            const float taps[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
            imgf_user_filter_sub(normal->gl_name, snow->get_texture_name(), 5, taps);
            unbind_shader();
            copy->end_render();
        }
    }
    // The arguments run destination first, as in the copies below: the height map goes into the
    // target whose texture is published at the end of the pass.
    if (copy && snow) imgf_no_filter_sub_rt(copy, 0, snow, 0, kWhite);
    const TEXTURE* light_input = get_texture(uint32_t(ring->light_texture));
    if (normal && light_input && light) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, normal->gl_name);
        glActiveTexture(GL_TEXTURE0 + 1);
        glBindTexture(GL_TEXTURE_2D, light_input->gl_name);
        if (light->begin_render(0) < 0) {
            prj::print("rt_lightmap->begin_render() error.\n");
        } else {
            bind_shader(31);  // "SN_TSL"
            const TEXTURE* t = light->get_texture();
            const float w = t ? float(t->width) : 0.0f;
            const float h = t ? float(t->height) : 0.0f;
            // The quad covers the whole light map in pixels, and both texture units use the same 0
            // to 1 coordinates. Without a texture the size is 0 and the quad is empty.
            const float corners[4][3] = {{0.0f, h, 0.0f}, {0.0f, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, h, 0.0f}};
            const float coordinates[2][4][2] = {{{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}},
                                                {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}};
            spr_draw_multi_texture(corners, coordinates, 2);
            light->end_render();
            unbind_shader();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The normals have served their purpose once the light map is drawn, so their texture is
    // reused for the filtered light map. Moving this step before the light pass would feed light
    // values in as normals.
    if (normal && copy && light) {
        copy->bind_texture_level(normal->gl_name, 0, 0);
        if (copy->begin_render(0) >= 0) {
            const uint32_t dst = normal->gl_name;
            const uint32_t src = light->get_texture_name();
            const float scale[2] = {1.0f, 1.0f};
            const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (!ring->filtered_copy || ring->filter_mode == 0)
                imgf_no_filter_sub(dst, 0, src, 0, kWhite);
            else if (ring->filter_mode >= 1 && ring->filter_mode <= 3)
                imgf_box_filter(dst, 0, src, 0, ring->filter_mode - 1, scale, kWhite, zero);
            else if (ring->filter_mode == 4)
                imgf_box_filter(dst, 0, src, 0, 3, scale, zero, kWhite);  // weight and addend swapped
            copy->end_render();
        }
    }
    if (copy) rndpass_set_extra_texture(copy->get_texture());
    qel::cgs_device_context::end_event(context);
}

namespace {

// Texture unit 4 holds the light map while the floor object's mesh is drawn.
void floor_light_map(void*, const void*)
{
    // This callback takes over the drawing of the submesh, so the geometry calls below must run
    // even when there is no light map to bind.
    const SubmeshDrawArgs* args = get_draw_args();
    if (!args) return;
    RenderTexture* light = rndpass_get_texture(6);
    const TEXTURE* t = light ? light->get_texture() : nullptr;
    if (t) {
        glActiveTexture(GL_TEXTURE0 + 4);
        glBindTexture(GL_TEXTURE_2D, t->gl_name);
        glActiveTexture(GL_TEXTURE0);
    }
    set_geometry_state(args);
    draw_indices(args);
    reset_geometry_state(args);
    // Unit 4 is cleared and unit 0 made active again, so that later draws do not inherit the light
    // map.
    if (t) {
        glActiveTexture(GL_TEXTURE0 + 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
}

// Does no bounds check: callers must first make sure that count is below capacity, which is 64 for
// the ring's own arrays and 256 for an external set.
void append(SnowRingFootprints& list, float x, float y, float z, float size)
{
    const int32_t i = list.count++;
    list.positions[i][0] = x;
    list.positions[i][1] = y;
    list.positions[i][2] = z;
    list.colors[i] = 0;
    list.sizes[i] = size;
}

}  // namespace

SnowRing* get_snow_ring() { return g_snow_ring; }

// Expects a ring that holds no tracks, because the track pointers are overwritten. The callback
// and the hook keep the ring's address, so it must stay in place until snow_ring_release.
void snow_ring_setup(SnowRing* r)
{
    const SnowRingParam& p = snow_ring_param;
    r->snow_height = p.snow_height;
    r->depth = p.depth;
    // Maps world x and z to -1 to 1 over the ring: with a size of 12 the scale is 1/6, so x = 3
    // lands at 0.5 and x = 6 on the edge.
    r->scale = 1.0f / (p.ring_size * 0.5f);
    r->point_size = p.point_size;
    r->base_texture = p.base_texture;
    r->footprint_texture = p.footprint_texture;
    r->normal_texture = p.normal_texture;
    r->light_texture = p.light_texture;
    r->floor_object = p.floor_object;
    r->filter_mode = p.filter_mode;
    // The texture stays null here; snow_ring_reset_footprints looks it up each time it runs.
    r->list = SnowRingFootprints{0, kSnowRingFootprints, r->own_positions, r->own_colors, r->point_size, nullptr, r->own_sizes};
    set_render_pass_enable(4, 1);
    rendpass_register_callback(0, snow_ring_pass, r);
    r->track_count = kSnowRingTrackCount;
    for (SnowRingTrack*& tracks : r->tracks) {
        tracks = static_cast<SnowRingTrack*>(
            module_heap_alloc(1, sizeof(SnowRingTrack) * kSnowRingTrackCount, "a_malloc", 16));
        // A refused allocation leaves this slot null. snow_ring_track_fighter then skips that
        // fighter, and the other one still leaves marks.
        if (!tracks) continue;
        for (int32_t i = 0; i < kSnowRingTrackCount; ++i) tracks[i] = SnowRingTrack{snow_ring_bones[i], {0, 0, 0}};
    }
    r->footprints_on = 1;
    r->filtered_copy = 1;
    hook_add(4, snow_ring_reset_map_hook, r, 0);
    // Must precede the reset below, which returns at once for an inactive ring.
    r->active = 1;
    snow_ring_reset_map(r);
}

// Does nothing for a ring that was never set up or is already released, so it can be called on
// every stage and more than once.
void snow_ring_release(SnowRing* r)
{
    if (!r->active) return;
    for (SnowRingTrack*& tracks : r->tracks) {
        if (tracks) module_heap_free(1, tracks);
        tracks = nullptr;
    }
    set_render_pass_enable(4, 0);
    rendpass_unregister_callback(0);
    hook_remove(4, snow_ring_reset_map_hook, r);
    r->active = 0;
}

void snow_ring_reset_map(SnowRing* r)
{
    if (!r->active) return;
    RenderTexture* snow = rndpass_get_texture(5);
    const TEXTURE* base = get_texture(uint32_t(r->base_texture));
    if (!snow || !base) return;
    if (snow->begin_render(0) < 0) prj::print("rt_snow->begin_render() error.\n");
    imgf_no_filter_sub(snow->get_texture_name(), 0, base->gl_name, 0, kWhite);
    snow->end_render();
}

void snow_ring_reset_map_hook(void* ring, void*) { snow_ring_reset_map(static_cast<SnowRing*>(ring)); }

// A missing sprite makes snow_ring_footprints give up for the frame, before any track is read or
// updated.
bool snow_ring_reset_footprints(SnowRing* r)
{
    r->list = SnowRingFootprints{0, kSnowRingFootprints, r->own_positions, r->own_colors, r->point_size,
                                 get_texture(uint32_t(r->footprint_texture)), r->own_sizes};
    return r->list.texture != nullptr;
}

// Marks a bone only when it is low enough and has moved since the last call, so a fighter standing
// still does not dig deeper every frame.
void snow_ring_track_fighter(SnowRing* r, int32_t slot, EffectBoneSource get_matrix)
{
    SnowRingTrack* tracks = r->tracks[slot];
    if (!tracks) return;
    for (int32_t i = 0; i < r->track_count; ++i) {
        SnowRingTrack& t = tracks[i];
        // A skeleton without the bone leaves its track alone.
        const float* m = t.bone >= 0 ? get_matrix(slot, t.bone) : nullptr;
        if (!m) continue;
        // The translation sits in the fourth column of a row-major matrix.
        const float p[3] = {m[3], m[7], m[11]};
        // With height and depth both 0.2 this holds for a bone below y = 0.4.
        if (r->snow_height > p[1] - r->depth) {
            const float d[3] = {p[0] - t.previous[0], p[1] - t.previous[1], p[2] - t.previous[2]};
            const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (dist > 0.01f && r->list.count < kSnowRingFootprints && r->list.count < r->list.capacity)
                append(r->list, r->scale * p[0], p[1], r->scale * p[2], r->point_size);
        }
        // Stored for bones above the snow too, so the distance is that of one step and not the way
        // since the last mark.
        for (int32_t k = 0; k < 3; ++k) t.previous[k] = p[k];
    }
}

void snow_ring_footprints(SnowRing* r)
{
    if (!snow_ring_reset_footprints(r)) return;
    // Two fighters with 16 tracks each give at most 32 marks, which fits the 64 entries.
    for (int32_t slot = 0; slot < 2; ++slot) snow_ring_track_fighter(r, slot, effect_fighter_bone_matrix);
    if (r->list.count > 0) entry_object_func(snow_ring_draw_footprints, &r->list, 22);
}

// The ring only borrows the set, which must outlive its use. The next snow_ring_footprints call
// switches back to the ring's own arrays and empties the list, so points added here have to be
// drawn before that.
void snow_ring_reset_external(SnowRing* r, SnowRingExternal* set)
{
    r->list = SnowRingFootprints{0, kSnowRingExternalFootprints, set->positions, set->colors, r->point_size,
                                 get_texture(uint32_t(r->footprint_texture)), set->sizes};
}

void snow_ring_add_footprint(SnowRing* r, const float* position, float tolerance)
{
    // A ring that was not set up has a zeroed list, whose capacity of 0 makes this return as well.
    if (!r || r->list.count >= r->list.capacity) return;
    // The tolerance is also the size of the mark. With 0.05 and a snow height of 0.2, y must lie
    // between 0.15 and 0.25, both ends excluded.
    if (std::fabs(position[1] - r->snow_height) < tolerance)
        append(r->list, r->scale * position[0], 0.0f, r->scale * position[2], tolerance);
}

void snow_ring_add_footprint(const float* position, float tolerance)
{
    snow_ring_add_footprint(g_snow_ring, position, tolerance);
}

// --- task ---

TaskEffectSnowRing::TaskEffectSnowRing() : ring{} {}

// Covers a task destroyed without dest. After dest the pointers are null already, so nothing is
// freed twice.
TaskEffectSnowRing::~TaskEffectSnowRing()
{
    for (SnowRingTrack*& tracks : ring.tracks) {
        if (tracks) module_heap_free(1, tracks);
        tracks = nullptr;
    }
    if (g_snow_ring == &ring) g_snow_ring = nullptr;
}

// Must run before init, which compares this number with the snow stage.
void TaskEffectSnowRing::pre_init(int32_t number) { stage = number; }

bool TaskEffectSnowRing::init()
{
    set_enable(1);
    set_frame_rate(nullptr);
    // On other stages the ring stays inactive, and disp, dest and round_reset then do nothing to
    // it.
    if (stage == snow_ring_param.stage) snow_ring_setup(&ring);
    g_snow_ring = &ring;
    prj::print("TaskEffectSnowRing::init()\n");
    return true;
}

bool TaskEffectSnowRing::dest()
{
    snow_ring_release(&ring);
    g_snow_ring = nullptr;
    prj::print("TaskEffectSnowRing::dest()\n");
    return true;
}

void TaskEffectSnowRing::disp()
{
    if (!enable || !ring.active || !ring.footprints_on) return;
    snow_ring_footprints(&ring);
    // The floor object is queued with floor_light_map, which binds the light map around its draw.
    entry_object_id_ex(ring.floor_object, floor_light_map, &ring);
}

void TaskEffectSnowRing::set_enable(uint8_t value) { enable = value; }

void TaskEffectSnowRing::set_frame_rate(FrameRateControl* rate) { frame_rate = rate ? rate : get_sys_frame_rate(); }

void TaskEffectSnowRing::round_reset() { snow_ring_reset_map(&ring); }
