// The start-up and teardown lists of the game systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/item/rob_item.h"
#include "port/game_systems.h"
#include "port/task.h"

namespace {

// Checks the order of the game systems' start-up and teardown lists by name, then runs a real
// create and destroy. The list tests flatten each list to strings and derive the expected teardown
// name from the creator's name, so they run no system's code. The first three start-up entries
// fall outside that pairing; the last four teardown entries are checked literally instead.
std::vector<std::string> names(GameSystemList list)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < list.count; ++i) out.push_back(list.steps[i].name);
    return out;
}

// Maps "create_x" to "destroy_x" and "x_create" to "x_destroy". The last return drops seven
// characters without checking them, so "create_combo_store" gives "destroy_combo_store", but a
// name of another form would come out garbled.
std::string partner(const std::string& creator)
{
    if (creator == "debug_print_init") return "debug_print_term";
    // Entries named "<area>_create" are torn down by "<area>_destroy".
    const std::string suffix = "_create";
    // The size test comes first because the unsigned subtraction would wrap on a name shorter than
    // the suffix.
    if (creator.size() > suffix.size() && creator.compare(creator.size() - suffix.size(), suffix.size(), suffix) == 0)
        return creator.substr(0, creator.size() - suffix.size()) + "_destroy";
    return "destroy_" + creator.substr(std::string("create_").size());
}

TEST(GameSystemLists, FrameOfTheLists)
{
    const auto up = names(game_systems_startup_list());
    const auto down = names(game_systems_teardown_list());
    ASSERT_EQ(up.size(), 3u + 111u);
    ASSERT_EQ(down.size(), 1u + 111u + 4u);
    EXPECT_EQ(up[0], "task_manager_create");
    EXPECT_EQ(up[1], "file_system_init");
    EXPECT_EQ(up[2], "ktgl_create_context");
    EXPECT_EQ(up[3], "create_combo_store");
    EXPECT_EQ(up.back(), "create_startup_mode_token");
    EXPECT_EQ(down.front(), "imgf_clear_requests");
    const std::vector<std::string> tail(down.end() - 4, down.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ktgl_release_resources", "ktgl_destroy_context", "file_system_term",
                                              "task_manager_release"}));
}

TEST(GameSystemLists, TeardownIsTheReverseWithItsFourExceptions)
{
    const auto up = names(game_systems_startup_list());
    const auto down = names(game_systems_teardown_list());
    std::vector<std::string> expected;
    // Stopping three short of rend() leaves out the first three start-up entries, so 111 names
    // remain.
    for (auto it = up.rbegin(); it != up.rend() - 3; ++it) expected.push_back(partner(*it));

    // Searches afresh on each call, since the erase and insert below invalidate earlier iterators.
    auto at = [&](const char* n) { return std::find(expected.begin(), expected.end(), n); };
    std::iter_swap(at("destroy_option_task"), at("destroy_option_control_task"));
    std::iter_swap(at("destroy_card_selector_task"), at("destroy_data_selector_task"));
    // After the swap the pair sits as option, control: the option task goes first.
    ASSERT_LT(at("destroy_option_task"), at("destroy_option_control_task"));
    expected.erase(at("destroy_texture_manager"));
    expected.insert(at("destroy_osage_param_store") + 1, "destroy_texture_manager");

    // Drops the leading "imgf_clear_requests" and the four closing entries, leaving 111 names to
    // compare.
    const std::vector<std::string> middle(down.begin() + 1, down.end() - 4);
    EXPECT_EQ(middle, expected);
    EXPECT_EQ(*(std::find(down.begin(), down.end(), "destroy_texture_manager") + 1), "destroy_auth3d_manager");
}

TEST(GameSystemLists, EveryCreatorHasOneDestroyer)
{
    const auto up = names(game_systems_startup_list());
    const auto down = names(game_systems_teardown_list());
    // An exact count of 1 catches a destroyer listed twice as well as a missing one.
    for (size_t i = 3; i < up.size(); ++i)
        EXPECT_EQ(std::count(down.begin(), down.end(), partner(up[i])), 1) << up[i];
}

TEST(GameSystems, TaskManagerLivesBetweenCreateAndDestroy)
{
    // Both must start out empty, or state left by an earlier test would blur the checks below.
    ASSERT_FALSE(game_systems_exist());
    ASSERT_EQ(item_scratch(), nullptr);
    game_systems_create();
    EXPECT_TRUE(game_systems_exist());
    // The item scratch is made zeroed with the lists and freed with them.
    ASSERT_NE(item_scratch(), nullptr);
    for (uint32_t i = 0; i < kItemScratchSize; ++i) EXPECT_EQ(item_scratch()[i], 0) << i;
    Task task;
    EXPECT_TRUE(start_task(&task, "PROBE"));
    EXPECT_EQ(get_task_count(), 1u);
    // The probe task is still registered here, so the zero count below comes from the teardown
    // itself.
    game_systems_destroy();
    EXPECT_FALSE(game_systems_exist());
    EXPECT_EQ(item_scratch(), nullptr);
    EXPECT_EQ(get_task_count(), 0u);  // the manager is gone with the last reference
    game_systems_destroy();           // nothing left to destroy
}

}  // namespace
