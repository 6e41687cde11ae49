// The fighter-state fields that the motion-header blocks and frame commands read and write,
// under the names the header code uses, and the small helpers both share.
#pragma once

#include <cstdint>
#include <cstring>

#include "arcade/src/rob/rob_impl.h"

namespace mhd {

constexpr float kLiftScale = 0.0029944447f;
constexpr float kPi = 3.14159265358979323846f;

inline uint8_t& side_flags(RobState& s) { return s.mot.motion_state_bits; }
// The fighter faces the other side.
inline bool mirrored(const RobState& s) { return (s.mot.motion_state_bits & 0x08) != 0; }
inline int32_t& action_state(RobState& s) { return s.action.slots[0].kind; }
inline uint32_t& action_word(RobState& s) { return s.action.slots[0].request.flags; }
inline uint32_t& hit_word(RobState& s) { return s.action.hit_class; }
inline uint32_t& hit_flags(RobState& s) { return s.action.hit_flags; }
inline uint32_t& hit_word_prev(RobState& s) { return s.action.prev_hit_class; }
inline uint32_t& hit_flags_prev(RobState& s) { return s.action.prev_hit_flags; }
inline uint32_t& hit_attr(RobState& s) { return s.action.received_flags; }
inline uint8_t& hit_check(RobState& s) { return s.action.hit_bits; }
inline float& speed_value(RobState& s) { return s.action.knock_speed; }
inline float* velocity(RobState& s) { return s.action.hit_velocity; }
inline float* move_velocity(RobState& s) { return s.place.velocity; }
inline float& damage_accum(RobState& s) { return s.action.stun_extra; }
// The damage modifier in percent that raises a fighter's damage: its drink points.
inline int32_t damage_mod(const RobState& s) { return s.action.drank_point; }
inline float& opp_dist(RobState& s) { return s.results.opponent_distance; }
inline float front_dist(const RobState& s) { return s.shape.wall_range[0]; }
inline float back_dist(const RobState& s) { return s.shape.wall_range[2]; }
inline uint16_t facing(const RobState& s) { return uint16_t(s.place.facing); }
inline uint16_t dir_angle(const RobState& s) { return uint16_t(s.place.effective_facing); }
inline uint16_t dir_angle2(const RobState& s) { return uint16_t(s.place.body_facing); }

inline bool bit_of(const uint32_t* words, int32_t n) { return (words[n >> 5] >> (n & 31) & 1u) != 0; }
inline void set_bit_of(uint32_t* words, int32_t n, bool on)
{
    if (on)
        words[n >> 5] |= 1u << (n & 31);
    else
        words[n >> 5] &= ~(1u << (n & 31));
}

inline float angle_radians(uint16_t angle) { return float(int16_t(angle)) * kPi / 32768.0f; }

template <class T>
T read(const void* payload, size_t at)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + at, sizeof(T));
    return value;
}

// An empty mask matches every character.
inline bool chara_in_mask(uint32_t mask, int32_t chara)
{
    if (mask == 0) return true;
    return chara >= 0 && chara < 32 && (mask >> chara & 1u) != 0;
}

}  // namespace mhd
