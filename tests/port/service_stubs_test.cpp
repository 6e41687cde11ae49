// The fixed answers of the absent credit and console session services.
#include <gtest/gtest.h>

#include "port/credit.h"
#include "port/cs_stubs.h"
#include "port/platform_system.h"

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
