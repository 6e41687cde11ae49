// The controller's status snapshot of a fighter: a compact copy of the fighter state that the
// control commands test, followed by the fixed 120-byte script view that compiled control
// scripts read with "load" and write with "store" through 32-bit field descriptors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/motion/data_reloc.h"

class RobImpl;

constexpr int32_t kCtrlViewSize = 120;

// A field descriptor: bits 0-15 width in bits, bits 16-18 a bit number, bits 19-31 a byte offset.
constexpr uint32_t ctrl_descriptor(uint32_t offset, uint32_t width, uint32_t bit = 0)
{
    return (offset << 19) | ((bit & 7u) << 16) | (width & 0xFFFFu);
}

class RobCtrlStatus {
public:
    // Fills the record from the fighter's current state and builds the view; null changes nothing.
    void refresh(const RobImpl* rob);
    // Copies the fields into the view (bytes 16-23, 25-27 and 86-87 are left as they are).
    void build_view();
    // "store" into the view: widths 8, 16 and 32 write the low byte, 16 bits or the whole value;
    // other widths, and places outside the view, write nothing.
    void write_view_value(uint32_t descriptor, int32_t value);
    // "wait_frame" and "limit_frame": a value at a byte offset from `attack_start`; a place
    // outside the record reads 0.
    float read_frame_value(uint32_t descriptor) const;

    int32_t player;
    uint8_t state_bits;
    uint8_t state_bits2;
    int32_t action_state;
    uint32_t state_flags[4];
    uint32_t state_word;
    uint8_t state_head;
    uint8_t stance;
    float stun_frames;
    uint32_t bits_a;
    uint32_t bits_b;
    uint8_t bits_any;
    uint8_t pair_a[8];
    uint8_t state_copy_a[32];
    uint8_t state_copy_b[32];
    int32_t drank;
    int32_t motion_id;
    float motion_frame;
    float motion_value;
    float motion_param;
    uint8_t flag_bits_b[2];
    uint8_t motion_bits[4];
    uint8_t head_bits[4];
    float attack_start;
    float attack_end;
    float recover_frame;
    float frame_count;
    uint8_t extra_bit;
    uint8_t extra_any;
    uint8_t extra_byte;
    const Unaligned<int32_t>* command_list;
    int32_t command_owner;
    float short_value;
    uint8_t hit_flag_bits[3];
    uint8_t hit_info_bits[5];
    float distance;
    uint8_t hit_info_pair[8];
    float hit_time;
    float move_frame;
    float wall_distance[4];
    float wall_height[4];
    uint16_t wall_angle[4];
    uint8_t motion_state_bits;
    uint32_t motion_state_word;
    float height;
    uint8_t view[kCtrlViewSize];
};
static_assert(offsetof(RobCtrlStatus, view) + kCtrlViewSize == sizeof(RobCtrlStatus));

// "load" from a view: width 1 reads the bit, widths 16 and 32 the unsigned 16-bit and the 32-bit
// value, any other width the unsigned byte; a place outside the view reads 0.
int32_t read_view_value(const uint8_t* view, uint32_t descriptor);

// The three packing tables of the snapshot (exposed for the controller's own tests).
void pack_motion_bits(uint8_t* out, const uint32_t* words);
void pack_hit_flag_bits(uint8_t* out, uint32_t hit_flags);
void pack_hit_info_bits(uint8_t* out, const uint8_t* hit_info);
