// The fighter manager: the two fighters, the slots players are entered into, the versus chain
// "ROB_TASK_VS" with its thirteen per-frame tasks, the single displays "ROB_TASK_SINGLE", the
// match clock "ROB_VS_TIME", round-start placement and the per-player interface.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/rob/rob_impl.h"
#include "port/task.h"

class PlayerRecord;

// Base of every chain task: the fighters it works on.
class RobImplTask : public Task {
public:
    bool init() override { return true; }
    bool ctrl() override { return false; }
    bool dest() override { return true; }
    void disp() override {}

    // The task's list becomes a copy of the given list's entries, in order (null ones kept).
    void set_robs(const std::vector<RobImpl*>& list) { robs = list; }

    std::vector<RobImpl*> robs;
};

class TaskRobAI : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};
class TaskRobPrepareControl : public RobImplTask {
public:
    bool ctrl() override;
    bool dest() override;
};
class TaskRobPrepareAction : public RobImplTask {
public:
    bool ctrl() override;
    bool dest() override;
};
class TaskRobBase : public RobImplTask {
public:
    bool ctrl() override;
    bool dest() override;
};
class TaskRobCollision : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};
class TaskRobColliAttack : public RobImplTask {
public:
    bool ctrl() override;
    bool dest() override;
};
class TaskRobInfo : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};
class TaskRobMotionModifier : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};
class TaskRobShortReplay_Rec : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};
class TaskRobShortReplay : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};
class TaskRobAILearn : public RobImplTask {
public:
    bool init() override { return true; }
    bool ctrl() override;
    bool dest() override;
    void disp() override;
};
class TaskRobDisp : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
};
class TaskRobSound : public RobImplTask {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
};

class TaskRobVersus : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t state = 0;
    RobImpl* robs[2] = {};
    RobStartPos* entries[2] = {};
    int32_t chara_ids[2] = {21, 21};
    TaskRobAI ai;
    TaskRobPrepareControl prepare_control;
    TaskRobPrepareAction prepare_action;
    TaskRobBase base;
    TaskRobCollision collision;
    TaskRobColliAttack colli_attack;
    TaskRobInfo info;
    TaskRobMotionModifier motion_modifier;
    TaskRobShortReplay_Rec short_replay_rec;
    TaskRobShortReplay short_replay;
    TaskRobAILearn ai_learn;
    TaskRobDisp disp_task;
    TaskRobSound sound;
    std::vector<RobImpl*> rob_list;

private:
    void open_chain();
};

class TaskRobSingle : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t state = 0;
    int32_t slot = 0;
    RobImpl* rob = nullptr;
    RobStartPos* entry = nullptr;
    int32_t chara_id = 21;
    TaskRobDisp disp_task;
    std::vector<RobImpl*> rob_list;
};

class RobManagementVsTime : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    int32_t counter = -1;
};

class RobManagement {
public:
    // Life and slots.
    int32_t entry_rob(int32_t chara, const RobStartPos* entry, int32_t costume);
    void close_rob_tasks();
    void close_single(int32_t slot);
    bool is_slot_used(int32_t slot) const;
    // The fighter of a side; null when the slot is free.
    RobImpl* get_rob(int32_t slot);
    bool is_single_running(int32_t slot) const;
    bool is_rob_task_running() const;
    void restart_tasks();
    void stop_tasks();
    int32_t get_fighter_count() const { return 2; }
    // The match clock in control steps; -1 while no versus chain runs.
    int32_t get_vs_time() const;

    // Per-player reads (the slot's fighter even when the slot is free).
    int32_t get_chara_id(int32_t slot) const;
    int32_t get_costume(int32_t slot) const;
    int16_t get_vitality(int32_t slot) const;
    int16_t get_combo_count(int32_t slot) const;
    int32_t get_drank_point(int32_t slot) const;
    bool is_rob_active(int32_t slot) const;
    bool get_state_flag2(int32_t slot) const;
    int32_t is_rob_free(int32_t slot) const;
    bool is_rob_busy(int32_t slot) const;
    bool get_rob_word_b(int32_t slot) const;
    RobState* get_rob_state(int32_t slot);
    const float* get_rob_root_pos(int32_t slot) const;
    const RobCharaData* get_chara_data(int32_t slot) const;
    RobDetail* get_rob_detail(int32_t slot);
    Motion* get_motion(int32_t slot);
    RobDisp* get_rob_disp(int32_t slot);
    RobItemWork* get_rob_item(int32_t slot);

    // Per-player writes.
    void set_rob_word_a(int32_t slot, int32_t value);
    void set_costume(int32_t slot, int32_t costume);
    void set_rob_option(int32_t slot, uint8_t value);
    void set_rob_active(int32_t slot, bool on);
    void set_rob_input(int32_t slot, bool bit);
    void clear_rob_script_state(int32_t slot);
    // Clears the fighter's current motion-command list (no list, owner -1).
    void on_script_event(int32_t slot);
    void request_rob_reset(int32_t slot);
    void force_motion_frame(int32_t slot, float frame);
    void request_motion(int32_t slot, int32_t value);
    void set_rob_root_offset(int32_t slot, float x, float y, float z);
    void set_rob_angle(int32_t slot, const int16_t* angle);
    // The customize screens' re-bind after an equipment change: the fighter's display takes its
    // motion's skeleton, the slot as its shadow slot and display flags 5; nothing for a free slot.
    void set_rob_item_motion(int32_t slot);
    void set_control_mode(int32_t mode);
    void set_cpu_mode();
    void reset_controllers();
    void set_damage_lock_all();
    // Re-equips the fighter from 24 item ids with a name plate built from the player record;
    // nothing for costume 14, an all-zero list or a list the equipment rules refuse.
    void equip_items(int32_t slot, const int32_t* items, const PlayerRecord* record);
    // The same with an equip record in place of the name plate.
    void equip_items_simple(int32_t slot, const int32_t* items, const void* equip);
    // The first slot in use whose fighter reports an event, with its value; -1 and 0 when none.
    int32_t find_rob_event(uint16_t* value);
    // Plays a voice or footstep of an authored scene for the fighter of a slot.
    void play_auth_voice(int32_t slot, const char* name);

    // Round-start placement.
    void set_round_start(int32_t kind0, int32_t kind1, int16_t vitality0, int16_t vitality1);
    void set_start_positions(const RobStartPos* pos0, const RobStartPos* pos1);
    void set_start_position(int32_t slot, const RobStartPos* pos);
    // Set when both fighters were placed active: the bodies push each other apart.
    bool get_body_push() const;
};

// The fighter manager; null before it is created.
RobManagement* get_rob_management();

// Sets the match clock "ROB_VS_TIME" back to 0 (the versus task, before each match).
void rob_vs_time_reset();
// Sets the match clock to a counter value (a played-back round starts at its recorded clock).
void rob_vs_time_set(int32_t counter);
