// The start-up mode STARTUP and its sub-modes, from the resident data load to the menu.
#include "arcade/src/main/startup_mode.h"

#include <new>

#include "arcade/src/aet/aet_obj_param.h"
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/auth3d/auth3d.h"
#include "arcade/src/card/backup_ram.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/system_layer.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/render/screen_mode.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "cs/aet_icon.h"
#include "cs/string_array.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "gs/qel_gs.h"
#include "port/arcade_stubs.h"
#include "port/cs_pad.h"
#include "port/data_init.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/mode_steps.h"
#include "port/module_entry.h"
#include "port/movie.h"
#include "port/platform_system.h"
#include "port/port_stubs.h"
#include "port/static_objects.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"

namespace {

// The system start-up task: the platform's start-up steps (it starts, stays alive doing
// nothing until it is killed, and ends at once).
class TaskSS : public Task {
public:
    bool init() override { return ss_init(nullptr); }
    bool ctrl() override { return ss_ctrl(nullptr); }
    bool dest() override { return ss_dest(nullptr); }
    void disp() override {}  // the platform's display hook does nothing
};

constexpr uint32_t kTitleSpriteSet = 351;
constexpr uint32_t kTitleLayoutSet = 302;
constexpr int32_t kTitleLogoScene = 363;
// Frames of the graphics counter that the home title waits before its demo.
constexpr uint32_t kTitleDemoWait = 1500;
// Bits of the second flags word of player 0's SDK pad record.
constexpr uint32_t kSdkPadDemoRequest = 0x400;
constexpr uint32_t kSdkPadDemoEnd = 0x800;
constexpr const char* kStartCue = "sy_charin00st";
constexpr int32_t kWarningText = 1102;
constexpr int32_t kWarningCountdown = 180;

StaticObject<TaskSS> g_task_ss;
TaskCsWarning* g_cs_warning = nullptr;
StartupModeState g_startup{};

// The play-mode request built from the option word: its low 16 bits as both lives, byte 3 and
// byte 2 as the round time and the rounds.
PlayModeRequest option_play_mode_request()
{
    const uint64_t word = module_option_word();
    PlayModeRequest request;
    request.life_1p = static_cast<int16_t>(word & 0xFFFF);
    request.life_2p = request.life_1p;
    request.round_time = static_cast<uint8_t>(word >> 24);
    request.rounds = static_cast<uint8_t>(word >> 16);
    return request;
}

// Byte 4 of the option word: the value handed to the play-mode start with the request.
uint8_t option_play_mode_value() { return static_cast<uint8_t>(module_option_word() >> 32); }

void start_option_play_mode(int32_t id)
{
    start_play_mode(id, option_play_mode_request(), option_play_mode_value(), false);
}

// The second flags word of player 0's pad record in the SDK shared state; 0 when the host
// keeps no pad record.
uint32_t sdk_pad0_flags2()
{
    const qel::sl::shared_state* state = qel::sl::current_state();
    if (!state || state->pad_count == 0 || !state->pads) return 0;
    return static_cast<const uint32_t*>(state->pads)[1];
}

// A start press at the title or in the demo. On the home console it counts only while the
// host allows a start; otherwise it is refused (0x8). An accepted press is reported to the
// host (0x4 and 0x10) and plays the start cue.
bool accept_start_press()
{
    FrameRecord* frame = current_frame_record;
    if (module_option_home_console() && !(frame && (frame->flags & FRAME_FLAG_START_ALLOWED))) {
        if (frame) frame->flags |= FRAME_FLAG_START_REFUSED;
        return false;
    }
    if (frame) frame->flags |= FRAME_FLAG_START_ACCEPTED | FRAME_FLAG_START_TITLE;
    play_sound_port(0, kStartCue);
    return true;
}

// The title asks for the attract demo.
void request_demo()
{
    request_sub_mode(SUB_CS_DEMO);
    g_startup.demo = 1;
}

// The title logo: the full logo after the system start-up and on the home console, else the
// short one; looping between its loop markers.
void create_title_logo()
{
    const bool full = get_mode_state()->prev_sub_mode == SUB_SYSTEM_STARTUP || module_option_home_console();
    AetObjParam request;
    request.scene_id = kTitleLogoScene;
    request.layer_name = full ? "logo_xq5" : "logo_xq5_short";
    request.start_marker = "loop_start";
    request.end_marker = "loop_end";
    request.flags = AET_LOOP;
    request.sprite_layer = 1;
    const uint32_t logo = aet_create_object(request);
    if (full) aet_set_object_frame(logo, 0.0f);
}

}  // namespace

// ---- long-lived objects ----------------------------------------------------------------

void static_objects_startup_mode() { g_task_ss.construct(); }

void create_cs_warning_task()
{
    if (g_cs_warning) return;
    void* block = qel::sl::mem_calloc(sizeof(TaskCsWarning), 16);
    if (block) g_cs_warning = ::new (block) TaskCsWarning();
}

void destroy_cs_warning_task()
{
    if (!g_cs_warning) return;
    g_cs_warning->~TaskCsWarning();
    qel::sl::mem_free(g_cs_warning);
    g_cs_warning = nullptr;
}

void create_startup_mode_token()
{
    if (!g_startup.movie_token) g_startup.movie_token = qel::sl::mem_calloc(1, 16);
}

void destroy_startup_mode_token()
{
    if (!g_startup.movie_token) return;
    stop_movie(g_startup.movie_token);
    qel::sl::mem_free(g_startup.movie_token);
    g_startup.movie_token = nullptr;
}

TaskCsWarning* get_cs_warning_task() { return g_cs_warning; }

StartupModeState* get_startup_mode_state() { return &g_startup; }

void start_card_tasks(int32_t start_up_kind)
{
    if (start_up_kind == 1 || start_up_kind == 2) return;
    start_icrw_task(get_icrw_task(0), 0);
    if (start_up_kind != 3) start_icrw_task(get_icrw_task(1), 1);
}

// ---- STARTUP ---------------------------------------------------------------------------

bool mode_startup_init() { return true; }

bool mode_startup_ctrl()
{
    // Both requests are taken every frame, so an invitation that comes with a soft reset is
    // dropped.
    const bool soft_reset = take_soft_reset();
    const bool invite = take_invite_accept();
    const int32_t sub_mode = get_mode_state()->sub_mode;
    if (sub_mode != SUB_WARNING && sub_mode != SUB_CS_AUTOLOAD) return false;
    if (soft_reset) {
        request_sub_mode(SUB_CS_TITLE);
    } else if (invite) {
        if (!is_user_signed_in(get_primary_user())) request_sub_mode(SUB_CS_TITLE);
        else if (sub_mode == SUB_WARNING) request_sub_mode(SUB_CS_AUTOLOAD);
    }
    return false;
}

bool mode_startup_dest()
{
    if (!backup_get_test_mode_start()) sys_normal_start_hook();
    sys_get_start_up_mode();
    const ModeState* state = get_mode_state();
    if (state->start_mode != MODE_MAX) {
        request_mode(state->start_mode);
        if (state->start_sub_mode != SUB_MODE_MAX) request_sub_mode(state->start_sub_mode);
    }
    return true;
}

// ---- DATA_INITIALIZE -------------------------------------------------------------------

bool sub_data_initialize_init()
{
    data_init_start_task();
    a3d::start_auth3d_task();
    aet_open();
    data_boot_begin();
    return true;
}

bool sub_data_initialize_ctrl() { return data_init_is_done(); }

bool sub_data_initialize_dest()
{
    data_init_kill();
    reset_play_mode();
    start_task(information_task(), "INFORMATION");
    start_wait_screen_task();
    return true;
}

// ---- SYSTEM_STARTUP --------------------------------------------------------------------

bool sub_system_startup_init()
{
    start_task(g_task_ss.ptr(), "SYSTEM_STARTUP");
    start_card_tasks(sys_get_start_up_mode());
    return true;
}

bool sub_system_startup_ctrl() { return system_startup_done() != 0; }

bool sub_system_startup_dest()
{
    kill_task(g_task_ss.ptr());
    start_task(get_closing_task(), "CLOSING");
    start_task_pri(get_touch_area_task(), "TOUCH AREA", 0);
    return true;
}

// ---- CS_TITLE --------------------------------------------------------------------------

bool sub_cs_title_init()
{
    g_startup.demo = 0;
    g_startup.title_stamp = qel::gs::get_frame_count();
    ModeState* state = get_mode_state();
    switch (state->sub_step) {
    case 0:
        platform_set_primary_pad(-1);
        platform_set_pad_user(0, 0);
        platform_set_pad_user(1, 0);
        state->sub_step = 1;
        set_interrupt_allowed(0);
        [[fallthrough]];
    case 1:
        spr_load_set(kTitleSpriteSet);
        aet_load_set(kTitleLayoutSet);
        state->sub_step = 2;
        return false;
    case 2:
        if (spr_is_set_loading(kTitleSpriteSet) || aet_is_set_loading(kTitleLayoutSet)) return false;
        set_interrupt_allowed(1);
        state->sub_step = 3;
        return false;
    default:
        break;
    }
    if (module_option_direct_start()) {
        close_wait_screen();
        vs_result_reset();
        // Both sides of the versus play enter at once and no menu assigns the second pad, so each
        // slot gets its pad as at boot: the end of GAME on a soft reset dropped slot 1's, and its
        // side would wait on the select screen for a pad that can never decide.
        assign_pads_by_slot();
        start_play_mode_reset(4, option_play_mode_request(), option_play_mode_value());
        return true;
    }
    create_title_logo();
    close_wait_screen();
    set_task_kind(information_task(), 1);
    return true;
}

bool sub_cs_title_ctrl()
{
    int32_t pad = is_user_signed_in(-1) ? platform_get_signin_pad() : get_start_pad();
    if (pad >= 0 && !accept_start_press()) pad = -1;
    if (pad >= 0) {
        platform_set_primary_pad(pad);
        reset_pad_assignment(0);
        return true;
    }
    if (module_option_home_console()) {
        if (qel::gs::get_frame_count() - g_startup.title_stamp > kTitleDemoWait) request_demo();
        if (sdk_pad0_flags2() & kSdkPadDemoRequest) request_demo();
    }
    return false;
}

bool sub_cs_title_dest()
{
    aet_free_set_objects(kTitleLayoutSet);
    aet_unload_set(kTitleLayoutSet);
    spr_unload_set(kTitleSpriteSet);
    set_task_kind(information_task(), 0);
    if (module_option_home_console() && !module_option_direct_start() && !g_startup.demo) start_option_play_mode(0);
    return true;
}

// ---- CS_SIGNIN -------------------------------------------------------------------------

bool sub_cs_signin_init()
{
    open_wait_screen();
    system_data_on_user_change();
    platform_signin_start();
    return true;
}

bool sub_cs_signin_ctrl()
{
    if (!platform_signin_done()) return false;
    platform_set_presence(-1);
    reset_pad_assignment(0);
    main_menu_return_from_online();
    reset_play_mode();
    term_replay_reset();
    return true;
}

bool sub_cs_signin_dest() { return true; }

// ---- WARNING ---------------------------------------------------------------------------

bool sub_warning_init()
{
    if (!module_option_home_console()) start_task(g_cs_warning, "WARNING");
    return true;
}

bool sub_warning_ctrl() { return !is_task_alive(g_cs_warning); }

bool sub_warning_dest()
{
    kill_task(g_cs_warning);
    return true;
}

// ---- CS_AUTOLOAD -----------------------------------------------------------------------

bool sub_cs_autoload_init()
{
    open_wait_screen();
    if (is_user_data_ready(get_primary_user())) load_user_data(1, 0, -1);
    return true;
}

bool sub_cs_autoload_ctrl() { return user_storage_ready(); }

bool sub_cs_autoload_dest()
{
    // Ended by its own ctrl: on to the menu. Ended by a request (a soft reset or an invitation
    // sends the flow back to the title): that request stands.
    const ModeState* state = get_mode_state();
    if (!state->mode_change_pending && !state->sub_mode_change_pending) {
        request_mode(MODE_MENU);
        request_sub_mode(SUB_MODE_MAX);
    }
    return true;
}

// ---- CS_DEMO ---------------------------------------------------------------------------

bool sub_cs_demo_init()
{
    g_startup.demo = 0;
    const ScreenMode* game = get_screen_mode();
    const ScreenMode* current = get_screen_mode_cur();
    MovieRequest request;
    request.file_name = "rom/movie/xq5adv.sfd";
    request.x = 0.0f;
    request.y = static_cast<float>(game->height - current->height);
    request.width = static_cast<float>(current->width);
    request.height = static_cast<float>(current->height);
    request.resolution_mode = game->mode;
    request.scale = -1.0f;
    start_movie(g_startup.movie_token, request);
    return true;
}

bool sub_cs_demo_ctrl()
{
    if (!is_movie_playing() || (sdk_pad0_flags2() & kSdkPadDemoEnd)) {
        g_startup.demo = 1;
        return true;
    }
    return get_start_pad() >= 0 && accept_start_press();
}

bool sub_cs_demo_dest()
{
    stop_movie(g_startup.movie_token);
    if (g_startup.demo) request_sub_mode(SUB_CS_TITLE);
    else start_option_play_mode(0);
    return true;
}

// ---- TaskCsWarning ---------------------------------------------------------------------

bool TaskCsWarning::init()
{
    setup();
    text = string_array_get(kWarningText);
    margin = 150.0f;  // room for the save icon
    show_save_icon(&save_icon);
    set_icon_visible(&save_icon, false);
    countdown = kWarningCountdown;
    return TaskWindowInformation::init();
}

bool TaskCsWarning::ctrl()
{
    WindowTextPos anchor{};
    if (get_text_pos(this, &anchor)) {
        set_icon_pos(&save_icon, anchor.x - 290.0f, anchor.y);
        set_icon_visible(&save_icon, true);
    } else {
        set_icon_visible(&save_icon, false);
    }
    if (is_user_signed_in(-1)) {
        // A signed-in user's notice closes by itself once the countdown has run out.
        if (!platform_overlay_active()) --countdown;
        if (countdown < 1) return true;
    } else {
        countdown = kWarningCountdown;
    }
    return TaskWindowInformation::ctrl();
}

bool TaskCsWarning::dest()
{
    release_aet_handle(&save_icon);
    return TaskWindowInformation::dest();
}
