// The versus task "GAME_VS" with its phase display tasks and its authored-scene tasks, and
// the narrow seam through which the match reaches its fighters, their items and the sound.
#pragma once

#include <cstdint>

#include "port/task.h"

class PlayerRecord;
class VersusState;
class RobManagement;
struct Auth3dItem;
struct TalkItem;
struct RobStartPos;

// What the match drives outside itself: the two fighters, their equipment, the item table's
// entries of their characters with the scenes their names give, and the sound ports. The default forwards to the
// fighter manager, the item table and the sound layer; tests put a scripted one in its place.
class VsWorld {
public:
    virtual ~VsWorld() = default;

    virtual bool fighters_running();
    virtual int32_t entry(int32_t chara, const RobStartPos& entry, int32_t costume);
    virtual void set_match_option(int32_t side, int32_t option);
    // simple: an NPC or equipment record (equip record in place of the name plate).
    virtual void equip(int32_t side, const int32_t* items, const PlayerRecord* record, bool simple);
    virtual void set_active(int32_t side, bool active);
    virtual void place_both(const RobStartPos& entry0, const RobStartPos& entry1);
    virtual void place(int32_t side, const RobStartPos& entry);
    virtual void round_start(int32_t kind0, int32_t kind1, int16_t vitality0, int16_t vitality1);
    virtual void set_control_mode(int32_t mode);
    virtual void set_cpu_mode();
    virtual bool is_free(int32_t side);
    virtual bool is_down(int32_t side);
    virtual int16_t vitality(int32_t side);
    // The fighter's root position (three floats); null without a fighter.
    virtual const float* root_position(int32_t side);
    virtual void damage_lock_all();
    // Bit 0 of the fighter's flags2: it lost the judged round.
    virtual void mark_round_lost(int32_t side);
    virtual void close();
    virtual int32_t fighter_count();
    virtual int32_t chara(int32_t side);
    virtual bool has_item(int32_t side, int32_t item);
    virtual const Auth3dItem* chara_items(int32_t chara, int32_t* count);
    virtual const TalkItem* chara_voices(int32_t chara, int32_t* count);
    // The authored-scene uid of an item's scene name; -1 when unknown.
    virtual int32_t scene_uid(const char* name);
    // Hands a side's worn item to a loaded scene (its item parts showing one of the item's
    // objects hidden, its objects and texture replacements given to the scene); false when the
    // side's fighter has no display model. Shows the side's item parts again once it has ended.
    virtual bool hand_item_to_scene(int32_t side, int32_t item, int32_t scene);
    virtual void show_item_parts(int32_t side);

    // What the replay trace keeps of the fighters: whether a side's fighter exists, its drink
    // points and match option, and the match clock.
    virtual bool fighter_exists(int32_t side);
    virtual int32_t drink_point(int32_t side);
    virtual void set_drink_point(int32_t side, int32_t points);
    virtual int32_t match_option(int32_t side);
    virtual int32_t match_clock();
    virtual void set_match_clock(int32_t counter);

    virtual void play_stream(int32_t port, const char* file);
    virtual void play_cue(const char* cue);
    virtual bool port_playing(int32_t port);
};

// The world in use; never null.
VsWorld* vs_world();
// Null puts the default back.
void set_vs_world(VsWorld* world);

// Scene kinds of the authored scenes of a match.
enum AuthSceneKind : int32_t {
    AUTH_WINNER = 0,
    AUTH_LOSER = 1,
    AUTH_LEAVE = 2,
    AUTH_GAME_OVER = 3,
    AUTH_ENTRY = 4,
    AUTH_STAGE = 5,
};

// One authored scene of the match, "GAME_VS_AUTH3D" while it runs.
class TaskGameVsAuth3D : public Task {
public:
    TaskGameVsAuth3D();
    bool init() override;
    bool ctrl() override;
    bool dest() override;

    // True exactly once: on the first call while the scene plays.
    bool is_play_started();
    // Phase 4 or the task is not running.
    bool is_done();

    int32_t phase = 0;  // 0 idle, 1 start, 2 loading, 3 playing, 4 done
    int32_t side = -1;
    int32_t kind = 0;
    uint8_t keep_disabled = 0;
    uint8_t play_started = 0;
    uint8_t item_handed = 0;  // the side's item parts wait to be shown again at the end
    int32_t uid = -1;
    int32_t handle = -1;
    int32_t item = 0;
    float last_frame = -1.0f;
    int32_t stage = 0;
};

// Chooses a character scene and starts the task; false (nothing started) when none is found.
bool auth_scene_start(TaskGameVsAuth3D* task, int32_t side, int32_t kind, int32_t stage, int32_t variant);
// Chooses a stage introduction and starts the task (side -1, kind 5); false when none.
bool auth_stage_scene_start(TaskGameVsAuth3D* task, int32_t stage, int32_t variant);
// Match preparation: the stage introduction and both entry scenes chosen and recorded.
void auth_preselect(int32_t stage);
// The recorded variant of a kind (0 and 1 share one entry; 4 by side; 5 the stage); 255 else.
int32_t auth_selection_variant(int32_t kind, int32_t side);
float auth_selection_value(int32_t kind, int32_t side);
int32_t auth_selection_uid(int32_t kind, int32_t side);
bool auth_selection_is_item_scene(int32_t kind, int32_t side);
// The win jingle file of the side's character when the recorded scene is an "ITM_06" scene.
const char* auth_selection_jingle(int32_t kind, int32_t side);
// The character scene choice: the uid (-1 none), with its variant and item.
int32_t auth_choose_chara_scene(int32_t side, int32_t kind, int32_t variant, bool by_buttons, int32_t stage,
                                int32_t* out_variant, int32_t* out_item);
// The stage introduction choice: the uid (-1 none), with its variant.
int32_t auth_choose_stage_scene(int32_t stage, int32_t variant, int32_t* out_variant);

// The round number with the ready and go calls ("DISP_ROUND_NO").
class TaskGameVsRoundNo : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp2() override;

    int32_t phase = 0;
    uint32_t objects[2] = {0, 0};
    char layer[16] = {};
    char cue[32] = {};
    int32_t caption_timer = 0;
    int32_t ready_timer = 0;
};

// The judge call of a round ("DISP_JUDGE").
class TaskGameVsJudge : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp2() override;

    uint32_t object = 0;
    int32_t timer = 0;
    char cue[32] = {};
};

// The layer and the call of a round's result kind.
void judge_call_for_result(int32_t result_kind, const char** layer, const char** cue);

// The replay caption ("DISP_REPLAY").
class TaskGameVsReplay : public Task {
public:
    bool init() override;
    bool dest() override;

    uint32_t object = 0;
};

// The winner caption ("DISP_WINNER").
class TaskGameVsWinner : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp2() override;
    // Frees the caption and the reserved objects.
    void free_objects();

    int32_t winner = 2;
    int32_t shown = 2;
    int32_t wait = 0;  // display frames
    uint32_t caption = 0;
    uint32_t second = 0;
    uint32_t reserved[7] = {};
    uint8_t online_hold = 0;
    int32_t online_hold_timer = 0;
    uint8_t long_wait = 0;
    TaskGameVsAuth3D* scene = nullptr;
    int32_t phase = 0;
};

// The game-over display ("DISP_GAME_OVER").
class TaskGameOver : public Task {
public:
    bool init() override;
    bool dest() override;
    void disp2() override;

    uint32_t object = 0;
    int32_t variant = -1;
    int32_t timer = 0;
};

// The newcomer display ("DISP_JOIN").
class TaskGameJoin : public Task {
public:
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp2() override;

    int32_t timer = 0;
    uint32_t object = 0;
};

class TaskGameContinue;

// The match sequencer.
class TaskGameVs : public Task {
public:
    TaskGameVs();
    ~TaskGameVs() override;
    bool init() override;
    bool ctrl() override;
    bool dest() override;
    void disp() override;

    TaskGameVsRoundNo round_no;
    TaskGameVsJudge judge_task;
    TaskGameVsReplay replay;
    TaskGameVsWinner winner;
    TaskGameContinue* continue_disp;
    TaskGameOver game_over;
    TaskGameJoin join;
    TaskGameVsAuth3D entry_scene[2];
    TaskGameVsAuth3D winner_scene;
    TaskGameVsAuth3D game_over_scene;
    TaskGameVsAuth3D leave_scene;
    TaskGameVsAuth3D stage_scene;
    VersusState* versus = nullptr;
    int32_t wait = 0;
    uint8_t decided = 0;
    int32_t state = 0;
    int32_t prep_step = 0;
    RobManagement* robs = nullptr;
    uint8_t finished = 0;
    int32_t first_entry = 2;
    int32_t second_entry = 2;
    uint32_t layouts[5] = {};
    uint8_t skip_lock = 0;
    uint8_t intro_skipped = 0;
    uint8_t stage_requested = 0;
    int32_t winner_step = 0;
    int32_t skip_lock_timer = 0;
    int32_t join_request = 0;
    uint8_t side_parity = 0;
    uint32_t hold_counters[2] = {0, 0};
    uint8_t result_applied = 0;
    int32_t win_pose = 0;

    // Frame-time statistics of the fight.
    struct FrameStats {
        uint64_t ctrl_total;
        uint64_t disp_total;
        int32_t frames;
        int32_t slow_frames;
        uint32_t max_frame;
        uint64_t max_sum;
        uint64_t max_ctrl;
        uint64_t max_disp;
    } stats = {};

    // The skip rule of the stage and entry scenes.
    bool check_intro_skip();
    void start_round();
    void judge();
    void show_winner();
    void check_join_request();
    void start_join();

private:
    void prepare();
    void exclusion_test();
    bool step_state();
    void free_layouts();
    void print_stats();
};

// The one sequencer; null before create_game_vs and after destroy_game_vs.
TaskGameVs* get_game_vs();
void create_game_vs();
void destroy_game_vs();
void game_vs_set_side_parity(uint8_t parity);
uint8_t game_vs_get_side_parity();
int32_t game_vs_get_win_pose();
void game_vs_close_join();
bool game_vs_is_held();
bool game_vs_is_fighting();
bool game_vs_is_replaying();
bool game_vs_is_in_round();
bool game_vs_allows_effects();
bool game_vs_is_alive();
bool game_vs_is_running();
bool game_vs_is_join_running();
bool game_vs_is_winner_done();

// The win jingle file of a win: special kind 3 the plain jingle, else the scene's jingle, else
// by the win streak.
const char* winner_jingle_name(int32_t special_kind, const char* scene_jingle, int32_t win_streak);

// A fighter's start record of the match: the kind and active flag, vitality 221, the rest 0.
RobStartPos game_vs_start_record(int32_t kind, uint8_t active);

// The winner phase and the states after it (15 to 26); false.
bool step_end_state(TaskGameVs* task);
