/*
 * Prints the information texts that lie over the screens and follows the closing notices. The kind
 * stored by set_task_kind decides what may appear: ctrl advances the closing state and frees the
 * objects that the kind does not keep, disp prints from that state, and disp2 counts the frames
 * that time the blinking title prompt. The prompt and closing states are file variables, so the
 * functions at the end can report them without a task pointer.
 */
#include "port/information.h"

#include <new>
#include <string>

#include "arcade/prj/closing_service.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/print.h"
#include "arcade/src/card/system_check.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/render/screen_mode.h"
#include "port/arcade_stubs.h"
#include "port/credit.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/port_stubs.h"
#include "port/static_objects.h"

namespace {

StaticObject<TaskInformation> g_information;

// The record shared with the text of the strip, made by the start-up list.
struct InformationText {
    int32_t font = 56;
    std::string text;
};
InformationText* g_text = nullptr;

// State of the unit.
int32_t g_prompt_state[2] = {};
// init resets neither the closing state nor the countdown, so a sequence under way carries on when
// the task is initialised again.
int32_t g_closing_state = 0;
int32_t g_closing_countdown = 0;
uint32_t g_notice_object = 0;
uint32_t g_base_plate[2] = {};
uint8_t g_notice_pending = 0;
uint8_t g_busy = 0;
int32_t g_player_values[2] = {};
uint8_t g_player_values_set = 0;
uint8_t g_player_flags[2] = {};
uint8_t g_player_flags_enabled = 0;

constexpr int32_t kNoticeFont = 56;
constexpr int32_t kPromptFont = 2;
constexpr int32_t kTextPriority = 25;
constexpr uint32_t kPromptColor = 0xFFFFFF00;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kCentre = -10000.0f;
constexpr int32_t kRestartFrames = 900;

// Zeroing the id makes a repeated call do nothing, which ctrl relies on because it calls this
// every time it runs.
void free_object(uint32_t& id)
{
    if (id != 0) aet_free_object(id);
    id = 0;
}

bool closing_shows_notice() { return g_closing_service.notice_raised() || g_closing_service.closing_busy(); }

// The kinds in which closing notices are followed.
bool kind_follows_closing(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 7 || kind == 9;
}

bool is_title_kind(int32_t kind) { return kind == 1 || kind == 2; }

// The logo and rating screens of the attract mode keep the centre free.
bool centre_is_free()
{
    const ModeState* state = get_mode_state();
    // Without a mode state the centre counts as free.
    return !(state && state->mode == MODE_ADVERTISE && (state->sub_mode == SUB_LOGO || state->sub_mode == SUB_RATING));
}

const char* start_prompt_text()
{
    return module_option_home_console() ? "PRESS OPTIONS BUTTON" : "PRESS START BUTTON";
}

// The title prompt blinks: 30 frames off, 30 on.
bool title_prompt_due(const TaskInformation& task)
{
    // Frames 0 to 29 divide to 0 and print nothing, 30 to 59 divide to 1 and print, and 60 to 89
    // divide to 2, which is even and off again. A closing notice or a nonzero system check holds
    // the prompt back throughout.
    return is_title_kind(task.display_kind) && sys_get_system_check() == 0 && !closing_shows_notice() &&
           (task.frames / 30) % 2 == 1;
}

// The text of a prompt slot in its state, or null when it prints nothing.
const char* player_prompt_text(int32_t state, int32_t kind)
{
    CreditSlot* slot = get_credit_slot(0);
    if (closing_shows_notice()) {
        // During a closing notice, kinds 3 and 4 keep their prompt only when the credit mode is 1
        // and a continue is waiting, so a player can still answer that continue.
        if ((kind == 3 || kind == 4) && !(credit_mode(slot) == 1 && continue_waiting())) return nullptr;
        if (state == 0 && is_title_kind(kind)) return nullptr;
    }
    if (state == 0) {
        credit_kind(slot);
        return start_prompt_text();
    }
    if (state == 1) {
        credit_text(slot);
        return module_option_home_console() ? "" : "FREE PLAY";
    }
    return nullptr;
}

void print_prompt(const char* text, float x, float y, int32_t screen_mode, const char* control)
{
    if (!text) return;
    print_set_font(kPromptFont);
    print_set_color(kPromptColor);
    print_set_priority(kTextPriority);
    print_locate(x, y, screen_mode);
    print_printf("%s%s", control, text);
    // Puts white back so that a later print that sets no colour does not come out in the prompt
    // colour.
    print_set_color(kWhite);
}

void disp_title_prompt(const TaskInformation& task)
{
    if (!title_prompt_due(task)) return;
    print_set_font(kPromptFont);
    print_set_color(kPromptColor);
    if (centre_is_free()) {
        print_locate(kCentre, 640.0f, 9);
        print_set_priority(kTextPriority);
        print_printf("\x02%s", start_prompt_text());
    }
    print_set_color(kWhite);
}

void disp_player_prompts(const TaskInformation& task)
{
    const int32_t kind = task.display_kind;
    if (kind == 7 || kind == 8) {
        const char* text = player_prompt_text(g_prompt_state[0], kind);
        if (!text) return;
        print_set_font(kPromptFont);
        print_set_color(kPromptColor);
        print_set_priority(kTextPriority);
        print_locate(940.0f, 10.0f, 3);
        port_print_plain("\x03%s", text);
        print_set_color(kWhite);
        return;
    }
    float margin = get_screen_mode()->wide ? 0.0f : 55.0f;
    // The home console margin replaces the one chosen by screen width. The two prompts stay
    // mirrored, their x values adding up to 1280: 160 and 1120 with margin 0, 215 and 1065 with
    // 55, -55 and 1335 with -215.
    if (module_option_home_console()) margin = -215.0f;
    print_prompt(player_prompt_text(g_prompt_state[0], kind), 160.0f + margin, 26.0f, 9, "");
    print_prompt(player_prompt_text(g_prompt_state[1], kind), 1120.0f - margin, 26.0f, 9, "\x03");
    // The shared prompt follows player 1's state.
    print_prompt(player_prompt_text(g_prompt_state[0], kind), kCentre, 640.0f, 9, centre_is_free() ? "\x02" : "");
}

void disp_closing_notice(const TaskInformation& task)
{
    if (!kind_follows_closing(task.display_kind) || (g_closing_state != 1 && g_closing_state != 3)) return;
    print_set_font(kNoticeFont);
    print_set_color(kWhite);
    print_set_priority(kTextPriority);
    print_set_effects(0);
    print_locate(520.0f, 360.0f, 9);
    if (g_closing_state == 1) {
        port_print_plain("　　 締め処理中\n");
        port_print_plain("しばらくお待ち下さい\n");
    } else {
        port_print_plain("再起動が行なわれます\n");
        // The division rounds down, so 900 prints 15, 899 already prints 14, and the values from
        // 59 down print 0.
        port_print_plain("　　　　 %2d\n", g_closing_countdown / 60);
    }
}

// Advances at most one state per call. A first notice is accepted and leads from 0 to 1, the end
// of the closing work leads to 2, and a further notice starts the restart countdown in 3, which
// returns to 0 when it runs out. States 0 and 2 print nothing.
void ctrl_closing_notice()
{
    switch (g_closing_state) {
    case 0:
        if (g_closing_service.notice_raised()) {
            g_closing_service.accept_notice();
            g_closing_state = 1;
        }
        break;
    case 1:
        // Both conditions must have ended, since either one alone still counts as closing in
        // progress.
        if (!g_closing_service.notice_raised() && !g_closing_service.closing_busy()) g_closing_state = 2;
        break;
    case 2:
        if (g_closing_service.notice_raised()) {
            g_closing_countdown = kRestartFrames;
            g_closing_state = 3;
        }
        break;
    case 3:
        // Decrements before testing, so a start value of 900 lasts 900 calls and the state returns
        // to 0 on the last of them.
        if (--g_closing_countdown <= 0) g_closing_state = 0;
        break;
    default:
        break;
    }
}

}  // namespace

// ---- life cycle ------------------------------------------------------------------------

void information_create()
{
    // The allocation may fail and leave null, which is why init tests the pointer before resetting
    // the record.
    if (!g_text) g_text = new (std::nothrow) InformationText();
}

void information_destroy()
{
    delete g_text;
    g_text = nullptr;
}

TaskInformation* information_task() { return g_information.ptr(); }

void static_objects_information() { g_information.construct(); }

// ---- the task --------------------------------------------------------------------------

bool TaskInformation::init()
{
    if (g_text) *g_text = InformationText{};
    display_kind = 0;
    frames = 0;
    blink = 0;
    visible = 1;
    flag2 = 1;
    // These ids are dropped without being freed, so dest has to run before the task is initialised
    // a second time.
    g_notice_object = 0;
    g_base_plate[0] = g_base_plate[1] = 0;
    return true;
}

bool TaskInformation::ctrl()
{
    // player_prompt_text returns null for state 2, so both player prompts are off unless a state
    // is set after this point.
    g_prompt_state[0] = g_prompt_state[1] = 2;
    free_object(g_notice_object);
    // In a kind that does not follow closing, such as 3, the state stands still; a countdown
    // resumes at the same value once a following kind is set.
    if (kind_follows_closing(display_kind)) ctrl_closing_notice();
    const bool keeps_first = (display_kind >= 1 && display_kind <= 4) || display_kind == 10 || display_kind == 11;
    if (!keeps_first) free_object(g_base_plate[0]);
    if (!is_title_kind(display_kind)) free_object(g_base_plate[1]);
    return false;
}

void TaskInformation::disp()
{
    disp_title_prompt(*this);
    disp_player_prompts(*this);
    disp_closing_notice(*this);
}

void TaskInformation::disp2()
{
    // The sum is made unsigned because overflow of a signed counter would be undefined behaviour.
    frames = static_cast<int32_t>(static_cast<uint32_t>(frames) + 1u);
    // Changes every 60 frames: 0 for frames 0 to 59, 1 for 60 to 119, then 0 again.
    blink = static_cast<uint8_t>((frames / 60) & 1);
}

bool TaskInformation::dest()
{
    free_object(g_notice_object);
    free_object(g_base_plate[0]);
    free_object(g_base_plate[1]);
    return true;
}

// ---- interfaces ------------------------------------------------------------------------

int32_t set_task_kind(TaskInformation* task, int32_t kind)
{
    if (task) {
        task->display_kind = kind;
        // Other kinds leave the visible byte as it was; they do not clear it.
        if (is_title_kind(kind)) task->visible = 1;
    }
    return kind - 1;
}

bool information_has_notice() { return g_notice_pending != 0; }

void information_clear_notice() { g_notice_pending = 0; }

bool information_is_busy() { return g_busy != 0; }

void information_set_player_values(int32_t player1, int32_t player2)
{
    g_player_values[0] = player1;
    g_player_values[1] = player2;
    g_player_values_set = 1;
}

uint8_t information_get_player_flag(int32_t player)
{
    if (player < 0 || player > 1) return 0;
    // A player value of 0 counts as not set, so that player's flag reads as 0 whatever is stored.
    if (g_busy || g_player_values[player] == 0 || !g_player_flags_enabled) return 0;
    return g_player_flags[player];
}

void information_draw_net_text(float y)
{
    const char* text = net_info_text();
    if (!text) return;
    print_set_font(kNoticeFont);
    print_set_color(kWhite);
    print_set_priority(kTextPriority);
    print_set_effects(0);
    print_locate(kCentre, y + 16.0f, 9);
    print_printf("%s", text);
}

int32_t information_prompt_state(int32_t player) { return player == 0 || player == 1 ? g_prompt_state[player] : 0; }

int32_t information_closing_state() { return g_closing_state; }

const char* information_title_prompt()
{
    // Repeats the conditions of disp_title_prompt, so a change to either must be made in both or
    // the reported prompt will differ from the printed one.
    return title_prompt_due(g_information.get()) && centre_is_free() ? start_prompt_text() : nullptr;
}
