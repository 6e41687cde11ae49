// The stage select and the random stage bag.
#include "arcade/src/select/sel_stage.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/select_systems.h"
#include "cs/string_array.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/frame_timer.h"
#include "port/input.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/platform_system.h"

namespace {

// Runs the stage select as a small state machine and deals random stages from a bag. ctrl waits
// for the sprite and layout sets, starts the cursor task, then copies the value under the active
// cursor into selection each tick until it is decided or the time runs out. Closing swaps a random
// choice for the stage picked earlier by preselect_random, then waits for the closing layers. The
// owner calls preselect_random before starting the task and activate_side once is_selecting is
// true. The bag is shared by the screen and get_stage_or_random.
constexpr uint32_t kSpriteSet = 326;
constexpr uint32_t kLayoutSet = 277;
// The bag is indexed by stage number, so 41 slots cover 0..40; the random cell's own value, 41,
// has no slot and must be filtered out before indexing.
constexpr int32_t kBagStages = 41;
// 1200 frames are the 20 seconds promised by activate_side, at 60 frames a second.
constexpr int32_t kSelectFrames = 1200;
constexpr int32_t kDeveloperStageKey = 45;
constexpr int32_t kCancelText = 1008;

// Rows run left to right, top to bottom, with the random cell in the centre at (3, 1).
// activate_side uses the lookup of that cell without a null check, so its row must stay. A new
// stage needs a value below kBagStages to be dealt at random.
constexpr SelGridEntry kStageGrid[21] = {
    {0, 0, 14, 332, 331, "stage_icon_are_c"}, {1, 0, 6, 332, 331, "stage_icon_nyc_c"},
    {2, 0, 15, 332, 331, "stage_icon_slk_c"}, {3, 0, 10, 332, 331, "stage_icon_sin_c"},
    {4, 0, 7, 332, 331, "stage_icon_cas_c"},  {5, 0, 8, 332, 331, "stage_icon_riv_c"},
    {6, 0, 40, 332, 331, "stage_icon_smo_c"}, {0, 1, 17, 332, 331, "stage_icon_gul_c"},
    {1, 1, 19, 332, 331, "stage_icon_bar_c"}, {2, 1, 11, 332, 331, "stage_icon_djo_c"},
    {3, 1, 41, 332, 331, "stage_icon_rnd_c"}, {4, 1, 9, 332, 331, "stage_icon_jin_c"},
    {5, 1, 5, 332, 331, "stage_icon_ter_c"},  {6, 1, 4, 332, 331, "stage_icon_ban_c"},
    {0, 2, 13, 332, 331, "stage_icon_hai_c"}, {1, 2, 20, 332, 331, "stage_icon_tan_c"},
    {2, 2, 39, 332, 331, "stage_icon_gym_c"}, {3, 2, 16, 332, 331, "stage_icon_yuk_c"},
    {4, 2, 18, 332, 331, "stage_icon_oro_c"}, {5, 2, 12, 332, 331, "stage_icon_umi_c"},
    {6, 2, 21, 332, 331, "stage_icon_vxl_c"},
};

uint8_t g_bag[kBagStages] = {};

// The preview code of a stage; null when it has none.
const char* preview_code(int32_t stage)
{
    // Indexed by stage - 4: stage 4 gives "ban" and stage 20 gives entry 16, "tan". The 17 entries
    // must match the range tested below.
    static const char* const kCodes[] = {"ban", "ter", "nyc", "cas", "riv", "jin", "sin", "djo", "umi",
                                         "hai", "ari", "slk", "yuk", "gul", "aur", "bar", "tan"};
    if (stage >= 4 && stage <= 20) return kCodes[stage - 4];
    if (stage >= 21 && stage <= 25) return "vxl";
    if (stage == 39) return "gym";
    if (stage == 40) return "smo";
    if (stage == kSelRandomStage) return "rnd";
    return nullptr;
}

// Stage 21 stands for 21..24: one of them by the frame counter's two lowest bits.
int32_t resolve_vexal(int32_t stage) { return stage == 21 ? 21 + int32_t(get_frame_count() & 3u) : stage; }

bool wide() { return sel_wide_screen(); }
int32_t scene_a() { return wide() ? 332 : 331; }
int32_t scene_b() { return wide() ? 336 : 335; }

bool online_signed_in()
{
    const ModeState* mode = get_mode_state();
    return mode && mode->mode == MODE_ONLINE && is_user_signed_in(get_primary_user());
}

void play(int32_t slot, int32_t scene, const char* layer, int32_t priority, uint32_t flags,
          const char* start = nullptr, const char* end = nullptr)
{
    // Without the common select object there is no layer to play, and the call does nothing.
    if (TaskSelCommon* common = get_sel_common())
        common->play_layer(slot, scene, layer, nullptr, priority, flags, start, end);
}

void stop(int32_t slot)
{
    if (TaskSelCommon* common = get_sel_common()) common->stop_layer(slot);
}

bool done(int32_t slot)
{
    const TaskSelCommon* common = get_sel_common();
    // A missing common object counts as finished, so the closing state cannot wait forever on
    // layers that nobody plays.
    return !common || common->layer_done(slot);
}

void set_time(int32_t frames)
{
    if (TaskSelCommon* common = get_sel_common()) common->set_time(frames);
}

int32_t time_left()
{
    const TaskSelCommon* common = get_sel_common();
    // Without the common object this reads as time up, which makes ctrl decide the cell under the
    // cursor at once.
    return common ? common->get_time() : 0;
}

}  // namespace

const SelGridEntry* find_stage_cell(int32_t stage)
{
    for (const SelGridEntry& e : kStageGrid)
        if (e.value == stage) return &e;
    return nullptr;
}

int32_t pick_random_stage()
{
    // The first pass fails only when each of the 20 real stages has been dealt; the bag is then
    // emptied and the second pass finds all 20 again.
    for (int32_t pass = 0; pass < 2; ++pass) {
        int32_t candidates[21];
        int32_t n = 0;
        for (const SelGridEntry& e : kStageGrid)
            if (e.value != kSelRandomStage && e.value >= 0 && e.value < kBagStages && g_bag[e.value] == 0)
                candidates[n++] = e.value;
        if (n > 0) {
            // With 20 candidates and frame count 47 the index is 7. As stages are dealt the list
            // shrinks, so the same count can give another stage.
            const int32_t pick = candidates[get_frame_count() % uint32_t(n)];
            ++g_bag[pick];
            return pick;
        }
        reset_random_stage_bag();
    }
    return kStageGrid[0].value;
}

void reset_random_stage_bag() { std::memset(g_bag, 0, sizeof g_bag); }

int32_t get_stage_or_random() { return resolve_vexal(pick_random_stage()); }

void TaskSelStage::preselect_random()
{
    // This takes a stage out of the bag even if the players later choose another one.
    random_stage = resolve_vexal(pick_random_stage());
    selection = random_stage;
}

bool TaskSelStage::activate_side(int32_t side)
{
    if ((side != 0 && side != 1) || cursor.is_active(side)) return false;
    const SelGridEntry* cell = find_stage_cell(kSelRandomStage);
    // The cells must already be built, which holds once is_selecting is true.
    cursor.activate(side, cell->x, cell->y);
    set_time(kSelectFrames);
    return true;
}

// The alive test keeps an answer left in the caution object from counting while this task is not
// running.
bool TaskSelStage::cancel_confirmed() { return is_task_alive(this) && caution.get_answer() == 0; }

bool TaskSelStage::init()
{
    spr_load_set(kSpriteSet);
    aet_load_set(kLayoutSet);
    // selection and random_stage are left alone here because preselect_random has set them before
    // the task starts.
    preview_slot = 0;
    state = 0;
    caution.setup();
    return true;
}

void TaskSelStage::update_preview()
{
    // 21 to 24 share one preview, so resolving 21 to, say, 23 after the decision does not restart
    // the animation.
    if (selection == shown_stage || (selection >= 21 && selection <= 24 && shown_stage >= 21 && shown_stage <= 24))
        return;
    shown_stage = selection;
    // Previews alternate between slots 19 and 20. Going from 0 to 1 clears and reuses slot 20
    // while slot 19 keeps the former picture.
    preview_slot ^= 1;
    stop(18);
    stop(19 + preview_slot);
    stop(21);
    const int32_t d = wide() ? 336 : 335;
    if (selection == kSelRandomStage) play(18, d, "stage_icon_random_base", 11, kSelLoop);
    const char* code = preview_code(selection);
    // A selection without a code, such as -1, clears both preview slots and the name.
    if (!code) {
        stop(19);
        stop(20);
        stop(21);
        return;
    }
    char stay[16];
    std::snprintf(stay, sizeof stay, "%s_stay", code);
    play(19 + preview_slot, d, "stage_graph_l_base", 5, selection == kSelRandomStage ? kSelLoop : kSelHold, code, stay);
    play(21, d, get_option_byte6() ? "stage_name_l_base_e" : "stage_name_l_base", 9, kSelHold, code, stay);
}

bool TaskSelStage::ctrl()
{
    const bool e = get_option_byte6() != 0;
    switch (state) {
    case 0:
        // No layer may be played from these sets until both have finished loading.
        if (spr_is_set_loading(kSpriteSet) || aet_is_set_loading(kLayoutSet)) break;
        play(15, scene_a(), "deco_tit_chara_out_stage_in", 9, kSelHold, "stg_in_start", "stg_in_end");
        play(16, scene_b(), "stage_icon_base_in", 11, kSelHold);
        play(17, scene_b(), e ? "stage_icon_name_in_e" : "stage_icon_name_in", 15, kSelHold);
        play(7, scene_a(), "bg_light_change", 1, kSelLoop, "loop_start", "loop_end");
        start_task(&cursor, "SEL_CURSOR");
        cursor.build_cells(kStageGrid, 21);
        state = 1;
        break;
    case 1:
        if (is_task_running(&cursor)) state = 2;
        break;
    case 2: {
        const int32_t side = cursor.is_active(0) ? 0 : 1;
        // Input is switched off each tick and given back below only when no cancel question is up,
        // so the cursor cannot move behind the question.
        cursor.set_input_enabled(side, false);
        if (!is_task_registered(&caution)) {
            if (caution.get_answer() == 0) break;  // the sequencer cancels
            if (module_option_home_console() || online_signed_in()) {
                cursor.set_input_enabled(side, true);
            } else {
                const int32_t pad = get_cancel_pad();
                if (pad >= 0) {
                    caution.setup();
                    caution.text = string_array_get(kCancelText);
                    caution.yes_no = 1;
                    // The answer starts at 1 because 0 is what cancel_confirmed takes as yes.
                    caution.answer = 1;
                    caution.pads = pad;
                    start_task(&caution, "CANCEL_CAUTION");
                } else {
                    cursor.set_input_enabled(side, true);
                }
            }
        }
        const bool any = cursor.is_active(0) || cursor.is_active(1);
        const bool all = (!cursor.is_active(0) || cursor.is_decided(0)) && (!cursor.is_active(1) || cursor.is_decided(1));
        // any keeps the screen open while no cursor has been activated, since all is true with no
        // active side.
        if (any && all) {
            set_time(0);
            if (selection == 21) {
                // The later lines win: frame count 5 gives 22, holding the key puts it back to 21,
                // and the debug unlock makes it 23 in either case.
                selection = resolve_vexal(selection);
                if (input_held(get_input(0), kDeveloperStageKey)) selection = 21;
                if (is_debug_unlock()) selection = 23;
            }
            state = 3;
        }
        break;
    }
    case 3:
        if (cursor.is_settling()) break;
        play(15, scene_a(), "deco_tit_stage_out", 9, kSelHold);
        play(16, scene_b(), "stage_icon_base_out", 11, kSelHold);
        play(17, scene_b(), e ? "stage_icon_name_out_e" : "stage_icon_name_out", 15, kSelHold);
        state = 4;
        break;
    case 4:
        if (done(15) && done(16) && done(17)) return true;
        break;
    default: break;
    }
    // Runs after the switch, so a state changed above already takes effect in the same tick.
    if (state == 2) {
        const int32_t side = cursor.is_active(0) ? 0 : 1;
        if (cursor.is_active(side)) {
            selection = cursor.get_value(side);
            // When time runs out the current cell is decided for the player; a value with no grid
            // entry falls back to the random cell.
            if (time_left() == 0 && !cursor.is_decided(side)) {
                const SelGridEntry* cell = find_stage_cell(selection);
                if (!cell) cell = find_stage_cell(kSelRandomStage);
                cursor.place(side, cell->x, cell->y, true);
            }
            update_preview();
        }
    } else if (state == 3) {
        // The preview then changes from the random picture to the stage that will be played.
        if (selection == kSelRandomStage) selection = random_stage;
        update_preview();
    }
    return false;
}

bool TaskSelStage::dest()
{
    kill_task(&cursor);
    // The layers are stopped before the layout set they come from is freed and unloaded.
    for (int32_t slot : {19, 20, 21, 7, 17, 16, 18, 15}) stop(slot);
    aet_free_set_objects(kLayoutSet);
    aet_unload_set(kLayoutSet);
    spr_unload_set(kSpriteSet);
    state = 0;
    return true;
}

void static_objects_stage_select() { reset_random_stage_bag(); }
