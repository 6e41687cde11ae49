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
