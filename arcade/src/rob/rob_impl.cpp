// One fighter: construction, identity, placement for a round, motion starts, requests and
// damage.
#include "arcade/src/rob/rob_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_sound.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_disp.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "port/hook.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Event number that add_damage passes to hook_call, together with a RobKnockOutEvent, when
// vitality runs out.
constexpr int32_t kHookKnockOut = 29;

float angle_to_radians(int32_t angle) { return rad_from_angle(angle); }

// Clamps to the 16-bit range before narrowing: 40000 becomes 32767, where a plain cast would wrap
// to a negative number.
int16_t saturate16(int32_t value) { return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// The pose cache: slot 2k-1 and 2k hold the first-frame pose of a common action.
struct PoseRow {
    // First slot of a pair: set_pose_slot writes the unflipped pose here and the flipped one to
    // slot + 1, so rows must stay two apart.
    uint32_t slot;
    int32_t action;
    // For character 12 the pose is looked up with kamae 1; other characters get the pose of their
    // current kamae here as well.
    bool stance_one_for_12;
};
// The odd slot numbers double as the blend-out targets that rob_blend_setup picks, and the second
// row lies 12 slots after the first. Slot 1 and slot 13 both hold action 0, for example. Changing
// a slot here means changing the targets there.
constexpr PoseRow kPoseRows[] = {
    {1, 0, false},  {3, 1, false},  {5, 4, false},  {7, 7, false},  {9, 72, false},
    {11, 73, false}, {13, 0, true}, {15, 1, true}, {17, 4, true}, {19, 7, true},
};

}  // namespace

// ---- state ----

void RobState::reset()
{
    // This also drops kRobActive and kRobAirborne, so a caller that wants an active fighter has to
    // call set_active after the reset, as set_start_pos does.
    flags0 = flags1 = flags2 = flags3 = 0;
    RobImpl::init_attack_slots(&action);
    RobImpl::init_hit_work(&mot);
    mhd.restart();
    place = RobPlacement{};
    shape.reset();
    results = RobResults{};
    header = RobHeaderFields{};
    head = RobHeadWork{};
    frame = RobFrameWork{};
}

void RobRequest::init(RobRequest* request, int32_t kind)
{
    *request = RobRequest{};
    // These kinds start with a value of 0; the rest keep the default value of RobRequest.
    switch (kind) {
    case 9:
    case 10:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
        request->value = 0;
        break;
    default:
        break;
    }
}

// ---- construction ----

RobDetail::~RobDetail()
{
    // The three pointers are borrowed from the RobImpl that owns this object, so they are cleared
    // and not deleted.
    rob = nullptr;
    state = nullptr;
    prev_state = nullptr;
}

void rob_detail_bind(RobDetail* detail, RobImpl* rob, RobState* state, RobState* prev_state)
{
    detail->rob = rob;
    detail->state = state;
    detail->prev_state = prev_state;
}

// The fighter owns the motion player, the display work and the detail, and frees them in its
// destructor. The detail keeps the addresses of this object's own two states, so they hold for
// this object in this place and would not follow a copy.
RobImpl::RobImpl()
{
    motion = new Motion();
    disp = new RobDisp();
    detail = new RobDetail();
    rob_detail_bind(detail, this, &state, &prev_state);
}

RobImpl::~RobImpl()
{
    delete motion;
    delete disp;
    delete detail;
    motion = nullptr;
    disp = nullptr;
    detail = nullptr;
}

// Sets identity and skeleton but leaves both states as they are; set_player is the call that
// resets them. The skeleton is selected after the player is cleared, and an id without a data row
// selects none.
void RobImpl::set_chara(int32_t chara, int32_t costume_number)
{
    chara_id = chara;
    chara_data = get_chara_data_row(chara);
    sound_set = get_rob_sound_set(chara);
    costume = costume_number;
    motion->player_index = player_index;
    motion->chara_id = uint32_t(chara);
    motion->clear();
    if (chara_data) motion->select_skeleton(chara_data->skeleton_variant);
}

// The control is opened by player_index, so the index has to be set first. While the handle is
// null, set_motion skips its controller step.
void RobImpl::bind_controller() { ctrl_handle = open_rob_control(player_index); }

void RobImpl::release_controller()
{
    close_rob_control(player_index);
    ctrl_handle = nullptr;
}

void RobImpl::reset_controller() { reset_rob_control(player_index); }
void RobImpl::restart_controller() { restart_rob_control(player_index); }

// Returns the old flag as the raw bit of flags0, so test it for nonzero and not for 1.
uint8_t RobImpl::set_active(uint8_t on)
{
    const uint8_t old = state.flags0 & kRobActive;
    state.flags0 = uint8_t((state.flags0 & ~kRobActive) | (on ? kRobActive : 0));
    return old;
}

// While the lock is set, add_damage still adds to the sums chosen by its flags but leaves vitality
// and damage_total alone.
void RobImpl::set_damage_lock(bool on)
{
    state.flags1 = uint8_t(on ? state.flags1 | kRobDamageLock : state.flags1 & ~kRobDamageLock);
}

int16_t RobImpl::get_combat_counter(int32_t index) const
{
    return index >= 0 && index < 4 ? state.action.combo_best[index] : 0;
}

void RobImpl::set_input_bit(bool on)
{
    // Bit 0 holds the value and bit 1 is raised whichever value is given: on leaves 3 in the low
    // two bits, off leaves 2.
    state.results.state_bits = uint8_t((state.results.state_bits & ~1u) | (on ? 1u : 0u) | 2u);
}

void RobImpl::request_motion(int32_t value)
{
    // An inactive fighter ignores the request; otherwise it waits in slot 4 as kind 1, with a
    // default request record.
    if (state.flags0 & kRobActive) post_request(1, value, nullptr, 0);
}

void RobImpl::force_motion_frame(float frame)
{
    // Bit 0x80 marks forced_frame as set. set_motion clears that bit, so a frame forced before a
    // motion start is lost.
    state.mot.forced_frame = frame;
    state.mot.motion_state_bits |= 0x80;
}

// Moves the origin without touching base_position. Unless motion flag 4 is set, the next
// set_motion copies x and z of base_position back over it.
void RobImpl::set_root_offset(const float* xyz) { std::memcpy(state.place.position, xyz, sizeof(state.place.position)); }

const prj::vecmath::Matrix4f* RobImpl::get_node_matrix(int32_t node) const
{
    // The bone list of the motion player knows its own count: a node beyond it gives null.
    return node >= 0 && motion ? motion->get_bone_matrix(uint32_t(node)) : nullptr;
}

// ---- placement ----

void link_opponents(RobImpl* a, RobImpl* b)
{
    a->opponent = b;
    b->opponent = a;
}

// Clears this fighter's side of the link; the former opponent still points here until its own side
// is released or linked anew. The fighter is also made active.
void RobImpl::release_opponent()
{
    state.flags0 |= kRobActive;
    opponent = nullptr;
}

void RobImpl::set_player(int32_t player)
{
    player_index = uint8_t(player);
    motion->player_index = uint32_t(player);
    motion->chara_id = uint32_t(chara_id);
    motion->clear();
    if (chara_data) motion->select_skeleton(chara_data->skeleton_variant);
    // Both states are reset together, so nothing that reads prev_state finds values of the former
    // player. Placement and the start motion are left to set_start_pos.
    state.reset();
    prev_state.reset();
}

void RobImpl::init_player(int32_t player)
{
    set_player(player);
    RobStartPos pos;
    pos.kind = 0;
    pos.active = 1;
    pos.start_option = 0;
    pos.clear_drank = 1;
    // The two sides mirror each other around x = 0, with facings 0x8000 apart, which is half of
    // the 16-bit angle range.
    pos.x = player == 0 ? -1.0f : 1.0f;
    pos.facing = int16_t(player == 0 ? 0x4000 : 0xC000);
    pos.vitality = 221;
    set_start_pos(&pos);
}

int32_t RobImpl::get_motion_for_action(int32_t kind) const
{
    // Against character 18 the throw reactions 106 to 113 have motions of their own.
    if (kind >= 106 && kind <= 113 && opponent && opponent->chara_id == 18) kind += 8;
    // The result depends on the current kamae, which set_pose_slots uses by changing kamae around
    // this call. With the shift above, kind 106 is looked up as 114 and 113 as 121.
    return get_cmn_motion(chara_id, state.action.kamae, kind);
}

// Plays frame 0 of the motion twice, unflipped and flipped, and saves the results to slot and slot
// + 1. The player is left on this motion, so a real motion has to be set afterwards.
void RobImpl::set_pose_slot(uint32_t slot, int32_t motion_id)
{
    motion->set_sub_motion(uint32_t(-1));
    for (uint32_t flipped = 0; flipped < 2; ++flipped) {
        motion->set_motion(uint32_t(motion_id));
        motion->set_frame(0.0f);
        motion->set_flag4(0);
        motion->set_flag2(flipped);
        motion->set_flag8(0);
        motion->set_flag10(0);
        // Turns, rotation and blends are zeroed so that the saved pose is the bare first frame; 21
        // is the target that stands for no blend-out.
        motion->set_blend_out_turn(0.0f);
        motion->set_blend_in_turn(0.0f);
        motion->set_rotation(0.0f);
        motion->set_blend_in(0.0f);
        motion->set_blend_out(0.0f, 0.0f, 21);
        // The order matters: the pose is evaluated, its matrices are computed from it, and then
        // the result is saved.
        motion->evaluate();
        motion->compute_matrices(nullptr);
        motion->save_pose_slot(slot + flipped);
    }
    motion->set_flag2(0);
}

void RobImpl::set_pose_slots()
{
    const uint8_t stance = state.action.kamae;
    // Each pose is saved right after it is computed, and the next motion set takes it as the
    // previous pose: slot 0 copies it from its slot once (Motion::begin_pose_saves).
    motion->begin_pose_saves();
    for (const PoseRow& row : kPoseRows) {
        // The motion lookup reads kamae from the state, so it is swapped for this one row and put
        // back right after.
        if (row.stance_one_for_12 && chara_id == 12) state.action.kamae = 1;
        set_pose_slot(row.slot, get_motion_for_action(row.action));
        state.action.kamae = stance;
    }
    motion->end_pose_saves();
}

void RobImpl::set_start_pos(const RobStartPos* pos)
{
    // Read before the reset below wipes the action work; it is written back near the end when
    // clear_drank is 0.
    const int32_t drank = state.action.drank_point;
    state.reset();
    prev_state.reset();
    control_kind = pos->kind;
    // Has to follow the reset, which zeroes the flag byte that holds the active bit.
    set_active(pos->active);
    vitality = pos->vitality;
    float height = pos->y;
    // Kind 2 keeps the height it was given. For the others the floor is looked up from a point one
    // unit above the given one, and the result replaces the height.
    if (control_kind != 2) {
        const float probe[3] = {pos->x, pos->y + 1.0f, pos->z};
        height = field_coli_floor_height_plus(probe, 0.0f);
    }
    RobPlacement& place = state.place;
    const float at[3] = {pos->x, height, pos->z};
    std::memcpy(place.position, at, sizeof(at));
    // base_position must be set as well as position, because set_motion below may copy its x and z
    // back into position.
    std::memcpy(place.base_position, at, sizeof(at));
    std::memcpy(place.prev_base_position, at, sizeof(at));
    place.facing = pos->facing;
    place.body_facing = pos->facing;
    state.action.kamae_record =
        chara_data && chara_data->kamae_records ? chara_data->kamae_records[state.action.kamae] : nullptr;
    motion->compute_body_ratios();
    state.mot.height_ratio = motion->get_param_a();
    state.mot.base_ratio = state.mot.height_ratio;
    std::memset(state.mot.root_offset, 0, sizeof(state.mot.root_offset));
    // Runs before the start motion is set, since it leaves the motion player on the last cached
    // pose.
    set_pose_slots();
    const int32_t start_motion = get_motion_for_action(0);
    // Slot 0 is the running action. It is filled before set_motion, which reads its kind to decide
    // on facing, edge results and blending.
    RobActionSlot& slot = state.action.slots[0];
    slot.kind = 2;
    slot.value = start_motion;
    slot.flag = pos->start_option;
    state.action.action_substate = 0;
    set_motion(start_motion, pos->start_option, 0.0f, 1);
    motion->clear_look();
    if (pos->clear_drank == 0) state.action.drank_point = drank;
    reset_request = 1;
    disp->round_start_word = 0;
    disp->round_start_byte = 1;
}

// ---- requests ----

void RobImpl::post_request(int32_t kind, int32_t value, const RobRequest* request, uint8_t flag)
{
    // Slot 4 holds one waiting request, so a second post replaces the first. A caller without a
    // request record gets the defaults for the kind.
    RobActionSlot& slot = state.action.slots[4];
    slot.kind = kind;
    if (request)
        slot.request = *request;
    else
        RobRequest::init(&slot.request, kind);
    slot.value = value;
    slot.flag = flag;
}

void RobImpl::request_from_command(RobActionSlot* slot, const RobCommand* c)
{
    // The unsigned cast turns negative types into large numbers, so they are refused too. The slot
    // is then left untouched.
    if (uint32_t(c->type) > 21) return;
    // Bit 0 of word 2 is the flag for most types that carry one; type 7 uses word 2 as data and
    // takes its flag from word 5.
    const uint8_t flag = uint8_t(c->word[2] & 1);
    // Starts from a fresh RobRequest, so nothing of the slot's former request survives. Further
    // request fields must therefore be set after the call, as type 7 does.
    auto fill = [&](int32_t kind, uint32_t flags, int32_t value, int32_t slot_value, uint8_t slot_flag) {
        slot->kind = kind;
        slot->request = RobRequest{};
        slot->request.flags = flags;
        slot->request.value = value;
        slot->value = slot_value;
        slot->flag = slot_flag;
    };
    const int32_t* w = c->word;
    switch (c->type) {
    case 0:
        fill(0, 0, -1, -1, 0);
        break;
    case 1:
    case 12:
        fill(1, 0, -1, w[1], flag);
        break;
    case 2:
        fill(2, uint32_t(w[1]), -1, -1, 0);
        break;
    case 3:
        fill(14, 0, 1, -1, 0);
        break;
    case 4:
        fill(7, uint32_t(w[3]), -1, w[1], 0);
        break;
    case 5:
        fill(4, uint32_t(w[1]), -1, -1, 0);
        break;
    case 6:
    case 8:
        fill(5, uint32_t(w[3]), -1, w[1], flag);
        break;
    case 7:
        fill(1, 1, w[1], w[4], uint8_t(w[5] & 1));
        slot->request.word2 = w[2];
        slot->request.word3 = w[3];
        slot->request.extra = w[6];
        break;
    case 9:
        fill(9, uint32_t(w[4]), w[3], w[1], flag);
        break;
    case 10:
        // Word 2 serves twice here: whole as the request flags, and its bit 0 as the slot flag.
        // Word 1 likewise goes to both the request value and the slot value.
        fill(10, uint32_t(w[2]), w[1], w[1], flag);
        break;
    case 11:
        fill(13, 0, -1, -1, 0);
        break;
    case 13:
        fill(3, 2, -1, w[1], flag);
        break;
    case 14:
    case 16:
    case 17:
    case 18:
        // These command types carry the same number as the request kind. Type 3 also ends as kind
        // 14, with no flags and a value of 1.
        fill(c->type, uint32_t(w[1]), w[2], -1, 0);
        break;
    case 15:
        fill(15, uint32_t(w[1]), -1, -1, 0);
        break;
    case 19:
        fill(19, uint32_t(w[3]), w[4], w[1], flag);
        break;
    case 20:
        // Types 20 and 21 are plain motion requests of kind 1, told apart from types 1 and 12 by
        // the request flags 0x200 and 0x400.
        fill(1, 0x200, -1, w[1], flag);
        break;
    default:  // 21
        fill(1, 0x400, -1, w[1], flag);
        break;
    }
}

// ---- motion start ----

RobBlendSetup rob_blend_setup(const RobBlendInput& in)
{
    // A missing flag array is read as all bits clear, so callers may pass null.
    static const uint32_t kNoFlags[4] = {};
    const uint32_t* mf = in.motion_flags ? in.motion_flags : kNoFlags;
    const uint32_t* af = in.action_flags ? in.action_flags : kNoFlags;
    RobBlendSetup out{};
    // Blending from the previous pose needs a request for it and a previous motion. It is still
    // refused in action state 8 when motion flag 10 and action flag 6 are set and motion flag 20
    // is not.
    out.from_prev = in.blend && in.has_prev &&
                    !(flag_of(mf, 10) && in.action_state == 8 && flag_of(af, 6) && !flag_of(mf, 20));
    // The target is a slot of the pose cache, and 21, one past the last cached slot, means that
    // the motion does not blend out.
    uint32_t t = 21;
    switch (in.transition) {
    case 0:
        t = flag_of(mf, 15) ? 21 : 1;
        break;
    case 1:
        t = 5;
        break;
    case 3:
        t = flag_of(mf, 22) ? 11 : 9;
        break;
    case 128:
        t = flag_of(mf, 15) ? 21 : 3;
        break;
    case 129:
        t = 7;
        break;
    default:
        break;
    }
    bool chara12 = false;
    // Adding 12 moves to the rows cached with kamae 1 for character 12: target 1 becomes 13 and 7
    // becomes 19.
    if (in.chara_id == 12 && in.stance == 1 && (t == 1 || t == 5 || t == 3 || t == 7)) {
        t += 12;
        chara12 = true;
    }
    // In a nonzero stance, the targets of transition 3 and those just moved for character 12 stay;
    // another target is dropped and the motion ends without a blend-out.
    if (t != 21 && !(in.transition == 3 || in.stance == 0 || chara12)) t = 21;
    const bool armed = t != 21;
    // The first matching case decides the length. A header value of 0 or more comes first, so a
    // header can ask for no blend with 0, while a negative one leaves the choice to the defaults.
    // Without a previous pose the length stays 0.
    float bi = 0.0f;
    if (out.from_prev) {
        if (in.header_blend_in >= 0)
            bi = float(in.header_blend_in);
        else if (in.flags0 & kRobDown)
            bi = 10.0f;
        else if (flag_of(af, 14) || flag_of(mf, 67))
            bi = 5.0f;
        else if (in.motion_id == in.prev_motion_id)
            bi = 4.0f;
        else if (flag_of(mf, 9))
            bi = (in.flags0 & 0x80) && !(in.flags0 & 0x40) ? 3.0f : 1.0f;
        else
            bi = flag_of(mf, 15) && flag_of(mf, 0) ? 3.0f : 7.0f;
    }
    // Stays 0 without a target, which puts the start of the blend-out at the end of the motion.
    float bo = 0.0f;
    if (armed) bo = in.header_blend_out >= 0 ? float(in.header_blend_out) : flag_of(mf, 9) ? 14.0f : 7.0f;
    const float frame = in.frame;
    const float count = in.frame_count;
    float o = count - bo;
    // The two blends must not overlap, so when the blend-in would run past the start of the
    // blend-out, or the motion starts inside it, both are fitted around m, the middle of the
    // frames left.
    if (out.from_prev && armed && (frame + bi > o || frame >= o)) {
        const float m = frame + std::floor((count - frame) * 0.5f);
        // The blend-in ends before the middle and keeps its length; the blend-out gives way. With
        // frame 0, count 20, blends 7 and 14, the blend-out would start at 6; it now starts at 7
        // and lasts 13.
        if (frame + bi <= m) {
            o = frame + bi;
            bo = count - o;
        } else if (o >= m) {
            // The blend-out starts at or after the middle, so the blend-in is cut. With count 12
            // and blends 10 and 4, it shrinks to 8 and the blend-out stays at 4.
            bi = o - frame;
        } else {
            // Both cross the middle and meet there. With count 10 and blends 7 and 7, m is 5 and
            // both become 5.
            o = m;
            bo = count - m;
            bi = m - frame;
        }
    }
    // The start was fixed above, so doubling makes the blend run on past the last frame: 7 becomes
    // 14 but still starts 7 frames before the end.
    if (!(in.header_flags & 2u) && armed && (t == 9 || t == 11)) bo *= 2.0f;
    out.blend_in = bi;
    out.blend_out = bo;
    out.blend_out_start = o;
    out.target = t;
    return out;
}

// Replaces the motion-header work with that of the new motion. The old flags are copied out first
// because restart drops them, and two of them still shape the new motion.
void RobImpl::start_motion_header(int32_t motion_id)
{
    MhdWork& mhd = state.mhd;
    uint32_t prev_flags[8];
    std::memcpy(prev_flags, mhd.head_flags, sizeof(mhd.head_flags));
    std::memcpy(prev_flags + 4, mhd.flags, sizeof(mhd.flags));
    const uint16_t prev_turn = mhd.turn_angle;
    mhd.restart();
    state.head = RobHeadWork{};
    mhd.start(this, motion_id, get_mot_frame_count(uint32_t(motion_id)));
    // Flags 101 and 102 of the motion that ended act on the next one: the first takes away its
    // flag 3, the second gives it flag 92. They are applied after start, on the new motion's
    // flags.
    if (flag_of(prev_flags + 4, 101)) set_flag_of(mhd.flags, 3, false);
    if (flag_of(prev_flags + 4, 102)) set_flag_of(mhd.flags, 92, true);
    (void)prev_turn;
}

// The one place where a motion starts. Up to step 7 the header work in s.mhd still belongs to the
// motion that ends, so flag tests there ask about the old motion, and later ones about the new.
// Moving a step across that line changes which motion it reads.
void RobImpl::set_motion(int32_t motion_id, uint8_t flip, float start_frame, uint8_t blend)
{
    RobState& s = state;
    RSRData& rsr = s.results.rsr;
    // 1. What the short replay keeps of the motion that ends.
    rsr.flags_a = uint8_t((rsr.flags_a & 0x3F) | ((s.mot.motion_state_bits & 0x0C) << 4));
    rsr.turn_offset = uint16_t(s.mhd.turn_angle);
    rsr.flags_b = uint8_t((rsr.flags_b & ~0x08) | ((s.flags0 & kRobAirborne) ? 0x08 : 0));
    float root[3];
    motion->get_root_position(root);
    rsr.root_height = root[1];
    // 2. Facing.
    const int32_t action_state = s.action.slots[0].kind;
    bool added = false;
    // In action states 3 and 8 with bit 0x10 of flags0, the offset is not applied, and the turn of
    // the ended motion may be added instead. The sum is cut to 16 bits, so angles wrap around.
    if (s.action.angle_offset != 0 && !((action_state == 3 || action_state == 8) && (s.flags0 & 0x10))) {
        s.place.facing = int16_t(s.place.facing + s.action.angle_offset);
        added = true;
    }
    if (!added && mflag(s, 8)) s.place.facing = int16_t(s.place.facing + int16_t(s.mhd.turn_angle));
    // 3. Origin of the root movement.
    if (!mflag(s, 4)) {
        // Unless the ended motion has flag 4, the new one takes its origin at the place the
        // fighter's base had reached.
        s.place.position[0] = s.place.base_position[0];
        s.place.position[2] = s.place.base_position[2];
    }
    if (mflag(s, 91)) s.place.position[1] = s.place.base_position[1];
    // 4. Side and start bits.
    uint8_t bits = s.mot.motion_state_bits;
    // A flip toggles the side relative to the current one, and bit 0x08 is then made a copy of the
    // new side. From 0x00 a flip gives 0x0C, and from 0x0C it gives 0x00.
    if (flip) bits ^= 0x04;
    bits = uint8_t((bits & ~0x08) | ((bits & 0x04) << 1));
    // Clears 0x80, 0x40 and 0x10, then raises 0x10 again. A frame set through force_motion_frame
    // is given up here.
    bits = uint8_t((bits & ~0xD0) | 0x10);
    s.mot.motion_state_bits = bits;
    s.mot.loop_count = 0;
    // 5. A pending stop that asks for it is dropped.
    if (s.mot.pending_stop.reset) s.mot.pending_stop = RobStopRecord{};
    // 6. The per-motion work.
    s.action.hit_bits = uint8_t((s.action.hit_bits & 0x04) << 1);
    s.flags1 &= uint8_t(~0x04);
    s.flags2 &= uint8_t(~0x40);
    s.flags3 &= uint8_t(~0x03);
    s.flags0 &= uint8_t(~0x08);
    s.action.mash_count = 0;
    s.mot.event_bits = 0;
    std::memset(s.action.motion_state_flags, 0, sizeof(s.action.motion_state_flags));
    s.action.stun_extra = 0.0f;
    s.action.knock_speed = 0.0f;
    std::memset(s.action.slide_velocity, 0, sizeof(s.action.slide_velocity));
    std::memset(s.action.hit_velocity2, 0, sizeof(s.action.hit_velocity2));
    s.action.damage_total = 0;
    // Step 2 has already used the offset; clearing it keeps the next motion start from turning the
    // fighter again.
    s.action.angle_offset = 0;
    // Action state 12 carries its edge and ring-out results on into the new motion.
    if (action_state != 12) {
        s.results.edge_stagger = 0;
        s.results.ring_out = 0;
        s.results.edge_event_b = 0;
    }
    disp->held_hand = 0;
    // 7. The motion-header work of the new motion.
    uint32_t prev_action_flags[4];
    uint32_t prev_motion_flags[4];
    // Kept for step 10, which compares the old flags with the new ones after start_motion_header
    // has replaced them.
    std::memcpy(prev_action_flags, s.mhd.head_flags, sizeof(prev_action_flags));
    std::memcpy(prev_motion_flags, s.mhd.flags, sizeof(prev_motion_flags));
    const uint16_t prev_turn = s.mhd.turn_angle;
    start_motion_header(motion_id);
    // Tests flag 4 of the new motion: one that starts past frame 0 loses flag 3 unless it has flag
    // 4.
    if (!mflag(s, 4) && start_frame > 0.0f) set_flag_of(s.mhd.flags, 3, false);
    // 8. The motion record.
    s.mot.prev_motion_id = s.mot.motion_id;
    s.mot.motion_id = motion_id;
    s.mot.disp_frame = start_frame;
    s.mot.motion_frame = start_frame;
    s.mot.attack_phase = 0;
    s.mot.motion_speed = 1.0f;
    // 9. The motion player.
    motion->set_motion(uint32_t(motion_id));
    motion->set_frame(start_frame);
    // A sub motion does not outlive a motion start, so set_sub_motion has to be called after
    // set_motion.
    motion->set_sub_motion(uint32_t(-1));
    s.mot.sub_motion_id = -1;
    s.mot.sub_frame = 0.0f;
    s.mot.sub_frame_count = 0.0f;
    s.mot.sub_length = 0.0f;
    motion->set_sub_frame(0.0f);
    motion->set_rotation(angle_to_radians(s.mhd.turn_angle2));
    motion->set_flag10(mflag(s, 93));
    // 10. Blends.
    if (control_kind != 2) {
        RobBlendInput in;
        in.blend = blend != 0;
        in.has_prev = s.mot.prev_motion_id != -1;
        in.action_state = action_state;
        in.chara_id = chara_id;
        // The stance for the blend comes from the new motion's last type-26 entry; without one,
        // the current kamae is used.
        in.stance = mhd_last_entry26(motion_id, s.action.kamae);
        in.flags0 = s.flags0;
        in.motion_id = motion_id;
        in.prev_motion_id = s.mot.prev_motion_id;
        in.frame = start_frame;
        in.frame_count = s.mhd.frame_count;
        in.motion_flags = s.mhd.flags;
        in.action_flags = s.mhd.head_flags;
        in.transition = s.mhd.head_word_a;
        in.header_flags = s.mhd.head_word_b;
        const RobBlendSetup b = rob_blend_setup(in);
        // When this is false, blend_in is 0 too, so the pose of the ended motion is not needed.
        if (b.from_prev) motion->store_prev_pose();
        motion->set_blend_in(b.blend_in);
        motion->set_blend_out(b.blend_out, b.blend_out_start, b.target);
        motion->set_flag40(s.mhd.head_word_b_flags);
        motion->set_flag20(flag_of(prev_motion_flags, 4) && mflag(s, 3));
        motion->set_blend_lock_out(aflag(s, 91) || aflag(s, 92));
        // The blend has two ends: the outgoing lock follows the new motion's action flags, the
        // incoming lock those of the motion that ended. The two turns below are split in the same
        // way.
        motion->set_blend_lock_in(flag_of(prev_action_flags, 91) || flag_of(prev_action_flags, 92));
        motion->set_blend_in_turn(angle_to_radians(prev_turn));
        motion->set_blend_out_turn(angle_to_radians(s.mhd.turn_angle));
    }
    // 11. The controller.
    if (ctrl_handle) {
        // Motion flag 71 cancels on the controller, and so does action flag 14 while bit 0x10 of
        // flags0 is clear. Otherwise the controller drops what has not started.
        if (mflag(s, 71) || (!(s.flags0 & 0x10) && aflag(s, 14)))
            ctrl_handle->on_motion_start_cancel();
        else
            ctrl_handle->follow_drop_unstarted();
        ctrl_handle->clear_ctrl_flag1();
        s.action.script_word_25 = ctrl_handle->get_transitions();
    }
    // 12. What the short replay keeps of the motion that starts.
    rsr.hit_reaction = 0;
    rsr.flags_a |= 0x08;
    rsr.motion_id = motion_id;
    // Read back from the motion player because step 10 is skipped for control kind 2 and has no
    // result to copy then.
    rsr.blend_in = motion->get_blend_in();
    rsr.blend_out_length = motion->get_blend_out();
    rsr.blend_out_start = motion->get_blend_out_start();
    rsr.blend_out_target = int32_t(motion->get_blend_out_target());
}

// Finds the frame of the new motion at the same share of its length, counting frames from 1. Frame
// 4 of 20 is the 5th, which in a motion of 40 is the 10th, so the result is 9.
float switch_motion_frame(float frame, float old_count, float new_count, bool reversed)
{
    // A motion without frames has no phase: the new one starts at its first frame.
    if (old_count <= 0.0f) return 0.0f;
    // Reversed counts from the other end: frame 4 of 20 gives 15, and frame 29 in a motion of 40.
    const float p = reversed ? old_count - (frame + 1.0f) : frame + 1.0f;
    // The count is held at 1 or more, since the last frame reversed gives 0. A shorter new motion
    // can still round below zero, as 1 * 10 / 20 - 1 does, which the next line lifts to 0.
    const float f = roundf_half_away(std::max(1.0f, p) * new_count / old_count - 1.0f);
    return f < 0.0f ? 0.0f : f;
}

void RobImpl::switch_motion(int32_t motion_id, uint8_t reversed)
{
    // Asking for the running motion changes nothing, not even its frame.
    if (motion_id == state.mot.motion_id) return;
    // With action flag 14 on the running motion its phase is not carried over; the new motion
    // starts at frame 0.
    if (aflag(state, 14)) {
        set_motion(motion_id, 0, 0.0f, 1);
        return;
    }
    // Both values are read before set_motion overwrites them with those of the new motion.
    const float frame = state.mot.motion_frame;
    const float old_count = state.mhd.frame_count;
    set_motion(motion_id, 0, 0.0f, 1);
    const float f = switch_motion_frame(frame, old_count, state.mhd.frame_count, reversed != 0);
    // The motion was started at frame 0, so its blends are laid out from there; the frame is then
    // moved in the work and in the player together, which keeps the two in step.
    state.mot.motion_frame = f;
    state.mot.disp_frame = f;
    motion->set_frame(f);
}

void RobImpl::set_sub_motion(int32_t motion_id, float start, float length)
{
    RobMotionWork& m = state.mot;
    // -1 ends the sub motion. The replay record is not touched on this path.
    if (motion_id == -1) {
        m.sub_motion_id = -1;
        m.sub_frame = 0.0f;
        m.sub_frame_count = 0.0f;
        m.sub_length = 0.0f;
        motion->set_sub_motion(uint32_t(-1));
        return;
    }
    m.sub_motion_id = motion_id;
    m.sub_frame = start;
    m.disp_sub_frame = start;
    m.sub_frame_count = get_mot_frame_count(uint32_t(motion_id));
    // A negative length stands for the whole sub motion.
    m.sub_length = length < 0.0f ? m.sub_frame_count : length;
    motion->set_sub_motion(uint32_t(motion_id));
    motion->set_sub_frame(start);
    RSRData& rsr = state.results.rsr;
    rsr.flags_c |= 0x01;
    rsr.sub_motion_id = motion_id;
    rsr.sub_motion_start = start;
    // The length is recorded as it was passed, so a negative one stays negative here while the
    // work holds the resolved count.
    rsr.sub_motion_length = length;
}

// ---- hit time, damage ----

float roundf_half_away(float x) { return x < 0.0f ? -std::floor(-x + 0.5f) : std::floor(x + 0.5f); }

// With flag 0 the time is cleared whatever frames says; otherwise it is rounded to whole frames,
// with 2.5 going to 3.
float RobImpl::set_hit_time(float frames, uint8_t flag)
{
    state.action.hit_time = flag ? roundf_half_away(frames) : 0.0f;
    return state.action.hit_time;
}

float RobImpl::set_stun_frames(float frames)
{
    state.action.stun_frames = roundf_half_away(frames);
    return state.action.stun_frames;
}

// Records the damage of the hit without taking it from vitality, which is the work of add_damage.
void RobImpl::set_hit_damage(int16_t damage, int16_t aux)
{
    state.action.damage = damage;
    state.action.apply_damage = damage;
    state.action.damage_aux = aux;
}

// Moves bit 2 to bit 3 and drops the others, as a motion start does. Two calls in a row leave 0.
void RobImpl::clear_hit_stop_bit() { state.action.hit_bits = uint8_t((state.action.hit_bits & 0x04) << 1); }

void RobImpl::add_damage(int16_t damage_in, uint32_t flags)
{
    // Zero damage returns before the event bits, so neither fighter is marked.
    if (damage_in == 0) return;
    RobActionWork& a = state.action;
    const uint32_t opponent_flags = opponent ? opponent->state.action.last_hit_flags : 0;
    const int32_t percent = ai_chip_eval(player_index, opponent_flags, a.hit_count, 0);
    // Sums are computed in 32 bits and kept in their 16-bit fields saturated: a large damage
    // never wraps around into a heal.
    const int32_t damage = int32_t(damage_in) + int32_t(damage_in) * percent / 100;
    auto add = [damage](int16_t& sum) { sum = saturate16(int32_t(sum) + damage); };
    // The bits are independent, so one damage may go into several sums. This stands before the
    // lock test below, so these sums also grow when vitality may not change.
    if (flags & 0x2) add(a.damage_sum_hit);
    if (flags & 0x4) add(a.damage_sum_guard);
    if (flags & 0x8) add(a.damage_sum_combo);
    if (flags & 0x10) add(a.damage_sum_down);
    // A fighter already knocked out leaves here, so the knock-out hook does not fire again while
    // that bit stays set.
    if ((state.flags1 & kRobDamageLock) || (state.results.state_bits & kRobKnockedOut)) return;
    add(a.damage_total);
    int32_t left = int32_t(vitality) - damage;
    // Motion flag 37 of the fighter's running motion keeps it alive: 20 vitality less 35 damage
    // gives -15, which is raised to 1.
    if (mflag(state, 37) && left <= 0) left = 1;
    if (left > 0) {
        // Both sides are told, the one that took the damage and the one facing it. The bits last
        // at most until that fighter's next motion start, which clears event_bits.
        state.mot.event_bits |= 0x200000;
        if (opponent) opponent->state.mot.event_bits |= 0x100000;
        vitality = saturate16(left);
        return;
    }
    // The bit and the zero vitality are in place before the hook is called, so its handlers see
    // the finished knock-out.
    state.results.state_bits |= kRobKnockedOut;
    state.mot.event_bits |= 0x8;
    if (opponent) opponent->state.mot.event_bits |= 0x80000;
    vitality = 0;
    RobKnockOutEvent knock_out{this, 0};
    // A special finish: the opponent's hit carries bit 8 and the header of the opponent's motion
    // of the previous frame has a type-71 entry whose first value is 0.
    if (opponent && (opponent->state.action.hit_flags & 0x100u) && opponent->prev_state.mot.motion_id >= 0) {
        const void* t71 = find_mot_head_entry(uint32_t(opponent->prev_state.mot.motion_id), 0, 71);
        int16_t first = 1;
        if (t71) std::memcpy(&first, t71, sizeof(first));
        knock_out.flag = t71 && first == 0 ? 1 : 0;
    }
    hook_call(kHookKnockOut, &knock_out);
}

int16_t damage_scale(int16_t damage, int16_t hits, uint8_t step_back, int16_t extra)
{
    static const float kScale[11] = {1.0f, 0.7f, 0.7f, 0.7f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
    // Hits 1 and 2 give index 0 and 1 when step_back is 0; otherwise the index is one lower, so
    // the second hit still does full damage. With damage 50, 7 hits and step_back 0, index 6 gives
    // 25, and an extra of 2 brings that to 16.
    const int32_t index = std::clamp<int32_t>(int32_t(hits) - 2 + (step_back == 0 ? 1 : 0), 0, 10);
    float result = float(damage) * kScale[index];
    for (int16_t n = extra; n > 0; --n) result *= 0.8f;
    int32_t value = int32_t(result);
    // Scaling does not wipe out a positive damage: 1 * 0.7 is cut to 0 and raised back to 1.
    if (damage > 0 && value <= 0) value = 1;
    return saturate16(value);
}

int16_t scale_by_percent_plus(int16_t value, int32_t bonus)
{
    if (bonus <= 0) return value;
    // The bonus counts in parts of 125, so 25 turns 100 into 120 and 125 doubles it. The product
    // is formed in 64 bits so that a large bonus cannot overflow it.
    return saturate16(int32_t(int64_t(value) * (int64_t(bonus) + 125) / 125));
}

int16_t scale_by_one_and_quarter(int16_t value, uint8_t flag)
{
    // The fraction is cut off: 30 becomes 37.
    return flag ? saturate16(int32_t(float(value) * 1.25f)) : value;
}

// ---- airborne and landing ----

void RobImpl::set_air_flag()
{
    RobPlacement& p = state.place;
    // The origin moves to the base on the change from ground to air; later calls while airborne
    // just set motion flag 6 again. Bit 0 of b57_byte keeps x and z where they are.
    if (!(state.flags0 & kRobAirborne)) {
        p.position[1] = p.base_position[1];
        state.flags0 |= kRobAirborne;
        if (!(state.mhd.b57_byte & 1)) {
            p.position[0] = p.base_position[0];
            p.position[2] = p.base_position[2];
        }
    }
    set_flag_of(state.mhd.flags, 6, true);
}

void RobImpl::land(float ground, uint8_t move_root)
{
    // Does nothing for a fighter that is not airborne, so a repeated call is harmless.
    if (!(state.flags0 & kRobAirborne)) return;
    RobPlacement& p = state.place;
    // The root position the motion player took out of the pose while the fighter was airborne.
    const MotVec3& root_offset = motion->get_root_offset();
    const float offset[3] = {root_offset.x, root_offset.y, root_offset.z};
    if (!(state.mhd.b57_byte & 1)) {
        // Turns the root offset by the facing and subtracts it from the base, so origin plus
        // offset gives the same spot as before. At facing 0, a base z of 2 and an offset z of 0.5
        // put the origin at 1.5.
        const float a = angle_to_radians(p.facing);
        const float c = std::cos(a);
        const float s = std::sin(a);
        const float rx = c * offset[0] + s * offset[2];
        const float rz = -s * offset[0] + c * offset[2];
        p.position[0] = p.base_position[0] - rx;
        p.position[2] = p.base_position[2] - rz;
        set_flag_of(state.mhd.flags, 3, false);
    }
    set_flag_of(state.mhd.flags, 6, false);
    p.position[1] = ground;
    state.flags0 &= uint8_t(~(kRobAirborne | 0x08));
    if (move_root) {
        // The root height makes up for the new origin, so the body does not jump: a base at 1.2
        // over ground 0.2 gives a root height of 1.0.
        const float root[3] = {offset[0], p.base_position[1] - ground, offset[2]};
        motion->set_root_position(root);
        motion->set_flag4(0);
    }
}

void RobImpl::set_height(float height, uint8_t move_root)
{
    state.place.position[1] = height;
    if (move_root) {
        float root[3];
        motion->get_root_position(root);
        // Origin and root height add up to the old base height, so the body stays in place while
        // the origin moves. Without move_root, just the origin changes.
        root[1] = state.place.base_position[1] - height;
        motion->set_root_position(root);
        motion->set_flag4(0);
    }
}

// ---- header entries ----

namespace {
// Calls visit with the payload of each entry of the given type, in list order. A negative type
// ends the list, entries without a payload are passed over, and a negative motion id visits
// nothing.
template <class Visit>
void visit_entries(int32_t motion_id, int32_t type, Visit visit)
{
    if (motion_id < 0) return;
    for (const MhdFrameItem* e = mhd_header_frames(get_mot_head(uint32_t(motion_id))); e && e->type >= 0; ++e) {
        if (e->type != type) continue;
        if (const auto* payload = static_cast<const uint8_t*>(mhd_frame_item_payload(e))) visit(payload);
    }
}
}  // namespace

int32_t mhd_last_entry26(int32_t motion_id, int32_t fallback)
{
    int32_t value = fallback;
    // Later entries overwrite earlier ones, so the last one counts; the fallback is returned when
    // there is none.
    visit_entries(motion_id, 26, [&](const uint8_t* payload) { value = payload[0]; });
    return value;
}

bool mhd_has_entry18(int32_t motion_id)
{
    bool found = false;
    visit_entries(motion_id, 18, [&](const uint8_t* payload) {
        uint32_t word;
        std::memcpy(&word, payload, sizeof(word));
        // One entry with bit 1 in its first word is enough, wherever it stands in the list.
        found = found || (word & 2u) != 0;
    });
    return found;
}

// ---- further motion operations ----

void RobImpl::restart_blend(float frames)
{
    // The motion stays the same across this blend, so both ends share one lock value, unlike a
    // motion start, where the ended and the new motion may differ.
    const bool locked = aflag(state, 91) || aflag(state, 92);
    motion->set_blend_in(frames);
    motion->set_flag20(1);
    motion->set_blend_lock_out(locked);
    motion->set_blend_lock_in(locked);
    motion->set_blend_in_turn(0.0f);
    motion->set_blend_out_turn(angle_to_radians(state.mhd.turn_angle));
    motion->store_prev_pose();
}

// Turns the origin around the base in the ground plane and keeps its height. With the base at 0
// and the origin at z = 1, a quarter turn gives x = 1 and z = 0.
void RobImpl::rotated_origin(int16_t angle, float* out) const
{
    const RobPlacement& p = state.place;
    const float a = angle_to_radians(angle);
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float dx = p.position[0] - p.base_position[0];
    const float dz = p.position[2] - p.base_position[2];
    out[0] = p.base_position[0] + c * dx + s * dz;
    out[1] = p.position[1];
    out[2] = p.base_position[2] - s * dx + c * dz;
}

void RobImpl::rotate_origin(int16_t angle)
{
    float out[3];
    rotated_origin(angle, out);
    std::memcpy(state.place.position, out, sizeof(out));
}

int16_t RobImpl::get_facing_with_offset(uint8_t use_flag) const
{
    const int16_t offset = state.action.angle_offset;
    // Gives the facing with the pending offset, as a motion start would add it, without changing
    // the state. An offset held back by use_flag leaves the plain facing, because the turn angle
    // below is considered just for an offset of 0.
    if (offset != 0 && !(use_flag && (state.flags0 & 0x10))) return int16_t(state.place.facing + offset);
    if (offset == 0 && mflag(state, 8)) return int16_t(state.place.facing + int16_t(state.mhd.turn_angle));
    return state.place.facing;
}

const void* RobImpl::find_entry49(uint32_t q) const
{
    const MhdBlockItem* entry = state.mhd.b49_first;
    for (uint32_t n = 0; entry && n < state.mhd.b49_count; ++n, ++entry) {
        if (entry->type != 49) continue;
        const void* payload = mhd_block_item_payload(entry);
        if (!payload) continue;
        uint32_t w;
        std::memcpy(&w, payload, sizeof(w));
        const bool single_bit = q != 0 && (q & (q - 1)) == 0;
        // An entry with bit 0x10 matches a query of exactly 0x10: for w = 0x12, 0x10 matches and
        // 0x12 does not. Other entries match on a shared bit or on equality, which lets 0 match 0.
        // The first match wins.
        const bool match = (w & 0x10u) ? ((q & 0x10u) && single_bit) : (w == q || (w & q) != 0);
        if (match) return payload;
    }
    return nullptr;
}

bool RobImpl::get_event(uint16_t* value) const
{
    const RobResults& r = state.results;
    // The value is written in both cases, 0 when there is no event, so the caller must pass a
    // valid pointer but need not clear it.
    const bool on = state.action.slots[0].kind == 3 && state.mhd.turn_angle != 0 && (r.rel_sector & 0x30) &&
                    (r.prev_rel_flags[1] & 0x04);
    *value = on ? uint16_t(state.place.effective_facing) : 0;
    return on;
}

int32_t RobImpl::is_special_motion() const
{
    const RobState& s = state;
    // A hold (either side) that goes on into a throw stage or has more than 30 frames to play.
    if ((mflag(s, 19) || mflag(s, 20)) && (s.mhd.next_kind == 4 || s.mhd.frame_count - s.mot.motion_frame > 30.0f)) return 1;
    if (mflag(s, 24) && s.results.opponent_distance < 1.0f) return 1;
    // Reached when neither test above held, so a result of 1 takes precedence over 10.
    if (s.action.slots[0].kind == 19 && s.action.action_substate == 4) return 10;
    return 0;
}

// The camera point is kept in the state and follows the origin by at most 0.026 a call, so the
// number of calls sets its speed. From 0.1 away it arrives on the fourth call; exact puts it there
// at once.
void RobImpl::get_camera_target(prj::vecmath::Matrix4f* out, bool exact)
{
    float* kept = state.place.camera_point;
    const float* pos = state.place.position;
    if (exact) {
        std::memcpy(kept, pos, 3 * sizeof(float));
    } else {
        const float d[3] = {pos[0] - kept[0], pos[1] - kept[1], pos[2] - kept[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Snapping within one step prevents overshoot, and it also keeps a length of 0 out of the
        // division below.
        if (length <= 0.026f) {
            std::memcpy(kept, pos, 3 * sizeof(float));
        } else {
            for (int i = 0; i < 3; ++i) kept[i] += d[i] / length * 0.026f;
        }
    }
    // The sum is cut to 16 bits before the conversion, so it wraps around like the other angles.
    const float a = angle_to_radians(int16_t(state.place.facing + int16_t(state.mhd.turn_angle2)));
    const float c = std::cos(a);
    const float s = std::sin(a);
    *out = prj::vecmath::Matrix4f(c, 0, s, kept[0], 0, 1, 0, kept[1], -s, 0, c, kept[2], 0, 0, 0, 1);
}

void RobImpl::set_disp_option(uint8_t value) { disp->time_stop = value; }

void RobImpl::queue_stop(float stop, float delay, float resume_blend, uint8_t reset, uint8_t variant)
{
    // Goes to queued_stop, while set_motion drops pending_stop, so a stop queued here is not
    // discarded by that step. A second call replaces the first.
    state.mot.queued_stop = RobStopRecord{stop, delay, resume_blend, reset, variant};
}
