// The combo store: key packing and the ring, learning a landed combo from a scripted opponent,
// the merge and the 64-combo replacement, the selection's priorities and weights, play-back, and
// the key/value form.
#include <gtest/gtest.h>

#include "arcade/src/ai/ai_combo.h"
#include "fw/prj/prj_properties.h"
#include "tests/ai/ai_fixture.h"

namespace {

ai_cmb::ComboData combo_of(std::initializer_list<int32_t> motions, uint8_t count = 2)
{
    ai_cmb::ComboData c;
    uint8_t mark = 1;
    for (int32_t m : motions) {
        c.add_motion(m, mark);
        mark = 0;
    }
    c.cmbcnt = count;
    c.input = {{0x10, 3}, {0x5, 2}};
    return c;
}

TEST(AiComboKeys, PackingPlayBackAndTheRing)
{
    // Lever bits 0-2 and the four buttons travel; lever bit 3 does not.
    EXPECT_EQ(ai_combo_pack_key(0xFF, 1, 1), 0x1FF);
    EXPECT_EQ(ai_combo_pack_key(0x08, 0, 0), 0);
    EXPECT_EQ(ai_combo_pack_key(0x21, 0, 2), 0x111);

    AI_AICombo store;
    for (int i = 0; i < 510; ++i) store.record_key(0, 0, 0);
    store.record_key(0x21, 0, 0);
    store.record_key(0x21, 0, 0);
    store.record_key(0x01, 1, 0);  // wraps to position 1
    EXPECT_EQ(store.ring.position, 1u);
    std::list<ai_cmb::KeyBuf> keys;
    ASSERT_TRUE(store.ring.extract(3, 3, &keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.front().first, 0x11);
    EXPECT_EQ(keys.front().second, 2);
    EXPECT_EQ(keys.back().first, 0x81);
    EXPECT_FALSE(store.ring.extract(512, 3, &keys));  // more than the ring holds
    EXPECT_FALSE(store.ring.extract(2, 3, &keys));    // longer than the frames
    EXPECT_EQ(keys.size(), 2u);

    ai_cmb::ComboData packed;
    packed.input = {{0x1FF, 2}, {0x0, 0}, {0x11, 1}};
    AiOutput out = {};
    store.play(&packed);
    std::vector<int32_t> words;
    while (store.next_input(&out)) words.push_back(out.word);
    EXPECT_EQ(words, (std::vector<int32_t>{0xF7, 0xF7, 0x21}));  // the 0-frame key is skipped
    EXPECT_EQ(store.playing, nullptr);
    EXPECT_EQ(out.ready, 0);

    // kver 0: the keys are raw input words, options and ready left as they were.
    ai_cmb::ComboData raw;
    raw.kver = 0;
    raw.input = {{0x1234, 1}};
    out = {0, 7, 7, 7};
    store.play(&raw);
    ASSERT_TRUE(store.next_input(&out));
    EXPECT_EQ(out.word, 0x1234);
    EXPECT_EQ(out.option1, 7);
    EXPECT_EQ(out.ready, 7);

    ai_cmb::ComboData empty;
    store.play(&empty);
    EXPECT_FALSE(store.next_input(&out));  // a combo without keys does not play
}

// The record helpers that the store's find and commit stand on, and the count and bit helpers
// beside them.
TEST(AiComboStore, RecordHelpers)
{
    ai_cmb::ComboData a = combo_of({10, 11});
    EXPECT_TRUE(ai_cmb::same_sequence(a, combo_of({10, 11})));
    EXPECT_FALSE(ai_cmb::same_sequence(a, combo_of({10, 11}, 3)));  // another hit count
    EXPECT_FALSE(ai_cmb::same_sequence(a, combo_of({10})));
    ai_cmb::ComboData marks = combo_of({10, 11});
    marks.motnum[1].flag = 1;
    EXPECT_FALSE(ai_cmb::same_sequence(a, marks));
    EXPECT_FALSE(ai_cmb::same_sequence(ai_cmb::ComboData(), ai_cmb::ComboData()));  // no motions

    ai_cmb::ComboData w = combo_of({10, 11});
    w.cmbdmg = 40;
    w.kver = 0;
    w.input = {{0x4, 2}};
    w.cond = 0x300;
    w.add_count(7, 1, 3);
    a.cond = 0x1;
    a.add_count(7, 1, 65534);
    ai_cmb::merge_into(&a, w);
    EXPECT_EQ(a.cmbdmg, 40);
    EXPECT_EQ(a.kver, 0);
    EXPECT_EQ(a.input.front().first, 0x4);
    EXPECT_EQ(a.cond, 0x301u);
    EXPECT_EQ(a.get_count(7, 1), 65535);
    EXPECT_TRUE(ai_cmb::has_count(a, 7, 1));
    EXPECT_FALSE(ai_cmb::has_count(a, 7, 0));
    EXPECT_TRUE(ai_cmb::has_count_either(a, 7));
    EXPECT_FALSE(ai_cmb::has_count_either(a, 8));
    EXPECT_FALSE(ai_cmb::has_count_either(a, 21));
    EXPECT_EQ(ai_cmb::bit_count32(0xF0F0000Fu), 12);
    EXPECT_EQ(ai_cmb::cond_bit_count(a), 3);
    EXPECT_EQ(ai_cmb::add_saturated16(65000, 600), 65535);
    EXPECT_EQ(ai_cmb::add_saturated16(1, 2), 3);
}

TEST(AiComboStore, CommitMergesToTheFrontAndReplacesAtSixtyFour)
{
    AI_AICombo store;
    ai_cmb::ComboData first = combo_of({10, 11});
    first.add_count(3, 0, 2);
    first.cond = 1u << 1;
    store.commit(first);
    store.commit(combo_of({20, 21}));
    ai_cmb::ComboData again = combo_of({10, 11});
    again.input = {{0x7, 9}};
    again.add_count(3, 0, 65535);
    again.cond = 1u << 9;
    store.commit(again);
    ASSERT_EQ(store.learned.size(), 2u);
    const ai_cmb::ComboData& merged = store.learned.front();
    EXPECT_EQ(merged.motnum.front().motion, 10);
    EXPECT_EQ(merged.get_count(3, 0), 65535);  // saturated
    EXPECT_EQ(merged.cond, (1u << 1) | (1u << 9));
    ASSERT_EQ(merged.input.size(), 1u);
    EXPECT_EQ(merged.input.front().second, 9);  // the keys of the second time
    store.commit(combo_of({10, 11}, 3));  // another hit count: a combo of its own
    EXPECT_EQ(store.learned.size(), 3u);

    // A full list: a new combo whose first motion begins 5 learned combos replaces the last of
    // them; with fewer the last combo of the list goes.
    AI_AICombo full;
    for (int32_t i = 0; i < 64; ++i) full.commit(i < 5 ? combo_of({500, 600 + i}) : combo_of({700 + i}));
    ASSERT_EQ(full.learned.size(), 64u);
    full.commit(combo_of({500, 999}));
    EXPECT_EQ(full.learned.size(), 64u);
    EXPECT_EQ(full.learned.front().motnum[1].motion, 999);
    int32_t of_500 = 0;
    bool oldest = false;
    for (const ai_cmb::ComboData& c : full.learned) {
        of_500 += c.motnum.front().motion == 500;
        oldest = oldest || (c.motnum.size() > 1 && c.motnum[1].motion == 600);
    }
    EXPECT_EQ(of_500, 5);
    EXPECT_FALSE(oldest);
    full.commit(combo_of({42}));
    EXPECT_EQ(full.learned.back().motnum[1].motion, 602);  // the last of the list went
    EXPECT_TRUE(full.erase_at(63));
    EXPECT_FALSE(full.erase_at(63));
}

using AiComboPair = AiPair;

TEST_F(AiComboPair, SelectionByPriorityThenWeight)
{
    AiBrain& b = brain(0);
    a_.state.mot.motion_id = 77;
    b_.chara_id = 4;
    b.combos.start_kind = 3;  // the start condition of this moment: bit 1
    EXPECT_FALSE(ai_combo_select(&b));  // nothing learned

    ai_cmb::ComboData other = combo_of({78});
    other.add_count(4, 0, 9);
    ai_cmb::ComboData three = combo_of({77, 1});  // counts on this side, no shared bit
    three.add_count(4, 0, 1);
    ai_cmb::ComboData four = combo_of({77, 2});  // counts only on the other side, shared bit
    four.add_count(4, 1, 1);
    four.cond = 1u << 1;
    ai_cmb::ComboData five = combo_of({77, 3});  // both
    five.add_count(4, 0, 1);
    five.cond = 1u << 1;
    b.combos.learned = {other, three, four, five};
    ASSERT_TRUE(ai_combo_select(&b));
    EXPECT_EQ(b.combos.playing, b.combos.at(3));
    EXPECT_EQ(get_combo_record(0)->selected_combo, 3);
    b.combos.learned.pop_back();
    ASSERT_TRUE(ai_combo_select(&b));
    EXPECT_EQ(b.combos.playing, b.combos.at(2));  // 4 over 3

    // Two of the top priority weighing 3 and 1: the draw modulo 4 decides.
    ai_cmb::ComboData w3 = combo_of({77, 4});
    w3.add_count(4, 0, 3);
    ai_cmb::ComboData w1 = combo_of({77, 5});
    w1.add_count(4, 0, 1);
    b.combos.learned = {w3, w1};
    random_seed(99, 0);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 12; ++i) draws.push_back(random_u32(0));
    random_seed(99, 0);
    for (uint32_t d : draws) {
        ASSERT_TRUE(ai_combo_select(&b));
        EXPECT_EQ(b.combos.playing, b.combos.at(d % 4 == 3 ? 1 : 0)) << d;
    }

    // An opponent character above 20 counts 0 everywhere: one of the two at random.
    b_.chara_id = 25;
    ASSERT_TRUE(ai_combo_select(&b));
    EXPECT_NE(b.combos.playing, nullptr);
}

TEST_F(AiComboPair, TryNeedsAStartAndAnEmptyListDrawsNothing)
{
    AiBrain& b = brain(0);
    b.params.level.p[6] = 100;
    a_.state.action.slots[0].kind = 5;
    random_seed(5, 0);
    const uint32_t next = random_u32(0);
    random_seed(5, 0);
    EXPECT_FALSE(ai_combo_try(&b));
    EXPECT_EQ(b.combos.start_kind, 2);
    EXPECT_EQ(random_u32(0), next);  // no draw without learned combos
    EXPECT_EQ(get_combo_record(0)->selected_combo, -1);
}

class AiComboLearn : public AiPair {
protected:
    // Brain 1 watches side 1 hitting side 0; keys are recorded as the input builder does.
    void SetUp() override
    {
        AiPair::SetUp();
        round_start();
        brain(1).set(27);
        brain(1).set(28);
        b_.state.action.slots[0].kind = 1;
        b_.state.mot.motion_id = 300;
    }
    void frame(int16_t hits, int32_t word = 0x10)
    {
        a_.state.action.hit_count = hits;
        brain(1).combos.record_key(word, 0, 0);
        ai_combo_learn_step(&brain(1));
    }
    AI_AICombo& store() { return brain(1).combos; }
};

TEST_F(AiComboLearn, ATwoHitComboIsKeptWithItsKeysAndCounts)
{
    a_.chara_id = 6;
    frame(1, 0x10);
    EXPECT_TRUE(store().is_learning());
    b_.state.mot.motion_id = 301;
    b_.state.mot.motion_state_bits = 0x10;  // a motion has just started
    frame(2, 0x20);
    frame(0);  // ended: finishing
    EXPECT_EQ(store().phase, 2);
    frame(0);
    EXPECT_EQ(store().phase, 0);
    ASSERT_EQ(store().learned.size(), 1u);
    const ai_cmb::ComboData& c = store().learned.front();
    ASSERT_EQ(c.motnum.size(), 2u);
    EXPECT_EQ(c.motnum[0].motion, 300);
    EXPECT_EQ(c.motnum[0].flag, 1);
    EXPECT_EQ(c.motnum[1].motion, 301);
    EXPECT_EQ(c.motnum[1].flag, 1);
    EXPECT_EQ(c.get_count(6, 0), 1);
    // Two keys from the frames counted back from the write position.
    ASSERT_EQ(c.input.size(), 2u);
    EXPECT_EQ(c.input.front().first, ai_combo_pack_key(0x20, 0, 0));
    EXPECT_EQ(c.input.back().first, ai_combo_pack_key(0x10, 0, 0));
    EXPECT_EQ(c.cond, 1u << 9);  // the own hit attribute holds nothing
}

TEST_F(AiComboLearn, OneHitAndOverlongCombosAreDropped)
{
    frame(1);
    frame(0);
    EXPECT_EQ(store().phase, 0);  // one hit, started by a hit
    frame(1);
    frame(2);
    for (int i = 0; i < 598; ++i) frame(2);
    frame(0);
    frame(0);
    EXPECT_EQ(store().phase, 0);
    EXPECT_TRUE(store().learned.empty());  // 600 frames do not fit the ring
}

TEST_F(AiComboLearn, AOneHitComboFromAStarterMotionIsKept)
{
    static constexpr int32_t kStarters[] = {0x1000 + 150, -1};  // the built-in rows list none
    brain(1).type.ids = kStarters;
    b_.state.mot.motion_id = kStarters[0];
    frame(0);
    EXPECT_EQ(store().start_kind, 3);
    frame(1);
    b_.state.mot.motion_id = 300;
    frame(0);
    frame(0);
    ASSERT_EQ(store().learned.size(), 1u);
    EXPECT_EQ(store().learned.front().cond, 1u << 1);
}

TEST(AiComboText, RoundTripAndTheReadersRules)
{
    AI_AICombo store;
    Properties empty;
    ai_combo_write(&store, &empty);
    EXPECT_EQ(empty.property_names(), std::vector<std::string>{"ai_comb.length"});
    EXPECT_EQ(*empty.get_property("ai_comb.length"), "0");

    ai_cmb::ComboData a = combo_of({65537, 65538});
    a.cmbdmg = 44;
    a.cond = 0x202;
    a.add_count(0, 0, 3);
    a.add_count(20, 1, 65535);
    store.learned = {a, combo_of({9})};
    Properties p;
    ai_combo_write(&store, &p);
    EXPECT_EQ(*p.get_property("ai_comb.0.motnum"), "65537|1,65538|0");
    EXPECT_EQ(*p.get_property("ai_comb.0.input"), "16,3, 5,2");
    EXPECT_EQ(*p.get_property("ai_comb.0.cond"), "1000000010");
    AI_AICombo back;
    ASSERT_TRUE(ai_combo_read(&back, &p));
    ASSERT_EQ(back.learned.size(), 2u);
    const ai_cmb::ComboData& r = back.learned.front();
    EXPECT_EQ(r.cmbdmg, 44);
    EXPECT_EQ(r.cmbcnt, 2);
    EXPECT_EQ(r.cond, 0x202u);
    EXPECT_EQ(r.get_count(0, 0), 3);
    EXPECT_EQ(r.get_count(20, 1), 65535);
    ASSERT_EQ(r.motnum.size(), 2u);
    EXPECT_EQ(r.motnum[0].motion, 65537);
    EXPECT_EQ(r.motnum[1].flag, 0);
    ASSERT_EQ(r.input.size(), 2u);
    EXPECT_EQ(r.input.back().first, 5);
    EXPECT_EQ(back.learned.back().motnum.front().motion, 9);

    Properties odd;
    odd.set_property("ai_comb.length", "2");
    odd.set_property("ai_comb.0.motnum", "1234,1234|7,,55|0");
    odd.set_property("ai_comb.0.input", "16,3, 32,5, 7");
    odd.set_property("ai_comb.0.cond", "10x");
    odd.set_property("ai_comb.0.chr_normal", "4|5");
    odd.set_property("ai_comb.1.cond", "11");
    ASSERT_TRUE(ai_combo_read(&back, &odd));
    ASSERT_EQ(back.learned.size(), 2u);
    const ai_cmb::ComboData& o = back.learned.front();
    ASSERT_EQ(o.motnum.size(), 2u);
    EXPECT_EQ(o.motnum[0].motion, 1234);
    EXPECT_EQ(o.motnum[0].flag, 1);
    ASSERT_EQ(o.input.size(), 2u);  // the unpaired 7 is dropped
    EXPECT_EQ(o.input.back().first, 32);
    EXPECT_EQ(o.cond, 0u);          // a character other than 0 and 1: read as 0, combo kept
    EXPECT_EQ(o.get_count(0, 0), 0);  // chr_normal without chr_mirror
    EXPECT_EQ(o.kver, 0);
    EXPECT_EQ(back.learned.back().cond, 3u);

    Properties many;
    many.set_property("ai_comb.length", "70");
    for (int i = 0; i < 70; ++i) many.set_property("ai_comb." + std::to_string(i) + ".kver", "1");
    ai_combo_read(&back, &many);
    EXPECT_EQ(back.learned.size(), 64u);
}

}  // namespace
