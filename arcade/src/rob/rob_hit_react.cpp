// Hit reactions: the reaction motion a defender plays, its stun, the attacker's recover frame and
// the hit times, the knock-back and launch of the defender, and the reactions that other steps
// hand over (guard, deflect, forced reaction, juggle, stagger, wall slam, the fall of a broken
// hold).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_coli.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "arcade/src/rob/rob_yarare.h"
#include "cs/licence_challenge.h"

namespace {

// Angles in this code are 16-bit turns, 0x8000 being half a turn, so launch_vector multiplies by
// this over 32768 to get radians; 0x4000 becomes a quarter turn.
constexpr float kPi = 3.14159265358979323846f;

// The attack timing table is the motion-header work's window table: {stun, recover frame, hit
// time} per entry. A stun is given when it is not 0; the other two when they are not negative.
bool stun_given(const MhdWindow& t) { return std::fabs(t.value) > 1e-6f; }

// The offset is in bytes. Block payloads may start at any byte, so the value is copied out instead
// of being read through a cast pointer.
int16_t read_s16(const void* p, size_t at)
{
    int16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
    return v;
}
int32_t read_s32(const void* p, size_t at)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
    return v;
}
float read_f32(const void* p, size_t at)
{
    float v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, sizeof v);
    return v;
}

// The stun bonus of a hit from a raised position or the side.
float stun_bonus(int16_t base)
{
    // The limits are inclusive: base damage 25 gives 6 frames, 24 gives 3 and 14 gives 2. A
    // negative damage also gives 2.
    if (base >= 25) return 6.0f;
    if (base >= 15) return 3.0f;
    return 2.0f;
}

// The timing entries that the recover frame and the hit times try, in order; `last_any` tells
// that the final entry 0 counts whatever its sign.
int32_t timing_order(uint32_t f, const RobState& def, int32_t* out, bool* last_any)
{
    int32_t n = 0;
    // Adds one group from the most specific entry to the plainest: crouch, then raised or side,
    // then base. A negative entry means that the group has none. With bits 4, 25 and 30 set, the
    // bit 4 group adds 11, 21, 3.
    auto group = [&](int32_t crouch, int32_t raised, int32_t side, int32_t base) {
        if (crouch >= 0 && bit_of(f, 30)) out[n++] = crouch;
        if (raised >= 0 && bit_of(f, 20))
            out[n++] = raised;
        else if (side >= 0 && bit_of(f, 25))
            out[n++] = side;
        out[n++] = base;
    };
    *last_any = false;
    // With no raised entry here, bit 20 does not block the side entry: when bits 20 and 25 are
    // both set, 19 is still tried.
    if (bit_of(f, 10)) group(9, -1, 19, 1);
    if (bit_of(f, 11)) group(14, -1, 25, 7);
    if (mflag(def, 23) && bit_of(f, 0)) group(-1, 30, 23, 5);
    if (bit_of(f, 22)) out[n++] = 17;
    if (bit_of(f, 23)) out[n++] = 16;
    // Bit 4 comes before bit 3 here, while hit_stun_frames tries bit 3 first, so with both bits
    // set the stun and the recover frame can come from different groups.
    if (bit_of(f, 4)) group(11, 28, 21, 3);
    if (bit_of(f, 3)) group(12, 29, 22, 4);
    if (bit_of(f, 18)) group(13, 31, 24, 6);
    if (bit_of(f, 0) || bit_of(f, 13)) {
        group(8, 26, 18, 0);
        *last_any = true;
    }
    return n;
}

// Two pairs: the first for a defender without flag 22, the second for one with it. Callers index
// it as 0 or 1 plus 2 for the flag, so the order of the four matters.
const int32_t kDownMotions[4] = {3379, 3234, 3122, 3119};

// The hit stun of a stagger or juggle, then the defender's request of kind 8 for reaction m;
// `header_bit` adds bit 0 when m's header word 2 is not negative.
void stun_and_launch_request(RobImpl* att, RobImpl* def, int32_t m, bool header_bit)
{
    const RobState& s = att->state;
    const uint32_t f = s.action.last_hit_flags;
    // The stun is worked out from the attacker's stored flag word, so callers must run
    // store_hit_words before they come here.
    const float stun = att->hit_stun_frames(def);
    def->set_stun_frames(stun);
    att->set_hit_times(def, stun);
    // Without a reaction motion the stun and the hit times above still count; only the request is
    // left out. The header lookup below also needs m to be non-negative.
    if (m < 0) return;
    RobRequest request;
    RobRequest::init(&request, 8);
    request.flags = 0x10u;
    if (header_bit && read_s32(&get_mot_head(uint32_t(m))->flags[2], 0) >= 0) request.flags |= 1u;
    if (rob_hit::attr(s, 44)) request.flags |= 8u;
    if (bit_of(f, 2) || bit_of(f, 18)) request.flags |= 0x20u;
    def->post_request(8, m, &request, 0);
}

}  // namespace

float rob_hit::knock_speed_of(int32_t damage, float launch_scale)
{
    const float x = damage > 0 ? float(damage) : 0.0f;
    // The speed grows with the square root of the damage: 30 with scale 1 gives 0.075, and four
    // times as much, 120, gives only 0.15. The clamp above keeps the root from a negative operand.
    return std::sqrt(x * (1.0f / 30.0f)) * 30.0f * 0.0025f * launch_scale;
}

float rob_hit::reaction_end_frame(const RobImpl*, int32_t m, float x)
{
    const uint32_t id = uint32_t(m);
    const void* t1 = find_mot_head_entry(id, 0, 1);
    float e = get_mot_frame_count(id);
    // The block stores the index of a last frame, so one is added to get a length: 19 gives 20
    // frames. The shorter of this and the frame count wins.
    if (t1) e = std::min(e, float(read_s16(t1, 4)) + 1.0f);
    if (const void* t55 = find_mot_head_entry(id, 0, 55)) {
        // Block 55 can name a follow-on motion, whose length is added to the part played of this
        // one. With a first part of 20 frames and a follow-on ending at index 29 the result is 50.
        // Only one link is followed.
        const int32_t next = read_s32(t55, 4);
        if (next != -1) {
            const float first = t1 ? std::max(x, float(read_s16(t1, 2)) + 1.0f) : get_mot_frame_count(id);
            const void* n1 = find_mot_head_entry(uint32_t(next), 0, 1);
            return first + (n1 ? float(read_s16(n1, 4)) + 1.0f : get_mot_frame_count(uint32_t(next)));
        }
    }
    return std::max(e, x);
}

void rob_hit::hold_fall_out(RobImpl* rob, bool held)
{
    RobState& s = rob->state;
    set_mflag(s, 4, false);
    rob_hit::ctrl_event(rob, 0);
    const uint32_t kFloorSpheres = 0x0070C00Fu;  // spheres 0 to 3, 14 to 16, 20 to 22
    // A count of zero gives false, so an empty result does not pass as a clear floor; there must
    // be a count and none of the listed spheres may be in the mask.
    const bool floor_clear = s.shape.floor8_count != 0 && !(s.shape.floor8_mask & kFloorSpheres);
    // Flags 11 and 114 rule out standing up even with vitality left. The holder is then judged by
    // posture kind 3, the held fighter by flag 10 in either flag set; a clear floor overrides both
    // tests.
    const bool alive = rob->vitality > 0 && !mflag(s, 11) && !mflag(s, 114);
    bool stands;
    if (held)
        stands = alive && (!(aflag(s, 10) || mflag(s, 10)) || floor_clear);
    else
        stands = alive && (s.head.posture_kind != 3 || floor_clear);
    if (stands) {
        s.flags0 &= uint8_t(~0x10);
        s.flags1 &= uint8_t(~0x10);
        rob->post_request(1, rob->get_motion_for_action(mflag(s, 13) ? 1 : 0), nullptr, 0);
        return;
    }
    // Only the held side has this exit. It returns before the push and the timer below, so request
    // 9 leaves the velocity as it was.
    if (held && mflag(s, 11)) {
        rob->post_request(9, -1, nullptr, 0);
        return;
    }
    rob->post_request(8, mflag(s, 22) ? 3119 : 3234, nullptr, 0);
    // The fall needs no attack from the opponent: the velocity comes from the fighter's own push
    // row and replaces hit_velocity.
    rob->push_self_back();
    s.flags1 &= uint8_t(~0x48);
    s.flags2 &= uint8_t(~0x06);
    s.frame.rise_timer = 2.0f;
    s.shape.wall_break_request = 0;
}

// ---- reaction choice ----

int32_t RobImpl::apply_reaction_override(int32_t m) const
{
    // A negative motion means no reaction and passes straight through, since it has no header to
    // look up.
    if (m < 0) return m;
    const RobState& s = state;
    const MhdHeader* head = get_mot_head(uint32_t(m));
    const MhdBlockItem* e = mhd_header_blocks(head);
    if (!e) return m;
    // Each block's factor is multiplied by this value to give a height limit, and h is the height
    // above the floor, not the absolute one.
    const float g = get_speed_value_a();
    const float h = s.place.base_position[1] - s.place.floor_height;
    // Blocks are tried in file order up to a negative type, and the first type 44 block that
    // passes its tests decides the motion.
    for (; e->type >= 0; ++e) {
        if (e->type != 44) continue;
        const void* p = mhd_block_item_payload(e);
        if (!p) continue;
        const float f = read_f32(p, 0);
        const int32_t motion = read_s32(p, 4);
        const uint32_t flags = uint32_t(read_s32(p, 12));
        // Says whether the block applies (-1 for no) and which of a down pair it means. With g 2
        // and f 0.5 the limit is 1: height 0.8 gives 1, height 1.5 gives -1, or 0 for a lying
        // fighter under flag 4. Flag 8 turns the test round, so height 1.5 gives 0.
        int32_t l;
        if (flags & 8u)
            l = h >= g * f ? 0 : -1;
        else if (h <= g * f)
            l = 1;
        else if ((flags & 4u) && rob_hit::lying(s))
            l = 0;
        else if (f < 0.0f)
            l = 1;
        else
            l = -1;
        if (l < 0) continue;
        // A motion of -1 stands for the common down motions. It returns before the three filters
        // below, which therefore only hold back blocks that name a motion.
        if (motion == -1) return kDownMotions[l + 2 * (mflag(s, 22) ? 1 : 0)];
        if ((flags & 1u) && !mflag(s, 22)) continue;
        if ((flags & 16u) && !mflag(s, 104)) continue;
        if ((flags & 2u) && s.action.hit.juggle_launch_count <= 0) continue;
        return motion;
    }
    // No block applied, so the motion stays as chosen.
    return m;
}

// Works in three stages: the hit class and the defender's flags pick a reaction record, the
// relative direction picks a position in it, and the motion found there is then replaced by
// height, repetition and character. It changes no state; -1 tells the caller to leave the
// defender's motion alone.
int32_t RobImpl::choose_reaction(const RobImpl* att, uint32_t a, uint32_t f, float stun) const
{
    const RobState& s = state;
    const RobState& as = att->state;
    const int32_t* r = s.action.hit_count == 1 ? as.mhd.reaction_alt : as.mhd.reaction;
    const bool c = mflag(s, 13);
    const int32_t* d = nullptr;
    bool guarded = false;
    bool chosen = false;
    // Uses r by reference, so a branch that wants another record must assign r before it calls
    // this. The crouching row is taken only when flag 13 is set and the row exists; v is -1 where
    // the stun plays no part in the choice.
    auto pick = [&](int32_t standing, int32_t crouching, float v) {
        d = select_yarare_variant(r, c && crouching >= 0 ? crouching : standing, v);
        chosen = true;
    };
    // The order of this chain is the priority. The defender's flags 26, 27, 94 and 34 are tested
    // before the zero class, so they give a reaction even for a hit without class bits.
    if (a & 0x8000u) {
        pick(14, -1, -1.0f);
    } else if ((a & 0x4000u) && as.mhd.attack_kind == 14) {
        r = get_yarare_entry(21, 0);
        if (!r) return -1;
        pick(10, -1, -1.0f);
    } else if (mflag(s, 26)) {
        pick(14, -1, -1.0f);
    } else if (mflag(s, 27) || mflag(s, 94)) {
        // Flag 27 wins over flag 94 when both are set. A missing list leaves d null, which ends in
        // -1 below and not in the default row.
        const RobSpecialReaction* list = get_special_reaction_list(mflag(s, 27) ? 1 : 2);
        d = list ? list->value : nullptr;
        chosen = true;
    } else if (mflag(s, 34)) {
        pick(14, -1, -1.0f);
    } else if (a == 0) {
        return -1;
    } else {
        // The first row whose class bits the hit has.
        struct Row {
            uint32_t mask;
            int8_t standing;
            // A value of -1 means there is no crouching row, and the standing one serves both.
            int8_t crouching;
            bool with_stun;
        };
        static const Row kRows[] = {
            {0x1u, 6, 7, true},
            {0x8u | 0x10u | 0x400000u | 0x800000u | 0x80000000u, 8, 9, true},
            {0x2u, 10, 11, false},  // 12/13 for a counter hit
            {0xC0u, 15, -1, false},
            {0x100u, 16, -1, false},
            {0x200u, 17, -1, false},
            {0x400u, 0, 1, true},    // guarded: by the guard level
            {0x20000u, 4, 5, true},  // repelled: the defender's own record
            {0x1800u, 4, 5, true},
            {0x2000u, 2, 3, false},
            {0x10000000u, 18, -1, false},
            {0x20000000u, 19, -1, false},
            {0x4000u, 10, -1, false},
            {0x40000u, 7, -1, true},  // a minor counter only with attribute 55 on a crouching fighter
        };
        // The table order is the priority and the loop stops at the first match. Class 0x42
        // matches the 0x2 row and never reaches the 0xC0 row.
        for (const Row& row : kRows) {
            if (!(a & row.mask)) continue;
            const float v = row.with_stun ? stun : -1.0f;
            if (row.mask == 0x2u && (f & 0x4u)) {
                pick(12, 13, v);
            } else if (row.mask == 0x400u) {
                // Here the guard level picks the row and crouching does not count. The guarded
                // mark lets the motion be swapped further down.
                d = select_yarare_variant(r, s.action.guard_level == 2 ? 1 : 0, v);
                chosen = guarded = true;
            } else if (row.mask == 0x40000u) {
                // When this test fails nothing is picked, yet the loop still ends, so the hit
                // falls through to the default row 6.
                if (rob_hit::attr(as, 55) && c) pick(7, -1, v);
            } else {
                // Must come before pick, which reads r: a repelled hit uses the defender's own
                // record and not the attacker's.
                if (row.mask == 0x20000u) r = s.mhd.reaction;
                pick(row.standing, row.crouching, v);
            }
            break;
        }
    }
    // Covers classes that match no row, as well as the minor counter that failed its test.
    if (!chosen) d = select_yarare_variant(r, 6, -1.0f);
    // A missing reaction record leaves the defender's motion as it is.
    if (!d) return -1;

    // The position in the record.
    int32_t p = -1;
    const bool side_bit = (s.mot.motion_state_bits & 0x04) != 0;
    const int32_t type = as.mhd.reaction_type;
    // These hits look only at flag 22 and take position 0 or 2; the direction of the opponent is
    // ignored.
    if ((a & 0x4000u) || (type >= 20 && type <= 22 && (a & 0x100u))) {
        p = mflag(s, 22) ? 2 : 0;
    } else {
        // The mirror choice, an exclusive-or of three bits: an odd number of set bits gives true.
        // It adds 1 to the position, so positions come in pairs.
        const bool x = (rob_hit::attr(as, 1) != side_bit) != rob_hit::attr(as, 30);
        const uint8_t sector = s.results.rel_sector;
        // Pair 2/3 is for a hit from behind and 4 to 7 are for the sides, swapped by side_bit.
        // With side_bit and x set, sector 0x10 gives 7 and 0x20 gives 5. With no sector bit set, p
        // stays -1 and no motion is looked up.
        if (sector & 0x08) {
            p = x ? 3 : 2;
        } else if (sector & 0x04) {
            uint8_t side = 0;
            if (test_side_hit(att, a, f, &side))
                p = ((side != 0) == side_bit ? 6 : 4) + (x ? 1 : 0);
            else
                p = x ? 1 : 0;
        } else if (sector & 0x10) {
            p = (side_bit ? 6 : 4) + (x ? 1 : 0);
        } else if (sector & 0x20) {
            p = (side_bit ? 4 : 6) + (x ? 1 : 0);
        }
    }
    int32_t motion = -1;
    int32_t slot = 363;
    if (p >= 0) get_slot_motion(d, p, &motion, &slot);
    if (guarded && (rob_hit::attr(as, 31) || slot == 153)) {
        // An odd number of set bits among the three gives action 189, an even number 190. This
        // replaces whatever the record gave, even when no position was found.
        const uint32_t b = (s.results.state_bits & 1u) ^ (s.mot.motion_state_bits >> 2 & 1u) ^ (s.action.input_bits >> 2 & 1u);
        motion = get_motion_for_action(b ? 189 : 190);
    }
    motion = apply_reaction_override(motion);
    if (motion >= 0) {
        // The list is filled by apply_juggle_hit with attacker motions, so this finds an attack
        // motion that has already been recorded against the defender.
        const bool repeated = std::find(s.action.hit_motion_list.begin(), s.action.hit_motion_list.end(),
                                        uint32_t(as.mot.motion_id)) != s.action.hit_motion_list.end();
        const MhdHeader* head = get_mot_head(uint32_t(motion));
        // The replacement, 3120 or 3121 from behind, goes through the override once more, because
        // it has a header with height blocks of its own to check.
        if ((mflag(s, 105) || repeated) && (head->flags[3] & 0x80u))
            motion = apply_reaction_override(3120 + (rob_hit::from_behind(s) ? 1 : 0));
    }
    const float r11 = chara_data && chara_data->params ? chara_data->params->p[11] : 0.0f;
    const float h = s.place.base_position[1] - s.place.floor_height;
    if (motion == 3379) {
        // With flag 6 the height against r11 chooses within the pair, otherwise crouching does. A
        // crouching defender without flag 6 but with flag 22 gets 1 + 2 = 3, motion 3119.
        int32_t i = mflag(s, 6) ? (r11 >= h ? 1 : 0) : (c ? 1 : 0);
        if (mflag(s, 22)) i += 2;
        motion = kDownMotions[i];
    } else if (motion == 2994) {
        // Starts in the second pair and drops to the first only with flag 10 set and flag 22
        // clear.
        int32_t i = r11 >= h ? 3 : 2;
        if (mflag(s, 10) && !mflag(s, 22)) i -= 2;
        motion = kDownMotions[i];
    } else if (mflag(s, 22)) {
        static const int32_t kPairs[5][2] = {{3141, 3142}, {3439, 3444}, {3440, 3443}, {3441, 3445}, {3442, 3446}};
        for (const auto& pair : kPairs)
            if (motion == pair[0]) {
                motion = pair[1];
                break;
            }
    }
    // Has to stay last, because its keys include results of the steps above: with flag 22 motion
    // 3141 first becomes 3142, and this table turns that into 16479.
    if (chara_id == 18) {
        static const int32_t kChara18[6][2] = {{3119, 16472}, {3122, 16470}, {3141, 16290},
                                               {3142, 16479}, {3234, 16291}, {3379, 16098}};
        for (const auto& pair : kChara18)
            if (motion == pair[0]) {
                motion = pair[1];
                break;
            }
    }
    return motion;
}

// ---- stun, recover frame and hit times ----

float RobImpl::hit_stun_frames(const RobImpl* def) const
{
    const RobState& s = state;
    const RobState& ds = def->state;
    const uint32_t f = s.action.last_hit_flags;
    const MhdWindow* t = s.mhd.windows;
    // Only entries taken with with_bonus get this. The raised and side entries are written for
    // their own case and are used as they stand.
    const float bonus = (bit_of(f, 20) || bit_of(f, 25)) ? stun_bonus(rob_hit::base_damage(s)) : 0.0f;
    float stun = 0.0f;
    bool found = false;
    // The first entry with a stun wins and later calls do nothing, so the order of the calls below
    // is the priority.
    auto take = [&](int32_t entry, bool with_bonus) {
        if (found || !stun_given(t[entry])) return;
        stun = t[entry].value + (with_bonus ? bonus : 0.0f);
        found = true;
    };
    auto group = [&](int32_t crouch, int32_t raised, int32_t side, int32_t base) {
        if (bit_of(f, 30)) take(crouch, true);
        if (bit_of(f, 20))
            take(raised, false);
        else if (bit_of(f, 25))
            take(side, false);
        take(base, true);
    };
    if (mflag(ds, 23)) {
        if (bit_of(f, 20))
            take(30, false);
        else if (bit_of(f, 25))
            take(23, false);
        take(5, true);
    }
    if (bit_of(f, 22)) take(17, false);
    if (bit_of(f, 23)) take(16, false);
    if (bit_of(f, 3)) group(12, 29, 22, 4);
    if (bit_of(f, 4)) group(11, 28, 21, 3);
    if (bit_of(f, 18)) group(13, 31, 24, 6);
    // Tried whatever the flags are, which makes entry 0 the last resort for every hit.
    group(8, 26, 18, 0);

    // For a linked attack the table result is set aside and the stun comes from the damage below.
    const bool linked = (s.head.attack.link_word & 2u) != 0;
    if (!linked && found) return stun;
    // Integer arithmetic before the conversion: damage 21 gives 84 / 5 = 16, plus 8 is 24 frames,
    // then the bonus.
    const float d = float(int32_t(ds.action.damage) * 4 / 5 + 8) + bonus;
    if (mflag(ds, 10) || (mflag(ds, 17) && s.mhd.attack_kind == 12) || !linked) return d;
    // A linked hit holds the defender at least as long as the attack lasts from its start to its
    // recover frame. It reads recover_frame as it stands, so running set_recover_after_hit earlier
    // or later can change the result.
    return std::max(d, s.mhd.recover_frame - s.mhd.attack_start);
}

float RobImpl::guard_stun_frames(const RobImpl* receiver) const
{
    const RobState& s = state;
    const uint32_t f = s.action.last_hit_flags;
    const MhdWindow* t = s.mhd.windows;
    const float bonus = bit_of(f, 25) ? stun_bonus(rob_hit::base_damage(s)) : 0.0f;
    // As for a hit, the side entry is used without the bonus while the crouch and base entries get
    // it. Only the side bit gives a bonus on guard.
    if (bit_of(f, 30) && stun_given(t[9])) return t[9].value + bonus;
    if (bit_of(f, 25) && stun_given(t[19])) return t[19].value;
    if (stun_given(t[1])) return t[1].value + bonus;
    const int32_t damage = receiver->state.action.damage;
    // Without a table entry the stun follows the damage, with a jump at 15: damage 14 gives 9 + 6
    // = 15 frames and damage 15 gives 10 + 10 = 20.
    int32_t x = 2 * damage / 3 + (damage < 15 ? 6 : 10);
    // At least 10 frames in either case; the ceiling of 26 is lifted by the attacker's flag 7.
    // Damage 30 works out at 30 frames and is cut to 26 without the flag.
    if (mflag(s, 7))
        x = std::max(x, 10);
    else
        x = x >= 26 ? 26 : std::max(x, 10);
    return float(x) + bonus;
}

void RobImpl::set_recover_after_hit()
{
    RobState& s = state;
    const uint32_t f = s.action.last_hit_flags;
    if (f == 0) return;
    if (lc_step_is_type15() && lc_fighter_flag(player_index)) return;
    // With no opponent the fighter's own state stands in, so that the flag 23 test in timing_order
    // has something to read.
    const RobState& ds = opponent ? opponent->state : s;
    int32_t order[16];
    bool last_any = false;
    const int32_t n = timing_order(f, ds, order, &last_any);
    float value = -1.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float v = s.mhd.windows[order[i]].start;
        // A final entry 0 ends the search even when negative, and the check after the loop then
        // leaves the recover frame unchanged.
        if (v >= 0.0f || (last_any && i == n - 1)) {
            value = v;
            break;
        }
    }
    if (value < 0.0f) return;
    // The recover frame must lie ahead of the running motion: a value of 12 reached at frame 15
    // becomes 16.
    s.mhd.recover_frame = value > s.mot.motion_frame ? value : s.mot.motion_frame + 1.0f;
}

void RobImpl::set_hit_times(RobImpl* def, float x)
{
    RobState& s = state;
    const uint32_t f = s.action.last_hit_flags;
    const bool trade = (s.action.hit_bits & 0x02) != 0;
    int32_t order[17];
    bool last_any = false;
    int32_t n = timing_order(f, def->state, order, &last_any);
    // Entry 0 is tried here for every hit, so it is added when the order does not already end with
    // it.
    if (n == 0 || order[n - 1] != 0) order[n++] = 0;
    bool found = false;
    // Only the sign of the entries matters, not their value: a single non-negative one leaves the
    // hit time at 0.
    for (int32_t i = 0; i < n && !found; ++i) found = s.mhd.windows[order[i]].end >= 0.0f;
    float t = 0.0f;
    // With nothing in the table, a flag word with bit 13 makes the hit time follow the caller's x:
    // 20 gives 21, or 20 when the attacker has flag 46.
    if (!found && bit_of(f, 13)) t = mflag(s, 46) ? x : x + 1.0f;
    def->set_hit_time(t, 1);
    // In a trade the attacker's own hit time is left alone, since the other fighter's attack
    // landed as well.
    if (!trade) set_hit_time(t, 1);
}

// ---- knock-back ----

void RobImpl::launch_vector(float speed, int16_t elevation, int16_t direction, const float* in, float* out) const
{
    float w = 0.0f;
    if (chara_data && chara_data->params) {
        // Parameter 5 replaces parameter 4 while kamae is not 0, but only when it is positive.
        // Without character data w stays 0, which still leaves a divisor of 20.
        w = chara_data->params->p[4];
        if (state.action.kamae != 0 && chara_data->params->p[5] > 0.0f) w = chara_data->params->p[5];
    }
    const float u = std::sqrt(std::max(speed, 0.0f) / (w * 0.17f + 20.0f));
    const float e = float(elevation) * kPi / 32768.0f;
    const float d = float(direction) * kPi / 32768.0f;
    // Direction 0 points along +z and 0x4000 along +x; elevation 0x4000 is straight up. The result
    // is added to `in`, so callers that want the bare velocity pass zeros.
    out[0] = in[0] + std::sin(d) * u * std::cos(e);
    out[1] = in[1] + u * std::sin(e);
    out[2] = in[2] + std::cos(d) * u * std::cos(e);
}

void RobImpl::apply_knockback(const RobImpl* att, int16_t elevation)
{
    RobState& s = state;
    const RobState& as = att->state;
    const uint32_t f = as.action.last_hit_flags;
    // Read from the defender's own state, so any scaling of knock_speed has to be done before this
    // call. The factor below changes only the local copy.
    float speed = s.action.knock_speed;
    if (lc_step_is_type16() && (as.mhd.flags[0] & 0x400u)) speed = lc_scale_factor(0) * s.action.knock_speed;
    // The cast wraps the sum into one turn: 0x7000 + 0x2000 is 0x9000, which becomes -0x7000, the
    // same direction.
    const int16_t direction = int16_t(as.place.facing + int16_t(as.mhd.attack_angle));
    const float zero[3] = {};
    float v[3];
    launch_vector(speed, elevation, direction, zero, v);
    const RobReactionParams row = rob_hit::push_row(as);
    // Flag bit 8 without bit 15 scales the velocity by the row's lethal factors. In the other
    // cases a lying defender is not lifted, unless flag 112 is set.
    if (bit_of(f, 8) && !bit_of(f, 15)) {
        v[1] *= row.lethal_y_scale;
        v[0] *= row.lethal_xz_scale;
        v[2] *= row.lethal_xz_scale;
    } else if (rob_hit::lying(s) && v[1] > 0.0f && !mflag(s, 112)) {
        v[1] = 0.0f;
    }
    std::memcpy(s.action.hit_velocity, v, sizeof v);
    // The velocity is already stored at this point; only the turn of the body is skipped, and
    // angle_offset keeps its old value.
    if (mflag(s, 6) || bit_of(f, 15) || bit_of(f, 14)) return;
    int32_t a = s.place.body_facing;
    const uint8_t sector = s.results.rel_sector;
    if (sector & 0x08) {
        a += 0x8000;
    } else if (sector & 0x04) {
        uint8_t side = 0;
        if (test_side_hit(att, as.action.last_hit_class, f, &side)) {
            // A hit that only test_side_hit counts as a side hit also stops a turn in progress;
            // the plain side sectors below do not.
            s.mhd.turn_angle = 0;
            set_mflag(s, 8, false);
            a += side ? 0x4000 : -0x4000;
        }
    } else if (sector & 0x10) {
        a += 0x4000;
    } else if (sector & 0x20) {
        a -= 0x4000;
    }
    // Kept as the difference from facing, wrapped to 16 bits so that it stays within half a turn
    // either way.
    s.action.angle_offset = int16_t(uint16_t(uint32_t(a - s.place.facing)));
}

void RobImpl::push_self_back()
{
    const RobReactionParams row = rob_hit::push_row(state);
    // The same formula as knock_speed_of for a damage of 10, since 10 / 30 is one third. It is
    // aimed half a turn from where the body faces.
    const float speed = std::sqrt(1.0f / 3.0f) * 30.0f * 0.0025f * row.speed_normal * row.launch_scale;
    const float zero[3] = {};
    launch_vector(speed, row.angle_normal, int16_t(state.place.body_facing - 0x8000), zero,
                  state.action.hit_velocity);
}

// ---- outcome steps ----

void RobImpl::apply_ordinary_hit(RobImpl* def)
{
    const float stun = hit_stun_frames(def);
    // The stun has to be known first, because some rows pick their variant by it. When the result
    // is -1 the running motion stays, but stun, hit times and knock-back still apply.
    const int32_t m = def->choose_reaction(this, state.action.last_hit_class, state.action.last_hit_flags, stun);
    if (m >= 0) def->post_request(3, m, nullptr, 0);
    rob_hit::ctrl_event(def, 0);
    def->set_stun_frames(stun);
    set_hit_times(def, stun);
    def->apply_knockback(this, 0);
}

void RobImpl::apply_stagger_hit(RobImpl* def)
{
    RobState& s = state;
    RobState& ds = def->state;
    // Request flag 0x10 is the one stun_and_launch_request sets, so a defender already in such a
    // reaction is recognised here and gets the second class.
    const bool staggered = rob_hit::action_state(ds) == 8 && (rob_hit::request_flags(ds) & 0x10u);
    uint32_t f = s.action.last_hit_flags | 0x2u;
    if (staggered) {
        f |= 1u << 29;
    } else {
        f |= 1u << 28;
        // Only the first stagger sets the time; a further hit while staggered does not renew it.
        ds.action.hit.stagger_left = s.head.attack.stagger_time;
    }
    ds.flags1 |= 0x08;
    rob_hit::ctrl_event(def, 0);
    // Must come before stun_and_launch_request, which reads the flags back from the state.
    rob_hit::store_hit_words(s, staggered ? 0x20000000u : 0x10000000u, f);
    const int32_t m = def->choose_reaction(this, s.action.last_hit_class, f, -1.0f);
    stun_and_launch_request(this, def, m, true);
}

void RobImpl::guard_reaction(RobImpl* giver, bool request_bit)
{
    const RobState& gs = giver->state;
    // The giver's hit words must already be stored, as apply_deflect does, because the stun, the
    // reaction and the knock-back are all read from them.
    const float stun = giver->guard_stun_frames(this);
    const int32_t m = choose_reaction(giver, gs.action.last_hit_class, gs.action.last_hit_flags, stun);
    rob_hit::ctrl_event(this, 0);
    if (m >= 0) {
        RobRequest request;
        RobRequest::init(&request, 11);
        request.flags = request_bit ? 1u : 0u;
        post_request(11, m, &request, 0);
    }
    set_stun_frames(stun);
    giver->set_hit_times(this, stun);
    apply_knockback(giver, 0);
}

void RobImpl::apply_guard_hit(RobImpl* def, int32_t damage_mode, bool guard)
{
    RobState& s = state;
    RobState& ds = def->state;
    const uint32_t old = s.action.last_hit_flags;
    // The flag word is built anew. Old bits 2, 3 and 18 move to 26, 24 and 27, so they stay on
    // record without selecting the timing groups of an ordinary hit.
    uint32_t f = 0x2000u;
    if (rob_hit::from_behind(ds) || bit_of(old, 20)) f |= 1u << 20;
    if (bit_of(old, 21)) f |= 1u << 21;
    if (rob_hit::from_side(ds) || bit_of(old, 25)) f |= 1u << 25;
    if (mflag(ds, 13)) f |= 1u << 30;
    if (guard) {
        f |= 1u << 11;
        ds.action.hit_events = 0;
    } else {
        ds.action.hit_events = 2;
    }
    if (bit_of(old, 2)) f |= 1u << 26;
    if (bit_of(old, 3)) f |= 1u << 24;
    if (bit_of(old, 18)) f |= 1u << 27;
    if (bit_of(old, 31)) f |= 1u << 31;
    // The recover frame, guard stun, hit times and knock-back below all read these words, so they
    // are stored first.
    rob_hit::store_hit_words(s, 0x2000u, f);
    s.action.hit.hit_short = 0;
    set_recover_after_hit();
    // Halves the damage, rounding toward zero (15 gives 7), and the knock speed. It comes before
    // guard_stun_frames and apply_knockback, which use these two values.
    if (damage_mode == 1) {
        def->set_hit_damage(int16_t(ds.action.damage / 2), ds.action.damage_aux);
        ds.action.knock_speed *= 0.5f;
    }
    const int32_t m = def->choose_reaction(this, 0x2000u, f, -1.0f);
    if (m >= 0) {
        RobRequest request;
        RobRequest::init(&request, 3);
        request.flags = 1u;
        def->post_request(3, m, &request, 0);
    }
    rob_hit::ctrl_event(def, 0);
    const float stun = guard_stun_frames(def);
    def->set_stun_frames(stun);
    // The hit time covers the whole reaction motion, or the stun when that is longer.
    set_hit_times(def, m >= 0 ? rob_hit::reaction_end_frame(def, m, stun) : stun);
    rob_hit::cmd_flag(this, 32);
    def->apply_knockback(this, 0);
}

void RobImpl::apply_deflect(RobImpl* def)
{
    RobState& s = state;
    RobState& ds = def->state;
    // Looks at the old flag word, so it has to be read before store_hit_words replaces it.
    const bool side = rob_hit::from_side(ds) || bit_of(s.action.hit_flags, 25);
    uint32_t f = 0xC00u;
    if (side) f |= 1u << 25;
    if (mflag(ds, 13)) f |= 1u << 30;
    rob_hit::store_hit_words(s, 0x800u, f);
    s.action.hit.hit_short = 0;
    // Scaled before guard_reaction, whose knock-back step uses it.
    ds.action.knock_speed *= rob_hit::push_row(s).guard_scale;
    set_recover_after_hit();
    def->guard_reaction(this, true);
    const MhdWindow* t = s.mhd.windows;
    const float bonus = (bit_of(f, 20) || side) ? stun_bonus(rob_hit::base_damage(s)) : 0.0f;
    float stun = 0.0f;
    if (bit_of(f, 30) && stun_given(t[14]))
        stun = t[14].value + bonus;
    else if (side && stun_given(t[25]))
        stun = t[25].value;
    else if (stun_given(t[7]))
        stun = t[7].value + bonus;
    // guard_reaction has already set a stun and hit times. They are replaced only when one of the
    // entries 14, 25 or 7 gave a stun; zero keeps them.
    if (stun != 0.0f) {
        def->set_stun_frames(stun);
        set_hit_times(def, stun);
    }
}

void RobImpl::apply_juggle_hit(RobImpl* def)
{
    RobState& s = state;
    RobState& ds = def->state;
    uint32_t a = s.action.last_hit_class;
    uint32_t f = s.action.last_hit_flags | 0x2u;
    const int32_t kind = s.mhd.attack_kind;
    const bool landed = ds.mot.motion_frame >= ds.mhd.move_frames[2];
    // With bit 6 already set the class is kept as it came. Otherwise bit 8 decides which of the
    // two sets of rules below picks the class.
    if (!bit_of(f, 6)) {
        if (!bit_of(f, 8)) {
            a = 2;
            if (mflag(ds, 10) || mflag(ds, 17)) {
                if (kind == 12 || kind == 14) {
                    a = 0x4000u;
                    f |= 1u << 14;
                } else if ((landed && !(mflag(ds, 40) && mflag(ds, 103))) || mflag(ds, 11) || (ds.flags0 & 0x80)) {
                    a = 0x8000u;
                } else if (mflag(ds, 40)) {
                    a = 0x40u;
                    // Setting bit 6 as well makes the launch below use the air angle and speed of
                    // the push row.
                    f |= 0x42u;
                }
            }
        } else {
            if (aflag(ds, 10) && (mflag(ds, 10) || mflag(ds, 17)) &&
                (kind == 12 || (kind == 14 && mflag(ds, 11)))) {
                a = 0x4000u;
                f |= 1u << 14;
            } else if (landed || mflag(ds, 11) || (ds.flags0 & 0x80)) {
                a = 0x8000u;
            } else if (!(a & 0x2u)) {
                a = 2;
            }
        }
    }
    rob_hit::store_hit_words(s, a, f);
    ds.flags1 |= 0x08;
    rob_hit::ctrl_event(def, 0);

    const int32_t m = def->choose_reaction(this, a, f, -1.0f);
    const RobReactionParams row = rob_hit::push_row(s);
    int32_t angle;
    float speed;
    const MhdHeader* head = m >= 0 ? get_mot_head(uint32_t(m)) : nullptr;
    const void* t43 = m >= 0 ? find_mot_head_entry(uint32_t(m), 0, 43) : nullptr;
    // A reaction motion with a block 43 brings its own angle and speed, which replace the push row
    // and ignore the damage.
    if (t43) {
        angle = read_s16(t43, 0);
        speed = read_f32(t43, 4);
    } else if (a & 0x8000u) {
        angle = ds.head.attack.down_angle_base + row.angle_down;
        // Taken as an absolute speed, unlike the factors below, which multiply the knock speed of
        // the damage.
        speed = row.speed_down;
    } else {
        float factor;
        if (bit_of(f, 6) || mflag(ds, 40) || (head && (head->flags[0] & 0x80u))) {
            angle = ds.head.attack.air_angle_base + row.angle_air;
            factor = row.speed_air;
        } else if (mflag(ds, 23)) {
            angle = row.angle_airborne;
            factor = row.speed_airborne;
        } else if (bit_of(f, 2)) {
            angle = row.angle_counter;
            factor = row.speed_counter;
        } else {
            angle = row.angle_normal;
            factor = row.speed_normal;
        }
        speed = ds.action.knock_speed * factor;
    }
    // Repeated launches of one combo come out lower.
    std::vector<uint32_t>& launches = ds.action.launch_list;
    const uint32_t motion = uint32_t(s.mot.motion_id);
    const bool known = std::find(launches.begin(), launches.end(), motion) != launches.end();
    if (!known) launches.push_back(motion);
    // The first launch by a motion is not lowered, nor is one whose reaction header or attribute
    // 56 exempts it.
    if ((head && (head->flags[3] & 0x800000u)) || !known || rob_hit::attr(s, 56)) {
        ds.action.launch_decay = 0;
    } else {
        const int32_t floor = angle < -0x3e00 ? 0 : -0x3e00;
        if (ds.action.down_hit_count >= 3) {
            ds.action.launch_decay = 1;
            const int32_t step = (a & 0x8000u) ? 2160 : 3424;
            // One step for each down hit from the third on. With a count of 4 and a step of 3424,
            // an angle of 8192 drops to 4768 and then to 1344.
            for (int32_t i = 0; i < ds.action.down_hit_count - 2; ++i) angle = std::max(angle - step, floor);
        }
        for (int32_t i = 0; i < ds.mot.hit_history.repeat; ++i) {
            angle = std::max(angle - 3584, floor);
            ds.action.launch_decay = 1;
        }
    }
    // Keeps the launch just short of straight up, which is 0x4000.
    angle = std::min(angle, 0x3e00);
    // apply_knockback takes the speed from this field, so it must be written first.
    ds.action.knock_speed = speed;
    def->apply_knockback(this, int16_t(angle));

    // Counted after choose_reaction has run, so a block that asks for an earlier juggle launch
    // does not see the current one.
    if (head && (head->flags[3] & 0x100u)) ds.action.hit.juggle_launch_count++;
    // Also recorded after the choice, so a motion does not count as repeated on its first hit. The
    // list stops growing at 32 entries.
    if (head && (head->flags[3] & 0x80u) && ds.action.hit_motion_list.size() < 32)
        ds.action.hit_motion_list.push_back(motion);
    stun_and_launch_request(this, def, m, false);
}

void RobImpl::wall_slam_reaction(int32_t k, const float* point, int16_t angle, bool near_low_wall, bool wall_broke)
{
    RobState& s = state;
    // Mirrors the side directions: 1 and 3 change places while 0 and 2 stay. The mask below keeps
    // k in 0 to 3, as each set of motions has four directions.
    if ((k & 1) && (s.mot.motion_state_bits & 0x04)) k ^= 2;
    k &= 3;
    if (!mflag(s, 6) && !mflag(s, 10) && !rob_hit::knocked_out(s)) {
        const int32_t mode = s.head.attack.wall_reaction_mode;
        // Modes 1 and 2 fix the strength; otherwise it takes more than 20 damage, at once or in
        // total, or a side slam after a hit with flag bit 25 or 20. Light slams use actions 304 to
        // 307, heavy ones 308 to 311.
        bool heavy;
        if (mode == 1)
            heavy = false;
        else if (mode == 2)
            heavy = true;
        else
            heavy = s.action.damage > 20 || s.action.damage_total > 20 ||
                    ((k == 1 || k == 3) && (bit_of(s.action.received_flags, 25) || bit_of(s.action.received_flags, 20)));
        const int32_t m = get_motion_for_action((heavy ? 308 : 304) + k);
        RobRequest request;
        RobRequest::init(&request, 3);
        request.flags = 1u;
        post_request(3, m, &request, 0);
        s.action.stun_frames = 0.0f;
        // The stun was just cleared, so the length of the motion plus one frame sets the hit time,
        // and both fighters get the same one.
        const float t = rob_hit::reaction_end_frame(this, m, 0.0f) + 1.0f;
        s.action.hit_time = t;
        if (opponent) opponent->state.action.hit_time = t;
        std::memset(s.action.hit_velocity, 0, sizeof s.action.hit_velocity);
    } else {
        bool face = false;
        bool move = false;
        int32_t base;
        const float height = s.place.base_position[1];
        const bool window = (s.flags1 & 0x80) ||
                            (s.head.attack.wall_window_end > 0.0f && s.head.attack.wall_window_end > s.mot.motion_frame);
        // The first case that fits wins. The bases lie 8 apart because k adds up to 3 and flag 22
        // adds 4: base 352 with k 3 and the flag gives action 359.
        if (wall_broke) {
            base = 352;
            move = true;
        } else if (window && s.action.down_hit_count == 0 && 1.5f * get_speed_value_a() > height &&
                   s.head.posture_kind != 128 && (s.action.damage >= 25 || (s.flags2 & 0x02)) && !(s.flags2 & 0x04) &&
                   !near_low_wall) {
            base = 344;
            face = move = true;
        } else if (((s.flags1 & 0x80) || s.action.down_hit_count == 0) && height > 2.0f) {
            base = 328;
        } else if (s.action.damage_aux >= 21 && !near_low_wall) {
            base = 320;
            face = move = true;
        } else {
            base = 312;
        }
        RobRequest request;
        RobRequest::init(&request, 8);
        request.flags = 4u;
        post_request(8, get_motion_for_action(base + k + (mflag(s, 22) ? 4 : 0)), &request, 0);
        // A broken wall lets the fighter carry on with 70 percent of the current velocity;
        // otherwise the slam stops it.
        for (int i = 0; i < 3; ++i) s.action.hit_velocity[i] = wall_broke ? s.place.velocity[i] * 0.7f : 0.0f;
        if (face) {
            s.place.facing = angle;
            set_mflag(s, 8, false);
        }
        if (move && point) {
            for (int i = 0; i < 3; ++i) {
                // Both positions move by the same offset, so the base lands on the point and the
                // distance between the two is kept.
                const float d = point[i] - s.place.base_position[i];
                s.place.base_position[i] += d;
                s.place.position[i] += d;
            }
        }
    }
    // Clears bit 3, which the juggle and stagger hits set, and sets bit 6; hold_fall_out clears
    // both.
    s.flags1 = uint8_t((s.flags1 & ~0x08) | 0x40);
    s.frame.rise_timer = 90.0f;
    rob_hit::ctrl_event(this, 0);
    s.action.wall_mark = 1;
}

// The two sides differ only in the test for standing up and in the held side's request 9.
void RobImpl::fall_from_hold_holder() { rob_hit::hold_fall_out(this, false); }
void RobImpl::fall_from_hold_held() { rob_hit::hold_fall_out(this, true); }
