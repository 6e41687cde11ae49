// The score settings: the reader of "./rom/game_score.txt" and the queries on what it read.
#include "arcade/src/score/game_score_setting.h"

#include <cstring>
#include <new>

#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/stage/stage_task.h"
#include "fw/prj/prj_assert.h"
#include "fw/prj/prj_properties.h"
#include "fw/prj/prj_strto.h"
#include "arcade/src/score/score_systems.h"
#include "port/arcade_stubs.h"
#include "port/module_heap.h"

namespace {

// Loads the score rules from a text of key and value pairs and answers queries about points,
// colours, medals, enemies and difficulty. The order is create, request, wait while the file
// loads, then parse; parse_text copies the values into lists and the formula, so the file can be
// closed afterwards. Each reader stops at its first missing key without failing the load, and what
// it did not reach keeps its earlier or initial value. Until loaded is set the queries answer a
// fallback, and the free functions at the end give the same one without a singleton, so callers
// need no test of their own.
constexpr const char* kPath = "./rom/game_score.txt";
constexpr uint32_t kAllocKind = 1;
constexpr int32_t kCharaCount = 21;
constexpr int32_t kRouteCount = 3;
constexpr int32_t kLevelCount = 5;
constexpr int32_t kStages = 8;
// One past the last character number, 20; the answer for a route or stage that is out of range or
// not read.
constexpr int32_t kNoChara = 21;

GameScoreSetting* g_setting = nullptr;

// A 32-bit value kept as the 32-bit arithmetic of the settings gives it: the wide result
// wrapped, without the overflow the narrow one would have.
int32_t wrap32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

const std::string* find(Properties& props, const std::string& key) { return props.get_property(key); }

int32_t to_int(const std::string& text)
{
    const char* end = text.c_str() + text.size();
    // The end pointer keeps the number reader within the value's own text.
    return prj::range_strtol(text.c_str(), end, 10);
}

// A list length: refused (0) when absent, not above 0, or beyond what the pairs of the file can
// fill (every row takes a pair of its own).
int32_t list_length(Properties& props, const std::string& key)
{
    const std::string* value = find(props, key);
    if (!value) return 0;
    const int32_t n = to_int(*value);
    // The length sizes a vector before its rows are read, so a length of 1000000000 in a file of
    // 300 pairs must not get through.
    if (n <= 0 || size_t(n) > props.map().size()) return 0;
    return n;
}

// An exact-length list's length key: true when present and equal to `count`.
bool fixed_length(Properties& props, const char* key, int32_t count)
{
    const std::string* value = find(props, key);
    return value && to_int(*value) == count;
}

// The threshold walk: the second field of the last row passed before the first row whose
// threshold exceeds the value.
template <class Row, class Field>
Field walk(const std::vector<Row>& rows, int32_t value, Field Row::*field, Field fallback)
{
    // With rows 0 to 10, 50 to 20 and 100 to 30, a value of 70 gives 20, exactly 50 also gives 20,
    // and -1 gives the fallback. The rows have to be in rising order of threshold: nothing sorts
    // them, and the walk ends at the first one above the value.
    Field result = fallback;
    for (const Row& row : rows) {
        if (value < row.thre) break;
        result = row.*field;
    }
    return result;
}

}  // namespace

GameScoreSetting::GameScoreSetting() = default;

GameScoreSetting::~GameScoreSetting()
{
    if (!file.is_idle()) file.close(true);
}

void GameScoreSetting::request_load()
{
    // requested returns to 0 only when parse_text succeeds, so until then another request does
    // nothing. After a successful load a new request reads the file again, and the queries fall
    // back meanwhile.
    if (requested != 0 || file.is_busy()) return;
    loaded = false;
    requested = 1;
    // A missing file is not asked of the file layer, which would stop on it; the read then finds
    // no data and the settings stay unloaded.
    if (!file_exists(kPath)) {
        // The + 2 skips the "./", so "rom/game_score.txt" is printed.
        prj::print("File::load(): not found(%s).\n", kPath + 2);
        return;
    }
    file.load(nullptr, kPath, kAllocKind, false, false);
}

void GameScoreSetting::close_file()
{
    if (!file.is_idle()) file.close(true);
}

void GameScoreSetting::parse_file()
{
    // Can be called again and again while waiting: it does nothing while the file is busy, has no
    // data or has been taken already.
    if (loaded || file.is_busy()) return;
    const char* data = static_cast<const char*>(file.get_data());
    const uint64_t size = file.get_size();
    if (!data || size == 0) return;
    const ModuleHeapReading reading(kPath + 2);
    if (!parse_text(data, size_t(size))) return;
    // Everything needed has been copied out by now, so the file's data can go.
    file.close(true);
}

bool GameScoreSetting::parse_text(const char* data, size_t size)
{
    Properties props;
    if (!props.load(data, size)) {
        // Not taken: every query answers its fallback, as without the file.
        prj::print("%s: too large for the module heap: %llu bytes needed, not read\n", kPath + 2,
                   static_cast<unsigned long long>(props.refused_bytes()));
        // data belongs to the file and must not be used after this; parse_file returns at once on
        // false.
        close_file();
        return false;
    }
    const std::string* version = find(props, "version");
    if (!version) return false;
    const char* expected = get_db_link_version();
    // A different version is only reported and the values are still read. A text without any
    // version is refused above.
    if (*version != expected) {
        prj::print("#############################################\n");
        prj::print("%s version error !! (db_link:file)=(%s, %s)\n", kPath, expected, version->c_str());
        prj::print("#############################################\n");
    }
    read_chara_list(props);
    read_route_list(props);
    read_difficulty_list(props);
    read_formula(props);
    read_reward(props);
    requested = 0;
    // Set last, and set even if a reader stopped early: the queries then work with what was read.
    loaded = true;
    return true;
}

void GameScoreSetting::read_chara_list(Properties& props)
{
    // With any other length the list is not touched, and stays empty on a first load.
    if (!fixed_length(props, "score.chara.length", kCharaCount)) return;
    chara_list.assign(kCharaCount, GameScoreChara{0, 0});
    for (int32_t n = 0; n < kCharaCount; ++n) {
        const std::string key = "score.chara." + std::to_string(n);
        const std::string* name = find(props, key + ".name");
        const std::string* stage = find(props, key + ".stage");
        // Rows from here on keep character 0 and stage 0.
        if (!name || !stage) return;
        chara_list[size_t(n)] = {find_chara_id_by_name(name->c_str()), get_stage_number_by_name(stage->c_str())};
    }
}

void GameScoreSetting::read_route_list(Properties& props)
{
    if (!fixed_length(props, "score.route.length", kRouteCount)) return;
    route_list.assign(kRouteCount, GameScoreRoute{});
    for (int32_t n = 0; n < kRouteCount; ++n) {
        // Names are turned into character numbers now, so the queries need no text:
        // "score.route.1.enemy4.name" fills enemy 4 of route 1.
        for (int32_t m = 0; m < kStages; ++m) {
            const std::string* name =
                find(props, "score.route." + std::to_string(n) + ".enemy" + std::to_string(m) + ".name");
            if (!name) return;
            route_list[size_t(n)].enemy[m] = find_chara_id_by_name(name->c_str());
        }
    }
}

void GameScoreSetting::read_difficulty_list(Properties& props)
{
    if (!fixed_length(props, "score.difficulty.length", kLevelCount)) return;
    difficulty_list.assign(kLevelCount, GameScoreDifficulty{});
    for (int32_t n = 0; n < kLevelCount; ++n) {
        for (int32_t m = 0; m < kStages; ++m) {
            // Level 2 at its first stage is "score.difficulty.2.stage0.param"; both numbers count
            // from 0.
            const std::string* value =
                find(props, "score.difficulty." + std::to_string(n) + ".stage" + std::to_string(m) + ".param");
            if (!value) return;
            difficulty_list[size_t(n)].param[m] = to_int(*value);
        }
    }
}

bool GameScoreSetting::read_damage_list(Properties& props, const std::string& prefix, std::vector<Damage>* out)
{
    // The prefix lets two tables share this reader: "score.formula." for single hits and
    // "score.formula.combo." for combos.
    const int32_t length = list_length(props, prefix + "damage.length");
    if (length == 0) return false;
    // The list is sized in full first, so after a missing key the rows not reached stay {0, 0}.
    out->assign(size_t(length), Damage{0, 0});
    for (int32_t n = 0; n < length; ++n) {
        const std::string key = prefix + "damage." + std::to_string(n);
        const std::string* thre = find(props, key + ".thre");
        const std::string* score = find(props, key + ".score");
        if (!thre || !score) return false;
        (*out)[size_t(n)] = {to_int(*thre), to_int(*score)};
    }
    return true;
}

bool GameScoreSetting::read_color_list(Properties& props, const std::string& prefix, std::vector<Color>* out)
{
    const int32_t length = list_length(props, prefix + "color.length");
    if (length == 0) return false;
    out->assign(size_t(length), Color{0, SCORE_COLOR_WHITE});
    for (int32_t n = 0; n < length; ++n) {
        const std::string key = prefix + "color." + std::to_string(n);
        const std::string* thre = find(props, key + ".thre");
        const std::string* name = find(props, key + ".color");
        if (!thre || !name) return false;
        const auto colour = formula.color_names.find(*name);
        // A colour name outside the three in color_names fails the list just as a missing key
        // does, and with it the rest of the formula.
        if (colour == formula.color_names.end()) return false;
        (*out)[size_t(n)] = {to_int(*thre), colour->second};
    }
    return true;
}

bool GameScoreSetting::read_color(Properties& props, const std::string& prefix, SCORE_COLOR* out)
{
    const std::string* name = find(props, prefix + "color");
    if (!name) return false;
    const auto colour = formula.color_names.find(*name);
    if (colour == formula.color_names.end()) return false;
    *out = colour->second;
    return true;
}

void GameScoreSetting::read_formula(Properties& props)
{
    Formula& f = formula;
    // Filled before any list is read, since the colour readers look their names up here. On a
    // second load emplace leaves the existing entries alone.
    f.color_names.emplace("white", SCORE_COLOR_WHITE);
    f.color_names.emplace("orange", SCORE_COLOR_ORANGE);
    f.color_names.emplace("green", SCORE_COLOR_GREEN);
    // Every value of a step, all present, or the formula stops there.
    auto values = [&](std::initializer_list<const char*> keys, std::initializer_list<int32_t*> fields) {
        // All keys are looked up before a field is written, so a step with a missing key changes
        // none of its fields. Keys and fields pair up by position, so both lists must have the
        // same length and order.
        std::vector<const std::string*> found;
        for (const char* key : keys) {
            const std::string* v = find(props, key);
            if (!v) return false;
            found.push_back(v);
        }
        size_t i = 0;
        for (int32_t* field : fields) *field = to_int(*found[i++]);
        return true;
    };
    // From here each step returns on failure, so a gap in the combo part also leaves first attack,
    // special, ring-out, time, energy and round unread.
    if (!read_damage_list(props, "score.formula.", &f.damage)) return;
    if (!values({"score.formula.combo.normal.score", "score.formula.combo.side.score"},
                {&f.combo_normal_score, &f.combo_side_score}) ||
        !read_damage_list(props, "score.formula.combo.", &f.combo_damage) ||
        !read_color_list(props, "score.formula.combo.", &f.combo_color))
        return;
    if (!values({"score.formula.first.score"}, {&f.first_score}) ||
        !read_color(props, "score.formula.first.", &f.first_color))
        return;
    if (!values({"score.formula.special.score.base", "score.formula.special.score.add"},
                {&f.special_base, &f.special_add}) ||
        !read_color_list(props, "score.formula.special.", &f.special_color))
        return;
    if (!values({"score.formula.ringout.threshold", "score.formula.ringout.score1", "score.formula.ringout.score2"},
                {&f.ringout_threshold, &f.ringout_score1, &f.ringout_score2}) ||
        !read_color(props, "score.formula.ringout.", &f.ringout_color))
        return;
    int32_t seconds = 0;
    if (!values({"score.formula.time.rate", "score.formula.time.add"}, {&seconds, &f.time_add})) return;
    // The file gives seconds but get_time_score takes frames, at 60 to the second: a rate of 5 is
    // kept as 300.
    f.time_rate = wrap32(int64_t(seconds) * 60);
    if (!read_color_list(props, "score.formula.time.", &f.time_color)) return;
    if (!values({"score.formula.energy.rate", "score.formula.energy.add", "score.formula.energy.excellent"},
                {&f.energy_rate, &f.energy_add, &f.energy_excellent}) ||
        !read_color_list(props, "score.formula.energy.", &f.energy_color))
        return;
    if (!values({"score.formula.round.add", "score.formula.round.limit"}, {&f.round_add, &f.round_limit})) return;
    // The last step, so its result decides nothing more.
    read_color_list(props, "score.formula.round.", &f.round_color);
}

void GameScoreSetting::read_reward(Properties& props)
{
    // The stage medals come first: if one is missing, the rewards by score are not read either.
    for (int32_t n = 0; n < kStages; ++n) {
        const std::string* medal = find(props, "score.reward.stage" + std::to_string(n) + ".medal");
        if (!medal) return;
        stage_medal[n] = to_int(*medal);
    }
    const int32_t length = list_length(props, "score.reward.score.length");
    if (length == 0) return;
    score_rewards.assign(size_t(length), ScoreReward{});
    for (int32_t n = 0; n < length; ++n) {
        const std::string key = "score.reward.score." + std::to_string(n);
        const std::string* medal = find(props, key + ".medal");
        if (!medal) return;
        ScoreReward& row = score_rewards[size_t(n)];
        row.medal = to_int(*medal);
        // The four thresholds belong to matches of 2, 3, 4 and 5 rounds to win, so "round0" is the
        // one for 2.
        for (int32_t m = 0; m < 4; ++m) {
            const std::string* thre = find(props, key + ".round" + std::to_string(m) + ".thre");
            if (!thre) return;
            row.round_thre[m] = to_int(*thre);
        }
    }
}

// ---- Queries ----

int32_t GameScoreSetting::get_damage_score(int32_t damage) const
{
    return loaded ? walk(formula.damage, damage, &Damage::score, 0) : 0;
}

int32_t GameScoreSetting::get_combo_damage_score(int32_t damage) const
{
    return loaded ? walk(formula.combo_damage, damage, &Damage::score, 0) : 0;
}

int32_t GameScoreSetting::get_combo_hit_score(bool side) const
{
    if (!loaded) return 0;
    return side ? formula.combo_side_score : formula.combo_normal_score;
}

int32_t GameScoreSetting::get_combo_score(int32_t hits, int32_t damage, bool side) const
{
    // A combo starts at two hits; the 0 for a single hit keeps the match from queueing a plate.
    if (!loaded || hits < 2) return 0;
    // A part looked up by damage plus a fixed part per hit: 200 for the damage and 50 a hit make
    // 350 for three hits.
    return wrap32(int64_t(get_combo_damage_score(damage)) + int64_t(hits) * get_combo_hit_score(side));
}

SCORE_COLOR GameScoreSetting::get_combo_color(int32_t value) const
{
    return loaded ? walk(formula.combo_color, value, &Color::color, SCORE_COLOR_WHITE) : SCORE_COLOR_WHITE;
}

int32_t GameScoreSetting::get_first_score() const { return loaded ? formula.first_score : 0; }

SCORE_COLOR GameScoreSetting::get_first_color() const { return loaded ? formula.first_color : SCORE_COLOR_WHITE; }

int32_t GameScoreSetting::get_special_score(int32_t count) const
{
    if (!loaded || count < 0) return 0;
    // The match passes the stage index, so the first stage gives the base alone; base 1000 and add
    // 500 give 2500 at index 3.
    return wrap32(int64_t(count) * formula.special_add + formula.special_base);
}

SCORE_COLOR GameScoreSetting::get_special_color(int32_t value) const
{
    return loaded ? walk(formula.special_color, value, &Color::color, SCORE_COLOR_WHITE) : SCORE_COLOR_WHITE;
}

int32_t GameScoreSetting::get_ringout_score(int32_t value) const
{
    if (!loaded) return 0;
    // The value is the vitality the winner was behind by; one equal to the threshold already earns
    // the second score.
    return value < formula.ringout_threshold ? formula.ringout_score1 : formula.ringout_score2;
}

SCORE_COLOR GameScoreSetting::get_ringout_color() const { return loaded ? formula.ringout_color : SCORE_COLOR_WHITE; }

int32_t GameScoreSetting::get_time_score(int32_t frames) const
{
    // A rate that was never read or is 0 would divide by zero below, so it gives 0 points.
    if (!loaded || frames < 0 || formula.time_rate <= 0) return 0;
    // Only whole steps count: 1000 frames at a rate of 300 are 3 steps, and the remaining 100
    // frames earn nothing.
    return wrap32(int64_t(frames / formula.time_rate) * formula.time_add);
}

SCORE_COLOR GameScoreSetting::get_time_color(int32_t value) const
{
    return loaded ? walk(formula.time_color, value, &Color::color, SCORE_COLOR_WHITE) : SCORE_COLOR_WHITE;
}

int32_t GameScoreSetting::get_energy_score(int32_t vitality, bool excellent) const
{
    if (!loaded || vitality < 0 || formula.energy_rate <= 0) return 0;
    // The flat bonus replaces the steps by vitality, but it comes after the guard, so it too needs
    // a rate above 0.
    if (excellent) return formula.energy_excellent;
    return wrap32(int64_t(vitality / formula.energy_rate) * formula.energy_add);
}

SCORE_COLOR GameScoreSetting::get_energy_color(int32_t value) const
{
    return loaded ? walk(formula.energy_color, value, &Color::color, SCORE_COLOR_WHITE) : SCORE_COLOR_WHITE;
}

int32_t GameScoreSetting::get_round_score(int32_t rounds) const
{
    // rounds is the length of the winning streak, and a streak of one pays nothing.
    if (!loaded || rounds < 2) return 0;
    const int32_t score = wrap32(int64_t(rounds) * formula.round_add);
    // The limit caps the result: with add 100 and limit 500 a streak of 4 gives 400 and one of 7
    // gives 500.
    return formula.round_limit < score ? formula.round_limit : score;
}

SCORE_COLOR GameScoreSetting::get_round_color(int32_t value) const
{
    return loaded ? walk(formula.round_color, value, &Color::color, SCORE_COLOR_WHITE) : SCORE_COLOR_WHITE;
}

int32_t GameScoreSetting::get_route_enemy_chara(int32_t route, int32_t stage) const
{
    // The unsigned casts turn negative numbers into large ones, so one comparison covers both
    // ends. The list's size is tested as well, as it is empty when its length key was refused.
    if (!loaded || uint32_t(route) >= kRouteCount || uint32_t(stage) >= kStages || size_t(route) >= route_list.size())
        return kNoChara;
    return route_list[size_t(route)].enemy[stage];
}

int32_t GameScoreSetting::get_difficulty_param(int32_t level, int32_t stage) const
{
    // The same three tests as for the routes; 0 is the answer for a level or stage without a
    // value.
    if (!loaded || uint32_t(level) >= kLevelCount || uint32_t(stage) >= kStages ||
        size_t(level) >= difficulty_list.size())
        return 0;
    return difficulty_list[size_t(level)].param[stage];
}

int32_t GameScoreSetting::get_chara_stage(int32_t chara) const
{
    if (!loaded || uint32_t(chara) >= kCharaCount) return -1;
    // The rows are in the order of the file, not of character numbers, so they are searched and
    // the first match wins.
    for (const GameScoreChara& row : chara_list)
        if (row.chara == chara) return row.stage;
    return -1;
}

int32_t GameScoreSetting::get_stage_medal(int32_t stage) const
{
    if (!loaded || uint32_t(stage) >= kStages) return 0;
    return stage_medal[stage];
}

int32_t GameScoreSetting::get_score_medal(int32_t score, int32_t rounds) const
{
    // Accepts 2 to 5 rounds in one test: 1 wraps around to a huge unsigned number and 6 gives 4,
    // both above 3.
    if (!loaded || score < 0 || uint32_t(rounds) - 2u > 3u) return 0;
    int32_t medal = 0;
    // The same walk as for the tables, with the column picked by rounds. With thresholds 1000 and
    // 5000 a score of 3000 earns the first row's medal, and one below 1000 earns 0.
    for (const ScoreReward& row : score_rewards) {
        if (score < row.round_thre[rounds - 2]) break;
        medal = row.medal;
    }
    return medal;
}

// ---- The singleton ----

GameScoreSetting* get_game_score_setting() { return g_setting; }

void create_game_score_setting()
{
    // Does nothing if the settings exist. If the memory is refused the pointer stays null, and the
    // queries below give their fallbacks.
    if (!g_setting) g_setting = new (std::nothrow) GameScoreSetting();
}

void destroy_game_score_setting()
{
    // The destructor closes a file that is still open. Clearing the pointer lets this run twice
    // and lets create make a new one.
    delete g_setting;
    g_setting = nullptr;
}

void static_objects_release_game_score() { destroy_game_score_setting(); }

void request_game_score_setting()
{
    if (g_setting) g_setting->request_load();
}

bool is_game_score_setting_loading() { return g_setting && g_setting->is_loading(); }

void parse_game_score_setting()
{
    if (g_setting) g_setting->parse_file();
}

// Defines a free function of the same name as the method. params and args bring their own
// parentheses, so a query without arguments passes () for both.
#define SCORE_QUERY(type, name, fallback, params, args) \
    type name params { return g_setting ? g_setting->name args : fallback; }

// Each fallback here equals what the method answers while not loaded, so callers cannot tell
// missing settings from unread ones. Keep the two alike when changing either.
SCORE_QUERY(int32_t, get_damage_score, 0, (int32_t damage), (damage))
SCORE_QUERY(int32_t, get_combo_score, 0, (int32_t hits, int32_t damage, bool side), (hits, damage, side))
SCORE_QUERY(int32_t, get_combo_damage_score, 0, (int32_t damage), (damage))
SCORE_QUERY(int32_t, get_combo_hit_score, 0, (bool side), (side))
SCORE_QUERY(SCORE_COLOR, get_combo_color, SCORE_COLOR_WHITE, (int32_t value), (value))
SCORE_QUERY(int32_t, get_first_score, 0, (), ())
SCORE_QUERY(SCORE_COLOR, get_first_color, SCORE_COLOR_WHITE, (), ())
SCORE_QUERY(int32_t, get_special_score, 0, (int32_t count), (count))
SCORE_QUERY(SCORE_COLOR, get_special_color, SCORE_COLOR_WHITE, (int32_t value), (value))
SCORE_QUERY(int32_t, get_ringout_score, 0, (int32_t value), (value))
SCORE_QUERY(SCORE_COLOR, get_ringout_color, SCORE_COLOR_WHITE, (), ())
SCORE_QUERY(int32_t, get_time_score, 0, (int32_t frames), (frames))
SCORE_QUERY(SCORE_COLOR, get_time_color, SCORE_COLOR_WHITE, (int32_t value), (value))
SCORE_QUERY(int32_t, get_energy_score, 0, (int32_t vitality, bool excellent), (vitality, excellent))
SCORE_QUERY(SCORE_COLOR, get_energy_color, SCORE_COLOR_WHITE, (int32_t value), (value))
SCORE_QUERY(int32_t, get_round_score, 0, (int32_t rounds), (rounds))
SCORE_QUERY(SCORE_COLOR, get_round_color, SCORE_COLOR_WHITE, (int32_t value), (value))
SCORE_QUERY(int32_t, get_route_enemy_chara, kNoChara, (int32_t route, int32_t stage), (route, stage))
SCORE_QUERY(int32_t, get_difficulty_param, 0, (int32_t level, int32_t stage), (level, stage))
SCORE_QUERY(int32_t, get_chara_stage, -1, (int32_t chara), (chara))
SCORE_QUERY(int32_t, get_stage_medal, 0, (int32_t stage), (stage))
SCORE_QUERY(int32_t, get_score_medal, 0, (int32_t score, int32_t rounds), (score, rounds))

#undef SCORE_QUERY
