// The score settings "./rom/game_score.txt" of the single-player score run: the characters'
// home stages, the three routes' opponents, the difficulty parameters, the scoring formula and
// the medal rewards, read once by the data boot into one object, and the queries on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/file.h"

class Properties;

// The colour a score item is shown in.
enum SCORE_COLOR : int32_t {
    SCORE_COLOR_WHITE = 0,
    SCORE_COLOR_ORANGE = 1,
    SCORE_COLOR_GREEN = 2,
};

class GameScoreSetting {
public:
    struct GameScoreChara {
        int32_t chara;  // 21 when the file's code names no character
        int32_t stage;  // -1 when the file's code names no stage
    };
    struct GameScoreRoute {
        int32_t enemy[8];
    };
    struct GameScoreDifficulty {
        int32_t param[8];
    };
    struct Damage {
        int32_t thre;
        int32_t score;
    };
    struct Color {
        int32_t thre;
        SCORE_COLOR color;
    };
    struct ScoreReward {
        int32_t medal;
        int32_t round_thre[4];  // 2, 3, 4 and 5 rounds to win
    };
    struct Formula {
        std::map<std::string, SCORE_COLOR> color_names;
        std::vector<Damage> damage;
        int32_t combo_normal_score = 0;
        int32_t combo_side_score = 0;
        std::vector<Damage> combo_damage;
        std::vector<Color> combo_color;
        int32_t first_score = 0;
        SCORE_COLOR first_color = SCORE_COLOR_WHITE;
        int32_t special_base = 0;
        int32_t special_add = 0;
        std::vector<Color> special_color;
        int32_t ringout_threshold = 0;
        int32_t ringout_score1 = 0;
        int32_t ringout_score2 = 0;
        SCORE_COLOR ringout_color = SCORE_COLOR_WHITE;
        int32_t time_rate = 0;  // frames
        int32_t time_add = 0;
        std::vector<Color> time_color;
        int32_t energy_rate = 0;
        int32_t energy_add = 0;
        int32_t energy_excellent = 0;
        std::vector<Color> energy_color;
        int32_t round_add = 0;
        int32_t round_limit = 0;
        std::vector<Color> round_color;
    };

    GameScoreSetting();
    virtual ~GameScoreSetting();
    GameScoreSetting(const GameScoreSetting&) = delete;
    GameScoreSetting& operator=(const GameScoreSetting&) = delete;

    // Starts the file's load unless one was requested; a missing file is not asked of the file
    // layer (which would stop on it): its line is printed and the settings stay unloaded.
    void request_load();
    bool is_loading() const { return file.is_busy(); }
    bool is_loaded() const { return loaded; }
    // Reads the loaded file once it is there.
    void parse_file();
    void close_file();
    // The read of parse_file over a text: true when it held "version" (then the settings are
    // loaded).
    bool parse_text(const char* data, size_t size);

    void read_chara_list(Properties& props);
    void read_route_list(Properties& props);
    void read_difficulty_list(Properties& props);
    void read_formula(Properties& props);
    void read_reward(Properties& props);
    bool read_damage_list(Properties& props, const std::string& prefix, std::vector<Damage>* out);
    bool read_color_list(Properties& props, const std::string& prefix, std::vector<Color>* out);
    bool read_color(Properties& props, const std::string& prefix, SCORE_COLOR* out);

    // The queries; each answers its fallback while the settings are not loaded.
    int32_t get_damage_score(int32_t damage) const;
    int32_t get_combo_score(int32_t hits, int32_t damage, bool side) const;
    int32_t get_combo_damage_score(int32_t damage) const;
    int32_t get_combo_hit_score(bool side) const;
    SCORE_COLOR get_combo_color(int32_t value) const;
    int32_t get_first_score() const;
    SCORE_COLOR get_first_color() const;
    int32_t get_special_score(int32_t count) const;
    SCORE_COLOR get_special_color(int32_t value) const;
    int32_t get_ringout_score(int32_t value) const;
    SCORE_COLOR get_ringout_color() const;
    int32_t get_time_score(int32_t frames) const;
    SCORE_COLOR get_time_color(int32_t value) const;
    int32_t get_energy_score(int32_t vitality, bool excellent) const;
    SCORE_COLOR get_energy_color(int32_t value) const;
    int32_t get_round_score(int32_t rounds) const;
    SCORE_COLOR get_round_color(int32_t value) const;
    int32_t get_route_enemy_chara(int32_t route, int32_t stage) const;
    int32_t get_difficulty_param(int32_t level, int32_t stage) const;
    int32_t get_chara_stage(int32_t chara) const;
    int32_t get_stage_medal(int32_t stage) const;
    int32_t get_score_medal(int32_t score, int32_t rounds) const;

    File file;
    uint32_t requested = 0;
    bool loaded = false;
    std::vector<GameScoreChara> chara_list;
    std::vector<GameScoreRoute> route_list;
    std::vector<GameScoreDifficulty> difficulty_list;
    Formula formula;
    int32_t stage_medal[8] = {};
    std::vector<ScoreReward> score_rewards;
};

// The singleton, null until created.
GameScoreSetting* get_game_score_setting();
void create_game_score_setting();
void request_game_score_setting();
// True while the file request is busy.
bool is_game_score_setting_loading();
void parse_game_score_setting();
void destroy_game_score_setting();

// The queries over the singleton; each answers its fallback when there is none.
int32_t get_damage_score(int32_t damage);
int32_t get_combo_score(int32_t hits, int32_t damage, bool side);
int32_t get_combo_damage_score(int32_t damage);
int32_t get_combo_hit_score(bool side);
SCORE_COLOR get_combo_color(int32_t value);
int32_t get_first_score();
SCORE_COLOR get_first_color();
int32_t get_special_score(int32_t count);
SCORE_COLOR get_special_color(int32_t value);
int32_t get_ringout_score(int32_t value);
SCORE_COLOR get_ringout_color();
int32_t get_time_score(int32_t frames);
SCORE_COLOR get_time_color(int32_t value);
int32_t get_energy_score(int32_t vitality, bool excellent);
SCORE_COLOR get_energy_color(int32_t value);
int32_t get_round_score(int32_t rounds);
SCORE_COLOR get_round_color(int32_t value);
// The route's opponent at a stage index; 21 when none.
int32_t get_route_enemy_chara(int32_t route, int32_t stage);
// The CPU parameter of a difficulty level (0 to 4) at a stage index (0 to 7); 0 when none.
int32_t get_difficulty_param(int32_t level, int32_t stage);
// The character's home stage; -1 when none.
int32_t get_chara_stage(int32_t chara);
int32_t get_stage_medal(int32_t stage);
int32_t get_score_medal(int32_t score, int32_t rounds);
