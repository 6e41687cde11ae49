// The lock-step input exchange against a scripted peer over the loopback session, run through
// the task manager on the sample console scenes: the start synchronisation, the first frames,
// the lead rule, the rings, rounds, the low-rate mode, stalls, time-outs and malformed traffic.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cs/online/online.h"
#include "cs/online/sync_io_task.h"
#include "cs/string_array.h"
#include "cs/sync_io.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/platform_system.h"
#include "tests/support/console_screen.h"
#include "tests/support/scripted_peer.h"

namespace {

// Two different word scripts; bit 3 (start) is set now and then and never reaches the game.
uint8_t script_a(int32_t round, int32_t frame) { return uint8_t((frame * 37 + round * 11) ^ (frame >> 3)); }
uint8_t script_b(int32_t round, int32_t frame) { return uint8_t((frame * 91 + round * 5 + 7) ^ (frame >> 2)); }

struct Consumed {
    int32_t frame;
    uint16_t word0;
    uint16_t word1;
    int32_t local_frame;
    bool operator==(const Consumed& o) const { return frame == o.frame && word0 == o.word0 && word1 == o.word1; }
};

void count_event(void* counter, void*) { ++*static_cast<int32_t*>(counter); }

class SyncIoExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        task = sync_io_get_task();
        ASSERT_NE(task, nullptr);
        session_install(&session);
        screen.after_pads = [this] { before_tasks(); };
        hook_add(44, count_event, &stalls, 1);
        hook_add(45, count_event, &resumes, 1);
    }
    void TearDown() override
    {
        sync_io_close();
        screen.frames(3);
        hook_remove(44, count_event, &stalls);
        hook_remove(45, count_event, &resumes);
        session_install(nullptr);
        set_speed_scale(1.0f);
    }

    // What the host's frame does before the task passes: the platform poll, the frame timer and
    // the input hub's send step with the local player's word of the frame being stored.
    void before_tasks()
    {
        platform_system_poll();
        frame_timer_begin();
        if (local_script && task->side < 2)
            if (InputSourceRecord* pad = pad_slot_input(task->side))
                pad->held = sync_io_actions_of(local_script(task->sync_id, task->local_frame));
        sync_io_input_hook();
        before_ = task->current_frame;
    }
    void frame()
    {
        screen.frame();
        if (before_ >= 0 && task->current_frame == before_ + 1 && task->started) {
            uint16_t w[2];
            for (int32_t i = 0; i < 2; ++i) w[i] = uint16_t(sync_io_word_of(pad_slot_input(i)->held) & ~0x8u);
            consumed.push_back({before_, w[0], w[1], task->local_frame});
        }
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs until the condition holds (at most the limit); whether it did.
    template <class F>
    bool run_until(F done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i) frame();
        return done();
    }
    // Opens the exchange on the side, arms a round and begins it once connected.
    void open_and_begin(int32_t side)
    {
        sync_io_open(side, 2);
        frame();
        arm_and_begin(false);
    }
    void arm_and_begin(bool last)
    {
        sync_io_next_round(last);
        ASSERT_TRUE(run_until([] { return sync_io_connected(); }, 400));
        sync_io_begin_round();
        ASSERT_TRUE(run_until([] { return sync_io_is_active(); }, 50));
    }
    // The module's sends of a kind, as a peer received them.
    std::vector<std::vector<uint8_t>> sent(int32_t kind) const { return sent(kind, peer); }
    static std::vector<std::vector<uint8_t>> sent(int32_t kind, const ScriptedPeer& to)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : to.received)
            if (r.kind == kind) out.push_back(r.bytes);
        return out;
    }
    static int32_t frame_of(const std::vector<uint8_t>& packet)
    {
        int32_t f;
        std::memcpy(&f, packet.data(), 4);
        return f;
    }

    ConsoleScreen screen;
    LoopbackSession session;
    ScriptedPeer peer{session, 1, script_b};
    TaskSyncIo* task = nullptr;
    uint8_t (*local_script)(int32_t, int32_t) = script_a;
    std::vector<Consumed> consumed;
    int32_t stalls = 0;
    int32_t resumes = 0;

private:
    int32_t before_ = -1;
};

// Both sides and both delays: the round starts at the start frame once both players' frames from
// there to 10 are in, every frame is consumed in order with both scripts' words (bit 3 cleared),
// a frame n only once the local counter reached n + delay, and the module's packets repeat the
// last ten words (sixty in a history packet every 60 frames).
TEST_F(SyncIoExchange, ConsumesBothScriptsFrameForFrame)
{
    struct Case {
        int32_t side;
        bool rtt_known;
        int32_t delay;
    };
    for (const Case c : {Case{0, false, 10}, Case{1, false, 10}, Case{0, true, 4}, Case{1, true, 4}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " delay " << c.delay);
        consumed.clear();
        peer.received.clear();
        stalls = resumes = 0;
        session.answers.rtt_known = c.rtt_known;
        session.answers.initial_rtt = 100;  // 100 ms: 3 frames one way, plus one
        session.answers.rtt_ms = 0xFFFF;
        ScriptedPeer other(session, 1 - c.side, c.side == 0 ? script_b : script_a);
        local_script = c.side == 0 ? script_a : script_b;
        open_and_begin(c.side);
        EXPECT_EQ(task->delay, c.delay);
        frames(300);
        ASSERT_GT(consumed.size(), 250u);
        EXPECT_EQ(consumed.front().frame, c.delay);
        for (size_t i = 0; i < consumed.size(); ++i) {
            const Consumed& k = consumed[i];
            ASSERT_EQ(k.frame, c.delay + int32_t(i));
            const int32_t sid = task->sync_id;
            EXPECT_EQ(k.word0, script_a(sid, k.frame) & ~0x8u) << k.frame;
            EXPECT_EQ(k.word1, script_b(sid, k.frame) & ~0x8u) << k.frame;
            if (i > 0) {
                EXPECT_GE(k.local_frame, k.frame + c.delay) << k.frame;
            }
        }
        // The round's start only: the first frames come in, then the local lead fills up.
        EXPECT_LE(stalls, 2);
        EXPECT_EQ(resumes, stalls);

        const auto inputs = sent(kSessionEventPacket, other);
        ASSERT_GT(inputs.size(), 250u);
        for (size_t i = 0; i < inputs.size(); ++i) {
            ASSERT_EQ(inputs[i].size(), 16u);
            const int32_t f = frame_of(inputs[i]);
            ASSERT_EQ(f, int32_t(i));
            EXPECT_EQ(inputs[i][4] & 7, c.side);
            EXPECT_EQ(inputs[i][4] >> 3, task->sync_id);
            for (int32_t k = 0; k < 10 && f - k >= 0; ++k)
                EXPECT_EQ(inputs[i][size_t(6 + k)], local_script(task->sync_id, f - k)) << f << " " << k;
        }
        const auto histories = sent(kSessionEventHistory, other);
        ASSERT_GE(histories.size(), 4u);
        for (size_t i = 0; i < histories.size(); ++i) {
            ASSERT_EQ(histories[i].size(), 68u);
            EXPECT_EQ(frame_of(histories[i]), 60 * int32_t(i + 1));
            EXPECT_EQ(histories[i][8 + 59], local_script(task->sync_id, 60 * int32_t(i + 1) - 59));
        }
        sync_io_close();
        frames(3);
        session.peer = &peer;
    }
}

// The next round uses the other parity: a packet of it that arrives before the local arming is
// kept there and used after the arming, although the peer's own first packets of that round
// are lost; packets of the previous round that arrive late change nothing.
TEST_F(SyncIoExchange, RoundsKeepTheirOwnRings)
{
    open_and_begin(0);
    frames(100);
    const int32_t next = task->sync_id + 1;
    uint8_t words[10];
    for (int32_t k = 0; k < 10; ++k) words[k] = script_b(next, 12 - k);
    const auto early = peer_input_packet(12, 1, uint32_t(next), words);
    session.post(kSessionEventPacket, early.data(), early.size());
    frame();
    EXPECT_EQ(task->word_at(1, next & 1, 12), script_b(next, 12));
    EXPECT_EQ(task->word_at(1, next & 1, 3), script_b(next, 3));

    // The peer's own packets of frames up to 12 of the next round never arrive.
    peer.fate = [next](const PeerPacket& p) {
        PeerPacketFate f;
        f.drop = p.round == next && p.frame <= 12;
        return f;
    };
    // A late packet of the round being left, after the arming.
    for (int32_t k = 0; k < 10; ++k) words[k] = 0x55;
    const auto late = peer_input_packet(95, 1, uint32_t(next - 1), words);
    consumed.clear();
    sync_io_next_round(false);
    session.post(kSessionEventPacket, late.data(), late.size());
    frame();
    EXPECT_EQ(task->sync_id, next);
    EXPECT_EQ(task->word_at(1, next & 1, 12), script_b(next, 12));
    ASSERT_TRUE(run_until([] { return sync_io_connected(); }, 400));
    sync_io_begin_round();
    frames(100);
    ASSERT_FALSE(consumed.empty());
    EXPECT_EQ(consumed.front().frame, 10);
    for (const Consumed& k : consumed) EXPECT_EQ(k.word1, script_b(next, k.frame) & ~0x8u) << k.frame;
}

// The rings by frame number: a packet of frame 3 writes frames 3 to 0 only, frames past 1023
// wrap, and a cell only ever takes a newer frame.
TEST_F(SyncIoExchange, CellsTakeOnlyNewerFramesAndWrap)
{
    session.peer = nullptr;
    sync_io_open(0, 2);
    frame();
    sync_io_next_round(false);
    frame();
    const int32_t sid = task->sync_id;
    const int32_t p = sid & 1;
    uint8_t words[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    auto post = [&](int32_t f) {
        const auto packet = peer_input_packet(f, 1, uint32_t(sid), words);
        session.post(kSessionEventPacket, packet.data(), packet.size());
        frame();
    };
    post(3);
    for (int32_t f = 0; f <= 3; ++f) EXPECT_EQ(task->word_at(1, p, f), 10 + (3 - f)) << f;
    EXPECT_EQ(task->buffers[1][p][kSyncIoCells - 1].frame, -1);  // frame -1 would land here
    EXPECT_EQ(task->peer_max_frame, 3);

    task->current_frame = 1020;
    post(1030);
    EXPECT_EQ(task->buffers[1][p][6].frame, 1030);
    EXPECT_EQ(task->buffers[1][p][1023].frame, 1023);
    EXPECT_EQ(task->word_at(1, p, 1021), 19);
    for (uint8_t& w : words) w = 0x77;
    post(6);  // older than what its cells hold now
    EXPECT_EQ(task->buffers[1][p][6].frame, 1030);
    EXPECT_EQ(task->word_at(1, p, 1030), 10);
    EXPECT_EQ(task->word_at(1, p, 6), -1);
    task->current_frame = -1;
}

// Rows the exchange must ignore: each leaves every ring, the start mask and the received sync id
// as they were.
TEST_F(SyncIoExchange, MalformedTrafficIsIgnored)
{
    session.peer = nullptr;
    sync_io_open(0, 2);
    frame();
    sync_io_next_round(false);
    frame();
    const uint32_t sid = task->sync_id;
    uint8_t words[60];
    for (uint8_t& w : words) w = 0x21;
    struct Row {
        const char* what;
        int32_t event;
        uint16_t kind;
        std::vector<uint8_t> bytes;
        bool null_data;
    };
    auto input = [&](int32_t f, uint32_t side, uint32_t id) { return peer_input_packet(f, side, id, words); };
    const std::vector<Row> rows = {
        {"side 5", kSessionEventPacket, 16, input(5, 5, sid), false},
        {"own side", kSessionEventPacket, 16, input(5, 0, sid), false},
        {"sync id - 1", kSessionEventPacket, 16, input(5, 1, sid - 1), false},
        {"sync id + 2", kSessionEventPacket, 16, input(5, 1, sid + 2), false},
        {"frame -1", kSessionEventPacket, 16, input(-1, 1, sid), false},
        {"frame INT32_MIN", kSessionEventPacket, 16, input(INT32_MIN, 1, sid), false},
        {"frame INT32_MAX", kSessionEventPacket, 16, input(INT32_MAX, 1, sid), false},
        {"a ring past", kSessionEventPacket, 16, input(1024, 1, sid), false},
        {"kind 20", kSessionEventPacket, 20, input(5, 1, sid), false},
        {"null payload", kSessionEventPacket, 16, {}, true},
        {"history as 16 on 54", kSessionEventHistory, 16, input(5, 1, sid), false},
        {"history side 7", kSessionEventHistory, 68, peer_history_packet(60, 7, sid, words), false},
    };
    auto snapshot = [&] {
        std::vector<uint8_t> bytes;
        for (auto& by_side : task->buffers)
            for (SyncIoCell* ring : by_side) {
                const auto* b = reinterpret_cast<const uint8_t*>(ring);
                bytes.insert(bytes.end(), b, b + sizeof(SyncIoCell) * kSyncIoCells);
            }
        return bytes;
    };
    const auto before = snapshot();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        session.post_packet(row.event, row.kind, row.null_data ? nullptr : row.bytes.data(), row.bytes.size());
        frame();
        EXPECT_TRUE(snapshot() == before);
        EXPECT_EQ(task->peer_max_frame, -1);
    }
    // A record that is not there at all.
    hook_call(kSessionEventPacket, nullptr);
    // Start-sync messages from no player or from our own side.
    for (uint8_t sender : {uint8_t(0), uint8_t(2), uint8_t(40), uint8_t(255)}) {
        const uint8_t message[4] = {uint8_t(sid), sender, 0, 0};
        session.post(kSessionEventStartSync, message, 4);
        frame();
        EXPECT_EQ(task->start_mask, 0u) << int(sender);
        EXPECT_EQ(task->recv_sync_id, 0) << int(sender);
    }
    hook_call(kSessionEventStartSync, nullptr);
    EXPECT_TRUE(snapshot() == before);
}

// The low-rate mode sends an input packet every fourth frame and the ten words in each carry the
// frames between them.
TEST_F(SyncIoExchange, LowRateSendsEveryFourthFrame)
{
    session.answers.low_rate = true;
    peer.send_interval = 4;
    open_and_begin(0);
    EXPECT_EQ(task->send_interval, 4);
    frames(200);
    const auto inputs = sent(kSessionEventPacket);
    ASSERT_GT(inputs.size(), 40u);
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(frame_of(inputs[i]), 4 * int32_t(i));
    ASSERT_GT(consumed.size(), 150u);
    for (size_t i = 0; i < consumed.size(); ++i) {
        EXPECT_EQ(consumed[i].frame, 10 + int32_t(i));
        EXPECT_EQ(consumed[i].word1, script_b(task->sync_id, consumed[i].frame) & ~0x8u);
    }
}

// Late words stall the game once and resume it once: one event 44 and one 45 per stall.
TEST_F(SyncIoExchange, OneStallEventAndOneResumePerStall)
{
    open_and_begin(0);
    frames(40);  // past the round's start
    const int32_t start_stalls = stalls;
    EXPECT_EQ(resumes, start_stalls);
    peer.fate = [](const PeerPacket& p) {
        PeerPacketFate f;
        if ((p.frame >= 60 && p.frame < 70) || (p.frame >= 150 && p.frame < 160)) f.delay = 25;
        return f;
    };
    frames(400);
    EXPECT_EQ(stalls, start_stalls + 2);
    EXPECT_EQ(resumes, start_stalls + 2);
    ASSERT_GT(consumed.size(), 200u);
    for (size_t i = 0; i < consumed.size(); ++i) ASSERT_EQ(consumed[i].frame, 10 + int32_t(i));
}

// An observer sends nothing, is never held back by its own lead and consumes a frame once both
// players' words are in.
TEST_F(SyncIoExchange, ObserverConsumesWhatBothPlayersSent)
{
    session.peer = nullptr;
    sync_io_open(2, 2);
    frame();
    sync_io_next_round(false);
    frame();
    const uint32_t sid = task->sync_id;
    for (uint8_t side : {uint8_t(0), uint8_t(1)}) {
        const uint8_t message[4] = {uint8_t(sid), side, 0, 0};
        session.post(kSessionEventStartSync, message, 4);
    }
    frames(12);
    EXPECT_TRUE(task->running);
    auto post_frame = [&](int32_t f) {
        for (uint32_t side : {0u, 1u}) {
            uint8_t words[10];
            for (int32_t k = 0; k < 10; ++k) words[k] = (side == 0 ? script_a : script_b)(int32_t(sid), f - k);
            const auto packet = peer_input_packet(f, side, sid, words);
            session.post(kSessionEventPacket, packet.data(), packet.size());
        }
    };
    for (int32_t f = 0; f <= 10; ++f) post_frame(f);
    ASSERT_TRUE(run_until([] { return sync_io_connected(); }, 20));
    sync_io_begin_round();
    for (int32_t f = 11; f < 60; ++f) {
        post_frame(f);
        frame();
    }
    frames(5);
    EXPECT_EQ(task->local_frame, 0);
    EXPECT_TRUE(sent(kSessionEventPacket).empty());
    EXPECT_TRUE(sent(kSessionEventStartSync).empty());
    ASSERT_GE(consumed.size(), 48u);
    for (size_t i = 0; i < consumed.size(); ++i) {
        EXPECT_EQ(consumed[i].frame, 10 + int32_t(i));
        EXPECT_EQ(consumed[i].word0, script_a(int32_t(sid), consumed[i].frame) & ~0x8u);
        EXPECT_EQ(consumed[i].word1, script_b(int32_t(sid), consumed[i].frame) & ~0x8u);
    }
    EXPECT_EQ(consumed.back().frame, 59);
}

// The delay a history packet announces: a guest takes 2 to 10 (more is 10, less is ignored), the
// host never takes one.
TEST_F(SyncIoExchange, AnnouncedDelayIsTakenByTheGuestOnly)
{
    session.peer = nullptr;
    session.answers.rtt_known = true;
    session.answers.initial_rtt = 100;  // delay 4
    struct Case {
        int32_t side;
        int32_t announced;
        int32_t expected;
    };
    for (const Case c : {Case{1, 1, 4}, Case{1, 12, 10}, Case{1, 6, 6}, Case{1, 2, 2}, Case{0, 6, 4}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " announced " << c.announced);
        sync_io_open(c.side, 2);
        frame();
        sync_io_next_round(false);
        frame();
        ASSERT_EQ(task->delay, 4);
        uint8_t words[60] = {};
        const auto packet = peer_history_packet(60, uint32_t(1 - c.side), task->sync_id, words, c.announced);
        session.post(kSessionEventHistory, packet.data(), packet.size());
        frame();
        EXPECT_EQ(task->delay, c.expected);
        sync_io_close();
        frames(3);
    }
}

// The host measures the round trip at every history packet and announces a changed delay in
// it; in the low-rate mode it keeps the delay it started with.
TEST_F(SyncIoExchange, HostAnnouncesTheDelayOfTheRoundTrip)
{
    for (const bool low_rate : {false, true}) {
        SCOPED_TRACE(low_rate ? "low rate" : "full rate");
        session.answers.low_rate = low_rate;
        session.answers.rtt_ms = 100;  // 4 frames
        ScriptedPeer other(session, 1, script_b);
        other.send_interval = low_rate ? 4 : 1;
        open_and_begin(0);
        EXPECT_EQ(task->delay, 10);
        frames(120);
        const auto histories = sent(kSessionEventHistory, other);
        ASSERT_FALSE(histories.empty());
        uint32_t header;
        std::memcpy(&header, histories[0].data() + 4, 4);
        if (low_rate) {
            EXPECT_EQ(task->delay, 10);
            EXPECT_EQ(header & 0x100u, 0u);
        } else {
            EXPECT_EQ(task->delay, 4);
            EXPECT_EQ(header, 0x100u | 4u << 9 | uint32_t(task->sync_id) << 3);
        }
        sync_io_close();
        frames(3);
        session.peer = &peer;
    }
}

// After the last arming no time-out shows the window; before it, 180 frames without a consumed
// frame abort the exchange, show string 1023 for 180 frames and leave it failed.
TEST_F(SyncIoExchange, SilentPeerTimesOutUnlessClosing)
{
    open_and_begin(0);
    frames(30);
    sync_io_next_round(true);
    EXPECT_TRUE(sync_io_closing());
    peer.silent_from = peer.polls;
    frames(400);
    EXPECT_EQ(task->error_timer, -1);
    EXPECT_EQ(session.count("abort"), 0);
    EXPECT_FALSE(sync_io_failed());
    sync_io_close();
    frames(3);

    peer.silent_from = -1;
    ScriptedPeer fresh(session, 1, script_b);
    open_and_begin(0);
    frames(30);
    // The observer screen, were it shown, goes with the time-out.
    open_multi_observer(false);
    frames(2);
    EXPECT_TRUE(multi_observer_alive());
    fresh.silent_from = fresh.polls;
    const std::string text = string_array_get(kSyncIoErrorText);
    int32_t stalled = 0;
    while (session.count("abort") == 0 && stalled < 400) {
        frame();
        ++stalled;
    }
    EXPECT_GE(stalled, 180);
    EXPECT_LE(stalled, 180 + 12);  // the words already in run out first
    EXPECT_EQ(session.count("abort"), 1);
    EXPECT_FALSE(sync_io_failed());
    int32_t shown = 0, window = 0;
    while (!sync_io_failed() && window < 400) {
        frame();
        ++window;
        if (!screen.printed(text).empty()) ++shown;
    }
    EXPECT_TRUE(sync_io_failed());
    EXPECT_EQ(window, 180);
    EXPECT_GT(shown, 150);
    EXPECT_FALSE(multi_observer_alive());
    frames(30);
    EXPECT_TRUE(screen.printed(text).empty());
    EXPECT_EQ(session.count("abort"), 1);
}

// A start-sync message that is lost is sent again: first half-way to the arming's time-out, then
// every 180 frames until the round runs.
TEST_F(SyncIoExchange, LostStartSyncIsResent)
{
    peer.lose_start_syncs = 2;
    sync_io_open(0, 2);
    frame();
    sync_io_next_round(false);
    std::vector<int32_t> at;
    for (int32_t f = 0; f < 1400 && !sync_io_connected(); ++f) {
        const size_t n = sent(kSessionEventStartSync).size();
        frame();
        if (sent(kSessionEventStartSync).size() > n) at.push_back(f);
    }
    EXPECT_TRUE(sync_io_connected());
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[1] - at[0], 900);
    EXPECT_EQ(at[2] - at[1], 180);
}

}  // namespace
