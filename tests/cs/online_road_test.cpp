// The ONLINE mode in-process on the sample root over the loopback session: the sub-modes an
// unranked and a ranked game walk through, the rank record uploaded at the match's start and end
// with the unlocks it earns, the points and flags of the decided match, an observer's overlay, a
// dropped session, the cards given up as the character screen and the match end, the start-up
// failures and the way back to the menu without any session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "arcade/src/aet/aet_data.h"
#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/select/menu_tree.h"
#include "arcade/src/stage/stage_task.h"
#include "cs/cs_state.h"
#include "cs/online/online.h"
#include "cs/string_array.h"
#include "cs/sync_io.h"
#include "cs/window_information.h"
#include "cs/system_data.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "port/platform_system.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/support/boot_root.h"
#include "tests/support/parked_card_requests.h"
#include "tests/support/sample_root_copy.h"
#include "tests/support/scripted_peer.h"
#include "tools/datagen/sample_root.h"

namespace {

constexpr uint32_t kDecide = 0x1;

OnlineMember make_member(const char* name, int32_t chara)
{
    OnlineMember m{};
    std::strncpy(m.name, name, sizeof m.name - 1);
    m.selection.chara = static_cast<uint8_t>(chara);
    m.selection.costume[1] = 1;
    return m;
}

class OnlineRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(copy_sample_root(module.root().path(), &error)) << error;
        ASSERT_EQ(module.start(0x0100010100C7ull), 0);
        // The mode manager's record outlives a module: the first frame starts it afresh.
        step(1);
        for (int32_t f = 0; f < 1200 && get_mode_state()->sub_mode != SUB_CS_TITLE; ++f) step(1);
        ASSERT_EQ(get_mode_state()->sub_mode, SUB_CS_TITLE);
        platform_user_store_install(true);
        SessionAnswers& a = session.answers;
        a.service_up = true;
        a.connection_state = 1;
        a.online_capable = true;
        a.online_privilege = true;
        a.user_online = true;
        a.room_rules[9] = 0;
        a.room_rules[10] = 0;
        a.room_rules[11] = static_cast<uint8_t>(get_stage_number_by_name("STGDJO"));
        a.rtt_ms = 0xFFFF;
        members = {make_member("LOCAL", 0), make_member("REMOTE", 1)};
        MotionRoot::output();
        log.clear();
    }
    void TearDown() override
    {
        module.stop();
        session_install(nullptr);
        platform_user_store_install(false);
    }
    void step(int32_t f)
    {
        frame.flags = FRAME_FLAG_START_ALLOWED;
        frame.pad[0].buttons = f % 60 == 30 ? kDecide : 0;
        frame.pad[1].buttons = f % 60 == 30 ? kDecide : 0;
        module.frame(&frame);
        log += MotionRoot::output();
        const ModeState* m = get_mode_state();
        const std::string name = m->mode == MODE_ONLINE ? get_cur_sub_mode_name() : get_cur_mode_name();
        if (walked.empty() || walked.back() != name) walked.push_back(name);
        if (const AetMgr* mgr = get_aet_mgr())
            for (const auto& [id, object] : mgr->objects)
                if (object.scene && object.layer && !(object.flags & AET_HIDE))
                    ++shown[std::string(aet_name(object.scene->name)) + "/" + aet_name(object.layer->name)];
    }
    // The platform's side of matchmaking: once asked, the session and the room come up; once the
    // session is left or kept for another match, the opponent is gone.
    void answer_matching()
    {
        const int32_t ended = session.count("leave") + session.count("keep");
        if (ended > sessions_ended) {
            sessions_ended = ended;
            session.answers.online_busy = false;
            session.answers.match_ready = false;
        }
        if (session.count("start_matching") <= matchings) return;
        matchings = session.count("start_matching");
        std::vector<uint8_t> list(4 + members.size() * sizeof(OnlineMember));
        list[0] = static_cast<uint8_t>(members.size());
        list[1] = local_index;
        std::memcpy(list.data() + 4, members.data(), members.size() * sizeof(OnlineMember));
        session.post(kSessionEventMembers, list.data(), list.size());
        session.answers.online_busy = true;
        session.answers.match_ready = true;
    }
    // Runs frames until the predicate holds (at most `limit`); whether it did.
    bool run_until(const std::function<bool()>& done, int32_t limit, const std::function<void()>& each = nullptr)
    {
        for (int32_t f = 0; f < limit; ++f) {
            if (done()) return true;
            if (each) each();
            step(f);
        }
        return done();
    }
    // The frames shown of every layer whose "scene/layer" name begins with the text.
    int32_t shown_of(const std::string& prefix) const
    {
        int32_t frames = 0;
        for (const auto& [name, count] : shown)
            if (name.compare(0, prefix.size(), prefix) == 0) frames += count;
        return frames;
    }
    // Whether a layout object of the card displays (plates, rank gauge, rank messages) is alive.
    static bool card_display_alive()
    {
        for (const auto& [id, object] : get_aet_mgr()->objects) {
            const std::string layer = object.layer ? aet_name(object.layer->name) : "";
            if (layer.rfind("game_start_", 0) == 0 || layer.rfind("dan_gauge_", 0) == 0 || layer.rfind("dan_mess_", 0) == 0)
                return true;
        }
        return false;
    }
    bool in(int32_t sub_mode) const { return get_mode_state()->mode == MODE_ONLINE && get_mode_state()->sub_mode == sub_mode; }
    bool in_menu_mode() const { return get_mode_state()->mode == MODE_MENU; }
    std::string walk() const
    {
        std::string out;
        for (const std::string& w : walked) out += w + " ";
        return out;
    }
    void start_online(int32_t choice)
    {
        set_multi_menu_choice(choice);
        session_install(&session);
        change_mode(MODE_ONLINE, SUB_MODE_MAX);
        walked.clear();
    }

    BootModule module{false};
    FrameRecord frame{};
    LoopbackSession session;
    // The other console: side 1, holding nothing.
    ScriptedPeer peer{session, 1, [](int32_t, int32_t) { return uint8_t(0); }};
    std::vector<OnlineMember> members;
    uint8_t local_index = 0;
    int32_t matchings = 0;
    int32_t sessions_ended = 0;
    std::vector<std::string> walked;
    std::string log;
    // Per "scene id/layer": the frames a layout object of it was shown on.
    std::map<std::string, int32_t> shown;
};

TEST_F(OnlineRoad, AnUnrankedMatchGoesBackToMatching)
{
    start_online(1);
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_OVER); }, 20000, [&] { answer_matching(); })) << walk();
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_MATCHING); }, 600, [&] { answer_matching(); })) << walk();
    EXPECT_EQ(walk(),
              "ONLINE_STARTUP ONLINE_SELECTOR ONLINE_MENU ONLINE_MATCHING ONLINE_GAME ONLINE_OVER ONLINE_MATCHING ");
    EXPECT_EQ(session.count("keep"), 1);
    EXPECT_EQ(session.count("leave"), 0);
    EXPECT_FALSE(is_ranked_online_match());
    // The match was played in lock-step with the other console to its decision.
    EXPECT_NE(log.find("judge: round 1"), std::string::npos) << log;
    const auto packets = std::count_if(peer.received.begin(), peer.received.end(),
                                       [](const ScriptedPeer::Received& r) { return r.kind == kSessionEventPacket; });
    EXPECT_GT(packets, 100);
    // Every file, layer and marker the screens asked for is in the sample root.
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find"), std::string::npos) << log;
    EXPECT_EQ(log.find("is missing"), std::string::npos) << log;
    // Unranked: both results reported with no points, nothing uploaded.
    ASSERT_EQ(session.reports.size(), 2u);
    EXPECT_TRUE(session.uploads.empty());
    const OnlineMemberTable& t = *online_member_table();
    EXPECT_EQ(t.members[0].record.points, 0);
    EXPECT_EQ(t.members[0].result_flags & 0xEu, 0u);
    EXPECT_EQ(t.members[1].result_flags & 0xEu, 0u);
    // The room the lobby asked for: a plain unranked entry.
    ASSERT_FALSE(session.matching_rules.empty());
    EXPECT_EQ(session.matching_rules[0][30], 0);
    EXPECT_EQ(session.matching_rules[0][28], 1);
    EXPECT_EQ(session.matching_rules[0][29], 1);
    // Unranked: no card display of either side ever shows.
    for (const char* display : {"vs_result/game_start_", "dan_gauge/"}) EXPECT_EQ(shown_of(display), 0) << display;
}

TEST_F(OnlineRoad, ARankedMatchUploadsAtStartAndEndAndUnlocks)
{
    OnlineRankRecord stored{};
    stored.points = 50;
    stored.matches = 9;
    stored.start_count = 9;
    session.answers.rank_stored = true;
    std::memcpy(session.answers.rank_record, &stored, sizeof stored);
    // The room's own copy of the local player: ten matches past its start count after this one.
    members[0].record.points = 50;
    members[0].record.matches = 9;
    members[0].record.start_count = 0;
    // A win promotes the local player (dan 0, 60 of 100 points): the rank message says so.
    members[0].record.experience = 60;
    members[1].record.points = 30;
    start_online(0);
    bool over_posted = false;
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_OVER); }, 20000,
                          [&] {
                              answer_matching();
                              // The platform ends the match once the result menu is up.
                              if (!over_posted && multi_result_alive()) {
                                  session.post(kSessionEventMatchOver);
                                  over_posted = true;
                              }
                          }))
        << walk();
    EXPECT_NE(walk().find("ONLINE_STARTUP ONLINE_SELECTOR ONLINE_MENU ONLINE_MATCHING ONLINE_GAME ONLINE_OVER"),
              std::string::npos)
        << walk();
    ASSERT_EQ(session.matching_rules.size(), 1u);
    EXPECT_EQ(session.matching_rules[0][30], 1);
    // The card displays of a ranked match: each side's game-start plate, each side's rank gauge
    // coming in and going out, the first side's promotion chance flashing white on its gauge and
    // its rank message, gone once the match was decided; the second side, with nothing at stake,
    // gets no message. None is left once the match is over.
    for (const char* layer : {"game_start_1p", "game_start_2p"})
        EXPECT_GT(shown_of(std::string("vs_result/") + layer), 0) << layer;
    for (const char* layer : {"dan_gauge_win1p_in", "dan_gauge_win1p_out", "dan_gauge_win2p_in", "dan_gauge_win2p_out",
                              "dan_flash_white_1p", "dan_mess_win1p_in", "dan_mess_win1p_out"})
        EXPECT_GT(shown_of(std::string("dan_gauge/") + layer), 0) << layer;
    EXPECT_EQ(shown_of("dan_gauge/dan_mess_win2p"), 0);
    EXPECT_FALSE(card_display_alive());

    // The start upload: the stored record with one match and one start more.
    ASSERT_EQ(session.uploads.size(), 2u) << log;
    OnlineRankRecord start{};
    std::memcpy(&start, session.uploads[0].data(), sizeof start);
    EXPECT_EQ(start.matches, 10);
    EXPECT_EQ(start.start_count, 10);
    EXPECT_EQ(start.points, 50);
    EXPECT_NE(log.find("UPLOAD LIVE STORAGE(START)"), std::string::npos);
    EXPECT_NE(log.find("UPLOAD LIVE STORAGE(END)"), std::string::npos);
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("can not find"), std::string::npos) << log;

    // The decided match: 4 points to the winner, 2 or 1 to the loser, flags to match.
    const OnlineMemberTable& t = *online_member_table();
    int32_t winners = 0;
    for (int32_t side = 0; side < 2; ++side) {
        const OnlineMember& m = t.members[side];
        const int32_t gained = m.record.points - (side == 0 ? 50 : 30);
        EXPECT_EQ(int32_t((m.result_flags >> 1) & 7), gained) << side;
        EXPECT_EQ(m.record.matches, side == 0 ? 10 : 1) << side;
        if (m.result_flags & kMemberWinner) {
            ++winners;
            EXPECT_EQ(gained, 4);
        } else {
            EXPECT_TRUE(gained == 1 || gained == 2) << gained;
        }
    }
    EXPECT_EQ(winners, 1);
    // The end upload is the member's record, now the local one.
    OnlineRankRecord end{};
    std::memcpy(&end, session.uploads[1].data(), sizeof end);
    EXPECT_EQ(end.matches, 10);
    EXPECT_EQ(online_local_entry()->record.matches, 10);
    size_t count = 0;
    const int* unlocks = platform_reported_unlocks(&count);
    const std::vector<int> reported(unlocks, unlocks + count);
    EXPECT_NE(std::find(reported.begin(), reported.end(), 9), reported.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), 10), reported.end());
    // Ranked: the session is left and the lobby comes next.
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_MENU); }, 600, [&] { answer_matching(); })) << walk();
    EXPECT_EQ(session.count("leave"), 1);
    EXPECT_EQ(session.count("keep"), 0);
}

TEST_F(OnlineRoad, AnObserverGetsTheOverlayAndADroppedSessionEndsTheMatch)
{
    members.push_back(make_member("WATCHER", 2));
    local_index = 2;
    start_online(1);
    ASSERT_TRUE(run_until([&] { return multi_observer_alive(); }, 20000, [&] { answer_matching(); })) << walk();
    EXPECT_TRUE(in(SUB_ONLINE_GAME));
    EXPECT_EQ(sync_io_local_side(), 2);
    session.answers.online_busy = false;
    session.answers.match_ready = false;
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_OVER); }, 600)) << walk();
    EXPECT_FALSE(multi_observer_alive());
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_MENU); }, 600)) << walk();
}

TEST_F(OnlineRoad, StartUpFailuresGoBackToTheMenuOnceAnswered)
{
    struct Case {
        const char* what;
        int32_t choice;
        std::function<void(SessionAnswers&)> set;
        int32_t text;
    };
    const Case cases[] = {
        {"online play not available", 1, [](SessionAnswers& a) { a.online_capable = false; }, 111},
        {"the rank record cannot be read", 0, [](SessionAnswers& a) { a.rank_read_ok = false; }, 1033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.answers.online_capable = true;
        session.answers.rank_read_ok = true;
        c.set(session.answers);
        start_online(c.choice);
        ASSERT_TRUE(run_until([&] { return online_error_window() && is_task_alive(online_error_window()); }, 2000))
            << walk();
        EXPECT_EQ(std::string(online_error_window()->text), std::string(string_array_get(c.text)));
        EXPECT_TRUE(in(SUB_ONLINE_STARTUP));
        ASSERT_TRUE(run_until([&] { return in_menu_mode(); }, 600)) << walk();
        EXPECT_EQ(walked.front(), "ONLINE_STARTUP");
        ASSERT_TRUE(run_until([&] { return get_mode_state()->sub_mode == SUB_MENU_MAIN; }, 600));
    }
}

TEST_F(OnlineRoad, TheLobbyTakesASoftResetAndAnInvitation)
{
    // An invitation while the lobby waits, without a signed-in user: back to the menu.
    start_online(1);
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_MENU) && multi_menu_alive(); }, 20000)) << walk();
    hook_call(kEventInviteAccepted, nullptr);
    ASSERT_TRUE(run_until([&] { return in_menu_mode(); }, 600)) << walk();
    EXPECT_NE(log.find("*** INVITE ACCEPT ***"), std::string::npos);
    ASSERT_TRUE(run_until([&] { return get_mode_state()->sub_mode == SUB_MENU_MAIN; }, 600));

    // A soft reset there: the title.
    start_online(1);
    ASSERT_TRUE(run_until([&] { return in(SUB_ONLINE_MENU) && multi_menu_alive(); }, 20000)) << walk();
    hook_call(kEventSoftReset, nullptr);
    ASSERT_TRUE(run_until([&] { return get_mode_state()->sub_mode == SUB_CS_TITLE; }, 600)) << walk();
    EXPECT_NE(log.find("*** SOFT RESET ***"), std::string::npos);
}

// Leaving the character screen and the match gives up the card of a waiting card task that has
// no card inserted: its lamp off, its card data not loaded and its pending request dropped; an
// inserted card keeps all.
TEST_F(OnlineRoad, TheSelectorAndTheGameGiveUpTheCardsThatAreNotInserted)
{
    for (const int32_t sub_mode : {SUB_ONLINE_SELECTOR, SUB_ONLINE_GAME}) {
        for (const bool present : {false, true}) {
            SCOPED_TRACE(std::string(sub_mode == SUB_ONLINE_SELECTOR ? "selector" : "game") +
                         (present ? ", card inserted" : ", no card"));
            park_card_requests(1, present);
            ASSERT_TRUE(get_sub_mode_entry(sub_mode)->dest());
            expect_card_clean_up(present);
        }
    }
}

TEST_F(OnlineRoad, WithoutASessionOnlineGoesBackToTheMenu)
{
    set_multi_menu_choice(1);
    change_mode(MODE_ONLINE, SUB_MODE_MAX);
    walked.clear();
    ASSERT_TRUE(run_until([&] { return in_menu_mode(); }, 600)) << walk();
    EXPECT_EQ(walk(), "ONLINE_STARTUP MENU ");
}

}  // namespace
