// Helpers shared by the attack-hit sources: the push row of an attack, the level bit of an
// attack kind, the controller calls and the hit words.
#pragma once

#include <cstdint>
#include <cstring>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_impl.h"

namespace rob_hit {

// The push row of a fighter's attack: row 1 is replaced by the motion's own record (the payload
// of its block 58, checked to lie inside its file when the header was loaded; it may start at
// any byte, so it is copied out) when set; a push kind outside 0 to 13 reads row 0.
inline RobReactionParams push_row(const RobState& s)
{
    const int32_t kind = s.head.attack.push_kind;
    RobReactionParams row;
    if (kind == 1 && s.mhd.b58_ptr)
        std::memcpy(&row, s.mhd.b58_ptr, sizeof(row));
    else
        row = *get_reaction_params(0, kind);
    return row;
}

// The armour of a fighter's running motion, from the fields of its armour block (type 68): the
// mask as two words (low first), minimum damage, damage limit and percent, mode, slow time, slow
// speed and sound id.
inline RobArmor armor(const RobState& s)
{
    const MhdWork& w = s.mhd;
    RobArmor a;
    a.mask = uint64_t(uint32_t(w.b68_a)) | uint64_t(uint32_t(w.b68_b)) << 32;
    a.min_damage = int16_t(w.b68_w[0]);
    a.damage_limit = int16_t(w.b68_w[1]);
    a.percent = int16_t(w.b68_w[2]);
    a.mode = w.b68_byte;
    a.slow_time = w.b68_value;
    a.slow_speed = float(w.b68_c);
    a.sound_id = w.b68_d;
    return a;
}

// The level bit of an attack kind (24 high, 25 mid, 26 low, 36 throw); kinds outside 0 to 14
// have none.
inline uint64_t level_bit(int32_t kind)
{
    static const int8_t kLevel[15] = {36, 24, 25, 26, 25, 26, 26, 24, 36, 36, 36, 36, 26, 26, 25};
    if (kind < 0 || kind > 14) return 0;
    return 1ull << kLevel[kind];
}

inline bool bit64(uint64_t word, int32_t n) { return (word >> n & 1u) != 0; }
inline bool attr(const RobState& s, int32_t n) { return bit64(s.head.attack.attribute, n); }

inline void ctrl_event(RobImpl* rob, int32_t type)
{
    if (rob->ctrl_handle) rob->ctrl_handle->on_rob_event(type);
}
inline void cmd_flag(RobImpl* rob, uint32_t flag)
{
    if (rob->ctrl_handle) rob->ctrl_handle->test_cmd_flag(flag);
}
inline uint64_t cmd_bits(const RobImpl* rob) { return rob->ctrl_handle ? rob->ctrl_handle->get_cmd_bits() : 0; }

// Both copies of the hit class and flag words.
inline void store_hit_words(RobState& s, uint32_t hit_class, uint32_t hit_flags)
{
    s.action.hit_class = s.action.last_hit_class = hit_class;
    s.action.hit_flags = s.action.last_hit_flags = hit_flags;
}

// The opponent is behind (second relative-direction byte bit 3), beside (bit 4 or 5).
inline bool from_behind(const RobState& s) { return (s.results.rel_sector & 0x08) != 0; }
inline bool from_side(const RobState& s) { return (s.results.rel_sector & 0x30) != 0; }

inline int32_t action_state(const RobState& s) { return s.action.slots[0].kind; }
inline uint32_t request_flags(const RobState& s) { return s.action.slots[0].request.flags; }
inline bool lying(const RobState& s)
{
    const int32_t k = action_state(s);
    return (k == 8 || k == 10) && (request_flags(s) & 0x04u);
}
inline bool knocked_out(const RobState& s) { return (s.results.state_bits & kRobKnockedOut) != 0; }

// The attack's damage as an int16 (the motion-header work keeps it unsigned).
inline int16_t attack_damage(const RobState& s) { return int16_t(s.mhd.damage_scaled); }
inline int16_t base_damage(const RobState& s) { return int16_t(s.mhd.damage); }
inline int16_t alt_damage(const RobState& s) { return int16_t(s.mhd.damage_alt); }

// The knock-back speed of a damage with the push row's launch scale; a negative damage gives 0.
float knock_speed_of(int32_t damage, float launch_scale);
// The last frame of a reaction motion, at least x.
float reaction_end_frame(const RobImpl* rob, int32_t motion, float x);
// Counts a non-zero damage that a held or thrown fighter takes into its combo, scales it by the
// combo's hits, applies it and gives the applied damage.
int16_t add_held_damage(RobImpl* rob, int16_t damage);
// The common fall-out of a broken hold; `held` picks the held side's rule.
void hold_fall_out(RobImpl* rob, bool held);

}  // namespace rob_hit
