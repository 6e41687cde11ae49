// The online lobby: the background with its music player ("MULTI_BG"), the lobby menu ("MULTI
// MENU") with its rule menu ("RULE MENU"), the character change ("MULTI SEL CHARA") and the
// warning before ranked play ("MULTI_WARN"), and the room rules built from them.
#include <cstdio>
#include <cstring>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/menu_family.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/select/sel_stage.h"
#include "arcade/src/sound/sound.h"
#include "cs/cs_systems.h"
#include "cs/data_select/data_select_task.h"
#include "cs/online/online_tasks.h"
#include "cs/option/option.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "fw/prj/prj_round.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/platform_system.h"

namespace {

// The four task objects exist between their create_ and destroy_ calls; the open_ and kill_
// functions only start and stop them. Fields such as the music index, the menu row and the rule
// values therefore carry over from one run to the next.
TaskMultiBg* g_bg = nullptr;
TaskMultiMenu* g_menu = nullptr;
TaskMultiSelChara* g_sel_chara = nullptr;
TaskMultiWarning* g_warning = nullptr;

constexpr uint32_t kSpriteSet = 620;
constexpr uint32_t kLayoutSet = 524;
// Index 24 is both the number of tracks and the silent position one past the last track, so the
// music player has 25 positions.
constexpr int32_t kMusicSilence = 24;
constexpr int32_t kLobbyLayoutScene = 5;
constexpr uint32_t kColorWhite = 0xFFFFFFFFu;
constexpr float kLineStep = 36.0f;  // font height + 4

const char* const kMusic[kMusicSilence] = {
    "rom/sound/bgm/xq5b_tti.adx",        "rom/sound/bgm/kovra_bgm_djo.adx", "rom/sound/bgm/kovra_bgm_tan.adx",
    "rom/sound/bgm/kovra_bgm_ban.adx",   "rom/sound/bgm/kovra_bgm_aur.adx", "rom/sound/bgm/kovra_bgm_nyc.adx",
    "rom/sound/bgm/kovra_bgm_ter.adx",   "rom/sound/bgm/kovra_bgm_yuk.adx", "rom/sound/bgm/kovra_bgm_umi.adx",
    "rom/sound/bgm/kovra_bgm_cas.adx",   "rom/sound/bgm/kovra_bgm_riv.adx", "rom/sound/bgm/kovra_bgm_jin.adx",
    "rom/sound/bgm/kovra_bgm_sin.adx",   "rom/sound/bgm/kovra_bgm_gul.adx", "rom/sound/bgm/kovra_bgm_bar.adx",
    "rom/sound/bgm/kovra_bgm_hai.adx",   "rom/sound/bgm/kovra_bgm_slk.adx", "rom/sound/bgm/kovra_bgm_are.adx",
    "rom/sound/bgm/kovra_bgm_gym.adx",   "rom/sound/bgm/kovra_bgm_smo.adx", "rom/sound/bgm/kovra_bgm_vxl.adx",
    "rom/sound/bgm/xq5b_tkv.adx",        "rom/sound/bgm/kovra_bgm_sel.adx", "rom/sound/bgm/xq5b_tad.adx",
};

// Indexed by character number, 0 to 20. `online_chara_sprite` gives 54895, the same sprite as
// entry 0, for a number outside that range.
constexpr int32_t kCharaSprites[21] = {54895, 54910, 54904, 54911, 54901, 54909, 54900, 54902, 54906, 54914, 54896,
                                       54905, 54913, 54897, 54899, 54907, 54908, 54903, 54912, 54895, 54898};

// Lobby menu rows: label, help (online choice 0 or 1), help (choice 2).
struct LobbyRow {
    int32_t label;
    int32_t help_entry;
    int32_t help_room;
};
// The index is the menu row used in `on_decide`, `disp` and `build_room_rules`, so reordering this
// table means changing all three. Row 3 is the one with a value of its own, two columns wide.
constexpr LobbyRow kLobbyRows[6] = {{475, 137, 138}, {476, 139, 139}, {478, 141, 140},
                                    {500, 146, 146}, {479, 142, 142}, {754, 242, 242}};

// An index with no file behind it, the silent position 24 included, stops stream 0 instead of
// starting a track.
void play_music(int32_t index)
{
    if (const char* file = online_music_file(index)) play_sound_stream(0, file, false);
    else stop_sound_stream(0);
}

// One text at a layer of a window, moved by (dx, dy).
void print_at_layer(CsWindow& window, const char* layer, float dx, float dy, uint32_t color, uint32_t flags,
                    const char* text, float size = 32.0f, int32_t spacing = 2, int32_t priority = 18, int32_t font = 1)
{
    // The text takes the opacity of the layer, so it fades with the window's animation. A null
    // text or a layer that is not found draws nothing.
    CsLayerPos pos{};
    if (!text || !window.get_layer_pos(&pos, layer, false, nullptr)) return;
    online_print(pos.x + dx, pos.y + dy, {color, pos.opacity, flags, font, size, size, spacing, priority}, text);
}

}  // namespace

int32_t online_choice() { return get_multi_menu_choice(); }

void online_put_sprite(int32_t id, float x, float y, int32_t priority, float opacity, uint32_t flags)
{
    SprArgs args;
    args.id = id;
    args.position[0] = x;
    args.position[1] = y;
    args.flags = flags;
    args.priority = priority;
    // The opacity becomes the alpha byte over white: 0.5 gives 127.5, cut to 127, so the colour is
    // 0x7FFFFFFF. Opacity has to stay within 0 to 1, as the shift keeps only the low eight bits of
    // the number.
    args.color = (uint32_t(prj::truncate_to_int64(opacity * 255.0f)) << 24) | 0xFFFFFFu;
    spr_put(args);
}

void online_print(float x, float y, const OnlineTextStyle& style, const char* text)
{
    CsTextPrinter printer(style.priority, style.color, style.opacity);
    printer.font.setFont(style.font);
    printer.font.setSpacingType(style.spacing);
    printer.font.setSizeWH(style.width, style.height);
    printer.print_at(x, y, style.flags, text);
}

// Null stands for silence: it is returned for 24, for negative indices and for anything larger.
const char* online_music_file(int32_t index)
{
    return index >= 0 && index < kMusicSilence ? kMusic[index] : nullptr;
}

int32_t online_chara_sprite(int32_t chara) { return chara >= 0 && chara <= 20 ? kCharaSprites[chara] : 54895; }

// ---- the background ------------------------------------------------------------------------

bool TaskMultiBg::init()
{
    // `open_multi_bg` only requests the two sets. Until both are loaded this reports false and
    // opens no window.
    if (spr_is_set_loading(kSpriteSet) || aet_is_set_loading(kLayoutSet)) return false;
    background.init();
    title.init();
    bottom.init();
    background.priority = 1;
    background.open(84);
    title.priority = 14;
    title.open(73);
    bottom.priority = 10;
    bottom.open(12);
    set_interrupt_allowed(1);
    // The index outlives the task, so the last choice resumes here. A value above the range
    // becomes silence, and a negative one also plays nothing.
    if (music > kMusicSilence) music = kMusicSilence;
    play_music(music);
    return true;
}

// The result is false on every path, so the background does not end by itself; `kill_multi_bg`
// ends it.
bool TaskMultiBg::ctrl()
{
    background.update();
    title.update();
    bottom.update();
    // While this result is not 0 the frames keep animating but the music buttons are ignored.
    if (option_result(0) != 0) return false;
    int32_t next = music;
    // Stepping wraps through the silent position: back from 0 gives 24, forward from 23 gives 24,
    // and forward again gives 0. When both buttons are down, stepping back wins.
    if (get_pad_with_buttons(16, false) >= 0) next = music == 0 ? kMusicSilence : music - 1;
    else if (get_pad_with_buttons(32, false) >= 0) next = music == kMusicSilence ? 0 : music + 1;
    // The stream is touched only on a change; calling this every frame would keep restarting the
    // track.
    if (next != music) {
        music = next;
        play_music(music);
    }
    return false;
}

// The windows let go of their objects first, then what is left of the layout set's objects is
// freed, and only then are the sets unloaded, so no object outlives its data.
bool TaskMultiBg::dest()
{
    background.reset();
    title.reset();
    bottom.reset();
    aet_free_set_objects(kLayoutSet);
    spr_unload_set(kSpriteSet);
    aet_unload_set(kLayoutSet);
    stop_sound_stream(0);
    return true;
}

void TaskMultiBg::disp()
{
    if (!title.is_open()) return;
    CsDrawLayer2 layer;
    // The heading follows the online choice: choices 0, 1 and 2 show strings 472, 473 and 474.
    print_at_layer(title, "head_tit_ct", 0.0f, 0.0f, kCsColorTitle, app::kPrintCentreCursor,
                   string_array_get(472 + online_choice()));
}

void open_multi_bg()
{
    set_interrupt_allowed(0);
    if (!g_bg || !start_task(g_bg, "MULTI_BG")) return;
    // The sets are requested only after the task has started, because the task's `dest` is what
    // unloads them.
    spr_load_set(kSpriteSet);
    aet_load_set(kLayoutSet);
}

void kill_multi_bg() { kill_task(g_bg); }
bool multi_bg_running() { return g_bg && is_task_running(g_bg); }

// ---- the rule menu ---------------------------------------------------------------------------

const MultiRuleRow kMultiRuleRows[6] = {{480, 6, 0, 143}, {488, 7, 0, 144}, {429, 4, 2, 123},
                                        {425, 2, 1, 122}, {497, 1, 0, 145}, {500, 1, 1, 146}};

// A host gets real values. Otherwise rows 0 to 4 get their maximum plus one, for example 7 on row
// 0 with its maximum of 6, which means "any value" to `disp` and `build_room_rules`. Row 5 has no
// such extra value, so it takes the host default in both modes.
void TaskMultiMenuRule::load_defaults()
{
    for (int32_t k = 0; k < 6; ++k)
        rules[k] = host || k == 5 ? kMultiRuleRows[k].host_default : kMultiRuleRows[k].maximum + 1;
    if (!has_online_privilege()) rules[0] = 0;
}

// The last selectable value of a row, with the extra "any" column when not hosting. Row 1 is also
// tied to row 0: with `rules[0]` at 2 it ends at 3, although its own maximum is 7. Without the
// online privilege row 0 is held at its single column 0.
int32_t TaskMultiMenuRule::row_last_column(int32_t k) const
{
    if (k < 0 || k > 5) return 0;
    if (k == 0 && !has_online_privilege()) return 0;
    int32_t last = kMultiRuleRows[k].maximum + (!host && k < 5 ? 1 : 0);
    if (k == 1 && last > rules[0] + 1) last = rules[0] + 1;
    return last;
}

bool TaskMultiMenuRule::init()
{
    set_explain_framed(false);
    set_control_framed(false);
    TaskCsMenu::init();
    row = 0;
    // The rule values are kept from the last visit, so the column has to be loaded from the row
    // the cursor starts on.
    column = rules[0];
    last_row = 5;
    wrap_rows = 0;
    last_column = row_last_column(0);
    for (uint8_t& d : row_disabled) d = 0;
    // Row 1 is offered only to a host; `disp` leaves it out and `on_cursor_v` refuses it.
    if (!host) row_disabled[1] = 1;
    main_window.init();
    header_window.init();
    main_window.priority = 14;
    main_window.open(host ? 18 : 17);
    menu_open_head_over_list(&header_window, &main_window, 26);
    arrows.init_lr();
    closed = 0;
    return true;
}

bool TaskMultiMenuRule::ctrl()
{
    main_window.update();
    header_window.update();
    set_pad_enable_mode(0);
    if (!closed) {
        TaskCsMenu::ctrl();
        const int32_t help = row == 0 && !has_online_privilege() ? 1045 : kMultiRuleRows[row].help;
        set_explain_id(help);
        set_control_id(3);
    }
    set_pad_enable_mode(2);
    // The task stays alive until both frames have played their closing animation. The lobby menu
    // waits for that before it opens its own frames again.
    return closed && !windows_busy() && main_window.is_closed() && header_window.is_closed();
}

bool TaskMultiMenuRule::dest()
{
    TaskCsMenu::dest();
    main_window.reset();
    header_window.reset();
    arrows.release();
    return true;
}

// Shared by cancel and decide. The rule values are not put back on a cancel; the lobby menu tells
// the two cases apart by `decided`.
void TaskMultiMenuRule::close_all()
{
    menu_close_frames(this, &main_window, &header_window);
    arrows.release();
    closed = 1;
}

void TaskMultiMenuRule::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    close_all();
}

void TaskMultiMenuRule::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    close_all();
}

bool TaskMultiMenuRule::on_cursor_v(int32_t delta)
{
    if (row_disabled[row]) return false;
    // `row` already holds the new row here, so the column and its limit are reloaded from that
    // row's value. The clamp covers a stored value that is now above the limit, for instance on
    // row 0 after the online privilege is gone.
    column = rules[row];
    last_column = row_last_column(row);
    if (column > last_column) column = last_column;
    return TaskCsMenu::on_cursor_v(delta);
}

bool TaskMultiMenuRule::on_cursor_h(int32_t delta)
{
    // `column` has already moved; storing it at once keeps `rules` current, so closing the menu
    // needs no separate save.
    rules[row] = column;
    arrows.hit_arrow(delta);
    // Lowering row 0 pulls row 1 down with it: with row 1 at 5, moving row 0 from 4 to 3 makes row
    // 1 4. Raising row 0 again does not bring the old value back.
    if (row == 0 && rules[1] > rules[0] + 1) rules[1] = rules[0] + 1;
    return TaskCsMenu::on_cursor_h(delta);
}

void TaskMultiMenuRule::disp()
{
    if (!main_window.is_open()) {
        // The arrows are objects that stay until released, so they have to go as soon as the
        // window is no longer open.
        arrows.release();
        return;
    }
    {
        CsDrawLayer2 layer;
        CsLayerPos head{};
        if (header_window.is_open() && header_window.get_layer_pos(&head, "p_small_head_lt", false, nullptr)) {
            CsTextPrinter printer(18, kCsColorTitle, head.opacity);
            printer.print_at(head.x, head.y, 0, string_array_get(host ? 477 : 476));
        }
    }
    MenuRowLine lines[6];
    int32_t n = 0;
    for (int32_t k = 0; k < 6; ++k) {
        // Disabled rows take no line, so the rows after them move up; `n` counts the lines really
        // filled.
        if (row_disabled[k]) continue;
        const MultiRuleRow& r = kMultiRuleRows[k];
        // The value texts follow the label in the string array: row 0 with value 2 shows 480 + 1 +
        // 2 = 483. A value above the maximum is the "any" choice and shows string 503.
        const int32_t value = rules[k] > r.maximum ? -1 : rules[k];
        lines[n++] = {string_array_get(r.label), string_array_get(value < 0 ? 503 : r.label + 1 + value), k == row,
                      false};
    }
    menu_draw_rows(&main_window, lines, n, 0, &arrows);
}

void open_rule_menu(bool host)
{
    if (!g_menu) return;
    TaskMultiMenuRule& rule = g_menu->rule;
    // Defaults are loaded only when the mode changes. Opening the menu again in the same mode
    // shows the values left there before.
    if (rule.host != (host ? 1 : 0)) {
        rule.host = host ? 1 : 0;
        rule.load_defaults();
    }
    start_task(&rule, "RULE MENU");
}

// ---- the character change ------------------------------------------------------------------

bool TaskMultiSelChara::init()
{
    open_char_selector(online_selection_chara(selection), false);
    return true;
}

bool TaskMultiSelChara::ctrl()
{
    TaskDataSelector* selector = get_char_selector();
    // The selector is a task of its own, and its result is read only once it is no longer
    // registered.
    if (selector && is_task_registered(selector)) return false;
    int32_t chara = 21;
    const int32_t card = char_selector_choice(&chara);
    // Any result other than 2 ends the task with the selection unchanged and without calling the
    // hook.
    if (char_selector_result() != 2) return true;
    std::memset(&selection, 0, sizeof selection);
    // A negative card means a plain character: the two costume slots get costumes 0 and 1, each
    // with the 24 items of its own table. Without a table the items stay 0 from the memset.
    if (card < 0) {
        selection.chara = static_cast<uint8_t>(chara & 0x7F);
        selection.costume[0] = 0;
        selection.costume[1] = 1;
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t* items = item_table(chara, selection.costume[c]);
            for (int32_t i = 0; items && i < 24; ++i) selection.items[c][i] = static_cast<int16_t>(items[i] & 0xFFFF);
        }
    } else if (const customize::Card* stored = get_customize_card(card)) {
        selection.chara = static_cast<uint8_t>(stored->chara & 0x7F);
        // A card holds one costume and one item set, so both slots get the same contents.
        selection.costume[0] = selection.costume[1] = stored->costume;
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < 24; ++i) selection.items[c][i] = static_cast<int16_t>(stored->items[i] & 0xFFFF);
    }
    // The new selection leaves through the hook; the lobby's `entry->selection` is not written
    // here.
    hook_call(kEventSelection, &selection);
    return true;
}

// ---- the warning -----------------------------------------------------------------------------

bool TaskMultiWarning::init()
{
    window.init();
    window.priority = 8;
    window.open(35);
    // Counted in calls of `ctrl`, one step each. Reaching 0 does not close the window; it only
    // makes `multi_warning_done` true.
    countdown = 180;
    return true;
}

bool TaskMultiWarning::ctrl()
{
    window.update();
    if (countdown > 0) --countdown;
    return false;
}

bool TaskMultiWarning::dest()
{
    window.reset();
    return true;
}

void TaskMultiWarning::disp()
{
    if (!window.is_open()) return;
    CsDrawLayer2 layer;
    CsLayerPos top{}, bottom{};
    if (window.get_layer_pos(&top, "p_txt_01_lt", false, nullptr) &&
        window.get_layer_pos(&bottom, "p_txt_02_rb", false, nullptr)) {
        CsTextPrinter printer(18, kCsColorNormal, top.opacity);
        printer.font.setSize(24.0f);
        const char* text = string_array_get(1046);
        const float width = bottom.x - top.x;
        const float height = printer.measure_height(text, width);
        // Centres the text between the two corner layers: a box 200 high with text 120 high starts
        // 40 below the top.
        const float y = top.y + ((bottom.y - top.y) - height) / 2.0f;
        printer.print_in(top.x, y, width, height, 0x800, text);
    }
    static const char* const kIcons[4] = {"p_disconnect_icon01_c", "p_disconnect_icon02_c", "p_disconnect_icon03_c",
                                          "p_disconnect_icon04_c"};
    // The four icon sprites have consecutive ids, 54887 to 54890, in the order of the layer names.
    for (int32_t i = 0; i < 4; ++i) {
        CsLayerPos at{};
        if (window.get_layer_pos(&at, kIcons[i], false, nullptr))
            online_put_sprite(54887 + i, at.x, at.y, 12, at.opacity, SPR_ANCHOR_C);
    }
}

void open_multi_warning()
{
    if (g_warning) start_task(g_warning, "MULTI_WARN");
}

void close_multi_warning() { kill_task(g_warning); }

// True as well when there is no task object or it is not alive, so a caller waiting on this is not
// held up by a warning that never started.
bool multi_warning_done() { return !g_warning || !is_task_alive(g_warning) || g_warning->countdown == 0; }

// ---- the lobby menu --------------------------------------------------------------------------

void TaskMultiMenu::open_frames()
{
    main_window.open(74);
    if (online_choice() == 0) player_window.open(75);
}

void TaskMultiMenu::close_frames()
{
    main_window.close();
    player_window.close();
    arrows.release();
}

// Only the arrow that can still move is shown: the right one at column 0, the left one at column
// 1.
void TaskMultiMenu::set_arrows()
{
    arrows.set_arrow(-1, column > 0);
    arrows.set_arrow(1, column < 1);
}

bool TaskMultiMenu::init()
{
    set_explain_framed(true);
    set_explain_priority(8);
    set_control_framed(false);
    TaskCsMenu::init();
    const int32_t choice = online_choice();
    last_row = 5;
    wrap_rows = 0;
    last_column = row == 3 ? 1 : 0;
    wrap_columns = 0;
    for (uint8_t& d : row_disabled) d = 0;
    // Choices 0 and 1 hide row 1, choice 2 hides row 3. The row kept from an earlier visit may be
    // one of these, so it is checked below and falls back to 0.
    if (choice == 0 || choice == 1) row_disabled[1] = 1;
    if (choice == 2) row_disabled[3] = 1;
    if (row < 0 || row > 5 || row_disabled[row]) row = 0;
    main_window.init();
    player_window.init();
    main_window.priority = 14;
    player_window.priority = 8;
    exit_question.setup();
    finished = 0;
    sub = nullptr;
    arrows.init_lr();
    // `decided` still set on the rule menu means the last run ended there. The rule menu is then
    // opened again directly, with the lobby frames left closed and `sub` set so that `ctrl` waits
    // for it.
    if (rule.decided) {
        open_rule_menu(row == 2);
        sub = &rule;
    } else {
        open_frames();
    }
    set_arrows();
    std::memset(tag, 0, sizeof tag);
    if (!platform_get_user_name(get_primary_user(), tag, sizeof tag)) tag[0] = 0;
    // The platform's name may fill the field: it ends inside it.
    tag[sizeof tag - 1] = 0;
    dan_icon = 0;
    if (choice == 0) {
        const char* marker = dan_get_name_text(entry ? entry->record.dan : 0);
        dan_icon = aet_create_object_simple(kLobbyLayoutScene, dan_icon_layer_name(0), 12, 0, marker, marker);
        // Created hidden, because its position comes from a layer of the player window; `disp`
        // places and shows it once that window is open.
        if (dan_icon) aet_set_object_visible(dan_icon, false);
    }
    return true;
}

// Only starts the shutdown. `ctrl` reports the end after the frames have finished closing and the
// exit question is gone.
void TaskMultiMenu::close()
{
    close_windows();
    close_frames();
    kill_task(&exit_question);
    finished = 1;
}

bool TaskMultiMenu::ctrl()
{
    main_window.update();
    player_window.update();
    set_pad_enable_mode(0);
    // During an active session the windows still animate, but neither the child task nor the
    // menu's input is handled.
    if (!finished && !is_session_active()) {
        bool waiting = false;
        if (sub) {
            if (is_task_registered(sub)) {
                waiting = true;
            } else {
                // A finished child closes the lobby in two cases: the rule menu was decided, or
                // the exit question was answered with 0. After anything else, such as the
                // character change or the options, the lobby frames come back.
                if ((sub == &rule && rule.decided) || (sub == &exit_question && exit_question.get_answer() == 0)) {
                    close();
                } else {
                    open_frames();
                    set_arrows();
                }
                sub = nullptr;
            }
        }
        // When a child has just ended without closing the lobby, the menu takes input again in
        // this same call.
        if (!waiting && !finished) {
            TaskCsMenu::ctrl();
            const int32_t choice = online_choice();
            set_explain_id(choice == 2 ? kLobbyRows[row].help_room : kLobbyRows[row].help_entry);
            set_control_id(row == 3 ? 6 : 3);
        }
    }
    set_pad_enable_mode(2);
    return finished && !windows_busy() && main_window.is_closed() && player_window.is_closed() &&
           !is_task_registered(&exit_question);
}

bool TaskMultiMenu::dest()
{
    TaskCsMenu::dest();
    main_window.reset();
    player_window.reset();
    kill_task(&exit_question);
    arrows.release();
    if (dan_icon) aet_free_object(dan_icon);
    dan_icon = 0;
    return true;
}

void TaskMultiMenu::on_cancel(int32_t pad)
{
    TaskCsMenu::on_cancel(pad);
    exit_question.setup();
    exit_question.set_yes_no(1);
    exit_question.pads = 0;
    exit_question.text = string_array_get(1012 + online_choice());
    start_task(&exit_question, "EXIT_CAUTION");
    // The answer is not read here. `ctrl` waits for the question to end and then either closes the
    // lobby or reopens its frames.
    sub = &exit_question;
    close_frames();
}

void TaskMultiMenu::on_decide(int32_t pad)
{
    // Row 3 only holds a value, so deciding on it does nothing. Returning before the base method
    // also leaves its decision handling out.
    if (sub || row == 3) return;
    TaskCsMenu::on_decide(pad);
    const int32_t choice = online_choice();
    Task* child = nullptr;
    switch (row) {
    case 0: close(); break;
    case 1:
    case 2:
        // Only choice 2 goes through the rule menu, as host on row 2 and as guest on row 1. For
        // the other choices the decision itself closes the lobby, with `decided` left for
        // `multi_menu_decided`.
        if (choice != 2) {
            close();
            break;
        }
        open_rule_menu(row == 2);
        child = &rule;
        break;
    case 4:
        if (!entry || !g_sel_chara) {
            decided = 0;
            break;
        }
        g_sel_chara->selection = entry->selection;
        g_sel_chara->mode = 0;
        if (start_task(g_sel_chara, "MULTI SEL CHARA")) child = g_sel_chara;
        break;
    case 5: child = open_option_menu(0, 2, 1); break;
    default: break;
    }
    if (child) {
        sub = child;
        // Opening a child is not a final decision. With the flag left set, `multi_menu_decided`
        // would report one while the child is still open.
        decided = 0;
        close_frames();
    }
}

bool TaskMultiMenu::on_cursor_v(int32_t delta)
{
    if (row_disabled[row]) return false;
    // Only the column limit follows the row. `column` itself is not reset here, since it holds the
    // setting of row 3 that `build_room_rules` reads later.
    last_column = row == 3 ? 1 : 0;
    wrap_columns = 0;
    set_arrows();
    return TaskCsMenu::on_cursor_v(delta);
}

bool TaskMultiMenu::on_cursor_h(int32_t delta)
{
    set_arrows();
    return TaskCsMenu::on_cursor_h(delta);
}

void TaskMultiMenu::disp()
{
    const int32_t choice = online_choice();
    if (main_window.is_open()) {
        // Room for all six rows plus the empty line put in before row 4.
        MenuRowLine lines[7];
        int32_t n = 0;
        for (int32_t k = 0; k < 6; ++k) {
            if (k == 4) lines[n++] = {nullptr, nullptr, false, false};
            if (row_disabled[k]) continue;
            const int32_t label = k == 2 && choice == 2 ? 477 : kLobbyRows[k].label;
            const char* value = k == 3 ? string_array_get(501 + (column != 0 ? 1 : 0)) : nullptr;
            lines[n++] = {string_array_get(label), value, k == row, false};
        }
        menu_draw_rows(&main_window, lines, n, 0, row == 3 ? &arrows : nullptr);
        // The arrows belong to row 3 alone; on other rows they are not handed to the drawing call,
        // so they have to be released here.
        if (row != 3) arrows.release();
        CsDrawLayer2 layer;
        const OnlineSelection* s = entry ? &entry->selection : nullptr;
        // With no entry, character 21 is used, which lies outside the sprite table and so shows
        // the fallback sprite 54895.
        const int32_t chara = s ? online_selection_chara(*s) : 21;
        print_at_layer(main_window, "p_chara_name_rt", 0.0f, 0.0f, kCsColorNormal, app::kPrintRight,
                       get_chara_upper_name(chara), 24.0f, 2, 18, 2);
        CsLayerPos graph{};
        if (main_window.get_layer_pos(&graph, "p_chara_graph_c", false, nullptr))
            online_put_sprite(online_chara_sprite(chara), graph.x, graph.y, 18, graph.opacity, SPR_ANCHOR_C);
    }
    if (player_window.is_open()) {
        CsDrawLayer2 layer;
        print_at_layer(player_window, "p_mytag_lt", -5.0f, 4.0f, kColorWhite, 0, tag, 24.0f, 0, 12);
        CsLayerPos at{};
        if (dan_icon && player_window.get_layer_pos(&at, "p_mytag_lt", false, nullptr)) {
            // Placed from the name tag's layer each time, so the icon follows the window.
            aet_set_object_position(dan_icon, at.x + 376.0f, at.y + 16.0f, 0.0f);
            aet_set_object_visible(dan_icon, true);
        }
        char labels[256];
        const char* a = string_array_get(509);
        const char* b = string_array_get(510);
        std::snprintf(labels, sizeof labels, "%s\n%s", a ? a : "", b ? b : "");
        print_at_layer(player_window, "p_personal_info_lt", 0.0f, 0.0f, kColorWhite, 0, labels, 32.0f, 2, 12);
        char numbers[64];
        // Two lines, to sit beside the two label lines above: points first, then matches, both 0
        // without an entry.
        std::snprintf(numbers, sizeof numbers, "%d\n%d", entry ? entry->record.points : 0,
                      entry ? entry->record.matches : 0);
        print_at_layer(player_window, "p_personal_info_rt", 0.0f, 0.0f, kColorWhite, app::kPrintRight, numbers,
                       32.0f, 0, 12);
    } else if (dan_icon) {
        aet_set_object_visible(dan_icon, false);
    }
}

// The menu keeps the pointer and reads the entry again while drawing and deciding, so the entry
// has to outlive the menu. Null is returned when the task was not started.
Task* open_multi_menu(OnlineLocalEntry* entry)
{
    if (!g_menu) return nullptr;
    g_menu->entry = entry;
    return start_task(g_menu, "MULTI MENU") ? g_menu : nullptr;
}

void kill_multi_menu() { kill_task(g_menu); }
bool multi_menu_alive() { return g_menu && is_task_alive(g_menu); }
// A decision can come from the lobby row itself or from the rule menu, and each keeps its own
// flag.
bool multi_menu_decided() { return g_menu && (g_menu->decided || g_menu->rule.decided); }

void reset_multi_menu_rules()
{
    if (!g_menu) return;
    g_menu->row = 0;
    g_menu->column = 1;
    g_menu->decided = 0;
    TaskMultiMenuRule& rule = g_menu->rule;
    rule.row = 0;
    rule.decided = 0;
    for (int32_t k : {0, 2, 3, 4, 5}) rule.rules[k] = kMultiRuleRows[k].host_default;
    // Marks the values as the host's, so that opening the menu as guest is seen as a mode change
    // and loads the guest defaults.
    rule.host = 1;
}

// ---- the room rules --------------------------------------------------------------------------

void build_room_rules(OnlineRoomRules* out)
{
    uint8_t* b = out->bytes;
    std::memset(b, 0, sizeof out->bytes);
    const int32_t choice = online_choice();
    const TaskMultiMenu* menu = g_menu;
    const int32_t row = menu ? menu->row : 0;
    const bool decided_on_first = menu && menu->decided && row == 0;
    // Runs after the mode flags are set and before the menu's values are written, which replace
    // some of these bytes.
    auto defaults = [&] {
        b[1] = 2;
        b[5] = 2;
        b[6] = 1;
        b[8] = 1;
        b[16] = 1;
        b[24] = 1;
        b[11] = static_cast<uint8_t>(get_stage_or_random());
    };
    if (choice == 2) b[kRoomRuleInvited] = is_user_signed_in(get_primary_user()) ? 1 : 0;
    if (b[kRoomRuleInvited]) {
        defaults();
        b[0] = 1;
        return;
    }
    if (choice == 0 || choice == 1) {
        b[28] = b[29] = 1;
        b[kRoomRuleRanked] = choice == 0 ? 1 : 0;
        b[32] = decided_on_first ? 1 : 0;
        defaults();
        const uint8_t column = menu && menu->column != 0 ? 1 : 0;
        // The column of row 3 replaces the 1 that the defaults put in these three bytes.
        b[8] = b[16] = b[24] = column;
        b[0] = 0;
        return;
    }
    if (row == 2) {
        b[28] = 1;
    } else {
        b[29] = 1;
        if (row == 0) b[32] = 1;
    }
    defaults();
    // With byte 32 set, the first row was chosen and the rule menu played no part, so the defaults
    // stand.
    if (!b[32] && menu) {
        const int32_t* r = menu->rule.rules;
        auto value = [&](int32_t k) { return r[k] > kMultiRuleRows[k].maximum ? -1 : r[k]; };
        if (row == 2) {
            // A hosted room has one exact value per rule. Each is capped at its row's maximum, so
            // a 7 left on row 0 is written as 6.
            b[2] = static_cast<uint8_t>(r[0] > 6 ? 6 : r[0]);
            b[3] = static_cast<uint8_t>(r[1] > 7 ? 7 : r[1]);
            b[4] = b[2];
            b[5] = static_cast<uint8_t>(r[2] > 4 ? 4 : r[2]);
            b[6] = static_cast<uint8_t>(r[3] > 2 ? 2 : r[3]);
            b[7] = static_cast<uint8_t>(r[4] > 1 ? 1 : r[4]);
            b[8] = static_cast<uint8_t>(r[5] > 1 ? 1 : r[5]);
        } else {
            // Row 1 is left out because a guest's menu does not offer it.
            const int32_t rows[4] = {0, 2, 3, 4};
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t k = rows[i];
                const int32_t v = value(k);
                // A search is written as a lowest value in bytes 12 to 15 and a highest in 20 to
                // 23. On row 2, with maximum 4, a choice of 3 gives 3 and 3, while the "any" value
                // 5 gives 0 and 4.
                b[12 + i] = static_cast<uint8_t>(v < 0 ? 0 : v);
                b[20 + i] = static_cast<uint8_t>(v < 0 ? kMultiRuleRows[k].maximum : v);
            }
            if (!has_online_privilege()) b[20] = 0;
            // Row 5 has no "any" value, so its lowest and highest bytes are equal.
            b[16] = b[24] = static_cast<uint8_t>(r[5] > 1 ? 1 : r[5]);
        }
    }
    b[0] = 1;
}

// ---- the resident objects --------------------------------------------------------------------

void create_multi_bg_task()
{
    // A second call keeps the existing object, and with it the music index.
    if (!g_bg) g_bg = new TaskMultiBg();
}

void destroy_multi_bg_task()
{
    delete g_bg;
    // Cleared so that the null checks in the open and state functions hold, and so that a later
    // create makes a new object.
    g_bg = nullptr;
}

void create_multi_warning_task()
{
    if (!g_warning) g_warning = new TaskMultiWarning();
}

void destroy_multi_warning_task()
{
    delete g_warning;
    g_warning = nullptr;
}

void create_multi_menu_task()
{
    if (!g_menu) g_menu = new TaskMultiMenu();
}

void destroy_multi_menu_task()
{
    delete g_menu;
    g_menu = nullptr;
}

void create_multi_sel_chara_task()
{
    if (!g_sel_chara) g_sel_chara = new TaskMultiSelChara();
}

void destroy_multi_sel_chara_task()
{
    delete g_sel_chara;
    g_sel_chara = nullptr;
}

// These getters return null before the matching create call and after the destroy call.
TaskMultiBg* get_multi_bg_task() { return g_bg; }
TaskMultiMenu* get_multi_menu_task() { return g_menu; }
TaskMultiSelChara* get_multi_sel_chara_task() { return g_sel_chara; }
TaskMultiWarning* get_multi_warning_task() { return g_warning; }
