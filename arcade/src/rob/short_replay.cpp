// The short replay: "ROB_SHORT_REPLAY_REC" copies both fighters' frame records into a ring of
// 720 frames, "ROB_SHORT_REPLAY" poses the fighters from the ring after the round is judged,
// looping the frames around a knock-out three times.
#include "arcade/src/rob/short_replay.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/effect/effect_task.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_systems.h"
#include "port/hook.h"

namespace {

constexpr int32_t kSrRingFrames = 720;
constexpr int32_t kSrHookKnockOut = 29;
// The loop covers 30 frames and starts up to 15 before the marked one, so the knock-out falls near
// its middle.
constexpr int32_t kSrLoopFrames = 30;
constexpr int32_t kSrLoopLead = 15;

struct ShortReplayStore {
    std::vector<std::vector<RSRData>> rings;  // one ring per player index
};

// Shared by the recorder, the player and the free functions. A usual cycle is short_replay_start,
// short_replay_set_record, frames of recording, short_replay_play_last to choose the range, then
// short_replay_set_play_plain. The ring indices here apply to both fighters' rings alike.
struct ShortReplayStatus {
    int32_t fighter_count;
    // Makes the first playback frame save the live values that short_replay_reset puts back.
    uint8_t start_pending;
    uint8_t playing;
    uint8_t ready;
    uint8_t loop_active;
    uint8_t loop_done_search;
    // True for the one frame after a jump back to loop_start, which must be posed as a cut.
    uint8_t jumped;
    uint8_t down_marked;
    uint8_t loop_allowed;
    uint8_t camera_pending;
    // Ring index of the latest record with bit 0x20 of flags_a; valid only while down_marked is
    // set.
    int32_t down_frame;
    int32_t loop_pass;
    // Ring index that was about to be written when the knock-out was reported.
    int32_t mark_frame;
    int32_t loop_start;
    int32_t loop_end;
    // The next slot to fill, so the newest record is one before it.
    int32_t write_cursor;
    int32_t read_cursor;
    // Goes on counting past 720; it serves to tell whether the ring has been filled.
    int32_t frames_recorded;
    // Both ends of the range are played. -1 means that no range has been chosen since recording
    // began.
    int32_t play_start;
    int32_t play_end;
    int32_t mode;  // 0 off, 1 recording, 2 playing
    std::vector<prj::vecmath::Matrix4f> root_matrices;
    int32_t saved_drank_point[2];
    int32_t saved_match_time;
};

// Both pointers own their objects and are null outside the create and destroy calls, so users test
// them first.
ShortReplayStatus* g_sr_status = nullptr;
ShortReplayStore* g_sr_store = nullptr;

// Corrects by one ring length at most, so the input must lie between -720 and 1439: 725 gives 5
// and -10 gives 710.
int32_t sr_wrap(int32_t i)
{
    if (i >= kSrRingFrames) return i - kSrRingFrames;
    if (i < 0) return i + kSrRingFrames;
    return i;
}

// Counts forward from a to b, across the ring's end if needed: from 710 to 5 is 15 frames. Equal
// indices give 0, never a whole ring.
int32_t sr_distance(int32_t a, int32_t b)
{
    if (a < b) return b - a;
    if (b < a) return b + kSrRingFrames - a;
    return 0;
}

// The record of a player index at a ring index; null when the store has no ring for it.
RSRData* sr_record(int32_t player, int32_t index)
{
    if (!g_sr_store || player < 0 || size_t(player) >= g_sr_store->rings.size()) return nullptr;
    std::vector<RSRData>& ring = g_sr_store->rings[size_t(player)];
    if (index < 0 || size_t(index) >= ring.size()) return nullptr;
    return &ring[size_t(index)];
}

// What a ring record keeps after a clear: the angles (not the turn word), the position, base
// position and root translation, the motion and the flag bytes are reset.
void sr_clear_ring_record(RSRData& r)
{
    r.facing = 0;
    r.turn_out = 0;
    std::memset(r.position, 0, sizeof(r.position));
    std::memset(r.base_position, 0, sizeof(r.base_position));
    std::memset(r.root_translation, 0, sizeof(r.root_translation));
    r.motion_id = -1;
    r.motion_frame = 0.0f;
    r.frame_step = 0.0f;
    r.flags_a = 0;
    r.flags_b = 0;
    r.flags_c = 0;
}

// The recorder's reset of a live record after it went into the ring.
void sr_reset_live_record(RSRData& r)
{
    const uint16_t turn_offset = r.turn_offset;
    // Bit 0x40 survives and is copied into bit 0x80, so the next record starts with both set or
    // both clear. sr_apply_record moves this pair into the motion state bits before it starts a
    // motion.
    const uint8_t side = r.flags_a & 0x40;
    const HitEvent hit_event = r.hit_event;
    r = RSRData{};
    // The event blocks are only read with their flag bit; the last hit stays for the listeners.
    r.hit_event = hit_event;
    r.turn_offset = turn_offset;
    r.flags_a = uint8_t(side | (side << 1));
}

// Sets the root matrices to identity and clears the records in place; the rings keep their size.
void short_replay_clear_records()
{
    if (!g_sr_status) return;
    for (prj::vecmath::Matrix4f& m : g_sr_status->root_matrices)
        m = prj::vecmath::Matrix4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    if (!g_sr_store) return;
    for (std::vector<RSRData>& ring : g_sr_store->rings)
        for (RSRData& r : ring) sr_clear_ring_record(r);
}

void sr_on_knock_out(void*, void* argument)
{
    const RobKnockOutEvent* k = static_cast<const RobKnockOutEvent*>(argument);
    if (!k || !k->rob) return;
    // Goes into the live record, which the recorder then copies to the ring. Playback looks for
    // this bit to start the loop.
    k->rob->state.results.rsr.flags_a |= 0x10;
    // Only an event with its flag set allows the loop. The write cursor is taken as the mark
    // because the recorder's next copy goes there.
    if (k->flag && g_sr_status) {
        g_sr_status->mark_frame = g_sr_status->write_cursor;
        g_sr_status->loop_allowed = 1;
        g_sr_status->camera_pending = 1;
        g_sr_status->loop_pass = 0;
    }
}

void sr_set_match_time(int32_t time) { rob_vs_time_set(time); }

int32_t sr_match_time()
{
    const RobManagement* manager = get_rob_management();
    return manager ? manager->get_vs_time() : -1;
}

// 9999 in all three coordinates means there is no point to look at. Neighbouring floats near 9999
// are about 0.001 apart, so the tolerance amounts to an exact match.
bool sr_near_none(float v) { return std::fabs(v - 9999.0f) <= 1e-6f; }

// Poses one fighter from its record of the read cursor.
void sr_apply_record(RobImpl* rob, const RSRData& r, bool cut)
{
    RobState& s = rob->state;
    Motion* motion = rob->motion;
    // On a cut the previous pose does not lead into this one, so the motion is set again with zero
    // blend lengths, and the effects and match time are moved to the record's time.
    if (cut) {
        s.mot.motion_state_bits = uint8_t((s.mot.motion_state_bits & ~0x0C) | (r.flags_a >> 4 & 0x0C));
        s.mhd.turn_angle = r.turn_offset;
        rob->set_motion(r.motion_id, 0, 0.0f, 1);
        if (motion) {
            motion->set_blend_in(0.0f);
            motion->set_blend_out(0.0f, 0.0f, 21);
        }
        effect_replay_notify_all(r.match_time);
        sr_set_match_time(r.match_time);
    } else if (r.flags_a & 0x08) {
        s.mot.motion_state_bits = uint8_t((s.mot.motion_state_bits & ~0x0C) | (r.flags_a >> 4 & 0x0C));
        s.mhd.turn_angle = r.turn_offset;
        if (motion) {
            motion->set_flag4(r.flags_b >> 3 & 1);
            float root[3];
            motion->get_root_position(root);
            root[1] = r.root_height;
            motion->set_root_position(root);
        }
        rob->set_motion(r.motion_id, 0, 0.0f, 1);
        s.mot.motion_frame = r.motion_frame;
        if (motion) {
            motion->set_blend_in(r.blend_in);
            motion->set_blend_out(r.blend_out_length, r.blend_out_start, uint32_t(r.blend_out_target));
        }
    }
    if (r.flags_c & 0x01) rob->set_sub_motion(r.sub_motion_id, r.sub_motion_start, r.sub_motion_length);

    // The events of the frame again, in their replay form.
    if (r.flags_b & 0x04) hook_call(1, const_cast<uint8_t*>(r.event1));
    if (r.flags_b & 0x40) hook_call(27, const_cast<uint8_t*>(r.event27));
    if (r.flags_c & 0x04) hook_call(40, const_cast<uint8_t*>(r.event40));
    if (r.flags_b & 0x10) rob->stop_voice();
    if (r.flags_b & 0x80) hook_call(35, const_cast<uint8_t*>(r.event35));

    if (motion) {
        motion->set_flag2(r.flags_a & 1);
        motion->set_flag8(r.flags_a >> 1 & 1);
        motion->set_flag4(r.flags_a >> 2 & 1);
        // set_motion above was given frame 0, so the recorded frame has to be set before evaluate
        // builds the pose.
        motion->set_frame(r.motion_frame);
        motion->set_step(r.frame_step);
        motion->set_blend_out_turn(rad_from_angle(r.turn_out));
        motion->set_vertical_scale(r.root_scale_y);
        motion->set_horizontal_scale(r.root_scale_xz);
        motion->set_scale_centre(r.root_offset[0], r.root_offset[1], r.root_offset[2]);
        motion->set_sub_frame(r.sub_motion_start);
        motion->evaluate();
    }
    // The root matrices: the facing and place of the frame, then the collision's push.
    const float a = rad_from_angle(r.facing);
    const float c = std::cos(a);
    const float sn = std::sin(a);
    // There are two saved matrices, and an index of 2 or more falls back to the first. The status
    // is not tested here, because the playback task has already done so.
    prj::vecmath::Matrix4f& m = g_sr_status->root_matrices[rob->player_index < 2 ? rob->player_index : 0];
    // A turn about the vertical axis with the position in the last column. At a facing of 0x4000,
    // a quarter turn, c is 0 and sn is 1, so the local z axis points along world x.
    m = prj::vecmath::Matrix4f(c, 0, sn, r.position[0], 0, 1, 0, r.position[1], -sn, 0, c, r.position[2], 0, 0, 0, 1);
    s.place.root_matrix = m;
    if (motion) {
        motion->compute_matrices(&m);
        const prj::vecmath::Matrix4f t(1, 0, 0, r.root_translation[0], 0, 1, 0, r.root_translation[1], 0, 0, 1,
                                       r.root_translation[2], 0, 0, 0, 1);
        motion->set_root_matrix(t);
    }
    run_mhd_frame_cmds(&s.mhd, rob, r.motion_frame);
    set_mflag(s, 3, true);
    set_mflag(s, 92, false);
    rob->update_coli_spheres();

    // Events 24 and 22 are sent after the pose and the collision spheres are updated, while the
    // events above go out before.
    if (r.flags_b & 0x02) hook_call(24, const_cast<RobWallHitEvent*>(&r.event24));
    if (r.flags_b & 0x01) {
        // Set before hook 22 is called, so that its listeners find the recorded reaction in the
        // opponent's live record.
        if (rob->opponent) rob->opponent->state.results.rsr.hit_reaction = r.hit_reaction;
        hook_call(22, const_cast<HitEvent*>(&r.hit_event));
    }

    // Bit 3 of flags_c was packed from this same bit by short_replay_store_extras.
    s.action.hit_bits = uint8_t((s.action.hit_bits & ~1) | (r.flags_c >> 3 & 1));
    if (motion) {
        if (sr_near_none(r.look_at_point[0]) && sr_near_none(r.look_at_point[1]) && sr_near_none(r.look_at_point[2])) {
            // A null point stands for no target. On a cut the second argument is 0 in both
            // branches, whatever was recorded.
            motion->look_at_point(nullptr, cut ? 0 : r.look_at_on);
        } else {
            const MotVec3 p(r.look_at_point[0], r.look_at_point[1], r.look_at_point[2]);
            motion->look_at_point(&p, cut ? 0 : r.look_at_on);
        }
        motion->apply_chara_adjust();
        if (r.flags_c & 0x02) motion_post_adjust(motion, 0);
    }

    s.action.drank_point = r.drank_point;
    s.results.edge_event_c = r.flags_b >> 5 & 1;
    const uint8_t airborne = s.flags0 & kRobAirborne;
    // Bit 0x80 receives the airborne state of the frame before, then the airborne bit is taken
    // from the record. The old state must be read first or it would be lost.
    s.flags0 = uint8_t((s.flags0 & ~0x80 & ~kRobAirborne) | (airborne ? 0x80 : 0) | ((r.flags_a & 0x04) ? kRobAirborne : 0));
    s.mot.motion_state_bits =
        uint8_t((s.mot.motion_state_bits & ~0x0C) | ((r.flags_a & 0x02) << 1) | ((r.flags_a & 0x01) << 3));

    s.place.facing = r.facing;
    // With motion flag 8 the body's offset is added to the facing; the 16-bit cast wraps the sum.
    s.place.effective_facing = mflag(s, 8) ? int16_t(r.facing + int16_t(s.mhd.turn_angle)) : r.facing;
    std::memcpy(s.place.position, r.position, sizeof(r.position));
    std::memcpy(s.place.base_position, r.base_position, sizeof(r.base_position));
    std::memcpy(s.place.velocity, r.velocity, sizeof(r.velocity));
    // The place comes wholly from the record, so leftover actions, moves and drifts of live play
    // are cleared.
    s.action.slots[0].kind = 0;
    s.action.slots[2].kind = 0;
    s.action.slots[4].kind = 0;
    s.action.angle_offset = 0;
    std::memset(s.place.add_move, 0, sizeof(s.place.add_move));
    std::memset(s.place.base_delta, 0, sizeof(s.place.base_delta));
    std::memset(s.results.edge_drift, 0, sizeof(s.results.edge_drift));
    // The old frame must be saved before the recorded one replaces it, or the two would be equal.
    s.mot.prev_motion_frame = s.mot.motion_frame;
    s.mot.motion_frame = r.motion_frame;

    rob->update_attack_phase();
    rob->update_info();
    set_mflag(s, 14, false);
    if (rob->disp) {
        std::memcpy(rob->disp->disp_vector, r.disp_vector, sizeof(r.disp_vector));
        rob->disp->vector_counter = 0;
    }
}

// The fixed view of a replay-camera pass around the two fighters' records.
void sr_replay_camera(const std::vector<RobImpl*>& robs)
{
    // Static, so the view stands still for a whole pass; it is worked out again only when
    // camera_pending is set.
    static float eye[3];
    static float interest[3];
    ShortReplayStatus& st = *g_sr_status;
    if (st.camera_pending) {
        const RSRData* r0 = sr_record(0, st.read_cursor);
        const RSRData* r1 = sr_record(1, st.read_cursor);
        if (r0 && r1) {
            const RobManagement* manager = get_rob_management();
            // Chooses whose facing orients the view: player 0 if the manager reports it free or
            // there is no manager, otherwise player 1.
            const bool free0 = !manager || manager->is_rob_free(0) != 0;
            const RSRData& ref = free0 ? *r0 : *r1;
            const float cx = (r0->base_position[0] + r1->base_position[0]) * 0.5f;
            const float cz = (r0->base_position[2] + r1->base_position[2]) * 0.5f;
            interest[0] = cx;
            interest[1] = (r0->base_position[1] + r1->base_position[1]) * 0.5f;
            interest[2] = cz;
            static const float kPreset[2][3] = {{3.0f, 2.0f, 3.0f}, {2.5f, 1.0f, -2.5f}};
            // Pass 0 uses the ordinary replay camera, so pass 1 takes the first offset and pass 2
            // the second.
            const float* p = kPreset[st.loop_pass >= 2 ? 1 : 0];
            const float a = rad_from_angle(ref.facing);
            const float c = std::cos(a);
            const float sn = std::sin(a);
            // Turns the offset by the facing around the midpoint of the fighters. At facing 0 on
            // pass 1 the eye is 3 along x and 3 along z from the midpoint; at 0x4000 it is 3 along
            // x and -3 along z. The height is absolute, not relative to the fighters.
            eye[0] = cx + c * p[0] + sn * p[2];
            eye[1] = p[1];
            eye[2] = cz - sn * p[0] + c * p[2];
        }
        st.camera_pending = 0;
    }
    (void)robs;
    camera_set_view_point(eye);
    camera_set_interest(interest);
    camera_set_fov(45.0f);
}

}  // namespace

void create_short_replay_store()
{
    if (!g_sr_store) g_sr_store = new ShortReplayStore();
}

void destroy_short_replay_store()
{
    delete g_sr_store;
    g_sr_store = nullptr;
}

void create_short_replay()
{
    if (!g_sr_status) g_sr_status = new ShortReplayStatus();
}

void destroy_short_replay()
{
    delete g_sr_status;
    g_sr_status = nullptr;
}

// Allocates a full ring for each fighter. When the rings are ready for the same count it returns
// at once and leaves the recorded frames alone.
void short_replay_start(int32_t fighters)
{
    if (!g_sr_status || !g_sr_store || fighters < 0) return;
    if (g_sr_status->ready && g_sr_status->fighter_count == fighters) return;
    g_sr_store->rings.clear();
    g_sr_status->root_matrices.clear();
    g_sr_store->rings.assign(size_t(fighters), std::vector<RSRData>(size_t(kSrRingFrames)));
    g_sr_status->root_matrices.resize(size_t(fighters));
    // Must follow the sizing above, since it only resets elements that exist.
    short_replay_clear_records();
    g_sr_status->fighter_count = fighters;
    g_sr_status->ready = 1;
}

// Frees the rings and matrices and zeroes the whole status. As ready is then 0, short_replay_start
// must run before anything can be recorded or played again.
void short_replay_clear()
{
    if (!g_sr_status) return;
    short_replay_clear_records();
    if (g_sr_store) g_sr_store->rings.clear();
    std::vector<prj::vecmath::Matrix4f>().swap(g_sr_status->root_matrices);
    ShortReplayStatus fresh{};
    fresh.root_matrices.swap(g_sr_status->root_matrices);
    *g_sr_status = std::move(fresh);
}

// Ends playback and returns the fighters to live values. The records are wiped too, so the same
// range cannot be played twice, although play_start and play_end stay readable.
void short_replay_reset()
{
    if (!g_sr_status) return;
    ShortReplayStatus& st = *g_sr_status;
    st.read_cursor = st.play_end;
    st.mode = 0;
    st.start_pending = 1;
    st.playing = 0;
    st.loop_active = 0;
    st.loop_done_search = 0;
    st.jumped = 0;
    st.down_marked = 0;
    st.loop_allowed = 0;
    effect_clear_all();
    short_replay_clear_records();
    if (RobManagement* manager = get_rob_management()) {
        RobImpl* a = manager->get_rob(0);
        RobImpl* b = manager->get_rob(1);
        if (a && b) {
            // These values were saved on the first playback frame; posing from the records has
            // overwritten them since.
            a->state.action.drank_point = st.saved_drank_point[0];
            b->state.action.drank_point = st.saved_drank_point[1];
        }
    }
    sr_set_match_time(st.saved_match_time);
    effect_replay_notify_all(st.saved_match_time);
    effect_replay_restore_all();
}

// Old ring contents are left in place: with the cursor and count at 0, they are overwritten as
// recording goes on.
void short_replay_set_record()
{
    if (!g_sr_status) return;
    ShortReplayStatus& st = *g_sr_status;
    st.write_cursor = 0;
    st.frames_recorded = 0;
    st.playing = 0;
    st.mode = 1;
    st.down_marked = 0;
    st.loop_allowed = 0;
    st.play_start = -1;
    st.play_end = -1;
}

// Sets neither the range nor the read cursor, so short_replay_play_last must come first; that call
// also sets the mode to 0, which would undo this one.
void short_replay_set_play_plain()
{
    if (!g_sr_status) return;
    ShortReplayStatus& st = *g_sr_status;
    st.mode = 2;
    st.start_pending = 1;
    st.playing = 1;
    st.loop_active = 0;
    st.loop_done_search = 0;
}

void short_replay_play_last(int32_t frames)
{
    if (!g_sr_status) return;
    ShortReplayStatus& st = *g_sr_status;
    st.mode = 0;
    // A negative count means 240 frames. The cap of 719 keeps the start from coinciding with the
    // write cursor.
    int32_t n = frames < 0 ? 240 : frames;
    if (n >= kSrRingFrames) n = kSrRingFrames - 1;
    // In a full ring the range may cross the end: with the write cursor at 100 and 240 frames, it
    // runs from 580 to 99. Before the ring is full, the start stops at 0, because the slots behind
    // it were not recorded in this run.
    if (st.frames_recorded >= kSrRingFrames) {
        st.play_start = sr_wrap(st.write_cursor - n);
    } else {
        st.play_start = st.write_cursor - n >= 0 ? st.write_cursor - n : 0;
    }
    st.play_end = sr_wrap(st.write_cursor - 1);
    st.read_cursor = st.play_start;
    // Cuts a long tail after the down frame: with that at 50 and the end at 99, the distance of 49
    // moves the end to 80.
    if (st.down_marked && sr_distance(st.down_frame, st.play_end) >= kSrLoopFrames)
        st.play_end = sr_wrap(st.down_frame + kSrLoopFrames);
}

bool short_replay_get_cursors(ShortReplayCursors* out)
{
    if (!g_sr_status || !out) return false;
    const ShortReplayStatus& st = *g_sr_status;
    *out = ShortReplayCursors{st.write_cursor, st.read_cursor, st.frames_recorded,
                              st.play_start, st.play_end, st.loop_start, st.loop_end, st.loop_pass, st.mode};
    return true;
}

const RSRData* short_replay_get_record(int32_t player, int32_t index) { return sr_record(player, index); }

int32_t short_replay_get_state() { return g_sr_status ? g_sr_status->playing : 0; }

int32_t short_replay_is_loop_allowed() { return g_sr_status ? g_sr_status->loop_allowed : 0; }

// The step count from the first to the last frame, or -1 while no range is chosen. The range
// already holds one pass of the loop, so two more are added: a range of 200 with a loop of 30
// gives 260.
int32_t short_replay_length()
{
    // Without the status record there is no replay at all: nothing played.
    if (!g_sr_status) return 0;
    if (g_sr_status->play_start == -1) return -1;
    const ShortReplayStatus& st = *g_sr_status;
    int32_t length = sr_distance(st.play_start, st.play_end);
    if (st.loop_allowed) length += 2 * sr_distance(st.loop_start, st.loop_end);
    return length;
}

// Must run before the recorder's ctrl, which copies the live record and then resets it.
void short_replay_store_extras(RobImpl* rob)
{
    if (!rob) return;
    RSRData& r = rob->state.results.rsr;
    r.drank_point = rob->state.action.drank_point;
    r.flags_c = uint8_t((r.flags_c & ~0x08) | ((rob->state.action.hit_bits & 1) << 3));
}

bool TaskRobShortReplay_Rec::init()
{
    short_replay_start(2);
    hook_add(kSrHookKnockOut, sr_on_knock_out, nullptr, 1);
    return true;
}

bool TaskRobShortReplay_Rec::ctrl()
{
    // Recording stops while a replay is playing, so the poses from the ring are not recorded
    // again.
    if (!g_sr_status || !g_sr_status->ready || g_sr_status->mode == 0 || g_sr_status->playing) return false;
    ShortReplayStatus& st = *g_sr_status;
    for (RobImpl* rob : robs) {
        RSRData& live = rob->state.results.rsr;
        RSRData* slot = sr_record(rob->player_index, st.write_cursor);
        if (slot) *slot = live;
        // Later down frames overwrite earlier ones, so the last one counts.
        if (live.flags_a & 0x20) {
            st.down_marked = 1;
            st.down_frame = st.write_cursor;
        }
        // Clears the event bits after the copy, otherwise the next frame would record the same
        // events again.
        sr_reset_live_record(live);
    }
    ++st.frames_recorded;
    // Advanced once, after all fighters, so that one index means the same frame in each ring.
    st.write_cursor = sr_wrap(st.write_cursor + 1);
    return false;
}

bool TaskRobShortReplay_Rec::dest()
{
    short_replay_clear();
    // Uses the same function and null argument as init did when adding the hook.
    hook_remove(kSrHookKnockOut, sr_on_knock_out, nullptr);
    robs.clear();
    return true;
}

bool TaskRobShortReplay::init()
{
    if (g_sr_status) {
        g_sr_status->playing = 0;
        g_sr_status->write_cursor = 0;
        g_sr_status->read_cursor = 0;
        g_sr_status->mode = 0;
    }
    return true;
}

bool TaskRobShortReplay::ctrl()
{
    if (!g_sr_status || !g_sr_status->ready || g_sr_status->mode != 2) return false;
    ShortReplayStatus& st = *g_sr_status;
    if (st.start_pending) {
        if (robs.size() == 2) {
            link_opponents(robs[0], robs[1]);
            for (RobImpl* rob : robs)
                if (rob->player_index < 2) st.saved_drank_point[rob->player_index] = rob->state.action.drank_point;
        }
        // Has to be read before the first record is applied, because a cut sets the match time
        // from the record.
        st.saved_match_time = sr_match_time();
        replay_camera_reset(false);
        st.start_pending = 0;
    }
    // The first pass keeps the normal camera following both base positions; the fixed views begin
    // after the first jump back.
    if (st.loop_active && st.loop_pass > 0) {
        sr_replay_camera(robs);
    } else {
        const RSRData* r0 = sr_record(0, st.read_cursor);
        const RSRData* r1 = sr_record(1, st.read_cursor);
        if (r0 && r1) replay_camera_update(r0->base_position, r1->base_position, false);
    }
    const bool cut = st.read_cursor == st.play_start || st.jumped;
    for (RobImpl* rob : robs) {
        // A fighter without a ring of its own has nothing to play.
        const RSRData* r = sr_record(rob->player_index, st.read_cursor);
        if (!r) continue;
        // Runs once per playback: loop_done_search stops the second fighter, and later passes over
        // the same record, from starting the loop anew.
        if (!st.loop_done_search && st.loop_allowed && (r->flags_a & 0x10)) {
            st.loop_active = 1;
            st.loop_done_search = 1;
            // With the mark at 300 and the range from 60, the loop is 285 to 315. With the mark
            // only 10 frames into the range, it begins at play_start instead.
            st.loop_start = sr_distance(st.play_start, st.mark_frame) > kSrLoopLead ? sr_wrap(st.mark_frame - kSrLoopLead)
                                                                                       : st.play_start;
            st.loop_end = sr_wrap(st.loop_start + kSrLoopFrames);
        }
        if (st.mode != 0) sr_apply_record(rob, *r, cut);
    }
    // The end of the range is tested before the loop, so reaching play_end finishes the replay
    // even while a loop is active.
    if (st.read_cursor != st.play_end) {
        st.read_cursor = sr_wrap(st.read_cursor + 1);
        if (st.loop_active) {
            st.jumped = 0;
            // Tested after the step, so the frame at loop_end is not shown before a jump. The
            // count reaches 1 and 2 with a jump back each; at 3 the loop ends and playback goes on
            // from loop_end.
            if (st.read_cursor == st.loop_end) {
                ++st.loop_pass;
                if (st.loop_pass < 3) {
                    st.read_cursor = st.loop_start;
                    st.jumped = 1;
                    st.camera_pending = 1;
                } else {
                    st.loop_active = 0;
                }
                camera_request_update();
            }
        }
    } else {
        // Reached once the record at play_end has been shown. The mode becomes 0, so later calls
        // return at the top.
        short_replay_reset();
    }
    return false;
}

bool TaskRobShortReplay::dest()
{
    robs.clear();
    return true;
}
