// The fight camera: it frames both fighters from the side, glides in at a round start, turns
// only past a dead band, stays inside the ring, shakes on impacts, follows the camera requests
// of motions and hands the picture to cut scenes and back.
#include "arcade/src/auth3d/gamecam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/stage/stage_data.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_round.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/crt_rand.h"
#include "port/hook.h"

// ---- the game behind the cameras ----

namespace {

// The camera code reads the game through this object, and set_camera_world swaps in another one.
// Passing null there brings the default back, so the pointer is never null.
CameraWorld g_default_camera_world;
CameraWorld* g_camera_world = &g_default_camera_world;

// Null without a manager or for a slot other than 0 and 1; callers test the result before they use
// it.
RobImpl* rob_at(int32_t slot)
{
    RobManagement* rm = get_rob_management();
    return rm && (slot == 0 || slot == 1) ? rm->get_rob(slot) : nullptr;
}

RobDetail* detail_at(int32_t slot)
{
    RobManagement* rm = get_rob_management();
    return rm && (slot == 0 || slot == 1) ? rm->get_rob_detail(slot) : nullptr;
}

}  // namespace

CameraWorld* camera_world() { return g_camera_world; }
void set_camera_world(CameraWorld* world) { g_camera_world = world ? world : &g_default_camera_world; }

// All three floats are written in every case; a fighter that cannot be found stands at the origin.
void CameraWorld::root_pos(int32_t slot, float* out)
{
    RobManagement* rm = get_rob_management();
    const float* p = rm && (slot == 0 || slot == 1) ? rm->get_rob_root_pos(slot) : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = p ? p[i] : 0.0f;
}
bool CameraWorld::state_flag2(int32_t slot)
{
    const RobImpl* r = rob_at(slot);
    return r && r->is_state_flag2();
}
bool CameraWorld::state_flag_bit4(int32_t slot)
{
    const RobDetail* d = detail_at(slot);
    return d && d->state && d->get_state_flag_bit4();
}
bool CameraWorld::state_bit1(int32_t slot)
{
    const RobDetail* d = detail_at(slot);
    const RobState* s = d && d->state ? d->get_state() : nullptr;
    return s && (s->flags0 & 0x02) != 0;
}
int32_t CameraWorld::special_motion(int32_t slot)
{
    const RobImpl* r = rob_at(slot);
    return r ? r->is_special_motion() : 0;
}
int32_t CameraWorld::chara_id(int32_t slot)
{
    RobManagement* rm = get_rob_management();
    return rm ? rm->get_chara_id(slot) : -1;
}
int16_t CameraWorld::vitality(int32_t slot)
{
    RobManagement* rm = get_rob_management();
    return rm ? rm->get_vitality(slot) : 0;
}
// Returns the slot of the fighter with an event, or -1 for none. The angle is cleared first, so it
// reads 0 when there is no manager.
int32_t CameraWorld::find_event(uint16_t* angle)
{
    RobManagement* rm = get_rob_management();
    *angle = 0;
    return rm ? rm->find_rob_event(angle) : -1;
}
void CameraWorld::camera_target(int32_t slot, prj::vecmath::Matrix4f* out, bool first_frame)
{
    if (RobImpl* r = rob_at(slot))
        r->get_camera_target(out, first_frame);
    else
        out->set_identity();
}
// On false the matrix is left as it was, so the caller must not use it.
bool CameraWorld::shadow_matrix(int32_t slot, prj::vecmath::Matrix4f* out)
{
    const RobImpl* r = rob_at(slot);
    const prj::vecmath::Matrix4f* m = r ? r->get_shadow_record() : nullptr;
    if (m) *out = *m;
    return m != nullptr;
}
float CameraWorld::stage_distance() { return get_stage_ring_size(0); }
void CameraWorld::stage_center(float* out)
{
    const float* c = get_stage_camera_vector();
    for (int i = 0; i < 3; ++i) out[i] = c[i];
}
void CameraWorld::stage_points(float* out)
{
    const float* p = get_stage_data_record();
    for (int i = 0; i < 6; ++i) out[i] = p[i];
}
int32_t CameraWorld::stage_number() { return get_stage_number(); }
bool CameraWorld::wide_screen()
{
    const ScreenMode* mode = get_screen_mode();
    return mode && mode->wide != 0;
}
// On false neither output is written.
bool CameraWorld::round_result(int32_t* winner, int32_t* result_kind)
{
    GameSequence* game = get_game_sequence();
    if (!game) return false;
    const RoundState* round = game->get_versus_state()->get_round_state();
    *winner = round->get_round_winner();
    *result_kind = round->get_result_kind();
    return true;
}

// ---- tables ----

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Headings are in 16-bit units, 65536 to the full turn: 0xc00 is 16.9 degrees, 0x400 is 5.6, and
// the largest step 0x3c00 is 84.4, just under a quarter turn.
constexpr int32_t kDeadBandMax = 0xc00;
constexpr int32_t kDeadBandMin = 0x400;
constexpr int32_t kHeadingStepMax = 0x3c00;
constexpr int32_t kPullBackStep = 0x1400;
constexpr float kPullBackMin = 1.0f;
constexpr float kPullBackMax = 3.0f;
constexpr float kEyeSmoothing = 0.1f;
constexpr float kCloseFighters = 1.0f;

// The hook events the camera listens to: a fighter's event and a motion's shake command.
constexpr int32_t kHookFighterEvent = 0;
constexpr int32_t kHookMotionShake = 19;

struct ShakePreset {
    const char* name;
    int32_t kind;
    int32_t axis;
    float amplitude;
    float step;
    float decay;
};

// Kinds 0 to 3 index kShakePatterns; the kinds from here on are not tables.
constexpr int32_t kShakeSine = 4;
constexpr int32_t kShakeTriangle = 5;
constexpr int32_t kShakeNone = 6;

// Row 0 also serves for presets out of range. The table kinds ignore the last three numbers. For
// the generated ones amplitude over decay gives the length: 0.01 / 0.0005 is about 20 frames.
const ShakePreset kShakePresets[11] = {
    {"NORMAL", kShakeTriangle, 0, 0.01f, 0.5f, 0.0005f}, {"XQ4_0", 0, 0, 0, 0, 0},
    {"XQ4_1", 1, 0, 0, 0, 0},                            {"XQ4_2", 2, 0, 0, 0, 0},
    {"XQ4_3", 3, 0, 0, 0, 0},                            {"WAVE_0", kShakeSine, 0, 0.01f, 1.0f, 0.0005f},
    {"WAVE_1", kShakeSine, 0, 0.005f, 1.0f, 0.0002f},    {"WAVE_2", kShakeSine, 0, 0.003f, 1.0f, 0.0001f},
    {"TRI_0", kShakeTriangle, 0, 0.02f, 0.5f, 0.001f},   {"TRI_1", kShakeTriangle, 0, 0.01f, 0.5f, 0.0005f},
    {"TRI_2", kShakeTriangle, 0, 0.005f, 0.5f, 0.0003f},
};

// Ends a pattern when it stands in either column; every table needs it, since no length is stored.
constexpr int16_t kEnd = 0x7fff;

// One pair per frame, in 16-bit angle units: 48 is about 0.26 degrees. With axis 0 the first
// column is the pitch and the second the yaw; axis 1 swaps them.
const int16_t kShakePattern0[][2] = {
    {1, 0},   {48, 0},  {-48, 0},  {0, -16}, {48, 16}, {0, 0}, {-40, 8}, {0, 0},  {48, 0}, {-8, -8},
    {-48, 0}, {0, 0},   {-32, 0},  {8, 0},   {24, 0},  {0, 8}, {-24, 0}, {-8, 0}, {24, 0}, {0, 0},
    {-16, 0}, {8, 0},   {-16, 0},  {8, 0},   {-8, 0},  {-8, 0}, {8, 0},  {-8, 0}, {8, 0},  {kEnd, kEnd}};
const int16_t kShakePattern1[][2] = {
    {32, 0},  {0, 0},   {64, 0},  {96, 0}, {160, 0}, {128, 0}, {96, 0}, {48, 0}, {8, 0},   {16, 0},
    {32, 0},  {96, 0},  {128, 0}, {160, 0}, {128, 0}, {64, 0}, {32, 0}, {16, 0}, {0, 0},   {16, 0},
    {32, 0},  {64, 0},  {32, 0},  {16, 0}, {0, 0},   {-16, 0}, {0, 0},  {kEnd, kEnd}};
const int16_t kShakePattern2[][2] = {
    {256, 0}, {128, 0}, {64, 0},  {0, 0},   {64, 0},  {128, 0}, {176, 0}, {128, 0}, {64, 0}, {32, 0},
    {8, 0},   {16, 0},  {32, 0},  {96, 0},  {128, 0}, {160, 0}, {128, 0}, {64, 0},  {32, 0}, {16, 0},
    {0, 0},   {16, 0},  {32, 0},  {64, 0},  {32, 0},  {16, 0},  {0, 0},   {-16, 0}, {0, 0},  {kEnd, kEnd}};
const int16_t kShakePattern3[][2] = {
    {512, 0},  {480, 0},  {384, 0},  {256, 0},  {0, 0},    {-256, 0}, {-384, 0}, {-448, 0}, {-512, 0}, {-480, 0},
    {-384, 0}, {-256, 0}, {-480, 0}, {-384, 0}, {-256, 0}, {0, 0},    {128, 0},  {256, 0},  {288, 0},  {256, 0},
    {128, 0},  {32, 0},   {-32, 0},  {-64, 0},  {-80, 0},  {-48, 0},  {0, 0},    {16, 0},   {32, 0},   {16, 0},
    {0, 0},    {-16, 0},  {8, 0},    {-8, 0},   {-8, 0},   {8, 0},    {-8, 0},   {8, 0},    {kEnd, kEnd}};
const int16_t (*const kShakePatterns[4])[2] = {kShakePattern0, kShakePattern1, kShakePattern2, kShakePattern3};

// Three groups of start poses. A row with speed 0 ends a group, so each group needs at least one
// such row among its seven, and a usable pose needs a speed above 0. A y that is not positive
// keeps the default eye height.
const StartPose kPoses[3][7] = {
    {{0, 2, 4, 0.8f}, {0, 8, 5, 0.5f}, {5, -0.5f, 2, 0.5f}, {-5, -0.5f, 2, 0.5f}, {5, 8, 2, 0.6f}, {-5, 8, 2, 0.6f},
     {0, 0, 0, 0}},
    {{5, -0.5f, 3, 0.5f}, {-5, -0.5f, 3, 0.5f}, {0, -0.5f, 4, 0.8f}, {0, 8, 5, 0.5f}, {0, 0, 0, 0}},
    {{0, 2, 4, 0.5f}, {6, -0.5f, 2, 0.5f}, {-6, -0.5f, 2, 0.5f}, {6, 8, 2, 0.6f}, {-6, 8, 2, 0.6f}, {0, 10, 20, 0.8f},
     {0, 0, 0, 0}},
};
// Stages in neither of these two lists take their poses from group 2.
const int32_t kGroup0Stages[] = {14, 6, 15, 17, 13, 20};
const int32_t kGroup1Stages[] = {39, 16};

GameCamera* g_camera = nullptr;
std::vector<int32_t>* g_pose_orders = nullptr;

bool near_zero(float x) { return std::fabs(x) <= 1e-6f; }
bool near_one(float x) { return near_zero(x - 1.0f); }

// A value in 16-bit angle units (truncated toward zero), wrapped into the 16 bits.
int16_t to_angle(double units)
{
    // Converting a NaN or an infinity to an integer is undefined, so those give heading 0.
    if (!std::isfinite(units)) return 0;
    // The remainder fits in 32 bits whatever the input, and the narrowing then wraps it: 40000
    // becomes -25536.
    return int16_t(uint16_t(int32_t(std::fmod(units, 65536.0))));
}

// Turns the difference of two headings into the shorter signed turn: 0x7000 - (-0x7000) is 0xe000,
// which wraps to -0x2000.
int16_t wrap16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

float length_xz(const float* v) { return std::sqrt(v[0] * v[0] + v[2] * v[2]); }
float distance_xz(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], 0.0f, b[2] - a[2]};
    return length_xz(d);
}
float distance3(const float* a, const float* b)
{
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return std::sqrt(x * x + y * y + z * z);
}
// (x, z) scaled to length 1; a zero pair is reported and stays as it is.
void normalize_vec2(float& x, float& z)
{
    prj::vecmath::Vector2<float> v(x, z);
    v.normalize();
    x = v.x;
    z = v.y;
}
void lerp3(float* v, const float* to, float t)
{
    for (int i = 0; i < 3; ++i) v[i] += (to[i] - v[i]) * t;
}
// w is the share of b. out may be the same array as a, as follow_cut uses it, because each
// component is read before it is written.
void blend3(float* out, const float* a, const float* b, float w)
{
    for (int i = 0; i < 3; ++i) out[i] = (1.0f - w) * a[i] + w * b[i];
}

bool is_heavy_chara(int32_t id) { return id == 4 || id == 9 || id == 18; }

}  // namespace

// ---- shake ----

void CameraShake::reset()
{
    pattern = nullptr;
    kind = kShakeNone;
    axis = 2;
    index = -1;
    phase = amplitude = phase_step = amplitude_decay = pitch = yaw = 0.0f;
}

// Replaces a running shake rather than adding to it. The angles stay zero until the next update.
void CameraShake::start(int32_t preset)
{
    reset();
    const ShakePreset& row = kShakePresets[preset >= 0 && preset <= 10 ? preset : 0];
    kind = row.kind;
    axis = row.axis;
    if (row.kind <= 3) {
        pattern = kShakePatterns[row.kind];
        index = 0;
    } else {
        amplitude = row.amplitude;
        phase_step = row.step;
        amplitude_decay = row.decay;
    }
}

// Works out this frame's pitch and yaw and steps on. The angles are offsets from the unshaken
// view, not sums, and every way a shake ends goes through reset, which sets them back to zero.
void CameraShake::update()
{
    if (kind == kShakeNone || kind < 0) return;
    if (kind <= 3) {
        if (!pattern || index < 0) {
            reset();
            return;
        }
        const int16_t* e = pattern[index];
        // Tested before the entry is used, so the index never moves past the end mark.
        if (e[0] == kEnd || e[1] == kEnd || (axis != 0 && axis != 1)) {
            reset();
            return;
        }
        const float a = float(e[axis == 0 ? 0 : 1]) * kPi / 32768.0f;
        const float b = float(e[axis == 0 ? 1 : 0]) * kPi / 32768.0f;
        pitch = a;
        yaw = b;
        ++index;
        return;
    }
    float out;
    if (kind == kShakeSine) {
        out = std::sin(phase) * amplitude;
    } else {
        // A triangle wave of period 2 that goes from 0 to 1 and back. With a step of 0.5 it gives
        // 0, 0.5, 1, 0.5, 0, so it pushes to one side only, unlike the sine.
        const float w = std::fmod(phase, 2.0f) < 1.0f ? std::fmod(phase, 1.0f) : 1.0f - std::fmod(phase, 1.0f);
        out = amplitude * w;
    }
    pitch = axis == 0 ? out : 0.0f;
    yaw = axis == 0 ? 0.0f : out;
    phase += phase_step;
    amplitude -= amplitude_decay;
    // This also clears the angles just computed, so the last frame of a shake shows no offset.
    // Written as a negation, the test ends the shake on a NaN amplitude too.
    if (!(amplitude > 0.0f)) reset();
}

void gamecam_start_shake(int32_t preset)
{
    if (g_camera) g_camera->shake.start(preset);
}

void gamecam_on_fighter_event(void*, void*)
{
    // Fighter events stay without a shake from the moment a cut scene is requested until it stops.
    // Motion shakes have no such test.
    if (g_camera && g_camera->cut_state == 0) g_camera->shake.start(2);
}

void gamecam_on_motion_shake(void*, void* argument)
{
    // The argument points to a 16-bit preset number; without one, preset 0 plays.
    int16_t row = 0;
    if (argument) std::memcpy(&row, argument, sizeof row);
    gamecam_start_shake(row);
}

// ---- history ----

void CameraHistory::reset()
{
    std::memset(entries, 0, sizeof entries);
    index = 0;
}

// ---- the camera ----

GameCamera::GameCamera()
{
    shake.reset();
    history.reset();
    cut_state = 0;
    // -1 marks no scene, no handle and no fighter.
    cut_uid = -1;
    cut_handle = -1;
    cut_mirror_bit = cut_side_bit = cut_is_throw = cut_first_frame = cut_blend = 0;
    cut_slot_a = cut_slot_b = -1;
    cut_blend_frames = cut_fov_frames = 0.0f;
    fighter_distance[0] = fighter_distance[1] = 0.0f;
    frozen = intro = intro_disabled = 0;
    std::fill(std::begin(start_pose_counter), std::end(start_pose_counter), 0);
    forced_start_pose = -1;
    start_pose = 0;
    request = CameraRequest{0, 0, {0.0f, 1.0f, 1.0f}, 1, -1};
    swapped = 0;
    intro_speed = 1.0f;
    std::fill(std::begin(separation), std::end(separation), 0.0f);
    for (float* v : {left_position, right_position, interest, midpoint, eye, eye_target, request_eye, request_interest})
        std::fill(v, v + 3, 0.0f);
    clear_state();
}

// Puts back what must not outlast a round. The start pose counters, the forced pose and the intro
// switches are kept, as they span rounds.
void GameCamera::clear_state()
{
    cut_weight = 1.0f;
    hold_requested = ignore_motion_hold = custom_smoothing = 0;
    smoothing_value = -1.0f;
    hold_frames = 0;
    // A motion's request that was still waiting or running ends here instead of moving the camera
    // in the next round.
    request_pending = 0;
    request_countdown = 0;
    request_weight = -1.0f;
    // A smoothing of 1 makes the update methods jump to their targets instead of easing.
    smoothing = 1.0f;
    distance = 0.0f;
    eye_height = interest_height = 1.03f;
    fov = 25.0f;
    fov_extra = 0.0f;
    fov_override = -1.0f;
    // Framing values for a wide screen; set_mode replaces the next four for other screens.
    distance_factor = 2.0f;
    min_distance = 5.1f;
    min_distance_large = 5.175f;
    height_factor = 2.3f;
    eye_dead_zone = interest_dead_zone = height_dead_zone = 0.005f;
    event_offset = 0;
    dead_band = kDeadBandMax;
}

// One fighter with a listed id, in either slot, is enough for the larger minimum.
float GameCamera::min_distance_now()
{
    CameraWorld* w = camera_world();
    return is_heavy_chara(w->chara_id(0)) || is_heavy_chara(w->chara_id(1)) ? min_distance_large : min_distance;
}

// Records where both fighters are, in the world and in pixels, in a ring of 12 entries. A fighter
// with state flag 2 repeats the previous entry, so the camera goes on framing the place where he
// was before the flag.
void GameCamera::push_history()
{
    CameraWorld* w = camera_world();
    CameraHistory::Entry& e = history.entries[history.index];
    const CameraHistory::Entry& previous = history.newest();
    for (int32_t i = 0; i < 2; ++i) {
        if (w->state_flag2(i)) {
            std::memmove(e.position[i], previous.position[i], sizeof e.position[i]);
            std::memmove(e.screen[i], previous.screen[i], sizeof e.screen[i]);
            continue;
        }
        w->root_pos(i, e.position[i]);
        const prj::vecmath::Vector3<float> p(e.position[i][0], e.position[i][1], e.position[i][2]);
        prj::vecmath::Vector3<float> s;
        // The pixel x decides in read_positions who is on the left, so left and right are as the
        // player sees them, not by world axis.
        camera_world_to_screen(&s, &p, false);
        e.screen[i][0] = s.x;
        e.screen[i][1] = s.y;
    }
    history.index = (history.index + 1) % 12;
}

void GameCamera::read_positions()
{
    const CameraHistory::Entry& e = history.newest();
    // Also the slot of the fighter on the left: with pixel x 800 for fighter 0 and 400 for fighter
    // 1 it is 1, and left_position comes from fighter 1. Equal pixels count as swapped.
    swapped = e.screen[0][0] >= e.screen[1][0] ? 1 : 0;
    std::memcpy(left_position, e.position[swapped], sizeof left_position);
    std::memcpy(right_position, e.position[1 - swapped], sizeof right_position);
    // A fighter lower than 1 counts as standing at 1, so going down does not change the framing;
    // only rising above it does.
    left_position[1] = std::max(left_position[1], 1.0f);
    right_position[1] = std::max(right_position[1], 1.0f);
    // Left minus right, x then z. update_eye takes the side the camera stands on from this sign.
    separation[0] = left_position[0] - right_position[0];
    separation[1] = left_position[2] - right_position[2];
}

// Moves the interest toward the point midway between the fighters. The height set here is
// provisional: update_heights writes the final one, so it must run later.
void GameCamera::update_interest()
{
    if (frozen) return;
    for (int i = 0; i < 3; ++i) midpoint[i] = (left_position[i] + right_position[i]) * 0.5f;
    // Keeps the midpoint within 0.8 of the stage distance from the origin: with a distance of 10,
    // a midpoint 12 out is pulled in to 8.
    const float limit = 0.8f * camera_world()->stage_distance();
    const float len = length_xz(midpoint);
    if (len > limit) {
        midpoint[0] *= limit / len;
        midpoint[2] *= limit / len;
    }
    if (intro) midpoint[0] = midpoint[2] = 0.0f;
    if (near_one(smoothing)) {
        std::memcpy(interest, midpoint, sizeof interest);
        return;
    }
    const float r = distance_xz(interest, midpoint);
    // The dead zone has two sizes. Once the interest is within 0.005 of its target the zone opens
    // to 0.3 and small steps of the fighters no longer move the picture; a gap above 0.3 narrows
    // it again, for the eye as well, and following resumes.
    if (r > 0.3f) eye_dead_zone = interest_dead_zone = 0.005f;
    if (r < 0.005f) interest_dead_zone = 0.3f;
    if (r <= interest_dead_zone) return;
    lerp3(interest, midpoint, smoothing * 0.5f);
}

// The camera backs off at once but closes in by at most 0.2 a frame, so 8 to 6 takes ten frames.
// With the fighters 3 apart at height 1, the height term is 0.13 * 2.3 + 1.5 = 1.8, the separation
// wins, and factor 2 gives 6.
void GameCamera::update_distance()
{
    const float h = std::max({0.0f, left_position[1] - 0.87f, right_position[1] - 0.87f});
    const float sep = std::sqrt(separation[0] * separation[0] + separation[1] * separation[1]);
    const float wanted = std::max(std::max(sep, h * height_factor + 1.5f) * distance_factor, min_distance_now());
    distance = wanted >= distance ? wanted : std::max(wanted, distance - 0.2f);
}

void GameCamera::update_heights()
{
    if (!frozen) {
        // Higher with distance: 6 gives 1.1 + 0.03 = 1.13, and from 5 down it stays at 0.93.
        const float wanted = std::max(0.9f, 0.2f * distance - 0.1f) + 0.03f;
        if (near_one(smoothing)) {
            eye_height = interest_height = wanted;
        } else {
            const float fe = std::fabs(eye_height - wanted);
            const float fi = std::fabs(interest_height - wanted);
            // The same two-size dead zone as for the interest, but shared: either height can
            // narrow it, while both must have arrived before it widens.
            if (fe > 0.06f || fi > 0.06f)
                height_dead_zone = 0.005f;
            else if (fe < 0.005f && fi < 0.005f)
                height_dead_zone = 0.06f;
            if (fe > height_dead_zone) eye_height += (wanted - eye_height) * smoothing;
            if (fi > height_dead_zone) interest_height += (wanted - interest_height) * smoothing;
        }
    }
    // Done even when frozen. update_interest and update_eye ease all three components, so these
    // lines must come after them to have the last word on height.
    eye[1] = eye_height;
    interest[1] = interest_height;
}

// Turns the eye around the interest until it looks across the line between the fighters. It needs
// this frame's interest and distance, so it runs after the methods that set them. While both
// fighters are flagged the eye stays put.
void GameCamera::update_eye()
{
    if (frozen) return;
    CameraWorld* w = camera_world();
    const int16_t cur = to_angle(double(camera_get_rotation_y()) * 32768.0 / 180.0);
    int16_t d;
    // During the intro two points of the stage stand in for the fighters, so the glide does not
    // depend on where they move.
    if (intro) {
        float p[6];
        w->stage_points(p);
        d = to_angle(std::atan2(double(p[2] - p[5]), -double(p[0] - p[3])) * 32768.0 / double(kPi));
    } else {
        // The heading at a right angle to the fighters' line, on the side that keeps the left one
        // on the left: left at x = -1 and right at x = 1 give 0, an eye on the +z side.
        d = to_angle(std::atan2(double(separation[1]), -double(separation[0])) * 32768.0 / double(kPi));
    }

    uint16_t v = 0;
    const int32_t slot = w->find_event(&v);
    int32_t e = 0;
    if (slot >= 0) {
        // A quarter turn to one side or the other, depending on whether the event's fighter is the
        // left one, plus the event's own angle, taken relative to the normal heading. The clamp
        // limits the swing to 45 degrees.
        e = wrap16((slot == swapped ? -0x4000 : 0x4000) + int32_t(int16_t(v)) - d);
        e = std::clamp(e, -0x2000, 0x2000);
    }
    // An event sets the offset at once; without one it runs back to zero by 128 units a frame, 64
    // frames from the largest value.
    if (e != 0)
        event_offset = int16_t(e);
    else if (event_offset > 0)
        event_offset = int16_t(std::max(0, event_offset - 128));
    else if (event_offset < 0)
        event_offset = int16_t(std::min(0, event_offset + 128));

    int32_t diff = wrap16(int32_t(d) + event_offset - cur);

    // The intro has no dead band, so the glide ends exactly on its heading.
    int32_t band = 0;
    if (!intro) {
        const float o = length_xz(eye);
        const float r = distance_xz(eye, interest);
        float to_origin[2] = {-eye[0], -eye[2]};
        float to_interest[2] = {interest[0] - eye[0], interest[2] - eye[2]};
        float dot = 0.0f;
        // The directions are only normalized when they are needed; when the test fails, the test
        // below falls back to the widest band without using dot.
        if (r < o && o > 5.0f) {
            normalize_vec2(to_origin[0], to_origin[1]);
            normalize_vec2(to_interest[0], to_interest[1]);
            dot = to_origin[0] * to_interest[0] + to_origin[1] * to_interest[1];
        }
        if (r >= o || o <= 5.0f || dot <= 0.0f) {
            dead_band = kDeadBandMax;
        } else {
            // The band narrows as the eye gets farther out than 5 and looks more directly toward
            // the origin. Eye 7.5 out, looking straight at it: (0.5 + 1) / 2 = 0.75, so the band
            // aims for 3072 - 2048 * 0.75 = 1536.
            const float f = (std::min(1.0f, (o - 5.0f) / 5.0f) + dot) * 0.5f;
            const int32_t wanted = kDeadBandMax + prj::truncate_to_int32(float(kDeadBandMin - kDeadBandMax) * f);
            // The band moves by at most 256 a frame, so a jump in the geometry does not become a
            // jump in the heading.
            if (dead_band < wanted)
                dead_band = int16_t(std::min(wanted, dead_band + 256));
            else
                dead_band = int16_t(std::max(wanted, dead_band - 256));
        }
        band = dead_band;
    }
    // Only the part beyond the band is turned: a difference of 4000 with a band of 3072 turns by
    // 928. The heading thus starts from zero speed at the band's edge.
    if (diff >= band)
        diff -= band;
    else if (diff <= -band)
        diff += band;
    else
        diff = 0;

    // A hold stops the turning only; interest, distance and heights go on following.
    if (hold_frames > 0) diff = 0;
    diff = std::clamp(diff, -kHeadingStepMax, kHeadingStepMax);
    const int16_t heading = wrap16(cur + diff);

    float m = distance;
    const int32_t turn = std::abs(diff);
    // A large turn also swings the eye outward, by 1 at the threshold up to 3 at the largest step:
    // a turn of 0x2800 is halfway and adds 2. The stored distance is not changed.
    if (turn > kPullBackStep)
        m += kPullBackMin + (kPullBackMax - kPullBackMin) * float(turn - kPullBackStep) / float(kHeadingStepMax - kPullBackStep);

    const float h = float(heading) * kPi / 32768.0f;
    // Sine for x and cosine for z match the camera's heading, which is atan2(dx, dz).
    eye_target[0] = interest[0] + std::sin(h) * m;
    eye_target[1] = interest[1];
    eye_target[2] = interest[2] + std::cos(h) * m;
    fov_extra = 0.0f;
    float c = kEyeSmoothing;
    if (intro) c *= intro_speed;

    const float stage = w->stage_distance();
    // The radius around the origin that the eye's target may not leave, chosen by the stage
    // distance.
    const float ring = stage >= 14.0f ? 28.0f : stage <= 11.0f ? 20.0f : 22.0f;
    const float len = length_xz(eye_target);
    // A target 25 out with a ring of 20 is scaled by 0.8. The distance becomes what is left
    // between interest and eye, the eye moves at a tenth of its speed, and on a screen that is not
    // wide the field of view grows by 5 * 0.075 = 0.375 degrees to make up for lost room.
    if (len > ring) {
        eye_target[0] *= ring / len;
        eye_target[2] *= ring / len;
        distance = distance_xz(interest, eye_target);
        c *= 0.1f;
        if (!w->wide_screen()) fov_extra += (len - ring) * 0.075f;
    }

    if (near_one(c)) {
        std::memcpy(eye, eye_target, sizeof eye);
        return;
    }
    const float p = distance_xz(eye, eye_target);
    if (p > 0.3f) eye_dead_zone = interest_dead_zone = 0.005f;
    // Arriving opens the eye's dead zone and ends the intro; from the next frame the fighters
    // decide the heading.
    if (p < 0.005f) {
        eye_dead_zone = 0.3f;
        intro = 0;
    }
    if (p <= eye_dead_zone) return;
    // With the fighters within 1 of each other the eye follows at double speed, unless it is
    // already almost there.
    if (distance3(left_position, right_position) <= kCloseFighters && p > 2.0f * eye_dead_zone) c = std::min(1.0f, 2.0f * c);
    lerp3(eye, eye_target, c);
}

// Pushes the near plane out only when the eye is both far from the origin and far from the
// interest. With the default 12 and 6, an eye 15 from the origin and 8 from the interest gives 3 *
// 0.5 + 0.2 = 1.7. If either is close, the product is 0 and the plane stays at 0.2.
void GameCamera::update_near(bool fixed_near)
{
    if (fixed_near) {
        camera_set_near(0.2f);
        return;
    }
    // c is the eye's distance from the origin, b its distance from the interest, below which
    // nothing is added; some stages have their own.
    float c = 12.0f, b = 6.0f;
    const int32_t stage = camera_world()->stage_number();
    if (stage == 4 || (stage >= 21 && stage <= 25))
        c = 14.0f;
    else if (stage == 6)
        c = 9.3f, b = 3.0f;
    else if (stage == 7)
        c = 10.0f;
    else if (stage == 14)
        c = 6.0f;
    else if (stage == 16)
        c = 10.0f, b = 4.0f;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float g = std::max(0.0f, distance3(origin, eye) - c);
    const float k = std::min(1.0f, std::max(0.0f, distance3(eye, interest) - b) * 0.25f);
    camera_set_near(g * k + 0.2f);
}

// Writes the eye and interest to the global camera, from a motion's request while one runs. True
// tells the caller to keep the near plane at 0.2.
bool GameCamera::apply_request(const float* shaken)
{
    // The request's eye and interest are fixed once, on its first frame; later movement of the
    // fighters does not shift them.
    if (request_pending) {
        if (request.hold_eye) {
            std::memcpy(request_eye, eye, sizeof request_eye);
        } else {
            // The unit line from the left to the right fighter, z negated. For left (-1, 0) and
            // right (1, 0) it is (1, 0) and the offset is added unturned: offset[0] runs along the
            // line toward the right fighter, offset[2] across it toward the camera's usual side.
            float nx = right_position[0] - left_position[0];
            float nz = -(right_position[2] - left_position[2]);
            normalize_vec2(nx, nz);
            const float* off = request.offset;
            request_eye[0] = interest[0] + off[0] * nx + off[2] * nz;
            request_eye[1] = off[1];
            request_eye[2] = interest[2] + off[2] * nx - off[0] * nz;
        }
        std::memcpy(request_interest, interest, sizeof request_interest);
        request_countdown = request.frames;
        request_weight = -1.0f;
        request_pending = 0;
    }
    if (request_countdown <= 0) {
        camera_set_view_point(eye);
        camera_set_interest(shaken);
        return false;
    }
    --request_countdown;
    // The countdown has already been lowered, so an ease ends at weight 0 on the last frame and
    // the next frame continues without a jump. With 10 ease frames and 5 left the weight is 0.25.
    // Without ease frames it stays at -1, which means the request applies in full.
    if (request.ease_frames > 0 && request.ease_frames > request_countdown) {
        const float q = float(request_countdown) / float(request.ease_frames);
        request_weight = q * q;
    }
    const float w = request_weight;
    const bool easing = w >= 0.0f && w < 1.0f;
    float view[3], look[3];
    if (easing)
        blend3(view, eye, request_eye, w);
    else
        std::memcpy(view, request_eye, sizeof view);
    // Without the interest flag the view still tracks the fighters and shakes; with it, the
    // recorded interest carries no shake until the ease.
    if (!request.interest)
        std::memcpy(look, shaken, sizeof look);
    else if (easing)
        blend3(look, shaken, request_interest, w);
    else
        std::memcpy(look, request_interest, sizeof look);
    camera_set_view_point(view);
    camera_set_interest(look);
    return true;
}

void GameCamera::select_mirrored_scene()
{
    // An even number of set bits selects the mirrored scene: mirror and side both set give 2, side
    // alone gives 1 and keeps the plain one.
    const int32_t bits = (cut_mirror_bit ? 1 : 0) + (cut_side_bit ? 1 : 0) + (cut_is_throw ? 1 : 0);
    if (bits % 2 != 0) return;
    const char* name = a3d::uid_get_name(cut_uid);
    if (!name) return;
    const std::string mirrored = std::string(name) + "_M";
    const int32_t uid = a3d::Auth3dManager::find_uid_by_name(mirrored.c_str());
    // A scene without a mirrored twin plays as it is.
    if (uid != -1 && a3d::uid_is_valid(uid)) cut_uid = uid;
}

// Can be called with no scene active, as set_mode and gamecam_end do; the view is asked to update
// only if a valid handle was held.
void GameCamera::stop_scene()
{
    cut_state = 0;
    cut_uid = -1;
    cut_mirror_bit = cut_side_bit = cut_is_throw = cut_first_frame = 0;
    cut_blend = 0;
    cut_fov_frames = 0.0f;
    cut_slot_a = cut_slot_b = -1;
    cut_weight = 1.0f;
    cut_blend_frames = 0.0f;
    if (a3d::handle_is_valid(cut_handle)) camera_request_update();
    a3d::Handle::release(cut_handle);
    cut_handle = -1;
}

// Steps a cut scene through its states: 1 requested, 2 loading, 3 playing, 0 none. Only a playing
// scene returns true, so the fight camera keeps the picture while one loads.
bool GameCamera::update_scene()
{
    if (cut_state == 0) return false;
    CameraWorld* w = camera_world();
    // A slot other than 0 or 1 names no fighter: its tests answer false.
    auto valid = [](int32_t slot) { return slot == 0 || slot == 1; };
    // Either fighter's bit 4 ends the scene in any state, even before it has loaded.
    if ((valid(cut_slot_a) && w->state_flag_bit4(cut_slot_a)) || (valid(cut_slot_b) && w->state_flag_bit4(cut_slot_b))) {
        stop_scene();
        return false;
    }
    if (cut_state == 1) {
        select_mirrored_scene();
        // A new request can arrive while another scene plays, so the old handle is let go before a
        // new one is made.
        a3d::Handle::release(cut_handle);
        cut_handle = a3d::Handle::create(cut_uid);
        if (a3d::handle_is_valid(cut_handle)) {
            a3d::Auth3dManager::uid_load_req(cut_handle);
            cut_state = 2;
        } else {
            cut_handle = -1;
            cut_state = 0;
        }
        return false;
    }
    if (cut_state == 2) {
        if (!a3d::handle_is_loaded(cut_handle)) return false;
        // Throw scenes are reversed by the mirror bit, the others by the side bit.
        if ((cut_is_throw ? cut_mirror_bit : cut_side_bit) == 0) a3d::handle_set_reverse(cut_handle, true);
        a3d::handle_set_enable(cut_handle, true);
        // A blended scene keeps its own field of view, because follow_cut hands that value on to
        // the fight camera.
        if (!w->wide_screen() && !cut_blend) a3d::handle_set_fov_scale(cut_handle, 1.15f);
        a3d::handle_set_paused(cut_handle, false);
        camera_request_update();
        cut_first_frame = 1;
        cut_state = 3;
    }
    // The scene is placed anew each frame, so it moves with its fighter. While his state bit 1 is
    // set, or a throw has no shadow matrix, it stays where it was last placed.
    if (valid(cut_slot_b) && !w->state_bit1(cut_slot_b)) {
        prj::vecmath::Matrix4f m;
        bool have = true;
        if (cut_is_throw) {
            have = w->shadow_matrix(cut_slot_b, &m);
        } else {
            w->camera_target(cut_slot_b, &m, cut_first_frame != 0);
            cut_first_frame = 0;
        }
        if (have) a3d::handle_set_matrix(cut_handle, m.data());
    }
    cut_weight = 1.0f;
    fov_override = -1.0f;
    const float remaining = a3d::handle_get_last_frame(cut_handle) - a3d::handle_get_frame(cut_handle);
    if (cut_blend_frames > 0.0f && cut_blend_frames > remaining) {
        // Squared, so the scene's hold drops fast at first and then gently: 10 frames left of 20
        // give 0.25.
        const float q = remaining / cut_blend_frames;
        cut_weight = q * q;
    }
    if (cut_fov_frames > 0.0f && cut_fov_frames > remaining) fov_override = 25.0f;
    // On its end the scene is released and false is returned, so the fight camera takes over
    // within this same frame.
    if (!a3d::handle_get_ended(cut_handle)) return true;
    stop_scene();
    return false;
}

// Copies the scene's camera into the fight camera's own state, so that when the scene ends the
// fight camera goes on from that view instead of jumping.
void GameCamera::follow_cut()
{
    float e0[3], i0[3];
    camera_get_view_point(e0);
    camera_get_interest(i0);
    // The scene's interest may lie at any depth along its line of sight. The one taken over is on
    // that line but as far from the eye as the fighters' midpoint, a length that suits the fight
    // camera.
    const float t = distance3(midpoint, e0);
    prj::vecmath::Vector3<float> dir(i0[0] - e0[0], i0[1] - e0[1], i0[2] - e0[2]);
    dir.normalize();
    const float p[3] = {e0[0] + t * dir.x, e0[1] + t * dir.y, e0[2] + t * dir.z};
    const float w = cut_weight;
    if (w < 1.0f) {
        blend3(eye, eye, e0, w);
        blend3(interest, interest, p, w);
    } else {
        std::memcpy(eye, e0, sizeof eye);
        std::memcpy(interest, p, sizeof interest);
    }
    if (fov_override > 0.0f) {
        fov = fov_override;
        camera_set_fov(fov);
    } else {
        fov = camera_get_fov();
    }
    // update_heights eases from these values on the next frame; left alone, they would pull the
    // height back at once.
    eye_height = eye[1];
    interest_height = interest[1];
    eye_dead_zone = interest_dead_zone = height_dead_zone = 0.005f;
}

// One frame of the fight camera. Positions are recorded and read first, then interest, distance,
// eye and heights follow in that order because each uses the ones before. Scenes and requests are
// laid over the result last, and the near plane is fitted to the eye held here.
void GameCamera::update_fight()
{
    CameraWorld* w = camera_world();
    push_history();
    shake.update();
    frozen = w->state_flag2(0) && w->state_flag2(1);
    if (w->state_flag_bit4(0) || w->state_flag_bit4(1)) hold_requested = 0;

    const int32_t u = std::max(w->special_motion(0), w->special_motion(1));
    // With neither fighter in a special motion, the switches set for one are dropped, so they must
    // be set again for the next.
    if (u == 0) {
        ignore_motion_hold = custom_smoothing = 0;
        smoothing_value = -1.0f;
    } else if (!ignore_motion_hold && !custom_smoothing) {
        // The motion's number serves as a count of frames to hold the heading; a longer hold
        // already running is kept.
        hold_frames = std::max(hold_frames, u);
    }
    if (hold_requested) hold_frames = std::max(hold_frames, 1);

    smoothing = custom_smoothing && smoothing_value > 0.0f ? smoothing_value : 0.1f;
    read_positions();

    const float sep2 = separation[0] * separation[0] + separation[1] * separation[1];
    // A minimum of 1 holds for this frame only, since the count is lowered at the end. When the
    // fighters are this close, a small step swings the line between them by a large angle, and the
    // camera would spin with it.
    if ((w->state_flag2(0) || w->state_flag2(1)) && std::sqrt(sep2) < 1.5f) hold_frames = std::max(hold_frames, 1);
    if (!custom_smoothing && sep2 < 0.25f) hold_frames = std::max(hold_frames, 1);

    update_interest();
    update_distance();
    update_eye();
    update_heights();

    bool fixed_near = false;
    bool write = true;
    if (update_scene()) {
        fixed_near = true;
        if (cut_blend) {
            follow_cut();
        } else {
            eye_dead_zone = interest_dead_zone = height_dead_zone = 0.005f;
            // A scene that is not blended has the global camera to itself. The fight camera has
            // still been worked out above, ready for its end, and a motion's request stays pending
            // meanwhile.
            write = false;
        }
    } else {
        const float wanted = 25.0f + fov_extra;
        fov = near_one(smoothing) ? wanted : (1.0f - smoothing) * fov + smoothing * wanted;
        camera_set_fov(fov);
        camera_set_roll(0.0f);
    }

    if (write) {
        float s[3];
        // The shake moves a copy of the interest: up by the sine of the pitch times the distance,
        // and around the eye by the yaw. The stored interest stays still, so shakes do not add up.
        // Pitch 0.01 at distance 6 lifts it by 0.06.
        s[1] = interest[1] + std::sin(shake.pitch) * distance;
        const float dx = interest[0] - eye[0], dz = interest[2] - eye[2];
        const float a = shake.yaw;
        s[0] = eye[0] + std::cos(a) * dx + std::sin(a) * dz;
        s[2] = eye[2] + std::cos(a) * dz - std::sin(a) * dx;
        if (apply_request(s)) fixed_near = true;
    }
    update_near(fixed_near);

    if (hold_frames > 0) --hold_frames;
    float view[3];
    // Measured from the view point really set, which may belong to a scene or a request;
    // gamecam_is_near_ring_edge reads these.
    camera_get_view_point(view);
    for (int32_t i = 0; i < 2; ++i) {
        float p[3];
        w->root_pos(i, p);
        fighter_distance[i] = distance3(p, view);
    }
}

// Deals the stage group's poses from a shuffled order, so each comes up once before a new shuffle
// begins when the counter is back at 0.
const StartPose& GameCamera::next_start_pose()
{
    const int32_t stage = camera_world()->stage_number();
    int32_t group = 2;
    if (std::find(std::begin(kGroup0Stages), std::end(kGroup0Stages), stage) != std::end(kGroup0Stages))
        group = 0;
    else if (std::find(std::begin(kGroup1Stages), std::end(kGroup1Stages), stage) != std::end(kGroup1Stages))
        group = 1;
    int32_t n = 0;
    while (kPoses[group][n].speed > 0.0f) ++n;
    std::vector<int32_t>* order = get_start_pose_order(group);
    int32_t& counter = start_pose_counter[group];
    if (counter < 0 || counter >= n) counter = 0;
    if (order && (counter == 0 || int32_t(order->size()) != n)) {
        order->resize(size_t(n));
        for (int32_t i = 0; i < n; ++i) (*order)[size_t(i)] = i;
        // Swaps each place, from the last down, with a random one at or below it.
        for (int32_t i = n - 1; i > 0; --i) std::swap((*order)[size_t(i)], (*order)[size_t(crt_rand() % (i + 1))]);
    }
    // A forced pose outside the group's count is ignored. Without the order array the poses come
    // in table order. The counter moves on even when the pose was forced.
    const int32_t pose = forced_start_pose >= 0 && forced_start_pose < n ? forced_start_pose
                         : order                                          ? (*order)[size_t(counter)]
                                                                          : counter;
    start_pose = pose;
    counter = (counter + 1) % n;
    return kPoses[group][pose];
}

// Sets the camera up for a round. clear_state comes first because it writes the wide-screen
// framing that the block for other screens then replaces.
void GameCamera::set_mode(int32_t mode)
{
    CameraWorld* w = camera_world();
    clear_state();
    camera_reset();
    intro = mode != 1 && !intro_disabled;
    history.reset();
    shake.reset();
    if (!w->wide_screen()) {
        distance_factor = 2.25f;
        min_distance = 5.6f;
        min_distance_large = 5.7f;
        height_factor = 1.8f;
    }
    float b[3];
    w->stage_center(b);
    if (!intro) {
        eye[0] = b[0];
        eye[1] = eye_height;
        eye[2] = b[2];
    } else {
        const StartPose& pose = next_start_pose();
        intro_speed = pose.speed;
        // The unit direction of the stage's camera vector. A pose's z runs along it and its x
        // sideways: for a vector (0, 0, 5) the eye is simply (x, y, z) of the pose.
        float u = b[2], v = b[0];
        normalize_vec2(u, v);
        if (pose.y > 0.0f) eye_height = pose.y;
        eye[0] = pose.x * u + pose.z * v;
        eye[1] = eye_height;
        eye[2] = pose.z * u - pose.x * v;
    }
    interest[0] = 0.0f;
    interest[1] = interest_height;
    interest[2] = 0.0f;
    distance = min_distance_now();
    stop_scene();
    // Fills the whole ring with the present positions, replacing the zeros left by the reset.
    for (int i = 0; i < 12; ++i) push_history();
    camera_request_update();
    camera_set_view_point(eye);
    camera_set_interest(interest);
    camera_set_fov(fov);
    camera_set_roll(0.0f);
}

// ---- entry points ----

GameCamera* get_game_camera() { return g_camera; }

// Null until create_camera_slots has run, or for a group outside the array of 8.
std::vector<int32_t>* get_start_pose_order(int32_t group)
{
    return g_pose_orders && group >= 0 && group < 8 ? &g_pose_orders[group] : nullptr;
}

const StartPose* get_start_poses(int32_t group) { return group >= 0 && group < 3 ? kPoses[group] : nullptr; }

// If memory runs out the pointer stays null, and the start poses then come in table order.
void create_camera_slots()
{
    if (!g_pose_orders) g_pose_orders = new (std::nothrow) std::vector<int32_t>[8];
}

void destroy_camera_slots()
{
    delete[] g_pose_orders;
    g_pose_orders = nullptr;
}

void gamecam_create()
{
    if (!g_camera) g_camera = new (std::nothrow) GameCamera();
}

// Run gamecam_end first: the hooks were added with this pointer and are removed by it.
void gamecam_destroy()
{
    delete g_camera;
    g_camera = nullptr;
}

void gamecam_start(bool no_intro)
{
    if (!g_camera) return;
    g_camera->intro_disabled = no_intro;
    // Clears a pose set earlier, so gamecam_set_start_pose has an effect only after the start.
    g_camera->forced_start_pose = -1;
    hook_add(kHookFighterEvent, gamecam_on_fighter_event, g_camera, 0);
    hook_add(kHookMotionShake, gamecam_on_motion_shake, g_camera, 0);
}

void gamecam_end()
{
    if (!g_camera) return;
    hook_remove(kHookFighterEvent, gamecam_on_fighter_event, g_camera);
    hook_remove(kHookMotionShake, gamecam_on_motion_shake, g_camera);
    camera_reset();
    g_camera->intro_disabled = 0;
    g_camera->stop_scene();
    g_camera->fighter_distance[0] = g_camera->fighter_distance[1] = 0.0f;
}

void gamecam_set_mode(int32_t mode)
{
    if (g_camera) g_camera->set_mode(mode);
}

// Places the eye from (x, z) along the stage's camera vector, then calls camera_update itself, so
// the matrices are ready without waiting for the next frame.
void gamecam_reset_for_round(float x, float z)
{
    GameCamera* c = g_camera;
    if (!c) return;
    camera_reset();
    c->read_positions();
    const float sep = std::sqrt(c->separation[0] * c->separation[0] + c->separation[1] * c->separation[1]);
    c->distance = std::max(sep * c->distance_factor, c->min_distance_now());
    float b[3];
    camera_world()->stage_center(b);
    prj::vecmath::Vector3<float> d(b[0], b[1], b[2]);
    d.normalize();
    c->eye_height = c->interest_height = c->eye[1] = c->interest[1] = 1.0f;
    c->eye[0] = x + d.x * c->distance;
    c->eye[2] = z + d.z * c->distance;
    c->interest[0] = x;
    c->interest[2] = z;
    // Makes the two updates below jump; update_fight chooses its own value again on the next
    // frame.
    c->smoothing = 1.0f;
    c->update_interest();
    c->update_heights();
    camera_request_update();
    camera_set_view_point(c->eye);
    camera_set_interest(c->interest);
    camera_update();
}

void gamecam_update()
{
    if (g_camera) g_camera->update_fight();
}

void gamecam_stop_auth3d()
{
    if (!g_camera) return;
    g_camera->stop_scene();
    g_camera->hold_requested = 0;
    g_camera->custom_smoothing = 0;
    g_camera->smoothing_value = -1.0f;
}

void gamecam_set_target(const CameraRequest* request)
{
    if (!g_camera || !request) return;
    // The request is copied, and replaces one still running; the pending flag makes apply_request
    // start it afresh.
    g_camera->request = *request;
    g_camera->request_pending = 1;
}

void gamecam_request_scene(const CutRequest* request)
{
    GameCamera* c = g_camera;
    if (!c || !request) return;
    // Only recorded here; the handle is made and loading starts at the next update_scene.
    c->cut_state = 1;
    c->cut_slot_a = request->slot_a;
    c->cut_uid = request->uid;
    c->cut_mirror_bit = request->mirror_bit;
    c->cut_side_bit = request->side_bit;
    c->cut_blend = request->blend;
    c->cut_blend_frames = request->blend_frames;
    c->cut_fov_frames = request->fov_frames;
    c->cut_weight = 1.0f;
    const char* category = a3d::uid_get_category(request->uid);
    c->cut_is_throw = category && std::strcmp(category, "NAGE_XQ4") == 0;
    const int32_t b = request->slot_b;
    // A throw scene is placed on the slot given, any other on the opposite fighter: 0 becomes 1
    // and 1 becomes 0. Other values pass unchanged and name no fighter.
    c->cut_slot_b = c->cut_is_throw ? b : b == 0 ? 1 : b == 1 ? 0 : b;
}

void gamecam_set_hold(bool on)
{
    // Holds the heading until switched off, until a fighter's bit 4 is set, or until the next
    // round or stop.
    if (g_camera) g_camera->hold_requested = on;
}
void gamecam_set_ignore_motion_hold(bool on)
{
    if (g_camera) g_camera->ignore_motion_hold = on;
}
void gamecam_set_custom_smoothing(bool on)
{
    if (g_camera) g_camera->custom_smoothing = on;
}
void gamecam_set_smoothing(float value)
{
    // Has an effect only with custom smoothing on and a value above 0; otherwise 0.1 is used.
    if (g_camera) g_camera->smoothing_value = value;
}
void gamecam_set_start_pose(int32_t pose)
{
    if (g_camera) g_camera->forced_start_pose = pose;
}
int32_t gamecam_get_start_pose() { return g_camera ? g_camera->start_pose : 0; }

bool gamecam_is_near_ring_edge()
{
    const GameCamera* c = g_camera;
    // A distance of zero means none has been measured since the start or the end.
    if (!c || near_zero(c->fighter_distance[0]) || near_zero(c->fighter_distance[1])) return false;
    // The edge zone is 2 wide, on the x or the z axis. With a stage distance of 10 it runs from 8
    // to 10, so an eye at x = 8.5 counts if both fighters are within 6 of it.
    const float s = camera_world()->stage_distance() * 0.5f + 3.0f;
    float v[3];
    camera_get_view_point(v);
    auto within = [s](float x) { return s <= std::fabs(x) && std::fabs(x) <= s + 2.0f; };
    return (within(v[0]) || within(v[2])) && c->fighter_distance[0] <= 6.0f && c->fighter_distance[1] <= 6.0f;
}
