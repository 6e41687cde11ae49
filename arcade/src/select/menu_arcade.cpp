// The arcade branch of the main menu: "ARCADE MENU" with its children "NORMAL MENU" (the arcade
// settings) and "SCOREATTACK MENU", and the chain of the two team-course menus.
#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/course_menu.h"
#include "arcade/src/select/menu_tree.h"
#include "cs/licence_challenge.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "fw/prj/prj_round.h"
#include "port/cs_pad.h"
#include "port/module_entry.h"

namespace {

// Runs the arcade branch: a list of four modes whose choice starts a child task, and the settings
// and score-attack screens that start a game. TaskMenuArcade holds one child at a time and keeps
// its own list closed until that child has ended. In the two game screens, on_decide and on_cancel
// only begin closing the windows; ctrl starts the game once they are closed and decided is set.
// That flag is left behind for TaskMenuArcade::init, which reopens the screen the game came from.
// reset_arcade_menu clears the whole branch, including the course menus, so that the next entry
// starts at the plain list.
constexpr MenuValueRow kArcadeRows[5] = {
    {419, MENU_VALUE_LEVEL}, {429, MENU_VALUE_ROUNDS}, {425, MENU_VALUE_TIME},
    {435, MENU_VALUE_LIFE},  {440, MENU_VALUE_LIFE},
};
// Indexed by row like kArcadeRows. The ids are not in sequence: rounds, in row 1, uses 123 and
// time, in row 2, uses 122.
constexpr int32_t kArcadeHelp[5] = {121, 123, 122, 124, 125};
constexpr uint32_t kSwapMask = 8;
constexpr uint32_t kOneLifeMask = 1024;

constexpr int32_t kRouteIcons[3] = {54756, 54757, 54758};
// Indexed by character, 0 to 20; entries 0 and 19 share an icon. disp checks the stored number
// against this range before it reads the table.
constexpr int32_t kCharaIcons[21] = {54670, 54685, 54679, 54686, 54676, 54684, 54675, 54677, 54681, 54689, 54671,
                                     54680, 54688, 54672, 54674, 54682, 54683, 54678, 54687, 54670, 54673};
constexpr const char* kRouteMarkers[3][2] = {{"route_a_s", "route_a_e"}, {"route_b_s", "route_b_e"},
                                             {"route_c_s", "route_c_e"}};

// Help line of a row, a line break and string 120.
void compose_help(char* out, size_t size, int32_t id)
{
    const char* first = string_array_get(id);
    const char* second = string_array_get(120);
    // A string that can't be found becomes an empty line. Text longer than size is cut off and
    // still terminated.
    std::snprintf(out, size, "%s\n%s", first ? first : "", second ? second : "");
}

// The value names follow their label in the string array: for the time row, label 425, index 1
// gives 425 + 1 + 1 = 427. A new value therefore needs its string in that place.
const char* value_text(const MenuValueRow& row, int32_t index) { return string_array_get(row.label + 1 + index); }

void put_sprite(int32_t id, float x, float y, float scale, float opacity)
{
    SprArgs args;
    args.id = id;
    args.position[0] = x;
    args.position[1] = y;
    args.scale[0] = args.scale[1] = scale;
    args.flags = 0x400000;
    args.priority = 18;
    // Opacity goes into the top byte over white: 0.5 gives 127, so 0x7FFFFFFF. It has to stay
    // within 0 to 1, since 1.01 would give 257, which the shift cuts down to 1, almost
    // transparent.
    args.color = (uint32_t(prj::truncate_to_int64(opacity * 255.0f)) << 24) | 0xFFFFFFu;
    spr_put(args);
}

}  // namespace

bool menu_boss_unlock_state() { return user_boss_unlocked() || module_option_boss_unlocked(); }

// ---- the arcade menu -----------------------------------------------------------------------

void reset_arcade_menu(TaskMenuArcade* menu)
{
    if (!menu) return;
    menu->row = 0;
    menu->decided = 0;
    menu->normal_menu.row = 0;
    menu->normal_menu.decided = 0;
    menu->score_attack_menu.row = 0;
    menu->score_attack_menu.decided = 0;
    // Taking the present state as already seen keeps the unlock notice quiet until the state
    // changes after this point.
    menu->normal_menu.seen_unlock = menu_boss_unlock_state() ? 1 : 0;
    TaskMenuArcadeLicenceChallenge& licence = menu->licence_menu;
    licence.row = 0;
    licence.decided = 0;
    licence.first_visible = 0;
    licence.count_seen = -1;
    lc_load_progress();
    // The course menus are separate objects, not members of this menu, yet init asks for their
    // result, so they are cleared along with it.
    reset_course_menus();
}

bool TaskMenuArcade::init()
{
    menu_family_start(this);
    last_row = 3;
    wrap_rows = 0;
    for (uint8_t& s : row_state) s = 0;
    head_window.init();
    list_window.init();
    head_window.priority = 14;
    list_window.priority = 14;
    head_window.open(25);
    ending = 0;
    child = nullptr;
    // The return path after a game: the screen whose flag is still set opens at once in place of
    // the list. If its start fails, child stays null and the list opens as usual.
    if (normal_menu.decided) {
        if (start_task(&normal_menu, "NORMAL MENU")) child = &normal_menu;
    } else if (score_attack_menu.decided) {
        if (start_task(&score_attack_menu, "SCOREATTACK MENU")) child = &score_attack_menu;
    } else if (licence_menu.decided) {
        if (start_task(&licence_menu, "LICENCECHALLENGE MENU")) child = &licence_menu;
    } else if (course_team_result() == 2) {
        // The course list needs the settings chosen before it, which this menu kept in
        // course_request and course_level when it first opened the list.
        child = open_course_team_menu(course_request, course_level);
    }
    if (!child) list_window.open(15);
    return true;
}

bool TaskMenuArcade::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    if (closed) {
        result = true;
        if (decided) {
            decided = 0;
            menu_pads_both();
            return result;
        }
    }
    if (!ending && child) {
        // This has to come before the registration test: the result is 2 only once the settings
        // menu has gone, and the code below would then take it for a cancelled child and reopen
        // the list.
        if (is_course_setting_menu(child) && course_setting_result() == 2) {
            course_request = get_course_setting_request(&course_level);
            child = open_course_team_menu(course_request, course_level);
        }
        if (child && is_task_registered(child)) {
            // Every way out of this method calls menu_pads_both before it returns; a new return
            // has to do the same.
            menu_pads_both();
            return result;
        }
        // A course list that has ended leads one step back in the chain, to the course settings,
        // and not to the arcade list.
        if (child && is_course_team_menu(child)) {
            child = open_course_setting_menu();
            menu_pads_both();
            return result;
        }
        // Any other child that ended brings the list back, and input is handled again in this same
        // call.
        list_window.open(15);
        child = nullptr;
    }
    if (!ending) {
        TaskCsMenu::ctrl();
        set_explain_id(115 + row);
        set_control_id(3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuArcade::on_cursor_v(int32_t delta)
{
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuArcade::on_decide(int32_t pad)
{
    if (child) return;
    switch (row) {
    case 0:
        normal_menu.row = 0;
        normal_menu.decided = 0;
        // Brought up to date on each fresh choice, so the notice in the settings screen appears
        // only when the unlock happened between this choice and a later init, as after a game.
        normal_menu.seen_unlock = menu_boss_unlock_state() ? 1 : 0;
        if (start_task(&normal_menu, "NORMAL MENU")) child = &normal_menu;
        break;
    case 1:
        score_attack_menu.row = 0;
        score_attack_menu.decided = 0;
        if (start_task(&score_attack_menu, "SCOREATTACK MENU")) child = &score_attack_menu;
        break;
    case 2:
        reset_licence_challenge_menu(&licence_menu);
        if (start_task(&licence_menu, "LICENCECHALLENGE MENU")) child = &licence_menu;
        break;
    default: child = open_course_setting_menu(); break;
    }
    // The list makes room for the child; ctrl opens it again when the child has ended.
    if (child || row == 3) list_window.close();
    TaskCsMenu::on_decide(pad);
    // This menu doesn't mark itself as decided; the child's own flag records the way back.
    decided = 0;
}

void TaskMenuArcade::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    menu_close_frames(this, &head_window, &list_window);
    ending = 1;
    // Leaving the branch forgets all its choices; a flag left set would make the main menu's
    // return path open this menu again.
    reset_arcade_menu(this);
}

bool TaskMenuArcade::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    return true;
}

void TaskMenuArcade::disp()
{
    menu_draw_title(&head_window, 375);
    MenuRowLine rows[4];
    for (int32_t i = 0; i < 4; ++i) rows[i] = {string_array_get(414 + i), nullptr, i == row, row_state[i] != 0};
    menu_draw_rows(&list_window, rows, 4, 0, nullptr);
}

// ---- the arcade settings -------------------------------------------------------------------

bool TaskMenuArcadeNormal::init()
{
    menu_family_start(this);
    row = 0;
    last_row = 4;
    last_column = 4;
    wrap_rows = 0;
    // Reads the settings that dest stores with the same count and last argument; the two calls
    // must stay matched.
    menu_load_settings(value, kArcadeRows, 5, 0);
    // The column stands for the value index of the current row, so it has to start from that row's
    // loaded value.
    column = value[row];
    for (uint8_t& s : row_state) s = 0;
    arrows.init_lr();
    menu_value_row_changed(this, &arrows, value, kArcadeRows);
    list_window.init();
    head_window.init();
    list_window.priority = 14;
    list_window.open(17);
    menu_open_head_over_list(&head_window, &list_window, 26);
    ending = 0;
    unlock_window.setup();
    unlock_window.pads = 0;
    unlock_window.guide_visible = 0;
    const uint8_t unlocked = menu_boss_unlock_state() ? 1 : 0;
    // seen_unlock survives between runs of this screen, so the notice shows once for a change and
    // not again at the next entry.
    if (unlocked != seen_unlock) {
        start_task(&unlock_window, "UNLOCK_VEXAL");
        unlock_window.text = string_array_get(1007);
        seen_unlock = unlocked;
    }
    help_text[0] = 0;
    return true;
}

bool TaskMenuArcadeNormal::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, &list_window);
    // The notice must be gone as well as the windows closed before the screen ends; until then it
    // also holds back input.
    if (closed && !is_task_registered(&unlock_window)) {
        result = true;
        if (decided) {
            PlayModeRequest request;
            // The request takes life, life, time and rounds, while the rows run level, rounds,
            // time, life, life, hence the indices 3, 4, 2, 1. Level goes to start_play_mode by
            // itself.
            request.set(int16_t(menu_value_of(MENU_VALUE_LIFE, value[3])), int16_t(menu_value_of(MENU_VALUE_LIFE, value[4])),
                        uint8_t(menu_value_of(MENU_VALUE_TIME, value[2])), uint8_t(menu_value_of(MENU_VALUE_ROUNDS, value[1])));
            const bool swap = get_pad_with_held(kSwapMask) == 0;
            // The life rows follow the player's side: 200 and 150 become 150 and 200 when the
            // sides are swapped, and the same flag goes on to start_play_mode.
            if (swap) std::swap(request.life_1p, request.life_2p);
            start_play_mode(0, request, uint8_t(value[0]), swap);
        }
    }
    if (!ending && !is_task_registered(&unlock_window)) {
        TaskCsMenu::ctrl();
        compose_help(help_text, sizeof help_text, kArcadeHelp[row]);
        set_explain_text(help_text);
        set_control_id(3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuArcadeNormal::on_cursor_v(int32_t delta)
{
    if (row_state[row] != 0) return false;
    menu_value_row_changed(this, &arrows, value, kArcadeRows);
    return TaskCsMenu::on_cursor_v(delta);
}

bool TaskMenuArcadeNormal::on_cursor_h(int32_t delta)
{
    menu_value_column_changed(this, &arrows, value, kArcadeRows, delta);
    return TaskCsMenu::on_cursor_h(delta);
}

void TaskMenuArcadeNormal::close_all()
{
    menu_close_frames(this, &head_window, &list_window);
    // Removes a notice that is still up, because ctrl would otherwise wait for it before it ends
    // the screen.
    kill_task(&unlock_window);
    arrows.release();
    ending = 1;
}

void TaskMenuArcadeNormal::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
}

void TaskMenuArcadeNormal::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

bool TaskMenuArcadeNormal::dest()
{
    // Only a confirmed choice is stored; after a cancel the previous settings stay as they were.
    if (decided) menu_store_settings(value, 5, 0);
    TaskCsMenu::dest();
    head_window.reset();
    list_window.reset();
    // Repeats the release in close_all, since the task can also end without passing through it.
    arrows.release();
    help_text[0] = 0;
    return true;
}

void TaskMenuArcadeNormal::disp()
{
    menu_draw_small_title(&head_window, string_array_get(414));
    MenuRowLine rows[5];
    for (int32_t i = 0; i < 5; ++i)
        rows[i] = {string_array_get(kArcadeRows[i].label), value_text(kArcadeRows[i], value[i]), i == row,
                   row_state[i] != 0};
    menu_draw_rows(&list_window, rows, 5, 1, &arrows);
}

// ---- the score attack ----------------------------------------------------------------------

void TaskMenuScoreAttack::show_route()
{
    // The old object is freed first, so at most one route picture exists. This relies on
    // route_object being 0 or a live handle, which is why init zeroes it before the first call.
    aet_free_object(route_object);
    // A row outside the table shows the first route.
    const int32_t r = row >= 0 && row < 3 ? row : 0;
    route_object = aet_create_object_simple(675, "score_route", 18, 0x20000, kRouteMarkers[r][0], kRouteMarkers[r][1]);
}

bool TaskMenuScoreAttack::init()
{
    menu_family_start(this);
    // The row is not set to 0 here as in the arcade settings, because the reset, a fresh choice
    // and a cancel already do that.
    last_row = 2;
    wrap_rows = 0;
    for (uint8_t& s : row_state) s = 0;
    head_window.init();
    head_window.priority = 14;
    ending = 0;
    route_object = 0;
    head_window.open(47);
    show_route();
    const char* first = string_array_get(126);
    const char* second = string_array_get(120);
    std::snprintf(help_text, sizeof help_text, "%s\n%s", first ? first : "", second ? second : "");
    return true;
}

bool TaskMenuScoreAttack::ctrl()
{
    bool result = false;
    const bool closed = menu_step_begin(this, &head_window, nullptr);
    if (closed) {
        result = true;
        if (decided) {
            PlayModeRequest request;
            request.set(220, 220, 45, 2);
            const bool swap = get_pad_with_held(kSwapMask) == 0;
            // Gives the opposite side a single point of life and cuts the match to one round:
            // without a swap, 220 and 220 over two rounds become 220 and 1 over one.
            if (get_pad_with_held(kOneLifeMask) == 0) {
                if (swap) request.life_1p = 1;
                else request.life_2p = 1;
                request.rounds = 1;
            }
            // The row is the chosen route, passed on as its index, 0 to 2.
            start_play_mode_ex(1, request, uint8_t(row), swap);
        }
    }
    if (!ending) {
        TaskCsMenu::ctrl();
        set_explain_text(help_text);
        set_control_id(3);
    }
    menu_pads_both();
    return result;
}

bool TaskMenuScoreAttack::on_cursor_v(int32_t delta)
{
    show_route();
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMenuScoreAttack::close_all()
{
    close_windows();
    head_window.close();
    ending = 1;
}

void TaskMenuScoreAttack::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
}

void TaskMenuScoreAttack::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
    // Cleared after a cancel, so that the arcade menu's init doesn't reopen this screen and a
    // later entry starts at the first route.
    row = 0;
    decided = 0;
}

bool TaskMenuScoreAttack::dest()
{
    TaskCsMenu::dest();
    head_window.reset();
    aet_free_object(route_object);
    route_object = 0;
    help_text[0] = 0;
    return true;
}

void TaskMenuScoreAttack::disp()
{
    // Set before the early return below; otherwise the route picture would stay visible while the
    // window is not open.
    aet_set_object_visible(route_object, head_window.is_open());
    if (!head_window.is_open()) return;
    menu_draw_small_title(&head_window, string_array_get(415));
    MenuRowLine rows[3];
    for (int32_t i = 0; i < 3; ++i) rows[i] = {string_array_get(445 + i), nullptr, i == row, row_state[i] != 0};
    menu_draw_rows(&head_window, rows, 3, 0, nullptr);

    // The best-score panel; without a record: score 0, route 0, character 0. A stored character
    // or route outside its table shows the first one.
    const CsUserData& user = get_system_data()->users[0];
    // A negative score means no record, while 0 counts as one. With a record, a stored character
    // 21 falls back to 0 but the score itself is still shown.
    const bool has_best = user.best_score >= 0;
    const int32_t score = has_best ? user.best_score : 0;
    const int32_t chara = has_best && user.best_score_chara <= 20 ? user.best_score_chara : 0;
    const int32_t route = has_best && user.best_score_route <= 2 ? user.best_score_route : 0;
    CsDrawLayer2 layer;
    CsLayerPos pos;
    if (head_window.get_layer_pos(&pos, "p_txt_score_title_lt", true, nullptr)) {
        CsTextPrinter printer(18, kCsColorTitle, pos.opacity);
        printer.font.setFont(2);
        printer.font.setSize(24.0f);
        printer.font.line_spacing = 0.0f;
        printer.print_at(pos.x, pos.y, 0, "BEST SCORE");
    }
    if (head_window.get_layer_pos(&pos, "p_txt_score_rc", false, nullptr)) {
        // Sixteen bytes hold any 32-bit score: at most eleven characters with the sign, plus the
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", score);
        CsTextPrinter printer(18, kCsColorNormal, pos.opacity);
        printer.font.setSize(36.0f);
        printer.print_at(pos.x, pos.y, 34, text);
    }
    if (head_window.get_layer_pos(&pos, "p_txt_score_name_lt", false, nullptr)) {
        CsTextPrinter printer(18, kCsColorNormal, pos.opacity);
        printer.font.setSize(24.0f);
        printer.print_at(pos.x, pos.y, 0, get_chara_local_name(chara));
    }
    // Each part of the panel is drawn only if the window layout has its position at this moment,
    // so one missing point doesn't hide the others.
    if (head_window.get_layer_pos(&pos, "p_icon_route_c", false, nullptr))
        put_sprite(kRouteIcons[route], pos.x, pos.y, 0.75f, pos.opacity);
    if (head_window.get_layer_pos(&pos, "p_term_chara_icon_c", false, nullptr))
        put_sprite(kCharaIcons[chara], pos.x, pos.y, 0.75f, pos.opacity);
}
