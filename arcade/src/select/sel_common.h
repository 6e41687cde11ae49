// The shared layer of the select screens "SEL_COMMON": the background, title and light layers on
// numbered slots, the per-side name, style, cursor and costume plates, and the select time with
// its seconds and hundredths.
#pragma once

#include <cstdint>

#include "port/task.h"

struct AetObjParam;

constexpr int32_t kSelCommonSlots = 25;
constexpr int32_t kSelSideSlots = 11;
// Layer flags of the 2D layout player.
constexpr uint32_t kSelLoop = 0x10000;
constexpr uint32_t kSelHold = 0x20000;

class TaskSelCommon : public Task {
public:
    TaskSelCommon();
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}
    // The countdown.
    void disp2() override;

    void play_layer(int32_t slot, int32_t scene, const char* layer, const float* position, int32_t priority,
                    uint32_t flags, const char* start_marker, const char* end_marker);
    void stop_layer(int32_t slot);
    // The slot is empty or its object has reached its end; a wait on art whose end never comes
    // is over at once.
    bool layer_done(int32_t slot) const;
    // The slot is empty or its object has stopped on its own end, for what follows the object
    // where nothing waits: art whose end never comes never has.
    bool layer_ended(int32_t slot) const;
    float layer_frame(int32_t slot) const;
    void play_side_layer(int32_t side, int32_t slot, int32_t scene, const char* layer, const float* position,
                         int32_t priority, uint32_t flags, const char* start_marker, const char* end_marker);
    void set_side_layer(int32_t side, int32_t slot, const AetObjParam* request);
    void stop_side_layer(int32_t side, int32_t slot);
    bool side_layer_done(int32_t side, int32_t slot) const;
    void set_shown_chara(int32_t side, int32_t chara);
    // Sets the time in frames and has its digits drawn again.
    void set_time(int32_t frames);
    int32_t get_time() const { return time; }
    void set_two_players(bool flag) { two_players = flag ? 1 : 0; }
    void request_close() { state = 3; }

    // The seconds and hundredths the time shows.
    void time_digits(int32_t* seconds, int32_t* hundredths) const;

    int32_t state = 0;
    uint32_t slots[kSelCommonSlots] = {};
    uint32_t side_slots[2][kSelSideSlots] = {};
    int32_t time = 0;
    int32_t shown_seconds = 0;
    int32_t shown_hundredths = 0;
    uint8_t time_hold = 1;
    uint8_t time_shown = 0;
    uint8_t two_players = 0;
    uint8_t two_players_last = 0;
    int32_t shown_chara[2][2] = {{21, 21}, {21, 21}};  // per side: current, previous

private:
    void reset();
    void update_plates(int32_t side);
    void draw_time();
    uint32_t* slot_of(int32_t slot);
    uint32_t* side_slot_of(int32_t side, int32_t slot);
};

// A 2D-layout object of the layer (null: the whole scene) between the markers, at the position
// (null: none) given in the screen mode; its id, 0 when it could not be made.
uint32_t sel_create_object(int32_t scene, const char* layer, const float* position, int32_t position_mode,
                           int32_t priority, uint32_t flags, const char* start_marker, const char* end_marker);

// The singleton; null before the start-up list made it.
TaskSelCommon* get_sel_common();
// The character's segment code of the select layouts ("tor" .. "vxl", "rnd" for 19); null for
// an id without one.
const char* sel_chara_code(int32_t chara);
// The home-console presentation that counts the select time down (not its second variant).
bool sel_time_counts_down();
// A wide screen mode is in use.
bool sel_wide_screen();
