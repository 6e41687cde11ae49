// The ring of the player's recent motions that command training judges: one record per motion
// start, newest first, with what the judgement tests of it.
#pragma once

#include <cstdint>
#include <vector>

struct TrnHistBuf {
    int32_t motion = -1;
    int32_t action_state = 0;
    int32_t state_word = 0;
    int32_t vm_word = 0;
    int32_t ctrl_value = -1;
    int32_t start_stance = 0;
    int32_t origin_motion = -1;
    uint8_t event_flag = 0;
    uint8_t hit_info_bit = 0;
    int32_t hit_count = 0;
    int32_t hits = 0;
};

class TrnMotHistBase {
public:
    virtual ~TrnMotHistBase() = default;
};

class TrnMotHist : public TrnMotHistBase {
public:
    static constexpr uint16_t kSize = 32;

    TrnMotHist();
    void clear();
    void push(const TrnHistBuf& record);
    // The newest visible record (the walk starts here); null when none is visible.
    TrnHistBuf* newest();
    // The next older visible record of the walk; null at its end.
    TrnHistBuf* older();
    // Nothing stays visible; the records stay in place.
    void forget();
    // Only the records returned since the last newest() stay visible.
    void keep_read();

    uint16_t write = 0;
    uint16_t read = 0;
    uint16_t oldest = 0;
    std::vector<TrnHistBuf> records;
};

// What the player's and the partner's fighters show in one frame, as the history records it.
struct TrnHistFrame {
    bool motion_started = false;  // a motion starts in this frame
    TrnHistBuf record;            // motion, action state, state word, vm word, ctrl value, start stance
    bool hit_info_bit11 = false;  // bit 11 of the hit information word
    bool ctrl_training = false;   // the player's controller runs in mode 4
    int32_t motion_id = -1;       // the player's current motion
    int32_t partner_hits = 0;     // the partner's received-hit counter
};

// One frame of recording: a record per motion start, the newest marked by reports 18 and 19,
// the origin motion carried over, hits counted on the newest record.
void trn_mot_hist_record(TrnMotHist* history, const TrnHistFrame& frame, int32_t last_event, int32_t* origin_motion,
                         int32_t* last_hit_count);
