// An online versus match (play mode 5) in-process on the sample root, its two fighters driven
// only by the lock-step exchange with a scripted peer over the loopback session: the same match
// under packet loss, duplication, reordering, late and malformed packets consumes the same
// frames and words and leaves the fighters and random streams as the clean match does, frame for
// frame; and the match played from the other side with the scripts swapped is the same match.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/game_vs_task.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/select/play_mode.h"
#include "cs/online/sync_io_task.h"
#include "cs/sync_io.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/host_record.h"
#include "port/mode.h"
#include "port/random_stream.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/support/boot_root.h"
#include "tests/support/sample_root_copy.h"
#include "tests/support/scripted_peer.h"
#include "tools/datagen/sample_root.h"

namespace {

// Words a pad can hold: buttons in bits 0 to 2, at most one vertical and one horizontal
// direction, never start.
uint8_t pad_word(uint32_t x)
{
    static const uint8_t kVertical[3] = {0x00, 0x10, 0x20};
    static const uint8_t kHorizontal[3] = {0x00, 0x40, 0x80};
    return uint8_t((x & 7u) | kVertical[(x >> 3) % 3] | kHorizontal[(x >> 5) % 3]);
}
// Held for stretches of 7 or 5 frames, so moves come out of them.
uint8_t script_a(int32_t round, int32_t frame) { return pad_word(uint32_t(frame / 7) * 2654435761u + uint32_t(round)); }
uint8_t script_b(int32_t round, int32_t frame) { return pad_word(uint32_t(frame / 5) * 40503u + 977u * uint32_t(round)); }

// The host buttons that make the console pad hold the word's actions.
uint32_t host_buttons(uint8_t word)
{
    static const uint32_t kHost[8] = {1u << 2, 1u << 3, 1u << 1, 1u << 8, 1u << 12, 1u << 13, 1u << 14, 1u << 15};
    uint32_t buttons = 0;
    for (int32_t bit = 0; bit < 8; ++bit)
        if (word & (1u << bit)) buttons |= kHost[bit];
    return buttons;
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }
uint64_t mix_float(uint64_t h, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return mix(h, bits);
}

// Both fighters (position, vitality, motion frame, combo), the round (number, wins, time left)
// and the random streams the match
// seeds from the session's shared seed or never touches (1 to 5: the next draws of a copy of
// each generator). Stream 0 is each console's own: the menus before the match draw from it.
uint64_t state_checksum()
{
    uint64_t h = 0xCBF29CE484222325ull;
    RobManagement* robs = get_rob_management();
    for (int32_t slot = 0; robs && slot < 2; ++slot) {
        if (const float* pos = robs->get_rob_root_pos(slot))
            for (int i = 0; i < 3; ++i) h = mix_float(h, pos[i]);
        h = mix(h, uint64_t(uint16_t(robs->get_vitality(slot))));
        h = mix(h, uint64_t(uint16_t(robs->get_combo_count(slot))));
        if (Motion* motion = robs->get_motion(slot)) h = mix_float(h, motion->get_frame());
    }
    if (GameSequence* game = get_game_sequence()) {
        const VersusState* v = game->get_versus_state();
        h = mix(h, uint64_t(v->get_round_number()));
        h = mix(h, uint64_t(v->get_round_wins(0)) << 8 | uint64_t(v->get_round_wins(1)));
        h = mix(h, uint64_t(uint32_t(v->get_round_state()->get_time_left())));
    }
    for (int32_t stream = 1; stream < kRandomStreamCount; ++stream) {
        if (const RandState* state = random_get_state(stream)) {
            MtRandom copy = state->generator;
            h = mix(h, copy.next());
            h = mix(h, copy.next());
        }
    }
    return h;
}

// One consumed frame: the round (sync id), the frame, both words and the state after it.
struct Tick {
    int32_t round;
    int32_t frame;
    uint16_t word0;
    uint16_t word1;
    uint64_t checksum;
    bool operator==(const Tick& o) const
    {
        return round == o.round && frame == o.frame && word0 == o.word0 && word1 == o.word1 && checksum == o.checksum;
    }
};

struct MatchRun {
    std::vector<Tick> ticks;
    bool winner = false;  // the match reached its winner
    int32_t frames = 0;
    int32_t stalls = 0;
};

void count_event(void* counter, void*) { ++*static_cast<int32_t*>(counter); }

class OnlineMatchRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(copy_sample_root(module_.root().path(), &error)) << error;
        ASSERT_EQ(module_.start(0x0100010100C7ull), 0);
        // P, K and G on the face buttons of both pads.
        for (auto& row : frame_.button_assign) {
            row[0] = 2;
            row[1] = 3;
            row[2] = 4;
        }
        for (int32_t f = 0; f < 1200 && get_mode_state()->sub_mode != SUB_CS_TITLE; ++f) {
            frame_.flags = FRAME_FLAG_START_ALLOWED;
            module_.frame(&frame_);
        }
        ASSERT_EQ(get_mode_state()->sub_mode, SUB_CS_TITLE);
        MotionRoot::output();
    }
    void TearDown() override
    {
        session_install(nullptr);
        module_.stop();
    }

    // A match of two rounds to win, four seconds each, chosen on the select screens as a local
    // versus, then played online from `side` with the local pad on `local` and the peer on
    // `remote`; the peer's packets meet `fate`, and `inject` may post what it likes each frame.
    MatchRun play(int32_t side, uint8_t (*local)(int32_t, int32_t), uint8_t (*remote)(int32_t, int32_t),
                  std::function<PeerPacketFate(const PeerPacket&)> fate = nullptr,
                  std::function<void(LoopbackSession&, const TaskSyncIo&)> inject = nullptr)
    {
        MatchRun run;
        LoopbackSession session;
        session.answers.random_seed = 0x5EED1234u;
        session.answers.rtt_ms = 0xFFFF;
        ScriptedPeer peer(session, 1 - side, remote);
        peer.fate = std::move(fate);
        const int32_t stall_hook = 44;
        hook_add(stall_hook, count_event, &run.stalls, 1);

        // Both players' choices as the online room hands them over: characters 18 and 17 on
        // stage 12.
        PlayModeRequest rules;
        rules.set(220, 220, 4, 2);
        // From the title the game goes straight in, as the online mode would take it there; the
        // title's own start (play mode 0) is not taken.
        for (int32_t attempt = 0; attempt < 10 && (get_mode_state()->mode != MODE_GAME || get_play_mode() != 4);
             ++attempt) {
            start_play_mode(4, rules, 0, false);
            if (get_mode_state()->mode != MODE_GAME) change_mode(MODE_GAME, SUB_SELECTOR);
            for (int32_t f = 0; f < 3; ++f) module_.frame(&frame_);
        }
        EXPECT_EQ(get_mode_state()->mode, MODE_GAME);
        EXPECT_EQ(get_play_mode(), 4);
        EXPECT_EQ(get_play_mode_rules()->rounds, 2);
        GameSequence* game = get_game_sequence();
        for (int32_t side = 0; side < 2; ++side) {
            game->enter_player(side, 1, 0);
            game->set_selection(side, side == 0 ? 18 : 17, 0, 0, 0);
        }
        setup_versus_match(game, 12, 0);
        request_sub_mode(SUB_VS);
        bool opened = false;
        bool fought = false;
        const TaskSyncIo* task = sync_io_get_task();
        for (int32_t f = 0; f < 20000; ++f) {
            frame_.flags = FRAME_FLAG_START_ALLOWED;
            if (!opened && get_mode_state()->sub_mode == SUB_VS) {
                // The match is played online from here on.
                set_play_mode(5);
                session_install(&session);
                sync_io_open(side, 2);
                opened = true;
            }
            if (opened) {
                frame_.pad[0].buttons = host_buttons(local(task->sync_id, task->local_frame));
                frame_.pad[1].buttons = 0;
                if (inject) inject(session, *task);
            }
            const int32_t before = task->current_frame;
            const int32_t round = task->sync_id;
            module_.frame(&frame_);
            run.frames = f;
            if (before >= 0 && task->current_frame == before + 1 && task->started) {
                uint16_t w[2];
                for (int32_t i = 0; i < 2; ++i) w[i] = uint16_t(sync_io_word_of(pad_slot_input(i)->held) & ~0x8u);
                run.ticks.push_back({round, before, w[0], w[1], state_checksum()});
            }
            const TaskGameVs* vs = get_game_vs();
            const bool vs_alive = vs && is_task_alive(vs);
            // The previous match's sequencer may still be ending when the new one opens.
            fought = fought || (opened && vs_alive && vs->state >= 1 && vs->state < 15);
            if (fought && vs_alive && vs->state >= 15) {
                run.winner = true;
                break;
            }
            if (sync_io_failed()) break;
        }
        // Back to the title, as the online mode would leave the match.
        sync_io_close();
        request_mode(MODE_STARTUP);
        request_sub_mode(SUB_CS_TITLE);
        for (int32_t f = 0; f < 6000 && get_mode_state()->sub_mode != SUB_CS_TITLE; ++f) {
            frame_.pad[0].buttons = 0;
            frame_.pad[1].buttons = 0;
            module_.frame(&frame_);
        }
        EXPECT_EQ(get_mode_state()->sub_mode, SUB_CS_TITLE);
        for (int32_t f = 0; f < 3; ++f) module_.frame(&frame_);
        hook_remove(stall_hook, count_event, &run.stalls);
        session_install(nullptr);
        MotionRoot::output();
        return run;
    }

    static void expect_same(const MatchRun& run, const MatchRun& clean)
    {
        EXPECT_TRUE(run.winner);
        EXPECT_EQ(run.ticks.size(), clean.ticks.size());
        for (size_t i = 0; i < std::min(run.ticks.size(), clean.ticks.size()); ++i) {
            const Tick& a = run.ticks[i];
            const Tick& b = clean.ticks[i];
            ASSERT_TRUE(a == b) << "tick " << i << ": round " << a.round << "/" << b.round << " frame " << a.frame
                                << "/" << b.frame << " words " << a.word0 << "," << a.word1 << "/" << b.word0
                                << "," << b.word1;
        }
    }

    BootModule module_{false};
    FrameRecord frame_{};
};

TEST_F(OnlineMatchRoad, ImpairedTrafficPlaysTheCleanMatch)
{
    const MatchRun clean = play(0, script_a, script_b);
    ASSERT_TRUE(clean.winner) << clean.frames;
    ASSERT_GT(clean.ticks.size(), 600u);
    // Both rounds' words reached the fighters.
    EXPECT_GE(clean.ticks.back().round, 3);

    using Fate = std::function<PeerPacketFate(const PeerPacket&)>;
    auto input_only = [](const PeerPacket& p) { return p.kind == kSessionEventPacket; };
    struct Case {
        const char* what;
        Fate fate;
        std::function<void(LoopbackSession&, const TaskSyncIo&)> inject;
        bool stalls;  // whether the game has to wait for a word
    };
    const std::vector<Case> cases = {
        {"9 losses in a row",
         [=](const PeerPacket& p) {
             PeerPacketFate f;
             f.drop = input_only(p) && p.frame >= 100 && p.frame < 109;
             return f;
         },
         nullptr, false},
        {"40 losses in a row, covered by a history packet",
         [=](const PeerPacket& p) {
             PeerPacketFate f;
             f.drop = input_only(p) && p.frame >= 200 && p.frame < 240;
             return f;
         },
         nullptr, true},
        {"duplicates",
         [](const PeerPacket& p) {
             PeerPacketFate f;
             f.copies = p.frame >= 50 && p.frame < 400 ? 2 : 1;
             return f;
         },
         nullptr, false},
        {"reordering",
         [](const PeerPacket& p) {
             PeerPacketFate f;
             if (p.frame >= 100 && p.frame < 300) f.delay = 3 - p.frame % 4;
             return f;
         },
         nullptr, false},
        {"late packets of the previous round",
         [](const PeerPacket& p) {
             PeerPacketFate f;
             // Copies of the first round's last packets arrive in the next round.
             if (p.round == 2 && p.frame >= 150) f.copies = 2;
             if (p.round == 2 && p.frame >= 150 && p.sequence % 2 == 0) f.delay = 900;
             return f;
         },
         nullptr, false},
        {"malformed rows", nullptr,
         [](LoopbackSession& s, const TaskSyncIo& t) {
             static int32_t n = 0;
             if (!t.started || (++n % 37) != 0) return;
             const int32_t sid = t.sync_id;
             const uint32_t other = uint32_t(1 - t.side);
             uint8_t words[60];
             for (uint8_t& w : words) w = uint8_t(n);
             const int32_t f = t.current_frame + 2;
             const std::vector<std::vector<uint8_t>> rows = {
                 peer_input_packet(f, 5, uint32_t(sid), words),
                 peer_input_packet(f, uint32_t(t.side), uint32_t(sid), words),
                 peer_input_packet(f, other, uint32_t(sid - 1), words),
                 peer_input_packet(f, other, uint32_t(sid + 2), words),
                 peer_input_packet(-1, other, uint32_t(sid), words),
                 peer_input_packet(INT32_MIN, other, uint32_t(sid), words),
                 peer_input_packet(INT32_MAX, other, uint32_t(sid), words),
                 peer_history_packet(f, 6, uint32_t(sid), words),
             };
             for (const auto& row : rows) s.post(kSessionEventPacket, row.data(), row.size());
             s.post_packet(kSessionEventPacket, 20, rows[0].data(), rows[0].size());
             s.post_packet(kSessionEventPacket, 16, nullptr, 0);
             s.post_packet(kSessionEventHistory, 68, nullptr, 0);
             const uint8_t start_sync[4] = {uint8_t(sid + 1), uint8_t(t.side), 0, 0};
             s.post(kSessionEventStartSync, start_sync, 4);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MatchRun run = play(0, script_a, script_b, c.fate, c.inject);
        expect_same(run, clean);
        if (c.stalls) {
            EXPECT_GT(run.stalls, clean.stalls);
        }
    }
}

TEST_F(OnlineMatchRoad, BothSidesPlayTheSameMatch)
{
    const MatchRun side0 = play(0, script_a, script_b);
    ASSERT_TRUE(side0.winner) << side0.frames;
    const MatchRun side1 = play(1, script_b, script_a);
    ASSERT_TRUE(side1.winner) << side1.frames;
    expect_same(side1, side0);
}

}  // namespace
