// The console system data: the user blocks' defaults, the volume levels, unlocks, and pad 0's
// soft-reset chord with the switch that holds the requests back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/sound/sound.h"
#include "cs/cs_systems.h"
#include "cs/system_data.h"
#include "port/cs_pad.h"
#include "port/hook.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "port/platform_system.h"
#include "tests/sound/sound_root.h"

namespace {

// Checks a block field by field, so a failure names the setting that is off. The card store, the
// cleared courses and the progress array are not compared here.
void expect_defaults(const CsUserData& block)
{
    EXPECT_EQ(block.unlock_bits, 0u);
    EXPECT_EQ(block.user_flags, 0u);
    EXPECT_EQ(block.best_score, -1);
    // Entries 0, 5 and 11 start at 2, entries 9 and 10 at 0 and the rest at 1; the streamed index
    // tells which entry differs.
    const int32_t arcade[16] = {2, 1, 1, 1, 1, 2, 1, 1, 1, 0, 0, 2, 1, 1, 1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block.arcade_settings[i], arcade[i]) << i;
    EXPECT_EQ(block.sound_settings.se_volume, 5);
    EXPECT_EQ(block.sound_settings.bgm_volume, 5);
    EXPECT_EQ(block.sound_settings.bgm_select, 0);
    EXPECT_EQ(block.sound_settings.auto_save, 1);
    EXPECT_EQ(block.pad_settings.preset, 0);
    EXPECT_EQ(block.pad_settings.pad_flag, 1);
    int32_t preset[8] = {};
    // The expected actions are read from preset 0 itself, so the check follows the preset table
    // and needs no copy of it.
    get_button_preset(preset, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block.pad_settings.actions[i], preset[i]) << i;
}

// Builds the system data and the pad layer on top of the sound root. Tests feed buttons through
// poll(), which writes them into the fixture's own frame record.
class SystemData : public SoundRoot {
protected:
    void SetUp() override
    {
        SoundRoot::SetUp();
        create_system_data();
        system_data_init_users();
        // The record belongs to the fixture object, so TearDown has to clear this pointer before
        // the object goes away.
        current_frame_record = &frame_;
        pad_adapter_init(get_pad_adapter());
        pad_layer_init();
    }
    void TearDown() override
    {
        // Done here for the tests without a store as well, because SystemDataStore installs one
        // and has no TearDown of its own.
        platform_user_store_install(false);
        system_data_unregister_events();
        current_frame_record = nullptr;
    }
    // Runs one frame. The pad layer has to update before the system data is polled, or the poll
    // would see the previous frame's buttons. Without arguments both pads are released.
    void poll(uint32_t pad0 = 0, uint32_t pad1 = 0)
    {
        frame_.pad[0].buttons = pad0;
        frame_.pad[1].buttons = pad1;
        pad_layer_update();
        system_data_poll();
    }
    FrameRecord frame_{};
};

TEST_F(SystemData, BlocksStartAtTheirDefaults)
{
    // A reference to the live data, so the checks after the user change read the new state through
    // it.
    const CsSystemData& d = *get_system_data();
    expect_defaults(d.users[0]);
    expect_defaults(d.users[1]);
    // Block 0 is valid from the start but has no user yet: the two are tracked apart, and the id
    // stays -1 until a poll.
    EXPECT_EQ(d.user_ids[0], -1);
    EXPECT_EQ(d.user_valid[0], 1);
    EXPECT_EQ(d.user_valid[1], 0);
    EXPECT_EQ(d.interrupt_allowed, 1);

    // Moves block 0 away from its defaults, so that the checks after the user change show a real
    // reset.
    get_system_data()->users[0].sound_settings.se_volume = 17;
    get_system_data()->users[0].unlock_bits = 3;
    system_data_on_user_change();
    expect_defaults(d.users[0]);
    expect_defaults(d.users[1]);
    EXPECT_EQ(d.user_ids[1], -1);
}

TEST_F(SystemData, VolumesBecomeStreamLevels)
{
    // A volume counts as a fraction of 20. From 20 to 10 the level drops from 0 to -60, and from
    // 10 to 5 again by 60, to -120; 0 gives the floor of -960. Out of range, -4 counts as 0 and 40
    // as 20.
    struct Case {
        int32_t se, bgm;
        uint8_t muted;
        int32_t music, effects;
    } cases[] = {
        {0, 0, 0, -960, -960}, {5, 5, 0, -120, -120}, {20, 20, 0, 0, 0}, {20, 10, 0, -60, 0},
        {5, 20, 1, -960, -120},  // the platform's own music silences the game's
        {-4, 40, 0, 0, -960},    // settings from save data are kept in range
    };
    for (const Case& c : cases) {
        // Set before the settings are applied, since the levels are read right after that call
        // with no poll between. Muting touches stream 0; the effects on streams 1 and 2 keep their
        // own volume.
        get_system_data()->bgm_muted = c.muted;
        const UserSettings s{c.se, c.bgm, 0, 1};
        set_user_sound_settings(&s);
        EXPECT_EQ(get_sound_stream_level(0), c.music) << c.se << " " << c.bgm;
        EXPECT_EQ(get_sound_stream_level(1), c.effects);
        EXPECT_EQ(get_sound_stream_level(2), c.effects);
    }
}

TEST_F(SystemData, UnlocksAreStoredBelowTwelveAndReported)
{
    EXPECT_FALSE(set_user_unlock(5, -1));  // block 0 has no user before the first poll
    poll();
    EXPECT_TRUE(set_user_unlock(5, -1));
    // Bit 5 is already set, so there is nothing new to report and the answer is false.
    EXPECT_FALSE(set_user_unlock(5, -1));
    EXPECT_EQ(get_system_data()->users[0].unlock_bits, 1u << 5);
    EXPECT_TRUE(set_user_unlock(80, -1));  // not stored: reported every time
    EXPECT_TRUE(set_user_unlock(80, -1));
    EXPECT_TRUE(set_user_unlock(96, -1));  // past the unlock words: reported only
    EXPECT_TRUE(set_user_unlock(4000, 0));
    EXPECT_FALSE(set_user_unlock(-1, -1));
    EXPECT_FALSE(set_user_unlock(3, 2));
    // Still just bit 5. Had the larger ids been wrapped into the 32-bit word, 80 would have set
    // bit 16, and 96 and 4000 bit 0.
    EXPECT_EQ(get_system_data()->users[0].unlock_bits, 1u << 5);
}

TEST_F(SystemData, PadSettingsChangeApplyAndStore)
{
    int32_t preset3[8] = {};
    get_button_preset(preset3, 3);
    // Reads back what the pad layer really uses, as preset, first action, last action and flag.
    // The preset starts at -1 so that a call which fills in nothing shows up.
    auto applied = [](int32_t player) {
        int32_t preset = -1, actions[8] = {};
        uint8_t flag = 0;
        get_pad_config(player, &preset, actions, &flag);
        return std::vector<int32_t>{preset, actions[0], actions[7], flag};
    };

    UserPadSettings same = get_user_pad_config(0);
    // True means that something changed: a record equal to the current one gives false, and so
    // does a null pointer.
    EXPECT_FALSE(set_user_pad_config(0, &same));
    EXPECT_FALSE(set_user_pad_config(0, nullptr));

    // A new preset takes the record's actions where they differ from the preset's.
    UserPadSettings r = same;
    r.preset = 2;
    r.actions[0] = 9;
    r.pad_flag = 0;
    EXPECT_TRUE(set_user_pad_config(0, &r));
    // A reference into block 0, so the later checks through it see what each following call
    // stored.
    const UserPadSettings& stored = get_system_data()->users[0].pad_settings;
    EXPECT_EQ(stored.preset, 2);
    EXPECT_EQ(stored.actions[0], 9);
    EXPECT_EQ(stored.pad_flag, 0);
    EXPECT_EQ(applied(0), (std::vector<int32_t>{2, 9, r.actions[7], 0}));

    // All eight actions 99: the record's preset refills them, and it is a change.
    UserPadSettings none = stored;
    none.preset = 3;
    for (uint16_t& a : none.actions) a = 99;
    EXPECT_TRUE(set_user_pad_config(0, &none));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(stored.actions[i], preset3[i]) << i;

    // Live pad settings are applied but not stored; player 1 has no user block to store into.
    get_system_data()->pad_live = 1;
    UserPadSettings live = get_user_pad_config(0);
    live.actions[7] = 4;
    EXPECT_TRUE(set_user_pad_config(0, &live));
    EXPECT_EQ(applied(0)[2], 4);
    EXPECT_EQ(stored.actions[7], preset3[7]);
    // Switched off again so that the missing store for player 1 below comes from the player and
    // not from the live flag.
    get_system_data()->pad_live = 0;
    UserPadSettings second = get_user_pad_config(1);
    second.preset = 2;
    EXPECT_TRUE(set_user_pad_config(1, &second));
    EXPECT_EQ(applied(1)[0], 2);
    EXPECT_EQ(get_system_data()->users[1].pad_settings.preset, 0);
}

TEST_F(SystemData, SettingsAccessorsReachBlockZero)
{
    int32_t settings[16];
    // Sixteen different values, so a swapped or shifted entry would show; the last is 15 * 3 = 45.
    for (int i = 0; i < 16; ++i) settings[i] = i * 3;
    set_arcade_settings(settings);
    // Compares addresses: the accessor hands out the block's own array, not a copy.
    EXPECT_EQ(get_arcade_settings(), get_system_data()->users[0].arcade_settings);
    EXPECT_EQ(get_arcade_settings()[15], 45);
    const int32_t off = 0;
    set_user_auto_save(&off);
    EXPECT_EQ(*get_user_auto_save(), 0);
    EXPECT_EQ(get_system_data()->users[0].sound_settings.auto_save, 0);
    // Pins the card store at byte 16 of the block. A save is the block's raw bytes, so moving this
    // member would change the layout of stored saves.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(customize_card_store()) -
                  reinterpret_cast<uint8_t*>(&get_system_data()->users[0]),
              16);
}

// Host bits: start 0x100 is pad bit 9 (0x200); 0x200, 0x40 and 0x80 are pad bits 8, 6 and 7.
TEST_F(SystemData, SoftResetChordOnPadZeroWaitsForTheSwitch)
{
    // The chord is 0x200 | 0x80 | 0x40 = 0x2C0, and start, 0x100, is the button whose new press
    // triggers the request.
    constexpr uint32_t kHeld = 0x2C0, kPress = 0x100;
    set_interrupt_allowed(0);
    poll(kHeld, 0);
    poll(kHeld | kPress, 0);
    EXPECT_EQ(get_system_data()->soft_reset_pending, 1);
    // With the switch off the request is held back, not dropped: it stays pending and can be taken
    // once the switch is on. Taking it clears it, so a second take fails.
    EXPECT_FALSE(take_soft_reset());
    set_interrupt_allowed(1);
    EXPECT_TRUE(take_soft_reset());
    EXPECT_FALSE(take_soft_reset());

    poll(0, kHeld);
    poll(0, kHeld | kPress);  // pad 1: nothing
    poll(kPress, 0);          // no chord held
    // Releases start, which the poll before had down; without this frame the next poll would not
    // count as a new press.
    poll(0, 0);
    poll(kHeld | kPress, 0);  // held and pressed at once: a new press with the chord
    EXPECT_EQ(get_system_data()->soft_reset_pending, 1);
    poll(kHeld | kPress, 0);  // still held: no new press
    EXPECT_TRUE(take_soft_reset());
    // The buttons are still down after the request was taken, and holding them does not raise
    // another one.
    poll(kHeld | kPress, 0);
    EXPECT_EQ(get_system_data()->soft_reset_pending, 0);

    // The invite arrives through the hook event, not a poll, and can be taken at once because the
    // switch is still on from above.
    hook_call(kEventInviteAccepted, nullptr);
    EXPECT_TRUE(take_invite_accept());
}

// ---- storage -------------------------------------------------------------------------------

class SystemDataStore : public SystemData {
protected:
    void SetUp() override
    {
        SystemData::SetUp();
        platform_user_store_install(true);
        poll();  // block 0 belongs to the primary user
    }
    // The module started again: blocks at their defaults, then the automatic load.
    void restart_and_load()
    {
        // The order matters: the old registrations go before the data is created again, and a poll
        // gives block 0 its user before the load. The true answer means just that the load was
        // started; it is given for the damaged saves as well.
        system_data_unregister_events();
        create_system_data();
        system_data_init_users();
        poll();
        EXPECT_TRUE(load_user_data(1, 0, -1));
        poll();  // the load completes
    }
    // Copies the stored bytes, so the result can be compared after later saves; empty when the
    // store has no block 0.
    std::vector<uint8_t> stored() const
    {
        size_t size = 0;
        const uint8_t* p = platform_user_store_block(0, &size);
        return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
    }
    CsUserData& block() { return get_system_data()->users[0]; }
};

TEST_F(SystemDataStore, ABlockIsSavedAndLoadedWhole)
{
    CsUserData& b = block();
    b.user_flags = 1;
    b.card_store.name_counters[3] = 7;
    b.card_store.cards[7].name[0] = 0x5A;
    b.courses_cleared[2] = 1;
    b.lc_progress[500] = 9;
    b.best_score = 123456;
    b.best_score_chara = 4;
    b.best_score_route = 2;
    b.arcade_settings[3] = 0;
    b.sound_settings = UserSettings{12, 7, 3, 1};
    b.pad_settings.preset = 2;
    b.pad_settings.actions[0] = 9;
    ASSERT_TRUE(set_user_unlock(5, -1));
    ASSERT_TRUE(save_user_data(false, -1));
    // Copied after the save, so anything the save itself writes into the block is part of the
    // comparison.
    const std::vector<uint8_t> saved(reinterpret_cast<const uint8_t*>(&b),
                                     reinterpret_cast<const uint8_t*>(&b) + sizeof b);
    EXPECT_EQ(stored(), saved);

    restart_and_load();
    EXPECT_EQ(std::memcmp(&b, saved.data(), saved.size()), 0);
    int32_t preset = -1, actions[8] = {};
    uint8_t vibration = 0;
    // Loading also applies the settings: the pad layer has the saved preset and action, and the
    // streams have the levels for 7 and 12 out of 20.
    get_pad_config(0, &preset, actions, &vibration);
    EXPECT_EQ(preset, 2);
    EXPECT_EQ(actions[0], 9);
    EXPECT_EQ(get_sound_stream_level(0), volume_level(7.0f / 20.0f));
    EXPECT_EQ(get_sound_stream_level(1), volume_level(12.0f / 20.0f));
    size_t count = 0;
    const int* reported = platform_reported_unlocks(&count);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(reported[count - 1], 5);
}

// A damaged or short save is refused: defaults with automatic saving off, so an automatic save
// leaves the stored bytes alone and only an explicit save writes. Without a save, defaults with
// automatic saving on.
TEST_F(SystemDataStore, DamagedOrMissingSavesLeaveTheDefaults)
{
    ASSERT_TRUE(save_user_data(false, -1));
    std::vector<uint8_t> flipped = stored();
    // The xor flips one bit, so the copy is sure to differ from the good save while keeping its
    // length.
    flipped[20436] ^= 0x10;
    const std::vector<uint8_t> good = stored();
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 20000);
    const std::vector<const std::vector<uint8_t>*> damaged = {&flipped, &cut};
    for (const std::vector<uint8_t>* bytes : damaged) {
        platform_user_store_put(0, bytes->data(), bytes->size());
        block().user_flags = 1;
        restart_and_load();
        EXPECT_EQ(block().user_flags, 0u);
        EXPECT_EQ(block().sound_settings.se_volume, 5);
        EXPECT_EQ(block().sound_settings.auto_save, 0);
        EXPECT_FALSE(save_user_data(true, -1));
        EXPECT_EQ(stored(), *bytes);
    }
    // The last damaged save was the one cut to 20000 bytes, so a full-sized block here shows that
    // the explicit save replaced it.
    EXPECT_TRUE(save_user_data(false, -1));
    EXPECT_EQ(stored().size(), sizeof(CsUserData));

    // Installing the store again leaves it without a save. The block saved just above had
    // automatic saving off, so the 1 below shows that nothing was loaded.
    platform_user_store_install(true);
    restart_and_load();
    EXPECT_EQ(block().sound_settings.auto_save, 1);
    EXPECT_EQ(block().best_score, -1);
}

TEST_F(SystemDataStore, FieldsOutOfRangeAreClamped)
{
    block().sound_settings = UserSettings{-7, 99, 12, 5};
    block().pad_settings.preset = 9;
    block().pad_settings.actions[2] = 500;
    // The save takes the values as they are. The restart puts the defaults back first, so the
    // limits seen below come from the saved values: -7 becomes 0, 99 becomes 20, 12 becomes 6 and
    // 5 becomes 1.
    ASSERT_TRUE(save_user_data(false, -1));
    restart_and_load();
    EXPECT_EQ(block().sound_settings.se_volume, 0);
    EXPECT_EQ(block().sound_settings.bgm_volume, 20);
    EXPECT_EQ(block().sound_settings.bgm_select, 6);
    EXPECT_EQ(block().sound_settings.auto_save, 1);
    EXPECT_EQ(block().pad_settings.preset, 5);
    int32_t preset[8] = {};
    // The action 500 is not cut to a limit but replaced by the preset's own. That preset is 5, the
    // clamped value, not the 9 that was saved.
    get_button_preset(preset, 5);
    EXPECT_EQ(block().pad_settings.actions[2], preset[2]);
}

}  // namespace
