// The result screen "GAME_RESULT" of a single-player run: the result sheet (seven stage plates,
// totals, route, character, name), the name entry of a ranked run, a new best score with its
// window "UPDATE_SCORE", the upload "UPLOAD_SCORE" and the end menu "END_MENU" whose choice the
// GAME mode follows.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/score/name_entry.h"
#include "cs/menu/cs_menu.h"
#include "cs/window_information.h"
#include "port/task.h"

class GameSequence;

// The sheet's 2D layout: one object per played layer name, and the child layers of the
// evaluated compositions.
class RsltAet {
public:
    struct LayDat {
        uint32_t id = 0;
    };

    explicit RsltAet(int32_t scene_id) : scene(scene_id) {}
    virtual ~RsltAet() { clear(); }
    RsltAet(const RsltAet&) = delete;
    RsltAet& operator=(const RsltAet&) = delete;

    // Plays the layer (flags 0x10000 loop, 0x20000 hold; times -1 the layer's own); the id.
    uint32_t play(const char* layer, int32_t priority, uint32_t flags, float start, float end);
    void stop(const char* layer);
    float get_frame(const char* layer) const;
    void update_layout();
    void clear();

    int32_t scene;
    std::map<std::string, LayDat> objects;
    AetLayoutMap layout;
};

// The bonus panel (never set up by the screen: its object stays 0).
struct ResultBonus {
    int32_t clear = 0;
    int32_t score = 0;
    int32_t service = 0;
    int32_t total = 0;
    uint32_t object = 0;
    float frame = 0.0f;

    void setup(const GameSequence* game);
    void draw() const;
    void draw_value(const char* panel, const char* ones, const char* tens, const int32_t* sprites, int32_t value) const;
};

// "UPDATE_SCORE": the previous and the new best until decide.
class TaskUpdate : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    int32_t new_score = 0;
    int32_t old_score = 0;
    CsWindow window;
    uint8_t closing = 0;
};

// "END_MENU": the same route again, character select, or the end.
class TaskEndMenu : public TaskCsMenu {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    bool on_cursor_v(int32_t delta) override;
    void on_cancel(int32_t pad) override;
    void on_decide(int32_t pad) override;

    CsWindow window;
    uint8_t closing = 0;
};

// "UPLOAD_SCORE": the stored best through the platform, cancel after 600 frames, "UPLOAD NG".
class TaskUpload : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    int32_t state = 0;  // 0 uploading, 1 cancelled, 2 failure window, 3 finished
    CsWindow window;
    CsWindow guide_window;
    TaskWindowInformation information;
    int32_t timer = 0;
};

class TaskEdgResult : public Task {
public:
    TaskEdgResult();
    ~TaskEdgResult() override;

    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;
    void disp2() override;
    void reset();

    // The sheet.
    void start_layout();
    void update_entry_timer();
    void draw_sheet();
    void draw_entry_slots(const char* prefix, bool show_cursor, int32_t blend, int32_t alpha);
    void draw_number(int32_t value, int32_t digits, const std::string& prefix, const std::string& suffix,
                     const int32_t* sprites, bool zero_padding);
    void draw_time(int32_t frames, const std::string& prefix, const std::string& suffix, const int32_t* sprites);
    // The same with 8 digits and space padding; the layout's update then the sheet.
    void draw_number8(int32_t value, const std::string& prefix, const std::string& suffix, const int32_t* sprites);
    void draw_layout_and_sheet();

    int32_t state = 0;
    RsltAet* layout = nullptr;
    uint32_t timer = 0;
    uint8_t blink = 0;
    GameSequence* game = nullptr;
    int32_t side = 0;
    int32_t route = -1;
    int32_t total_score = 0;
    uint8_t use_card_name = 0;
    int32_t score_rank = 0;
    int32_t time_rank = 0;
    int32_t stage_time[7] = {};
    int32_t total_time = 0;
    uint8_t certified = 0;
    uint8_t name_entry_on = 0;
    int32_t shown_seconds = 0;
    NameEntry entry;
    ResultBonus bonus;
    TaskUpload upload;
    TaskUpdate update;
    TaskEndMenu end_menu;

private:
    void free_bonus();
};

// Stage and total digit sprites (digit d is the first id + d).
extern const int32_t kResultStageDigits[10];
extern const int32_t kResultTotalDigits[10];

// One sprite at a layer entry (nothing without the entry or for sprite 0).
void draw_digit_sprite(int32_t sprite, const LayerStatus* entry, int32_t priority, uint32_t anchor, int32_t blend);
// The character's file code in lower case; false for character 20 or without a code.
bool get_stage_plate_code(int32_t chara, std::string* out);
// Minutes, seconds and hundredths of a frame count: a negative count or 100 minutes and more
// give 99, 59, 99.
void result_clock(int32_t frames, int32_t* minutes, int32_t* seconds, int32_t* hundredths);

TaskEdgResult* get_result_screen();
void start_result_screen();
bool is_result_screen_alive();
void kill_result_screen();

// The sprite draw requests of the sheet go here when set (null: the sprite layer).
struct SprArgs;
using ResultSpriteHook = void (*)(const SprArgs& args);
void result_set_sprite_hook(ResultSpriteHook hook);
