// Customize cards in the primary user's block: names and counters, packing on delete, the card
// source of opponent looks, the card being edited loaded and saved, and the developer dumps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "arcade/src/item/customize_card.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/item/item_tex_size.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/select/course_menu.h"
#include "tests/motion/motion_root.h"
#include "tests/support/chritm_tables.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty string when the file cannot be opened, so a missing dump fails the comparison
// that follows. Binary mode keeps the line ends exactly as written.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test starts with an empty card store, card source 0 and a working directory of its own. The
// store and the source outlive a single test, so TearDown resets them as well.
class CustomizeCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
        load_chritm_tables(root_.root(), datagen::sample_chritm_archive(), {0, 2, 3, 5});
        store_ = customize_card_store();
        ASSERT_NE(store_, nullptr);
        customize_card_store_clear(store_);
        set_customize_card_source(0);
        saved_ = fs::current_path();
        // The process id in the name keeps test processes running at the same time out of each
        // other's directory.
        dir_ = fs::temp_directory_path() / ("kovra-customize-cards-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The dumps are written under relative names, so the current directory decides where they
        // land.
        fs::current_path(dir_);
        MotionRoot::output();
    }
    void TearDown() override
    {
        // Leave the directory before removing it; otherwise the process would be left with a
        // current directory that no longer exists.
        fs::current_path(saved_);
        fs::remove_all(dir_);
        customize_card_store_clear(store_);
        set_customize_card_source(0);
    }
    std::string name_of(int32_t index) const
    {
        char name[22];
        return customize_card_name(&store_->cards[index], name);
    }

    MotionRoot root_;
    CustomizeCardStore* store_ = nullptr;
    fs::path saved_;
    fs::path dir_;
};

TEST_F(CustomizeCards, NamesCountPerCharacterAndWrapAfter150)
{
    const std::string upper = get_chara_upper_name(0);
    customize_card_create(0, 0);
    EXPECT_EQ(name_of(0), upper + "_001");
    EXPECT_EQ(store_->cards[0].in_use, 1);
    EXPECT_EQ(store_->cards[0].chara, 0);
    const int32_t* row = item_table(0, 0);
    ASSERT_NE(row, nullptr);
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(store_->cards[0].items[i], uint32_t(row[i])) << i;

    // Counters survive deletes.
    customize_card_create(1, 0);
    // Card 1, named _002, moves down to index 0. That frees index 1 for the next card, which gets
    // _003: the number follows the character's counter, not the index or the cards left.
    customize_card_delete(0);
    customize_card_create(1, 0);
    EXPECT_EQ(name_of(0), upper + "_002");
    EXPECT_EQ(name_of(1), upper + "_003");
    customize_card_create(2, 5);
    EXPECT_EQ(name_of(2), std::string(get_chara_upper_name(5)) + "_001");

    // Character 0 has used 1 to 3 by now, and character 5's card did not advance its counter.
    // These 147 creations all overwrite card 3 and bring the counter to 150.
    for (int32_t n = 4; n <= 150; ++n) customize_card_create(3, 0);
    EXPECT_EQ(name_of(3), upper + "_150");
    customize_card_create(3, 0);
    EXPECT_EQ(name_of(3), upper + "_001");
}

TEST_F(CustomizeCards, DeletingMovesTheLaterCardsDownAndTheStoreFills)
{
    for (int32_t i = 0; i < 3; ++i) customize_card_create(i, i);
    customize_card_delete(0);
    EXPECT_EQ(store_->cards[0].chara, 1);
    EXPECT_EQ(store_->cards[1].chara, 2);
    EXPECT_EQ(store_->cards[0].in_use, 1);
    EXPECT_EQ(store_->cards[1].in_use, 1);
    EXPECT_EQ(store_->cards[2].in_use, 0);
    EXPECT_EQ(customize_card_free_slot(), 2);
    // Neither call may move the cards down: card 0 still belongs to character 1 afterwards.
    customize_card_delete(-1);
    customize_card_delete(150);
    EXPECT_EQ(store_->cards[0].chara, 1);

    // Cards 0 and 1 are still in use here. Creating over a used index replaces that card, so the
    // loop ends with every card taken.
    for (int32_t i = 0; i < kCustomizeCardCount; ++i) customize_card_create(i, 0);
    EXPECT_EQ(customize_card_free_slot(), -1);
    EXPECT_EQ(customize_card_count_free(), 0);
}

TEST_F(CustomizeCards, TheOpponentSourceBuildsCardsOfTheIndex)
{
    set_customize_card_source(2);
    EXPECT_EQ(get_customize_card_source(), 2);
    // The name carries the index asked for, 7 giving KOT007, while 200 and -3 fall back to index
    // 0.
    const customize::Card* card = get_customize_card(7);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->in_use, 1);
    EXPECT_STREQ(card->name, "KOT007");
    EXPECT_STREQ(get_customize_card(200)->name, "KOT000");
    EXPECT_STREQ(get_customize_card(-3)->name, "KOT000");
    // An opponent whose two sets differ: source 1 carries the first set, source 2 the second.
    int32_t row = 0;
    // The second set's equipment begins 24 entries after the first. Either the costume byte or the
    // items may make the difference.
    const auto sets_differ = [](const BuiltinOpponent& o) {
        return o.byte_a != o.byte_b || std::memcmp(o.equipment, o.equipment + 24, 48) != 0;
    };
    while (row < kBuiltinOpponentCount && !sets_differ(builtin_opponent(row))) ++row;
    // With two equal sets, a mix-up of the sources would go unnoticed, and a row equal to the
    // count names no opponent to read.
    ASSERT_LT(row, kBuiltinOpponentCount);
    const BuiltinOpponent& o = builtin_opponent(row);
    for (const int32_t source : {1, 2}) {
        set_customize_card_source(source);
        const customize::Card* built = get_customize_card(row);
        // Source 1 gives set 0, byte_a with entries 0 to 23; source 2 gives set 1, byte_b with
        // entries 24 to 47.
        const int32_t set = source - 1;
        EXPECT_EQ(built->chara, o.chara) << source;
        EXPECT_EQ(built->costume, set == 0 ? o.byte_a : o.byte_b) << source;
        for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(built->items[i], o.equipment[24 * set + i]) << source << " " << i;
    }
    set_customize_card_source(0);
    // Addresses are compared because source 0 hands out the store's own cards. An index out of
    // range gives card 0, not null.
    EXPECT_EQ(get_customize_card(200), &store_->cards[0]);
    EXPECT_EQ(get_customize_card(-1), &store_->cards[0]);
}

TEST_F(CustomizeCards, TheEditedCardLoadsOwningEveryItemAndSavesIntoItsCard)
{
    PlayerRecord* record = customize_player_record();
    ASSERT_NE(record, nullptr);
    // Ownership is emptied first, so the bits found after the load can only come from the load.
    std::memset(record->owned_items, 0, sizeof(record->owned_items));
    customize_card_create(4, 3);
    store_->cards[4].costume = 2;
    store_->cards[4].items[5] = 0x12345;  // the low 16 bits are taken
    load_customize_card(4);
    EXPECT_EQ(edited_customize_card(), 4);
    EXPECT_EQ(record->character, 3);
    EXPECT_EQ(record->colour_costume[0], 2);
    EXPECT_EQ(record->equipment[0][5], 0x2345);
    // Item 1999 is bit 15 of word 31, as 31 * 64 = 1984.
    for (int32_t item : {0, 1, 999, 1999}) EXPECT_TRUE(record->owned_items[item / 64] >> (item % 64) & 1) << item;

    record->colour_costume[0] = 1;
    record->equipment[0][7] = 77;
    EXPECT_TRUE(save_customize_card());
    EXPECT_EQ(store_->cards[4].costume, 1);
    EXPECT_EQ(store_->cards[4].items[7], 77u);

    // A character outside the roster loads as character 0; without a card being edited the save
    // row writes nothing.
    store_->cards[5] = store_->cards[4];
    store_->cards[5].chara = 40;
    load_customize_card(5);
    EXPECT_EQ(record->character, 0);
    load_customize_card(-1);
    // Card 0 is the one to watch, since get_customize_card turns an index of -1 into card 0; a
    // save doing the same would overwrite it.
    const customize::Card before = store_->cards[0];
    EXPECT_FALSE(save_customize_card());
    EXPECT_EQ(std::memcmp(&before, &store_->cards[0], sizeof(before)), 0);
}

TEST_F(CustomizeCards, Dumps)
{
    customize_card_create(0, 0);
    std::memset(store_->cards[0].name, 'A', sizeof(store_->cards[0].name));  // unterminated
    EXPECT_EQ(customize_dump_all_cards(), 0);
    const std::string all = read_file("all_customize.h");
    // A search with rfind from position 0 can match only at the very start, so this checks the
    // file's opening text.
    EXPECT_EQ(all.rfind("static customize::Card g_all_card[] = {\n\t{true, 0,\n\t\t{0,\n\t\t{{0,1,0,0", 0), 0u) << all;
    EXPECT_NE(all.find("\t\t\"" + std::string(21, 'A') + "\"},\t// TOTAL:"), std::string::npos);
    EXPECT_NE(all.find("}}},\n\t\t\""), std::string::npos);
    EXPECT_NE(all.find("\n\t{false,0,{0,{{0}}},\"\"},\n"), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 4), "};\n\n");

    EXPECT_EQ(customize_card_dump_file(0), 0);
    const std::string info = read_file("card_info000.txt");
    EXPECT_EQ(info.rfind("card: " + std::string(21, 'A') + ", chara:" + get_chara_upper_name(0) + "\n\t0,\n\t1,\t// ", 0), 0u)
        << info;

    EXPECT_EQ(customize_dump_item_sizes(), 0);
    EXPECT_NE(read_file("item_size_info.html").find("<caption>"), std::string::npos);

    // A card of zeros totals the character's base size.
    customize_card_clear(&store_->cards[1]);
    store_->cards[1].chara = 2;
    const int32_t none[24] = {};
    EXPECT_EQ(customize_card_texture_size(1), costume_texture_size(2, none));
    // Item 0 stands for the base size, so 24 empty slots add nothing to it.
    EXPECT_EQ(customize_card_texture_size(1), item_texture_size(2, 0));

    // A file that cannot be opened is an error.
    fs::remove("all_customize.h");
    // A directory of the same name makes the open fail whatever rights the user has. The file must
    // go first, as a directory cannot be created over it.
    fs::create_directory("all_customize.h");
    EXPECT_EQ(customize_dump_all_cards(), -1);
}

}  // namespace
