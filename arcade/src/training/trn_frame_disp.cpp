// The frame data display: per player a ring of the fighter's recent motions, the match events
// of the fighters, the advantage measured after each exchange, and the two panels.
#include "arcade/src/training/trn_frame_disp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "arcade/src/aet/print_gc.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/training/trn_aet.h"
#include "cs/string_array.h"
#include "fw/prj/prj_round.h"
#include "port/hook.h"

namespace cs_game_info {

namespace {

// Follows both fighters frame by frame and prints attack frames, combo hits and damage, and the
// advantage after an exchange. The hooked event handlers mostly leave flags and combo numbers in
// the task; ctrl then samples the motions, chooses what to measure, measures, publishes the result
// and runs the idle timer, and disp prints what was published. The advantage is one shared value
// seen from player 0, with the sign turned for the panel that needs it. The single task lives in
// g_frame from create_frame_disp_task to destroy_frame_disp_task.
TaskGameFrameDisp* g_frame = nullptr;

// ---- what the display reads of a fighter ----

const RobState& st(const RobDetail& d) { return *d.get_state(); }
bool bit(uint32_t word, int32_t n) { return (word >> n) & 1u; }
// Reads the 16-bit value at the given index, not byte offset. The copy works for an unaligned
// payload, and a null payload reads as 0.
int16_t s16_at(const void* p, int32_t index)
{
    int16_t v = 0;
    if (p) std::memcpy(&v, static_cast<const uint8_t*>(p) + 2 * index, sizeof v);
    return v;
}
// The state's kind byte (the head of the state) and its second-state motion.
int32_t state_kind(const RobDetail& d) { return int8_t(d.get_state_head()[0]); }
int32_t second_motion(const RobDetail& d) { return st(d).action.slots[0].value; }
uint32_t action_state_flags(const RobDetail& d) { return st(d).action.slots[0].request.flags; }

// Whether list 0 (blocks) or list 1 (frame commands) of a motion has an entry of the type whose
// payload passes the test (any payload when the test is null).
template <class Test>
bool list0_has(int32_t motion, int32_t type, Test test)
{
    const MhdHeader* h = motion >= 0 ? get_mot_head(uint32_t(motion)) : nullptr;
    // An entry with a negative type ends the list.
    for (const MhdBlockItem* i = mhd_header_blocks(h); i && i->type >= 0; ++i)
        if (i->type == type && test(mhd_block_item_payload(i))) return true;
    return false;
}
template <class Test>
bool list1_has(int32_t motion, int32_t type, Test test)
{
    const MhdHeader* h = motion >= 0 ? get_mot_head(uint32_t(motion)) : nullptr;
    for (const MhdFrameItem* i = mhd_header_frames(h); i && i->type >= 0; ++i)
        if (i->type == type && test(mhd_frame_item_payload(i))) return true;
    return false;
}
auto any_payload = [](const void*) { return true; };
auto begins_with = [](int16_t v) { return [v](const void* p) { return p && s16_at(p, 0) == v; }; };

// True for motions whose advantage is not to be shown. measure_hit then notes the opponent's
// motion as blocked_motion, so that a later motion can still lead to a value.
bool no_advantage_motion(const RobDetail& d)
{
    const int32_t m = d.get_motion_id();
    return bit(st(d).mhd.flags[0], 10) || list1_has(m, 6, any_payload) || list1_has(m, 3, begins_with(10));
}

bool excluded_from_both(const RobDetail& d)
{
    const int32_t s = d.get_action_state();
    return (s != 5 && s != 6) || no_advantage_motion(d) || list0_has(d.get_motion_id(), 0, begins_with(4));
}

bool follow_up_motion(const RobDetail& d)
{
    return list1_has(d.get_motion_id(), 18, [](const void* p) { return p != nullptr; }) ||
           bit(d.get_action_flags()[2], 17);
}

// Frame count - 1 of a motion, or the given 16-bit value of its list-0 type-1 payload when 0 or
// more.
float type1_frames(int32_t motion, int32_t index)
{
    const void* p = motion >= 0 ? find_mot_head_entry(uint32_t(motion), 0, 1) : nullptr;
    const int16_t v = p ? s16_at(p, index) : int16_t(-1);
    // A payload value of 24 gives 24. Without an entry, or with a negative value, a motion of 40
    // frames gives 39, and a negative motion number gives -1.
    return v >= 0 ? float(v) : (motion >= 0 ? get_mot_frame_count(uint32_t(motion)) : 0.0f) - 1.0f;
}

float attack_recovery(const RobDetail& d, bool reversed)
{
    const MhdWork& w = st(d).mhd;
    // What is left of the motion up to the earlier of window 0 and the recovery frame: with 30 and
    // 34 at frame 12 that is 18.
    float v = std::min(w.windows[0].value, d.get_recover_frame()) - d.get_motion_frame();
    if (reversed && state_kind(d) == 1) v = type1_frames(second_motion(d), 2) + 1.0f;
    const int32_t m = d.get_motion_id();
    int32_t type0 = 0;
    bool first_zero = false;
    const MhdHeader* h = m >= 0 ? get_mot_head(uint32_t(m)) : nullptr;
    for (const MhdBlockItem* i = mhd_header_blocks(h); i && i->type >= 0; ++i) {
        if (i->type != 0) continue;
        if (type0++ == 0) first_zero = s16_at(mhd_block_item_payload(i), 0) == 0;
    }
    // A motion with exactly one type-0 block, beginning with 0, has no recovery to measure. The
    // callers drop a negative result.
    if (type0 == 1 && first_zero) return -1.0f;
    return v;
}

float stun_frames(const RobDetail& d, int32_t* motion)
{
    *motion = -1;
    const int32_t kind = state_kind(d);
    // Kind 3 counts only while bit 0 of flags0 is clear. In other states the result is -1 and the
    // motion stays -1, so no advantage is stored.
    if (!((kind == 3 && !(st(d).flags0 & 1)) || kind == 11)) return -1.0f;
    *motion = second_motion(d);
    // The larger of the running stun and the length given by the motion's data counts.
    return std::max(d.get_stun_frames(), type1_frames(*motion, 1));
}

// Frames until the fighter can act again, or -1 when its state allows no measurement; ctrl stores
// an advantage only if both fighters give 0 or more.
float frames_to_act(const RobDetail& d)
{
    const RobState& s = st(d);
    const MhdWork& w = s.mhd;
    const int32_t a = d.get_action_state();
    if (a == 8 || a == 10) return -1.0f;
    if (!bit(w.flags[1], 0) && !(s.flags2 & 0x08)) return -1.0f;
    if (bit(w.flags[1], 23)) return -1.0f;
    if (w.request_word != 0 && (bit(w.flags[0], 18) || list1_has(d.get_motion_id(), 3, begins_with(18))))
        return -1.0f;
    if ((s.flags1 & 0x40) && a != 5 && a != 6) return -1.0f;
    if ((a == 3 && bit(action_state_flags(d), 0)) || (!bit(w.flags[1], 9) && !bit(w.flags[1], 15)))
        return std::min(w.windows[0].value, w.windows[2].value) - d.get_motion_frame();
    // The later of two ends counts. With stun 12, window 1 at 30 and motion frame 10, the result
    // is the larger of 12 and 19, so 19.
    return std::max(d.get_stun_frames(), w.windows[1].value - 1.0f - d.get_motion_frame());
}

// The header value of a new ring entry: the selector word 0 gives the value word.
int32_t header_value(const RobDetail& d) { return st(d).mhd.b72_b == 0 ? st(d).mhd.b72_c : -1; }

// A missing fighter gives -1, which valid() rejects before a record is indexed.
int32_t player_of(const RobImpl* rob) { return rob ? int32_t(int8_t(rob->player_index)) : -1; }
bool valid(int32_t p) { return p == 0 || p == 1; }

// ---- event handlers ----

void on_fight_start(void* object, void*) { static_cast<TaskGameFrameDisp*>(object)->create_backgrounds(); }

void on_attack(void* object, void* argument)
{
    auto* t = static_cast<TaskGameFrameDisp*>(object);
    const HitEvent& e = *static_cast<const HitEvent*>(argument);
    const int32_t p = int8_t(e.player);
    t->combo_update(p, e.damage, e.combo[0], e.combo[1], false);
    t->attack_event = 1;
    // Arms the attack frame count, which the next ctrl works out from the motion ring.
    if (valid(p) && e.kind >= 1 && e.kind <= 17) t->players[p].hit_flag = 1;
    // Set before the return below, so a kind that is not measured still makes publish remove the
    // previous advantage.
    t->new_advantage = 1;
    if (e.kind == 0 || e.kind == 11 || e.kind == 18 || e.kind == 20 || !e.attacker || !e.defender) return;
    // For kind 19 the measurement belongs to the defender's record and uses the reversed form of
    // attack_recovery.
    if (e.kind == 19) {
        const int32_t d = player_of(e.defender);
        if (valid(d)) t->players[d].measure_reversed = 1;
    } else if (valid(p)) {
        t->players[p].measure_on_hit = 1;
    }
}

void on_wall(void* object, void* argument)
{
    auto* t = static_cast<TaskGameFrameDisp*>(object);
    const RobWallHitEvent& e = *static_cast<const RobWallHitEvent*>(argument);
    t->combo_update(int8_t(e.player_index), e.slam_damage, int16_t(e.combo_count), int16_t(e.damage_sum_hit), false);
    t->advantage_reset = 1;
}

void on_throw_damage(void* object, void* argument)
{
    const ThrowDamageEvent& e = *static_cast<const ThrowDamageEvent*>(argument);
    static_cast<TaskGameFrameDisp*>(object)->combo_update(player_of(e.fighter), e.damage, e.values[1], e.values[2],
                                                          true);
}

void on_knock_out(void* object, void* argument)
{
    auto* t = static_cast<TaskGameFrameDisp*>(object);
    const RobKnockOutEvent& e = *static_cast<const RobKnockOutEvent*>(argument);
    t->advantage_reset = 1;
    const int32_t p = player_of(e.rob);
    // With mode zero a knock-out locks the record, and ctrl clears the advantage in each frame in
    // which a lock is set.
    if (valid(p) && !t->mode) t->players[p].lock = 1;
}

void on_combo_end(void* object, void* argument)
{
    const int32_t p = player_of(static_cast<const RobImpl*>(argument));
    // A combo is kept in the record of the player who lands it, so the event for fighter 0 ends
    // the combo of record 1.
    if (valid(p)) static_cast<TaskGameFrameDisp*>(object)->players[1 - p].combo_active = 0;
}

void on_action(void* object, void* argument)
{
    const RobImpl* rob = static_cast<const RobImpl*>(argument);
    const int32_t p = player_of(rob);
    if (valid(p) && rob->state.action.slots[0].kind == 7 && rob->state.action.action_substate == 0)
        static_cast<TaskGameFrameDisp*>(object)->players[p].state7_flag = 1;
}

void on_hit_summary(void* object, void* argument)
{
    const MhdHitSummary& e = *static_cast<const MhdHitSummary*>(argument);
    static_cast<TaskGameFrameDisp*>(object)->combo_update(player_of(e.rob), e.damage, e.hit_count, e.combo_word,
                                                          false);
}

void on_motion_command(void* object, void* argument)
{
    const int32_t p = player_of(static_cast<const RobImpl*>(argument));
    if (valid(p)) static_cast<TaskGameFrameDisp*>(object)->players[p].motion_command = 1;
}

void on_motion_request(void* object, void* argument)
{
    auto* t = static_cast<TaskGameFrameDisp*>(object);
    const RobImpl* rob = static_cast<const RobImpl*>(argument);
    const int32_t p = player_of(rob);
    if (!valid(p)) return;
    FrameDispPlayer& fp = t->players[p];
    CollectInfo* n = fp.newest();
    const int32_t a = rob->state.action.slots[0].kind;
    if (!n || !(a == 1 || (a == 7 && rob->state.action.action_substate >= 2))) return;
    // A motion measured before is simply followed on. One that was held back counts as a new
    // advantage and brings its kept side and back marks with it.
    if (n->measured_motion != -1) {
        fp.advantage_motion = n->measured_motion;
    } else if (n->blocked_motion != -1) {
        t->new_advantage = 1;
        fp.advantage_motion = n->blocked_motion;
        fp.side = fp.side_kept;
        fp.back = fp.back_kept;
    }
}

struct Handler {
    int32_t event;
    HookFunc func;
};
// init and dest walk the same table, so each hook that is added is also removed. A hook left
// behind would still carry the task's pointer after the task is deleted.
constexpr Handler kHandlers[10] = {{6, on_fight_start},   {21, on_attack},      {23, on_wall},
                                   {26, on_throw_damage}, {29, on_knock_out},   {30, on_combo_end},
                                   {32, on_action},       {34, on_hit_summary}, {37, on_motion_command},
                                   {38, on_motion_request}};

}  // namespace

// ---- the player record ----

void FrameDispPlayer::reset(RobDetail* f, int32_t p)
{
    *this = FrameDispPlayer{};
    fighter = f;
    player = p;
}

// The valid entries run from the slot after oldest up to write. Equal indices mean an empty ring,
// so the slot at oldest is not returned as an entry.
CollectInfo* FrameDispPlayer::newest() { return write != oldest ? &ring[write] : nullptr; }

CollectInfo* FrameDispPlayer::previous()
{
    // The mask wraps backwards: with write at 0 the previous slot is 15.
    const int16_t at = int16_t((write - 1) & 15);
    return write != oldest && at != oldest ? &ring[at] : nullptr;
}

void FrameDispPlayer::push(const CollectInfo& info)
{
    write = int16_t((write + 1) & 15);
    ring[write] = info;
    // When write catches up, oldest moves one further. Without this a full ring would look empty;
    // the price is that at most 15 of the 16 slots are in use.
    if (write == oldest) oldest = int16_t((write + 1) & 15);
}

void FrameDispPlayer::zero_combo()
{
    last_damage = hit_count = damage_total = 0;
    hit_colour = 0;
}

// ---- the task ----

void TaskGameFrameDisp::clear_advantage()
{
    hardened_visible = 0;
    hardened_value = 0;
    icon_owner = 0;
    // Starts at 2 because holders 0 and 1 are the panel backgrounds, which stay. 2 and 3 hold the
    // side icons, 4 and 5 the back icons.
    for (int i = 2; i < 7; ++i) holders[i].release();
}

void TaskGameFrameDisp::reset_display()
{
    for (AetHandle& h : holders) h.id = 0;
    layout.clear();
    combo_event = attack_event = new_advantage = advantage_by_motion = advantage_reset = 0;
    hardened_visible = 0;
    hardened_value = 0;
    idle_timer = -1;
    icon_owner = 0;
}

void TaskGameFrameDisp::create_backgrounds()
{
    holders[0].create(672, "bg_1p", 28, 0x20000, nullptr, nullptr);
    holders[1].create(672, "bg_2p", 28, 0x20000, nullptr, nullptr);
    // Cleared once and then filled for both backgrounds, because disp looks up the layers of both
    // panels in this one map.
    layout.clear();
    aet_get_layout(&layout, 672, "bg_1p", 0, 9, nullptr, 0.0f);
    aet_get_layout(&layout, 672, "bg_2p", 0, 9, nullptr, 0.0f);
}

bool TaskGameFrameDisp::init()
{
    reset_display();
    RobManagement* robs = get_rob_management();
    // Without a fighter manager the records get a null fighter, and ctrl skips their sampling and
    // measuring.
    for (int32_t i = 0; i < 2; ++i) players[i].reset(robs ? robs->get_rob_detail(i) : nullptr, i);
    for (const Handler& h : kHandlers) hook_add(h.event, h.func, this, 0);
    set_task_multi_step(this, 1);
    // With mode zero the backgrounds wait for the fight-start event.
    if (mode) create_backgrounds();
    return true;
}

bool TaskGameFrameDisp::dest()
{
    set_task_multi_step(this, 0);
    for (const Handler& h : kHandlers) hook_remove(h.event, h.func, this);
    // The release must come before reset_display, which merely zeroes the ids and would lose the
    // objects.
    for (AetHandle& h : holders) h.release();
    for (FrameDispPlayer& p : players) p.reset(nullptr, 2);
    reset_display();
    return true;
}

void TaskGameFrameDisp::combo_update(int32_t p, int16_t last, int16_t hits, int16_t total, bool throw_form)
{
    // Set even for an invalid player, so the idle timer restarts all the same.
    combo_event = 1;
    if (!valid(p)) return;
    FrameDispPlayer& fp = players[p];
    FrameDispPlayer& other = players[1 - p];
    const bool was_active = fp.combo_active != 0;
    // Looks at the opponent's newest motion. A marked one makes the hit special, and a special hit
    // that does damage colours the hit count.
    auto marking = [&] {
        const CollectInfo* n = other.newest();
        if (last > 0 && n && n->marked) fp.special_hit = 1;
        if (fp.special_hit && last > 0) fp.hit_colour = 1;
    };
    // The first update of a combo starts from zero. While one runs, an update without hits or
    // total is ignored so that it cannot wipe the numbers shown.
    if (!was_active) {
        fp.zero_combo();
    } else if (total == 0 || hits < 1) {
        return;
    }
    if (throw_form && was_active) marking();
    if (hits != fp.hit_count && total != fp.damage_total && fp.special_hit && last > 0) fp.hit_colour = 1;
    fp.last_damage = last;
    fp.hit_count = hits;
    fp.damage_total = total;
    fp.combo_active = 1;
    if (throw_form && !was_active) marking();
}

void TaskGameFrameDisp::sample(FrameDispPlayer& p, FrameDispPlayer& other)
{
    const RobDetail& d = *p.fighter;
    // This flag marks the frame in which a motion starts, so the ring gets one entry per motion
    // and not one per frame.
    if (d.get_state_flag_bit4()) {
        CollectInfo info;
        info.motion_id = d.get_motion_id();
        info.controller_word = d.get_vm_word_25();
        info.action_state = d.get_action_state();
        info.flag14 = bit(d.get_action_flags()[0], 14) ? 1 : 0;
        info.header_value = header_value(d);
        p.push(info);
    }
    if (CollectInfo* n = p.newest()) {
        // An entry pushed just above is counted in the same frame, so the starting frame is
        // included. A negative count is left alone.
        if (n->frames >= 0) ++n->frames;
        // Once set, chained lasts until the fighter leaves action state 7 or its state kind
        // exceeds 1.
        if (!(d.get_action_state() == 7 && state_kind(d) <= 1))
            n->chained = 0;
        else if (p.state7_flag)
            n->chained = 1;
        if (d.get_motion_state_flags()[0] & 0x40) n->marked = 1;
    }
    if (!attack_event && other.fighter) {
        const uint8_t* f = other.fighter->get_motion_state_flags();
        if ((f[0] & 0x40) && (f[1] & 0x02)) p.special_hit = 1;
    }
}

// a is what p still has to wait and b what the opponent has. Each is rounded up before
// subtracting: 18.0 and 21.3 give 18 - 22 = -4, meaning p can act four frames earlier. The
// opponent's motion is noted in p's newest entry so that later motions can refer to it.
void TaskGameFrameDisp::store_advantage(FrameDispPlayer& p, float a, float b, int32_t m)
{
    if (m == -1) return;
    p.advantage_valid = 1;
    // Frames with no 32-bit result are INT32_MIN, the difference taken as the processor's.
    p.advantage = int32_t(uint32_t(prj::truncate_to_int32(std::ceil(a))) -
                          uint32_t(prj::truncate_to_int32(std::ceil(b))));
    if (CollectInfo* n = p.newest()) n->measured_motion = m;
}

void TaskGameFrameDisp::measure_hit(FrameDispPlayer& p, FrameDispPlayer& o)
{
    if (!p.fighter || !o.fighter) return;
    int32_t m = -1;
    const float a = attack_recovery(*p.fighter, false);
    const float b = stun_frames(*o.fighter, &m);
    if (a < 0.0f || b < 0.0f) return;
    CollectInfo* n = p.newest();
    // The two cases without a value note the opponent's motion in different fields, because ctrl
    // picks them up differently: blocked_motion when a following motion starts, blocked_state
    // through chain_flag.
    if (no_advantage_motion(*p.fighter)) {
        p.advantage_valid = 0;
        if (n) n->blocked_motion = m;
    } else if (st(*p.fighter).flags0 & 0x42) {
        p.advantage_valid = 0;
        if (n) n->blocked_state = m;
    } else if (m != -1) {
        store_advantage(p, a, b, m);
    }
    const uint32_t hit = *p.fighter->get_hit_flags();
    // Bit 20 wins over bit 25, so a hit is marked as back or side, not both.
    if (bit(hit, 20)) {
        p.back = 1;
        p.side = 0;
    } else if (bit(hit, 25)) {
        p.side = 1;
        p.back = 0;
    }
    // publish clears side and back at the end of each frame; these copies last for an advantage
    // that is published later.
    p.side_kept = p.side;
    p.back_kept = p.back;
}

bool TaskGameFrameDisp::ctrl()
{
    // 1. Sampling and the attack frame.
    for (int32_t i = 0; i < 2; ++i) {
        FrameDispPlayer& p = players[i];
        if (!p.fighter) continue;
        sample(p, players[1 - i]);
        // Cleared after sample has read it, so the event counts for one frame.
        p.state7_flag = 0;
        if (p.hit_flag) {
            const CollectInfo* n = p.newest();
            const CollectInfo* prev = p.previous();
            int32_t frames = n ? n->frames : 0;
            const int32_t a = p.fighter->get_action_state();
            // An attack that continues the motion before it includes that motion's frames: 9
            // earlier and 12 in the current one make 21.
            if (prev && ((a == 1 && bit(action_state_flags(*p.fighter), 10)) || (a == 7 && prev->chained)))
                frames += prev->frames;
            p.attack_pending = frames;
            p.hit_flag = 0;
        }
    }
    // 2. Advantage motions of new motions.
    for (int32_t i = 0; i < 2; ++i) {
        FrameDispPlayer& p = players[i];
        if (!p.fighter) continue;
        const RobDetail& d = *p.fighter;
        CollectInfo* n = p.newest();
        CollectInfo* prev = p.previous();
        const bool started = d.get_state_flag_bit4();
        const bool plain = !follow_up_motion(d) && !no_advantage_motion(d);
        // A new motion in action state 5 or 6 begins a new exchange: attack frames and advantage
        // go, and the combo numbers too unless a combo is still running.
        if (started && n && (n->action_state == 5 || n->action_state == 6)) {
            p.attack_pending = p.attack_shown = -1;
            clear_advantage();
            if (!p.combo_active) p.zero_combo();
            if (n->action_state == 5 && players[1 - i].fighter && !excluded_from_both(d) &&
                !excluded_from_both(*players[1 - i].fighter)) {
                // With state 5 and neither fighter excluded, both are measured by their time to
                // act, and the remaining rules are skipped.
                p.measure_both = 1;
                continue;
            }
        }
        if (started && n && prev && (n->action_state == 1 || n->action_state == 19) && n->flag14 == 0 &&
            n->controller_word > prev->controller_word && plain) {
            if (prev->measured_motion != -1) {
                p.advantage_motion = prev->measured_motion;
                continue;
            }
            if (prev->blocked_motion != -1) {
                // Counts as a new advantage because the hit itself gave no value; the icons are
                // rebuilt from the marks kept at that hit.
                new_advantage = 1;
                p.advantage_motion = prev->blocked_motion;
                p.side = p.side_kept;
                p.back = p.back_kept;
                continue;
            }
        }
        if (p.motion_command && plain && n) {
            p.motion_command = 0;
            if (n->measured_motion != -1) {
                p.advantage_motion = n->measured_motion;
                continue;
            }
            if (n->flag14 == 0 && prev && prev->measured_motion != -1) {
                p.advantage_motion = prev->measured_motion;
                continue;
            }
        }
        p.motion_command = 0;
        if ((st(d).mot.motion_state_bits2 & 0x02) && plain && n && n->measured_motion != -1) {
            p.advantage_motion = n->measured_motion;
            continue;
        }
        // Step 3 sets this flag after this point, so it takes effect in the next frame at the
        // earliest. The continue statements above leave it set for a later frame.
        if (p.chain_flag) {
            if (n && n->blocked_state != -1 && !new_advantage) {
                new_advantage = 1;
                p.advantage_motion = n->blocked_state;
                p.side = p.side_kept;
                p.back = p.back_kept;
            }
            p.chain_flag = 0;
        }
    }
    // 3. Chained motions.
    for (FrameDispPlayer& p : players) {
        if (!p.fighter) continue;
        const CollectInfo* n = p.newest();
        if (n && (n->action_state == 7 || n->action_state == 1) && (st(*p.fighter).flags0 & 0xC0) == 0xC0)
            p.chain_flag = 1;
    }
    // 4. Measurements.
    for (int32_t i = 0; i < 2; ++i) {
        FrameDispPlayer& p = players[i];
        FrameDispPlayer& o = players[1 - i];
        // One measurement per player and frame, in this order of priority: direct hit, reversed,
        // both fighters, then a motion followed on.
        if (p.measure_on_hit) {
            measure_hit(p, o);
        } else if (p.measure_reversed) {
            const CollectInfo* n = p.newest();
            if (n && n->flag14 == 0 && p.fighter && o.fighter) {
                int32_t m = -1;
                const float a = attack_recovery(*p.fighter, true);
                const float b = stun_frames(*o.fighter, &m);
                if (a >= 0.0f && b >= 0.0f) store_advantage(p, a, b, m);
            }
        } else if (p.measure_both) {
            new_advantage = 1;
            if (p.fighter && o.fighter) {
                const float a = frames_to_act(*p.fighter), b = frames_to_act(*o.fighter);
                if (a >= 0.0f && b >= 0.0f) store_advantage(p, a, b, o.fighter->get_motion_id());
            }
        } else if (p.advantage_motion != -1) {
            advantage_by_motion = 1;
            if (p.fighter && o.fighter) {
                const float a = frames_to_act(*p.fighter), b = frames_to_act(*o.fighter);
                // A value counts only while the opponent is still in the motion it was hit into;
                // once another one runs, nothing is stored.
                if (a >= 0.0f && b >= 0.0f && o.fighter->get_motion_id() == p.advantage_motion)
                    store_advantage(p, a, b, p.advantage_motion);
            }
        }
        // Requests last for one frame, including those that lost to a higher one above.
        p.measure_on_hit = p.measure_reversed = p.measure_both = p.motion_command = 0;
        p.advantage_motion = -1;
    }
    // 5. Publish, the idle timer, locks and visibility.
    publish();
    run_timer();
    if (players[0].lock || players[1].lock) clear_advantage();
    holders[0].set_visible(enable[0] != 0);
    holders[2].set_visible(enable[0] != 0);
    holders[4].set_visible(enable[0] != 0);
    holders[1].set_visible(enable[1] != 0);
    holders[3].set_visible(enable[1] != 0);
    holders[5].set_visible(enable[1] != 0);
    if (TaskHitHist* h = get_hit_hist_task()) {
        h->counters[0].holder.set_visible(enable[0] != 0);
        h->counters[1].holder.set_visible(enable[1] != 0);
    }
    return false;
}

void TaskGameFrameDisp::publish()
{
    if (new_advantage) clear_advantage();
    // The old number is dropped first, so a followed motion that gives no value this frame leaves
    // it hidden.
    if (advantage_by_motion || advantage_reset) {
        hardened_visible = 0;
        hardened_value = 0;
        icon_owner = 0;
    }
    bool both_valid = true;
    uint8_t side = 0, back = 0;
    for (int32_t i = 0; i < 2; ++i) {
        FrameDispPlayer& p = players[i];
        if (combo_event && !p.combo_active) p.zero_combo();
        if (attack_event) {
            p.attack_shown = p.attack_pending >= 0 ? p.attack_pending : -1;
            p.attack_pending = -1;
        }
        if (new_advantage || advantage_by_motion) {
            hardened_visible |= p.advantage_valid;
            if (p.advantage_valid) {
                // Stored from player 0's side: player 1 with -4 becomes 4, which disp prints as -4
                // for player 0 and +4 for player 1.
                hardened_value = i == 0 ? p.advantage : -p.advantage;
                icon_owner = i;
            }
        }
        if (new_advantage) {
            both_valid = both_valid && p.advantage_valid;
            side |= p.side;
            back |= p.back;
        }
        // Measured values last one frame; whatever is to stay on screen has been copied to the
        // shared fields above.
        p.advantage_valid = 0;
        p.advantage = 0;
        p.side = p.back = 0;
    }
    // Icons change only with a new advantage. Following a motion refreshes the number and leaves
    // them as they are.
    if (!new_advantage) return;
    // Values from both players in one frame cancel each other, and no advantage is shown.
    if (both_valid) {
        hardened_visible = 0;
        hardened_value = 0;
        icon_owner = 0;
        return;
    }
    for (int i = 2; i < 6; ++i) holders[i].release();
    if (hardened_visible) {
        if (back) holders[4 + icon_owner].create(672, icon_owner ? "icon_back_2p" : "icon_back_1p", 29, 0x20000,
                                                nullptr, nullptr);
        if (side) holders[2 + icon_owner].create(672, icon_owner ? "icon_side_2p" : "icon_side_1p", 29, 0x20000,
                                                nullptr, nullptr);
    }
}

void TaskGameFrameDisp::run_timer()
{
    // The event frame already counts once, from 120 to 119, so the panels clear 120 frames after
    // it. A running combo stops the countdown, and advantage_reset alone does not restart it.
    if (combo_event || attack_event || new_advantage || advantage_by_motion) idle_timer = 120;
    combo_event = attack_event = new_advantage = advantage_by_motion = advantage_reset = 0;
    if (idle_timer >= 0 && !players[0].combo_active && !players[1].combo_active) {
        if (--idle_timer < 0) {
            for (FrameDispPlayer& p : players) {
                p.attack_pending = p.attack_shown = -1;
                p.zero_combo();
            }
            clear_advantage();
        }
    }
}

// Limits a number to the digits its panel has room for: two digits give -99 to 99, so 150 prints
// as 99, and three give up to 999.
int32_t frame_disp_clamp(int32_t value, int32_t digits)
{
    int32_t limit = 1;
    for (int32_t i = 0; i < digits; ++i) limit *= 10;
    return std::max(1 - limit, std::min(limit - 1, value));
}

// The colour depends on the size of the advantage and not its sign, so -14 and 14 look alike;
// below 10 it is white.
uint32_t frame_disp_hardened_color(int32_t value)
{
    const int32_t m = value < 0 ? -value : value;
    if (m >= 17) return 0xff00b4ff;
    if (m >= 14) return 0xff00ffff;  // (255, 255, 0, 255)
    if (m >= 12) return 0xffffffaa;  // (170, 255, 255, 255)
    if (m >= 10) return 0xff78ff78;  // (120, 255, 120, 255)
    return 0xffffffff;
}

void TaskGameFrameDisp::disp()
{
    static const uint32_t kMain[2] = {0xff00005f, 0xff874d00};
    static const uint32_t kShadow[2] = {0xffacacff, 0xffffd8a3};
    for (int32_t i = 0; i < 2; ++i) {
        if (!enable[i]) continue;
        const std::string who = i ? "2p" : "1p";
        auto text_at = [&](const std::string& layer, const char* text, float dx, float dy, uint32_t color,
                           app::PrintGC& gc, uint32_t flags) {
            // Until the backgrounds are created the layout is empty, so nothing is found and
            // nothing printed.
            const LayerStatus* at = aet_layout_find(layout, layer.c_str());
            if (!at || !text) return;
            if (capture) {
                capture->push_back({text, layer, color});
                return;
            }
            trn_abgr_to_bytes(color, gc.color);
            gc.resolution_mode = 9;
            gc.cursor_x = gc.line_x = at->position[0] + dx;
            gc.cursor_y = gc.line_y = at->position[1] + dy;
            gc.printf_flags(flags, "%s", text);
        };
        app::PrintGCFont label_font(1);
        label_font.setSpacingType(2);
        label_font.setSize(32.0f);
        app::PrintGC labels;
        labels.font = &label_font;
        labels.priority = 29;
        const struct {
            int32_t id;
            const char* stem;
        } kLabels[3] = {{661, "p_txt_attack_"}, {662, "p_txt_hit_"}, {663, "p_txt_hardened_"}};
        for (const auto& l : kLabels) {
            const std::string layer = std::string(l.stem) + who + "_ct";
            const char* text = string_array_get(l.id);
            if (capture) {
                text_at(layer, text, 0, 0, kMain[i], labels, 8);
                continue;
            }
            // The shadow goes first, shifted by 2 both ways, so that the label lies on top of it.
            text_at(layer, text, 2.0f, 2.0f, kShadow[i], labels, 8);
            text_at(layer, text, 0.0f, 0.0f, kMain[i], labels, 8);
        }
        app::PrintGCFont number_font(2);
        number_font.setSpacingType(0);
        number_font.setSizeWH(36.0f, 48.0f);
        app::PrintGC numbers;
        numbers.font = &number_font;
        numbers.priority = 29;
        char text[16];
        const FrameDispPlayer& p = players[i];
        // -1 stands for no value and leaves the field blank, while 0 is printed.
        if (p.attack_shown >= 0) {
            std::snprintf(text, sizeof text, "%d", frame_disp_clamp(p.attack_shown, 2));
            text_at("p_attack_" + who + "_rt", text, 0, 0, 0xffffffff, numbers, 2);
        }
        if (p.hit_count > 0 && p.damage_total > 0) {
            std::snprintf(text, sizeof text, "%d", frame_disp_clamp(p.damage_total, 3));
            text_at("p_damage_" + who + "_rt", text, 0, 0, 0xffffffff, numbers, 2);
            std::snprintf(text, sizeof text, "%d", frame_disp_clamp(p.hit_count, 2));
            text_at("p_hit_" + who + "_rt", text, 0, 0, p.hit_colour ? 0xff78ff78 : 0xffffffff, numbers, 2);
        }
        if (hardened_visible) {
            // The stored value is the wait of player 0 beyond that of player 1, so player 0's
            // panel turns the sign: a plus always belongs to the one who can act first.
            const int32_t v = frame_disp_clamp(i == 0 ? -hardened_value : hardened_value, 2);
            // Adds a plus sign to positive numbers but prints zero without one.
            std::snprintf(text, sizeof text, v != 0 ? "%+d" : "%d", v);
            text_at("p_hardened_" + who + "_rt", text, 0, 0, frame_disp_hardened_color(v), numbers, 2);
        }
    }
}

TaskGameFrameDisp* get_frame_disp_task() { return g_frame; }

}  // namespace cs_game_info

using cs_game_info::g_frame;

void create_frame_disp_task()
{
    // A second call keeps the existing task, together with its hooks and switches.
    if (!g_frame) g_frame = new cs_game_info::TaskGameFrameDisp;
}

void destroy_frame_disp_task()
{
    delete g_frame;
    // Nulling the pointer lets the functions below, which test it, do nothing until a task is
    // created again.
    g_frame = nullptr;
}

void set_frame_disp_player(int32_t player, bool on)
{
    if (g_frame && (player == 0 || player == 1)) g_frame->enable[player] = on ? 1 : 0;
}

void open_frame_displays(uint8_t mode)
{
    if (g_frame) {
        start_task(g_frame, "GAME_FRAME_DISP");
        g_frame->mode = mode;
    }
    if (cs_game_info::TaskHitHist* h = cs_game_info::get_hit_hist_task()) start_task(h, "GAME_FRAME_HIT_HIST");
}

void close_frame_displays()
{
    if (g_frame) kill_task(g_frame);
    if (cs_game_info::TaskHitHist* h = cs_game_info::get_hit_hist_task()) kill_task(h);
}
