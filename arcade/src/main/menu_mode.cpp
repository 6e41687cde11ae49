// The menu mode MENU, the hub between plays: it holds the menu's 2D sets while the main menu
// task runs in its one sub-mode, MENU_MAIN, and is left only by requests.
#include "arcade/src/aet/aet_object.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "cs/system_data.h"
#include "port/mode.h"
#include "port/mode_steps.h"
#include "port/platform_system.h"

namespace {

constexpr uint32_t kMenuSpriteSets[] = {616, 617};
constexpr uint32_t kMenuLayoutSet = 520;

}  // namespace

// The loading step lives in the mode's step word: 0 at entry, 1 once the sets are requested.
bool mode_menu_init()
{
    ModeState* state = get_mode_state();
    if (state->mode_step == 0) {
        platform_set_presence(-1);
        for (int32_t stream = 0; stream < 3; ++stream) stop_sound_stream(stream);
        open_wait_screen();
        for (uint32_t set : kMenuSpriteSets) spr_load_set(set);
        aet_load_set(kMenuLayoutSet);
        state->mode_step = 1;
        return false;
    }
    for (uint32_t set : kMenuSpriteSets) {
        if (spr_is_set_loading(set)) return false;
    }
    if (aet_is_set_loading(kMenuLayoutSet)) return false;
    set_interrupt_allowed(1);
    return true;
}

bool mode_menu_ctrl()
{
    const bool soft_reset = take_soft_reset();
    const bool invite = take_invite_accept();
    if (soft_reset) {
        request_mode(MODE_STARTUP);
        request_sub_mode(SUB_CS_TITLE);
    } else if (invite) {
        // Leaves and enters the menu afresh.
        request_mode(MODE_MENU);
    }
    return false;
}

bool mode_menu_dest()
{
    open_wait_screen();
    if (!user_storage_ready()) return false;
    aet_free_set_objects(kMenuLayoutSet);
    aet_unload_set(kMenuLayoutSet);
    spr_unload_set(kMenuSpriteSets[1]);
    spr_unload_set(kMenuSpriteSets[0]);
    stop_sound_stream(0);
    return true;
}

bool sub_menu_main_init()
{
    open_main_menu();
    return true;
}

// The main menu never ends the sub-mode itself; its choices leave MENU by requests.
bool sub_menu_main_ctrl() { return false; }

bool sub_menu_main_dest()
{
    main_menu_close();
    return true;
}
