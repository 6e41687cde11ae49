// The in-match score of the score-attack rules ("GAME SCORE"): fight events become points and
// score plates on the player's side that pay into the match score as they leave, and the end
// menu of the result screen, as the game mode drives them.
#pragma once

#include <cstdint>
#include <list>

#include "port/task.h"

enum ScoreKind : int32_t {
    SCORE_KIND_COMBO = 0,
    SCORE_KIND_FIRST = 1,
    SCORE_KIND_SPECIAL = 2,
    SCORE_KIND_RINGOUT = 3,
    SCORE_KIND_TIME = 4,
    SCORE_KIND_ENERGY = 5,
    SCORE_KIND_ROUND = 6,
};

enum ScoreItemState : int32_t {
    SCORE_ITEM_QUEUED = 0,
    SCORE_ITEM_LEAVING = 1,
    SCORE_ITEM_DONE = 2,
};

// The 2D layout set and scene of the score plates.
constexpr uint32_t kGameScoreLayoutSet = 247;
constexpr int32_t kGameScoreScene = 281;
// Frames a plate waits after it was added or last changed.
constexpr int32_t kScoreItemTime = 120;

class GameScore {
public:
    struct Vec3 {
        float x, y, z;
    };

    // One award and its plate.
    struct ScoreData {
        ScoreData(int32_t kind, int32_t points, int32_t hits, int32_t serial);
        ~ScoreData();
        ScoreData(const ScoreData&) = delete;
        ScoreData& operator=(const ScoreData&) = delete;

        // Builds the plate and its digits for the scoring side.
        void build(int32_t scoring_side);
        // Places the plate and its hit digits at the point.
        void set_position(const Vec3& point);
        void free_objects();

        int32_t side = 2;
        int32_t kind;
        int32_t state = SCORE_ITEM_QUEUED;
        int32_t points;
        int32_t hits;
        int32_t serial;
        int32_t timer = kScoreItemTime;
        bool rebuild = true;
        float rise = 0.0f;
        uint32_t plate = 0;
        uint32_t units = 0;
        uint32_t tens = 0;
        Vec3 units_offset{0.0f, 0.0f, 0.0f};
        Vec3 tens_offset{0.0f, 0.0f, 0.0f};
    };

    // True when the game in progress scores: a single-player ordinary match, outside the run's
    // final stage, in a play mode that scores.
    bool is_active() const;

    // A hit credited to `side` (only one that deals damage takes the round's first attack);
    // `strike_flag` is the hit's side flag for a strike (hook 21) and -1 for the other events.
    void add_hit(int32_t side, int32_t damage, int32_t combo_hits, int32_t combo_damage, int32_t strike_flag);
    void add_item(int32_t kind, int32_t points, int32_t hits, int32_t serial);
    void award_round();
    void revoke_round();
    void on_match_start();
    void on_round_start();
    void on_round_end();
    void on_match_end();
    void on_combo_end(int32_t side);
    // The per-frame step: the plates move and the ones that left pay.
    void update();
    void update_display();
    // Pays every item and empties the list.
    void flush();
    // Drops every item unpaid.
    void clear();
    // Reads the area slots of the scoring side from the plates' scene.
    void layout_area();

    static void hook_strike_hit(void* self, void* record);
    static void hook_throw_damage(void* self, void* record);
    static void hook_wall_damage(void* self, void* record);
    static void hook_knockout(void* self, void* record);
    static void hook_combo_end(void* self, void* record);
    static void hook_command_damage(void* self, void* record);
    static void hook_replay_start(void* self, void* record);

    std::list<ScoreData> items;
    Vec3 area[6] = {};
    float scroll_offset = 0.0f;
    float scroll_distance = 0.0f;
    float scroll_step = 0.0f;
    int32_t match_kind = 5;
    int32_t scoring_side = 2;
    int32_t other_side = 0;
    bool round_over = false;
    bool first_attack_taken = false;
    int32_t combo_hits = 0;
    int32_t combo_serial = 0;
    bool combo_side = false;
    bool special_finish = false;
    int32_t round_start_score = 0;
    int32_t earlier_streak = 0;
    int32_t match_streak = 0;
};

class TaskGameScore : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override {}
};

// The static score task, started as "GAME SCORE" by the game mode.
Task* get_game_score_task();
// The holder while the task runs; null otherwise.
GameScore* get_game_score();
// Forgets the run's score before the end menu's choice is acted on.
void game_score_reset();
// A two-player match was won by the side that was not the player's: both streaks end.
void game_score_clear_streak();
// The end menu's choice (the result screen): 0 the same route again, 1 back to character select,
// 2 the end (also before the end menu was decided).
int32_t get_end_menu_choice();
void clear_end_menu_choice();

// The versus task's calls.
void game_score_match_start();
void game_score_round_start();
void game_score_round_end();
void game_score_match_end();
void game_score_flush();
