// The score settings: each input is read as the data boot reads "rom/game_score.txt", then every
// query is asked at the edges of its arguments.
#include <cstdint>

#include "arcade/src/score/game_score_setting.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameScoreSetting s;
    s.parse_text(reinterpret_cast<const char*>(data), size);
    for (int32_t v : {INT32_MIN, -1, 0, 1, 2, 5, 7, 20, 21, 599, INT32_MAX}) {
        (void)s.get_damage_score(v);
        (void)s.get_combo_score(v, v, v & 1);
        (void)s.get_combo_color(v);
        (void)s.get_special_score(v);
        (void)s.get_special_color(v);
        (void)s.get_ringout_score(v);
        (void)s.get_time_score(v);
        (void)s.get_time_color(v);
        (void)s.get_energy_score(v, v & 1);
        (void)s.get_energy_color(v);
        (void)s.get_round_score(v);
        (void)s.get_round_color(v);
        (void)s.get_route_enemy_chara(v, v);
        (void)s.get_difficulty_param(v, v);
        (void)s.get_chara_stage(v);
        (void)s.get_stage_medal(v);
        (void)s.get_score_medal(v, v);
    }
    return 0;
}
