// The AI's combo record (`ai_cmb::ComboData`) and the per-player AI monitor store that the AI
// takes at its initialisation.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

namespace ai_cmb {

struct MotBuf {
    int32_t motion;
    uint8_t flag;
};

// Two 16-bit values; a stored combo never holds a second value of 0, which ends the stored list.
struct KeyBuf {
    uint16_t first;
    uint16_t second;
};

constexpr int32_t kComboCharaCount = 21;

class ComboData {
public:
    ComboData();
    virtual ~ComboData();
    ComboData(const ComboData&) = default;
    ComboData& operator=(const ComboData&) = default;

    // kver 1, everything else empty or 0, and 21 zero counters in each counter array.
    void reset();

    // The per-combo operations of the AI's combo store (defined with it): motions appended in
    // order, and use counts by opponent character (0 to 20) and side relation (0 normal, 1
    // mirrored), saturating at 65535.
    void add_motion(int32_t motion, uint8_t mark);
    void append_motions(const std::vector<MotBuf>& motions);
    void add_count(int32_t chara, int32_t relation, uint32_t n);
    uint16_t get_count(int32_t chara, int32_t relation) const;
    bool has_counts(int32_t relation) const;

    uint8_t kver;
    uint8_t cmbdmg;
    uint8_t cmbcnt;
    std::vector<MotBuf> motnum;
    std::list<KeyBuf> input;
    uint32_t cond;
    std::vector<uint16_t> chr_normal;
    std::vector<uint16_t> chr_mirror;
};

}  // namespace ai_cmb

// The AI's per-player monitor and steering record, kept with the combo data: the learning
// display and the debug tools watch and steer a brain through it. Its values after construction
// are its reset state.
struct AiMonitor {
    AiMonitor();
    AiMonitor(const AiMonitor&) = delete;
    AiMonitor& operator=(const AiMonitor&) = delete;

    // Steering: 1 never drive, 2 always drive, else automatic; parameter mode 1 level table, 2
    // blending, else unchanged; level -1 none.
    int32_t drive_override = 0;
    int32_t param_mode_request = 0;
    int32_t level_override = -1;
    // Blend value (0 none); the learning summary of the brain.
    int32_t blend_request = 0;
    uint32_t loaded_file = 0;
    int32_t status_code = 0;
    uint8_t escape_percent[6] = {};
    uint8_t stand_guard_percent = 0;
    uint8_t crouch_guard_percent = 0;
    uint8_t return_counter_percent = 0;
    uint8_t rising_percent = 0;
    uint8_t response_mark = 0;
    uint8_t mark_timer = 0;
    uint8_t message_countdown = 0;
    uint8_t state_bytes[4] = {};
    uint8_t view_bytes_a[3] = {};
    uint8_t habit_switch = 1;
    uint8_t learning_switch = 0xFF;
    uint8_t instruction_switch = 0;
    // The display copies of the brain's state and sub-step, the distance class and the learning
    // figures.
    int32_t shown_state = 0;
    uint8_t shown_sub_step = 0;
    int32_t distance_class = 0;
    int32_t driving_countdown = 0;
    // The learning step time (0 here), its peak and the frames the peak is held.
    int32_t learn_time = 0;
    int32_t learn_time_peak = 0;
    int32_t learn_time_hold = 0;
    uint64_t combo_key_bytes_max = 0;
    float combo_key_bytes_mean = 0.0f;
    // The views' selectors (stance, distance class, bucket, list position, combo character and
    // flag) and what they show: the viewed defence counters, the viewed attack element (index,
    // weight) and its two motion names.
    int32_t view_stance = 0;
    int32_t view_class = 0;
    int32_t view_bucket = 0;
    int32_t attack_position = 0;
    int32_t combo_chara = 0;
    int32_t combo_flag = 0;
    const uint16_t* defence_counts = nullptr;
    uint16_t attack_shown[2] = {0xFFFF, 0};
    const char* attack_names[2] = {"", ""};
    uint8_t view_bytes_b[36] = {};
    uint16_t combo_learn_word = 0;
    uint8_t combo_learn_byte = 0;
    const char* view_texts[5];
    uint8_t view_selectors_a[24] = {};
    int32_t defence_view = 0;
    // The default attack element {index 0xFFFF, weight 0} and the viewed element.
    int32_t default_attack = 0xFFFF;
    int32_t* attack_view;
    int32_t attack_selector = 0;
    const char* filled_texts[2];
    uint8_t counters[176] = {};
    // Counted defence responses by response (0 to 6) and committed attacks of the learning.
    int32_t response_counts[7] = {};
    int32_t committed_attacks = 0;
    ai_cmb::ComboData default_combo;
    ai_cmb::ComboData* combo_view;
    uint16_t combo_selector = 0;
    uint64_t combo_counts_view[2] = {};
    const char* combo_texts[3];
    int32_t move_pair_selector = 0;
    uint64_t move_pair_view = 0;
    const char* move_pair_name;
    uint64_t learned_pairs[2] = {};
    // The custom level part (the level part of the parameter record) and its switch.
    uint8_t custom_param_switch = 0;
    uint8_t custom_level[14] = {50, 50, 50, 0, 0, 33, 100, 0, 0, 0, 50, 50, 20, 0};
    // Overrides of the round's chips and personal values, -1 none.
    int32_t chip_override[3] = {-1, -1, -1};
    int16_t personal_override[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t selected_combo = 0;
    uint8_t selected_condition = 0;
    // The debug tools' selections: the AI file their load and save act on and the 31 values
    // their preset copy takes over (the override's deltas to its three-way values).
    int32_t selected_file = 0;
    int16_t preset_values[31] = {};
    uint8_t tail[62] = {};
    const char* message = "";
};

// The store is made and freed by create_combo_store and destroy_combo_store (ctrl_systems.h).
// The monitor of player 0 or 1; null for any other player or before start-up.
AiMonitor* get_combo_record(int32_t player);
