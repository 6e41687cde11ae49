// The stage task: loads the requested stage (object set, light files, field collision, authored
// animation categories, ambient sounds, effects) one step a frame, draws it, and releases it
// again when another stage is requested or the task ends.
#include "arcade/src/stage/stage_task.h"

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/cloth/wind.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/rob_item.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/shader.h"
#include "arcade/src/render/shadow.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_data.h"
#include "arcade/src/stage/stage_floor.h"
#include "arcade/src/stage/stage.h"
#include "arcade/src/stage/stage_sound.h"
#include "arcade/src/stage/stage_start_angles.h"
#include "arcade/src/stage/stage_systems.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"

namespace {

// Created by create_task_stage and deleted by destroy_task_stage. The free functions below go
// through this pointer, and most of them check it for null first.
TaskStage* task_stage = nullptr;

// Half the ring's width and the floor height just outside it, while a stage is loaded.
float ring_half_size = 0.0f;
float outside_floor_height = -1001.0f;

// Height reported outside the ring while no stage is loaded. free_stage puts it back, and it
// equals the starting value of outside_floor_height.
constexpr float kNoFloor = -1001.0f;
constexpr uint32_t kOutsideFloorMask = 0xc000c700;
constexpr int32_t kNoChara = 21;
// Fallback start points, x, y, z for each of the two fighters: (-1, 0, 0) and (1, 0, 0).
constexpr float kStartW[6] = {-1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kCameraW[3] = {0.0f, 0.0f, 4.3f};

// The row is set as soon as ctrl takes a request and stays until free_stage, so the getters built
// on this already answer with the new stage's values while it is still loading.
const StageTableRow* loaded_row()
{
    if (task_stage && task_stage->row) return task_stage->row;
    prj::print("stage is not read yet.\n");
    return nullptr;
}

// The entry flags are global state that later entries would inherit, so they go back to 0 right
// after the single entry.
void entry_with_flags(int32_t id, uint32_t flags)
{
    set_object_entry_flags(flags);
    entry_object_id(id);
    set_object_entry_flags(0);
}

// Stages 8 and 9 close the ring's floor in the depth buffer with a square that writes depth only.
struct DepthQuad {
    int32_t stage;
    float half_size;
    float height;
};
// Stage 8, for example, gets a 30 by 30 square centred on the origin at y = -0.4.
constexpr DepthQuad kDepthQuads[2] = {{8, 15.0f, -0.4f}, {9, 11.0f, -0.2f}};
constexpr int32_t kDepthQuadShader = 14;

// Callback that disp hands to entry_object_func; data points into kDepthQuads, which lives as long
// as the program, so the pointer stays good whenever the draw happens.
void draw_depth_quad(void* data)
{
    const DepthQuad& q = *static_cast<const DepthQuad*>(data);
    const float s = q.half_size, h = q.height;
    // The order runs counter-clockwise seen from above, so the square's front face points up.
    const float corners[4][3] = {{-s, h, -s}, {-s, h, s}, {s, h, s}, {s, h, -s}};
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDisableClientState(GL_NORMAL_ARRAY);
    // With all four colour channels masked, the draw can change depth but no pixel colour. The
    // mask is not client state, so glPopClientAttrib would not bring it back and it has to be
    // reopened by hand below.
    glColorMask(false, false, false, false);
    bind_shader(kDepthQuadShader);
    ktgl_program_flush();
    glDrawArrays(GL_POLYGON, 0, 4);
    ktgl_program_post_draw();
    unbind_shader();
    glColorMask(true, true, true, true);
    glPopClientAttrib();
}

}  // namespace

// --- life cycle ---

void create_task_stage()
{
    if (!task_stage) task_stage = new TaskStage();
}

// The destructor is defaulted and unloads nothing of the stage; that work belongs to dest, which
// has to finish before the object is deleted.
void destroy_task_stage()
{
    delete task_stage;
    task_stage = nullptr;
}

TaskStage* get_task_stage() { return task_stage; }

// Runs when the task opens and when dest finishes, but not on a change of stage, so the draw
// switches, the matrix and the rotation carry over from one stage to the next.
void TaskStage::reset(uint8_t render)
{
    state = 0;
    stage_number = -1;
    requested = -1;
    row = nullptr;
    effect_flags = 1;
    draw_flare = 1;
    draw_object_a = 1;
    draw_object_b = 1;
    draw_animated = 1;
    render_switch = render;
    object_matrix.set_identity();
    rotation = 0.0f;
}

bool open_stage_task(const char* name, uint8_t render)
{
    if (!task_stage) return false;
    // A failed start means the earlier run has not ended yet. It is asked to end, unless it is
    // already ending, and its fields are left alone because its release still needs state and row.
    if (!start_task(task_stage, name)) {
        prj::print("%s: stage task has not been closed.", "open_stage_task");
        if (!is_task_ending(task_stage)) kill_task(task_stage);
        return true;
    }
    // Only a successful start gets here. This sets requested to -1, so a stage has to be requested
    // after the task is opened; an earlier request is lost.
    task_stage->reset(render);
    open_task_wind(task_stage);
    open_envmap_task(task_stage);
    return false;
}

// Only asks the task to end. The stage itself is given back step by step in dest.
void close_stage_task()
{
    close_envmap_task();
    if (task_stage) kill_task(task_stage);
}

bool is_stage_task_alive() { return task_stage && is_task_alive(task_stage); }
bool is_stage_task_running() { return task_stage && is_task_running(task_stage); }

// --- requests ---

void TaskStage::request(int32_t number)
{
    // -1 withdraws a pending request even while no stage is loaded (its number is -1 then too).
    if (number == -1) {
        requested = -1;
        return;
    }
    // Numbers below -1 are dropped here without a message, as is the stage that is already
    // current.
    if (number < 0 || number >= kStageCount || number == stage_number) return;
    requested = number;
}

bool TaskStage::is_loading() const { return requested == -1 && state != 5; }

// Only numbers that are too high are reported. Negative ones pass on to TaskStage::request, where
// -1 withdraws a pending request.
void request_stage(int32_t number)
{
    if (number >= kStageCount) {
        prj::print("Error: invalid stage number (%d)\n", number);
        return;
    }
    if (task_stage) task_stage->request(number);
}

bool is_stage_loading() { return task_stage && task_stage->is_loading(); }
int32_t get_stage_number() { return task_stage ? task_stage->stage_number : -1; }

// --- control ---

bool TaskStage::ctrl()
{
    // A pending request is acted on only in state 0 or 5. One that arrives during a load waits
    // until that load reaches 5; the stage is then released down to 0 and the next call takes the
    // request.
    if (requested != -1) {
        if (state == 0) {
            stage_number = requested;
            row = &stage_table[requested];
            requested = -1;
            state = 1;
        } else if (state == 5) {
            // Starts the release by moving state 5 to 7. Later calls carry on through the state >=
            // 6 branch, so the release runs to its end even if the request is withdrawn meanwhile.
            release_step();
            return false;
        }
    }
    // A request taken just above has set state 1, so its first load step runs in this same call
    // and state 1 does not outlast it.
    if (state >= 1 && state <= 4)
        load_step();
    else if (state >= 6)
        release_step();
    return false;
}

float stage_chara_weight(int32_t chara)
{
    switch (chara) {
    case 1:
    case 4:
    case 7: return 1.1f;
    case 2:
    case 9: return 1.3f;
    case 11:
    case 12: return 1.2f;
    default: return 1.0f;
    }
}

// Sums the item point costs of each fighter slot times the character's factor. 12 points on
// character 2 and 4 on character 11 give 12 * 1.3 + 4 * 1.2 = 20.4. Empty slots add nothing, and
// without a RobManagement the result is 0.
float stage_equipment_weight()
{
    RobManagement* rm = get_rob_management();
    if (!rm) return 0.0f;
    float weight = 0.0f;
    for (int32_t slot = 0; slot < 2; ++slot) {
        const int32_t chara = rm->get_chara_id(slot);
        const RobItemWork* work = rm->get_rob_item(slot);
        if (chara == kNoChara || !work) continue;
        int64_t points = 0;
        for (int32_t item : work->item_ids) points += item_point_cost(chara, item);
        weight += float(points) * stage_chara_weight(chara);
    }
    return weight;
}

// Advances at most one state a call. A wait that is not over returns with the state unchanged, so
// the same checks run again on the next call.
void TaskStage::load_step()
{
    switch (state) {
    case 1: {
        const float weight = stage_equipment_weight();
        rob_disp_set_stage_entry_bytes(row->fighter_entry100, row->fighter_entry400);
        rndpass_set_reflection_mode(row->render_mode);
        if (const int32_t* r = row->reflection) {
            set_render_pass_enable(2, 1);
            rndpass_set_reflection_texture_index(r[0]);
            rndpass_set_reflection_blur(r[1], r[2]);
            rndpass_set_use_reflection_texture(1);
        }
        // Heavy equipment costs the stage its refraction pass: a weight of 20.4 leaves it off,
        // 19.9 turns it on. The weight is taken once per load, so later item changes do not alter
        // the choice.
        if (row->refraction && weight < 20.0f) {
            set_render_pass_enable(3, 1);
            rndpass_set_refraction_texture_index(*row->refraction);
            rndpass_set_use_refraction_texture(1);
        }
        if (stage_number == 16 || stage_number == 40)
            if (Shadow* shadow = get_shadow()) shadow->set_switch(0);
        request_objset(row->objset, 1);
        state = 2;
        break;
    }
    case 2:
        if (check_objset_loaded(row->objset, false)) return;
        LightTableProc::request_stage(stage_number);
        field_coli_request_load(row->collision);
        a3d::category_load_req(row->code);
        a3d::category_load_req(row->effect_category);
        open_stage_sound(stage_number);
        state = 3;
        break;
    case 3: {
        // The waits run in sequence: each one is polled only once those above it are done, and
        // nothing below them happens until all have passed.
        if (check_objset_loaded(row->objset, false)) return;
        if (LightTableProc::poll() != 0) return;
        if (field_coli_check_loaded()) return;
        if (!a3d::category_load_is_done(row->code) || !a3d::category_load_is_done(row->effect_category)) return;
        if (stage_sound_is_loading()) return;
        if (row->texture != -1)
            if (PostProcess* pp = get_post_process()) pp->add_capture(get_texture(uint32_t(row->texture)));
        if (Shadow* shadow = get_shadow()) {
            Shadow::set_dist_attn(shadow, row->shadow_dist_attn);
            shadow->set_second_param(row->shadow_second);
        }
        effect_request_stage(stage_number);
        effect_set_enable_all(effect_flags);
        state = 4;
        ring_half_size = row->ring_size * 0.5f;
        // Probes the floor one unit beyond the ring's edge on the +z side, at height 1. A ring
        // size of 16 gives half 8 and the point (0, 1, 9). It needs the field collision, which is
        // why it comes after the waits.
        const float p[3] = {0.0f, 1.0f, ring_half_size + 1.0f};
        outside_floor_height = field_coli_floor_height_in(p, 0.0f, kOutsideFloorMask);
        break;
    }
    case 4:
        if (effect_manager_ctrl()) return;
        check_objset_loaded(row->objset, true);  // the set drops its file buffer
        state = 5;
        break;
    default:
        break;
    }
}

// Undoes as much as the current state has set up, one step a call. Both ctrl and dest drive it
// until the state is back at 0.
void TaskStage::release_step()
{
    // Gives back what was requested from state 2 on. It reads row, so it has to run before
    // free_stage clears it.
    auto release_lent = [this] {
        if (row->texture != -1)
            if (PostProcess* pp = get_post_process()) pp->remove_capture(get_texture(uint32_t(row->texture)));
        // Brings the shadow back after stages 16 and 40, for which state 1 switches it off.
        if (Shadow* shadow = get_shadow()) shadow->set_switch(1);
        close_stage_sound();
        a3d::category_free(row->effect_category);
        a3d::category_free(row->code);
        field_coli_unload();
    };
    // Last step of each release path: row is needed for the object set and is cleared only
    // afterwards, and state 0 lets ctrl take the next request.
    auto free_stage = [this] {
        ring_half_size = 0.0f;
        outside_floor_height = kNoFloor;
        free_objset(row->objset);
        set_render_pass_enable(3, 0);
        set_render_pass_enable(2, 0);
        rndpass_set_use_refraction_texture(0);
        rndpass_set_use_reflection_texture(0);
        // disp sets this from render_switch on each frame it draws; with the stage gone it goes
        // back to 1.
        rndpass_set_clear_before_post(1);
        stage_number = -1;
        row = nullptr;
        state = 0;
    };
    switch (state) {
    case 0: return;
    case 1:
    case 2: free_stage(); return;
    // In state 3 the loads of state 2 are under way, but the effects are not requested until that
    // state ends, so there are no effects to wind down.
    case 3:
    case 8:
        release_lent();
        free_stage();
        return;
    case 4:
    case 5:
    case 6:
        // The effects go first. The object set, collision and animation categories stay loaded
        // until state 7 sees effect_release_stage return false.
        effect_end_stage();
        state = 7;
        return;
    case 7:
        if (!effect_release_stage()) state = 8;
        return;
    default:  // 9
        free_stage();
        return;
    }
}

// Returns false while there is still something to release. From state 5 it takes at least three
// calls: 5 to 7, 7 to 8, then 8 to 0, where the fields are reset and it returns true.
bool TaskStage::dest()
{
    release_step();
    if (state != 0) return false;
    reset(0);
    return true;
}

// --- display ---

void stage_entry_flag200(int32_t id) { entry_with_flags(id, 0x80000200); }
void stage_entry_flag400(int32_t id) { entry_with_flags(id, 0x80000400); }

// Enters the object twice, once per entry mode, each with the cull function for that mode. Mode,
// flags and cull function are then put back so that later entries are not affected.
void stage_entry_shadow_caster(int32_t id)
{
    for (int32_t mode = 0; mode < 2; ++mode) {
        set_object_entry_mode(mode);
        shadow_set_cull_func(mode);
        set_object_entry_flags(0x80000080);
        entry_object_id(id);
    }
    set_object_entry_flags(0);
    set_object_cull_func(nullptr);
    set_object_entry_mode(0);
}

void TaskStage::disp()
{
    // Zero effect flags hide the whole stage, not only its effects, and also skip the flare and
    // the clear setting at the end.
    if (state != 5 || !effect_flags) return;
    glPushMatrix();
    glRotatef(rotation, 0.0f, 1.0f, 0.0f);
    if (row->object_a != -1 && draw_object_a) entry_object_id(row->object_a);
    if (row->object_b != -1 && draw_object_b) entry_object_id(row->object_b);
    if (row->object_shadow_caster != -1) stage_entry_shadow_caster(row->object_shadow_caster);
    if (row->object_flag200 != -1) stage_entry_flag200(row->object_flag200);
    if (row->object_flag400 != -1) stage_entry_flag400(row->object_flag400);
    // The cast only satisfies the callback's void* parameter; draw_depth_quad reads the entry as
    // const.
    for (const DepthQuad& q : kDepthQuads)
        if (q.stage == stage_number) entry_object_func(draw_depth_quad, const_cast<DepthQuad*>(&q), 21);
    if (row->object_animated != -1 && draw_animated) {
        // Multiplied on top of the rotation for this object alone. It comes last before the pop
        // because it would also move anything entered after it.
        glMultTransposeMatrixf(object_matrix.m);
        entry_object_id(row->object_animated);
    }
    glPopMatrix();
    // flare[0] alone decides whether the stage has a sun; the other two numbers are used as they
    // are.
    if (row->flare[0] != -1 && draw_flare)
        if (PostProcess* pp = get_post_process()) {
            // The GL names of the three sun textures in the stage's set (-1 when missing).
            const SunTextures sun = {uint32_t(objset_get_gl_texture(row->objset, row->flare[0])),
                                     uint32_t(objset_get_gl_texture(row->objset, row->flare[1])),
                                     uint32_t(objset_get_gl_texture(row->objset, row->flare[2]))};
            pp->set_sun(&sun, row->flare_strength, row->flare_parameter);
        }
    rndpass_set_clear_before_post(render_switch);
}

// --- switches ---

void set_stage_effect_flags(uint8_t flags, uint8_t apply)
{
    if (!task_stage) return;
    task_stage->effect_flags = flags;
    if (apply) effect_set_enable_all(flags);
}

// Without a task, *out is left as it was, so the caller should set it beforehand.
void get_stage_effect_flags(uint8_t* out)
{
    if (out && task_stage) *out = task_stage->effect_flags;
}

void set_stage_draw_flare(uint8_t on)
{
    if (task_stage) task_stage->draw_flare = on;
}
void set_stage_draw_object_a(uint8_t on)
{
    if (task_stage) task_stage->draw_object_a = on;
}
void set_stage_draw_object_b(uint8_t on)
{
    if (task_stage) task_stage->draw_object_b = on;
}
void set_stage_draw_animated(uint8_t on)
{
    if (task_stage) task_stage->draw_animated = on;
}
void set_stage_render_switch(uint8_t on)
{
    if (task_stage) task_stage->render_switch = on;
}
void set_stage_object_matrix(const float* matrix)
{
    if (task_stage && matrix) task_stage->object_matrix.set(matrix);
}
// Turns everything disp enters about the vertical axis, but not the ring tests below, which stay
// aligned to the x and z axes.
void set_stage_rotation(float degrees)
{
    if (task_stage) task_stage->rotation = degrees;
}

// --- values of the loaded row ---

int32_t get_stage_ring_type()
{
    const StageTableRow* row = loaded_row();
    return row ? row->ring_type : 0;
}

int32_t get_stage_footstep_set()
{
    const StageTableRow* row = loaded_row();
    return row ? row->footstep : 0;
}

// 0 selects the ring size and any other value the wall ring size. Both are full widths; the ring
// tests work with half of the first.
float get_stage_ring_size(int32_t which)
{
    const StageTableRow* row = loaded_row();
    if (!row) return 16.0f;
    return which == 0 ? row->ring_size : row->wall_ring_size;
}

const float* get_stage_camera_vector()
{
    const StageTableRow* row = loaded_row();
    return row ? row->camera_vector : kCameraW;
}

const uint16_t* get_stage_start_angles()
{
    const StageTableRow* row = loaded_row();
    return row ? row->start_angles : stage_start_angles[STAGE_ORIENTATION_W];
}

const float* get_stage_start_positions()
{
    const StageTableRow* row = loaded_row();
    return row ? row->start_positions : kStartW;
}

// The fighter code's names for the same values: the start points, the footstep set as the floor
// kind, and the kind value, which is 0 on every stage of the table.
const float* get_stage_data_record() { return get_stage_start_positions(); }
int32_t get_stage_floor_kind() { return get_stage_footstep_set(); }
int32_t get_stage_data_value()
{
    // Called only for its message when no stage is loaded; the result does not depend on the row.
    loaded_row();
    return 0;
}

// --- ring ---

float stage_outside_ring_height_margin(const float* point, float margin)
{
    const float half = ring_half_size + margin;
    if (point[0] > half || point[0] < -half || point[2] > half || point[2] < -half) return outside_floor_height;
    return 0.0f;
}

float stage_outside_ring(const float* point) { return stage_outside_ring_height_margin(point, 0.0f); }

// Same test as stage_outside_ring_height_margin, but it tells inside from outside even when the
// floor outside is also at height 0.
bool stage_outside_ring_margin(const float* point, float margin)
{
    const float half = ring_half_size + margin;
    return point[0] > half || point[0] < -half || point[2] > half || point[2] < -half;
}

float get_stage_floor_height(const prj::vecmath::Vector3<float>& point, float margin)
{
    const float p[3] = {point.x, point.y, point.z};
    return stage_outside_ring_height_margin(p, margin);
}

// Unlike a release, this sets the outside height to 0 rather than kNoFloor, so the height
// functions return 0 everywhere until a load sets both values again.
void stage_clear_ring_values()
{
    ring_half_size = 0.0f;
    outside_floor_height = 0.0f;
}

float stage_ring_half_size() { return ring_half_size; }
float stage_outside_floor_height() { return outside_floor_height; }

// --- the versus match's names ---

bool is_stage_ready() { return !is_stage_loading(); }
const char* stage_get_code(int32_t stage) { return stage_table_get_code(stage); }
