// The licence challenge data as a licence match loads it: the module started once on a scratch
// root, then per input the bytes written as "rom/licence_challenge.bin", the play mode set to the
// licence challenge and the match state cleared (which drops the data and asks for it again),
// the match's busy poll run once a frame with the file layer's pass until the data is parsed,
// every step of every stage read through the accessors, and the match's resources released
// (the data with them). The first byte picks the match kind whose 2D sets are asked for and the
// route whose enemy is looked up; the rest is the file.
#include <cstdint>
#include <string>

#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/match_resources.h"
#include "arcade/src/select/play_mode.h"
#include "cs/licence/lc_data.h"
#include "cs/licence_challenge.h"
#include "fuzz/fuzz_common.h"
#include "port/file.h"

namespace {

std::string g_path;

// One frame of the file layer: its control pass, then the workers' completions.
void frame() { (file_layer()->last_frame = -1, ctrl_file(), fuzz::drain_file_work()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    g_path = fuzz::module_up() + "/kovra_data/rom/licence_challenge.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in{data, size};
    const uint8_t mode = in.take_u8();
    if (!fuzz::write_file(g_path, in.data, in.size)) __builtin_trap();
    set_play_mode(2);
    match_state_clear();
    for (int i = 0; i < 200 && lc_data_busy(); ++i) frame();
    // The busy poll parses once the load is over; a file that never loads is parsed by no one.
    (void)lc_data_busy();

    volatile int64_t sink = 0;
    for (int32_t stage = 0; stage < 50; ++stage) {
        lc_set_current_index(stage);
        const int32_t steps = lc_step_count();
        for (int32_t i = -1; i <= steps; ++i) {
            sink = sink + lc_step_opponent(i) + lc_step_request_value(i) + lc_step_request_byte1(i) +
                   lc_step_request_byte2(i) + lc_step_type(i) + lc_step_target(i) + lc_step_ai_level(i) +
                   lc_step_value8(i) + lc_step_win_points(i) + lc_step_condition_points(i);
            sink = sink + lc_step_has_condition(i) + lc_step_has_target(i);
        }
        sink = sink + lc_challenge_id(stage) + lc_stage_step_count(stage) + lc_stage_name_id(stage);
    }
    lc_set_current_index(0);
    sink = sink + lc_step_exists() + lc_fought_step();

    // The match's own resources around the data.
    match_sets_load(mode & 3);
    sink = sink + match_sets_loading() + platform_busy() + trace_file_busy(nullptr);
    match_special_note(mode >> 2 & 1, mode >> 3 & 1);
    sink = sink + get_route_enemy_or_default(mode >> 4 & 3, mode >> 6);
    net_message_pump();
    match_sets_release();
    match_sets_release_all();
    reset_play_mode();
    match_state_clear();
    frame();
    return 0;
}
