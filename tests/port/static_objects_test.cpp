// The objects built at load: the order of the load pass, the exit list, the match event list,
// and the state of the module's objects before its start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/card/match_event_list.h"
#include "port/data_init.h"
#include "port/fade.h"
#include "port/information.h"
#include "port/module_entry.h"
#include "port/port_stubs.h"
#include "port/static_objects_registry.h"
#include "port/task.h"
#include "tests/support/in_process_module.h"

namespace {

// The source areas in link order.
const char* const kLinkOrder[] = {
    "closing-service stub",
    "prj glob matching",
    "arcade/prj/prj_time",
    "prj formatted input",
    "authored animation (a3d)",
    "databank and bookkeeping",
    "operator settings",
    "bone evaluation",
    "bone data",
    "camera",
    "fight camera control",
    "stubbed per-player interface",
    "CPU fighter control",
    "module data boot",
    "debug drawing stubs, debug print",
    "random pad input",
    "fog and rain effects",
    "leaf effect",
    "particles",
    "wall and thunder effects",
    "fade",
    "fog settings",
    "font images",
    "system frame rate",
    "continue",
    "item ownership",
    "in-match play records",
    "score",
    "match set-up",
    "versus task",
    "match HUD",
    "replay upload and video prompt",
    "yoke display",
    "keyboard input",
    "card device",
    "card tasks",
    "image filters",
    "information strip",
    "lighting",
    "light tables",
    "start-up mode",
    "motion",
    "motion database",
    "object sets",
    "frame-time meter",
    "debug primitives",
    "text print",
    "AI data",
    "AI learning display",
    "fighter display",
    "fighter loading and management",
    "motion headers",
    "fighter motion table",
    "print buffer and screen modes",
    "select screens",
    "stage select",
    "shader archive",
    "skinning",
    "sprites",
    "stage",
    "stage sounds",
    "input hub",
    "frame timing",
    "arcade I/O stubs",
    "waiting screen",
    "tips and play mode",
    "console pad layer",
    "customize",
    "data selector",
    "challenge mode",
    "UI strings",
    "training",
    "framework heap, date and vector math",
    "module entry",
    "arcade port stubs",
    "game file layer",
    "module heap and allocation hooks",
    "file platform layer",
};

TEST(StaticObjects, TheLoadPassWentThroughTheAreasInLinkOrder)
{
    size_t count = 0;
    const char* const* order = static_objects_load_order(&count);
    const std::vector<std::string> went(order, order + count);
    const std::vector<std::string> expected(std::begin(kLinkOrder), std::end(kLinkOrder));
    EXPECT_EQ(went, expected);
}

struct Logged {
    std::vector<int>* log;
    int id;
};
void log_id(void* object)
{
    auto* entry = static_cast<Logged*>(object);
    entry->log->push_back(entry->id);
}

TEST(StaticObjects, TheExitListRunsNewestFirstAndRefusesWhatDoesNotFit)
{
    std::vector<int> log;
    Logged objects[4] = {{&log, 1}, {&log, 2}, {&log, 3}, {&log, 4}};
    StaticExitList::Entry storage[3];  // exactly the capacity: a write past it is caught
    StaticExitList list(storage, 3);

    EXPECT_TRUE(list.add(log_id, &objects[0]));
    EXPECT_FALSE(list.add(nullptr, &objects[3]));
    EXPECT_TRUE(list.add(log_id, &objects[1]));
    EXPECT_TRUE(list.add(log_id, &objects[2]));
    EXPECT_FALSE(list.add(log_id, &objects[3]));  // full
    EXPECT_EQ(list.count(), 3u);

    list.run_reverse();
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.count(), 0u);
    list.run_reverse();  // nothing runs twice
    EXPECT_EQ(log.size(), 3u);
}

TEST(MatchEventList, HoldsTenEventsAndDropsTheEleventh)
{
    MatchEventList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.entry(0), nullptr);
    for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(list.add(i % 7, 600 + i));
    EXPECT_FALSE(list.add(6, 9999));
    EXPECT_EQ(list.count(), 10);
    ASSERT_NE(list.entry(9), nullptr);
    EXPECT_EQ(list.entry(9)->result_kind, 2);
    EXPECT_EQ(list.entry(9)->frames, 609);
    EXPECT_EQ(list.entry(10), nullptr);
    EXPECT_EQ(list.entry(-1), nullptr);
}

// Checks made in a fresh process of this binary, before anything has started the module.
int g_failures = 0;
void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what);
    ++g_failures;
}

Task* find_task(const char* name)
{
    for (size_t i = 0; i < get_task_count(); ++i) {
        Task* t = get_task_at(i);
        if (std::strcmp(get_task_name(t), name) == 0) return t;
    }
    return nullptr;
}

void check_objects_before_the_start_and_exit()
{
    uint8_t option_bytes[8];
    const uint64_t options = module_option_word();
    std::memcpy(option_bytes, &options, sizeof option_bytes);
    const uint8_t expected_bytes[8] = {0xDC, 0x00, 0x03, 0x2D, 0x02, 0x01, 0x00, 0x01};
    check(std::memcmp(option_bytes, expected_bytes, 8) == 0, "option word DC 00 03 2D 02 01 00 01");

    Task* const singletons[] = {get_fade_task(),         information_task(),    get_data_init_task(),
                                get_debug_costume_task(), get_closing_task(), get_touch_area_task()};
    for (Task* t : singletons) {
        check(t != nullptr, "singleton exists");
        if (!t) continue;
        check(!is_task_registered(t), "singleton not registered");
        check(t->priority == 2 && std::strcmp(t->name, "unknown") == 0 && t->phase == TASK_PHASE_NONE,
              "singleton with the task defaults");
    }
    const TaskFadeScreen* fade = get_fade_task();
    check(fade->fade_type == 0 && fade->length == 2 && fade->finish == 1, "fade fields 0, 2 and 1");
    const TaskDataInit* boot = get_data_init_task();
    check(boot->state == 0 && boot->logo == 0 && boot->logo_layer == nullptr && boot->loading_icon == 0 &&
              boot->voice_frame == -1.0f,
          "data boot task cleared, voice frame -1");
    check(get_sys_frame_rate() != nullptr, "system frame rate exists");
    check(get_match_event_list()->count() == 0, "match event list empty");

    {
        InProcessModule module;
        check(module.start("/r") == 0, "module starts");
        start_fade(1, 30, true);
        check(find_task("FADE_SCREEN") == get_fade_task(), "FADE_SCREEN is the static fade task");
        module.stop();
        // A second start finds the objects as the first run left them.
        check(module.start("/r") == 0, "module starts again");
        check(get_fade_task()->length == 30 && !is_task_registered(get_fade_task()), "fade as the first run left it");
        module.stop();
    }
    // The exit status carries the result; the exit itself runs the exit list.
    std::exit(g_failures);
}

TEST(StaticObjectsDeathTest, BeforeTheStartEveryObjectHasItsLoadState)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
    EXPECT_EXIT(check_objects_before_the_start_and_exit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
