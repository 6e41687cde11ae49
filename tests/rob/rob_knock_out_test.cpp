// The knock-out record of hook event 29: its flag marks a special finish (the opponent's hit with
// bit 8 while the opponent's previous-frame motion header holds a type-71 entry whose first value
// is 0), which is what makes the short replay loop the knock-out.
#include <gtest/gtest.h>

#include <vector>

#include "arcade/src/rob/rob_bits.h"
#include "tests/rob/cmn_header_root.h"

namespace {

constexpr int32_t kFinisher = 0x10;  // type-71 entry, first value 0
constexpr int32_t kMarked = 0x11;    // type-71 entry, first value 1

class RobKnockOut : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        datagen::MhdHeaderIn finisher;
        finisher.blocks = {{71, 0, datagen::payload_s16({0, 0})}};
        datagen::MhdHeaderIn marked;
        marked.blocks = {{71, 0, datagen::payload_s16({1, 0})}};
        root_ = start_cmn_header_root({{kFinisher, finisher}, {kMarked, marked}});
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        reset_rob_pair(robs_);
        hook_add(29, &RobKnockOut::on_knock_out, this, 1);
    }
    void TearDown() override { hook_remove(29, &RobKnockOut::on_knock_out, this); }

    static void on_knock_out(void* object, void* argument)
    {
        static_cast<RobKnockOut*>(object)->events_.push_back(*static_cast<RobKnockOutEvent*>(argument));
    }

    static MotionRoot* root_;
    RobImpl robs_[2];
    std::vector<RobKnockOutEvent> events_;
};

MotionRoot* RobKnockOut::root_ = nullptr;

TEST_F(RobKnockOut, TheFlagMarksASpecialFinish)
{
    struct Case {
        const char* name;
        uint32_t hit_flags;
        int32_t previous_motion;
        int32_t flag;
    };
    const Case cases[] = {
        {"finisher with bit 8", 0x100, kFinisher, 1},
        {"finisher without bit 8", 0x0ff, kFinisher, 0},
        {"type-71 entry whose first value is not 0", 0x100, kMarked, 0},
        {"motion without a type-71 entry", 0x100, 0x0f, 0},
        {"no previous motion", 0x100, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_rob_pair(robs_);
        events_.clear();
        RobImpl& victim = robs_[0];
        RobImpl& attacker = robs_[1];
        victim.vitality = 10;
        victim.state.results.state_bits = 0;
        attacker.state.action.hit_flags = c.hit_flags;
        attacker.prev_state.mot.motion_id = c.previous_motion;
        victim.add_damage(9, 0x2);  // not yet knocked out: no event
        EXPECT_TRUE(events_.empty());
        victim.add_damage(5, 0x2);
        ASSERT_EQ(events_.size(), 1u);
        EXPECT_EQ(events_[0].rob, &victim);
        EXPECT_EQ(events_[0].flag, c.flag);
        EXPECT_TRUE(victim.state.results.state_bits & kRobKnockedOut);
    }
}

}  // namespace
