// The customize view (two display fighters of one character: the front one shown and turning,
// the back one taking each equipment change) and the customize camera with its framing table.
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/vecmath/matrix4f.h"

namespace {

// Holds two copies of one character in step so that a changed look can be prepared on the hidden
// one and then swapped in, and computes the camera that frames them. Loading registers and equips
// both fighters, polling waits until both run and gives them the same motion, and each step then
// poses both from one shared frame counter and yaw. The camera picks a base row by character, part
// and mirror variant, adds its own clamped offsets and writes the pose to the global camera.
// Loading must come before polling, and polling must finish before stepping, since it sets the
// motion length.
constexpr float kDegToRad = 0.017453292f;
constexpr float kBaseYaw = 87.0f;
constexpr int32_t kCharaRows = 21;

// Indexed by character; the last two entries reuse the motion of character 0.
const int32_t kCustomizeMotions[kCharaRows] = {18538, 18552, 18546, 18553, 18543, 18551, 18542,
                                               18544, 18548, 18556, 18539, 18547, 18555, 18540,
                                               18541, 18549, 18550, 18545, 18554, 18538, 18538};

// Characters 0 to 18: column 0, column 0 mirrored, column 2, column 3 (normal), column 5, and
// column 1 of parts 0 to 3.
struct CameraChara {
    float x, x_mirrored, z, x_offset, z_offset;
    float height[4];
};
const CameraChara kCameraCharas[19] = {
    {3.25f, 3.35f, 1.25f, -0.05f, 0.15f, {0.7f, 1.3f, 1.1f, 0.4f}},
    {3.55f, 3.65f, 1.2f, -0.05f, 0.0f, {0.7f, 1.45f, 1.2f, 0.45f}},
    {3.55f, 3.65f, 1.25f, -0.05f, 0.05f, {0.7f, 1.4f, 1.1f, 0.4f}},
    {3.05f, 3.25f, 1.3f, -0.1f, 0.25f, {0.6f, 1.1f, 0.85f, 0.3f}},
    {3.65f, 3.85f, 1.45f, -0.1f, 0.2f, {0.8f, 1.6f, 1.3f, 0.45f}},
    {3.15f, 3.15f, 1.15f, 0.0f, 0.1f, {0.65f, 1.3f, 1.0f, 0.35f}},
    {3.35f, 3.55f, 1.25f, -0.1f, 0.1f, {0.7f, 1.45f, 1.15f, 0.4f}},
    {3.42f, 3.48f, 1.4f, -0.03f, 0.25f, {0.6f, 1.25f, 1.0f, 0.35f}},
    {3.2f, 3.4f, 1.4f, -0.1f, 0.3f, {0.55f, 1.1f, 0.9f, 0.3f}},
    {3.65f, 3.85f, 1.45f, -0.1f, 0.2f, {0.7f, 1.5f, 1.2f, 0.4f}},
    {3.45f, 3.45f, 1.15f, 0.0f, 0.0f, {0.65f, 1.3f, 1.05f, 0.4f}},
    {3.55f, 3.65f, 1.35f, -0.05f, 0.15f, {0.6f, 1.2f, 0.9f, 0.35f}},
    {3.35f, 3.55f, 1.25f, -0.1f, 0.1f, {0.7f, 1.4f, 1.1f, 0.4f}},
    {3.5f, 3.7f, 1.3f, -0.1f, 0.1f, {0.7f, 1.5f, 1.15f, 0.45f}},
    {3.35f, 3.55f, 1.35f, -0.1f, 0.2f, {0.65f, 1.35f, 1.0f, 0.4f}},
    {2.9f, 3.1f, 1.2f, -0.1f, 0.2f, {0.6f, 1.2f, 0.9f, 0.35f}},
    {3.3f, 3.3f, 1.1f, 0.0f, 0.0f, {0.7f, 1.4f, 1.15f, 0.45f}},
    {3.75f, 3.75f, 1.25f, -0.07f, 0.2f, {0.7f, 1.45f, 1.15f, 0.4f}},
    {3.85f, 3.85f, 1.25f, -0.08f, 0.18f, {0.7f, 1.45f, 1.25f, 0.4f}},
};
// Indexed by part. Part 0 takes the widest angle, 35 degrees, and part 1 the narrowest, 15.
const float kFov[4] = {35.0f, 15.0f, 25.0f, 25.0f};

// The table of 2 x 21 x 4 rows, row (variant x 21 + character) x 4 + part.
struct CameraTable {
    float rows[2 * kCharaRows * 4][11];
    CameraTable()
    {
        for (int32_t v = 0; v < 2; ++v)
            for (int32_t c = 0; c < kCharaRows; ++c)
                for (int32_t p = 0; p < 4; ++p) {
                    // Variant 1, character 3, part 2 gives (21 + 3) x 4 + 2, row 98 of the 168.
                    float* r = rows[(v * kCharaRows + c) * 4 + p];
                    // Characters 19 and 20 have no entry in kCameraCharas. The fixed row fills the
                    // first seven columns and is the same for each part and variant.
                    if (c >= 19) {
                        const float fixed[7] = {-0.83f, 0.5f, 3.0f, 0.0f, 0.75f, 0.0f, 35.0f};
                        std::memcpy(r, fixed, sizeof(fixed));
                    } else {
                        const CameraChara& k = kCameraCharas[c];
                        r[0] = v ? k.x_mirrored : k.x;
                        // Applied after the variant is chosen, so it replaces 3.75 for both the
                        // normal and the mirrored row of this part.
                        if (c == 17 && p == 1) r[0] = 3.85f;
                        r[1] = k.height[p];
                        r[2] = k.z;
                        r[3] = v ? -k.x_offset : k.x_offset;
                        // Target and eye share one height, so the camera looks level for these
                        // characters.
                        r[4] = k.height[p];
                        r[5] = k.z_offset;
                        r[6] = kFov[p];
                    }
                    // The limits are absolute eye heights and angles, common to every row; update
                    // turns them into offset ranges.
                    r[7] = 0.2f;
                    r[8] = 1.8f;
                    r[9] = 10.0f;
                    r[10] = 40.0f;
                }
    }
};

int32_t table_chara(int32_t chara) { return chara < 0 || chara > 20 ? 0 : chara; }

RobManagement* robs() { return get_rob_management(); }

}  // namespace

int32_t customize_motion_id(int32_t chara) { return kCustomizeMotions[table_chara(chara)]; }

const float* customize_camera_row(int32_t chara, int32_t part, int32_t variant)
{
    // Built on the first call and kept, so the returned row pointer stays valid.
    static const CameraTable customize_camera_table;
    const int32_t p = part < 0 || part > 3 ? 0 : part;
    // Any nonzero variant means mirrored, and a part outside 0 to 3 has become 0, so the index
    // stays inside the table.
    const int32_t v = variant ? 1 : 0;
    return customize_camera_table.rows[(v * kCharaRows + table_chara(chara)) * 4 + p];
}

// ---- camera ----

void CustomizeCamera::update(int32_t chara, int32_t variant)
{
    const float* r = customize_camera_row(chara, part, variant);
    // The offsets are limited so that base plus offset stays in range. A base height of 0.7 allows
    // -0.5 to 1.1, and a base angle of 35 allows -25 to 5. The clamped value is stored back, so
    // input past a limit does not pile up and has no delay when it reverses. Yaw has no limit.
    if (height > r[8] - r[1]) height = r[8] - r[1];
    if (height < r[7] - r[1]) height = r[7] - r[1];
    if (fov > r[10] - r[6]) fov = r[10] - r[6];
    if (fov < r[9] - r[6]) fov = r[9] - r[6];
    prj::vecmath::Matrix4f m;
    m.set_identity();
    m.rotate_y(yaw * kDegToRad);
    prj::vecmath::Vector3<float> eye(r[0], r[1] + height, r[2]);
    // The eye is turned about the vertical axis while the target stays on that axis, so yaw orbits
    // the fighter at constant distance and height.
    m.transform_vector(eye, eye);
    CameraPose pose;
    pose.view_point[0] = eye.x;
    pose.view_point[1] = eye.y;
    pose.view_point[2] = eye.z;
    pose.interest[0] = 0.0f;
    pose.interest[1] = r[4] + height;
    pose.interest[2] = 0.0f;
    // The row and the offset are in degrees; the pose takes radians.
    pose.fov = (r[6] + fov) * kDegToRad;
    pose.roll = 0.0f;
    camera_set_pose(pose);
}

void CustomizeCamera::reset(int32_t chara, int32_t new_part, int32_t variant)
{
    // The part is remembered, so later adds and apply keep this framing until the next reset.
    part = new_part;
    height = fov = yaw = 0.0f;
    update(chara, variant);
    camera_request_update();
}

void CustomizeCamera::apply(int32_t chara, int32_t variant)
{
    update(chara, variant);
    camera_request_update();
}

void CustomizeCamera::add_fov(int32_t chara, float delta, int32_t variant)
{
    fov += delta;
    update(chara, variant);
}

void CustomizeCamera::add_height(int32_t chara, float delta, int32_t variant)
{
    height += delta;
    update(chara, variant);
}

void CustomizeCamera::add_yaw(int32_t chara, float delta, int32_t variant)
{
    yaw += delta;
    update(chara, variant);
}

// ---- view ----

void CustomizeView::load()
{
    const PlayerRecord* record = customize_player_record();
    RobManagement* rm = robs();
    if (!record || !rm) return;
    // Costume and items both come from set 0, which is also the set handed to the equipment task
    // below.
    const int32_t costume = record->colour_costume[0];
    RobStartPos entry;
    entry.kind = 3;
    entry.active = 0;
    entry.start_option = entry.clear_drank = 0;
    entry.x = entry.y = entry.z = 0.0f;
    // The entry's last word 0xDD0000 is its facing 0 and its start vitality 221 (0xDD).
    entry.facing = 0;
    entry.vitality = 0xDD;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t slot = rm->entry_rob(record->character, &entry, costume);
        // A negative result means the registration failed; the fighter's own index then stands in
        // as its slot, so the number stays usable. CustomizeMode::ctrl checks whether such a slot
        // really holds a fighter.
        fighters[i].slot = slot < 0 ? i : slot;
        fighters[i].motion = nullptr;
    }
    chara = record->character;
    for (const Fighter& f : fighters)
        if (RobState* state = rm->get_rob_state(f.slot)) state->action.drank_point = 0;
    reset_request = mirror = freeze = 0;
    base_yaw = kBaseYaw;
    yaw = 0.0f;
    int32_t items[24];
    for (int32_t i = 0; i < 24; ++i) items[i] = record->equipment[0][i];
    // Both fighters get the same items, so either can be shown first.
    for (const Fighter& f : fighters) rm->equip_items(f.slot, items, record);
    setup_equip_task(&equipment, chara, 0, costume, items);
    build_slot_items(&equipment);
    build_catalogue(&equipment);
    for (Fighter& f : fighters) {
        // The motion can be null, which is why poll_load, step and toggle_mirror test it before
        // use.
        f.motion = rm->get_motion(f.slot);
        const RobCharaData* data = rm->get_chara_data(f.slot);
        if (f.motion && data) f.motion->set_skeleton(uint8_t(kFighterSkeleton), data->skeleton_variant);
    }
    frame = 0.0f;
    // Cleared last so that poll_load sets up the motion of both fighters again.
    fighters[0].loaded = fighters[1].loaded = 0;
    front = 0;
    back = 1;
}

bool CustomizeView::poll_load()
{
    RobManagement* rm = robs();
    if (!rm) return true;
    for (Fighter& f : fighters) {
        // A fighter already set up is skipped, so its motion and reset are requested once even
        // though this is called repeatedly.
        if (f.loaded || !rm->is_single_running(f.slot)) continue;
        if (f.motion) {
            f.motion->set_motion(uint32_t(customize_motion_id(chara)));
            f.motion->set_frame(frame);
        }
        rm->request_rob_reset(f.slot);
        if (RobImpl* rob = rm->get_rob(f.slot)) rob->disp_ready = 0;  // the character light off
        f.loaded = 1;
    }
    // One finished fighter is not enough: swapping needs both, so loading goes on until the second
    // is ready.
    if (!fighters[0].loaded || !fighters[1].loaded) return true;
    Motion* m = fighters[front].motion;
    // Without a motion the length is 0, and step then keeps the frame at 0.
    length = m ? m->get_frame_count() : 0.0f;
    show_front(true);
    return false;
}

void CustomizeView::step()
{
    prj::vecmath::Matrix4f root;
    root.set_identity();
    root.rotate_y((yaw + base_yaw) * kDegToRad);
    RobManagement* rm = robs();
    if (reset_request) {
        // A reset asked for by toggle_mirror is passed on before the poses are computed, and only
        // once.
        request_reset_both();
        reset_request = 0;
    }
    for (Fighter& f : fighters) {
        if (!f.motion || !rm || !rm->is_slot_used(f.slot)) continue;
        // Both fighters are posed at the same frame, the hidden one too, so a swap does not make
        // the motion jump.
        f.motion->set_frame(frame);
        f.motion->evaluate();
        f.motion->compute_matrices(&root);
    }
    frame += 1.0f;
    // Freezing holds the motion at its first frame, not at the current one.
    if (freeze) frame = 0.0f;
    // With a length of 120 the shown frames are 0 to 119: 119 + 1 reaches the length and wraps to
    // 0.
    if (frame >= length) frame = 0.0f;
}

void CustomizeView::show_front(bool show)
{
    RobManagement* rm = robs();
    if (!rm) return;
    if (!show) {
        // Hiding addresses slots 0 and 1 by number, while showing uses the front fighter's own
        // slot and waits until both are loaded.
        rm->set_rob_active(0, false);
        rm->set_rob_active(1, false);
        return;
    }
    if (fighters[0].loaded && fighters[1].loaded) rm->set_rob_active(fighters[front].slot, true);
}

void CustomizeView::swap(int32_t new_front)
{
    // Any nonzero value makes fighter 1 the front, and the back is always the other one. The
    // indices change even when there is no fighter management to show them.
    front = uint8_t(new_front ? 1 : 0);
    back = uint8_t(1 - front);
    RobManagement* rm = robs();
    if (!rm) return;
    // Both fighters on one slot (a failed registration): that slot stays shown.
    if (fighters[back].slot != fighters[front].slot) rm->set_rob_active(fighters[back].slot, false);
    rm->set_rob_active(fighters[front].slot, true);
}

void CustomizeView::toggle_mirror()
{
    // Both motions are flipped, so the hidden fighter matches after a swap. The camera is not
    // moved here; its next update through the menu functions picks the row for the new variant.
    for (Fighter& f : fighters)
        if (f.motion) f.motion->set_flag2(f.motion->get_flag2() ? 0 : 1);
    reset_request = 1;
    mirror = mirror ? 0 : 1;
}

void CustomizeView::start_equipment()
{
    // The loader is started before the equipment task and ended after it in end_equipment.
    TaskRobLoad::start();
    start_equip_task(&equipment, this);
}

void CustomizeView::end_equipment()
{
    kill_task(&equipment);
    // Pending requests are dropped after the task that could add more is gone and before the
    // loader ends.
    TaskRobLoad::reset_requests();
    TaskRobLoad::end();
}

void CustomizeView::release_fighters()
{
    RobManagement* rm = robs();
    if (!rm) return;
    // Motions are reset while the fighters still exist, before their slots are closed.
    for (int32_t slot = 0; slot < 2; ++slot)
        if (RobImpl* rob = rm->get_rob(slot)) rob->reset_motion();
    rm->close_single(fighters[back].slot);
    // Both fighters fell back to one slot: it is closed once.
    if (fighters[front].slot != fighters[back].slot) rm->close_single(fighters[front].slot);
}

void CustomizeView::request_reset_both()
{
    if (RobManagement* rm = robs()) {
        rm->request_rob_reset(0);
        rm->request_rob_reset(1);
    }
}

void CustomizeView::refresh_base_yaw() { base_yaw = kBaseYaw; }
