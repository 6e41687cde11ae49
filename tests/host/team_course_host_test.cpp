// Team courses from the console arcade menu through the stand-in host: the first course's first
// match is fought to a judged round against the course's first member, and the replay trace
// carries the team-battle values; the fifth course's first member fights with its AI file.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/select/course_menu.h"
#include "tests/host/menu_session.h"
#include "tools/datagen/sample_root.h"

namespace team_course_host {

using menu_session::kDecide;
using menu_session::kDown;
using menu_session::MenuSession;
using menu_session::SampleRootSessionTest;
using menu_session::to_main_menu;

// A session on a copy of the sample root, with the module's functions the tests read, started and
// taken to the arcade menu's team-course row.
class TeamCourseHost : public SampleRootSessionTest {
protected:
    void SetUp() override
    {
        SampleRootSessionTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(s.start(&error, 0, [&] {
            mode_name = reinterpret_cast<const char* (*)()>(s.symbol("_Z17get_cur_mode_namev"));
            game = reinterpret_cast<GameSequence* (*)()>(s.symbol("_Z17get_game_sequencev"));
            course = reinterpret_cast<CourseState* (*)()>(s.symbol("_Z16get_course_statev"));
            brain = reinterpret_cast<AiBrain* (*)(int32_t)>(s.symbol("_Z8ai_braini"));
        })) << error;
        ASSERT_TRUE(mode_name && game && course && brain);
        // The main menu, arcade, and its team-course row.
        ASSERT_TRUE(to_main_menu(s)) << s.finish();
        s.press(0, kDecide);
        s.wait(40);
        for (int i = 0; i < 3; ++i) s.press(0, kDown);
    }
    // Decides until the game starts, then on the select screen, up to the fight's start.
    void to_the_fight()
    {
        const size_t before_game = s.mark();
        ASSERT_TRUE(s.until([&] { return std::string(mode_name()) == "GAME"; }, 600, kDecide, 60)) << s.finish();
        ASSERT_TRUE(s.until([&] { return s.sounded("kovra_bgm_sel.adx", before_game); }, 2000)) << s.finish();
        s.wait(120);
        s.press(0, kDecide);
        const size_t before_match = s.mark();
        ASSERT_TRUE(s.until([&] { return s.sounded("sy_kovra_go", before_match); }, 4000))
            << s.starts(before_game) << s.finish();
    }
    // The computer side of the running game.
    int32_t opponent() { return game()->get_entry_side() == 0 ? 1 : 0; }

    const char* (*mode_name)() = nullptr;
    GameSequence* (*game)() = nullptr;
    CourseState* (*course)() = nullptr;
    AiBrain* (*brain)(int32_t) = nullptr;
};

// The course settings and the first course; the select screen's character; then the fight.
TEST_F(TeamCourseHost, TheFirstCourseFightsItsFirstMemberAndTracesTheTeamValues)
{
    to_the_fight();
    if (HasFatalFailure()) return;
    s.wait(3000);

    // The first member of course 0, a built-in opponent of the course's kind.
    const TeamCourse& course = course_row(0);
    const int32_t member = course.members[0];
    GameSequence* running = game();
    ASSERT_NE(running, nullptr);
    VersusState* versus = running->get_versus_state();
    EXPECT_EQ(versus->get_run_kind(), 1);
    EXPECT_EQ(versus->get_chara(opponent()), builtin_opponent(member).chara);
    const TraceHeader& h = versus->get_trace_recorder()->header.header;
    EXPECT_NE(h.match_flags & kTraceTeamBattle, 0u);
    EXPECT_EQ(h.kot_npc_type, team_course_kind());
    EXPECT_EQ(h.kot_enemy_index, member);

    const std::string log = s.finish();
    EXPECT_NE(log.find("judge: round 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("trace data error"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found."), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find [load_stage_"), std::string::npos) << log;  // the course progress
    EXPECT_EQ(s.leaks(), 0u);
}

// The fifth course (the course settings, down four times on the course list): its first member's
// AI file is one that only the built-in opponent table names. The brain restores it, and the
// first fight is fought and judged.
TEST_F(TeamCourseHost, TheFifthCourseFightsItsFirstMemberWithTheMembersAiFile)
{
    s.press(0, kDecide);  // the course settings
    s.wait(60);
    s.press(0, kDecide);  // the course list
    s.wait(60);
    for (int i = 0; i < 4; ++i) {
        s.press(0, kDown);
        s.wait(10);
    }
    to_the_fight();
    if (HasFatalFailure()) return;
    ASSERT_EQ(course()->current_course & 0xFF, 4) << s.finish();
    const int32_t member = course_row(4).members[0];
    EXPECT_NE(builtin_opponent(member).number % 10, 0);  // a file of the opponent table alone
    EXPECT_EQ(brain(opponent())->loaded_file, uint32_t(builtin_opponent(member).number));
    s.wait(3000);

    const std::string log = s.finish();
    EXPECT_NE(log.find("judge: round 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Fatal data error"), std::string::npos) << log;
    EXPECT_EQ(log.find("rob_ai"), std::string::npos) << log;
    EXPECT_EQ(s.leaks(), 0u);
}

}  // namespace team_course_host
