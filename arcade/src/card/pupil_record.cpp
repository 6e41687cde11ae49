#include "arcade/src/card/pupil_record.h"

#include <cstring>

#include "arcade/src/aet/sprite.h"
#include "arcade/src/card/card_time.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/rank_params.h"
#include "fw/prj/prj_assert.h"
#include "arcade/src/match/player_record.h"

void PupilRecord::reset()
{
    const int64_t default_time = get_default_time();
    from_card = 0;
    keep_identity = 0;
    profile_applied = 0;
    changed = 0;
    reserved = 0;
    state = -1;
    created = default_time;
    copy_record_text(name, "ＮＯ-ＮＡＭＥ", sizeof(name));
    copy_record_text(master_name, "ＮＯ-ＮＡＭＥ", sizeof(master_name));
    look_chara = 0;
    look_color = 0;
    flags = 0;
    option_a = 0;
    option_b = 0;
    copy_record_text(place, "FFFF", sizeof(place));
    copy_record_text(long_name, "NO-NAME", sizeof(long_name));
    extra_value = 0;
    copy_record_text(pr1, "", sizeof(pr1));
    copy_record_text(pr2, "", sizeof(pr2));
    chara = 0;
    date_reset = default_time;
    date_progress = default_time;
    level = 1;
    exp = 0;
    points = 0;
    date_points = default_time;
    count_a = 0;
    count_b = 0;
    for (PupilSlot& slot : slots) slot = PupilSlot{0, default_time};
    std::memset(pairs, 0, sizeof(pairs));
    date_h = default_time;
    costume[0] = 0;
    costume[1] = 1;
    std::memset(equip, 0, sizeof(equip));
    date_extra_1 = default_time;
    date_extra_2 = default_time;
    for (int16_t& mark : marks) mark = -1;
    std::memset(tail, 0, sizeof(tail));
    date_ai = default_time;
    strength = -1.0f;
    date_bonus = default_time;
    bonus = 0;
}

void PupilRecord::assign(const PupilRecord& other)
{
    if (&other == this) return;
    *this = other;
    copy_record_text(name, other.name, sizeof(name));
    copy_record_text(master_name, other.master_name, sizeof(master_name));
    copy_record_text(place, other.place, sizeof(place));
    copy_record_text(long_name, other.long_name, sizeof(long_name));
    copy_record_text(pr1, other.pr1, sizeof(pr1));
    copy_record_text(pr2, other.pr2, sizeof(pr2));
}

void pupil_mark_changed(PupilRecord* pupil, bool reset_level)
{
    if (!pupil) return;
    pupil->changed = 1;
    pupil->count_a = 0;
    pupil->count_b = 0;
    pupil->points = 0;
    if (reset_level) {
        pupil->level = 1;
        pupil->exp = 0;
    }
}

namespace {

// The eight pupil parameters of the rank table in force, else the built-in ones.
struct PupilParams {
    int32_t level_cap = 70;
    int32_t points_rate = 5;
    int32_t points_base = 10;
    int32_t points_min = 10;
    int32_t points_max = 30;
    int32_t points_no_pupil = 10;
    int32_t points_special = 3;
    int32_t points_loss = 1;
};

PupilParams pupil_params()
{
    PupilParams params;
    const RankParams* table = get_rank_param_table();
    if (!table) return params;
    const auto value = [&](int32_t i) { return static_cast<int32_t>(static_cast<int8_t>(table->pupil_experience[i])); };
    params.points_rate = value(0);
    params.points_base = value(1);
    params.points_min = value(2);
    params.points_max = value(3);
    params.points_no_pupil = value(4);
    params.points_special = value(5);
    params.points_loss = value(6);
    params.level_cap = static_cast<int8_t>(table->top_pupil_level);
    return params;
}

constexpr int32_t kPupilSpriteSetsLow = 438;
constexpr int32_t kPupilSpriteSetsHigh = 493;

bool pupil_look_valid(int32_t chara, int32_t color)
{
    if (chara < 0 || chara > 14) {
        prj::print("Unknown pupil chara id !\n");
        return false;
    }
    if (color < 0 || color > 9) {
        prj::print("Unknown pupil color id !\n");
        return false;
    }
    return true;
}

}  // namespace

bool pupil_level_capped(int32_t level) { return level >= pupil_params().level_cap || level >= 99; }

int32_t pupil_exp_to_next(int32_t level)
{
    if (level < 50) return 10 * level;
    if (level <= 98) return 9 * (level - 40) * (level - 40);
    return 0;
}

int32_t pupil_exp_gain(int32_t level, bool halve, bool won, int32_t given, bool bonus)
{
    if (pupil_level_capped(level)) return 0;
    int32_t gain;
    if (bonus) gain = won ? 60 : 20;
    else if (given != 0) gain = given - 1;
    else gain = won ? 30 : 10;
    return halve ? (gain + 1) / 2 : gain;
}

int32_t pupil_points_gain(int32_t own_points, int32_t opponent_points, bool special, int32_t opponent_state, bool won,
                          bool doubled)
{
    const PupilParams params = pupil_params();
    if (!won) return doubled ? params.points_loss * 2 : params.points_loss;
    if (special) return params.points_special;
    if (opponent_state == -1) return params.points_no_pupil;
    if (opponent_state > 3) return 0;
    int32_t gain = params.points_base + (opponent_points - own_points) * params.points_rate / 100;
    if (gain < 0) gain = 0;
    if (doubled) gain *= 2;
    if (static_cast<uint32_t>(gain) < static_cast<uint32_t>(params.points_min)) gain = params.points_min;
    else if (static_cast<uint32_t>(gain) > static_cast<uint32_t>(params.points_max)) gain = params.points_max;
    return gain;
}

int32_t pupil_opponent_points(int32_t points, int64_t opponent_date, int64_t own_date)
{
    return opponent_date >= own_date ? points : 0;
}

int32_t pupil_sprite_set(int32_t chara, int32_t color)
{
    if (!pupil_look_valid(chara, color) || chara == 0) return -1;
    return chara <= 8 ? kPupilSpriteSetsLow + chara - 1 : kPupilSpriteSetsHigh + chara - 9;
}

int32_t pupil_sprite_id(int32_t chara, int32_t color, int32_t kind)
{
    if (!pupil_look_valid(chara, color) || chara == 0 || kind < 0 || kind > 3) return -1;
    const int32_t base = chara <= 8 ? 25672 + 80 * (chara - 1) : 34462 + 80 * (chara - 9);
    return base + 4 * color + kind;
}

void pupil_sprite_set_load(int32_t chara, int32_t color)
{
    const int32_t set = pupil_sprite_set(chara, color);
    if (set != -1) spr_load_set(static_cast<uint32_t>(set));
}

void pupil_sprite_set_unload(int32_t chara, int32_t color)
{
    const int32_t set = pupil_sprite_set(chara, color);
    if (set != -1) spr_unload_set(static_cast<uint32_t>(set));
}

bool pupil_sprite_set_loading(int32_t chara, int32_t color)
{
    const int32_t set = pupil_sprite_set(chara, color);
    return set != -1 && spr_is_set_loading(static_cast<uint32_t>(set));
}
