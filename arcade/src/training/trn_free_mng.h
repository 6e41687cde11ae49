// The manager of free training: records takes of the dummy played with the player's own pad
// into three slots, plays a slot (or a random filled one) back through the dummy in a loop, and
// turns the pause menu's position settings into start points of the training versus.
#pragma once

#include <cstdint>
#include <memory>

#include "arcade/src/training/trn_aet.h"
#include "arcade/src/training/trn_mng.h"

class RobDetail;
class RobManagement;

class TrnFreeMng : public TrnCommonMng {
public:
    void init() override;
    bool ctrl() override;
    void dest() override;
    void disp() override {}
    void reset_position() override;

    void suspend();
    int32_t resume();
    bool start_record(int32_t slot);
    bool start_play(int32_t slot, bool random);
    void stop_record();
    void stop_play();
    bool has_take(int32_t slot) const;
    bool has_several_takes() const;
    void set_free_positions(int32_t position, bool swap);

    int32_t player_side = 2;
    int32_t partner_side = 2;
    int32_t chara = 21;
    RobManagement* rob_management = nullptr;
    RobDetail* player_detail = nullptr;
    RobDetail* partner_detail = nullptr;
    std::unique_ptr<TrnAet> layer;
    int32_t state = 0;
    int32_t record_mode = 0;
    TrnFreeRecWork takes[3];
    TrnFreeRecWork* current_take = nullptr;
    uint8_t random_play = 0;

    // The take of the next playback pass: `current_take`, or with `random_play` a filled slot
    // drawn at random (null when none is filled).
    TrnFreeRecWork* pick_take();

private:
    void reset_fields();
    void record_frame();
    bool fighters_ready() const;
};

// The start distance of a ring kind.
float trn_free_ring_distance(int32_t ring_kind);
