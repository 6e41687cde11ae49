// The score settings through their load path: each input is "rom/game_score.txt" of the data
// path, requested as the data boot requests it, read by the file layer until the request is no
// longer loading, then parsed from the request's buffer; every query is asked at the edges of
// its arguments and the settings are destroyed.
#include <climits>
#include <cstdint>

#include "arcade/src/score/game_score_setting.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/load_path.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::load_path_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::put_file("rom/game_score.txt", data, size);
    create_game_score_setting();
    request_game_score_setting();
    while (is_game_score_setting_loading() && !file_layer()->stopped) fuzz::file_pass();
    parse_game_score_setting();
    volatile int64_t sink = 0;
    for (int32_t v : {INT32_MIN, -1, 0, 1, 2, 5, 7, 20, 21, 599, INT32_MAX}) {
        sink = sink + get_damage_score(v) + get_combo_score(v, v, v & 1) + get_combo_color(v) + get_special_score(v) +
               get_special_color(v) + get_ringout_score(v) + get_time_score(v) + get_time_color(v) +
               get_energy_score(v, v & 1) + get_energy_color(v) + get_round_score(v) + get_round_color(v) +
               get_route_enemy_chara(v, v) + get_difficulty_param(v, v) + get_chara_stage(v) + get_stage_medal(v) +
               get_score_medal(v, v) + get_combo_damage_score(v);
    }
    sink = sink + get_first_score() + get_first_color() + get_ringout_color() + get_combo_hit_score(true);
    destroy_game_score_setting();
    fuzz::settle_layer();
    return 0;
}
