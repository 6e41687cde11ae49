/*
 * Brings the whole game up and down by running two fixed tables of argument-less functions, one
 * for start-up and one for teardown. game_systems_create allocates a small token, runs the
 * start-up table and then stores the token in g_token; game_systems_destroy runs the teardown
 * table, frees the token and clears the pointer. A non-null g_token is the only record that the
 * systems exist. The order of the entries carries the dependencies between the systems, since the
 * loops check nothing between steps.
 */
#include "port/game_systems.h"


#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/ai/ai_systems.h"
#include "arcade/src/aidata/aidata_systems.h"
#include "arcade/src/auth3d/auth3d_systems.h"
#include "arcade/src/card/card_systems.h"
#include "arcade/src/cloth/cloth_systems.h"
#include "arcade/src/ctrl/ctrl_systems.h"
#include "arcade/src/effect/effect_systems.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/main/arcade_main.h"
#include "arcade/src/main/startup_mode.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_systems.h"
#include "arcade/src/match/team_emblem.h"
#include "arcade/src/motion/motion_systems.h"
#include "arcade/src/objset/objset_systems.h"
#include "arcade/src/render/image_filter.h"
#include "arcade/src/render/render_pass.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/render_systems.h"
#include "arcade/src/rob/rob_systems.h"
#include "arcade/src/score/score_systems.h"
#include "arcade/src/select/select_systems.h"
#include "arcade/src/sound/sound_systems.h"
#include "arcade/src/stage/stage_systems.h"
#include "arcade/src/training/training_systems.h"
#include "cs/cs_systems.h"
#include "port/debug_print.h"
#include "port/file.h"
#include "port/gl/ktgl.h"
#include "port/information.h"
#include "port/movie.h"
#include "port/task.h"
#include "sl/qel_sl_memory.h"

namespace {

// Builds one table entry from a function name, so the label cannot drift from the function:
// STEP(create_aet_db) gives {"create_aet_db", create_aet_db}. The function must fit void (*)(),
// and ktgl_release_resources is entered through a lambda without captures, which converts to that
// type. A new system needs an entry in both tables, with its teardown placed to mirror its
// start-up. Two teardown entries have no start-up partner: imgf_clear_requests, which runs first,
// and ktgl_release_resources, which runs right before the GL context is destroyed.
#define STEP(fn) {#fn, fn}

// The start-up list: the task manager and the file layer first, the GL context, then every
// game subsystem in its fixed order.
const GameSystemStep kStartupList[] = {
    STEP(task_manager_create),
    STEP(file_system_init),
    STEP(ktgl_create_context),
    STEP(create_combo_store),
    STEP(debug_print_init),
    STEP(create_ctrl_file_list),
    STEP(create_ctrl_file_map),
    STEP(create_bone_data_indexes),
    STEP(create_aet_manager),
    STEP(create_aet_name_records),
    STEP(spr_db_null_entries_create),
    STEP(create_aet_db),
    STEP(create_auth3d_manager),
    STEP(create_osage_param_store),
    STEP(create_hit_hist_task),
    STEP(create_field_coli),
    STEP(create_item_table),
    STEP(team_emblem_cache_create),
    STEP(create_kot_data),
    STEP(create_result_screen),
    STEP(create_kotrial_status),
    STEP(create_game_vs_task),
    STEP(information_create),
    STEP(create_item_group_index),
    STEP(create_arcade_options),
    STEP(create_cs_warning_task),
    STEP(create_mot_db_indexes),
    STEP(create_object_manager),
    STEP(create_objset_manager),
    STEP(create_objset_table),
    STEP(create_vertex_map),
    STEP(create_item_main),
    STEP(create_profile_record),
    STEP(create_render_pass),
    STEP(create_ai_brains),
    STEP(create_ai_chip_table),
    STEP(create_ai_file_mng),
    STEP(create_item_scratch),
    STEP(create_word_item_maps),
    STEP(create_item_id_maps),
    STEP(create_rob_item_texchange),
    STEP(create_rob_item_maps),
    STEP(create_chritm_tables),
    STEP(create_rob_management),
    STEP(create_mhd_file_map),
    STEP(create_short_replay_store),
    STEP(create_short_replay),
    STEP(create_screenshot_writer),
    STEP(create_selector_task),
    STEP(create_sound_system),
    STEP(create_sound_streams),
    STEP(spr_mgr_create),
    STEP(spr_db_create),
    STEP(create_backup_ram),
    STEP(create_texture_manager),
    STEP(create_texture_db_loader),
    STEP(font_map_create),
    STEP(print_gc_default_font_create),
    STEP(create_tips_task),
    STEP(create_frame_disp_task),
    STEP(create_menu_setting_task),
    STEP(create_menu_team_task),
    STEP(create_option_task),
    STEP(create_option_control_task),
    STEP(create_staffroll_task),
    STEP(create_sync_io_task),
    STEP(create_system_data),
    STEP(create_replay_window_task),
    STEP(create_term_replay_buffer),
    STEP(create_customize_menu_task),
    STEP(create_customize_mode),
    STEP(create_sel_part_menu_task),
    STEP(create_customize_menu2_task),
    STEP(create_base_window_task),
    STEP(create_card_selector_task),
    STEP(create_data_selector_task),
    STEP(create_data_selector_pair),
    STEP(create_lc_result_task),
    STEP(create_lc_disp_task),
    STEP(create_main_menu_task),
    STEP(create_menu_multi_task),
    STEP(create_online_error_window),
    STEP(create_multi_bg_task),
    STEP(create_multi_warning_task),
    STEP(create_multi_menu_task),
    STEP(create_multi_sel_chara_task),
    STEP(create_multi_observer_task),
    STEP(create_multi_rnkchg_task),
    STEP(create_multi_result_task),
    STEP(create_pause_task),
    STEP(create_trn_ai_map),
    STEP(create_trncmd_file_map),
    STEP(create_trncmd_chara_map2),
    STEP(create_trncmd_chara_map),
    STEP(create_trn_cmd_pause_task),
    STEP(create_trn_free_pause_task),
    STEP(create_tutorial_pause_task),
    STEP(create_tutorial_select_task),
    STEP(create_tutorial_howto_task),
    STEP(create_tutorial_end_task),
    STEP(create_vs_result_task),
    STEP(create_task_wind),
    STEP(post_process_create),
    STEP(create_task_stage),
    STEP(envmap_create),
    STEP(movie_task_create),
    STEP(create_vs_finish_ending_task),
    STEP(create_ending_task),
    STEP(create_camera_slots),
    STEP(gamecam_create),
    STEP(create_effect_tasks),
    STEP(create_trn_vs_task),
    STEP(create_effect_store),
    STEP(create_startup_mode_token),
};

// The teardown list: the reverse of the start-up list with four exceptions (the image-filter
// queue first, the option task before its control task, the card selector before the data
// selector, and the texture manager after the osage parameter store).
const GameSystemStep kTeardownList[] = {
    STEP(imgf_clear_requests),
    STEP(destroy_startup_mode_token),
    STEP(destroy_effect_store),
    STEP(destroy_trn_vs_task),
    STEP(destroy_effect_tasks),
    STEP(gamecam_destroy),
    STEP(destroy_camera_slots),
    STEP(destroy_ending_task),
    STEP(destroy_vs_finish_ending_task),
    STEP(movie_task_destroy),
    STEP(envmap_destroy),
    STEP(destroy_task_stage),
    STEP(post_process_destroy),
    STEP(destroy_task_wind),
    STEP(destroy_vs_result_task),
    STEP(destroy_tutorial_end_task),
    STEP(destroy_tutorial_howto_task),
    STEP(destroy_tutorial_select_task),
    STEP(destroy_tutorial_pause_task),
    STEP(destroy_trn_free_pause_task),
    STEP(destroy_trn_cmd_pause_task),
    STEP(destroy_trncmd_chara_map),
    STEP(destroy_trncmd_chara_map2),
    STEP(destroy_trncmd_file_map),
    STEP(destroy_trn_ai_map),
    STEP(destroy_pause_task),
    STEP(destroy_multi_result_task),
    STEP(destroy_multi_rnkchg_task),
    STEP(destroy_multi_observer_task),
    STEP(destroy_multi_sel_chara_task),
    STEP(destroy_multi_menu_task),
    STEP(destroy_multi_warning_task),
    STEP(destroy_multi_bg_task),
    STEP(destroy_online_error_window),
    STEP(destroy_menu_multi_task),
    STEP(destroy_main_menu_task),
    STEP(destroy_lc_disp_task),
    STEP(destroy_lc_result_task),
    STEP(destroy_data_selector_pair),
    STEP(destroy_card_selector_task),
    STEP(destroy_data_selector_task),
    STEP(destroy_base_window_task),
    STEP(destroy_customize_menu2_task),
    STEP(destroy_sel_part_menu_task),
    STEP(destroy_customize_mode),
    STEP(destroy_customize_menu_task),
    STEP(destroy_term_replay_buffer),
    STEP(destroy_replay_window_task),
    STEP(destroy_system_data),
    STEP(destroy_sync_io_task),
    STEP(destroy_staffroll_task),
    STEP(destroy_option_task),
    STEP(destroy_option_control_task),
    STEP(destroy_menu_team_task),
    STEP(destroy_menu_setting_task),
    STEP(destroy_frame_disp_task),
    STEP(destroy_tips_task),
    STEP(print_gc_default_font_destroy),
    STEP(font_map_destroy),
    STEP(destroy_texture_db_loader),
    STEP(destroy_backup_ram),
    STEP(spr_db_destroy),
    STEP(spr_mgr_destroy),
    STEP(destroy_sound_streams),
    STEP(destroy_sound_system),
    STEP(destroy_selector_task),
    STEP(destroy_screenshot_writer),
    STEP(destroy_short_replay),
    STEP(destroy_short_replay_store),
    STEP(destroy_mhd_file_map),
    STEP(destroy_rob_management),
    STEP(destroy_chritm_tables),
    STEP(destroy_rob_item_maps),
    STEP(destroy_rob_item_texchange),
    STEP(destroy_item_id_maps),
    STEP(destroy_word_item_maps),
    STEP(destroy_item_scratch),
    STEP(destroy_ai_file_mng),
    STEP(destroy_ai_chip_table),
    STEP(destroy_ai_brains),
    STEP(destroy_render_pass),
    STEP(destroy_profile_record),
    STEP(destroy_item_main),
    STEP(destroy_vertex_map),
    STEP(destroy_objset_table),
    STEP(destroy_objset_manager),
    STEP(destroy_object_manager),
    STEP(destroy_mot_db_indexes),
    STEP(destroy_cs_warning_task),
    STEP(destroy_arcade_options),
    STEP(destroy_item_group_index),
    STEP(information_destroy),
    STEP(destroy_game_vs_task),
    STEP(destroy_kotrial_status),
    STEP(destroy_result_screen),
    STEP(destroy_kot_data),
    STEP(team_emblem_cache_destroy),
    STEP(destroy_item_table),
    STEP(destroy_field_coli),
    STEP(destroy_hit_hist_task),
    STEP(destroy_osage_param_store),
    STEP(destroy_texture_manager),
    STEP(destroy_auth3d_manager),
    STEP(destroy_aet_db),
    STEP(spr_db_null_entries_destroy),
    STEP(destroy_aet_name_records),
    STEP(destroy_aet_manager),
    STEP(destroy_bone_data_indexes),
    STEP(destroy_ctrl_file_map),
    STEP(destroy_ctrl_file_list),
    STEP(debug_print_term),
    STEP(destroy_combo_store),
    {"ktgl_release_resources", [] { ktgl_release_resources(); }},
    STEP(ktgl_destroy_context),
    STEP(file_system_term),
    STEP(task_manager_release),
};

#undef STEP

// The 2-byte token: byte 0 stands for the task manager reference, byte 1 for the file layer.
uint8_t* g_token = nullptr;

}  // namespace

// The result points into a static table that lives as long as the program, so the caller neither
// frees nor owns it. The count is worked out from the array size and follows the table when
// entries are added.
GameSystemList game_systems_startup_list() { return {kStartupList, sizeof kStartupList / sizeof kStartupList[0]}; }

// The table is already in teardown order, so a caller that runs it itself goes forward from entry
// 0, not backward.
GameSystemList game_systems_teardown_list() { return {kTeardownList, sizeof kTeardownList / sizeof kTeardownList[0]}; }

// Runs the steps but does not record that they ran: g_token is set by game_systems_create alone,
// so after a direct call game_systems_exist still gives false. The token is not read and comes
// back unchanged, even when it is null.
void* game_systems_init(void* token)
{
    // A step returns no result, so a step that fails quietly does not stop the ones after it. The
    // step names are not used here.
    for (const GameSystemStep& step : kStartupList) step.run();
    return token;
}

// Ignores its argument and leaves both the token and g_token as they are; freeing and clearing are
// left to game_systems_destroy. Called directly, it would run every teardown step even if nothing
// had been created.
void game_systems_term(void*)
{
    for (const GameSystemStep& step : kTeardownList) step.run();
}

// The token is allocated before any step runs, so a failed allocation leaves no half-created
// systems to undo.
void game_systems_create()
{
    void* token = game_systems_token_alloc();
    if (!token) return;  // nothing at all is created
    // g_token is assigned only after the whole start-up table has run, so a step that asks
    // game_systems_exist during start-up gets false.
    g_token = static_cast<uint8_t*>(game_systems_init(token));
}

void game_systems_destroy()
{
    // Makes a second call, or a call after a failed creation, do nothing; without it the teardown
    // steps would run on systems that do not exist.
    if (!g_token) return;
    // g_token is still set while the steps run, so game_systems_exist gives true throughout the
    // teardown.
    game_systems_term(g_token);
    game_systems_token_free(g_token);
    // Clearing the pointer keeps a later game_systems_destroy from tearing down and freeing a
    // second time, and lets the systems be created again.
    g_token = nullptr;
}

// True from the end of a successful start-up to the end of the teardown.
bool game_systems_exist() { return g_token != nullptr; }

// Neither byte is written or read here; what the rest of the code uses is whether the pointer is
// null. The memory comes from the SDK allocator, so it has to go back through
// game_systems_token_free and not through delete or free.
void* game_systems_token_alloc() { return qel::sl::mem_alloc(2, 16); }

// Frees the memory only. g_token is not touched, so freeing the current token by a direct call
// would leave game_systems_exist giving true for freed memory.
void game_systems_token_free(void* token) { qel::sl::mem_free(token); }
