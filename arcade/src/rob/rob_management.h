// The fighter manager and the fighter as the game mode and the versus task read them.
#pragma once

#include <cstdint>

class RobItemWork;
class PlayerRecord;

// The start record of a fighter; also the slot entry of RobManagement::entry_rob.
struct RobStartPos {
    int32_t kind = 2;  // 0 to 2 versus entry, 3 single display
    uint8_t active = 1;
    uint8_t start_option = 0;
    uint8_t clear_drank = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int16_t facing = 0;
    int16_t vitality = 221;
};

class RobImpl {
public:
    // One of the fighter's four 16-bit combat counters (0 to 3).
    int16_t get_combat_counter(int32_t index) const;

    // The side's match option, copied from the game in progress after entry.
    int32_t match_option = -1;
};

class RobManagement {
public:
    // The fighter of a side; null when the slot is free.
    RobImpl* get_rob(int32_t side);

    // Enters a player into the first free slot; the slot, or -1.
    int32_t entry_rob(int32_t chara, const RobStartPos* entry, int32_t costume);
    // Ends "ROB_TASK_VS" and "ROB_VS_TIME" and frees both slots.
    void close_rob_tasks();
    // The chain's display task (or a single display) runs.
    bool is_rob_task_running();
    // Always 2.
    int32_t get_fighter_count();
    int32_t get_chara_id(int32_t slot);
    int16_t get_vitality(int32_t slot);
    // Bit 2 of flags0: down or out of the fight.
    bool get_state_flag2(int32_t slot);
    // 1 when the fighter is neither down nor knocked out.
    int32_t is_rob_free(int32_t slot);
    RobItemWork* get_rob_item(int32_t slot);
    void set_rob_active(int32_t slot, bool active);
    void set_control_mode(int32_t mode);
    void set_cpu_mode();
    void set_damage_lock_all();
    // Re-equips the fighter from 24 item ids with a name plate built from the player record.
    void equip_items(int32_t slot, const int32_t* items, const PlayerRecord* record);
    // The same with an equip record in place of the name plate.
    void equip_items_simple(int32_t slot, const int32_t* items, const void* equip);
    // Round-start placement.
    void set_round_start(int32_t kind0, int32_t kind1, int16_t vitality0, int16_t vitality1);
    void set_start_positions(const RobStartPos* entry0, const RobStartPos* entry1);
    void set_start_position(int32_t slot, const RobStartPos* entry);
};

// The fighter manager; null before it is created.
RobManagement* get_rob_management();

// The match clock "ROB_VS_TIME": control steps since the versus chain started.
void rob_vs_time_reset();

// The short replay of the fighters (recorded ring, played back after each round).
void short_replay_start(int32_t fighters);
void short_replay_clear();
void short_replay_reset();
void short_replay_set_record();
void short_replay_set_play_plain();
// Plays back the last frames of the ring (-1: the last 240).
void short_replay_play_last(int32_t frames);
// Non-zero while the replay plays.
int32_t short_replay_get_state();

// Stops the fighters' sound ports.
void stop_rob_sounds();
