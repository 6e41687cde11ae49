// The records of the attack hits that live in a fighter's state: the attack record of the running
// motion beyond the values the motion-header work keeps, the defender-side hit work, the hit
// history and the hit event of hook 21.
#pragma once

#include <cstddef>
#include <cstdint>

class RobImpl;
struct MhdAttackSound;

// One attack taken: its motion, group and serial.
struct HitHistoryEntry {
    int32_t motion_id = -1;
    int32_t attack_group = 0;
    int32_t attack_serial = -1;
};

// The attacks a fighter took, as a ring of 32; `repeat` counts the earlier entries of the
// attack being taken.
struct RobHitHistory {
    uint16_t count = 0;
    uint16_t repeat = 0;
    HitHistoryEntry entries[32];
};

// A hit-stop request of an attack: kind -1 none, 1, or 2 (a full stop); the attacker's values
// and, unless `same`, the defender's. The motion-header work keeps four, copied whole from the
// header's blocks, so the record has the file's layout.
struct HitStopRequest {
    int32_t kind = -1;
    int16_t attacker_stop = 0;
    int16_t attacker_delay = 0;
    int16_t attacker_blend = 0;
    uint8_t attacker_reset = 0;
    uint8_t same = 0;
    int16_t defender_stop = 0;
    int16_t defender_delay = 0;
    int16_t defender_blend = 0;
    uint8_t defender_reset = 0;
};
static_assert(sizeof(HitStopRequest) == 20);
static_assert(offsetof(HitStopRequest, attacker_stop) == 4);
static_assert(offsetof(HitStopRequest, attacker_reset) == 10);
static_assert(offsetof(HitStopRequest, same) == 11);
static_assert(offsetof(HitStopRequest, defender_stop) == 12);
static_assert(offsetof(HitStopRequest, defender_reset) == 18);

// The fight-camera request of an attack: the six words of the motion-header work's camera
// request (block 81) read as flags (bit 0 on a hit, bit 1 on a counter hit, bit 2 at once when
// the motion starts, bits 3 and 4 passed on) and five floats.
struct HitCameraRequest {
    uint32_t flags = 0;
    float values[2] = {};
    float point[3] = {};
};
static_assert(sizeof(HitCameraRequest) == 24);
static_assert(offsetof(HitCameraRequest, values) == 4);
static_assert(offsetof(HitCameraRequest, point) == 12);

// The armour of a motion, as the hits read it from the motion-header work's armour block
// (type 68).
struct RobArmor {
    uint64_t mask = 0;
    int16_t min_damage = 0;
    int16_t damage_limit = -1;  // -1 none
    int16_t percent = 100;
    int32_t mode = 0;           // 1: no armour against juggle hits
    float slow_time = 0.0f;
    float slow_speed = 0.0f;
    int32_t sound_id = 0;
};

// The attack record of the running motion that the hit code reads beside the motion-header
// work's own attack values (part, kind, damage, alternative damage, reaction type and records,
// push angle, serial, timing table, armour, hit-stop requests, own push record, sound list and
// camera request stay there); it returns to these values when a motion starts.
struct RobAttackRecord {
    uint64_t attribute = 0;
    uint64_t attack_class = 0;
    uint64_t parry_mask = 0;
    int32_t push_kind = 0;
    int32_t attack_group = 0;
    uint32_t link_word = 0;
    float down_damage_scale = 1.0f;
    int32_t drink_drain_mode = 0;
    uint8_t drink_drain = 0;
    float stagger_time = -1.0f;
    float stagger_range = -1.0f;
    int16_t down_angle_base = 0;
    int16_t air_angle_base = 0;
    int32_t wall_reaction_mode = 0;
    float wall_window_end = 0.0f;
    uint64_t follow_lock = 0;
    uint64_t throw_condition = 0;  // situations the throw may take in; cleared when tested
};

// The hit work of a fighter beyond the hit and combo words of the action work.
struct RobHitWork {
    // The two-hit link record.
    uint8_t link_bits = 0;
    uint32_t link_flags = 0;
    int32_t link_serial = 0;
    uint8_t link_node = 0;
    // The counter-hit windows: the first with its side, the second.
    float counter_window = 0.0f;
    int32_t counter_side = 0;
    float counter_window2 = 0.0f;
    float parry_block = 0.0f;
    float guard_block = 0.0f;
    float side_window = 0.0f;
    uint8_t side_flag = 0;
    float stagger_left = 0.0f;
    uint64_t armor_mask_hit = 0;
    int32_t parry_sound = -1;
    int32_t juggle_launch_count = 0;
    float step_timer = 0.0f;
    int16_t hit_short = 0;   // the short at the start of the attacker's hit work
    uint8_t screen_side = 0;
    // The throw stage: the damage the throw does, the facing and frame the fighter turns to,
    // and the point it is anchored at.
    int16_t throw_damage = 0;
    float throw_target_frame = 0.0f;
    int16_t throw_target_facing = 0;
    float anchor[3] = {};
};

// The record of one attack resolution, passed with hook event 21.
struct HitEvent {
    RobImpl* attacker = nullptr;
    RobImpl* defender = nullptr;
    int16_t damage = 0;
    int16_t combo[6] = {};
    int32_t motion_id = -1;
    int32_t kind = 0;
    float midpoint[3] = {};
    float contact_point[3] = {};
    int32_t contact_sphere = 0;
    uint8_t player = 0;
    uint8_t side_hit = 0;
    uint8_t combo_alt = 0;
    int32_t attack_kind = 0;
    float reaction_value = 0.0f;
    float turn_degrees = 0.0f;
    int32_t parry_sound = -1;
};

// The record of hook event 26, the damage of a throw as it lands (replayed as event 27).
struct ThrowDamageEvent {
    RobImpl* partner;
    int16_t values[7];  // the damage with the header's, then six values of the combo record
    uint8_t combo_alt;
    RobImpl* fighter;
    int16_t damage;
};
