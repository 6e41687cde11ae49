// The console system data: the two user save blocks with their defaults, the volumes and pads
// applied from block 0, unlocks, and the soft-reset and invite requests.
#include "cs/system_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arcade/src/sound/sound.h"
#include "cs/cs_systems.h"
#include "cs/licence_challenge.h"
#include "port/cs_pad.h"
#include "port/hook.h"
#include "port/platform_system.h"

namespace {

// Both the load and the save pass this size, so adding or resizing a field of CsUserData changes
// the size of the saved block.
constexpr int32_t kBlockSize = int32_t(sizeof(CsUserData));
// Only bits 0 to 11 are written into a block by an unlock and reported again after a load.
constexpr int32_t kStoredUnlockBits = 12;
constexpr int32_t kUnlockBitLimit = 96;  // bits 0 to 95 lie in the first three words
constexpr uint32_t kSoftResetPress = 0x200;
constexpr uint32_t kSoftResetHeld[] = {0x100, 0x40, 0x80};
constexpr int32_t kArcadeDefaults[16] = {2, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 2, 1, 1, 1, 1};

// The record lives in static storage, so that it exists before the create list runs.
CsSystemData g_data;
// Loads read into these copies; a block takes its copy only when the read succeeded and is valid.
CsUserData g_staging[2];

// A null argument counts only while is_user_online holds for the primary user; any other argument
// sets the request unconditionally. The request then waits in the record until take_soft_reset
// picks it up.
void on_soft_reset(void*, void* argument)
{
    if (!argument || is_user_online(get_primary_user())) g_data.soft_reset_pending = 1;
}

void on_invite(void*, void*) { g_data.invite_pending = 1; }

UserPadSettings default_pad_settings()
{
    UserPadSettings pad{};
    pad.preset = 0;
    pad.pad_flag = 1;
    int32_t actions[8] = {};
    get_button_preset(actions, 0);
    for (int i = 0; i < 8; ++i) pad.actions[i] = uint16_t(actions[i]);
    return pad;
}

// The block keeps its actions as 16-bit values while set_button_config is given 32-bit ones, so
// they are widened through a local array.
void apply_pad(int32_t player, const UserPadSettings& pad)
{
    int32_t actions[8];
    for (int i = 0; i < 8; ++i) actions[i] = pad.actions[i];
    set_button_config(player, pad.preset, actions, &pad.pad_flag);
}

// The block of a platform user with its data, or null.
CsUserData* block_of(int32_t user, int32_t* index)
{
    // Both the id and the valid flag must match. An empty block has the id -1 and block 0 is
    // marked valid at start, so a caller must rule out negative users first.
    for (int32_t k = 0; k < 2; ++k) {
        if (g_data.user_ids[k] == user && g_data.user_valid[k]) {
            if (index) *index = k;
            return &g_data.users[k];
        }
    }
    return nullptr;
}

}  // namespace

CsSystemData* get_system_data() { return &g_data; }

void create_system_data()
{
    // The blocks are left all zero here, without their defaults; system_data_init_users fills
    // those in. The id -1 marks a block without a user, since 0 is a real user number.
    std::memset(static_cast<void*>(&g_data), 0, sizeof g_data);
    g_data.user_ids[0] = g_data.user_ids[1] = -1;
    g_data.interrupt_allowed = 1;
}

// The record is static, so there is nothing to free: destroying it returns it to the empty state.
void destroy_system_data() { create_system_data(); }

void user_data_reset(CsUserData* block)
{
    // Everything not set below, such as the unlock words and user_flags, starts at zero, so this
    // has to come before the other defaults.
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->best_score = -1;
    std::copy(std::begin(kArcadeDefaults), std::end(kArcadeDefaults), block->arcade_settings);
    block->sound_settings = UserSettings{5, 5, 0, 1};
    block->pad_settings = default_pad_settings();
    lc_progress_reset(block->lc_progress);
}

// The pointer leads into block 0 itself. A volume written through it is heard only after
// apply_user_volume runs.
UserSettings* get_user_settings() { return &g_data.users[0].sound_settings; }

int32_t* get_arcade_settings() { return g_data.users[0].arcade_settings; }

void set_arcade_settings(const int32_t* settings)
{
    // The whole array is copied, so the caller must supply as many values as the block holds.
    if (settings) std::memcpy(g_data.users[0].arcade_settings, settings, sizeof g_data.users[0].arcade_settings);
}

int32_t* get_user_auto_save() { return &g_data.users[0].sound_settings.auto_save; }

void set_user_auto_save(const int32_t* value)
{
    if (value) g_data.users[0].sound_settings.auto_save = *value;
}

void user_data_file_action(int32_t) {}

void set_user_sound_settings(const UserSettings* settings)
{
    if (settings) g_data.users[0].sound_settings = *settings;
    // The volumes are applied even for a null argument, which then just repeats the current
    // settings.
    apply_user_volume();
}

// Turns a linear factor into a logarithmic level, cut toward zero: 1.0 gives 0, 0.25 gives -120
// and 0.05 gives -260. Zero has no logarithm, so factors of practically zero get the fixed level
// -960.
int32_t volume_level(float factor)
{
    if (std::fabs(factor) <= 1e-6f) return -960;
    return int32_t(std::log10(factor) * 10.0f * 20.0f);
}

void apply_user_volume()
{
    const UserSettings& s = g_data.users[0].sound_settings;
    // Settings taken from save data are not trusted: a level is never taken of a negative.
    const float music = g_data.bgm_muted ? 0.0f : float(std::clamp(s.bgm_volume, 0, 20)) / 20.0f;
    // A setting of 5 becomes 0.25. The overall sound volume takes this linear factor, while the
    // streams take the level made from it, -120. The mute affects stream 0 alone.
    const float effects = float(std::clamp(s.se_volume, 0, 20)) / 20.0f;
    set_sound_volume_all(std::clamp(effects, 0.0f, 1.0f));
    sound_stream_set_level(0, volume_level(music));
    sound_stream_set_level(1, volume_level(effects));
    sound_stream_set_level(2, volume_level(effects));
}

void system_data_init_users()
{
    user_data_reset(&g_data.users[0]);
    user_data_reset(&g_data.users[1]);
    g_data.user_ids[0] = g_data.user_ids[1] = -1;
    // Block 0 is usable before a user is known, so settings can be read and changed at once; block
    // 1 waits for a successful load.
    g_data.user_valid[0] = 1;
    g_data.user_valid[1] = 0;
    // Cleared before the volumes are applied, because apply_user_volume reads it.
    g_data.bgm_muted = 0;
    apply_user_volume();
    g_data.pad_live = 0;
    g_data.interrupt_allowed = 1;
    g_data.soft_reset_pending = 0;
    g_data.invite_pending = 0;
    hook_add(kEventSoftReset, on_soft_reset, &g_data, 0);
    hook_add(kEventInviteAccepted, on_invite, &g_data, 0);
}

void system_data_unregister_events()
{
    // The event, function and context must be the same as those given to hook_add in
    // system_data_init_users.
    hook_remove(kEventSoftReset, on_soft_reset, &g_data);
    hook_remove(kEventInviteAccepted, on_invite, &g_data);
}

void system_data_poll()
{
    // Loads, saves and unlocks find their block by this id, so it is refreshed on every poll.
    g_data.user_ids[0] = get_primary_user();
    platform_system_poll();
    const uint8_t muted = platform_plays_own_music() ? 1 : 0;
    // The volumes are set again only when the mute changes. The stored music volume is not
    // touched, so the old level returns when the mute ends.
    if (muted != g_data.bgm_muted) {
        g_data.bgm_muted = muted;
        apply_user_volume();
    }
    // Pad 0 only: a new press of 0x200 while 0x100, 0x40 and 0x80 are held.
    if (get_pad_with_buttons(kSoftResetPress, false) != 0) return;
    for (uint32_t held : kSoftResetHeld)
        if (get_pad_with_held(held) != 0) return;
    hook_call(kEventSoftReset, nullptr);
}

void system_data_on_user_change()
{
    // Without a primary user the blocks and pads stay as they are.
    if (get_primary_user() < 0) return;
    CsUserData& block = g_data.users[0];
    user_data_reset(&block);
    block.arcade_settings[0] = 2;  // the platform's difficulty value of no user
    apply_pad(0, block.pad_settings);
    apply_user_volume();
    g_data.user_valid[0] = 1;
    // The second block is given up as well: it loses its user, its data and its valid flag.
    g_data.user_ids[1] = -1;
    user_data_reset(&g_data.users[1]);
    g_data.user_valid[1] = 0;
    // Also puts player 1 on the default buttons and clears pad_live, so the settings are read from
    // the blocks again.
    apply_user_pad_config(0);
}

UserPadSettings get_user_pad_config(int32_t player)
{
    // The blocks answer only while pad_live is clear. Player 1 without a user, and any other
    // player number, get the configuration now set on the pad.
    if (!g_data.pad_live) {
        if (player == 0) return g_data.users[0].pad_settings;
        if (player == 1 && g_data.user_ids[1] >= 0) return g_data.users[1].pad_settings;
    }
    UserPadSettings pad{};
    int32_t actions[8] = {};
    get_pad_config(player, &pad.preset, actions, &pad.pad_flag);
    for (int i = 0; i < 8; ++i) pad.actions[i] = uint16_t(actions[i]);
    return pad;
}

bool set_user_pad_config(int32_t player, const UserPadSettings* record)
{
    // Changes are made to a copy of the current settings. With a null record or another player
    // number that copy is applied unchanged and the result is false.
    UserPadSettings pad = get_user_pad_config(player);
    bool changed = false;
    if ((player == 0 || player == 1) && record) {
        // A new preset first replaces all eight actions, so the comparison below runs against the
        // new preset and keeps only the record's deviations from it.
        if (record->preset != pad.preset) {
            pad.preset = record->preset;
            int32_t preset[8] = {};
            get_button_preset(preset, pad.preset);
            for (int i = 0; i < 8; ++i) pad.actions[i] = uint16_t(preset[i]);
            changed = true;
        }
        if (record->pad_flag != pad.pad_flag) {
            pad.pad_flag = record->pad_flag;
            changed = true;
        }
        bool all_none = true;
        for (int i = 0; i < 8; ++i) {
            if (record->actions[i] != pad.actions[i]) {
                pad.actions[i] = record->actions[i];
                changed = true;
            }
            all_none = all_none && record->actions[i] == PAD_MAP_NONE;
        }
        // A record with all eight actions at PAD_MAP_NONE would leave the pad without any action,
        // so it gets the actions of its preset instead.
        if (all_none) {
            int32_t preset[8] = {};
            get_button_preset(preset, record->preset);
            for (int i = 0; i < 8; ++i) pad.actions[i] = uint16_t(preset[i]);
        }
    }
    apply_pad(player, pad);
    // While pad_live is set the change reaches the pad only, and the stored settings keep their
    // old values.
    if (!g_data.pad_live) {
        if (player == 0) g_data.users[0].pad_settings = pad;
        else if (player == 1 && g_data.user_ids[1] >= 0) g_data.users[1].pad_settings = pad;
    }
    return changed;
}

void apply_user_pad_config(int32_t player)
{
    if (player != 0 && player != 1) return;
    // Whichever player is chosen gets the settings of block 0, and the other one gets the
    // defaults: for player 1, pad 1 takes block 0 and pad 0 the defaults.
    apply_pad(player, g_data.users[0].pad_settings);
    apply_pad(1 - player, default_pad_settings());
    g_data.pad_live = 0;
}

// ---- unlocks ----------------------------------------------------------------------------

bool set_user_unlock(int32_t bit, int32_t user)
{
    if (bit < 0) return false;
    if (user == -1) user = get_primary_user();
    if (user < 0 || user >= 2) return false;
    CsUserData* block = block_of(user, nullptr);
    if (!block) return false;
    // Bits past the three unlock words are reported only: the block has nothing to read there.
    if (bit < kUnlockBitLimit) {
        const uint32_t words[3] = {block->unlock_bits, block->unlock_high[0], block->unlock_high[1]};
        // Bit 40 is bit 8 of the second word. A bit already set returns false and is not reported
        // again.
        if (words[bit / 32] & (1u << (bit % 32))) return false;
        // Bits 12 to 95 are tested but not set here, so they count as unlocked only if the block
        // already holds them.
        if (bit < kStoredUnlockBits) block->unlock_bits |= 1u << bit;
    }
    platform_report_unlock(user, bit);
    return true;
}

bool user_boss_unlocked() { return (g_data.users[0].user_flags & 1u) != 0; }

// ---- interrupts ---------------------------------------------------------------------------

CsSystemData* set_interrupt_allowed(uint8_t allowed)
{
    g_data.interrupt_allowed = allowed;
    return &g_data;
}

bool interrupt_allowed() { return g_data.interrupt_allowed != 0; }

// Hands out a request once. While interrupts are not allowed it stays pending and is delivered
// when they are allowed again.
bool take_soft_reset()
{
    if (!g_data.interrupt_allowed || !g_data.soft_reset_pending) return false;
    g_data.soft_reset_pending = 0;
    return true;
}

bool take_invite_accept()
{
    if (!g_data.interrupt_allowed || !g_data.invite_pending) return false;
    g_data.invite_pending = 0;
    return true;
}

// ---- storage ------------------------------------------------------------------------------

bool user_storage_ready() { return platform_storage_ready(); }

namespace {

// Save data are outside input: fields a block is applied with are kept in their ranges.
void clamp_block(CsUserData* block)
{
    UserSettings& s = block->sound_settings;
    s.se_volume = std::clamp(s.se_volume, 0, 20);
    s.bgm_volume = std::clamp(s.bgm_volume, 0, 20);
    s.bgm_select = std::clamp(s.bgm_select, 0, 6);
    s.auto_save = s.auto_save ? 1 : 0;
    UserPadSettings& pad = block->pad_settings;
    // The preset has to be in range before its actions are fetched; they replace any action beyond
    // the last known one.
    pad.preset = std::clamp(pad.preset, 0, kPadPresetCount - 1);
    int32_t preset[8] = {};
    get_button_preset(preset, pad.preset);
    for (int i = 0; i < 8; ++i)
        if (pad.actions[i] > PAD_MAP_BUTTONS_1_2_3) pad.actions[i] = uint16_t(preset[i]);
}

// set_user_unlock stays silent about bits that are already set, so unlocks that arrive with a
// loaded block are reported from here.
void report_unlocks(int32_t user, const CsUserData& block)
{
    for (int32_t bit = 0; bit < kStoredUnlockBits; ++bit)
        if (block.unlock_bits & (1u << bit)) platform_report_unlock(user, bit);
}

void block_loaded(int user, bool success, bool valid)
{
    // The block is looked up when the load completes. If the user no longer holds a block by then,
    // the result is dropped.
    const int32_t k = user == g_data.user_ids[0] ? 0 : user == g_data.user_ids[1] ? 1 : -1;
    if (k < 0) return;
    CsUserData& block = g_data.users[k];
    // A successful read without valid data leaves the block as it was and only clears its valid
    // flag below; a failed read leaves that flag alone.
    if (success && valid) {
        block = g_staging[k];
        clamp_block(&block);
    } else if (!success) {
        // An unreadable save keeps the defaults and is not overwritten automatically.
        user_data_reset(&block);
        block.sound_settings.auto_save = 0;
    }
    if (k == 0) {
        apply_pad(0, block.pad_settings);
        apply_user_volume();
    } else if (success) {
        apply_pad(1, block.pad_settings);
    }
    if (!success) return;
    g_data.user_valid[k] = valid ? 1 : 0;
    if (valid) report_unlocks(user, block);
}

}  // namespace

bool load_user_data(int32_t, int32_t, int32_t user)
{
    if (user == -1) user = get_primary_user();
    if (!is_user_data_ready(user)) return false;
    for (int32_t k = 0; k < 2; ++k) {
        if (g_data.user_ids[k] != user) continue;
        if (k == 1) user_data_reset(&g_data.users[1]);
        // A true result does not mean that the data have arrived; block_loaded takes them over.
        // The read goes into static staging memory, so the block is untouched until the outcome is
        // known.
        platform_load_user_data(user, &g_staging[k], kBlockSize, block_loaded);
        return true;
    }
    return true;
}

bool save_user_data(bool automatic, int32_t user)
{
    if (user == -1) user = get_primary_user();
    if (!is_user_data_ready(user)) return false;
    for (int32_t k = 0; k < 2; ++k) {
        if (g_data.user_ids[k] != user) continue;
        // The auto-save setting holds back automatic saves only; a requested save is still
        // written.
        if (automatic && g_data.users[k].sound_settings.auto_save == 0) return false;
        platform_save_user_data(user, &g_data.users[k], kBlockSize, automatic);
        return true;
    }
    return false;
}
