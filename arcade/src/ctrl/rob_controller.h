// The controller of one player: the request it leaves for the fighter, its work slots, and the
// decision and action steps that run its scripts every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/ctrl/rob_ctrl_status.h"

class RobImpl;
class RobInputMap;
class MonoStmGroup;
struct MhdComd;
struct RobInputRecord;
class RobController;

// The request the controller leaves for its fighter; it lives for one script step.
struct RobCtrlRequest {
    void init();
    void set_owner(RobController* controller) { owner = controller; }
    void clear();
    // Kind and the six values when pending, else seven zeros.
    void read(int32_t* out) const;
    void post();

    void post_move(int32_t x, int32_t y);
    void post_kind2(int32_t x);
    void post_kind4(int32_t x, int32_t y, int32_t z);
    void post_kind5(int32_t x);
    void post_throw(int32_t p, int32_t q, int32_t r, int32_t s, int32_t t, int32_t u);
    void post_kind8(int32_t x, int32_t y, int32_t z);
    void post_reaction(int32_t x, int32_t y, int32_t z);
    void post_kind10(int32_t x, int32_t y);
    void post_kind11();
    void post_kind12(int32_t x, int32_t y);
    void post_kind13(int32_t x, int32_t y);
    void post_kind14(int32_t x, int32_t y);
    void post_kind15(int32_t x);
    void post_kind16(int32_t x, int32_t y);
    void post_kind17(int32_t x, int32_t y);
    void post_kind18(int32_t x, int32_t y);
    void post_kind19(int32_t x, int32_t y, int32_t z, int32_t w);
    void post_kind21(int32_t x, int32_t y);
    void post_generic(int32_t k, int32_t x, int32_t y, int32_t z);
    // The posting commands' request types; unknown types post nothing.
    void post_by_type(int32_t t, int32_t x, int32_t y, int32_t z, int32_t w);
    // Sets the kind and the first two values and posts.
    void post_values(int32_t k, int32_t x, int32_t y);

    RobController* owner = nullptr;
    int32_t pending = 0;
    int32_t kind = 0;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// A jump request held back until the controller fires it.
struct CtrlCancelSlot {
    void clear();
    void arm(RobController* controller, int32_t motion_id, int32_t b_value, int32_t c_value, int32_t d_value);
    uint8_t is_armed() const { return uint8_t(state); }
    void fire(RobController* controller);

    int32_t state = 0;
    int32_t motion = -1;
    int32_t b = 0, c = 0, d = 0;
};

// A timed window of follow-up bits or a follow-up script.
struct CtrlFollowSlot {
    void clear_all();
    void reset(RobController* controller, bool keep);
    void drop_if_not_started();
    bool arm(int32_t n, int32_t slot_kind, int32_t slot_flags, float slot_time, int32_t slot_value);
    bool arm_bits(int32_t n, int32_t slot_flags, float slot_time, int32_t slot_value);
    bool arm_script(int32_t script_entry, int32_t slot_flags, float slot_time, int32_t slot_value);
    void on_motion_start();
    void trigger(int32_t mask);
    int32_t get_bit(int32_t n) const;
    bool is_running_marked() const { return state == 4 && (uint32_t(flags) & 0x80000000u) != 0; }
    void step(RobController* controller);

    int32_t state = 0;
    int32_t kind = 0;
    int32_t flags = 0;
    int32_t value = 0;
    float time = 0.0f;
    uint32_t bits = 0;
    int32_t entry = -1;
    int32_t machine = -1;
};

// The command records of the current motion header among which the controller chooses.
struct CtrlNodeList {
    int32_t choice = -1;
    int32_t owner = -1;
    std::vector<const MhdComd*> commands;
    RobController* previous_copy = nullptr;
};

// Clears the list; with `offsets` (self-relative offsets ended by 0) lists their records.
void set_node_list(CtrlNodeList& list, int32_t owner, const Unaligned<int32_t>* offsets);
// Drops the records whose flags have bit 0 set.
void drop_marked_nodes(CtrlNodeList& list);

class RobController {
public:
    // Builds this frame's input word, appends its record to the ring and hands it on.
    void build_input();

    // The decision step: false means no action this frame.
    bool decide();
    // The action step.
    void act();

    // Script runs: true when the run's last command result was not 0.
    bool run_script(int32_t reason);
    bool run_script_hold();
    bool run_script_kind(int32_t reason);
    void mark_by_result(int32_t result);
    void drop_idle();

    using ScanCallback = bool (RobController::*)(const RobInputRecord& record);
    bool scan_inputs(ScanCallback callback, bool fallback);
    bool scan_guard(const RobInputRecord& record);
    bool scan_attack(const RobInputRecord& record);
    bool scan_attack_b(const RobInputRecord& record);
    void idle_move();

    bool wait_step();
    bool guard_press_step();
    bool guard_hold_step();
    // The idle handler of `kind`; false when the kind has none.
    bool run_idle(int32_t kind);
    void reaction_input();
    void recovery_input();
    void stance_input();

    // Motion-command matching.
    bool command_step();
    bool scan_commands(bool from_mark, bool all_in);
    bool match_command(int32_t owner, const MhdComd& command);
    bool in_window(const MhdComd& command);
    bool condition_holds(int32_t row);
    void drop_node_list();

    int32_t control_mode = 1;
    int32_t flags = 0;
    int32_t idle_kind = 0;
    RobInputMap* input_map = nullptr;
    RobCtrlStatus self_status{};
    RobCtrlStatus opp_status{};
    uint8_t chgov_flags[4] = {};
    CtrlCancelSlot cancel_slot;
    int16_t nuke_base = 0;
    int16_t nuke_count = 0;
    int16_t nuke_max = 0;
    int32_t ctrl_flags = 0;
    CtrlFollowSlot follow_slot;
    CtrlNodeList node_list;
    MonoStmGroup* stm = nullptr;
    RobCtrlRequest request;
    uint8_t player = 255;
    RobImpl* rob = nullptr;

private:
    int32_t finish_run(int32_t result);
};

// Restarts the main machine, empties the cancel and follow-up slots and stops every machine.
void restart_controller(RobController* controller);

// Word n of the fighter record that `pair_a` of a status points to; 0 without a record.
int32_t ctrl_pair_word(const RobCtrlStatus& status, int32_t n);
