// The waiting screen "WAIT_SCREEN" shown between screens while data load: a plain loading
// picture (mode 1), the one-player loading picture with the player's character and the coming
// stage's caption (mode 2), and the versus loading picture with both characters (mode 4).
#pragma once

#include <cstdint>

#include "port/task.h"

class TaskWaitScreen : public Task {
public:
    struct Anchor {
        uint8_t found = 0;
        float x = 0.0f;
        float y = 0.0f;
        int32_t mode = 9;
        float opacity = 0.0f;
    };
    // A character's loading art: sprite set, layout set and scene.
    struct Assets {
        int32_t sprite_set;
        int32_t layout_set;
        int32_t scene;
    };

    bool init() override { return true; }
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    void set_mode(int32_t new_mode);

    int32_t state = 2;
    uint32_t slots[19] = {};
    int32_t mode = 0;
    int32_t chara[2] = {21, 21};
    int32_t stage_kind = 0;
    int32_t front_side = 0;
    uint8_t restart = 0;
    const Assets* assets[2] = {nullptr, nullptr};
    Anchor info_anchor[4];
    Anchor plate_anchor[2][2];
    int32_t shown_costume[2] = {-1, -1};
    char plate_text[2][63] = {};
    uint8_t music = 0;
    uint8_t variant_b = 0;
    uint8_t variant_c = 0;
    uint8_t variant_a = 0;
    uint8_t variant_d = 0;
    uint8_t variant_done = 0;

private:
    void play(int32_t slot, int32_t scene, const char* layer, int32_t priority, uint32_t flags,
              const char* start_marker = nullptr, const char* end_marker = nullptr, float x = 0.0f,
              float y = 0.0f);
    void free_slot(int32_t slot);
    void free_slots(int32_t from, int32_t to);
    void release_assets();
    void leave_mode();
    void one_player_layers();
    void versus_layers();
    void matching_plates();
    void read_anchors();
    // The costume icon of a side: played again when the side's costume in the match changed.
    void costume_icon(int32_t side);
};

// The resident task; null before the start-up list made it.
TaskWaitScreen* get_wait_screen();
// Starts the resident task (start-up).
void start_wait_screen_task();
void open_wait_screen();
void close_wait_screen();
// True while the opened mode restarts, loads or plays its opening layers.
bool wait_screen_busy();
// The first platform variant flag of the shown mode.
bool wait_screen_matching_value();

// The one-player loading screen (the player's character and the caption: 1 next stage, 2 final
// stage, 3 bonus stage, 4 special stage, 0 none).
void open_wait_screen_single(int32_t chara, int32_t stage_kind);
// The versus loading screen; the front side's character is drawn last.
void open_wait_screen_vs(int32_t chara0, int32_t chara1, int32_t front_side);
// The same (the stage kind and the other value are not used).
void open_wait_screen_vs2(int32_t chara0, int32_t chara1, int32_t stage_kind, int32_t unused, int32_t front_side);
