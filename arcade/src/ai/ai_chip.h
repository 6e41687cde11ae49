// Behaviour chips: small rules a player's computer fighter carries that change the damage of a
// hit or a damage addition by a percentage, and the chip set each brain embeds.
#pragma once

#include <cstdint>
#include <string>

class RobDetail;

struct AI_Chip {
    std::string name;
    int32_t state = 0;   // state condition 0 to 5
    int32_t action = 0;  // action condition 0 to 4
    int32_t range = 0;   // range condition 0 to 8
    int32_t effect = 0;  // 0 attack, 1 defence, 2 copy, 3 support
    int16_t effect_param = 0;
    int32_t bonus_state[2] = {};
    int16_t bonus_param[2] = {};

    // All numbers 0; the name stays.
    void clear();
};

struct AiChipSet {
    AiChipSet();

    const AI_Chip* table_ref[3];
    AI_Chip own_slots[3];
    AI_Chip active[6];
    const RobDetail* fighter;
    AiChipSet* opponent;
    uint32_t event_hit_flags;
    int16_t event_hit_count;
    int16_t vitality;
    uint8_t active_flag;
    uint8_t cached;
    uint8_t latch;
    uint8_t event_kind;
    int32_t cached_result;

    void bind(const RobDetail* own_fighter, AiChipSet* opponent_set);
    void clear();
    void set_chip(int32_t slot, int32_t chip_id);
    void refresh();
    int32_t eval(uint32_t hit_flags, int32_t hit_count, int32_t event_kind);
    int32_t eval_slot(int32_t index);

private:
    int32_t slot_value(const AI_Chip& chip);
    bool state_holds(int32_t state) const;
    bool action_holds(int32_t action);
    bool range_holds(int32_t range) const;
};

void ai_chip_fight_start(AiChipSet* a, AiChipSet* b);
