// The attack hit pass "ROB_COLLI_ATTACK": which touching attacks count, the trade of two attacks
// in one frame, the resolution of one hit with its damage, hit stop and hook event 21, and the
// steps after the resolutions (follow-ups, drink cut, hold release, combo bests, frame gap).
#include "arcade/src/rob/rob_hit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/rob/rob_yarare.h"
#include "arcade/src/rob/short_replay.h"
#include "port/hook.h"

namespace {

constexpr int32_t kHookHit = 21;

// The offset counts bytes. Copying with memcpy lets the read work on payload data with no int32
// alignment, and the caller must know that four bytes exist from that offset.
int32_t read_s32(const void* p, size_t at)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
    return v;
}

// The camera request of the running motion, as its header's camera block left it in the
// motion-header work.
HitCameraRequest hit_camera_request(const RobState& s)
{
    // The copy below is raw, so this check stops the build if the request struct and the stored
    // camera block ever differ in size.
    static_assert(sizeof(HitCameraRequest) == sizeof(s.mhd.camera));
    HitCameraRequest r;
    std::memcpy(&r, s.mhd.camera, sizeof r);
    return r;
}

// The event kind of a hit from its flag word.
int32_t event_kind_of_flags(uint32_t f)
{
    // The order decides when several bits are set. Bits 25 and 4 together give 12, bit 4 alone
    // gives 2, and bits 3 and 4 without 25, 22 or 23 give 4, because bit 3 is tested first.
    if (bit_of(f, 23) || (bit_of(f, 25) && bit_of(f, 4))) return 12;
    if (bit_of(f, 22) || (bit_of(f, 25) && bit_of(f, 3))) return 14;
    if (bit_of(f, 3)) return 4;
    if (bit_of(f, 4)) return 2;
    if (bit_of(f, 18)) return 10;
    return 1;
}

// Used on the attack kind of a motion, which is a separate numbering from the event kinds that
// event_kind_of_flags returns, although both contain 12 and 14.
bool kind_12_or_14(int32_t kind) { return kind == 12 || kind == 14; }

}  // namespace

// ---- the task ----

bool TaskRobColliAttack::ctrl()
{
    // Both paths return false. The replay extras are stored only after the whole frame has run for
    // both sides, so they see the final state of each fighter.
    const RobManagement* manager = get_rob_management();
    if (!manager || !manager->get_body_push()) return false;
    rob_colli_attack_frame(robs);
    for (RobImpl* rob : robs) short_replay_store_extras(rob);
    return false;
}

bool TaskRobColliAttack::dest()
{
    robs.clear();
    return true;
}

// Each loop finishes for all fighters before the next step starts: the trade needs both contact
// masks, and the follow-ups read flags that either resolution may have written. Only the first two
// entries can hit each other, and the list must hold no null pointers, since the loops call
// through each entry unchecked.
void rob_colli_attack_frame(const std::vector<RobImpl*>& robs)
{
    for (RobImpl* rob : robs) rob->begin_hit_frame();
    if (robs.size() >= 2 && robs[0] && robs[1]) resolve_attack_trade(robs[0], robs[1]);
    for (RobImpl* rob : robs) rob->hit_follow_up();
    for (RobImpl* rob : robs) {
        rob_drink_cut(rob);
        rob->release_hold_holder();
        rob->release_hold_held();
        rob->update_combo_best();
        rob->update_frame_gap();
    }
}

// ---- the contact ----

void RobImpl::begin_hit_frame()
{
    // Clearing the last-hit words here makes them describe this frame only, which is what
    // hit_follow_up and rob_drink_cut rely on. The separate hit_flags word is not cleared here.
    RobState& s = state;
    s.action.down_mark = 0;
    if (!mflag(s, 10)) s.flags1 &= uint8_t(~0x10);
    s.action.last_hit_class = 0;
    s.action.last_hit_flags = 0;
    check_attack_contact();
}

void RobImpl::check_attack_contact()
{
    // The mask is taken out and zeroed first, then written back on the last line only if every
    // test passes. Each early return therefore rejects the contact, and resolve_attack_trade reads
    // a nonzero mask as an attack that counts.
    RobState& s = state;
    const uint32_t mask = s.shape.attack_contact_mask;
    s.shape.attack_contact_mask = 0;
    const RobImpl* o = opponent;
    // Bit 0 of hit_bits is raised at the end of resolve_hit, so an attack that has been fully
    // resolved is refused here until that bit is cleared. Bit 0x02 of attack_state must also be
    // set for the attack to be live.
    if (!o || mask == 0 || (s.action.hit_bits & 1u) || !mflag(s, 14) || !(s.head.attack_state & 0x02u)) return;
    const RobState& os = o->state;
    const int32_t kind = s.mhd.attack_kind;
    if (rob_hit::from_behind(s) && !mflag(s, 106) && !mflag(s, 110) && !kind_12_or_14(kind)) return;
    if ((os.flags1 & 0x01) || (os.flags0 & 0x0C)) return;
    // A juggle count of 5 still lets the attack through and 6 refuses it, except for kinds 12 and
    // 14.
    if (os.action.juggle_count > 5 && !kind_12_or_14(kind)) return;
    if (!(s.head.attack_state & 0x28u)) {
        if ((mflag(os, 25) || (os.flags3 & 0x04) || (s.flags1 & 0x02)) && !(os.action.hit.parry_block > 0.0f)) {
            if (mflag(os, 61) || mflag(os, 60)) {
                // The side is 1 or 2, and 3 - side swaps them: with motion flag 60 set the side is
                // 1, and it becomes 2 when motion state bit 0x08 is set as well.
                int32_t side = mflag(os, 60) ? 1 : 2;
                if (os.mot.motion_state_bits & 0x08) side = 3 - side;
                if (o->attack_side_open_b(side)) return;
            } else if (!aflag(os, 14)) {
                return;
            }
        }
    }
    // Kinds 10, 12 and 14 skip the three opponent checks below, as do kinds 8, 9 and 11 while the
    // opponent has motion flag 43. They still have to pass the final test that restores the mask.
    bool contact_rules = true;
    if (kind == 10 || kind == 12 || kind == 14)
        contact_rules = false;
    else if ((kind == 8 || kind == 9 || kind == 11) && mflag(os, 43))
        contact_rules = false;
    if (contact_rules) {
        if (mflag(os, 17) && !(aflag(os, 14) && rob_hit::cmd_bits(this) != 0 && !(os.mot.motion_state_bits & 0x10))) return;
        if (mflag(os, 11) && mflag(os, 12) && !(os.flags1 & 0x10)) return;
        if (mflag(os, 20) && mflag(os, 10) && !mflag(os, 39)) return;
    }
    // The first half lets a contact through without asking attack_kind_hit_allowed, so the
    // per-kind limits do not apply while the opponent has flag 9 or 23 and this fighter has flag
    // 0.
    if (((mflag(os, 9) || mflag(os, 23)) && mflag(s, 0)) || attack_kind_hit_allowed()) s.shape.attack_contact_mask = mask;
}

bool RobImpl::attack_kind_hit_allowed() const
{
    // The attribute 60 test runs before the switch, so it can refuse even the kinds that otherwise
    // return true. A kind not listed is refused.
    const RobState& s = state;
    if (!opponent) return false;
    const RobState& o = opponent->state;
    if (rob_hit::attr(s, 60) && (mflag(o, 6) || mflag(o, 10) || mflag(o, 11))) return false;
    switch (s.mhd.attack_kind) {
    case 1:
        return !mflag(o, 13) && !mflag(o, 83);
    case 3:
    case 5:
    case 6:
        return (o.shape.ground_touch_count != 0 || mflag(o, 10) || (!mflag(o, 7) && !mflag(o, 6))) && !mflag(o, 109);
    case 7:
        return !(mflag(o, 13) && !aflag(o, 14)) && !mflag(o, 84) && o.mhd.attack_kind != 5;
    case 8:
        return !(o.flags0 & 0x20) && !mflag(o, 6) &&
               (o.shape.ground_touch_count != 0 || (!aflag(o, 7) && !aflag(o, 10) && !aflag(o, 6)));
    case 9:
        return (o.flags0 & 0x20) || mflag(o, 26);
    case 11:
        return !(o.flags0 & 0x20);
    case 0:
    case 2:
    case 4:
    case 10:
    case 12:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

// With one contact, that side hits. With two, higher damage wins, then the later motion frame,
// then the vitality gap. The damage compared is the plain attack damage, not the alternative value
// that resolve_hit may pick.
void resolve_attack_trade(RobImpl* a, RobImpl* b)
{
    const bool ca = a->state.shape.attack_contact_mask != 0;
    const bool cb = b->state.shape.attack_contact_mask != 0;
    if (ca && !cb) {
        a->resolve_hit(b, false);
        return;
    }
    if (cb && !ca) {
        b->resolve_hit(a, false);
        return;
    }
    // The two tests above leave both contacts equal, so checking one is enough to know that
    // neither side touched.
    if (!ca) return;
    const int16_t da = rob_hit::attack_damage(a->state);
    const int16_t db = rob_hit::attack_damage(b->state);
    if (da != db) {
        da > db ? a->resolve_hit(b, false) : b->resolve_hit(a, false);
        return;
    }
    const float fa = a->state.mot.motion_frame;
    const float fb = b->state.mot.motion_frame;
    if (fa != fb) {
        fa > fb ? a->resolve_hit(b, false) : b->resolve_hit(a, false);
        return;
    }
    // The fighter with less vitality wins once the gap reaches 50: 120 against 70 gives 50 and b
    // hits, while 119 against 70 gives 49 and both hits are resolved as a trade, a's first.
    const int32_t d = int32_t(a->vitality) - int32_t(b->vitality);
    if (d >= 50) {
        b->resolve_hit(a, false);
    } else if (d <= -50) {
        a->resolve_hit(b, false);
    } else {
        a->resolve_hit(b, true);
        b->resolve_hit(a, true);
    }
}

// ---- one resolution ----

void RobImpl::resolve_hit(RobImpl* def, bool trade)
{
    // The attacker is this object. The outcome code r selects the reaction, and p becomes the
    // event kind, with 0 meaning no event. Early returns skip the hit stop, the event and the
    // marking of the attack as spent.
    RobState& s = state;
    RobState& ds = def->state;
    s.action.hit_bits = uint8_t((s.action.hit_bits & ~0x02) | (trade ? 0x02 : 0));
    ds.action.hit_events = 0;

    int16_t x = rob_hit::attack_damage(s);
    // A negative alternative damage means there is none. Otherwise it replaces the normal damage
    // while the defender has flag 10, 11 or 23 and flags1 bit 0x10 is clear.
    if (rob_hit::alt_damage(s) >= 0 && !(ds.flags1 & 0x10) && (mflag(ds, 10) || mflag(ds, 11) || mflag(ds, 23))) x = rob_hit::alt_damage(s);
    def->set_hit_damage(x, x);
    ds.action.knock_speed = rob_hit::knock_speed_of(x, rob_hit::push_row(s).launch_scale);

    rob_hit::ctrl_event(def, 3);
    ds.flags0 &= uint8_t(~0x08);
    ds.flags2 &= uint8_t(~0x06);
    ds.flags1 &= uint8_t(~0x40);
    ds.shape.wall_break_request = 0;
    ds.shape.wall_release = 0;
    std::memset(ds.action.hit_velocity, 0, sizeof ds.action.hit_velocity);
    ds.action.hit.armor_mask_hit = 0;
    s.head.attack_state &= ~0x02u;

    const int32_t kind = s.mhd.attack_kind;
    // These kinds deal no damage here and raise no event. The live bit cleared just above is set
    // again, and the hit words are marked with bit 0, which lets hit_follow_up go on to
    // throw_follow_up.
    if (kind >= 8 && kind <= 11) {
        s.head.attack_state |= 0x02u;
        if (!mflag(ds, 81) && mflag(ds, 1) && aflag(ds, 14)) return;
        s.action.hit_class = s.action.last_hit_class = 1;
        s.action.hit_flags |= 1u;
        s.action.last_hit_flags |= 1u;
        return;
    }

    ds.shape.wall_hit_block = 1;
    RobHitHistory& history = ds.mot.hit_history;
    const int32_t motion = s.mot.motion_id;
    const int32_t group = s.head.attack.attack_group;
    const int32_t serial = s.mhd.attack_count;
    int32_t repeat = 0;
    // Earlier uses are counted before the current one is stored, so a first use gives 0. The count
    // returns to 0 after entry 31 is written, so the next scan finds nothing and repeats start
    // again from there.
    for (int32_t i = 0; i < history.count && i < 32; ++i) {
        const HitHistoryEntry& e = history.entries[i];
        if (e.attack_serial == serial && (e.motion_id == motion || (e.attack_group == 1 && group == 1))) ++repeat;
    }
    history.repeat = uint16_t(repeat);
    history.entries[history.count % 32] = HitHistoryEntry{motion, group, serial};
    history.count = uint16_t(history.count + 1 >= 32 ? 0 : history.count + 1);

    int32_t r = classify_guard(def);
    bool from_guard = true;
    // A zero from the guard test means it did not settle the hit. The two counters are tried next,
    // in this order, and the ordinary hit comes last, so apply_normal_hit never runs for a hit
    // that was guarded or countered.
    if (r == 0) {
        if (mflag(ds, 38) && test_sabaki(def)) {
            r = 10;
        } else if (mflag(ds, 49) && test_reversal(def, 60)) {
            r = 9;
        } else if (s.action.hit_bits & 1u) {
            return;
        } else {
            s.action.hit_class = s.action.last_hit_class = 1;
            r = apply_normal_hit(def);
            from_guard = false;
        }
    }
    // Ordinary hits are left out here. The remaining outcomes get the side bit 25 and bit 30 added
    // to the attacker's hit words before the switch reads them.
    if (from_guard && (ds.results.rel_sector & 0x04)) {
        uint32_t a = s.action.last_hit_class;
        uint32_t f = s.action.last_hit_flags;
        if (def->test_side_hit(this, a, f, nullptr)) f |= 1u << 25;
        if (mflag(ds, 13)) f |= 1u << 30;
        rob_hit::store_hit_words(s, a, f);
    }

    int32_t p = 0;
    bool damaged = false;
    // A code with no case, such as 12, leaves p at 0 and damaged false: no damage, hit stop or
    // event, yet the attack is still marked as spent at the end.
    switch (r) {
    case 1:
        // The attack passed over a crouching guard: it stays live for the rest of its frames.
        s.head.attack_state |= 0x02u;
        return;
    case 2: {
        uint32_t f = s.action.hit_flags | (1u << 10);
        if (rob_hit::from_side(ds)) f |= 1u << 25;
        if (mflag(ds, 13)) f |= 1u << 30;
        rob_hit::store_hit_words(s, 0x400u, f);
        s.mot.event_bits |= 4u;
        ds.action.knock_speed *= rob_hit::push_row(s).guard_scale;
        set_recover_after_hit();
        s.action.hit.hit_short = 0;
        rob_hit::cmd_flag(this, 16);
        def->guard_reaction(this, false);
        p = bit_of(f, 25) ? 16 : 15;
        break;
    }
    case 3:
        apply_guard_hit(def, 2, false);
        // Bit 24 wins over 26, and 26 over 27, so a hit with bits 24 and 27 reports 7. With none
        // of them the kind is 5.
        p = bit_of(s.action.hit_flags, 24) ? 7 : bit_of(s.action.hit_flags, 26) ? 6 : bit_of(s.action.hit_flags, 27) ? 8 : 5;
        damaged = true;
        break;
    case 4:
    case 5:
        apply_guard_hit(def, r == 4 ? 2 : 1, true);
        count_hit(def);
        p = 5;
        damaged = true;
        break;
    case 6:
        apply_guard_hit(def, 0, true);
        p = 9;
        break;
    case 7:
        apply_deflect(def);
        p = 17;
        break;
    case 8: {
        // Bits 10, 11 and 17. The roles are swapped in this case: the hit words go to the
        // defender, while the attacker takes the guard reaction and the scaled knock speed.
        uint32_t f = 0x20C00u;
        if (rob_hit::from_side(ds)) f |= 1u << 25;
        if (mflag(ds, 13)) f |= 1u << 30;
        rob_hit::store_hit_words(ds, 0x20000u, f);
        s.action.knock_speed = rob_hit::push_row(s).guard_scale * ds.action.knock_speed;
        guard_reaction(def, false);
        p = 18;
        break;
    }
    case 9:
        p = 19;
        break;
    case 10:
        p = 20;
        break;
    case 11:
        apply_juggle_hit(def);
        p = event_kind_of_flags(s.action.hit_flags);
        damaged = true;
        break;
    case 13:
        apply_ordinary_hit(def);
        p = event_kind_of_flags(s.action.hit_flags);
        damaged = true;
        break;
    case 14:
        p = 11;
        damaged = true;
        break;
    case 15:
        apply_stagger_hit(def);
        p = event_kind_of_flags(s.action.hit_flags);
        damaged = true;
        break;
    default:
        break;
    }
    if (damaged) {
        def->add_damage(ds.action.apply_damage, uint32_t(ds.action.hit_events));
        // This bit tells rob_drink_cut that the hit did damage.
        s.flags3 |= 0x08;
    }

    // Hit stop.
    if (p != 0 && p != 11 && p <= 16) {
        const uint32_t f = s.action.hit_flags;
        // One of four hit stop entries is chosen, with bit 6 first, then bit 2, then bit 10, and
        // entry 0 for the rest.
        const int32_t which = bit_of(f, 6) ? 3 : bit_of(f, 2) ? 2 : bit_of(f, 10) ? 1 : 0;
        const HitStopRequest& q = s.mhd.hit_stop[which];
        if (q.kind != -1) {
            // The defender uses its own stop values only for kind 1 or 2 with same at 0. With an
            // attacker stop of 8 and a defender stop of 12, that gives 8 and 12; otherwise both
            // get 8. A stop of 0 or less queues nothing.
            const bool own = (q.kind == 1 || q.kind == 2) && q.same == 0;
            const uint8_t full = q.kind == 2 ? 1 : 0;
            if (q.attacker_stop > 0)
                queue_stop(q.attacker_stop, q.attacker_delay, q.attacker_blend, q.attacker_reset, full);
            const int16_t stop = own ? q.defender_stop : q.attacker_stop;
            if (stop > 0) {
                if (own)
                    def->queue_stop(q.defender_stop, q.defender_delay, q.defender_blend, q.defender_reset, full);
                else
                    def->queue_stop(q.attacker_stop, q.attacker_delay, q.attacker_blend, q.attacker_reset, full);
            }
        }
    }

    if (p != 0) {
        HitEvent e;
        e.attacker = this;
        e.defender = def;
        e.damage = damaged ? ds.action.apply_damage : 0;
        const RobActionWork& d = ds.action;
        const int16_t combo[6] = {d.combo_count,      d.damage_sum_hit,  d.hit_count,
                                  d.damage_sum_combo, d.down_hit_count,  d.damage_sum_down};
        std::memcpy(e.combo, combo, sizeof combo);
        e.motion_id = s.mot.motion_id;
        e.kind = p;
        for (int i = 0; i < 3; ++i) {
            e.midpoint[i] = (s.place.base_position[i] + ds.place.base_position[i]) * 0.5f;
            e.contact_point[i] = s.shape.contact_point[i];
        }
        e.contact_sphere = s.shape.contact_sphere;
        e.player = player_index;
        e.side_hit = (bit_of(s.action.hit_flags, 25) || bit_of(s.action.hit_flags, 21)) ? 1 : 0;
        e.combo_alt = d.combo_alt_flag;
        e.attack_kind = kind;
        const YarareType* type = get_yarare_type(s.mhd.reaction_type);
        e.reaction_value = type ? float(type->value) : 0.0f;
        // A full turn is 65536 units, so a facing of 16384 becomes 90 degrees.
        e.turn_degrees = float(s.place.body_facing) * 180.0f / 32768.0f;
        e.parry_sound = d.hit.parry_sound;
        // The result copy is stored before the hook runs, so changes a hook makes through the
        // pointer do not reach it.
        s.results.rsr.hit_event = e;
        s.results.rsr.flags_b |= 0x01;
        hook_call(kHookHit, &e);
    }

    ds.action.received_flags = s.action.hit_flags;
    const uint32_t f = s.action.hit_flags;
    if (bit_of(f, 0)) {
        rob_hit::cmd_flag(this, 1);
        if (!bit_of(f, 1) && !bit_of(f, 6)) rob_hit::cmd_flag(this, 4);
    }
    if (bit_of(f, 2)) {
        rob_hit::cmd_flag(this, 2);
        if (!bit_of(f, 1) && !bit_of(f, 6)) rob_hit::cmd_flag(this, 8);
    }
    // Marks the attack as spent, which check_attack_contact tests before accepting another
    // contact.
    s.action.hit_bits |= 0x01;
    const uint32_t camera = hit_camera_request(s).flags;
    if (((camera & 2u) && bit_of(f, 2)) || ((camera & 1u) && bit_of(f, 0))) apply_camera_request();
}

// ---- after the resolutions ----

void RobImpl::hit_follow_up()
{
    RobState& s = state;
    if (!opponent) return;
    const RobState& os = opponent->state;
    if (s.action.hit_time > 0.0f && !mflag(os, 43)) return;
    const uint32_t f = s.action.last_hit_flags;
    if (!bit_of(f, 0) && !bit_of(f, 10)) return;
    if (mflag(s, 81)) {
        throw_follow_up();
        return;
    }
    // resolve_hit sets wall_hit_block on the defender, so a fighter struck in the same frame posts
    // no follow-up from this list while it stays set.
    if (rob_hit::knocked_out(s) || mflag(os, 10) || mflag(os, 6) || s.shape.wall_hit_block || (s.flags0 & 0x04)) return;
    const RobResults& r = s.results;
    if (r.edge_event_a || r.edge_stagger || r.ring_out || r.edge_event_b || r.edge_land || r.edge_event_c) return;
    const MhdBlockItem* e = s.mhd.b49_first;
    for (uint32_t n = 0; e && n < s.mhd.b49_count; ++n, ++e) {
        if (e->type != 49) continue;
        const void* p = mhd_block_item_payload(e);
        if (!p) continue;
        const uint32_t flags = uint32_t(read_s32(p, 0));
        if (!(flags & 0x10u)) continue;
        // Bit 0x02 asks for hit flag 2 and takes priority over bit 0x01, which asks for hit flag
        // 0. With neither, the entry has no such condition.
        if (flags & 0x02u) {
            if (!bit_of(f, 2)) continue;
        } else if ((flags & 0x01u) && !bit_of(f, 0)) {
            continue;
        }
        // Bit 0x20 takes the entry when hit flag 20 is clear, and 0x40 when it is set. An entry
        // with neither is never taken, and the first one taken ends the search.
        const bool taken = (flags & 0x20u) ? !bit_of(f, 20) : ((flags & 0x40u) && bit_of(f, 20));
        if (!taken) continue;
        RobRequest request;
        RobRequest::init(&request, 5);
        // The request flags are the entry's fifth word, absent from a 16-byte entry.
        const uint32_t request_flags = mhd_payload_bytes(p) >= 20 ? uint32_t(read_s32(p, 16)) : 0u;
        request.flags = request_flags | 0x800u;
        post_request(5, read_s32(p, 8), &request, uint8_t(read_s32(p, 12) & 1));
        rob_hit::ctrl_event(this, 0);
        return;
    }
}

void RobImpl::throw_follow_up()
{
    RobState& s = state;
    const uint64_t c = rob_hit::cmd_bits(this);
    // One mask per attack kind, indexed by kind - 8, so kind 10 uses the third and accepts
    // commands 25 to 32 only.
    static const uint64_t kCommands[4] = {
        (1ull << 0) | (1ull << 2) | (1ull << 6) | (1ull << 8) | (1ull << 10) | (1ull << 14) | (0xFull << 33),
        (1ull << 1) | (1ull << 3) | (1ull << 7) | (1ull << 9) | (1ull << 10),
        0xFFull << 25,
        (1ull << 0) | (1ull << 2) | (1ull << 6) | (1ull << 8) | (1ull << 10) | (1ull << 14) | (1ull << 15) |
            (0x3Full << 21) | (0xFull << 33),
    };
    const int32_t kind = s.mhd.attack_kind;
    if (kind < 8 || kind > 11 || !(c & kCommands[kind - 8])) return;
    if (s.head.attack.follow_lock != 0) return;
    if (!opponent) return;
    const RobState& os = opponent->state;
    if (!mflag(os, 81) && mflag(os, 14) && !mflag(os, 76) && !mflag(os, 43)) return;
    const RobRequest& current = s.action.slots[0].request;
    // The range test comes before bit64 so that the command number is a valid bit position. When
    // the running request names a command that is set, its own motion wins over the table below.
    if (current.extra != 41 && current.extra >= 0 && current.extra < 64 && current.value != -1 &&
        rob_hit::bit64(c, current.extra)) {
        RobRequest request;
        RobRequest::init(&request, 5);
        request.flags = uint32_t(current.word2) | (rob_hit::bit64(c, 40) ? 0x20u : 0u);
        post_request(5, current.value, &request, uint8_t(current.word3 & 1));
        return;
    }
    struct Row {
        int8_t command;
        int8_t entry;
        uint32_t flags;
        int32_t slot;
    };
    static const Row kRows[] = {
        {2, 6, 0x1, 108},     {3, 10, 0x1, 109},   {6, 7, 0x2000, 112}, {7, 11, 0x2000, 113}, {8, 8, 0x4000, 110},
        {9, 12, 0x4000, 111}, {14, 13, 0x8, -1},   {21, 15, 0x10, -1},  {22, 16, 0x10, -1},   {23, 17, 0x10, -1},
        {24, 18, 0x10, -1},   {0, 5, 0, 106},      {1, 9, 0, 107},      {41, 0, 0, -1},
    };
    // The first row whose command is set decides, and no later row is tried. Commands 0 and 1 sit
    // near the end, so command 2 with command 0 uses the first row: entry bit 6 (0x40), then
    // motion slot 108 if the motion has no such entry.
    for (const Row& row : kRows) {
        if (!rob_hit::bit64(c, row.command)) continue;
        if (row.command == 41) return;
        if (const void* p = find_entry49(1u << row.entry)) {
            RobRequest request;
            RobRequest::init(&request, 5);
            request.flags = uint32_t(read_s32(p, 16));
            post_request(5, read_s32(p, 8), &request, uint8_t(read_s32(p, 12) & 1));
            return;
        }
        if (row.slot < 0) return;
        int32_t motion = get_motion_for_action(row.slot);
        if (chara_id == 9 && s.action.slots[0].value == 12468 && row.slot == 108) motion = 12543;
        if (motion == -1) return;
        RobRequest request;
        RobRequest::init(&request, 5);
        request.flags = row.flags | (rob_hit::bit64(c, 40) ? 0x820u : 0x800u);
        post_request(5, motion, &request, 0);
        rob_hit::ctrl_event(this, 0);
        return;
    }
}

void rob_drink_cut(RobImpl* rob)
{
    const RobState& s = rob->state;
    const uint32_t f = s.action.last_hit_flags;
    if (f == 0 || (s.flags1 & kRobDamageLock) || !rob->opponent) return;
    const bool landed = (s.flags3 & 0x08) != 0;
    bool applies;
    // Modes 1 and 2 differ in whether a hit with flag 13 must have done damage. Modes 4 and above
    // apply to any nonzero hit word, and negative modes never apply.
    switch (s.head.attack.drink_drain_mode) {
    case 1:
        applies = (bit_of(f, 13) && landed) || bit_of(f, 0);
        break;
    case 2:
        applies = (bit_of(f, 13) && !landed) || bit_of(f, 10);
        break;
    case 0:
    case 3:
        applies = false;
        break;
    default:
        applies = s.head.attack.drink_drain_mode >= 4;
        break;
    }
    if (applies) rob->opponent->state.action.drink_delta -= s.head.attack.drink_drain;
}

static void release_hold(RobImpl* rob, bool held)
{
    RobState& s = rob->state;
    // One body serves both sides of the hold: the holder has kind 5 and flag 19, the held fighter
    // kind 6 and flag 20, and the partner is checked with the opposite pair.
    const int32_t own_kind = held ? 6 : 5;
    const int32_t posted = s.action.slots[4].kind;
    if (!mflag(s, held ? 20 : 19) || !(posted == 0 || posted == own_kind) || s.action.slots[0].kind != own_kind) return;
    const RobImpl* p = s.action.throw_partner;
    if (!p || (s.flags0 & 0x02)) return;
    const int32_t partner_kind = held ? 5 : 6;
    const int32_t pp = p->state.action.slots[4].kind;
    // The hold is intact only if the partner points back at this fighter, has the matching flag
    // and has nothing conflicting posted. Anything less means the partner has left and this side
    // must be released.
    const bool holds = p->state.action.throw_partner == rob && mflag(p->state, held ? 19 : 20) &&
                       (pp == 0 || pp == partner_kind);
    if (holds) return;
    gamecam_stop_auth3d();
    // Before the hold's end frame the fighter falls out at once. After it, a motion with next_kind
    // 4 is closed on its last frame instead, so a 60-frame motion ends at 59.
    if (s.head.coli.hold_end_frame > s.mot.motion_frame) {
        rob_hit::hold_fall_out(rob, held);
        return;
    }
    if (s.mhd.next_kind == 4) {
        s.mhd.attack_end = s.mhd.recover_frame = s.mhd.frame_count - 1.0f;
        s.mhd.next_kind = -1;
        const uint8_t sub = s.action.action_substate;
        if (sub >= 1 && sub <= 3) s.action.action_substate = 4;
    }
}

void RobImpl::release_hold_holder() { release_hold(this, false); }
void RobImpl::release_hold_held() { release_hold(this, true); }

void RobImpl::update_combo_best()
{
    RobActionWork& a = state.action;
    if (rob_hit::knocked_out(state)) return;
    const int16_t c = a.combo_count;
    const int16_t d = a.damage_sum_hit;
    // Once set, combo_alt_flag keeps later updates in entries 2 and 3, even after the flags1 bit
    // is gone, until it is cleared elsewhere.
    if ((state.flags1 & 0x40) || a.combo_alt_flag) {
        a.combo_alt_flag = 1;
        a.combo_best[2] = std::max(a.combo_best[2], c);
        a.combo_best[3] = std::max(a.combo_best[3], d);
    } else {
        a.combo_best[0] = std::max(a.combo_best[0], c);
        a.combo_best[1] = std::max(a.combo_best[1], d);
    }
    // Entries 4 and 5 compare the current values with the previous bests, not with their own last
    // value: a combo of 3 against a previous best of 5 stores 5.
    a.combo_best[4] = std::max(c, a.combo_prev_best[0]);
    a.combo_best[5] = std::max(d, a.combo_prev_best[1]);
}

void RobImpl::update_frame_gap()
{
    RobState& s = state;
    RobResults& r = s.results;
    r.frame_gap = 0.0f;
    if (!(s.flags2 & 0x08) && !mflag(s, 0)) {
        r.frame_gap_kept = 0.0f;
        return;
    }
    if (s.mot.motion_state_bits & 0x10) r.frame_gap_kept = 0.0f;
    if (!opponent) return;
    const RobState& os = opponent->state;
    auto recovering = [](const RobState& x) { return mflag(x, 9) || mflag(x, 15) || mflag(x, 20) || mflag(x, 23); };
    if (!((os.flags2 & 0x08) || mflag(os, 0)) || !(recovering(s) || recovering(os))) return;
    // Positive means this fighter recovers later. With 12 frames left against the opponent's 20
    // the gap is -8.
    r.frame_gap = recovery_left() - opponent->recovery_left();
    // The kept gap is updated only when at least one fighter is neither recovering nor in flag 1;
    // otherwise it holds its earlier value, unlike frame_gap, which is reset each call.
    if ((!recovering(s) && !mflag(s, 1)) || (!recovering(os) && !mflag(os, 1))) r.frame_gap_kept = r.frame_gap;
}

float RobImpl::recovery_left() const
{
    const RobState& s = state;
    if (!mflag(s, 0)) return 0.0f;
    const float frame = s.mot.motion_frame;
    if (mflag(s, 23) || mflag(s, 9) || mflag(s, 15)) {
        const float limit = mflag(s, 23) ? s.mhd.recover_frame : s.mhd.attack_end - 1.0f;
        // Stun counts frames left, while limit is a frame position, so the current frame is
        // subtracted first. At frame 30 with limit 40, a stun of 4 gives 10 and a stun of 14 gives
        // 14.
        return std::max(0.0f, std::max(s.action.stun_frames, limit - frame));
    }
    const float end = (aflag(s, 14) && mflag(s, 1)) ? s.mhd.attack_start : s.mhd.recover_frame;
    return std::max(0.0f, end - frame);
}

void RobImpl::apply_camera_request()
{
    // Values of 1e9 or more in size, and NaN, become 0 frames, because converting a float outside
    // the int32 range is undefined.
    const HitCameraRequest r = hit_camera_request(state);
    // The five values in order: the offset (x, y, z), then the frames and the ease frames.
    auto frames = [](float v) { return std::fabs(v) < 1e9f ? int32_t(v) : 0; };
    const CameraRequest request{uint8_t(r.flags >> 4 & 1u), uint8_t(r.flags >> 3 & 1u),
                                {r.values[0], r.values[1], r.point[0]}, frames(r.point[1]), frames(r.point[2])};
    gamecam_set_target(&request);
}

void RobImpl::set_recover_frame(float f)
{
    // A negative frame means no change. A frame already reached is moved to one past the current
    // frame, so at frame 25 a request for 20 stores 26 and recovery always lies ahead.
    if (f < 0.0f) return;
    state.mhd.recover_frame = f > state.mot.motion_frame ? f : state.mot.motion_frame + 1.0f;
}
