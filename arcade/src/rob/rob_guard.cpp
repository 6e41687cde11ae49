// The guard and hit decision of an accepted contact: guards standing and crouching, parries,
// reversals, side hits, counter hits and their damage, armour, juggles, staggers and the combo
// count. The attacker is the object, the defender the argument.
#include <cstring>

#include "arcade/src/ai/ai_rob.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "arcade/src/training/trn_ai.h"
#include "fw/prj/prj_round.h"

namespace {

// A catch entry (type 60) of a reversal motion.
struct CatchEntry {
    // Must share a bit with the attack's class and also one with its level bit; test_reversal
    // skips an entry that meets only one of the two.
    uint64_t class_mask;
    // Taken with option_a when the side computed in test_reversal is 0; motion_b and option_b
    // serve side 1. A motion of -1 posts nothing.
    int32_t motion_a;
    uint32_t option_a;
    int32_t motion_b;
    uint32_t option_b;
    // With 1 the defender's motion state bit 2 enters the side calculation, with other values the
    // attacker's.
    int32_t side_mode;
    int32_t partner_motion;
    uint32_t partner_option;
    int32_t sound_id;
};
// test_reversal copies the entry straight out of the motion data, so the layout must match byte
// for byte: 8 bytes of mask and eight 4-byte fields.
static_assert(sizeof(CatchEntry) == 40);

bool side_hit_flags(const RobState& ds, uint32_t f) { return rob_hit::from_side(ds) || bit_of(f, 21) || bit_of(f, 25); }

}  // namespace

// ---- guards ----

int32_t RobImpl::classify_guard(RobImpl* def)
{
    // Returns 0 for no guard. Level 1 is judged by the standing rules and level 2 by the crouching
    // ones. The codes include 10 for a parry, and the crouching path can also return a hit code,
    // because one of its cases applies the hit itself.
    RobState& ds = def->state;
    int32_t& g = ds.action.guard_level;
    if (g == 0 || ds.action.hit.guard_block > 0.0f) return 0;
    const int32_t kind = state.mhd.attack_kind;
    // Level 3 adapts to the attack: kinds 3, 5, 6 and 13 make it a crouching guard, the others a
    // standing one. g is a reference, so the choice stays in the defender's state after the call.
    if (g == 3) {
        g = 1;
        if (kind == 3 || kind == 5 || kind == 6 || kind == 13) {
            g = 2;
            return classify_crouch_guard(def);
        }
    } else if (g == 2) {
        return classify_crouch_guard(def);
    } else if (g != 1) {
        return 0;
    }
    return classify_stand_guard(def);
}

int32_t RobImpl::classify_stand_guard(RobImpl* def)
{
    const RobState& s = state;
    const RobState& ds = def->state;
    // With this bit set the attack is parried or it lands; the ordinary guard below is not tried.
    if (ds.head.attack_state & 0x04u) return test_sabaki(def) ? 10 : 0;
    if (rob_hit::from_behind(ds)) return 0;
    const int32_t kind = s.mhd.attack_kind;
    // These kinds pass a standing guard unless attribute 9 or 12 gives them a guard result, and
    // bit 0x10 of the attack state withdraws even that.
    if (kind == 3 || kind == 5 || kind == 13) {
        if (s.head.attack_state & 0x10u) return 0;
        if (rob_hit::attr(s, 9)) return 7;
        if (rob_hit::attr(s, 12)) return 6;
        return 0;
    }
    if (kind == 6 && mflag(ds, 32)) return 0;
    if (rob_hit::attr(s, 7)) return 0;
    if (mflag(s, 32)) return 8;
    if (rob_hit::attr(s, 12)) return 6;
    if (rob_hit::attr(s, 10)) return 7;
    return 2;
}

int32_t RobImpl::classify_crouch_guard(RobImpl* def)
{
    RobState& s = state;
    RobState& ds = def->state;
    // Bit 29 added here satisfies the class half of test_sabaki. The level half still needs the
    // attack's level bit to be 25 or to be in the mask already. The added bits stay in the
    // defender's mask.
    if (rob_hit::bit64(s.head.attack.attack_class, 29) && !aflag(ds, 14)) {
        ds.head.attack.parry_mask |= (1ull << 25) | (1ull << 29);
        return test_sabaki(def) ? 10 : 0;
    }
    if (ds.head.attack_state & 0x04u) return test_sabaki(def) ? 10 : 0;
    if (rob_hit::from_behind(ds)) return 0;
    switch (s.mhd.attack_kind) {
    case 0:
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
        return 1;
    case 3:
    case 5:
    case 6:
    case 13:
        if (rob_hit::attr(s, 7)) return 0;
        if (mflag(ds, 33)) return 8;
        if (rob_hit::attr(s, 9)) return 7;
        return 2;
    case 2:
    case 4:
        // The guard holds only if the defender would survive it. With attribute 8 and damage 41, d
        // is 20: a vitality of 21 returns 5, while 20 returns 0.
        if (!(s.head.attack_state & 0x10u) && rob_hit::attr(s, 13)) {
            int32_t d = ds.action.damage;
            if (rob_hit::attr(s, 8)) d /= 2;
            if (def->vitality > d) return rob_hit::attr(s, 8) ? 5 : 4;
            return 0;
        }
        if (rob_hit::attr(s, 9)) return 7;
        // This guard is broken into a real hit at half strength. The words, damage and knock speed
        // are set before apply_normal_hit because it starts from them, and its hit code becomes
        // the result of the guard test.
        if (rob_hit::attr(s, 8)) {
            rob_hit::store_hit_words(s, 0x1000u, 0xC00u);
            def->set_hit_damage(int16_t(ds.action.damage / 2), ds.action.damage_aux);
            ds.action.knock_speed *= 0.5f;
            return apply_normal_hit(def);
        }
        return 0;
    default:
        return 0;
    }
}

// ---- parries and reversals ----

bool RobImpl::test_sabaki(RobImpl* def)
{
    const RobState& s = state;
    RobState& ds = def->state;
    const uint64_t l = rob_hit::level_bit(s.mhd.attack_kind);
    const uint64_t p = ds.head.attack.parry_mask;
    const uint64_t c = s.head.attack.attack_class;
    // The mask must cover both the attack's level and at least one of its class bits. The matching
    // bits are gathered in r and stored only on success, so a failed test leaves the last
    // parry_result untouched.
    if (!(p & l) || !(p & c)) return false;
    uint64_t r = (p & c) | l;
    if (ds.action.hit.parry_block > 0.0f) return false;
    const bool behind = rob_hit::from_behind(ds);
    // Mask bit 33 limits the parry to lighter hits, refusing much of what is_juggle_hit would
    // count as a launch. Damage 29 passes the last test; damage 30 needs attribute 6, or attribute
    // 22 with sector bit 0x04 clear.
    if (rob_hit::bit64(p, 33)) {
        if (rob_hit::attr(s, 2)) return false;
        if (rob_hit::attr(s, 3) && !mflag(ds, 13)) return false;
        if (rob_hit::attr(s, 19) && behind) return false;
        const bool front = (ds.results.rel_sector & 0x04) != 0;
        if (ds.action.damage >= 30 && !rob_hit::attr(s, 6) && (!rob_hit::attr(s, 22) || front)) return false;
    }
    // Bits 10 and 11 select the sector tests for direction instead of bit 0 of the relation flags.
    // Bit 27 turns the parry to the opposite direction: without bits 10 and 11, the relation bit
    // must then be set, where otherwise it must be clear.
    const bool sided = rob_hit::bit64(p, 10) || rob_hit::bit64(p, 11);
    if (rob_hit::bit64(p, 27)) {
        if (sided ? (ds.results.rel_sector & 0x04) != 0 : !(ds.results.rel_flags[0] & 0x01)) return false;
        r |= 1ull << 27;
    } else if (sided ? behind : (ds.results.rel_flags[0] & 0x01) != 0) {
        return false;
    }
    // Bit 31 of the result is rewritten, not inherited from the class: it is set when the class
    // bit and the attacker's mirroring differ. A class with bit 31 gives 1 for an unmirrored
    // attacker and 0 for a mirrored one.
    const bool mirrored = (s.mot.motion_state_bits & 0x08) != 0;
    if (rob_hit::bit64(c, 31) != mirrored)
        r |= 1ull << 31;
    else
        r &= ~(1ull << 31);
    ds.action.parry_result = r;
    return true;
}

// Searches the defender's current motion for catch entries of the given type. The first entry
// whose mask fits decides, and the result is true even if its motions are -1 and nothing is
// posted.
bool RobImpl::test_reversal(RobImpl* def, int32_t type)
{
    RobState& s = state;
    RobState& ds = def->state;
    const uint64_t c = s.head.attack.attack_class;
    if (c == 0 || ds.action.hit.parry_block > 0.0f) return false;
    const uint64_t l = rob_hit::level_bit(s.mhd.attack_kind);
    const MhdBlockItem* e = mhd_header_blocks(get_mot_head(uint32_t(ds.mot.motion_id)));
    if (!e) return false;
    // A negative type ends the block list.
    for (; e->type >= 0; ++e) {
        if (e->type != type) continue;
        const void* p = mhd_block_item_payload(e);
        if (!p) continue;
        CatchEntry entry;
        std::memcpy(&entry, p, sizeof entry);
        if (!(entry.class_mask & c) || !(entry.class_mask & l)) continue;
        // The two sides combine by exclusive or. With class bit 31 set and the attacker's bit 3
        // clear the side is 1; if bit 2 of the fighter chosen by side_mode is also set, it returns
        // to 0 and motion_a is taken.
        uint32_t side = uint32_t(rob_hit::bit64(c, 31)) ^ (s.mot.motion_state_bits >> 3 & 1u);
        side ^= (entry.side_mode == 1 ? ds.mot.motion_state_bits : s.mot.motion_state_bits) >> 2 & 1u;
        const int32_t motion = side ? entry.motion_b : entry.motion_a;
        const uint8_t option = uint8_t((side ? entry.option_b : entry.option_a) & 1u);
        if (motion != -1) {
            // An entry of type 45 marks a motion the defender performs. A motion without one is
            // the reaction of the caught attacker and is posted on this fighter as a stun.
            if (find_mot_head_entry(uint32_t(motion), 0, 45)) {
                RobRequest request;
                RobRequest::init(&request, 5);
                request.flags |= 0x20000u;
                def->post_request(5, motion, &request, option);
            } else {
                // The stun lasts the whole motion unless its type 1 entry ends it sooner. With 60
                // frames and a word of 39 it lasts 40; with a word of 80 it stays 60.
                float stun = get_mot_frame_count(uint32_t(motion));
                if (const void* t1 = find_mot_head_entry(uint32_t(motion), 0, 1)) {
                    int16_t w;
                    std::memcpy(&w, static_cast<const uint8_t*>(t1) + 4, sizeof w);
                    if (float(w) + 1.0f < stun) stun = float(w) + 1.0f;
                }
                s.action.stun_frames = stun;
                post_request(3, motion, nullptr, option);
                // The cast keeps the difference as a signed 16-bit angle, so facings on either
                // side of the wrap still give the short way round.
                s.action.angle_offset = int16_t(s.place.body_facing - s.place.facing);
                std::memset(s.action.hit_velocity, 0, sizeof s.action.hit_velocity);
                if (s.results.rel_flags[0] & 0x01) {
                    // Subtracting 0x8000 from a 16-bit angle is half a turn.
                    s.mhd.turn_angle = uint16_t(s.mhd.turn_angle - 0x8000);
                    set_mflag(s, 8, true);
                }
                s.action.hit_time = 0.0f;
                ds.action.hit_time = 0.0f;
            }
        }
        // This follow-up goes to the defender, whichever fighter took the motion above.
        if (entry.partner_motion != -1)
            def->post_request(1, entry.partner_motion, nullptr, uint8_t(entry.partner_option & 1u));
        rob_hit::cmd_flag(def, 128);
        ds.action.hit.parry_sound = entry.sound_id;
        return true;
    }
    return false;
}

// Here the roles are swapped: the object is the defender and the argument the attacker. side_out
// is written only when the result is true.
bool RobImpl::test_side_hit(const RobImpl* att, uint32_t, uint32_t f, uint8_t* side_out) const
{
    const RobState& ds = state;
    const RobState& as = att->state;
    uint8_t side = 0;
    if (bit_of(f, 6) || bit_of(f, 20)) return false;
    const uint32_t ar = rob_hit::request_flags(as);
    const bool rel1 = (ds.results.rel_flags[0] & 0x02) != 0;
    bool result = false;
    // The attacker's own request comes first. Its flags can force the side to 1 (0x80) or to 0
    // (0x100); with neither, the relation bit decides. Action state 7 uses the same scheme one bit
    // lower.
    if (rob_hit::action_state(as) == 1 && (ar & 0x40u)) {
        result = true;
        side = (ar & 0x80u) || (!(ar & 0x100u) && rel1);
    } else if (rob_hit::action_state(as) == 7 && (ar & 0x20u)) {
        result = true;
        // Otherwise a defender countered in the first 20 frames of a requested move of its own
        // counts as hit from the side, and last one whose recovery timer still runs.
        side = (ar & 0x40u) || (!(ar & 0x80u) && rel1);
    } else if ((bit_of(f, 2) || bit_of(f, 21)) && ds.mot.motion_frame < 20.0f && rob_hit::action_state(ds) == 1 &&
               (rob_hit::request_flags(ds) & 0x1Eu)) {
        result = true;
        side = (rob_hit::request_flags(ds) & 0x0Au) != 0;
    } else if (ds.action.recover_timers[2] > 0.0f) {
        result = true;
        side = ds.frame.recover_side;
    }
    if (result && side_out) *side_out = side;
    return result;
}

// ---- hits ----

int32_t RobImpl::apply_normal_hit(RobImpl* def)
{
    // Settles a hit that got through: counter and damage first, then scaling, knockout, the stored
    // hit words and the reaction code. The words must be stored before count_hit and classify_hit,
    // which read them back from the state.
    RobState& s = state;
    RobState& ds = def->state;
    uint32_t a = s.action.last_hit_class;
    // Bit 19 stands for a plain hit until compute_hit_damage finds a counter and takes it away.
    uint32_t f = s.action.last_hit_flags | 0x1u | (1u << 19);
    s.mot.event_bits |= 1u;
    if (s.results.rel_flags[0] & 0x80) f |= 1u << 20;
    if (rob_hit::from_side(ds)) f |= 1u << 25;
    if (mflag(ds, 13)) f |= 1u << 30;
    s.action.hit.hit_short = 0;
    ds.action.hit.step_timer = 0.0f;
    compute_hit_damage(def, &a, &f);
    const int16_t d = ds.action.damage;
    const int16_t v = def->vitality;
    // The hit is counted ahead for scaling only if it finishes the defender or continues a string.
    // A count of 2 scales as 3, while a first hit that does not finish stays at 0. The stored
    // count is raised later, in classify_hit.
    int16_t n = ds.action.hit_count;
    if (v <= d || n > 0) n = int16_t(n + 1);
    const int32_t kind = s.mhd.attack_kind;
    ds.action.apply_damage = damage_scale(d, n, kind == 12 || kind == 14, int16_t(ds.mot.hit_history.repeat));
    const int32_t p = ai_chip_eval(def->player_index, f, n, 1);
    const int32_t applied = ds.action.apply_damage;
    // The percentage from ai_chip_eval is added to the scaled damage before the knockout test: 50
    // with 10 percent is 55, enough for a vitality of 55. Bit 8 set here makes classify_hit treat
    // the hit as a juggle.
    if (!rob_hit::knocked_out(ds) && applied + applied * p / 100 >= v) {
        f |= 1u << 8;
        a = (bit_of(f, 6) || mflag(ds, 10)) ? 0x200u : 0x100u;
    }
    if ((ds.results.rel_sector & 0x04) && def->test_side_hit(this, a, f, nullptr)) f |= 1u << 25;
    rob_hit::store_hit_words(s, a, f);
    set_recover_after_hit();
    count_hit(def);
    return classify_hit(def);
}

void RobImpl::compute_hit_damage(RobImpl* def, uint32_t* a_io, uint32_t* f_io)
{
    RobState& s = state;
    RobState& ds = def->state;
    uint32_t a = *a_io;
    uint32_t f = *f_io;
    const int32_t damage = ds.action.damage;
    // cf forces a counter hit whatever the defender is doing; w2 marks the one from the second
    // window. Both windows are used up by this hit, even if the first does not lead to a counter.
    bool cf = mflag(ds, 126) || mflag(ds, 88);
    bool w2 = false;
    rob_hit::ctrl_event(def, 1);
    RobHitWork& dh = ds.action.hit;
    if (dh.counter_window > 0.0f) {
        if (!def->attack_side_open(dh.counter_side)) cf = true;
        dh.counter_window = 0.0f;
        dh.counter_side = 0;
    }
    if (dh.counter_window2 > 0.0f) {
        cf = w2 = true;
        dh.counter_window2 = 0.0f;
    }
    if (!mflag(ds, 10) && !mflag(ds, 11) && trn_ai_query(def->player_index) != 0) cf = true;
    const bool has18 = find_mot_head_entry(uint32_t(ds.mot.motion_id), 1, 18) != nullptr;
    // A defender counts as attacking only while one of the phase flags is also set, so having an
    // attack in the motion is not enough.
    const bool attacking = (aflag(ds, 14) || has18) && (mflag(ds, 0) || (ds.flags2 & 0x20));
    int32_t bonus = 0;
    if (!attacking && !mflag(ds, 87) && !cf) {
        if (mflag(ds, 6)) {
            a = 0x40u;
            f |= 1u << 6;
        }
    } else {
        // A minor counter adds a quarter, a weak one half and a strong one three quarters: damage
        // 20 becomes 25, 30 or 35. A forced counter is not minor.
        const bool minor = !cf && (mflag(ds, 87) || (mflag(ds, 2) && !mflag(ds, 14))) && (!has18 || mflag(ds, 2));
        f &= ~(1u << 19);
        if (minor) {
            a = 0x40000u;
            f |= 1u << 18;
            bonus = damage / 4;
        } else {
            f |= 1u << 2;
            s.mot.event_bits |= 2u;
            int32_t e = int16_t(ds.mhd.damage_scaled);
            // With motion flag 75 the strength is that of the motion the defender's controller
            // has named to follow: the damage of its attack entry, raised by the drink points.
            const int32_t named = mflag(ds, 75) && def->ctrl_handle ? def->ctrl_handle->get_last_post_motion() : -1;
            if (named != -1) {
                int16_t named_damage = 0;
                if (const void* attack = find_mot_head_entry(uint32_t(named), 0, 3))
                    std::memcpy(&named_damage, static_cast<const uint8_t*>(attack) + 8, sizeof named_damage);
                e = scale_by_percent_plus(named_damage, ds.action.drank_point);
            }
            // The strength of the defender's interrupted attack sets the grade: 24 gives the weak
            // counter and 25 the strong one. Flag 90 makes it weak regardless, and flag 89
            // overrides both in favour of strong.
            const bool weak = !mflag(ds, 89) && (mflag(ds, 90) || e < 25);
            if (weak) {
                a = 0x10u;
                f |= 1u << 4;
                bonus = int32_t(float(damage) * 0.5f);
            } else {
                a = 0x8u;
                f |= 1u << 3;
                bonus = int32_t(float(damage) * 0.75f);
            }
        }
        if (mflag(ds, 6)) {
            a = 0x80u;
            f |= 1u << 6;
        } else if (!bit_of(f, 18)) {
            // The class word holds one result, so a side hit below replaces the value set here,
            // while bit 31 of the flags survives for the attribute tests later.
            if (w2) {
                a = 0x80000000u;
                f |= 1u << 31;
            }
            if (def->test_side_hit(this, a, f, nullptr)) {
                if (bit_of(f, 3)) {
                    a = 0x400000u;
                    f |= (1u << 21) | (1u << 22);
                } else if (bit_of(f, 4)) {
                    a = 0x800000u;
                    f |= (1u << 21) | (1u << 23);
                }
            }
        }
    }
    // Attribute 59 drops only the extra damage; the counter flags remain and still shape the
    // reaction.
    int32_t t = rob_hit::attr(s, 59) ? damage : damage + bonus;
    // A one-time exemption: the bit is spent here and this hit skips the scaling for a downed
    // defender.
    if (ds.flags1 & 0x10) {
        ds.flags1 &= uint8_t(~0x10);
    } else {
        const int32_t kind = s.mhd.attack_kind;
        if (mflag(ds, 11) && kind != 12 && kind != 14) ds.action.down_mark = 1;
        if (mflag(ds, 10) || mflag(ds, 11)) t = prj::truncate_to_int32(float(t) * s.head.attack.down_damage_scale);
    }
    // The mark makes the cut apply to later hits too, as long as it stays set. The steps truncate
    // in turn: 20 with a strong counter is 35, a down scale of 0.5 gives 17, and the cut leaves
    // 13.
    if (mflag(ds, 111) || ds.action.damage_trim_mark) {
        t = int32_t(float(t) * 0.8f);
        ds.action.damage_trim_mark = 1;
    }
    def->set_hit_damage(int16_t(t), ds.action.damage_aux);
    *a_io = a;
    *f_io = f;
}

// Returns 14 for armour, 11 for a juggle, 15 for a stagger, 3 for a reaction forced by an
// attribute and 13 for the rest.
int32_t RobImpl::classify_hit(RobImpl* def)
{
    RobState& s = state;
    RobState& ds = def->state;
    const uint32_t f = s.action.last_hit_flags;
    ds.action.hit_events |= 0x2;
    bool juggle = is_juggle_hit(def);
    // Armour is asked before the knockout bit is folded into juggle, since it may absorb the hit
    // and clear that bit.
    if (test_armor(def, juggle)) return 14;
    bool stagger = false;
    if (!juggle) {
        juggle = bit_of(f, 8);
        if (!juggle) stagger = is_stagger_hit(def);
    }
    rob_hit::ctrl_event(def, 4);
    ds.action.slow_time = 0.0f;
    ds.action.slow_speed = 0.0f;
    if (juggle || stagger) {
        RobActionWork& d = ds.action;
        // Only juggles and staggers raise hit_count, and apply_normal_hit uses it to scale the
        // hits that follow.
        d.hit_count++;
        d.counted_hits++;
        d.since_hit = 0.0f;
        d.juggle_reset = 0;
        d.hit_events |= 0x8;
        if (mflag(ds, 6)) {
            d.ground_hit_count++;
            d.hit_events |= 0x4;
        }
        if (mflag(ds, 6) || mflag(ds, 10)) {
            d.down_hit_count++;
            d.hit_events |= 0x10;
        }
        if (d.juggle_enable) d.juggle_count++;
        if (rob_hit::attr(s, 16) && (bit_of(f, 8) || bit_of(f, 9) || rob_hit::knocked_out(ds))) {
            ds.flags1 |= 0x08;
            ds.shape.wall_break_request = d.launch_mark == 0 ? 1 : 0;
        }
        if (rob_hit::attr(s, 37)) ds.flags2 |= 0x02;
        if (rob_hit::attr(s, 38)) ds.flags2 |= 0x04;
        return juggle ? 11 : 15;
    }
    const bool crouched = mflag(ds, 13);
    const bool raised = (s.results.rel_flags[0] & 0x80) != 0;
    // Attributes 17, 29, 27 and 11 appear here with the same conditions under which is_juggle_hit
    // declines to launch, so such a hit ends in this reaction instead.
    const bool forced = (rob_hit::attr(s, 14) && !crouched) || (rob_hit::attr(s, 15) && crouched) || (rob_hit::attr(s, 17) && bit_of(f, 2)) ||
                        (rob_hit::attr(s, 29) && bit_of(f, 3)) || (rob_hit::attr(s, 27) && (bit_of(f, 3) || bit_of(f, 4))) ||
                        (rob_hit::attr(s, 58) && bit_of(f, 31)) || (rob_hit::attr(s, 11) && bit_of(f, 18)) ||
                        (rob_hit::attr(s, 39) && bit_of(f, 25)) || (rob_hit::attr(s, 40) && raised) ||
                        (rob_hit::attr(s, 41) && crouched && bit_of(f, 25)) || (rob_hit::attr(s, 42) && crouched && raised);
    return forced ? 3 : 13;
}

bool RobImpl::is_juggle_hit(const RobImpl* def) const
{
    const RobState& s = state;
    const RobState& ds = def->state;
    const uint32_t f = s.action.last_hit_flags;
    // Character 18 is not launched by most attributes below 20 damage; the checks on its current
    // state and the rule for 30 damage still apply.
    const bool heavy = def->chara_id != 18 || ds.action.damage >= 20;
    const bool staggered = rob_hit::action_state(ds) == 8 && (rob_hit::request_flags(ds) & 0x10u) && ds.action.hit.stagger_left > 0.0f &&
                           mflag(ds, 125);
    const int32_t stance = ds.action.kamae_record ? ds.action.kamae_record->kind : 0;
    // A defender already in one of these states continues the juggle whatever the attack is. A
    // running stagger is excepted from the first two flags only.
    if (((mflag(ds, 6) || mflag(ds, 10)) && !staggered) || mflag(ds, 11) || mflag(ds, 17) || mflag(ds, 27) ||
        mflag(ds, 94) || mflag(ds, 34) || stance == 2 || stance == 3 || rob_hit::knocked_out(ds))
        return true;
    if (mflag(ds, 23)) {
        if (rob_hit::attr(s, 18)) return false;
        const int32_t kind = s.mhd.attack_kind;
        if (kind == 2 || kind == 4 || rob_hit::attr(s, 5) || rob_hit::attr(s, 14) || rob_hit::attr(s, 15) || (heavy && rob_hit::attr(s, 2))) return true;
        if (ds.action.damage < 30) return false;
        return !rob_hit::attr(s, 6);
    }
    if (mflag(ds, 122) && heavy && rob_hit::attr(s, 43)) return true;
    const bool behind = rob_hit::from_behind(ds);
    const bool side = side_hit_flags(ds, f);
    const bool f2 = bit_of(f, 2), f3 = bit_of(f, 3), f4 = bit_of(f, 4), f18 = bit_of(f, 18), f31 = bit_of(f, 31);
    if (heavy) {
        if (rob_hit::attr(s, 54) && staggered) return true;
        // Order matters: these attributes launch even when one of the next group, which refuses
        // the launch, is also present.
        if ((rob_hit::attr(s, 28) && f3) || (rob_hit::attr(s, 26) && (f3 || f4)) || (rob_hit::attr(s, 24) && f2) || (rob_hit::attr(s, 57) && f31))
            return true;
        if ((rob_hit::attr(s, 17) && f2) || (rob_hit::attr(s, 29) && f3) || (rob_hit::attr(s, 27) && (f3 || f4)) || (rob_hit::attr(s, 11) && f18))
            return false;
        if (rob_hit::attr(s, 2) || (rob_hit::attr(s, 4) && f2) || (rob_hit::attr(s, 23) && f18) || (rob_hit::attr(s, 3) && !mflag(ds, 13)) ||
            (rob_hit::attr(s, 19) && behind) || (rob_hit::attr(s, 20) && behind && f2) || (rob_hit::attr(s, 21) && behind && f18) ||
            (rob_hit::attr(s, 32) && side) || (rob_hit::attr(s, 33) && side && f2) || (rob_hit::attr(s, 34) && side && f18))
            return true;
    }
    // Without a deciding attribute, damage decides: 30 launches and 29 does not. Attribute 6
    // prevents it, and attribute 22 prevents it from behind.
    if ((rob_hit::attr(s, 58) && f31) || ds.action.damage < 30 || rob_hit::attr(s, 6)) return false;
    return !rob_hit::attr(s, 22) || !behind;
}

bool RobImpl::is_stagger_hit(const RobImpl* def) const
{
    const RobState& s = state;
    const RobState& ds = def->state;
    // A stagger in progress is continued without looking at the attack's time, range or
    // attributes.
    if (rob_hit::action_state(ds) == 8 && (rob_hit::request_flags(ds) & 0x10u)) return true;
    const RobAttackRecord& a = s.head.attack;
    // A negative time means the attack has no stagger, but a negative range means no limit. A
    // distance equal to the range still counts.
    if (a.stagger_time < 0.0f) return false;
    if (a.stagger_range >= 0.0f && a.stagger_range < s.results.opponent_distance) return false;
    const uint32_t f = state.action.last_hit_flags;
    const bool behind = rob_hit::from_behind(ds);
    const bool f2 = bit_of(f, 2), f18 = bit_of(f, 18), f25 = bit_of(f, 25);
    return rob_hit::attr(s, 45) || (rob_hit::attr(s, 46) && f2) || (rob_hit::attr(s, 47) && f18) || (rob_hit::attr(s, 48) && behind) ||
           (rob_hit::attr(s, 49) && behind && f2) || (rob_hit::attr(s, 50) && behind && f18) || (rob_hit::attr(s, 51) && f25) ||
           (rob_hit::attr(s, 52) && f25 && f2) || (rob_hit::attr(s, 53) && f25 && f18);
}

bool RobImpl::test_armor(RobImpl* def, bool juggle)
{
    RobState& s = state;
    RobState& ds = def->state;
    const RobArmor armor = rob_hit::armor(ds);
    if (!find_mot_head_entry(uint32_t(ds.mot.motion_id), 0, 68) || !mflag(ds, 86)) return false;
    if (ds.action.hit.parry_block > 0.0f) return false;
    if (armor.mode == 1 && juggle) return false;
    // A limit of -1 means none; otherwise damage equal to the limit already breaks through.
    if (armor.damage_limit != -1 && ds.action.damage >= armor.damage_limit) return false;
    int32_t d = ds.action.damage;
    // The reduction does not go below min_damage. At 50 percent with a minimum of 10, damage 40
    // becomes 20, 15 becomes 10 rather than 7, and 8 stays 8.
    if (d > armor.min_damage) {
        d = d * armor.percent / 100;
        if (d < armor.min_damage) d = armor.min_damage;
    }
    if (def->vitality <= d) return false;
    const uint64_t l = rob_hit::level_bit(s.mhd.attack_kind);
    const uint64_t c = s.head.attack.attack_class;
    const uint64_t m = armor.mask;
    // A mask must name the attack's level, and its class too unless bit 32 waives that; class bit
    // 34 defeats it. An empty mask accepts all levels but bit 26.
    if (m != 0) {
        if (!(m & l) || rob_hit::bit64(c, 34)) return false;
        if (!rob_hit::bit64(m, 32) && !(m & c)) return false;
    } else if (l == (1ull << 26)) {
        return false;
    }
    // Clearing the flag spends the armour on this hit. The 0x100 bits go from all four words
    // because apply_normal_hit may have marked a knockout from the full damage, which the reduced
    // damage no longer causes.
    set_mflag(ds, 86, false);
    s.action.hit_class &= ~0x100u;
    s.action.last_hit_class &= ~0x100u;
    s.action.hit_flags &= ~0x100u;
    s.action.last_hit_flags &= ~0x100u;
    // The slowdown is given to the attacker, not to the armoured defender.
    s.action.slow_time = armor.slow_time;
    s.action.slow_speed = armor.slow_speed;
    uint64_t hit = l | c;
    const bool b31 = ((s.mot.motion_state_bits >> 3) & 1u) != uint32_t(rob_hit::bit64(c, 31));
    hit = b31 ? (hit | 1ull << 31) : (hit & ~(1ull << 31));
    ds.action.hit.armor_mask_hit = hit;
    ds.action.damage = int16_t(d);
    // This replaces the combo-scaled amount, so an armoured hit costs exactly the reduced damage.
    ds.action.apply_damage = int16_t(d);
    rob_hit::cmd_flag(def, 64);
    return true;
}

void RobImpl::count_hit(RobImpl* def)
{
    RobState& s = state;
    RobActionWork& d = def->state.action;
    const uint32_t f = s.action.last_hit_flags;
    d.combo_count++;
    d.hit_events |= 0x2;
    RobHitWork& h = s.action.hit;
    const bool node = ctrl_handle && ctrl_handle->get_vm_node_flag();
    h.link_node = node ? 1 : 0;
    const int32_t order = s.mhd.attack_count;
    // Keeps the flags of the hit that began the current run of attacks. They are replaced on the
    // first combo hit or when the attack number fails to rise: 1 then 2 keeps them, 2 then 2 does
    // not.
    if (d.combo_count == 1 || h.link_serial >= order) h.link_flags = f;
    h.link_serial = order;
    // A reference into the attacker's attack record, so bit 0x2 set below remains there for later
    // readers.
    uint32_t& link = s.head.attack.link_word;
    if (d.combo_count == 1) {
        // The first hit only arms the link when its counter type fits the attack. The second
        // confirms it if the controller's node flag is set, and disarms it either way.
        h.link_bits = ((link & 0x10u) && bit_of(f, 2)) || ((link & 0x20u) && (bit_of(f, 18) || bit_of(f, 2))) ? 1 : 0;
    } else if (d.combo_count == 2) {
        if (h.link_bits && node) link |= 0x2u;
        h.link_bits = 0;
    }
}
