// The customize mode's flow (the CS_TERM customize sub-mode's steps), its main task "CUST_MAIN"
// that loads the screen, the stage and its light tables, and the facade the menus use.
#include "arcade/src/item/customize_mode.h"

#include <cmath>
#include <cstring>
#include <new>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/auth3d/camera.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/equip_rules.h"
#include "arcade/src/item/item_systems.h"
#include "arcade/src/render/light.h"
#include "arcade/src/render/post_process.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_task.h"
#include "cs/system_data.h"
#include "fw/prj/prj_assert.h"
#include "port/cs_stubs.h"
#include "port/static_objects.h"

namespace {

// Runs the customize screen as a chain of steps: init copies and repairs the player's stored sets,
// ctrl loads the view, starts the main task and then the menus, and dest takes them down again.
// The main task loads sprites, layout, stage and light tables in turn and raises a ready flag that
// ctrl waits for. The free functions at the end are what the menus call; they edit the live player
// record and pass the outcome to the equipment task or the camera. They share one heap-made mode,
// one static main task that holds the current set, and that live record, so the mode must be
// created and the static task constructed first.
CustomizeMode* g_mode = nullptr;
StaticObject<customize::ItemMain> g_main_object;
// Relies on static_objects_customize having constructed the object; get_customize_main is the
// accessor that tests for this and gives null before it.
customize::ItemMain& main_task() { return g_main_object.get(); }

constexpr int32_t kCustomizeStage = 26;
constexpr uint32_t kCommonSpriteSet = 619;
constexpr uint32_t kLayoutSet = 523;
constexpr const char* kCustomizeMusic = "rom/sound/bgm/xq5b_tad.adx";

// Indexed by character. The last two entries repeat the set of character 0.
const int32_t kSpriteSets[21] = {45, 58, 52, 59, 50, 57, 49, 51, 54, 61, 46,
                                 53, 60, 47, 48, 55, 56, 455, 456, 45, 45};

// Keeps table lookups inside the 21 entries: 20 stays 20, while 21 or -1 becomes 0.
int32_t clamp_chara(int32_t chara) { return chara < 0 || chara > 20 ? 0 : chara; }

// Any value other than 1 selects set 0, so the result can index the record's two-element arrays
// directly.
int32_t set_index(int32_t set) { return set == 1 ? 1 : 0; }

// The current set's items as 32-bit numbers.
void current_items(const PlayerRecord* record, int32_t* out)
{
    const int32_t set = set_index(main_task().current_set);
    for (int32_t i = 0; i < 24; ++i) out[i] = record ? record->equipment[set][i] : 0;
}

int32_t current_costume(const PlayerRecord* record)
{
    return record ? record->colour_costume[set_index(main_task().current_set)] : 0;
}

customize::ItmEqTask* equipment() { return g_mode ? &g_mode->view.equipment : nullptr; }

// The set's index, its costume and its 24 items to the equipment task.
void update_equipment(int32_t set)
{
    const PlayerRecord* record = customize_player_record();
    if (!record || !g_mode) return;
    const int32_t s = set_index(set);
    int32_t items[24];
    for (int32_t i = 0; i < 24; ++i) items[i] = record->equipment[s][i];
    request_equip(equipment(), s, record->colour_costume[s], items);
}

// A costume's default items into a set; a character without a costume row keeps the set's
// items, with its required slots emptied.
void put_default_items(PlayerRecord* record, int32_t set, int32_t costume)
{
    // The set is used as an array index without a check here, so callers pass 0 or 1.
    const int32_t chara = record->character;
    const int32_t* defaults = item_table(chara, costume);
    for (int32_t i = 0; i < 24; ++i) {
        if (defaults) record->equipment[set][i] = uint16_t(defaults[i]);
        else if (rob_item_slot_required(chara, i)) record->equipment[set][i] = 0;
    }
}

int32_t view_variant() { return g_mode && g_mode->view.is_mirrored() ? 1 : 0; }

void set_yaws(float view_yaw)
{
    if (!g_mode) return;
    // The stage gets the same sum of yaw and base yaw that CustomizeView::step uses for the
    // fighters' root, so both turn together. With a view yaw of 0 and a base yaw of 87 the stage
    // is set to 87 degrees.
    g_mode->view.yaw = view_yaw;
    set_stage_rotation(view_yaw + g_mode->view.base_yaw);
}

// The init's set checks on the mode's copy, each corrected set replacing the set before the
// next check; the corrected sets go back into the customize player record so that a damaged
// stored look is repaired before the view wears it.
void check_sets(PlayerRecord* copy, PlayerRecord* record)
{
    // The order matters because each check reads the copy as the one before left it: an item
    // replaced by the first check is judged in its replaced form by the second.
    bool (*const checks[])(int32_t, const PlayerRecord*, uint16_t*) = {player_set_fix_unknown, player_set_fix_ng,
                                                                       equip_check_owned, player_set_fix_points};
    for (int32_t set = 0; set < 2; ++set) {
        for (auto* check : checks) {
            uint16_t fixed[24];
            // The output array is used only when the check returns true; otherwise the set stays
            // as it is.
            if (check(set, copy, fixed)) std::memcpy(copy->equipment[set], fixed, sizeof(fixed));
        }
        // Items alone are written back; the costumes in the live record are not touched. Without a
        // live record the copy is still repaired.
        if (record) std::memcpy(record->equipment[set], copy->equipment[set], sizeof(copy->equipment[set]));
    }
}

}  // namespace

// ---- start-up objects ----

void create_customize_mode()
{
    // A second call keeps the existing mode. If the allocation fails the pointer stays null, and
    // init, ctrl and dest then return true at once, so the flow passes through instead of waiting.
    if (!g_mode) g_mode = new (std::nothrow) CustomizeMode();
}

void destroy_customize_mode()
{
    if (!g_mode) return;
    // The equipment task is a member of the mode's view, so it has to be killed before the memory
    // that holds it is freed.
    kill_task(&g_mode->view.equipment);
    delete g_mode;
    g_mode = nullptr;
}

void static_objects_customize() { g_main_object.construct(); }

CustomizeMode* get_customize_mode() { return g_mode; }

PlayerRecord* customize_player_record()
{
    ItemMain* main = get_item_main();
    return main ? main->get_player_record(0) : nullptr;
}

customize::ItemMain* get_customize_main() { return g_main_object.built() ? &main_task() : nullptr; }

// ---- the mode ----

void CustomizeMode::reset_camera()
{
    if (!g_mode) return;
    // Takes the character from the copy made in init, not from the live record. Part 0 and variant
    // 0 give the unmirrored whole-body framing.
    g_mode->camera.reset(clamp_chara(g_mode->record.character), 0, 0);
    set_yaws(0.0f);
}

bool CustomizeMode::init()
{
    // Interrupts stay off during loading; ctrl allows them again once the menus open or when the
    // fighters cannot be loaded.
    set_interrupt_allowed(0);
    if (!g_mode) return true;
    g_mode->state = 0;
    PlayerRecord* record = customize_player_record();
    // The copy is taken before the checks because they read it. Later edits by the menu functions
    // go to the live record and do not reach this copy.
    if (record) g_mode->record.assign(*record);
    ng_item_bits_refresh();
    item_name_overrides_refresh();
    item_point_overrides_refresh();
    check_sets(&g_mode->record, record);
    g_mode->view.start_equipment();
    open_wait_screen();
    open_tips();
    return true;
}

bool CustomizeMode::ctrl()
{
    // Steps run 0 load, 1 wait for fighters, 10 start the main task, 11 wait for it, 12 menus, 40
    // done. Each call handles one state, and states 10 to 39 also advance the view afterwards.
    if (!g_mode) return true;
    CustomizeMode& m = *g_mode;
    switch (m.state) {
    case 0:
        m.view.load();
        m.state = 1;
        break;
    case 1: {
        // A fighter whose registration failed and whose fallback slot holds none never loads.
        RobManagement* robs = get_rob_management();
        for (const CustomizeView::Fighter& f : m.view.fighters)
            if (!robs || (!f.loaded && !robs->is_slot_used(f.slot))) {
                prj::print("CustomizeMode: no display fighter in slot %d\n", f.slot);
                set_interrupt_allowed(1);
                m.state = 40;
                return true;
            }
        if (m.view.poll_load()) break;
        // poll_load shows the front fighter as it finishes, so it is hidden again here until state
        // 10 has started the main task.
        m.view.show_front(false);
        m.state = 10;
        break;
    }
    case 10:
        start_customize_main(&main_task(), &m.view, &m.camera);
        m.view.show_front(true);
        m.state = 11;
        break;
    case 11:
        // The flag is raised by ItemMain::ctrl after the stage and its light tables are loaded.
        // Until then the wait screen stays up, though the view already steps.
        if (!is_customize_ready()) break;
        reset_camera();
        open_customize_menus();
        close_tips();
        close_wait_screen();
        set_interrupt_allowed(1);
        play_sound_stream(0, kCustomizeMusic, false);
        m.state = 12;
        break;
    case 12:
        if (customize_menus_running()) break;
        // Setting 40 here makes this same call skip the view step and return true.
        m.state = 40;
        break;
    default:
        stop_sound_stream(0);
        break;
    }
    // Tested after the switch, so the call that moves from state 1 to 10 already steps the view
    // once.
    if (m.state >= 10 && m.state < 40) m.view.step();
    return m.state >= 40;
}

bool CustomizeMode::dest()
{
    // The main task holds pointers to the mode's view and camera, so it is killed before the
    // fighters are released. It is a static object and is killed even when no mode exists.
    kill_task(&main_task());
    if (!g_mode) return true;
    g_mode->view.end_equipment();
    g_mode->view.release_fighters();
    return true;
}

// ---- CUST_MAIN ----

bool start_customize_main(customize::ItemMain* task, CustomizeView* view, CustomizeCamera* camera)
{
    if (!task || !start_task(task, "CUST_MAIN")) return false;
    // The pointers are borrowed from the mode; the task does not own them.
    task->view = view;
    task->camera = camera;
    // Clears the flag so that state 11 of the mode waits for this run's loading.
    task->ready = 0;
    return true;
}

bool customize::ItemMain::init()
{
    state = 0;
    current_set = 0;
    // The number is kept in the task so that dest unloads the very set loaded here, whatever the
    // record's character is by then.
    sprite_set = kSpriteSets[clamp_chara(customize_chara())];
    spr_load_set(uint32_t(sprite_set));
    spr_load_set(kCommonSpriteSet);
    aet_load_set(kLayoutSet);
    return true;
}

bool customize::ItemMain::ctrl()
{
    // Returning false keeps the task running. Each loading state is polled again until its
    // resource is there, and the next request goes out in the step that finds the previous one
    // finished.
    switch (state) {
    case 0:
        if (spr_is_set_loading(uint32_t(sprite_set)) || spr_is_set_loading(kCommonSpriteSet) ||
            aet_is_set_loading(kLayoutSet))
            return false;
        set_customize_viewport();
        state = 1;
        return false;
    case 1:
        // A nonzero result leaves the state at 1, so the opening is tried again on the next call
        // and the stage is requested only after it succeeds.
        if (open_stage_task("STAGE_TASK", 0) != 0) return false;
        request_stage(kCustomizeStage);
        state = 2;
        return false;
    case 2:
        if (is_stage_loading()) return false;
        LightTableProc::request_stage(kCustomizeStage);
        state = 3;
        return false;
    case 3:
        if (LightTableProc::poll() != 0) return false;
        // Raised once, after the last load; from state 10 on the task idles through the default
        // case and keeps its resources for the menus.
        ready = 1;
        state = 10;
        return false;
    case 40:
        return true;
    default:
        return false;
    }
}

bool customize::ItemMain::dest()
{
    close_stage_task();
    spr_unload_set(uint32_t(sprite_set));
    // The layout's objects are freed before the set they come from is unloaded.
    aet_free_set_objects(kLayoutSet);
    aet_unload_set(kLayoutSet);
    spr_unload_set(kCommonSpriteSet);
    ready = 0;
    restore_full_viewport();
    return true;
}

void set_customize_viewport()
{
    const ScreenMode* screen = get_screen_mode();
    if (!screen) return;
    float scale[2];
    screen_mode_scale(scale, screen->mode, 3);
    float pos[2] = {-128.0f, 48.0f};
    screen_mode_convert_pos(pos, screen->mode, pos, 3);
    // Both sizes are rounded up to a multiple of 16. At scale 1, 520 / 16 is 32.5, which becomes
    // 33 and a width of 528, while 720 is already 45 x 16 and stays.
    const int32_t width = int32_t(std::ceil(scale[0] * 520.0f / 16.0f) * 16.0f);
    const int32_t height = int32_t(std::ceil(scale[1] * 720.0f / 16.0f) * 16.0f);
    if (PostProcess* pp = get_post_process())
        pp->set_viewport(int32_t(pos[0]), int32_t(float(screen->height) - (float(height) + pos[1])), width, height);
    // The aspect uses the rounded sizes, so the picture is not stretched by the rounding: 528 /
    // 720 in the example, not 520 / 720.
    camera_set_aspect(double(width) / double(height));
    set_clear_color_argb(0xFF606060u);
}

// Undoes the viewport, the aspect and the clear colour set by set_customize_viewport. It is called
// both from the main task's dest and from leave_customize_view, and running it twice has the same
// result as once.
void restore_full_viewport()
{
    const ScreenMode* screen = get_screen_mode_cur();
    if (!screen) return;
    if (PostProcess* pp = get_post_process()) pp->set_viewport(0, 0, screen->width, screen->height);
    camera_set_aspect(screen->aspect);
    set_clear_color_argb(0xFF000000u);
}

// ---- facade ----

bool is_customize_ready() { return main_task().ready != 0; }

int32_t customize_chara()
{
    const PlayerRecord* record = customize_player_record();
    return record ? record->character : 0;
}

int32_t get_current_set() { return main_task().current_set; }

int32_t costume_of_set(int32_t set)
{
    const PlayerRecord* record = customize_player_record();
    return record ? record->colour_costume[set_index(set)] : 0;
}

const uint16_t* items_of_set(int32_t set)
{
    const PlayerRecord* record = customize_player_record();
    return record ? record->equipment[set_index(set)] : nullptr;
}

void set_costumes(int32_t set, int32_t costume_b, int32_t costume_c)
{
    PlayerRecord* record = customize_player_record();
    if (!record) return;
    // The current set moves first because the default items and the equipment request below use
    // it. Both costumes are stored, but only the chosen set gets new items: with set 0 and
    // costumes 3 and 5, set 0 is filled from costume 3 and set 1 keeps its items.
    main_task().current_set = set_index(set);
    record->colour_costume[0] = uint8_t(costume_b);
    record->colour_costume[1] = uint8_t(costume_c);
    put_default_items(record, main_task().current_set, main_task().current_set == 0 ? costume_b : costume_c);
    update_equipment(main_task().current_set);
    CustomizeMode::reset_camera();
}

void reset_costume_items()
{
    PlayerRecord* record = customize_player_record();
    if (!record) return;
    // Works on set 0 whatever the current set is. Costumes above 5 fall back to 5, so 7 becomes 5
    // and 3 stays 3.
    if (record->colour_costume[0] > 5) record->colour_costume[0] = 5;
    put_default_items(record, 0, record->colour_costume[0]);
    update_equipment(0);
}

void set_costume_items(int32_t costume, const int32_t* items)
{
    PlayerRecord* record = customize_player_record();
    if (!record || !items) return;
    // Writes set 0 and leaves the current set unchanged.
    record->colour_costume[0] = uint8_t(costume);
    for (int32_t i = 0; i < 24; ++i) record->equipment[0][i] = uint16_t(items[i]);
    update_equipment(0);
}

void store_items(const int32_t* items)
{
    PlayerRecord* record = customize_player_record();
    if (!record || !items) return;
    // Writes the record without requesting an equipment change, unlike set_costume_items and
    // clear_slot.
    for (int32_t i = 0; i < 24; ++i) record->equipment[set_index(main_task().current_set)][i] = uint16_t(items[i]);
}

void equip_item(int32_t item)
{
    const PlayerRecord* record = customize_player_record();
    if (!record) return;
    int32_t list[24];
    current_items(record, list);
    const int32_t costume = current_costume(record);
    // The rules work on a local list, which then goes to the equipment task. The record is not
    // changed here; store_items is the call that writes a list into it.
    equip_rule_apply(record->character, costume, list, item);
    request_equip(equipment(), set_index(main_task().current_set), costume, list);
}

void clear_slot(int32_t slot)
{
    PlayerRecord* record = customize_player_record();
    // The slot is checked before it indexes the 24 items; a slot outside 0 to 23 changes nothing.
    if (!record || slot < 0 || slot >= 24) return;
    record->equipment[set_index(main_task().current_set)][slot] = 0;
    update_equipment(main_task().current_set);
}

void removed_items(int32_t item, std::vector<int32_t>* out)
{
    const PlayerRecord* record = customize_player_record();
    if (!record || !out) return;
    int32_t list[24];
    current_items(record, list);
    // Works out what equipping the item would take off, using a copy of the current items, so
    // nothing is equipped.
    equip_rule_removed(record->character, current_costume(record), list, item, out);
}

bool is_point_over(int32_t item)
{
    if (is_debug_unlock()) return false;
    const PlayerRecord* record = customize_player_record();
    if (!record) return false;
    int32_t list[24];
    current_items(record, list);
    // The limit itself is allowed: a total of 10 is not over, 11 is.
    return equip_rule_points(record->character, current_costume(record), list, item) > 10;
}

bool is_slot_required(int32_t slot) { return rob_item_slot_required(customize_chara(), slot); }

int32_t customize_item_cost(int32_t item) { return item_point_cost(customize_chara(), item); }

void adjust_costume_for_item(int32_t slot, int32_t item)
{
    PlayerRecord* record = customize_player_record();
    if (!record) return;
    // A reference into the live record, so the assignments below change the stored costume
    // directly. No equipment request follows here.
    uint8_t& costume = record->colour_costume[set_index(main_task().current_set)];
    const RobItemTableEntry* entry = rob_item_entry(record->character, item);
    if (costume < 5 || costume > 9 || !entry) return;
    if (slot == 10) {
        // Takes the first costume from 5 to 9 whose bit is clear in the item's mask. With bits 5
        // and 6 set the result is 7; with all five set the costume stays.
        for (int32_t j = 5; j <= 9; ++j)
            if (!(entry->costume_mask >> j & 1u)) {
                costume = uint8_t(j);
                return;
            }
        return;
    }
    // For other slots a set bit for the current costume moves it back to 5; a clear bit leaves it.
    if (entry->costume_mask >> costume & 1u) costume = 5;
}

void group_items(int32_t group_key, std::vector<customize::ItmEqTask::Item>* out)
{
    get_group_items(equipment(), group_key, out);
}

void slot_groups(int32_t slot, std::vector<gm_itm::ItemGroupData>* out)
{
    // Without a record the costume reads as 0, which takes the plain slot path.
    const int32_t costume = current_costume(customize_player_record());
    if (costume >= 5 && costume <= 9 && slot == 10) get_slot_groups_costume_body(equipment(), out);
    else get_slot_groups(equipment(), costume, slot, out);
}

const char* customize_item_text(int32_t item) { return rob_item_name(customize_chara(), item); }

void add_camera_height(float delta)
{
    if (g_mode) g_mode->camera.add_height(customize_chara(), delta, view_variant());
}

void add_camera_fov(float delta)
{
    if (g_mode) g_mode->camera.add_fov(customize_chara(), delta, view_variant());
}

void add_model_yaw(float delta)
{
    if (g_mode) set_yaws(g_mode->view.yaw + delta);
}

void add_scene_and_camera_yaw(float delta)
{
    if (!g_mode) return;
    set_yaws(g_mode->view.yaw + delta);
    // The camera orbits by the same delta as the fighters' root, so the eye keeps its angle to
    // them; add_model_yaw turns them under a still camera.
    g_mode->camera.add_yaw(customize_chara(), delta, view_variant());
}

int32_t slot_camera_part(int32_t slot)
{
    // The ranges match slots 0 to 22; slot 23 and any other number fall through to part 0, which
    // reset_view uses to get the whole body.
    if (slot >= 0 && slot <= 7) return 1;
    if (slot >= 8 && slot <= 16) return 2;
    if (slot >= 17 && slot <= 22) return 3;
    return 0;
}

void focus_slot(int32_t slot)
{
    if (!g_mode) return;
    g_mode->camera.reset(customize_chara(), slot_camera_part(slot), view_variant());
    set_yaws(0.0f);
}

void reset_view() { focus_slot(23); }

void toggle_mirror()
{
    if (g_mode) g_mode->view.toggle_mirror();
}

void toggle_freeze()
{
    if (g_mode) g_mode->view.toggle_freeze();
}

void leave_customize_view()
{
    set_stage_effect_flags(0, 1);
    if (g_mode) g_mode->view.show_front(false);
    restore_full_viewport();
}
