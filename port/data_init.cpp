// Boot of the resident databases and the data-initialise task.
//
// The databases that everything else indexes by id are loaded by data_init_start inside the
// module's start. Everything else the game keeps resident for its whole life is requested by
// the task "DATA_INITIALIZE" of the start-up mode, one step per frame, while the maker's logo
// plays: each request step is followed by a step that waits until all of its loads are done.
#include "port/data_init.h"

#include <cstring>
#include <initializer_list>

#include "arcade/src/ai/ai_data_hooks.h"
#include "arcade/src/aidata/kot_data.h"
#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/font_image.h"
#include "arcade/src/aet/font_map.h"
#include "arcade/src/aet/print_gc.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/cloth/ctrl_debug.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/motion/motion_data.h"
#include "arcade/src/objset/objset.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/render/texture.h"
#include "arcade/src/rob/rob_mot_tbl.h"
#include "arcade/src/score/game_score_setting.h"
#include "arcade/src/sound/sound.h"
#include "cs/aet_icon.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "fw/prj/prj_round.h"
#include "port/arcade_stubs.h"
#include "port/cs_pad.h"
#include "port/file.h"
#include "port/frame_timer.h"
#include "port/module_entry.h"
#include "port/platform_system.h"
#include "port/static_objects.h"

namespace {

StaticObject<TaskDataInit> g_data_init;

using Ids = std::initializer_list<uint32_t>;

constexpr const char* kVoiceStream = "rom/sound/voice/orsen441.adx";
constexpr int32_t kLogoScene = 673;
constexpr uint32_t kLogoSpriteSet = 614;
constexpr uint32_t kLogoLayoutSet = 518;
constexpr int32_t kAttentionText = 876;
// Pad bits 1 and 2: the two face buttons that serve as decide and cancel.
constexpr uint32_t kVoicePadMask = 6;
constexpr int32_t kCharaCount = 21;
// The common motion file and its motion-header file.
constexpr uint32_t kCommonMotFile = 24;
// Heap kind 1: the object sets are compacted once built.
constexpr int32_t kObjsetHeapKind = 1;

constexpr const char* kCommonCueSheets[] = {"rom/sound/se_system.csb", "rom/sound/se_fd.csb",
                                            "rom/sound/se_satellite.csb", "rom/sound/se_cs.csb"};
constexpr const char* kTvCueSheet = "rom/sound/se_tv_cmn.csb";
constexpr const char* kTerminalCueSheet = "rom/sound/se_terminal.csb";

// Cabinet start-up kinds.
constexpr int32_t kStartUpSatellite = 0;
constexpr int32_t kStartUpTv = 2;
constexpr int32_t kStartUpTerminal = 3;

void load_sprite_sets(Ids ids)
{
    for (uint32_t id : ids) spr_load_set(id);
}

void load_layout_sets(Ids ids)
{
    for (uint32_t id : ids) aet_load_set(id);
}

void unload_sprite_sets(Ids ids)
{
    for (uint32_t id : ids) spr_unload_set(id);
}

void unload_layout_sets(Ids ids)
{
    for (uint32_t id : ids) aet_unload_set(id);
}

// Each set's file is checked as its read ends, every frame, so that a refused one ends the run
// then rather than once the loads polled ahead of it are in; the polls keep their order.
void check_set_reads(Ids sprites, Ids layouts)
{
    for (uint32_t id : sprites) spr_check_set_read(id);
    for (uint32_t id : layouts) aet_check_set_read(id);
}

bool sets_loading(Ids sprites, Ids layouts)
{
    check_set_reads(sprites, layouts);
    for (uint32_t id : sprites)
        if (spr_is_set_loading(id)) return true;
    for (uint32_t id : layouts)
        if (aet_is_set_loading(id)) return true;
    return false;
}

bool common_loads_busy()
{
    // The bone database is checked first: it depends on no other load, and a refused one is the
    // fatal data error, reported as soon as its read is done rather than behind the others.
    return check_bone_data_loaded() || check_objset_loaded(1, true) || check_objset_loaded(20, true) ||
           check_objset_loaded(21, true) || !a3d::category_load_is_done("EFFEFFCMN") ||
           is_mot_file_busy(kCommonMotFile) || is_mhd_file_busy(int32_t(kCommonMotFile)) ||
           font_image_is_loading() || chritm_tables_parse() || !a3d::category_load_is_done("STGCMN") ||
           !a3d::category_load_is_done("NAGE_XQ4") || load_sound_cuesheet_wait(kCommonCueSheets[0]) ||
           load_sound_cuesheet_wait(kCommonCueSheets[1]) || load_sound_cuesheet_wait(kCommonCueSheets[2]) ||
           load_sound_cuesheet_wait(kCommonCueSheets[3]) || item_table_poll() || ai_data_is_loading() ||
           removed_module_is_loading();
}

void request_common_loads()
{
    request_objset(1, kObjsetHeapKind);
    request_objset(20, kObjsetHeapKind);
    request_objset(21, kObjsetHeapKind);
    a3d::category_load_req("EFFEFFCMN");
    request_load_mot_file(kCommonMotFile);
    request_load_mhd_file(int32_t(kCommonMotFile));
    font_image_load();
    request_load_bone_data();
    chritm_tables_request();
    a3d::category_load_req("STGCMN");
    a3d::category_load_req("NAGE_XQ4");
    for (const char* cue_sheet : kCommonCueSheets) load_sound_cuesheet(cue_sheet);
    removed_module_request_a();
    removed_module_request_b();
    item_table_reset();
    item_table_request();
    ai_data_request();
}

// Once the common loads are done: the items go to their holders, and the kind picks its sets.
int32_t finish_common_loads(int32_t start_up_kind)
{
    removed_module_finish();
    ai_data_after_load();
    item_table_release_loader();
    if (ItemMain* items = get_item_main()) {
        for (int32_t chara = 0; chara < kCharaCount; ++chara) {
            if (const char* bits = gm_itm_net_attr_bits(chara)) items->set_chara_item_bits(chara, bits);
        }
    }
    item_group_index_build();
    switch (start_up_kind) {
    case kStartUpSatellite:
        return 6;
    case kStartUpTv:
        return 8;
    case kStartUpTerminal:
        return 10;
    default:
        return kDataInitDone;
    }
}

void create_logo(TaskDataInit& task)
{
    const DataInitLogo logo = data_init_logo(get_region_code(), module_option_home_console());
    AetObjParam request;
    request.scene_id = kLogoScene;
    request.layer_name = logo.layer;
    request.start_marker = logo.start_marker;
    request.end_marker = logo.end_marker;
    request.flags = AET_HOLD;
    task.logo = int32_t(aet_create_object(request));
    task.logo_layer = logo.layer;
    task.voice_frame = logo.voice_frame;
}

// The platform's hook in the boot loaders; its answer is not used.
void platform_data_hook() { data_boot_check(data_boot_value()); }

void load_objset_database()
{
    objset_db_reset();
    load_objset_db();
    objset_table_build();
}

void load_texture_database()
{
    texdb_reset();
    texdb_load();
}

constexpr DataInitLoader kLoaders[] = {
    load_mot_db,      load_objset_database,     load_texture_database, spr_db_load,
    aet_db_load,      init_task_rob_ctrl_debug, request_load_rob_mot_tbl, platform_data_hook,
};

}  // namespace

// ---- the boot loaders ----

const DataInitLoader* data_init_loaders(size_t* count)
{
    *count = sizeof(kLoaders) / sizeof(kLoaders[0]);
    return kLoaders;
}

void data_init_start()
{
    for (DataInitLoader loader : kLoaders) loader();
}

void data_init_stop()
{
    objset_table_clear();
    objset_db_close();
    texdb_reset();
    spr_db_clear();
    aet_db_clear();
    release_rob_mot_tbl();
    // The platform's data-end notification does nothing in this module.
}

void data_init_release()
{
    switch (sys_get_start_up_mode()) {
    case kStartUpSatellite:
        unload_layout_sets({241, 303, 246, 242});
        unload_sprite_sets({29, 352, 302, 299});
        break;
    case kStartUpTv:
        unload_layout_sets({133});
        unload_sprite_sets({21, 12});
        release_sound_cuesheet(kTvCueSheet);
        break;
    case kStartUpTerminal:
        unload_layout_sets({307});
        unload_sprite_sets({40, 12});
        release_sound_cuesheet(kTerminalCueSheet);
        break;
    default:
        break;
    }
    chritm_tables_release();
    release_bone_data();
    free_objset(20);
    free_objset(21);
    free_objset(1);
    release_mhd_file(int32_t(kCommonMotFile));
    release_mot_file(kCommonMotFile);
    spr_unload_set(613);
    aet_unload_set(517);
    system_data_release();
    string_array_free();
    font_map_unload();
    unload_sprite_sets({0, 10, 611});
    aet_unload_set(1);
    item_table_release();
    removed_module_release();
    kot_data_reset();
    destroy_game_score_setting();
    // A second hook of the removed sprite module; it has no effect either.
    removed_module_release();
    ai_data_release();
}

// ---- the task ----

TaskDataInit::TaskDataInit() : state(0), logo(0), logo_layer(nullptr), voice_frame(-1.0f), loading_icon(0) {}

bool TaskDataInit::init()
{
    init_bone_data_state();
    chritm_tables_set_names();
    // A later start of the module in the same process boots its data again from the first step.
    state = 0;
    voice_frame = -1.0f;
    logo = 0;
    logo_layer = nullptr;
    // The voice is made ready paused; the logo lets it play once (take_voice_chance).
    play_sound_stream(0, kVoiceStream, true);
    boost_on();
    return true;
}

void TaskDataInit::step(int32_t start_up_kind)
{
    switch (state) {
    case 0:
        spr_init_sets();
        spr_load_set(kLogoSpriteSet);
        aet_load_set(kLogoLayoutSet);
        state = 1;
        break;
    case 1:
        if (sets_loading({kLogoSpriteSet}, {kLogoLayoutSet})) break;
        create_logo(*this);
        state = 2;
        break;
    case 2:
        string_array_request();
        font_map_load();
        load_sprite_sets({10, 0, 611, 613});
        load_layout_sets({1, 517});
        a3d::db_load_start();
        state = 3;
        break;
    case 3:
        check_set_reads({10, 0, 611, 613}, {1, 517});
        if (string_array_load() || font_map_is_loading() || sets_loading({10, 0, 611, 613}, {1, 517}) ||
            a3d::db_is_loading())
            break;
        // The match waits for scenes the database no longer names: one that its reader refused in
        // part, or that names none, ends the run as a missing one does.
        if (a3d::db_is_incomplete()) file_fatal_data_error(a3d::DB_FILE, "refused: scenes the database leaves out");
        show_loading_icon(&loading_icon);
        state = 4;
        break;
    case 4:
        request_common_loads();
        state = 5;
        break;
    case 5:
        if (common_loads_busy()) break;
        state = finish_common_loads(start_up_kind);
        break;
    case 6:
        kot_data_reset2();
        create_game_score_setting();
        request_game_score_setting();
        load_sprite_sets({29, 352, 302, 299});
        load_layout_sets({241, 303, 246, 242});
        resident_cache_request();
        state = 7;
        break;
    case 7:
        if (sets_loading({29, 352, 302, 299}, {241, 303, 246, 242}) || resident_cache_loading() ||
            is_game_score_setting_loading())
            break;
        parse_game_score_setting();
        state = kDataInitDone;
        break;
    case 8:
        load_sprite_sets({12, 21});
        load_layout_sets({133});
        load_sound_cuesheet(kTvCueSheet);
        state = 9;
        break;
    case 9:
        if (sets_loading({12, 21}, {133}) || load_sound_cuesheet_wait(kTvCueSheet)) break;
        state = kDataInitDone;
        break;
    case 10:
        kot_data_reset2();
        kot_data_request();
        load_layout_sets({307});
        load_sprite_sets({40, 12});
        load_sound_cuesheet(kTerminalCueSheet);
        state = 11;
        break;
    case 11:
        if (sets_loading({40, 12}, {307}) || load_sound_cuesheet_wait(kTerminalCueSheet) || kot_data_loading())
            break;
        kot_data_parse();
        state = kDataInitDone;
        break;
    default:
        break;
    }
}

bool TaskDataInit::take_voice_chance(float logo_frame, bool pad_held)
{
    if (!(voice_frame > 0.0f) || logo == 0 || !(logo_frame > voice_frame)) return false;
    voice_frame = -1.0f;
    return pad_held;
}

bool TaskDataInit::ctrl()
{
    step(sys_get_start_up_mode());
    const float logo_frame = logo != 0 ? aet_get_object_frame(uint32_t(logo)) : 0.0f;
    if (take_voice_chance(logo_frame, get_pad_with_held(kVoicePadMask) >= 0)) play_sound_stream(0, kVoiceStream, false);
    return false;
}

bool TaskDataInit::dest()
{
    release_aet_handle(&loading_icon);
    boost_off();
    set_clear_color_argb(0xFF000000);
    aet_free_set_objects(kLogoLayoutSet);
    spr_unload_set(kLogoSpriteSet);
    aet_unload_set(kLogoLayoutSet);
    return true;
}

// The attention notice of the logo, printed into the rectangle that the logo layer marks.
void TaskDataInit::disp()
{
    if (state < 4 || logo == 0) return;
    AetLayoutMap layout;
    aet_get_layout(&layout, kLogoScene, logo_layer, 0, 9, nullptr, aet_get_object_frame(uint32_t(logo)));
    const LayerStatus* top_left = aet_layout_find(layout, "p_attention_lt");
    const LayerStatus* bottom_right = aet_layout_find(layout, "p_attention_rb");
    const char* text = string_array_get(kAttentionText);
    if (!top_left || !bottom_right || !text) return;

    app::PrintGCFont font;
    font.setFont(1);
    font.setSpacingType(2);
    font.setSize(32.0f);
    font.character_spacing = 3.0f;
    font.line_spacing = 4.0f;

    const float x = top_left->position[0];
    const float y = top_left->position[1];
    const float width = bottom_right->position[0] - x;
    const float height = bottom_right->position[1] - y;
    app::PrintGC gc;
    gc.font = &font;
    gc.setPrintArea(x, y, width, height, top_left->screen_mode);
    float text_width = 0.0f;
    float text_height = 0.0f;
    gc.measureString(text, int32_t(std::strlen(text)), 0.0f, &text_width, &text_height);
    // Centred on the rectangle: horizontally by the print flag, vertically by the cursor.
    gc.cursor_x = gc.line_x = x + width / 2.0f;
    gc.cursor_y = gc.line_y = y + (height - text_height) / 2.0f;
    const float opacity = top_left->opacity < 0.0f ? 0.0f : (top_left->opacity > 1.0f ? 1.0f : top_left->opacity);
    gc.color[0] = gc.color[1] = gc.color[2] = 0;
    gc.color[3] = uint8_t(prj::truncate_to_int32(opacity * 255.0f));
    constexpr uint32_t kCentreOnCursorX = 0x8;
    gc.printf_flags(kCentreOnCursorX, "%s", text);
}

void TaskDataInit::disp2()
{
    if (logo != 0) aet_set_object_speed(uint32_t(logo), get_game_speed());
    if (data_init_loading_icon_due(aet_get_object_end(uint32_t(logo)), module_option_home_console()))
        aet_set_object_visible(uint32_t(loading_icon), true);
}

// ---- the task's interface ----

DataInitLogo data_init_logo(int region_code, bool home_console)
{
    DataInitLogo logo{};
    logo.layer = region_code == 0 ? "logo_jpn" : "logo_usu";
    logo.voice_frame = region_code == 0 ? 645.0f : 263.0f;
    logo.start_marker = region_code == 1 ? "REATING_s" : "ORSEN_s";
    logo.end_marker = home_console ? "ORSEN_e" : "INFO_end";
    return logo;
}

bool data_init_loading_icon_due(bool logo_ended, bool home_console) { return logo_ended && !home_console; }

TaskDataInit* get_data_init_task() { return g_data_init.ptr(); }

bool data_init_is_done() { return g_data_init->state == kDataInitDone; }

void data_init_start_task() { start_task(g_data_init.ptr(), "DATA_INITIALIZE"); }

void data_init_kill() { kill_task(g_data_init.ptr()); }

void static_objects_data_init() { g_data_init.construct(); }
