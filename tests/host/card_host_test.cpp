// The player card as a host run meets it: both card tasks start with the module, find the reader
// ready and allow the card (or refuse side 1's when the operator setting says so); a card put
// into side 0's working copy where the character select will put it enters the game through the
// side records, the first match's result is written back into it, and the end of the match
// releases it. The run is the console start of the versus host test (start pressed every 120
// frames), in-process through the host session with the module's own symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "arcade/src/card/card_device.h"
#include "arcade/src/match/player_record.h"
#include "host/host_session.h"
#include "host/module_symbol.h"
#include "host/pad_script.h"
#include "tests/host/console_presses.h"
#include "tests/host/sample_root_dir.h"
#include "tests/support/build_paths.h"
#include "tools/datagen/backup_writers.h"
#include "tools/datagen/card_writers.h"
#include "tools/datagen/sample_root.h"

namespace {

namespace fs = std::filesystem;

class ItemMain;

struct CardRun {
    bool ready[2] = {false, false};
    int32_t availability[2] = {-1, -1};
    bool inserted = false;
    std::string name;
    int32_t has_card = -1;
    bool written = false;
    bool written_as_converted = false;
    bool released = false;
    int32_t lamp_after = -1;
    uint32_t magic_after = 0;
    std::vector<uint8_t> card_after;
    std::string out;
};

class CardHost : public SampleRootDir {
protected:
    CardHost() : SampleRootDir("kovra-card-host-") {}

    // One run of up to `frames` frames; with `insert` the card goes in once a game exists and
    // the run ends when the card is released.
    CardRun run(int32_t frames, bool insert)
    {
        CardRun r;
        HostSession session;
        std::string error;
        EXPECT_TRUE(session.load(test_run_module_path(), &error)) << error;
        if (!session.loaded()) return r;
        std::string presses;
        presses += start_presses(120, frames);
        PadScript pads;
        EXPECT_TRUE(pads.load_text(presses, &error)) << error;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(session.start(root_path(), 0x0200010100C7), 0);
        const void* entry = reinterpret_cast<const void*>(session.start_function());
        const auto symbol = [&](const char* name) { return module_symbol(entry, name); };
        auto get_state = reinterpret_cast<int32_t (*)(int32_t)>(symbol("_Z14icrw_get_statei"));
        auto get_availability = reinterpret_cast<int32_t (*)(int32_t)>(symbol("_Z21icrw_get_availabilityi"));
        auto get_image = reinterpret_cast<CardImage* (*)(int32_t, int32_t, int32_t)>(symbol("_Z14card_get_imageiii"));
        auto get_block = reinterpret_cast<CardImageBlock* (*)(int32_t, int32_t)>(symbol("_Z14card_get_blockii"));
        auto set_loaded = reinterpret_cast<void (*)(int32_t, int32_t)>(symbol("_Z20icrw_set_card_loadedii"));
        auto get_loaded = reinterpret_cast<int32_t (*)(int32_t)>(symbol("_Z20icrw_get_card_loadedi"));
        auto set_lamp = reinterpret_cast<void (*)(int32_t)>(symbol("_Z13icrw_set_lampi"));
        auto get_lamp = reinterpret_cast<bool (*)(int32_t)>(symbol("_Z13icrw_get_lampi"));
        auto get_items = reinterpret_cast<ItemMain* (*)()>(symbol("_Z13get_item_mainv"));
        auto reset_records = reinterpret_cast<void (*)(ItemMain*)>(symbol("_ZN8ItemMain20reset_player_recordsEv"));
        auto get_record = reinterpret_cast<PlayerRecord* (*)(ItemMain*, int32_t)>(symbol("_ZN8ItemMain17get_player_recordEi"));
        auto to_card = reinterpret_cast<void (*)(CardRecord*, const PlayerRecord*)>(
            symbol("_Z28player_record_to_card_recordP10CardRecordPK12PlayerRecord"));
        auto get_game = reinterpret_cast<void* (*)()>(symbol("_Z17get_game_sequencev"));
        const bool found = get_state && get_availability && get_image && get_block && set_loaded && get_loaded && set_lamp &&
                           get_lamp && get_items && reset_records && get_record && to_card && get_game;
        EXPECT_TRUE(found);
        for (int frame = 0; found && frame < frames; ++frame) {
            pads.apply(uint64_t(frame), session.frame_record().pad);
            if (session.frame() == -1) break;
            for (int32_t side = 0; side < 2; ++side) {
                r.ready[side] = r.ready[side] || get_state(side) == 1;
                r.availability[side] = get_availability(side);
            }
            if (!insert) continue;
            CardRecord& card = get_image(0, kCardBlockWork, 0)->payload.record;
            if (!r.inserted && get_game()) {
                // Where the character select will: the card into slot 0's working copy, the
                // side marked loaded, the side records reset from the cards.
                datagen::CardImageDesc desc;
                desc.name = "CARDHOLDER";
                desc.rank = 5;
                desc.record_patches = {{836, datagen::le16(3)}, {844, datagen::le16(4)}, {872, datagen::le32(0xDEAD)}};
                const datagen::Bytes image = datagen::card_image(desc);
                std::memcpy(get_image(0, kCardBlockRead, 0), image.data(), image.size());
                std::memcpy(get_image(0, kCardBlockWork, 0), image.data(), image.size());
                get_block(0, kCardBlockWork)->count = 1;
                set_loaded(0, 1);
                set_lamp(0);
                reset_records(get_items());
                const PlayerRecord* record = get_record(get_items(), 0);
                r.name = record->name;
                r.has_card = record->has_card;
                r.inserted = true;
            }
            if (r.inserted && !r.written && card.zero_872 == 0) {
                r.written = true;
                CardRecord expected;
                std::memcpy(&expected, &card, sizeof(expected));
                to_card(&expected, get_record(get_items(), 0));
                r.written_as_converted = std::memcmp(&expected, &card, sizeof(expected)) == 0;
            }
            if (r.inserted && get_loaded(0) == 0) {
                r.released = true;
                r.lamp_after = get_lamp(0) ? 1 : 0;
                r.magic_after = card.magic;
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&card);
                r.card_after.assign(bytes, bytes + sizeof(CardRecord));
                break;
            }
        }
        EXPECT_EQ(session.stop(), 0);
        session.unload();
        const uint64_t leaks = session.end_sdk();
        r.out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(leaks, 0u) << r.out;
        return r;
    }

};

TEST_F(CardHost, BothReadersAreReadyAndACardGoesThroughAMatch)
{
    const CardRun first = run(8000, true);
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_TRUE(first.ready[side]) << side;
        EXPECT_EQ(first.availability[side], 0) << side;
    }
    ASSERT_TRUE(first.inserted) << first.out;
    EXPECT_EQ(first.name, "CARDHOLDER");
    EXPECT_EQ(first.has_card, 1);
    EXPECT_TRUE(first.written) << first.out;
    EXPECT_TRUE(first.written_as_converted);
    ASSERT_TRUE(first.released) << first.out;
    EXPECT_EQ(first.lamp_after, 0);
    EXPECT_EQ(first.magic_after, kCardMagic);

    const CardRun second = run(8000, true);
    EXPECT_EQ(second.card_after, first.card_after);
}

TEST_F(CardHost, TheOperatorSettingRefusesSideTwosCard)
{
    const uint64_t settings = datagen::backup_settings_word({{3, 0}}, datagen::backup_default_settings_word());
    ASSERT_TRUE(datagen::write_backup_blocks(".", datagen::backup_primary_image(0x06101212, settings),
                                             datagen::backup_close_image(0, -15, 24, 0), datagen::Bytes(40, 0),
                                             datagen::backup_misc_image(0x10051120, 41820)));
    const CardRun r = run(1500, false);
    EXPECT_TRUE(r.ready[0]);
    EXPECT_TRUE(r.ready[1]);
    EXPECT_EQ(r.availability[0], 0);
    EXPECT_EQ(r.availability[1], 3);
}

}  // namespace
