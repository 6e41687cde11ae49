// The fixed answers of the absent credit and console session services.
#include <gtest/gtest.h>

#include "port/credit.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/platform_system.h"

#include <utility>
#include <vector>

namespace {

TEST(CreditSlots, OneInertSlotLetsEveryPlayerPlay)
{
    CreditSlot* slot = get_credit_slot(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(get_credit_slot(5), slot);
    EXPECT_EQ(get_credit_slot(-1), slot);
    credit_use(slot, 1);  // no charge
    EXPECT_TRUE(credit_can_start(slot));
    EXPECT_TRUE(credit_can_play(slot));
    EXPECT_FALSE(credit_is_locked(slot));
    EXPECT_EQ(credit_mode(slot), 0);
    EXPECT_EQ(credit_kind(slot), 2);
    EXPECT_STREQ(credit_text(slot), "");
    EXPECT_TRUE(credit_init());
}

TEST(ConsoleSession, NeverAWorkingConnection)
{
    EXPECT_FALSE(is_online_service_up() && online_connection_state() > 0);
    EXPECT_FALSE(is_session_active());
    EXPECT_FALSE(is_online_busy());
    EXPECT_EQ(online_match_state(), 0);
    const uint8_t* rules = get_online_rules();
    EXPECT_EQ(rules[9] | rules[10] | rules[15], 0);
    int32_t rtt = 77;
    EXPECT_FALSE(session_get_rtt(nullptr, &rtt));
    EXPECT_EQ(rtt, 77);
    EXPECT_EQ(session_delay_for_rtt(120), 0);
    EXPECT_TRUE(session_sync_ready());
    EXPECT_EQ(session_random_seed(), 0u);
    EXPECT_EQ(create_online_task(0, 1, 0), nullptr);
    EXPECT_FALSE(is_auto_mode());
    EXPECT_EQ(auto_select_chara(1), 0);
    bool ok = false;
    EXPECT_TRUE(net_rank_download_done(&ok));
    EXPECT_FALSE(ok);  // left untouched
    EXPECT_FALSE(net_match_ready());
    EXPECT_FALSE(is_user_signed_in(-1));
}

struct RecordingPeer : SessionPeerEnd {
    void on_module_send(int32_t kind, const uint8_t* data, int32_t size) override
    {
        sent.push_back({kind, std::vector<uint8_t>(data, data + size)});
    }
    void on_poll() override { ++polls; }
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> sent;
    int polls = 0;
};

struct EventLog {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> seen;
};

void on_packet(void* object, void* argument)
{
    auto* log = static_cast<EventLog*>(object);
    const auto* record = static_cast<const SessionPacketEvent*>(argument);
    std::vector<uint8_t> bytes;
    if (record->data) bytes.assign(record->data, record->data + record->kind);
    log->seen.push_back({record->kind, bytes});
}

void on_plain(void* object, void* argument)
{
    auto* log = static_cast<EventLog*>(object);
    const auto* bytes = static_cast<const uint8_t*>(argument);
    log->seen.push_back({-1, bytes ? std::vector<uint8_t>(bytes, bytes + 4) : std::vector<uint8_t>{}});
}

// The loopback session carries the module's sends to its peer end, raises the posted events at
// the next poll in posting order, and answers the queries from its record until it is removed.
TEST(ConsoleSession, LoopbackCarriesSendsEventsAndAnswers)
{
    hook_init();
    LoopbackSession session;
    RecordingPeer peer;
    session.peer = &peer;
    session.answers.connection_state = 1;
    session.answers.service_up = true;
    session.answers.rank_stored = true;
    session.answers.rank_record[0] = 40;
    session_install(&session);

    const uint8_t sync[4] = {3, 1, 0, 0};
    const uint8_t input[16] = {9};
    session_send_sync(sync);
    session_send_small(input, 16, 0);
    ASSERT_EQ(peer.sent.size(), 2u);
    EXPECT_EQ(peer.sent[0].first, kSessionEventStartSync);
    EXPECT_EQ(peer.sent[0].second, std::vector<uint8_t>(sync, sync + 4));
    EXPECT_EQ(peer.sent[1].first, kSessionEventPacket);
    EXPECT_EQ(peer.sent[1].second.size(), 16u);

    EventLog log;
    hook_add(kSessionEventPacket, on_packet, &log, 1);
    hook_add(kSessionEventStartSync, on_plain, &log, 1);
    session.post(kSessionEventPacket, input, 16);
    session.post_packet(kSessionEventPacket, 20, nullptr, 0);
    session.post(kSessionEventStartSync, sync, 4);
    EXPECT_TRUE(log.seen.empty());
    platform_system_poll();
    EXPECT_EQ(peer.polls, 1);
    ASSERT_EQ(log.seen.size(), 3u);
    EXPECT_EQ(log.seen[0].first, 16);
    EXPECT_EQ(log.seen[0].second, std::vector<uint8_t>(input, input + 16));
    EXPECT_EQ(log.seen[1].first, 20);
    EXPECT_TRUE(log.seen[1].second.empty());
    EXPECT_EQ(log.seen[2].second, std::vector<uint8_t>(sync, sync + 4));
    EXPECT_EQ(session.pending(), 0u);

    EXPECT_EQ(online_connection_state(), 1);
    EXPECT_TRUE(is_online_service_up());
    uint8_t record[24] = {};
    EXPECT_TRUE(net_download_rank_record(record, 24, 20120229));
    bool ok = false;
    EXPECT_TRUE(net_rank_download_done(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(record[0], 40);
    session_set_round(1);
    net_sync_abort();
    EXPECT_EQ(session.count("set_round 1"), 1);
    EXPECT_EQ(session.count("abort"), 1);

    session_install(nullptr);
    EXPECT_EQ(online_connection_state(), 0);
    EXPECT_FALSE(is_online_service_up());
    hook_term();
}

}  // namespace

#include <cstring>

#include "port/arcade_stubs.h"

namespace {

TEST(ArcadeStubs, StandAloneCabinetAnswers)
{
    NetworkConfig* first = get_network_config();
    const NetworkConfig copy = *first;
    EXPECT_EQ(get_network_config(), first);
    EXPECT_EQ(std::memcmp(&copy, first, sizeof copy), 0);
    const int32_t expected[12] = {1, -1, 0, 0, -1, 0, 0, 0, 0, 2, 1, 1};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(first->field[i], expected[i]) << i;

    EXPECT_STREQ(get_db_link_version(), "6.000");
    EXPECT_STREQ(get_place_id(), "FFFF");
    char code[11] = "XXXXXXXXXX";
    EXPECT_EQ(net_get_card_code(code), 0);
    EXPECT_STREQ(code, "");
    std::tm when{};
    when.tm_year = 99;
    EXPECT_EQ(get_network_time(&when), -2);
    EXPECT_EQ(card_reader_poll(), 1);
    EXPECT_EQ(card_reader_stub(0), 0);
    EXPECT_EQ(card_reader_stub(1), 0);
    EXPECT_EQ(upload_open("put_replay", nullptr, 0, 0), -1);
    EXPECT_EQ(upload_poll(-1, 0, 0), -1);
    EXPECT_EQ(net_record_status(7), -99);
    EXPECT_EQ(system_startup_done(), 1);
    EXPECT_TRUE(ss_init(nullptr));
    EXPECT_FALSE(ss_ctrl(nullptr));
    EXPECT_EQ(hud_team_id(0), -1);

    uint8_t plate[64];
    std::memset(plate, 0xAA, sizeof plate);
    wait_plate_clear(plate);
    EXPECT_EQ(plate[62], 0);
    EXPECT_EQ(plate[63], 0xAA);
    CardExtraBlock extra{5, 6, 1};
    card_extra_clear(&extra);
    EXPECT_EQ(extra.value_a | extra.value_b | extra.flag, 0);
}

}  // namespace
