// The fighter values the training dummy reads, named as the dummy reads them.
#pragma once

#include <cstdint>
#include <cstring>

#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/rob/rob_impl.h"

// Bit n of the motion flag words.
inline bool trn_mflag(const RobDetail& d, int32_t n) { return (d.get_motion_flags()[n / 32] >> (n % 32)) & 1u; }
// The state head: its kind byte (the action's step), its number (the action state) and its flag
// word (the action's request flags).
inline int32_t trn_head_kind(const RobDetail& d) { return int8_t(d.get_state_head()[0]); }
inline int32_t trn_head_number(const RobDetail& d) { return d.get_state()->action.slots[0].kind; }
inline uint32_t trn_head_flags(const RobDetail& d) { return d.get_state()->action.slots[0].request.flags; }
// The motion side bit: the running motion is played mirrored.
inline int32_t trn_motion_side(const RobDetail& d) { return (*d.get_side_flags() >> 3) & 1; }
// The motion-header work's words: the attack-type word is the attack block's flags, the timing
// word the attack block's word, the hold word block 66's word.
inline uint32_t trn_attack_type_word(const RobDetail& d) { return uint32_t(d.get_mhd_work()->attack_flags); }
inline uint32_t trn_timing_word(const RobDetail& d) { return uint32_t(d.get_mhd_work()->attack_word); }
inline uint32_t trn_hold_word(const RobDetail& d) { return d.get_mhd_work()->b66_word; }
