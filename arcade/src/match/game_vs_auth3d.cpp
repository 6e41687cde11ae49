// The authored scenes of a match ("GAME_VS_AUTH3D"): the choice of a character's scene or a
// stage introduction, and the task that loads, binds and plays it.
#include <cstring>

#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage.h"
#include "port/cs_stubs.h"
#include "port/input.h"
#include "port/random_stream.h"

namespace {

// Picks a scene for a character or a stage, records the pick and runs it as a task.
// auth_scene_start and auth_stage_scene_start get a uid from the matching chooser, hand it to
// start_scene_task and store it in g_selection where the kind has an entry; the auth_selection_
// queries read it back. auth_preselect stores picks without starting a task. TaskGameVsAuth3D
// requests the load in init, waits in ctrl until the scene is loaded, then sets it up and plays
// it, and releases the handle in dest. An empty pick is uid -1 with variant 255.
constexpr int32_t kNone = -1;
constexpr int32_t kItemLimit = 2000;
constexpr int32_t kBaseSlots = 4;
// A variant number is a slot index: slots 0 to 3 hold the character's own scenes and 4 to 15 the
// item scenes, so variant 6 is item slot 2.
constexpr int32_t kItemSlots = 12;
constexpr int32_t kSlots = kBaseSlots + kItemSlots;

// One character's scene lists, one per scene kind 0 to 4, each ended by -1.
struct CharaScenes {
    int32_t chara;
    int32_t lists[5][5];
};

// clang-format off
const CharaScenes kCharaScenes[] = {
    {0, {{51, 52, 53, 3244, -1}, {14, -1}, {16, -1}, {15, -1}, {11, 12, 13, 3248, -1}}},
    {1, {{637, 638, 639, 3285, -1}, {600, -1}, {602, -1}, {601, -1}, {597, 598, 599, 3258, -1}}},
    {2, {{373, 374, 375, 3268, -1}, {336, -1}, {338, -1}, {337, -1}, {333, 334, 335, 3279, -1}}},
    {3, {{681, 682, 683, 3283, -1}, {644, -1}, {646, -1}, {645, -1}, {641, 642, 643, 3286, -1}}},
    {4, {{284, 285, 286, 3267, -1}, {247, -1}, {249, -1}, {248, -1}, {244, 245, 246, 3255, -1}}},
    {5, {{593, 594, 595, 3276, -1}, {556, -1}, {558, -1}, {557, -1}, {553, 554, 555, 3284, -1}}},
    {6, {{240, 241, 242, 3253, -1}, {203, -1}, {205, -1}, {204, -1}, {200, 201, 202, 3249, -1}}},
    {7, {{328, 329, 330, 3236, -1}, {291, -1}, {293, -1}, {292, -1}, {288, 289, 290, 3245, -1}}},
    {8, {{461, 462, 463, 3280, -1}, {424, -1}, {426, -1}, {425, -1}, {421, 422, 423, 3275, -1}}},
    {9, {{826, 827, 828, 3270, -1}, {789, -1}, {791, -1}, {790, -1}, {786, 787, 788, 3287, -1}}},
    {10, {{95, 96, 97, 3254, -1}, {58, -1}, {60, -1}, {59, -1}, {55, 56, 57, 3252, -1}}},
    {11, {{417, 418, 419, 3282, -1}, {380, -1}, {382, -1}, {381, -1}, {377, 378, 379, 3269, -1}}},
    {12, {{782, 783, 784, 3259, -1}, {745, -1}, {747, -1}, {746, -1}, {742, 743, 744, 3257, -1}}},
    {13, {{139, 140, 141, 3281, -1}, {102, -1}, {104, -1}, {103, -1}, {99, 100, 101, 3251, -1}}},
    {14, {{196, 197, 198, 3277, -1}, {159, -1}, {161, -1}, {160, -1}, {156, 157, 158, 3289, -1}}},
    {15, {{505, 506, 507, 3272, -1}, {468, -1}, {470, -1}, {469, -1}, {465, 466, 467, 3271, -1}}},
    {16, {{549, 550, 551, 3288, -1}, {512, -1}, {514, -1}, {513, -1}, {509, 510, 511, 3274, -1}}},
    {17, {{1993, 1973, 1950, 3246, -1}, {1947, -1}, {1940, -1}, {1939, -1}, {1948, 1983, 2009, 3240, -1}}},
    {18, {{1991, 1982, 2004, 3278, -1}, {1978, -1}, {2008, -1}, {2006, -1}, {2007, 1990, 1971, 3250, -1}}},
    {20, {{3414, 3415, 3416, 3418, -1}, {-1}, {-1}, {-1}, {143, 145, -1}}},
    {21, {{-1}, {-1}, {-1}, {-1}, {-1}}},
};
// The index in a list is also the variant, so a number can mean another scene here: variant 1 of
// kind 4 is 144 in this row but 145 in character 20's row of kCharaScenes.
const CharaScenes kChara20Stages21To25 = {20, {{3414, 3415, 3416, 3418, -1}, {-1}, {-1}, {-1}, {143, 144, 145, -1}}};
const CharaScenes kChara20Stage15 = {20, {{3414, 3415, 3416, 3418, -1}, {-1}, {-1}, {-1}, {143, -1}}};

struct StageScenes {
    int32_t stage;
    int32_t list[3];
};
// Searched from the top with the row for stage 41 as the end mark: an unlisted stage stops there
// and gets an empty list, so that row has to stay last.
const StageScenes kStageScenes[] = {
    {4, {691, 692, -1}}, {5, {733, 734, -1}}, {6, {715, 716, -1}}, {7, {697, 698, -1}},
    {8, {718, 719, -1}}, {9, {712, 713, -1}}, {10, {721, 722, -1}}, {11, {703, 704, -1}},
    {12, {736, 737, -1}}, {13, {709, 710, -1}}, {14, {685, 686, -1}}, {15, {724, 725, -1}},
    {16, {739, 740, -1}}, {17, {727, 728, -1}}, {18, {688, 689, -1}}, {19, {694, 695, -1}},
    {20, {730, 731, -1}}, {21, {706, 707, -1}}, {22, {706, 707, -1}}, {23, {706, 707, -1}},
    {24, {706, 707, -1}}, {25, {706, 707, -1}}, {40, {2086, 2127, -1}}, {39, {2017, 2030, -1}},
    {41, {-1, -1, -1}},
};
// The characters' file codes (lower case) in the names of their win jingles, ids 0 to 18.
const char* const kJingleCodes[19] = {"tor", "nek", "hov", "ogu", "qil", "lik", "pem", "ris", "cim", "bre",
                                      "ynn", "wek", "ilr", "fnc", "zed", "suv", "rok", "bnr", "gul"};
// clang-format on

struct SwAuthData {
    int32_t uid;
    uint8_t variant;
    int32_t item;
};

// The scenes chosen so far in the match: stage, side 0's entry, side 1's entry, winner or loser.
struct AuthSelectionEntry {
    int32_t uid;
    int32_t variant;
};
struct AuthSelection {
    AuthSelectionEntry entry[4];
};
AuthSelection g_selection = {{{-1, 255}, {-1, 255}, {-1, 255}, {-1, 255}}};

// AUTH_WINNER and AUTH_LOSER share the last entry, so starting one overwrites the other. Kinds not
// listed, and an entry scene for a side other than 0 or 1, give null, which callers must test for.
AuthSelectionEntry* selection_entry(int32_t kind, int32_t side)
{
    switch (kind) {
    case AUTH_WINNER:
    case AUTH_LOSER: return &g_selection.entry[3];
    case AUTH_ENTRY: return side == 0 || side == 1 ? &g_selection.entry[1 + side] : nullptr;
    case AUTH_STAGE: return &g_selection.entry[0];
    default: return nullptr;
    }
}

// Character 20's special stages are tested first, since its general row would match at any stage.
// Row 21 ends the scan without being returned, so character 21 and unknown ids give null.
const CharaScenes* chara_row(int32_t chara, int32_t stage)
{
    if (chara == 20 && stage == 15) return &kChara20Stage15;
    if (chara == 20 && stage >= 21 && stage <= 25) return &kChara20Stages21To25;
    for (const CharaScenes& row : kCharaScenes) {
        if (row.chara == 21) break;
        if (row.chara == chara) return &row;
    }
    return nullptr;
}

bool owns_item(const VersusState* versus, int32_t side, int32_t item)
{
    // Without a versus state no item counts as owned, which leaves only the base scenes to choose
    // from.
    return versus && item_bit_test(versus->get_player_record(side)->owned_items, item);
}

VersusState* current_versus()
{
    const TaskGameVs* t = get_game_vs();
    return t ? t->versus : nullptr;
}

}  // namespace

// Fills the 16 slots, then tries four ways in turn: an item scene forced by the mode, an item
// scene picked by held buttons, the slot named by variant, and a random pick among the filled
// slots. A step that finds nothing falls through to the next, so a variant with an empty slot
// still yields a scene if another slot is filled. With no row or no filled slot it returns -1,
// variant 255 and item 0.
int32_t auth_choose_chara_scene(int32_t side, int32_t kind, int32_t variant, bool by_buttons, int32_t stage,
                                int32_t* out_variant, int32_t* out_item)
{
    *out_variant = 255;
    *out_item = 0;
    if (kind < 0 || kind > 4 || side < 0 || side > 1) return kNone;
    VsWorld* world = vs_world();
    const int32_t chara = world->chara(side);
    const CharaScenes* row = chara_row(chara, stage);
    if (!row) return kNone;

    SwAuthData slots[kSlots];
    for (SwAuthData& slot : slots) slot = {kNone, 255, 0};
    int32_t count = 0;
    SwAuthData candidates[kSlots];
    for (int32_t i = 0; i < kBaseSlots && row->lists[kind][i] != -1; ++i) {
        slots[i] = {row->lists[kind][i], static_cast<uint8_t>(i), 0};
        candidates[count++] = slots[i];
    }
    int32_t item_count = 0;
    const Auth3dItem* items = world->chara_items(chara, &item_count);
    const VersusState* versus = current_versus();
    const int32_t flag = kind == AUTH_WINNER ? 0 : 1;
    for (int32_t i = 0; items && i < kItemSlots; ++i) {
        for (int32_t n = 0; n < item_count; ++n) {
            const Auth3dItem& entry = items[n];
            // cmd ties an item to one of the 12 item slots, and type separates winner scenes (0)
            // from the other kinds (1). Of several items with the same cmd the first usable one
            // wins; one that is not owned, not reported by has_item or without a uid leaves the
            // slot open for the next.
            if (entry.cmd != i || entry.type != flag || entry.id >= kItemLimit) continue;
            if (!owns_item(versus, side, entry.id) || !world->has_item(side, entry.id)) continue;
            const int32_t uid = entry.file.empty() ? kNone : world->scene_uid(entry.file.c_str());
            if (uid < 0) continue;
            slots[kBaseSlots + i] = {uid, static_cast<uint8_t>(kBaseSlots + i), entry.id};
            candidates[count++] = slots[kBaseSlots + i];
            break;
        }
    }
    auto take = [&](const SwAuthData& slot) {
        *out_variant = slot.variant;
        *out_item = slot.item;
        return slot.uid;
    };

    // In play mode 3 the force applies only to the winner's own scene, and only if that side has a
    // card. It takes the lowest filled item slot; with none filled the normal choice goes on.
    const bool forced = is_auto_mode() ||
                        (get_play_mode() == 3 && kind == AUTH_WINNER && versus && versus->get_winner_side() == side &&
                         versus->side_has_card(side));
    if (forced) {
        for (int32_t i = kBaseSlots; i < kSlots; ++i)
            if (slots[i].uid != kNone) return take(slots[i]);
    }
    if (by_buttons && variant >= 0 && variant <= 3) {
        const InputState* in = get_input(side);
        for (int32_t j = 0; j < kItemSlots; ++j) {
            // Each direction covers three item slots, one per button. Holding right (variant 1)
            // looks at j = 1, 5 and 9, for buttons 3, 1 and 2; with only button 1 held and item
            // slot 5 filled, the result is variant 4 + 5 = 9.
            if (j % 4 != variant) continue;
            const int32_t action = j < 4 ? ACTION_BUTTON_3 : j < 8 ? ACTION_BUTTON_1 : ACTION_BUTTON_2;
            if (input_held(in, action) && slots[kBaseSlots + j].uid != kNone) return take(slots[kBaseSlots + j]);
        }
    }
    // 255 means no wish and fails this test, which leads to the random draw. Values 4 to 15 reach
    // item slots, so a recorded variant can be passed back in and finds its slot again, provided
    // the slot is still filled and nothing is forced.
    if (variant >= 0 && variant <= 15) {
        if (slots[variant].uid != kNone) return take(slots[variant]);
    }
    if (count == 0) return kNone;
    return take(candidates[random_u32(5) % static_cast<uint32_t>(count)]);
}

// A variant outside the list goes to the random draw. Stage 4 has two scenes: variant 1 gives uid
// 692, while variant 2 or 255 draws between 691 and 692.
int32_t auth_choose_stage_scene(int32_t stage, int32_t variant, int32_t* out_variant)
{
    *out_variant = 255;
    const StageScenes* row = nullptr;
    for (const StageScenes& entry : kStageScenes) {
        row = &entry;
        if (entry.stage == stage || entry.stage == 41) break;
    }
    int32_t count = 0;
    while (count < 3 && row->list[count] != -1) ++count;
    if (count == 0) return kNone;
    if (variant == 255 || variant >= count || variant < 0)
        variant = static_cast<int32_t>(random_u32(5) % static_cast<uint32_t>(count));
    *out_variant = variant;
    return row->list[variant];
}

// Sets what init and ctrl read before the task starts. keep_disabled is cleared here, so a caller
// that wants the scene loaded but not enabled has to set it after this call.
static bool start_scene_task(TaskGameVsAuth3D* task, int32_t side, int32_t kind, int32_t stage, int32_t uid,
                             int32_t item)
{
    task->side = side;
    task->kind = kind;
    task->keep_disabled = 0;
    task->stage = stage;
    task->last_frame = -1.0f;
    task->phase = 0;
    task->uid = uid;
    task->item = item;
    return start_task(task, "GAME_VS_AUTH3D");
}

// A variant of 255 lets the player choose: the first held direction, tested as up, right, left,
// down, becomes variant 0 to 3 and opens the item scenes picked by buttons. With up and left both
// held the result is 0. An explicit variant skips the input altogether.
bool auth_scene_start(TaskGameVsAuth3D* task, int32_t side, int32_t kind, int32_t stage, int32_t variant)
{
    bool by_buttons = false;
    if (variant == 255 && side >= 0 && side <= 1) {
        const InputState* in = get_input(side);
        const int32_t order[4] = {ACTION_UP, ACTION_RIGHT, ACTION_LEFT, ACTION_DOWN};
        for (int32_t n = 0; n < 4; ++n) {
            if (input_held(in, order[n])) {
                variant = n;
                by_buttons = true;
                break;
            }
        }
    }
    int32_t chosen_variant = 255;
    int32_t item = 0;
    const int32_t uid = auth_choose_chara_scene(side, kind, variant, by_buttons, stage, &chosen_variant, &item);
    if (uid == kNone) return false;
    start_scene_task(task, side, kind, stage, uid, item);
    if (AuthSelectionEntry* entry = selection_entry(kind, side)) *entry = {uid, chosen_variant};
    return true;
}

bool auth_stage_scene_start(TaskGameVsAuth3D* task, int32_t stage, int32_t variant)
{
    int32_t chosen = 255;
    const int32_t uid = auth_choose_stage_scene(stage, variant, &chosen);
    if (uid == kNone) return false;
    start_scene_task(task, -1, AUTH_STAGE, stage, uid, 0);
    g_selection.entry[0] = {uid, chosen};
    return true;
}

// Picks the stage and both entry scenes ahead of time, without reading input, and empties the
// shared winner and loser entry. A failed pick is stored as uid -1 and variant 255, because the
// choosers reset their outputs first.
void auth_preselect(int32_t stage)
{
    int32_t variant = 255;
    int32_t uid = auth_choose_stage_scene(stage, 255, &variant);
    g_selection.entry[0] = {uid, variant};
    for (int32_t side = 0; side < 2; ++side) {
        int32_t item = 0;
        uid = auth_choose_chara_scene(side, AUTH_ENTRY, 255, false, stage, &variant, &item);
        g_selection.entry[1 + side] = {uid, variant};
    }
    g_selection.entry[3] = {kNone, 255};
}

int32_t auth_selection_variant(int32_t kind, int32_t side)
{
    const AuthSelectionEntry* entry = selection_entry(kind, side);
    return entry ? entry->variant : 255;
}

int32_t auth_selection_uid(int32_t kind, int32_t side)
{
    const AuthSelectionEntry* entry = selection_entry(kind, side);
    return entry ? entry->uid : kNone;
}

float auth_selection_value(int32_t kind, int32_t side)
{
    const AuthSelectionEntry* entry = selection_entry(kind, side);
    return entry ? a3d::get_category_value(entry->uid) : 0.0f;
}

bool auth_selection_is_item_scene(int32_t kind, int32_t side)
{
    const AuthSelectionEntry* entry = selection_entry(kind, side);
    if (!entry || entry->uid == kNone) return false;
    int32_t count = 0;
    const Auth3dItem* items = vs_world()->chara_items(vs_world()->chara(side), &count);
    // Compares uids and not the stored variant, so a base scene that is also some item's file
    // counts as an item scene. Ownership is not asked.
    for (int32_t n = 0; items && n < count; ++n)
        if (!items[n].file.empty() && vs_world()->scene_uid(items[n].file.c_str()) == entry->uid) return true;
    return false;
}

// Gives a name only for characters 0 to 18 and scenes whose name contains ITM_06; null leaves the
// choice of music to the caller. Character 4 gives "kusudama_jng_qil.adx", 21 bytes with the end
// mark. The buffer is static, so the text must be used before the next call overwrites it.
const char* auth_selection_jingle(int32_t kind, int32_t side)
{
    static char jingle[32];
    const AuthSelectionEntry* entry = selection_entry(kind, side);
    if (!entry || entry->uid == kNone) return nullptr;
    const int32_t chara = vs_world()->chara(side);
    if (chara < 0 || chara > 18) return nullptr;
    const char* name = a3d::uid_get_name(entry->uid);
    if (!name || !std::strstr(name, "ITM_06")) return nullptr;
    std::strcpy(jingle, "kusudama_jng_");
    std::strcat(jingle, kJingleCodes[chara]);
    std::strcat(jingle, ".adx");
    return jingle;
}

// ---- the task ------------------------------------------------------------------------------

TaskGameVsAuth3D::TaskGameVsAuth3D() = default;

bool TaskGameVsAuth3D::init()
{
    item_handed = 0;
    handle = a3d::Handle::create(uid);
    // No load is requested for an invalid handle; ctrl finds it and goes to phase 4, so the task
    // counts as done and nobody waits for it.
    if (a3d::handle_is_valid(handle)) a3d::Auth3dManager::uid_load_req(handle);
    phase = 1;
    set_task_multi_step(this, 1);
    return true;
}

bool TaskGameVsAuth3D::ctrl()
{
    if (!a3d::handle_is_valid(handle)) phase = 4;
    switch (phase) {
    case 1:
        phase = 2;
        [[fallthrough]];
    case 2: {
        // The phase stays 2 until the load is complete, so the setup below runs once, on the first
        // call that finds the scene loaded.
        if (!a3d::handle_is_loaded(handle)) return false;
        if (side == 0 || side == 1) item_handed = vs_world()->hand_item_to_scene(side, item, handle) ? 1 : 0;
        if (kind != AUTH_STAGE) a3d::Scene::chara_bind_rob(handle, 0, side);
        if (!keep_disabled) a3d::handle_set_enable(handle, true);
        const uint8_t side_flag = kind == AUTH_ENTRY && side == 1 ? 1 : 0;
        if (side_flag) a3d::handle_set_reverse(handle, true);
        const prj::vecmath::Matrix4f matrix = a3d::get_base_offset_matrix(uid, stage_get_code(stage), side_flag != 0);
        a3d::handle_set_matrix(handle, matrix.data());
        // A loser's scene repeats with its loop starting at frame 901. A winner's scene plays once
        // and stays enabled at its end.
        if (kind == AUTH_LOSER) {
            a3d::handle_set_repeat(handle, true);
            a3d::handle_set_loop_begin(handle, 901.0f);
        } else if (kind == AUTH_WINNER) {
            a3d::handle_set_disable_at_end(handle, false);
            a3d::handle_set_repeat(handle, false);
        }
        a3d::handle_set_paused(handle, false);
        phase = 3;
        last_frame = a3d::handle_get_last_frame(handle);
        return false;
    }
    case 3:
        if (a3d::handle_get_ended(handle)) {
            phase = 4;
            if (item_handed) vs_world()->show_item_parts(side);
            item_handed = 0;
        }
        return false;
    // A winner scene does not end its own task: it stays alive in phase 4 until TaskGameVs kills
    // it. Other kinds end here.
    default: return kind != AUTH_WINNER;
    }
}

bool TaskGameVsAuth3D::dest()
{
    a3d::Handle::release(handle);
    handle = -1;
    if (kind != AUTH_STAGE) {
        stop_sound_port(side == 1 ? 4 : 3);
        stop_sound_stream(2);
    }
    phase = 0;
    play_started = 0;
    return true;
}

// True once per run, on the first call made in phase 3; dest clears the flag for the next scene.
bool TaskGameVsAuth3D::is_play_started()
{
    if (phase != 3 || play_started) return false;
    play_started = 1;
    return true;
}

// dest puts phase back to 0, so a task that has already ended is recognised by the second test.
bool TaskGameVsAuth3D::is_done() { return phase == 4 || !is_task_running(this); }
