// The screens of an online match beside the lobby: the result menu after the match ("MULTI
// RESULT") with its players' bars and countdown, the rank-change notice ("MULTI RNKCHG") and the
// observer overlay that lets a spectator leave a running match ("MULTI OBSERVER").
#include <cstdio>

#include "arcade/src/aet/aet_layout.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/spr_args.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/match/dan.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/select/menu_family.h"
#include "cs/cs_state.h"
#include "cs/cs_systems.h"
#include "cs/online/online_tasks.h"
#include "cs/string_array.h"
#include "cs/term_replay.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/platform_system.h"

namespace {

// Drives three screens that sit on top of an online match, each a resident task object held in a
// pointer here and reused from match to match. The open functions store a task's inputs first and
// start it second, because init already reads them. The result menu works on the caller's member
// table through a pointer, while the observer overlay only records an answer that the game mode
// polls. Opening the result menu ends the other two screens. Until the create functions have run,
// the open functions start nothing.
TaskMultiResult* g_result = nullptr;
TaskMultiRnkChg* g_rnkchg = nullptr;
TaskMultiObserver* g_observer = nullptr;

constexpr int32_t kMatchingScene = 5;
constexpr int32_t kRankScene = 672;
constexpr int32_t kTimeScene = 271;
constexpr uint32_t kColorWhite = 0xFFFFFFFFu;
// String ids by menu row. The index is the same row number that row_state and the switch in
// on_decide use, so a row has to move in all three places together.
constexpr int32_t kRowLabels[6] = {524, 526, 528, 530, 405, 531};

// Indexes into the task's objects array. The pairs must stay adjacent with side 1 first, since the
// code reaches side m's object as kBar1 + m, kDan1 + m or kRank1 + m.
enum ResultObject { kBar1, kBar2, kDan1, kDan2, kRank1, kRank2, kTimeGadget };

void free_object(uint32_t* id)
{
    // Id 0 means no object. Clearing the id after the release makes a second call on the same
    // variable do nothing.
    if (*id) aet_free_object(*id);
    *id = 0;
}

uint32_t hidden_object(int32_t scene, const char* layer, int32_t priority, const char* marker = nullptr)
{
    // The object starts hidden because its place is known only when disp reads a layout; disp then
    // positions and shows it. A result of 0 is passed on, and callers test for it before use.
    const uint32_t id = aet_create_object_simple(scene, layer, priority, 0, marker, marker);
    if (id) aet_set_object_visible(id, false);
    return id;
}

void print_text(float x, float y, uint32_t color, float opacity, uint32_t flags, const char* text, int32_t font,
                float width, float height, int32_t spacing = 2)
{
    online_print(x, y, {color, opacity, flags, font, width, height, spacing, 18}, text);
}

}  // namespace

const char* online_rank_anm_layer(uint32_t flags)
{
    if (flags & kMemberPromoted) return "prom_rank_anm";
    if (flags & kMemberDemoted) return "dem_rank_anm";
    return nullptr;
}

void online_time_digits(int32_t frames, int32_t* seconds, int32_t* hundredths)
{
    // 5999 frames still convert normally, to 99 seconds and 59 * 100 / 60 = 98 hundredths; from
    // 6000 on the display stays at 99.99. The cap also keeps the seconds to the two digits that
    // draw_time_counter can show.
    if (frames > 5999) {
        *seconds = 99;
        *hundredths = 99;
        return;
    }
    // A negative count would give negative digits, and draw_time_counter adds the digits to sprite
    // numbers.
    if (frames < 0) frames = 0;
    *seconds = frames / 60;
    *hundredths = (frames % 60) * 100 / 60;
}

void draw_time_counter(int32_t frames, int32_t priority)
{
    int32_t s = 0, h = 0;
    online_time_digits(frames, &s, &h);
    AetLayoutMap layout;
    aet_get_layout(&layout, kTimeScene, nullptr, 0, 9, nullptr, 0.0f);
    // Each digit is a sprite number counted up from that of its zero, 1332 for the large digits
    // and 1342 for the small ones. 600 frames are 10 seconds and 0 hundredths, so the sprites are
    // 1333, 1332, 1342 and 1342.
    const struct {
        const char* layer;
        int32_t sprite;
    } digits[4] = {{"time_count_lerge_left02_c", 1332 + s / 10},
                   {"time_count_lerge_right02_c", 1332 + s % 10},
                   {"time_count_small_left02_c", 1342 + h / 10},
                   {"time_count_small_right02_c", 1342 + h % 10}};
    // The layout supplies position and opacity for each digit; a digit whose layer is not found is
    // left out and the others are still drawn.
    for (const auto& d : digits)
        if (const LayerStatus* at = aet_layout_find(layout, d.layer))
            online_put_sprite(d.sprite, at->position[0], at->position[1], priority, at->opacity, SPR_ANCHOR_C);
}

// ---- the result menu -------------------------------------------------------------------------

const OnlineMember* TaskMultiResult::member(int32_t index) const
{
    // Stands in for a missing member, so the result is never null and callers dereference it
    // without a test. Its zero flags and points read as a member who neither won nor scored.
    static const OnlineMember kNone{};
    if (!members || index < 0 || index >= members->count || index >= kOnlineMemberMax) return &kNone;
    return &members->members[index];
}

const OnlineMember* TaskMultiResult::opponent() const
{
    // A player at index 0 faces member 1; for any other index, observers included, this gives
    // member 0. Without a table the local index counts as 0 and member() returns the empty record.
    const int32_t local = members ? members->local_index : 0;
    return member(local == 0 ? 1 : 0);
}

bool TaskMultiResult::init()
{
    set_explain_framed(false);
    set_control_framed(true);
    TaskCsMenu::init();
    // The cursor starts on row 5, the row that leaves the menu.
    last_row = 5;
    wrap_rows = 0;
    row = 5;
    // Row states: 0 can be chosen, 1 is drawn but cannot be chosen, 2 is not drawn at all.
    for (uint8_t& s : row_state) s = 0;
    const int32_t local = members ? members->local_index : 0;
    const int32_t count = members ? members->count : 0;
    // A player keeps rows 0 and 3, which act on the opponent, and loses rows 1 and 2, which name
    // members 0 and 1. An observer has no opponent and gets the reverse.
    if (local < 2) row_state[1] = row_state[2] = 2;
    else row_state[0] = row_state[3] = 2;
    if (!term_replay_available()) row_state[4] = 1;
    window.init();
    window.priority = 14;
    window.set_offset(0.0f, 200.0f);
    window.open(4);
    objects[kBar1] = hidden_object(kMatchingScene, "matching_1p", 14);
    objects[kBar2] = hidden_object(kMatchingScene, "matching_2p", 14);
    // Raises the bar objects by the same 301 units that disp subtracts from the bar sprites;
    // change both together or they drift apart.
    for (int32_t i : {kBar1, kBar2})
        if (objects[i]) aet_set_object_position(objects[i], 0.0f, -301.0f, 0.0f);
    // Needs both members, because the loop reads the dan of members 0 and 1 without looking at the
    // count again.
    if (is_ranked_online_match() && count >= 2) {
        for (int32_t m = 0; m < 2; ++m)
            objects[kDan1 + m] =
                hidden_object(kMatchingScene, dan_icon_layer_name(m), 18, dan_get_name_text(member(m)->record.dan));
    }
    // Most results change no rank; the layer is then null, the id stays 0 and disp skips the
    // animation.
    for (int32_t m = 0; m < 2 && m < count; ++m) {
        if (const char* layer = online_rank_anm_layer(member(m)->result_flags))
            objects[kRank1 + m] = hidden_object(kRankScene, layer, 18);
    }
    objects[kTimeGadget] = hidden_object(kTimeScene, "time_gadget", 25);
    // 600 counted frames, which online_time_digits shows as 10.00 seconds.
    countdown = 600;
    finished = 0;
    reset_pad_assignment(0);
    // With the primary user offline the menu ends before its first update. Setting finished as
    // well keeps ctrl from taking input or counting down if it still runs.
    if (!is_user_online(get_primary_user())) {
        finished = 1;
        kill_task(this);
    }
    return true;
}

void TaskMultiResult::leave()
{
    // Shared by the leave row and the expired countdown. It only begins the closing; ctrl reports
    // the end once the windows have actually closed.
    decided = 1;
    close_windows();
    window.close();
    finished = 1;
}

bool TaskMultiResult::ctrl()
{
    window.update();
    // Mode 0 holds for the body of this method and mode 2 is put back at its end. An early return
    // between the two calls would leave mode 0 in force.
    set_pad_enable_mode(0);
    // Both help texts are cleared each frame, so they stay blank whenever the block below is
    // skipped.
    explain_id = kStringArrayNone;
    control_id = kStringArrayNone;
    if (!finished && !is_session_active() && !user_storage_unavailable()) {
        TaskCsMenu::ctrl();
        // When neither condition holds, the gadget is hidden and the countdown stands still, so
        // the menu waits for a decision without a time limit.
        const bool counting = is_user_signed_in(-1) || (online_choice() == 2 && is_online_busy());
        if (objects[kTimeGadget]) aet_set_object_visible(objects[kTimeGadget], counting);
        set_control_id(0);
        // Tests finished again because the menu update above can decide the leave row in this same
        // frame. The count drops only while counting is true, so from 600 the 600th counted frame
        // leaves.
        if (counting && !finished && --countdown <= 0) {
            countdown = 0;
            leave();
        }
    }
    set_pad_enable_mode(2);
    // Holding the task until the windows are closed lets their closing play out before dest resets
    // them.
    return finished && !windows_busy() && window.is_closed();
}

bool TaskMultiResult::dest()
{
    TaskCsMenu::dest();
    window.reset();
    for (uint32_t& id : objects) free_object(&id);
    return true;
}

bool TaskMultiResult::on_cursor_v(int32_t delta)
{
    // Refuses a row in state 1 or 2 without handing the move to the base menu, so the cursor
    // settles on selectable rows only.
    if (row_state[row] != 0) return false;
    return TaskCsMenu::on_cursor_v(delta);
}

void TaskMultiResult::on_decide(int32_t pad)
{
    TaskCsMenu::on_decide(pad);
    switch (row) {
    case 0: net_member_view(opponent()); break;
    case 1: net_member_view(member(0)); break;
    case 2: net_member_view(member(1)); break;
    case 3: net_member_action(opponent()); break;
    case 4: term_replay_save(); break;
    // Row 5 lands here. Returning at once keeps the decided mark that leave() sets, which the line
    // after the switch would clear.
    default: leave(); return;
    }
    // The other rows are side actions: the menu stays open and undecided, and a further row can be
    // chosen.
    decided = 0;
}

void TaskMultiResult::disp()
{
    if (window.is_open()) {
        const bool session = is_session_active();
        const int32_t choice = online_choice();
        // Room for the six rows and the blank line put in before row 5. A player sees rows 0, 3
        // and 4, the blank and row 5, five lines in all.
        MenuRowLine lines[7];
        int32_t n = 0;
        for (int32_t k = 0; k < 6; ++k) {
            if (k == 5) lines[n++] = {nullptr, nullptr, false, false};
            if (row_state[k] == 2) continue;
            int32_t label = kRowLabels[k];
            // While the online session is busy, the leave row reads 532 for choice 1 and 534 for
            // choice 2; otherwise it keeps 531.
            if (k == 5 && is_online_busy()) label = choice == 1 ? 532 : choice == 2 ? 534 : label;
            // The highlight goes out while a session is active, matching ctrl, which takes no menu
            // input then.
            lines[n++] = {string_array_get(label), nullptr, k == row && !session, row_state[k] == 1};
        }
        menu_draw_rows(&window, lines, n, 0, nullptr);
    }
    const int32_t count = members ? members->count : 0;
    const bool ranked = is_ranked_online_match();
    CsDrawLayer2 layer;
    // Members 0 and 1 are the two players; further members are observers and get no bar.
    for (int32_t m = 0; m < 2 && m < count; ++m) {
        const OnlineMember& shown = *member(m);
        char name[32];
        std::snprintf(name, sizeof name, "matching_%dp", m + 1);
        AetLayoutMap layout;
        aet_get_layout(&layout, kMatchingScene, name, 0, 9, nullptr, 10.0f);
        std::snprintf(name, sizeof name, "h_info_bar_%dp_lt", m + 1);
        if (const LayerStatus* bar = aet_layout_find(layout, name)) {
            const float x = bar->position[0];
            const float y = bar->position[1];
            const float opacity = bar->opacity;
            const int32_t sprite = m == 0 ? 29 : 31;
            float width = 0.0f, height = 0.0f;
            spr_get_size(sprite, &width, &height);
            online_put_sprite(sprite, x, y - 301.0f, 16, 1.0f, SPR_ANCHOR_TL);
            // The right half is the same sprite mirrored, placed two widths along less 2 units.
            // With x 100 and width 200 it goes to 498.
            online_put_sprite(sprite, x + 2.0f * width - 2.0f, y - 301.0f, 16, 1.0f, SPR_ANCHOR_TL | SPR_FLIP_X);
            print_text(x + 43.0f, y - 294.0f, kColorWhite, opacity, 0, shown.name, 1, 24.0f, 24.0f, 0);
            if (objects[kBar1 + m]) aet_set_object_visible(objects[kBar1 + m], true);
            // The id is 0 outside ranked matches and when creation failed; the bar is then drawn
            // without the icon.
            if (const uint32_t dan = objects[kDan1 + m]) {
                aet_set_object_position(dan, x + 292.0f, y - 283.0f, 0.0f);
                aet_set_object_visible(dan, true);
            }
            if (const uint32_t rank = objects[kRank1 + m]) {
                aet_set_object_position(rank, x + 376.0f, y - 283.0f, 0.0f);
                aet_set_object_visible(rank, true);
            }
            print_text(x + 233.0f, y - 335.0f, kColorWhite, opacity, app::kPrintCentreCursor,
                       (shown.result_flags & kMemberWinner) ? "WINNER" : "LOSER", 2, 48.0f, 40.8f);
        }
        if (!ranked) continue;
        std::snprintf(name, sizeof name, "h_info_txt_%dp_lt", m + 1);
        if (const LayerStatus* txt = aet_layout_find(layout, name)) {
            const float x = txt->position[0];
            const float y = txt->position[1];
            char text[32];
            std::snprintf(text, sizeof text, "%dpt(s)", shown.record.points);
            print_text(x + 306.0f, y - 281.0f, kColorWhite, txt->opacity, app::kPrintRight, text, 2, 24.0f, 36.0f);
            // Bits 1 to 3 hold the points won. A promoted winner has flags 8 + 1 + 16 = 25;
            // shifted right once that is 12, and the low three bits give 4. The total printed
            // above already includes these points.
            std::snprintf(text, sizeof text, "+%d", int32_t((shown.result_flags >> 1) & 7));
            print_text(x + 372.0f, y - 281.0f, kCsColorTitle, txt->opacity, 0, text, 2, 24.0f, 36.0f);
        }
    }
    // The digits follow the visibility that ctrl gave the gadget, so both vanish when the
    // countdown stands still.
    if (objects[kTimeGadget] && aet_get_object_visible(objects[kTimeGadget])) draw_time_counter(countdown, 18);
}

void open_multi_result(OnlineMemberTable* members)
{
    kill_multi_observer();
    kill_multi_rnkchg();
    // Comes before the test for the task object, so the replay is closed even when there is no
    // result menu to start.
    if (term_replay_recordable()) cs_trace::close_replay_data();
    if (!g_result) return;
    // The pointer is kept rather than a copy, so the table must outlive the menu, and later
    // changes to it show on screen.
    g_result->members = members;
    start_task(g_result, "MULTI RESULT");
}

bool multi_result_alive() { return g_result && is_task_alive(g_result); }
bool multi_result_running() { return multi_result_alive(); }
void kill_multi_result() { kill_task(g_result); }

// ---- the rank-change notice --------------------------------------------------------------------

bool TaskMultiRnkChg::init()
{
    window.init();
    window.priority = 8;
    window.open(promoted ? 82 : 83);
    icon = hidden_object(kMatchingScene, dan_icon_layer_name(0), 12, dan_get_name_text(dan));
    return true;
}

bool TaskMultiRnkChg::ctrl()
{
    window.update();
    // The notice never ends by itself. It stays until kill_multi_rnkchg, which runs when the
    // result menu opens and when the match sub-mode is left.
    return false;
}

bool TaskMultiRnkChg::dest()
{
    window.reset();
    free_object(&icon);
    return true;
}

void TaskMultiRnkChg::disp()
{
    if (!window.is_open()) {
        // The icon is an object of its own and not part of the window, so it has to be hidden by
        // hand whenever the window is not open.
        if (icon) aet_set_object_visible(icon, false);
        return;
    }
    CsDrawLayer2 layer;
    CsLayerPos at{};
    const char* text = string_array_get(promoted ? 1047 : 1048);
    if (window.get_layer_pos(&at, "p_txt_01_ct", false, nullptr)) {
        // The white copy, 2 units right and down, is printed first so that the coloured text lies
        // over it.
        CsTextPrinter shadow(12, kColorWhite, at.opacity);
        shadow.print_at(at.x + 2.0f, at.y + 2.0f, app::kPrintCentreCursor, text);
        CsTextPrinter front(12, promoted ? 0xFF003C78u : 0xFF000000u, at.opacity);
        front.print_at(at.x, at.y, app::kPrintCentreCursor, text);
    }
    CsLayerPos icon_at{};
    if (icon && window.get_layer_pos(&icon_at, "p_rank_icon_c", false, nullptr)) {
        aet_set_object_position(icon, icon_at.x, icon_at.y, 0.0f);
        aet_set_object_visible(icon, true);
    }
}

void open_multi_rnkchg(uint8_t dan, bool promoted)
{
    if (!g_rnkchg) return;
    g_rnkchg->dan = dan;
    g_rnkchg->promoted = promoted ? 1 : 0;
    start_task(g_rnkchg, "MULTI RNKCHG");
}

void kill_multi_rnkchg() { kill_task(g_rnkchg); }

// ---- the observer overlay ---------------------------------------------------------------------

bool TaskMultiObserver::init()
{
    signin_changed = 0;
    question_started = 0;
    exit_question.setup();
    return true;
}

bool TaskMultiObserver::ctrl()
{
    // While the question is on screen nothing else happens, which keeps a second press of cancel
    // from starting it again.
    if (is_task_registered(&exit_question)) return false;
    if (multi_observer_exit_chosen()) return false;
    // This point is reached after a question about a sign-in closed without a yes. The player
    // stays, so the platform activity is ended and the mark cleared.
    if (signin_changed) {
        platform_end_activity();
        signin_changed = 0;
    }
    if (!game_vs_is_in_match()) return false;
    if (!observer_only) signin_changed = is_user_signed_in(-1) ? 1 : 0;
    // Two things raise the question: a cancel press, or a sign-in while the overlay is not
    // observer-only.
    if (get_cancel_pad() < 0 && !signin_changed) return false;
    exit_question.setup();
    exit_question.pads = 0;
    if (observer_only) {
        exit_question.text = string_array_get(1036);
    } else {
        // 1035 is for a plain cancel. After a sign-in the text is 1039 if the primary user is the
        // one signed in, else 1040.
        const int32_t id = !signin_changed ? 1035 : is_user_signed_in(get_primary_user()) ? 1039 : 1040;
        exit_question.text = string_array_get(id);
        exit_question.set_yes_no(1);
    }
    start_task(&exit_question, "OBSERVER_EXIT");
    // From here on multi_observer_exit_chosen believes the answer; before that it would be reading
    // a question that was never asked.
    question_started = 1;
    return false;
}

bool TaskMultiObserver::dest()
{
    // The question is a task of its own stored inside this object, so it has to be stopped along
    // with the overlay.
    kill_task(&exit_question);
    return true;
}

void open_multi_observer(bool observer_only)
{
    if (!g_observer) return;
    g_observer->observer_only = observer_only ? 1 : 0;
    start_task(g_observer, "MULTI OBSERVER");
}

bool multi_observer_alive() { return g_observer && is_task_alive(g_observer); }

bool multi_observer_exit_chosen()
{
    // Answer 0 is yes. This only reports the choice; online_game_ctrl acts on it by closing the
    // lock-step link and leaving the session.
    return g_observer && !g_observer->observer_only && g_observer->question_started &&
           g_observer->exit_question.get_answer() == 0;
}

void kill_multi_observer() { kill_task(g_observer); }

// ---- the resident objects ----------------------------------------------------------------------

void create_multi_result_task()
{
    // A second call keeps the existing object, so a running menu is not replaced under its users.
    if (!g_result) g_result = new TaskMultiResult();
}

void destroy_multi_result_task()
{
    delete g_result;
    // Clearing the pointer turns later open and alive calls into the no-object case.
    g_result = nullptr;
}

void create_multi_rnkchg_task()
{
    if (!g_rnkchg) g_rnkchg = new TaskMultiRnkChg();
}

void destroy_multi_rnkchg_task()
{
    delete g_rnkchg;
    g_rnkchg = nullptr;
}

void create_multi_observer_task()
{
    if (!g_observer) g_observer = new TaskMultiObserver();
}

void destroy_multi_observer_task()
{
    delete g_observer;
    g_observer = nullptr;
}

TaskMultiResult* get_multi_result_task() { return g_result; }
TaskMultiRnkChg* get_multi_rnkchg_task() { return g_rnkchg; }
TaskMultiObserver* get_multi_observer_task() { return g_observer; }
